#pragma once

#include "kestrin/Kestrin.h"
#include "online/ControlStates.h"
#include "online/VornCalibrationImage.h"
#include "online/VornLiveStream.h"
#include "online/VornMLink.h"
#include "platform/DialogObject.h"
#include "toolmodel/TOOLS.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class LinkSenders;
class OnlineHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class xVORNM;

// "VORNM Online": the live session with a connected VORN-M. It powers the
// VIDU-M, reads the tool's calibration into a tool model of its own, starts
// the sample stream and shows battery, current and rotor position, with the
// well position and mule-shoe settings beside them.
//
// Everything but drawing runs without a window: the handlers are public,
// and the dialog's timers are kept as armed ids with the clock time each is
// due next, so that a test can fire them in virtual time (NextTimer) while
// the window's own timers fire them in real time. Every exchange with the
// tool runs on the user-interface thread in bounded slices: the VIDU-M's
// power-up wait and the calibration page reads are timer steps of their own,
// so the window repaints between exchanges.
class VORNM_Online : public DialogObject {
public:
    // Controls of the window (and their texts' members below).
    enum Control : int {
        kExitButton = 1,
        kCancelButton = 2,
        kProgressBar = 1000,
        kWellNameEdit = 1264,
        kPos0Button = 1277,
        kPos180Button = 1278,
        kToolSerialText = 1281,
        kTurnOnButton = 1282,
        kPowerUpButton = 1283,
        kViduSerialText = 1284,
        kReadCalibrationButton = 1285,
        kSamplingButton = 1286,
        kLinkStateText = 1287,
        kCalibrationText = 1288,
        kRotorText = 1289,
        kHighSideText = 1290,
        kDeviationText = 1291,
        kStationStatusText = 1292,
        kStationButton = 1293,
        kStartJobButton = 1294,
        kAssemblyCalButton = 1295,
        kStationX3Button = 1296,
        kCmSampleButton = 1297,
        kPowerStateText = 1301,
        kBatteryText = 1302,
        kCurrentText = 1303,
        kExportReportButton = 1304,
        kGrid = 1305,
        kLatitudeText = 1306,
        kInvertedToolCheck = 1307,
        kMuleShoeAngleText = 1310,
        kToolFaceText = 1311,
        kMotionIcon = 1312,
        kAzimuthText = 1313,
        kImuCheck = 1314,
        kChangeLatitudeButton = 1315,
        kResetMuleShoeButton = 1316,
        kMuleShoeCheck = 1317,
        kHousingCheck = 1318,
        kLongitudeText = 1319,
        kChangeLongitudeButton = 1320,
        kCmTimeText = 1327,
        kPromptText = 1328,
    };

    enum Timer : int {
        kStreamTimer = 3264,
        kStartupTimer = 3268,
        // The session's own: one step of the VIDU-M power-up wait or of the
        // calibration read per tick.
        kLinkStepTimer = 3280,
    };
    static constexpr int kStreamPeriodMs = 500;
    static constexpr int kStartupDelayMs = 500;
    static constexpr int kPowerStepMs = 100;
    static constexpr int kPowerSteps = 50;
    static constexpr int kCalibrationWaitMs = 1000;
    // A stream that brings no byte for this long has lost its link.
    static constexpr int kStreamSilenceMs = 10000;

    // The motion indicator's icons.
    static constexpr int kIconSteady = 273;
    static constexpr int kIconIdle = 274;
    static constexpr int kIconMoving = 275;

    explicit VORNM_Online(OnlineHost& host);
    ~VORNM_Online() override;

    // Silences a VORN-M left streaming: FF 33 CC three times, 20 ms apart,
    // then the port purged. Needs no session.
    static void StopSampleStream(LinkSenders& senders);

    // --- Opening and the handlers (the window calls them; tests too) ---
    // The opening steps: texts, the tool silenced, a fresh tool model, the
    // well position, the tool's memory, rotor references, tool-face offset
    // and assembly records; then the start-up timer.
    void Open();
    void OnTimer(int id) override;
    // Exit and the close box: the stream stopped, the dialog ended as OK, at
    // once whatever the session was doing.
    void OnOK() override;
    void OnCancel() override;
    void OnTurnOn();
    void OnPowerUp();
    void OnReadCalibration();
    void OnSampling();
    void OnChangeLatitude();
    void OnChangeLongitude();
    void OnMuleShoe();
    void OnResetMuleShoe();
    // The option boxes and the well name: controls into members, then shown.
    void OnOptionChanged();

    // The armed timer due first, with the clock time it is due at.
    std::optional<std::pair<int, int64_t>> NextTimer() const;
    bool TimerArmed(int id) const { return m_armed.count(id) != 0; }

