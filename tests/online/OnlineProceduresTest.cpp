// Each timed procedure of the online session on its own, over a session of
// the test's: timers in virtual time, rotor turns and commands recorded, the
// link the simulated tool's, which stays silent unless asked.
#include "OnlineTestHost.h"
#include "online/ControlStates.h"
#include "online/OnlineAssemblyCal.h"
#include "online/OnlineContinuousMode.h"
#include "online/OnlineJobStart.h"
#include "online/OnlineSession.h"
#include "online/OnlineStation.h"
#include "online/VornLiveStream.h"
#include "online/VornMLink.h"
#include "platform/ScriptedUiServices.h"
#include "platform/TimerSchedule.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xVORNM.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Stands in for the dialog so that one procedure can run by itself. Rotor turns, commands, record
// writes and grid rows are only written down, while timers and controls keep real state. A test
// starts a procedure, calls its Step from the tick callback of Run and then reads what was left
// behind.
class ProcedureSession : public OnlineSession {
public:
    ProcedureSession() : tools(host.Messages()) {
        tools.CreateTools();
        tools.SetVornMString();
        // Pos0 is at count 100 and Pos180 at 1100; the rotor words in the tests are chosen against
        // these.
        stream.m_rotorRefPos0 = 100;
        stream.m_rotorRefPos180 = 1100;
    }

    OnlineHost& Host() override { return host; }
    VornLiveStream& Stream() override { return stream; }
    xVORNM& VornM() override { return *tools.m_vornM; }
    OnlineTexts& Texts() override { return texts; }
    OnlineContinuousMode& ContinuousMode() override { return continuous; }
    online_attitude::DisplayOptions Options() const override { return {}; }
    int InitialDelay() const override { return initialDelay; }
    int ViduSerial() const override { return 5123; }
    void AxisRecordsWritten(const std::array<std::array<uint8_t, 8>, 2>&) override { ++recordWrites; }
    bool Sampling() const override { return sampling; }
    void ToggleSampling() override { sampling = !sampling; }
    // The request is only recorded and m_rotorWord does not follow it. A test sets the word itself
    // to make the rotor arrive or not; false asks for Pos0.
    void RotorTurn(bool toPos180) override { turns.push_back(toPos180); }
    // Sending succeeds, so a silent tool shows up as a missing reply and not as a failed command.
    bool SendCommand(uint8_t command) override {
        commands.push_back(command);
        return true;
    }
    void ArmTimer(int id, int periodMs) override { timers.Arm(id, periodMs, host.clock.NowMs()); }
    void DisarmTimer(int id) override { timers.Disarm(id); }
    void EnableControls(std::initializer_list<int> ids, bool enabled) override {
        for (int id : ids)
            controls.Enable(id, enabled);
    }
    void SetControlCaption(int control, const std::string& caption) override {
        controls.SetCaption(control, caption);
    }
    // Nothing to redraw: the tests read the texts directly.
    void Refresh() override {}
    void AppendGridRow(online_report::GridRow row) override { rows.push_back(row); }

    // Runs ms of virtual time, each due tick handed to `tick`.
    void Run(int ms, const std::function<void(int id)>& tick) {
        TimerSchedule::RunDue([this] { return timers.Next(); }, host.clock, host.clock.NowMs() + ms,
                              [&](int id) {
                                  // The schedule books the tick before the procedure sees it, so a
                                  // procedure that disarms its own timer in Step has the last
                                  // word.
                                  timers.Fire(id, host.clock.NowMs());
                                  tick(id);
                                  return false;
                              });
    }

    // The host comes before the tools, whose construction already uses its messages.
    OnlineTestHost host;
    CTOOLS tools;
    VornLiveStream stream;
    OnlineTexts texts;
    // Built while timers and controls do not exist yet, so its constructor must not call back into
    // the session; the tests call Reset once everything stands.
    OnlineContinuousMode continuous{*this};
    TimerSchedule timers;
    ControlStates controls;
    int initialDelay = 0;
    bool sampling = false;
    int recordWrites = 0;
    std::vector<bool> turns;
    std::vector<uint8_t> commands;
    std::vector<online_report::GridRow> rows;
};

// The rotor's word as the stream reports it: at rest at `count`, or turning.
int RotorAt(int count) {
    return count;
}
// Bit 0x1000 marks a turning rotor and the count sits below it: 500 gives 0x11F4. Counts therefore
// have to stay under 4096.
int RotorTurning(int count) {
    return 0x1000 | count;
}

