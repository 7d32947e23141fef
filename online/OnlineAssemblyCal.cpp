// Four horizontal orientations, each with the rotor at Pos0 and Pos180, and
// the tool's axis records written from them. One step a second.
#include "online/OnlineAssemblyCal.h"

#include "link/Port.h"
#include "online/OnlineContinuousMode.h"
#include "online/OnlineHost.h"
#include "online/VornLiveStream.h"
#include "online/VornMLink.h"
#include "platform/Clock.h"
#include "platform/DayCount.h"
#include "platform/UiServices.h"
#include "toolmodel/xVORNM.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace {

// Given to the stream restart timer once the axis records have been sent, whether or not the write
// succeeded.
constexpr int kStreamRestartMs = 1000;
// The tool needs the stream quiet before and after a memory write.
constexpr int kWritePauseMs = 100;
// The first try counts as one of these, so a position gets four repeats before its failure ends
// the run.
constexpr uint8_t kTurnAttempts = 5;

// The machine's states: 1 and 2 start it, each orientation k has fourteen
// from 3 + 14k, its operator prompt is 106 + 14k, and 59 evaluates.
constexpr int kFirstOrientationState = 3;
// Must equal the number of steps in the enum below, since Step divides by it to split a state into
// orientation and step.
constexpr int kOrientationStates = 14;
// Follows from the numbers above: 3 + 14 * 4 = 59, so the increment after the last Pos180 record,
// state 58, lands here.
constexpr int kEvaluationState = 59;
// The prompts are 106, 120, 134 and 148: above the evaluation state, where Step ignores them, and
// still within the uint8_t that holds the state.
constexpr int kPromptState = 106;
constexpr int kOrientations = 4;

// Steps within an orientation.
enum : int {
    // The order is part of the machine: steps advance with ++m_assemblyState, and everything from
    // kTurnPos180 on is taken as Pos180.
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

// Inverse of the split in Step. Orientation 2 at kAcquirePos180, step 11, is 3 + 14 * 2 + 11 = 42.
int OrientationState(int orientation, int step) {
    return kFirstOrientationState + kOrientationStates * orientation + step;
}

} // namespace

void OnlineAssemblyCal::Start() {
    m_assemblyState = 1;
    BeginRun(kAssemblyCalButton,
             {kCmSampleButton, kStationButton, kStationX3Button, kSamplingButton, kPos0Button, kPos180Button,
              kTurnOnButton, kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStartJobButton},
             kAssemblyTimer, kAssemblyPeriodMs);
    // Runs state 1 at once rather than a second later, so the starting texts are in place for the
    // refresh; with the link already gone it ends the run instead.
    Step();
    m_s.Refresh();
}

void OnlineAssemblyCal::Cancel() {
    OnlineTexts& t = Shown();
    m_assemblyState = 0;
    t.m_progressPos = 0;
    // The turn home is requested three times and not awaited, since the run is already over.
    for (int i = 0; i < 3; ++i)
        m_s.RotorTurn(false);
    t.m_strStationStatus = "Cancelled";
    t.m_strPrompt = "Station required";
    m_s.SetControlCaption(kAssemblyCalButton, "Assembly CAL");
    m_s.EnableControls({kSamplingButton, kAssemblyCalButton, kPos0Button, kPos180Button, kTurnOnButton,
                        kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton},
                       true);
    // What needs the stream comes back only with it.
    m_s.EnableControls({kStationButton, kStationX3Button, kStartJobButton}, m_s.Sampling());
    m_s.Refresh();
    m_s.DisarmTimer(kAssemblyTimer);
}

void OnlineAssemblyCal::End(const std::string& status, bool solutionFailed) {
    // Cleared first: Prompt compares the state after its box closes, and a tick that still arrives
    // falls into Step's idle branch.
    m_assemblyState = 0;
    Shown().m_progressPos = 0;
    Shown().m_strStationStatus = status;
    Shown().m_strPrompt = "Station required";
    m_s.Refresh();
    m_s.DisarmTimer(kAssemblyTimer);
    m_s.EnableControls({kSamplingButton, kPos0Button, kPos180Button, kTurnOnButton, kAssemblyCalButton},
                       true);
    // The stream may be stopped for the write: these come back with it.
    m_s.EnableControls({kStationButton, kStationX3Button, kStartJobButton}, m_s.Sampling());
    if (solutionFailed)
        m_s.EnableControls({kCmSampleButton}, true);
    m_s.SetControlCaption(kAssemblyCalButton, "Assembly CAL");
    m_s.Refresh();
}

