// The assembly calibration: how the inertial module sits in the housing,
// from four horizontal orientations of the tool with the rotor at Pos0 and
// Pos180, written into the tool as its two axis records. One step a second.
#include "online/VORNM_Online.h"

#include "link/Port.h"
#include "online/OnlineAttitude.h"
#include "online/OnlineHost.h"
#include "online/VornMLink.h"
#include "platform/Clock.h"
#include "platform/DayCount.h"
#include "platform/UiServices.h"
#include "toolmodel/xVORNM.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace {

constexpr int kAssemblyPeriodMs = 1000;
constexpr int kStreamRestartMs = 1000;
// The tool needs the stream quiet before and after a memory write.
constexpr int kWritePauseMs = 100;
constexpr int kSettleSteps = 2;
constexpr uint8_t kTurnAttempts = 5;

// The machine's states: 1 and 2 start it, each orientation k has fourteen
// from 3 + 14k, its operator prompt is 106 + 14k, and 59 evaluates.
constexpr int kFirstOrientationState = 3;
constexpr int kOrientationStates = 14;
constexpr int kEvaluationState = 59;
constexpr int kPromptState = 106;
constexpr int kOrientations = 4;

// Steps within an orientation.
enum : int {
    kTurnPos0,
    kWaitPos0,
    kRetryPos0,
    kSettlePos0,
    kAcquirePos0,
    kAveragePos0,
    kRecordPos0,
    kTurnPos180,
    kWaitPos180,
    kRetryPos180,
    kSettlePos180,
    kAcquirePos180,
    kAveragePos180,
    kRecordPos180,
};

int OrientationState(int orientation, int step) {
    return kFirstOrientationState + kOrientationStates * orientation + step;
}

} // namespace

void VORNM_Online::OnAssemblyCal() {
    if (m_assemblyState == 0) {
        // A logging tool or a station under way owns the rotor.
        if (m_jobState != 0 || m_stationState != 0)
            return;
        SetCaption(kAssemblyCalButton, "Cancel");
        EnableIds({kCmSampleButton, kStationButton, kStationX3Button, kSamplingButton, kPos0Button,
                   kPos180Button, kTurnOnButton, kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton,
                   kStartJobButton},
                  false);
        m_assemblyState = 1;
        m_stream->m_rxBytes = 0;
        m_tickCount = 0;
        m_bContinuousMode = false;
        Arm(kAssemblyTimer, kAssemblyPeriodMs);
        StepAssemblyCal();
        Refresh();
        return;
    }
    m_assemblyState = 0;
    m_progressPos = 0;
    for (int i = 0; i < 3; ++i)
        RotorTurn(false);
    m_strStationStatus = "Cancelled";
    m_strPrompt = "Station required";
    SetCaption(kAssemblyCalButton, "Assembly CAL");
    EnableIds({kSamplingButton, kAssemblyCalButton, kPos0Button, kPos180Button, kTurnOnButton,
               kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton},
              true);
    // What needs the stream comes back only with it.
    EnableIds({kStationButton, kStationX3Button, kStartJobButton}, Sampling());
    Refresh();
    Disarm(kAssemblyTimer);
}

void VORNM_Online::AssemblyEnded(const std::string& status, bool solutionFailed) {
    m_assemblyState = 0;
    m_progressPos = 0;
    m_strStationStatus = status;
    m_strPrompt = "Station required";
    Refresh();
    Disarm(kAssemblyTimer);
    EnableIds({kSamplingButton, kPos0Button, kPos180Button, kTurnOnButton, kAssemblyCalButton}, true);
    // The stream may be stopped for the write: these come back with it.
    EnableIds({kStationButton, kStationX3Button, kStartJobButton}, Sampling());
    if (solutionFailed)
        Enable(kCmSampleButton, true);
    SetCaption(kAssemblyCalButton, "Assembly CAL");
    Refresh();
}

void VORNM_Online::OnStreamRestartTimer() {
    Disarm(kStreamRestartTimer);
    // A job started meanwhile keeps the port to itself.
    if (!Sampling() && m_jobState == 0)
        OnSampling();
}