TEST(OnlineStationAlone, RotorThatNeverArrivesFailsAfterThreeAttempts) {
    ProcedureSession s;
    OnlineStation station(s);
    station.Reset();
    // The word never changes, so the rotor turns for the whole test and each attempt has to run
    // out of time.
    s.stream.m_rotorWord = RotorTurning(500);
    station.Start();
    EXPECT_TRUE(station.Running());
    EXPECT_EQ(s.controls.Caption(OnlineIds::kStationButton), "Cancel");
    EXPECT_FALSE(s.controls.IsEnabled(OnlineIds::kSamplingButton));
    EXPECT_EQ(s.texts.m_strStationStatus, "Starting Station");
    EXPECT_TRUE(s.timers.Armed(OnlineIds::kStationTimer));

    s.Run(120000, [&](int id) {
        // ASSERT leaves only this lambda: a tick of another timer is reported and gets no Step,
        // but the run goes on.
        ASSERT_EQ(id, OnlineIds::kStationTimer);
        station.Step();
    });
    EXPECT_FALSE(station.Running());
    EXPECT_EQ(s.texts.m_strStationStatus, "Pos0 Error");
    EXPECT_EQ(s.texts.m_strPrompt, "Station required");
    // Three attempts of two turn requests each, all to Pos0.
    EXPECT_EQ(s.turns, std::vector<bool>(6, false));
    EXPECT_FALSE(s.timers.Armed(OnlineIds::kStationTimer));
    EXPECT_EQ(s.controls.Caption(OnlineIds::kStationButton), "Start Station");
    EXPECT_TRUE(s.controls.IsEnabled(OnlineIds::kSamplingButton));
    EXPECT_TRUE(s.rows.empty());
}

TEST(OnlineStationAlone, AcquisitionWithoutSamplesIsAbandoned) {
    ProcedureSession s;
    OnlineStation station(s);
    station.Reset();
    // Shortens the acquisition. It has to come after Reset, which could otherwise put its own
    // value back.
    station.m_acquireTicks = 2;
    // Four counts away from Pos0 still counts as arrived.
    s.stream.m_rotorWord = RotorAt(104);
    station.Start();
    std::vector<std::string> statuses;
    s.Run(60000, [&](int) {
        station.Step();
        if (statuses.empty() || statuses.back() != s.texts.m_strStationStatus)
            statuses.push_back(s.texts.m_strStationStatus);
    });
    EXPECT_EQ(statuses, (std::vector<std::string>{"Starting Station", "Turning - Pos0", "Stabilization",
                                                  "Pos0 - Adquiring", "Com Error"}));
    EXPECT_FALSE(station.Running());
    // The station gives up at Pos0, so no turn to Pos180 is ever asked for.
    EXPECT_EQ(s.turns, std::vector<bool>(2, false));
    EXPECT_FALSE(s.timers.Armed(OnlineIds::kStationTimer));
    EXPECT_TRUE(s.controls.IsEnabled(OnlineIds::kExportReportButton));
    EXPECT_TRUE(s.rows.empty());
}

TEST(OnlineStationAlone, CancelSendsTheRotorHome) {
    ProcedureSession s;
    OnlineStation station(s);
    station.Reset();
    // The flag is set directly, since only the switching off by Start matters here.
    s.continuous.m_bContinuousMode = true;
    station.Start();
    // A station takes the rotor from continuous mode.
    EXPECT_FALSE(s.continuous.On());
    station.Cancel();
    EXPECT_FALSE(station.Running());
    EXPECT_EQ(s.texts.m_strStationStatus, "Cancelled");
    // No tick runs in this test, so all three requests come straight from Start and Cancel,
    // without waiting for the timer.
    EXPECT_EQ(s.turns, std::vector<bool>(3, false));
    EXPECT_FALSE(s.timers.Armed(OnlineIds::kStationTimer));
    EXPECT_EQ(s.controls.Caption(OnlineIds::kStationButton), "Start Station");
}