    // --- Control state as the window shows it ---
    bool IsEnabled(int control) const;
    bool IsShown(int control) const;
    std::string Caption(int control) const;
    // The text shown by a text control.
    std::string Text(int control) const;
    int MotionIcon() const { return m_motionIcon; }

    // The sub-dialogs (latitude, longitude) run through this; DoModal
    // unless set.
    std::function<int(DialogObject&)> m_runModal;

    // --- Members of the session ---
    CTOOLS m_tools;
    std::unique_ptr<VornLiveStream> m_stream;
    bool Sampling() const { return m_stream->m_bSampling; }

    int m_toolSerialNumber = 0;
    int m_viduSerial = 0;
    int m_initialDelay = 0;
    bool m_bJobStartFirmware = false;
    double m_toolFaceOffset = 0.0;
    // The two assembly records of tool memory 0x40 and 0x48, raw.
    std::array<std::array<uint8_t, 8>, 2> m_axisRecordBytes{};
    std::array<EEAxis, 2> m_axisRecord;

    bool m_bBusy = false;
    bool m_bViduOn = false;
    bool m_bCalibrationLoaded = false;
    bool m_bContinuousMode = false;
    bool m_bSaturated = false;
    // The link was lost: the stream timer rests until Turn ON or Start SAMPLE.
    bool m_bLinkLost = false;

    // Options of the check boxes.
    bool m_bInvertedTool = false;
    bool m_bMuleShoe = false;
    bool m_bImuToHousing = true;
    bool m_bHousingToWell = false;
    double m_dipOffset = 0.0;
    // Normal-mode station time, seconds (the application sets it).
    int m_stationTime = 60;

    // The station machine's state, reset at every opening.
    double m_lastStationQC = 0.0;
    double m_cmTemperature = 0.0;
    int m_turnTicks = 20;
    int m_settleTicks = 0;
    int m_turnSampleCount = 0;
    uint8_t m_stationState = 0;
    uint8_t m_jobState = 0;

    std::string m_strWellName;
    std::string m_strToolSerial;
    std::string m_strViduSerial;
    std::string m_strPowerState;
    std::string m_strLinkState;
    std::string m_strCalibration;
    std::string m_strRotor;
    std::string m_strBattery;
    std::string m_strCurrent;
    std::string m_strDeviation;
    std::string m_strHighSide;
    std::string m_strAzimuth;
    std::string m_strToolFace;
    std::string m_strStationStatus;
    std::string m_strLatitude;
    std::string m_strLongitude;
    std::string m_strMuleShoeAngle;
    std::string m_strCmTime;
    std::string m_strPrompt;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnDestroy() override;

private:
    // What the link steps go on to when the VIDU-M has been powered.
    enum class Step { None, PowerWait, CalibrationWait, CalibrationPage };

    VornMLink Link();
    xVORNM& VornM();
    // Command without reply bytes; true when it went through.
    bool Send(uint8_t command, std::initializer_list<uint8_t> data = {});
    // Command with reply; a failed exchange leaves every reply byte zero.
    bool Ask(uint8_t command, std::initializer_list<uint8_t> data, uint8_t* reply, uint8_t count);

    void Arm(int id, int periodMs);
    void Disarm(int id);
    // Controls into members (the window's, when there is one).
    void ReadControls();
    // Members into controls.
    void Refresh();
    void Enable(int control, bool enabled);
    void Show(int control, bool shown);
    void SetCaption(int control, const std::string& caption);

    void OnStartupTimer();
    void OnStreamTimer();
    void OnLinkStep();
    void StatusPoll();
    // Ends the live session after the link was lost.
    void LinkLost(bool portWorks);

    // The link steps: the busy flag stays set from the first to the last.
    void BeginSteps(bool savedBusy, Step first, int periodMs);
    void EndSteps();
    bool StartPowerUp();
    void FinishPowerUp();
    void StartCalibrationRead();
    void FinishCalibrationRead(bool ok);
    void AssemblyCheck();
    void FinishTurnOn();

    OnlineHost& m_host;
    ControlStates m_controls;
    int m_motionIcon = kIconIdle;
    struct Armed {
        int periodMs;
        int64_t dueMs;
    };
    std::map<int, Armed> m_armed;

    Step m_step = Step::None;
    bool m_stepsSavedBusy = false;
    bool m_turnOnPending = false;    // the steps finish a Turn ON
    bool m_sampleAfterSteps = false; // the start-up's sampling toggle follows
    int m_powerWaits = 0;
    int m_nextPage = 0;
    std::unique_ptr<VornCalibrationImage> m_image;
    int64_t m_lastRxMs = 0;

    // The window's controls (null without a window).
    std::map<int, QLabel*> m_labels;
    std::map<int, QPushButton*> m_buttons;
    std::map<int, QCheckBox*> m_checks;
    QLineEdit* m_wellNameEdit = nullptr;
    QLabel* m_motionLabel = nullptr;
};