void VORNM_Online::AssemblyTurnStart(bool toPos180, bool firstOrientation) {
    VornLiveStream& s = *m_stream;
    if (toPos180) {
        s.m_accelIndex = 0;
        s.m_gyroIndex = 0;
    }
    const int turns = toPos180 ? 6 : firstOrientation ? 2 : 5;
    for (int i = 0; i < turns; ++i)
        RotorTurn(toPos180);
    m_countdown = m_turnTicks;
    m_progressMax = m_turnTicks;
    m_progressPos = 0;
    m_strStationStatus = toPos180 ? "Turning - Pos180" : "Turning - Pos0";
    m_settleTicks = kSettleSteps;
    Refresh();
}

void VORNM_Online::AssemblyPrompt(int orientation) {
    static const char* const kFaces[kOrientations] = {"0", "90", "180", "270"};
    m_strStationStatus = "Instruction";
    m_progressPos = 0;
    Refresh();
    Disarm(kAssemblyTimer);
    const int prompt = kPromptState + kOrientationStates * orientation;
    m_assemblyState = uint8_t(prompt);
    const std::string text = std::string("Place the Tool horizontally,\nthen turn Tool to HSTF=") +
                             kFaces[orientation] + "\xC2\xB0 (+-2\xC2\xB0)";
    const int answer = Ui().AskOkCancel("Instruction", text);
    // The link may have gone while the box was up: the calibration has
    // ended already.
    if (m_assemblyState != prompt)
        return;
    if (answer != UiServices::Ok) {
        AssemblyEnded("Cancelled");
        return;
    }
    m_strStationStatus = "Stabilization";
    m_progressPos = 0;
    Refresh();
    m_countdown = kSettleSteps;
    m_assemblyState = uint8_t(OrientationState(orientation, kSettlePos0));
    Arm(kAssemblyTimer, kAssemblyPeriodMs);
}

bool VORNM_Online::AssemblyAcquisition(size_t record) {
    const int n = m_stream->m_accelIndex;
    // Fewer than half the samples the tool sends in the time: the link is
    // failing, and means of what little came are no measurement.
    if (2 * n < kAssemblyAcquireTicks * int(online_attitude::kSampleRate))
        return false;
    const online_attitude::HistoryStatistics st = Statistics(0, n - 1);
    m_assemblyRecords[record] = {st.means.accel[0], st.means.accel[1], st.means.accel[2], st.means.accelTemp,
                                 st.means.rotor,    st.accelSd[0],     st.accelSd[1],     st.accelSd[2]};
    return true;
}

void VORNM_Online::AssemblyEvaluate() {
    // The rotor goes home; its arrival is not awaited.
    for (int i = 0; i < 5; ++i)
        RotorTurn(false);
    m_strStationStatus = "Turning - Pos0";
    m_settleTicks = kSettleSteps;

    xVORNM& vornM = VornM();
    const assembly_axes::Evaluation e = assembly_axes::Evaluate(vornM.m_kestrin, m_assemblyRecords);
    if (!e.solution.text.empty())
        m_strAssemblyResult = e.solution.text;
    if (!e.ok) {
        AssemblyEnded(e.status, e.solution.error != 0);
        return;
    }
    m_sensorMisalignment = e.solution.sensor;
    m_housingMisalignment = e.solution.housing;

    // Only now, with every check passed, is the tool's memory written.
    const int64_t day = daycount::DaysSince2000(std::time_t(m_host.Now().GetTime()));
    const std::array<std::array<uint8_t, 8>, 2> records = {
        xVORNM::EncodeAxisRecord(m_viduSerial, day, m_sensorMisalignment[0], m_sensorMisalignment[1]),
        xVORNM::EncodeAxisRecord(m_viduSerial, day, m_housingMisalignment[0], m_housingMisalignment[1])};
    uint8_t block[kToolBlockBytes];
    std::copy(records[0].begin(), records[0].end(), block);
    std::copy(records[1].begin(), records[1].end(), block + vornm_address::kAxisRecordBytes);

    if (Sampling())
        OnSampling();
    VornMLink link = Link();
    link.clock.WaitMs(kWritePauseMs);
    const bool failed = WriteToolBlock(link, vornm_address::kAxisRecords, block);
    link.clock.WaitMs(kWritePauseMs);
    Arm(kStreamRestartTimer, kStreamRestartMs);
    if (failed) {
        AssemblyEnded("Error - Write Failed");
        return;
    }
    // The session's copy follows the tool, so that a later power-up applies
    // the new misalignment rather than the one read at opening.
    for (size_t r = 0; r < 2; ++r) {
        m_axisRecordBytes[r] = records[r];
        m_axisRecord[r] = vornM.DecodeAxisRecord(m_axisRecordBytes[r]);
    }
    AssemblyEnded(m_strAssemblyResult);
    Ui().ShowMessage("Message", "Lab CAL completed", UiServices::Icon::Information);
}