TEST(OnlineContinuousModeAlone, CountsTicksAndEndsOnALowFrameRate) {
    ProcedureSession s;
    OnlineContinuousMode& cm = s.continuous;
    cm.Reset();
    // Off, it still counts the stream's ticks for the link quality.
    for (int i = 0; i < 3; ++i)
        cm.Tick();
    EXPECT_EQ(cm.ComTicks(), 3);
    EXPECT_TRUE(s.texts.m_strCmSeconds.empty());
    // Without this the three ticks above would be part of the 61 expected at the end.
    cm.ResetComTicks();

    cm.Start(MATXYZ{}, {}, 80.0);
    EXPECT_TRUE(cm.On());
    EXPECT_EQ(s.texts.m_strPrompt, "Continuous Mode ON");
    // No frame comes: the rate check starts after 30 seconds.
    for (int i = 0; i < 60; ++i)
        cm.Tick();
    EXPECT_TRUE(cm.On());
    // A tick is half a second, so 60 of them make 30 seconds and leave 14:30 of the 15 minutes.
    EXPECT_EQ(s.texts.m_strCmSeconds, "30 sec");
    EXPECT_EQ(s.texts.m_strCmTime, "14:30");
    // The 61st tick is the first on which the rate counts, and with no frames it is far below the
    // limit.
    cm.Tick();
    EXPECT_FALSE(cm.On());
    EXPECT_EQ(s.texts.m_strCmTime, "Com Rate too low, MC lost");
    EXPECT_EQ(s.texts.m_strPrompt, "Station required");
    EXPECT_EQ(s.texts.m_strAzimuth, "-");
    EXPECT_FALSE(s.controls.IsEnabled(OnlineIds::kCmSampleButton));
    // The end of the mode does not clear the count.
    EXPECT_EQ(cm.ComTicks(), 61);
}

TEST(OnlineContinuousModeAlone, SampleRowCarriesTheLiveAttitude) {
    ProcedureSession s;
    OnlineContinuousMode& cm = s.continuous;
    cm.Reset();
    cm.Start(MATXYZ{}, {}, 80.0);
    // The texts are written after Start, so nothing it shows can replace them; TakeSample copies
    // them into the row as they stand.
    s.texts.m_strDeviation = "12.50";
    s.texts.m_strAzimuth = "181.00";
    s.texts.m_strHighSide = "45.00";
    s.texts.m_strToolFace = "90.00";
    cm.TakeSample();
    ASSERT_EQ(s.rows.size(), 1u);
    const online_report::GridRow& row = s.rows[0];
    EXPECT_EQ(row[1], "CM");
    EXPECT_EQ(row[2], "16-12-26, 12:00:00");
    EXPECT_EQ(row[4], "12.50");
    EXPECT_EQ(row[5], "181.00");
    EXPECT_EQ(row[6], "45.00");
    EXPECT_EQ(row[7], "90.00");
    // No movement yet: the movement quality is full.
    EXPECT_EQ(row[9], "100.0");
}

TEST(OnlineJobStartAlone, SilentToolEndsInComErrorWithTheStreamBack) {
    ProcedureSession s;
    OnlineJobStart job(s);
    job.Reset();
    // A new session has its stream off, so sampling and its timer are switched on by hand for the
    // job to take over.
    s.sampling = true;
    s.ArmTimer(OnlineIds::kStreamTimer, OnlineIds::kStreamPeriodMs);
    job.Start();
    EXPECT_EQ(job.m_jobState, 2);
    EXPECT_FALSE(s.sampling);
    EXPECT_FALSE(s.timers.Armed(OnlineIds::kStreamTimer));
    EXPECT_TRUE(s.timers.Armed(OnlineIds::kJobTimer));
    EXPECT_EQ(s.controls.Caption(OnlineIds::kStartJobButton), "Stop JOB");
    EXPECT_FALSE(s.controls.IsEnabled(OnlineIds::kAssemblyCalButton));
    EXPECT_EQ(s.texts.m_strStationStatus, "Starting JOB");

    std::vector<std::string> statuses;
    int jobTicks = 0;
    s.Run(60000, [&](int id) {
        // Once the job has ended, the stream timer runs again and ticks until the 60 seconds are
        // over. Those ticks must not be counted or reach Step.
        if (id != OnlineIds::kJobTimer)
            return;
        ++jobTicks;
        job.Step();
        if (statuses.empty() || statuses.back() != s.texts.m_strStationStatus)
            statuses.push_back(s.texts.m_strStationStatus);
    });
    EXPECT_EQ(statuses, (std::vector<std::string>{"Starting JOB", "SelfTest in progress",
                                                  "SelfTest ?? - Waiting Initial Delay", "Com Error"}));
    // Two ticks of lead-in, the start command, ten waiting for the self-test
    // and ten for the log start (the shortest waits, the delay being 0).
    EXPECT_EQ(jobTicks, 23);
    // The start command goes out once and is not repeated while the tool stays silent.
    EXPECT_EQ(s.commands, std::vector<uint8_t>{vornm_command::kStartJob});
    EXPECT_FALSE(job.Running());
    EXPECT_FALSE(s.timers.Armed(OnlineIds::kJobTimer));
    EXPECT_TRUE(s.timers.Armed(OnlineIds::kStreamTimer));
    EXPECT_TRUE(s.sampling);
    EXPECT_EQ(s.controls.Caption(OnlineIds::kStartJobButton), "Start JOB");
    EXPECT_TRUE(s.controls.IsEnabled(OnlineIds::kAssemblyCalButton));
}