void OnlineAssemblyCal::Prompt(int orientation) {
    static const char* const kFaces[kOrientations] = {"0", "90", "180", "270"};
    Shown().m_strStationStatus = "Instruction";
    Shown().m_progressPos = 0;
    m_s.Refresh();
    // The timer rests while the box is open. The state takes this orientation's own prompt number
    // before the question is asked, so that an ending in the meantime shows as a changed state.
    m_s.DisarmTimer(kAssemblyTimer);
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
        End("Cancelled");
        return;
    }
    Shown().m_strStationStatus = "Stabilization";
    Shown().m_progressPos = 0;
    m_s.Refresh();
    m_countdown = kSettleTicks;
    // Resumes past the retry step that follows the wait; for orientation 1 this is 3 + 14 + 3 =
    // 20.
    m_assemblyState = uint8_t(OrientationState(orientation, kSettlePos0));
    m_s.ArmTimer(kAssemblyTimer, kAssemblyPeriodMs);
}

bool OnlineAssemblyCal::Acquisition(size_t record) {
    // The acquire step zeroed this index, so it now serves as the number of samples taken since,
    // stored from slot 0.
    const int n = m_s.Stream().m_accelIndex;
    // Fewer than half the samples the tool sends in the time: the link is
    // failing, and means of what little came are no measurement.
    if (2 * n < kAssemblyAcquireTicks * int(online_attitude::kSampleRate))
        return false;
    // Five ticks at 15 samples a second make 75, so 37 samples are refused and 38 pass. The range
    // is inclusive, hence n - 1.
    const online_attitude::HistoryStatistics st = online_attitude::Statistics(m_s.Stream(), 0, n - 1);
    m_assemblyRecords[record] = {st.means.accel[0], st.means.accel[1], st.means.accel[2], st.means.accelTemp,
                                 st.means.rotor,    st.accelSd[0],     st.accelSd[1],     st.accelSd[2]};
    return true;
}

void OnlineAssemblyCal::Evaluate() {
    // The rotor goes home; its arrival is not awaited.
    for (int i = 0; i < 5; ++i)
        m_s.RotorTurn(false);
    Shown().m_strStationStatus = "Turning - Pos0";
    m_settleTicks = kSettleTicks;

    xVORNM& vornM = m_s.VornM();
    const assembly_axes::Evaluation e = assembly_axes::Evaluate(vornM.m_kestrin, m_assemblyRecords);
    if (!e.solution.text.empty())
        m_strAssemblyResult = e.solution.text;
    // A refused evaluation returns before the misalignments or the tool's memory are touched. The
    // CM sample button is turned on only if the solution itself reported an error.
    if (!e.ok) {
        End(e.status, e.solution.error != 0);
        return;
    }
    m_sensorMisalignment = e.solution.sensor;
    m_housingMisalignment = e.solution.housing;

    // Only now, with every check passed, is the tool's memory written.
    const int64_t day = daycount::DaysSince2000(std::time_t(m_s.Host().Now().GetTime()));
    const std::array<std::array<uint8_t, 8>, 2> records = {
        xVORNM::EncodeAxisRecord(m_s.ViduSerial(), day, m_sensorMisalignment[0], m_sensorMisalignment[1]),
        xVORNM::EncodeAxisRecord(m_s.ViduSerial(), day, m_housingMisalignment[0], m_housingMisalignment[1])};
    // Both records go out in a single write, the module's first and the housing's directly behind
    // it.
    uint8_t block[kToolBlockBytes];
    std::copy(records[0].begin(), records[0].end(), block);
    std::copy(records[1].begin(), records[1].end(), block + vornm_address::kAxisRecordBytes);

    // The stream has to stop before the pause below, or the tool would not get its quiet time
    // ahead of the write.
    if (m_s.Sampling())
        m_s.ToggleSampling();
    OnlineHost& host = m_s.Host();
    VornMLink link{host.LinkPort(), host.GetClock(), host.Senders()};
    link.clock.WaitMs(kWritePauseMs);
    const bool failed = WriteToolBlock(link, vornm_address::kAxisRecords, block);
    link.clock.WaitMs(kWritePauseMs);
    // Armed before the result is looked at, so that a failed write is followed by the restart
    // timer too.
    m_s.ArmTimer(kStreamRestartTimer, kStreamRestartMs);
    if (failed) {
        End("Error - Write Failed");
        return;
    }
    // The session's copy follows the tool, so that a later power-up applies
    // the new misalignment rather than the one read at opening.
    m_s.AxisRecordsWritten(records);
    // The run is ended before the box opens, so the timer is off and the controls are back while
    // the message waits.
    End(m_strAssemblyResult);
    Ui().ShowMessage("Message", "Lab CAL completed", UiServices::Icon::Information);
}

