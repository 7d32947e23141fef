#pragma once

#include "kestrin/Kestrin.h"
#include "online/AssemblyAxes.h"
#include "online/ControlStates.h"
#include "online/OnlineAttitude.h"
#include "online/OnlineReport.h"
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
#include <vector>

class LinkSenders;
class OnlineHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class CMSFlexGrid;
class TextFileWriter;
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
        kAccelNoiseText = 1308,
        kGyroNoiseText = 1309,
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
        kMovementText = 1324,
        kCmSecondsText = 1325,
        kFrameRateText = 1326,
        kCmTimeText = 1327,
        kPromptText = 1328,
    };

    enum Timer : int {
        kStreamTimer = 3264,
        kStationTimer = 3266,
        kStartupTimer = 3268,
        kJobTimer = 3269,
        kAssemblyTimer = 3271,
        // Once, a second after the axis records were written: the stream again.
        kStreamRestartTimer = 3272,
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
    static constexpr int kStationPeriodMs = 1000;
    // Seconds of acquisition at each station position: 450 samples, well
    // inside the 5,000 the histories hold.
    static constexpr int kAcquireTicks = 30;
    // Seconds allowed for one rotor turn.
    static constexpr int kTurnTicks = 20;
    static constexpr int kCmMaxSeconds = 900;
    // The rotor is at its position when this many counts off at most.
    static constexpr int kRotorTolerance = 9;
    // The grid: two heading rows, then one row per station or CM sample.
    static constexpr int kGridHeadingRows = 2;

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
    // Rotor turns, station start and cancel, the CM row, the report.
    void OnPos0();
    void OnPos180();
    void OnStation();
    void OnCmSample();
    // Start JOB / Stop JOB, and one step of the job start (timer 3269).
    void OnStartJob();
    void StepJobStart();
    // Assembly CAL / Cancel, and one step of the assembly calibration
    // (timer 3271).
    void OnAssemblyCal();
    void StepAssemblyCal();
    void OnExportReport();
    // The save dialog for the report; on OK the text path (the chosen name
    // with its ".pdf" turned into ".txt") is opened for writing and kept in
    // m_strReportPath, the PDF path in m_strReportPdfPath. Null on Cancel or
    // when the file cannot be opened (reported).
    std::unique_ptr<TextFileWriter> OpenReportFile(const std::string& filter, const std::string& suffix);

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
    int ProgressMax() const { return m_progressMax; }
    int ProgressPos() const { return m_progressPos; }

    // The online station grid's texts, the two heading rows included.
    int GridRows() const { return int(m_grid.size()); }
    const online_report::GridRow& GridRowTexts(int row) const { return m_grid[size_t(row)]; }
    // The row shown highlighted and the first data row shown.
    int GridCurrentRow() const { return m_gridCurrentRow; }
    int GridTopRow() const { return m_gridTopRow; }

    // Statistics of the histories over [a, b] (the assembly calibration
    // uses them too).
    online_attitude::HistoryStatistics Statistics(int a, int b) const;

    // The assembly axis solution on four position records (see
    // assembly_axes::Solve) with the tool model's computation object: 0 or
    // the error 1 to 4; sets m_strAssemblyResult, and on success both
    // misalignments.
    int SolveAssemblyAxes(const std::array<assembly_axes::PositionRecord, 4>& positions);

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
    // Assembly axis solution: angle and direction (degrees) of the module in
    // the housing and of the housing, and the result text.
    std::array<double, 2> m_sensorMisalignment{};
    std::array<double, 2> m_housingMisalignment{};
    std::string m_strAssemblyResult;
    // The assembly calibration's eight acquisitions: orientation k at Pos0 in
    // record 2k, at Pos180 in 2k + 1.
    std::array<assembly_axes::AssemblyRecord, 8> m_assemblyRecords{};
    // Seconds of each assembly acquisition.
    static constexpr int kAssemblyAcquireTicks = 5;

    bool m_bBusy = false;
    bool m_bViduOn = false;
    bool m_bCalibrationLoaded = false;
    bool m_bContinuousMode = false;
    bool m_bSaturated = false;
    // Continuous mode: the module's attitude integrated sample by sample,
    // the station's drift (the first three are the integration's), degrees
    // turned, and half-second ticks since it began.
    MATXYZ m_attitude{};
    std::array<double, 6> m_driftRate{};
    double m_movement = 0.0;
    int m_cmTicks = 0;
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
    int m_turnTicks = kTurnTicks;
    int m_acquireTicks = kAcquireTicks;
    int m_settleTicks = 0;
    int m_countdown = 0;
    uint8_t m_retries = 0;
    int m_turnSampleCount = 0;
    online_attitude::StationMeans m_meansPos0;
    online_attitude::StationMeans m_meansPos180;
    online_attitude::StationMeans m_meansTurn;
    std::array<double, 3> m_rateNoisePos0{};
    std::array<double, 3> m_rateNoisePos180{};
    int m_tickCount = 0;
    uint8_t m_stationState = 0;
    uint8_t m_jobState = 0;
    uint8_t m_assemblyState = 0;
    // Job start: seconds waited for the log start, then since it began; the
    // job's number and the time of the start command.
    int m_jobTicks = 0;
    int m_jobNumber = 0;
    std::string m_strJobStart;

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
    std::string m_strAccelNoise;
    std::string m_strGyroNoise;
    std::string m_strMovement;
    std::string m_strCmSeconds;
    std::string m_strFrameRate;
    // Grid texts of the last station: deviation, azimuth, high-side tool
    // face, tool face, COM, SIG and STA.
    std::array<std::string, 7> m_stationTexts;
    std::string m_strReportPath;
    std::string m_strReportPdfPath;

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

    // The live attitude after each decoded sample.
    void OnLiveSample();
    online_attitude::DisplayOptions Options() const;
    void ContinuousModeTick();
    void EndContinuousMode(const char* message);
    void RotorTurn(bool toPos180);
    void OnStationTimer();
    void StationStep();
    // A station, job or assembly starting: the live texts of the last run go.
    void ClearRunTexts();
    // One tick of a turn's wait (states 4, 11, 18): 1 at the position, 0
    // still waiting, -1 failed.
    int TurnWait(int reference);
    void TurnFailed(const char* status);
    // An acquisition's statistics; false when too few samples came.
    bool TakeAcquisition(online_attitude::StationMeans* means, std::array<double, 3>* noise);
    void StationAbandoned(const char* status);
    void ComputeStation();
    void EnableIds(std::initializer_list<int> ids, bool enabled);
    // The assembly calibration: a rotor turn's first step, one orientation's
    // operator prompt, an acquisition into its record, the checks and the
    // write, and every ending.
    void AssemblyTurnStart(bool toPos180, bool firstOrientation);
    void AssemblyPrompt(int orientation);
    bool AssemblyAcquisition(size_t record);
    void AssemblyEvaluate();
    void AssemblyEnded(const std::string& status, bool solutionFailed = false);
    void OnStreamRestartTimer();
    // The job start given up (self-test failure, no reply, no port).
    void EndJobStart();
    // The tool's two-byte reply, when one waits.
    bool ReadJobReply(uint8_t reply[2]);
    void AppendGridRow(online_report::GridRow row);
    void LayoutGrid();
    void ShowGrid();
    // Writes the grid's rows into the open text file, closes it and gives
    // it its verification code; false when the code could not be written.
    bool WriteReportText(TextFileWriter& file, const std::string& textPath, const CTime& when);
    // After a lost link: the grid's rows as the report text, at once.
    void SaveReportAfterLinkLoss();

    OnlineHost& m_host;
    ControlStates m_controls;
    int m_motionIcon = kIconIdle;
    int m_progressMax = 100;
    int m_progressPos = 0;
    std::vector<online_report::GridRow> m_grid;
    int m_gridCurrentRow = 0;
    int m_gridTopRow = kGridHeadingRows;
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
    QProgressBar* m_progressBar = nullptr;
    CMSFlexGrid* m_gridWidget = nullptr;
};