TEST(OnlineJobStartAlone, StopRestartsTheStream) {
    ProcedureSession s;
    OnlineJobStart job(s);
    job.Reset();
    job.Start();
    ASSERT_TRUE(job.Running());
    job.Stop();
    EXPECT_FALSE(job.Running());
    EXPECT_EQ(s.texts.m_strStationStatus, "JOB stopped");
    EXPECT_FALSE(s.timers.Armed(OnlineIds::kJobTimer));
    // The stream was off when this job started, and Stop turns it on all the same.
    EXPECT_TRUE(s.timers.Armed(OnlineIds::kStreamTimer));
    EXPECT_TRUE(s.sampling);
}

TEST(OnlineAssemblyCalAlone, OperatorCancelAtThePromptEndsIt) {
    ScopedScriptedUi ui;
    // The answer has to be queued before the procedure reaches its prompt, which happens in a Step
    // and not in Start.
    ui.QueueAnswer(UiServices::Cancel);
    ProcedureSession s;
    OnlineAssemblyCal cal(s);
    cal.Reset();
    s.stream.m_rotorWord = RotorAt(100);
    cal.Start();
    EXPECT_TRUE(cal.Running());
    EXPECT_EQ(s.texts.m_strPrompt, "Assembly Calibration in Progress");
    EXPECT_EQ(s.controls.Caption(OnlineIds::kAssemblyCalButton), "Cancel");
    s.Run(60000, [&](int) { cal.Step(); });
    EXPECT_FALSE(cal.Running());
    EXPECT_EQ(s.texts.m_strStationStatus, "Cancelled");
    EXPECT_FALSE(s.timers.Armed(OnlineIds::kAssemblyTimer));
    EXPECT_EQ(s.controls.Caption(OnlineIds::kAssemblyCalButton), "Assembly CAL");
    EXPECT_EQ(s.turns, std::vector<bool>(2, false));
    // A cancelled calibration must not have written any axis records.
    EXPECT_EQ(s.recordWrites, 0);
}

TEST(OnlineAssemblyCalAlone, AcquisitionWithoutSamplesIsALostLink) {
    ScopedScriptedUi ui;
    // One answer is enough, because the procedure ends at its first position.
    ui.QueueAnswer(UiServices::Ok);
    ProcedureSession s;
    OnlineAssemblyCal cal(s);
    cal.Reset();
    // Five counts below Pos0 is also taken as arrived.
    s.stream.m_rotorWord = RotorAt(95);
    cal.Start();
    std::vector<std::string> statuses;
    s.Run(60000, [&](int) {
        cal.Step();
        if (statuses.empty() || statuses.back() != s.texts.m_strStationStatus)
            statuses.push_back(s.texts.m_strStationStatus);
    });
    EXPECT_EQ(statuses, (std::vector<std::string>{"Starting Assembly Calibration", "Turning - Pos0",
                                                  "Stabilization", "Pos0 - Adquiring", "Error - Com Lost"}));
    EXPECT_FALSE(cal.Running());
    EXPECT_FALSE(s.timers.Armed(OnlineIds::kAssemblyTimer));
    EXPECT_EQ(s.recordWrites, 0);
    // The stream is off: what needs it stays off.
    EXPECT_FALSE(s.controls.IsEnabled(OnlineIds::kStationButton));
    // The operator needs this button to bring the stream back.
    EXPECT_TRUE(s.controls.IsEnabled(OnlineIds::kSamplingButton));
}

} // namespace
