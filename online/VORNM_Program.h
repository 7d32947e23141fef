#pragma once

#include "online/VornCalibrationImage.h"
#include "online/VornMDialog.h"
#include "online/VornMLink.h"
#include "toolmodel/TOOLS.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LinkSenders;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class VornMProgramHost;

// The rotor of the VIDU-M's turn device: command 80 with 1, 2, 0x30. The
// position count (low 12 bits of the reply word) goes to *position and the
// status (high 4 bits, 0 at rest) is returned; -1, with *position untouched,
// when the tool does not answer.
int ReadRotorStatus(LinkSenders& senders, int* position);

// "VORN-M Program": prepares a connected VORN-M for a memory run - its
// clock, battery, job configuration, recorded jobs, the VIDU-M and its turn
// device - and moves the VIDU-M calibration between the tool and a
// calibration table file.
//
// The logic runs without a window: the handlers are public, and the
// dialog's timers are kept as armed ids with their due clock times so that a
// test fires them in virtual time (NextTimer) and the window's QTimers in
// real time. The long exchanges - the battery requests, the configuration
// writes and read-back, the clock set, the job reset, the VIDU-M's power-up
// wait, the turn-device polls and the calibration pages - run one
// exchange per tick of a step timer, so the window repaints between them.
class CVORNM_Program : public VornMDialog {
public:
    enum Control : int {
        kExitButton = 1,
        kCancelButton = 2,
        kInitialDelayEdit = 1001,
        kMaxJobTimeEdit = 1002,
        kStationTimeEdit = 1038,
        kMoveWaitEdit = 1039,
        kTotalStationText = 1040,
        kLowBatteryCheck = 1095,
        kRotorFailCheck = 1097,
        kAccelErrorCheck = 1098,
        kGyroErrorCheck = 1116,
        kClockText = 1148,
        kSynchronizeButton = 1267,
        kBatteryText = 1269,
        kRefreshButton = 1270,
        kCurrentText = 1271,
        kRemainingText = 1272,
        kJobsText = 1273,
        kSerialText = 1274,
        kTurnOnButton = 1275,
        kViduText = 1276,
        kCheckPos0Button = 1277,
        kCheckPos180Button = 1278,
        kTurnText = 1279,
        kProgressBar = 1280,
        kMemoryText = 1281,
        kHoursText = 1282,
        kReadCalButton = 1294,
        kWriteCalButton = 1295,
        kSendToToolButton = 1329,
        kResetJobsButton = 1330,
    };

    enum Timer : int {
        kStatusTimer = 3268,
        // The dialog's own: one exchange of a long operation per tick.
        kStepTimer = 3281,
    };
    static constexpr int kStatusDelayMs = 100;
    static constexpr int kBatteryRequests = 20;
    static constexpr int kBatteryStepMs = 1;
    static constexpr int kPollStepMs = 1000;
    static constexpr int kPolls = 20;
    static constexpr int kPositionTolerance = 2;
    static constexpr int kPageStepMs = 100;
    static constexpr int kPageAttempts = 11;
    static constexpr int kWriteGapMs = 20;
    static constexpr int kConfigurationPauseMs = 300;
    static constexpr int kReadStepMs = 1;
    static constexpr int kClockSetPauseMs = 200;
    static constexpr int kResetPauseMs = 200;
    static constexpr int kCloseStepPauseMs = 50;
    static constexpr int kClearGapMs = 50;

    explicit CVORNM_Program(VornMProgramHost& host);
    ~CVORNM_Program() override;

    // --- Opening and the handlers (the window calls them; tests too) ---
    void Open();
    // Exit: the CAL commands are hidden again for the next run.
    void OnOK() override;
    void OnCancel() override;
    void OnRefresh();
    void OnSendToTool();
    void OnKillFocusStationTime();
    void OnSynchronize();
    void OnResetJobs();
    void OnTurnOn();
    void OnCheckPos0();
    void OnCheckPos180();
    void OnReadCalibration();
    void OnWriteCalibration();

    // Clock, battery and configuration: the clock now, the battery requests
    // and the configuration read as steps, then `then`.
    void Refresh(std::function<void()> then = {});
    // False when the tool did not answer.
    bool ReadToolClock();
    void ReadConfiguration(std::function<void()> then = {});
    void DisableToolButtons();
    void EnableToolButtons();

    // A long operation, or the opening read-out, is under way: the handlers
    // wait for it.
    bool Busy() const { return m_step != nullptr || TimerArmed(kStatusTimer); }

    std::string Text(int control) const;
    int ProgressPosition() const { return m_progress; }

    // --- Members of the dialog ---
    std::string m_strClock;
    std::string m_strBattery;
    std::string m_strCurrent;
    std::string m_strRemaining;
    std::string m_strInitialDelay;
    int m_pos0Reference = 0;
    int m_pos180Reference = 0;
    std::string m_strStationTime;
    std::string m_strMoveWait;
    std::string m_strMaxJobTime;
    std::string m_strJobs;
    std::string m_strSerial;
    bool m_bLowBattery = false;
    bool m_bRotorFail = false;
    bool m_bAccelError = false;
    bool m_bGyroError = false;
    std::string m_strVidu;
    bool m_bViduPowered = false;
    // Set by Data/VORN-M/Advanced/"VIDU-M: Enable CAL commands"; Exit clears it.
    bool m_bCalCommandsEnabled = false;
    std::string m_strTurn;
    CTOOLS m_tools;
    std::string m_strMemory;
    std::string m_strHours;
    std::string m_strTotalStation;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnDestroy() override;

private:
    VornMLink Link() override;
    void OnDueTimer(int id) override;
    // One exchange per tick until step() says it is done, then `then`.
    void RunSteps(int periodMs, std::function<bool()> step, std::function<void()> then);
    // A fixed list of exchanges, each with the pause the tool needs after
    // it: the first runs at once, the others on the step timer. An exchange
    // that returns false ends the list; `then` gets whether all went through
    // and runs when the last pause is over.
    struct Exchange {
        std::function<bool()> run;
        int pauseMs;
    };
    void RunExchanges(std::vector<Exchange> exchanges, std::function<void(bool ok)> then);
    void OnStep();
    void FinishSteps();
    void PostLogged(const char* text);
    void PostNoAnswer();

    void OnStatusTimer();
    void FinishOpening();
    void ReadBattery(std::function<void()> then);
    void ShowJobs();
    // Setting the clock and reading it back, as exchanges of a longer list.
    std::vector<Exchange> SynchronizeExchanges();
    void FinishTurnOn();
    void CheckPosition(uint8_t target, int reference, const char* name);
    xVORNM& VornM();
    // What Read CAL does with the image read: the file, or the refusal.
    void SaveCalibration(VornCalibrationImage::Status status);
    // The save dialog of Read CAL: the chosen path, empty on Cancel. The
    // output folder follows the file chosen.
    std::string OpenCalibrationSaveFile(const std::string& defaultName, const std::string& filter);

    VornMProgramHost& m_host;
    std::function<bool()> m_step;
    std::function<void()> m_afterSteps;
    int m_progress = 0;
    int m_progressMax = 20;
    std::vector<std::pair<uint16_t, uint16_t>> m_supplyCounts;
    int m_stepCount = 0;
    // The last read-out met a read the tool did not answer.
    bool m_toolSilent = false;
    bool m_clockSet = false;
    VornCalibrationImage m_image;

    std::map<int, QLineEdit*> m_edits;
    QProgressBar* m_progressBar = nullptr;
};