void VORNM_Online::StepAssemblyCal() {
    if (m_assemblyState != 0 && m_host.LinkPort().DeviceGone()) {
        AssemblyEnded("Error - Com Lost");
        return;
    }
    VornLiveStream& s = *m_stream;
    const int state = m_assemblyState;
    if (state == 0) {
        Disarm(kAssemblyTimer);
        EnableIds({kStationButton, kStationX3Button, kAssemblyCalButton, kSamplingButton, kPos0Button,
                   kPos180Button},
                  true);
        return;
    }
    if (state == 1) {
        m_progressMax = 10;
        m_progressPos = 0;
        m_strStationStatus = "Starting Assembly Calibration";
        m_strPrompt = "Assembly Calibration in Progress";
        ClearRunTexts();
        m_strDeviation = "-";
        m_strHighSide = "-";
        Refresh();
        m_countdown = kSettleSteps;
        m_assemblyState = 2;
        return;
    }
    if (state == 2) {
        if (--m_countdown <= 0) {
            m_assemblyState = uint8_t(kFirstOrientationState);
            m_retries = kTurnAttempts;
        }
        return;
    }
    if (state == kEvaluationState) {
        AssemblyEvaluate();
        return;
    }
    // At a prompt the timer rests; nothing else is a state of the machine.
    if (state > kEvaluationState)
        return;

    const int orientation = (state - kFirstOrientationState) / kOrientationStates;
    const int step = (state - kFirstOrientationState) % kOrientationStates;
    const bool pos180 = step >= kTurnPos180;
    switch (step) {
    case kTurnPos0:
    case kTurnPos180:
        AssemblyTurnStart(pos180, orientation == 0);
        ++m_assemblyState;
        StepAssemblyCal();
        break;
    case kWaitPos0:
    case kWaitPos180: {
        const int result = TurnWait(pos180 ? s.m_rotorRefPos180 : s.m_rotorRefPos0);
        if (result < 0)
            ++m_assemblyState;
        if (result <= 0)
            break;
        if (!pos180) {
            AssemblyPrompt(orientation);
            break;
        }
        m_strStationStatus = "Stabilization";
        m_progressPos = 0;
        Refresh();
        m_countdown = kSettleSteps;
        m_assemblyState = uint8_t(OrientationState(orientation, kSettlePos180));
        break;
    }
    case kRetryPos0:
    case kRetryPos180:
        if (m_retries > 1) {
            --m_retries;
            m_assemblyState = uint8_t(OrientationState(orientation, pos180 ? kTurnPos180 : kTurnPos0));
            break;
        }
        AssemblyEnded(pos180 ? "Pos180 Error" : "Pos0 Error");
        break;
    case kSettlePos0:
    case kSettlePos180:
        if (--m_countdown <= 0)
            ++m_assemblyState;
        break;
    case kAcquirePos0:
    case kAcquirePos180:
        m_countdown = kAssemblyAcquireTicks;
        s.m_accelIndex = 0;
        s.m_gyroIndex = 0;
        m_progressMax = kAssemblyAcquireTicks;
        m_progressPos = 0;
        m_strStationStatus = pos180 ? "Pos180 - Adquiring" : "Pos0 - Adquiring";
        Refresh();
        ++m_assemblyState;
        break;
    case kAveragePos0:
    case kAveragePos180:
        --m_countdown;
        m_progressPos = kAssemblyAcquireTicks - m_countdown;
        if (m_countdown <= 0)
            ++m_assemblyState;
        break;
    case kRecordPos0:
    case kRecordPos180:
        if (!AssemblyAcquisition(size_t(2 * orientation + (pos180 ? 1 : 0)))) {
            AssemblyEnded("Error - Com Lost");
            break;
        }
        m_retries = kTurnAttempts;
        // After the last orientation's Pos180 this is the evaluation.
        ++m_assemblyState;
        break;
    default:
        break;
    }
}