void OnlineAssemblyCal::Step() {
    // Tested ahead of every active state, so a lost link ends the run at the next tick; an idle
    // machine skips it and End is not repeated.
    if (m_assemblyState != 0 && m_s.Host().LinkPort().DeviceGone()) {
        End("Error - Com Lost");
        return;
    }
    VornLiveStream& s = m_s.Stream();
    const int state = m_assemblyState;
    // A tick that arrives after the run has ended only turns its own timer off and gives the basic
    // controls back.
    if (state == 0) {
        m_s.DisarmTimer(kAssemblyTimer);
        m_s.EnableControls({kStationButton, kStationX3Button, kAssemblyCalButton, kSamplingButton,
                            kPos0Button, kPos180Button},
                           true);
        return;
    }
    if (state == 1) {
        Shown().m_progressMax = 10;
        Shown().m_progressPos = 0;
        Shown().m_strStationStatus = "Starting Assembly Calibration";
        Shown().m_strPrompt = "Assembly Calibration in Progress";
        Shown().ClearRunTexts();
        Shown().m_strDeviation = "-";
        Shown().m_strHighSide = "-";
        m_s.Refresh();
        m_countdown = kSettleTicks;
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
        Evaluate();
        return;
    }
    // At a prompt the timer rests; nothing else is a state of the machine.
    if (state > kEvaluationState)
        return;

    // State 40 gives 37 / 14 = 2 and 37 % 14 = 9: orientation 2, kRetryPos180.
    const int orientation = (state - kFirstOrientationState) / kOrientationStates;
    const int step = (state - kFirstOrientationState) % kOrientationStates;
    const bool pos180 = step >= kTurnPos180;
    switch (step) {
    case kTurnPos0:
    case kTurnPos180:
        TurnStart(pos180, orientation == 0);
        ++m_assemblyState;
        // The wait step takes its first look within the same tick. It does not call Step itself,
        // so this goes one level deep.
        Step();
        break;
    case kWaitPos0:
    case kWaitPos180: {
        const int result = TurnWait(pos180 ? s.m_rotorRefPos180 : s.m_rotorRefPos0);
        // A negative result moves on to the retry step, zero stays here for another look next
        // tick, and a positive one means the turn is done.
        if (result < 0)
            ++m_assemblyState;
        if (result <= 0)
            break;
        // The operator is asked only at Pos0; Pos180 is measured with the tool lying as it is, so
        // it goes straight to settling.
        if (!pos180) {
            Prompt(orientation);
            break;
        }
        Shown().m_strStationStatus = "Stabilization";
        Shown().m_progressPos = 0;
        m_s.Refresh();
        m_countdown = kSettleTicks;
        m_assemblyState = uint8_t(OrientationState(orientation, kSettlePos180));
        break;
    }
    case kRetryPos0:
    case kRetryPos180:
        // Goes back to the turn step of the same position. The count runs 5, 4, 3, 2, 1, and a
        // failure at 1 ends the run.
        if (m_retries > 1) {
            --m_retries;
            m_assemblyState = uint8_t(OrientationState(orientation, pos180 ? kTurnPos180 : kTurnPos0));
            break;
        }
        End(pos180 ? "Pos180 Error" : "Pos0 Error");
        break;
    case kSettlePos0:
    case kSettlePos180:
        if (--m_countdown <= 0)
            ++m_assemblyState;
        break;
    case kAcquirePos0:
    case kAcquirePos180:
        m_countdown = kAssemblyAcquireTicks;
        // Drops what was sampled while the rotor turned and settled, so that the averages cover
        // only what comes after this tick.
        s.m_accelIndex = 0;
        s.m_gyroIndex = 0;
        Shown().m_progressMax = kAssemblyAcquireTicks;
        Shown().m_progressPos = 0;
        Shown().m_strStationStatus = pos180 ? "Pos180 - Adquiring" : "Pos0 - Adquiring";
        m_s.Refresh();
        ++m_assemblyState;
        break;
    case kAveragePos0:
    case kAveragePos180:
        --m_countdown;
        Shown().m_progressPos = kAssemblyAcquireTicks - m_countdown;
        if (m_countdown <= 0)
            ++m_assemblyState;
        break;
    case kRecordPos0:
    case kRecordPos180:
        // Pos0 and Pos180 of an orientation lie side by side: orientation 2 at Pos180 fills record
        // 5.
        if (!Acquisition(size_t(2 * orientation + (pos180 ? 1 : 0)))) {
            End("Error - Com Lost");
            break;
        }
        // The next turn gets a full set of attempts, so failures at one position do not count
        // against the following one.
        m_retries = kTurnAttempts;
        // After the last orientation's Pos180 this is the evaluation.
        ++m_assemblyState;
        break;
    default:
        break;
    }
}

// Works on the positions given, apart from the state machine and the tool's memory. On an error
// the text is replaced but both misalignments keep their former values.
int OnlineAssemblyCal::SolveAxes(const std::array<assembly_axes::PositionRecord, 4>& positions) {
    const assembly_axes::Solution solution = assembly_axes::Solve(m_s.VornM().m_kestrin, positions);
    m_strAssemblyResult = solution.text;
    if (solution.error == 0) {
        m_sensorMisalignment = solution.sensor;
        m_housingMisalignment = solution.housing;
    }
    return solution.error;
}
