// Starting a memory job from the online session against the simulated
// VORN-M's scripted job start, in virtual time; and the assembly solution
// as the session keeps it.
#include "OnlineCalibration.h"
#include "OnlineTestHost.h"

#include "online/VORNM_Online.h"
#include "online/VornCalibrationImage.h"
#include "platform/ScriptedUiServices.h"
#include "tests/platform/TempDir.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TextsShown.h"
#include "toolmodel/xVORNM.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Job = toolsim::VornMTool::JobScript;

// A whole online session around the simulated tool. The constructor loads the calibration into the
// tool, opens the dialog and waits until it samples; Start then sends a scripted job on its way,
// and Run moves virtual time on while noting what the dialog shows. Tests judge the job by those
// notes, by the dialog's state and by the commands the tool received.
struct JobSession {
    explicit JobSession(bool window = false) {
        // The calibration text has to be read first, because the tool's memory image below is made
        // from the block this leaves in m_calBlock.
        EXPECT_TRUE(calibrated->ReadCalibrationText(RealisticCalibration()).Ok());
        host.dataFolder = dir.Path();
        PrepareVornM(*host.tool, CalibrationImageOf(calibrated->m_calBlock), 1500ms);
        source->SetAttitude({20.0, 135.0, 70.0});
        host.tool->SetAttitudeSource(source);
        // Any modal dialog is answered with Cancel at once, so none can hold up a test. The hook
        // has to be in place before the dialog opens.
        dialog->m_runModal = [](DialogObject&) { return int(DialogObject::IdCancel); };
        // Only tests that look at widgets need the real window; the others run the dialog without
        // one.
        if (window)
            EXPECT_TRUE(dialog->Create());
        else
            dialog->Open();
        // Four seconds let the session reach the tool and begin to sample, which is the state a
        // job is started from.
        Run(4000);
        EXPECT_TRUE(dialog->Sampling());
        // Set after the opening, so nothing done there can replace it. The progress ranges of 55
        // and 45 in the tests follow from these 60 seconds.
        dialog->m_initialDelay = 60;
    }
    // Timers fired as they fall due; each new status and progress range noted.
    void Run(int ms) {
        RunTimers(*dialog, host.clock, ms, [this] {
            const std::string status = dialog->Text(VORNM_Online::kStationStatusText);
            // Only changes are noted, so a status that holds for many ticks gives one entry, while
            // one that returns later is entered again.
            if (statuses.empty() || statuses.back() != status) {
                statuses.push_back(status);
                ranges.push_back(dialog->ProgressMax());
            }
            return false;
        });
    }
    // Starts the job; the ms of virtual time since command 119 went out.
    void Start(const Job& job) {
        // The script has to be in the tool before the start command reaches it.
        host.tool->SetJobScript(job);
        // Clearing the list makes Sent(119) speak of this start alone.
        host.tool->ClearReceived();
        dialog->OnStartJob();
        Run(3500);
        // The command goes out on the third one-second tick, 3000 ms after the button, so after
        // 3500 ms it is half a second old. Runs of whole seconds from here therefore end midway
        // between two ticks, and each second holds exactly one.
        startMs = host.clock.NowMs() - 500;
        EXPECT_TRUE(Sent(119));
        EXPECT_EQ(dialog->Text(VORNM_Online::kStationStatusText), "SelfTest in progress");
    }
    bool Sent(uint8_t code) {
        for (const auto& r : host.tool->ReceivedCommands())
            if (r.code == code)
                return true;
        return false;
    }
    std::string Status() const { return dialog->Text(VORNM_Online::kStationStatusText); }
    bool Has(const std::string& status) const {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }

    // Members are destroyed in reverse order, so the scripted answers, the folder and the host all
    // outlive the dialog that was built on the host.
    ScopedScriptedUi ui;
    TempDir dir;
    OnlineTestHost host;
    std::unique_ptr<xVORNM> calibrated = std::make_unique<xVORNM>();
    // The initializer uses calibrated, so this member has to stay declared after it.
    std::shared_ptr<toolsim::VornMAttitudeSource> source =
        std::make_shared<toolsim::VornMAttitudeSource>(calibrated->m_kestrin, 99);
    std::unique_ptr<VORNM_Online> dialog = std::make_unique<VORNM_Online>(host);
    // Run appends to both lists together, so an entry of ranges belongs to the status at the same
    // position. Clearing only one of them ends that match.
    std::vector<std::string> statuses;
    std::vector<int> ranges;
    int64_t startMs = 0;
};

} // namespace

TEST(OnlineJobStart, SelfTestLogStartHeartbeatAndStop) {
    JobSession s;
    // Counted from the start command, the self-test passes at 19.5 s, the log starts at 59.5 s and
    // a heartbeat follows every 10 s. Times on the half second fall between ticks, so no result
    // hangs on which comes first. The 4 is shown as JOB# 5.
    s.Start({19500ms, {0xA0, 0xA0}, 59500ms, 4, 10000ms});
    EXPECT_FALSE(s.dialog->Sampling());
    EXPECT_EQ(s.dialog->ProgressMax(), 55);
    // While a job runs, the job timer does the work and the stream timer stays off.
    EXPECT_FALSE(s.dialog->TimerArmed(VORNM_Online::kStreamTimer));

    // This brings the time since the command to 25.5 s, past the pass at 19.5 s, which is read on
    // tick 20.
    s.Run(25000);
    ASSERT_TRUE(s.Has("SelfTest OK - Waiting Initial Delay"));
    const auto at = std::find(s.statuses.begin(), s.statuses.end(), "SelfTest OK - Waiting Initial Delay");
    // The pass came in the self-test's 20th second: 60 - 20 + 5 left.
    EXPECT_EQ(s.ranges[size_t(at - s.statuses.begin())], 45);

    // At 60.5 s the log start has been read, on tick 60.
    s.Run(35000);
    ASSERT_TRUE(s.Has("LOG started - JOB# 5")) << s.Status();
    EXPECT_EQ(s.dialog->m_job.m_jobState, 7);

    // Seconds since the last heartbeat count up to 10 and start again.
    s.statuses.clear();
    // These 30 seconds hold the heartbeats at 69.5, 79.5 and 89.5 s, read on ticks 70, 80 and 90,
    // so the count returns to 0 three times.
    s.Run(30000);
    std::vector<int> since;
    for (const auto& st : s.statuses) {
        // The seconds follow the last opening bracket, and stoi stops at the first character that
        // is not a digit.
        const auto open = st.rfind('(');
        ASSERT_NE(open, std::string::npos) << st;
        since.push_back(std::stoi(st.substr(open + 1)));
    }
    // Heartbeats half a second after a tick are read at the next: 0 to 9.
    EXPECT_EQ(*std::max_element(since.begin(), since.end()), 9);
    EXPECT_EQ(std::count(since.begin(), since.end(), 0), 3);
    EXPECT_EQ(s.statuses.back().rfind("JOB# 5 - 16-12-26, ", 0), 0u) << s.statuses.back();
    EXPECT_EQ(s.dialog->MotionIcon(), VORNM_Online::kIconSteady);
    // Only Stop JOB while the tool logs.
    EXPECT_TRUE(s.dialog->IsEnabled(VORNM_Online::kStartJobButton));
    EXPECT_FALSE(s.dialog->IsEnabled(VORNM_Online::kAssemblyCalButton));
    EXPECT_FALSE(s.dialog->IsEnabled(VORNM_Online::kStationButton));

    // The same button stops the job when one is running.
    s.dialog->OnStartJob();
    EXPECT_EQ(s.Status(), "JOB stopped");
    EXPECT_EQ(s.dialog->Caption(VORNM_Online::kStartJobButton), "Start JOB");
    EXPECT_FALSE(s.dialog->TimerArmed(VORNM_Online::kJobTimer));
    EXPECT_TRUE(s.dialog->TimerArmed(VORNM_Online::kStreamTimer));
    EXPECT_TRUE(s.dialog->Sampling());
    EXPECT_TRUE(s.host.tool->Streaming());
}

TEST(OnlineJobStart, EndingsGiveTheStreamBack) {
    struct Case {
        const char* what;
        Job job;
        int initialDelay;
        int runMs;
        const char* status;
    };
    // Both failures reply with 0xE0 first, and the second byte tells them apart: 0x04 names the
    // battery, while 0x03 has no text of its own, so the last status stays although the job ends.
    // std::nullopt scripts a tool that never reports a log start.
    const Case cases[] = {
        {"unknown failure", {5000ms, {0xE0, 0x03}, std::nullopt, 0, 0ms}, 60, 10000, "SelfTest in progress"},
        {"low battery", {5000ms, {0xE0, 0x04}, std::nullopt, 0, 0ms}, 60, 10000, "Error: Low Battery"},
        {"no reply, delay 0", {500000ms, {0xA0, 0xA0}, std::nullopt, 0, 0ms}, 0, 28000, "Com Error"},
        {"pass, no log start", {3000ms, {0xA0, 0xA0}, std::nullopt, 0, 0ms}, 0, 28000, "Com Error"},
    };
    for (const Case& c : cases) {
        // Each case gets a session of its own, so no timer or status carries over.
        JobSession s;
        s.dialog->m_initialDelay = c.initialDelay;
        s.Start(c.job);
        // With a delay of 0 the waits are at their shortest, about ten ticks each, so 28 s covers
        // both and leaves time for the stream to resume.
        s.Run(c.runMs);
        EXPECT_EQ(s.dialog->m_job.m_jobState, 0) << c.what;
        EXPECT_EQ(s.Status(), c.status) << c.what;
        EXPECT_FALSE(s.dialog->TimerArmed(VORNM_Online::kJobTimer)) << c.what;
        EXPECT_TRUE(s.dialog->TimerArmed(VORNM_Online::kStreamTimer)) << c.what;
        EXPECT_TRUE(s.dialog->Sampling()) << c.what;
        EXPECT_EQ(s.dialog->Caption(VORNM_Online::kStartJobButton), "Start JOB") << c.what;
    }
}

TEST(OnlineJobStart, APortWhoseDeviceIsGoneEndsTheStartAtOnce) {
    JobSession s;
    s.Start({19500ms, {0xA0, 0xA0}, 59500ms, 4, 10000ms});
    s.Run(5000);
    s.host.port.box().Disconnect();
    // One second holds a single job tick. The self-test result is not due for many seconds, so the
    // job has to end on the dead port itself and not on a timeout.
    s.Run(1000);
    EXPECT_EQ(s.dialog->m_job.m_jobState, 0);
    EXPECT_EQ(s.Status(), "Com Error");
    EXPECT_FALSE(s.dialog->TimerArmed(VORNM_Online::kJobTimer));
    EXPECT_EQ(s.dialog->Caption(VORNM_Online::kStartJobButton), "Start JOB");
}

// The window with a logging job, for the eye (VARDEX_SCREENSHOT_DIR).
TEST(OnlineJobStart, WindowShowsTheLoggingJob) {
    JobSession s(true);
    s.Start({19500ms, {0xA0, 0xA0}, 59500ms, 4, 10000ms});
    // That is 75.5 s after the command, well past the log start at 59.5 s.
    s.Run(75000);
    ASSERT_EQ(s.dialog->m_job.m_jobState, 7) << s.Status();
    // The widgets are found by object name, so renaming one in the window makes the lookup return
    // null here.
    auto* status = s.dialog->Window()->findChild<QLabel*>("stationStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text().toStdString(), s.Status());
    EXPECT_FALSE(s.dialog->Window()->findChild<QPushButton*>("assemblyCal")->isEnabled());
    // The window lays out its new read-outs and merges its headings once
    // the events of the changes are handled.
    QCoreApplication::processEvents();
    screenshots::Keep(s.dialog->Window()->grab(), "online-job.png");
    const QStringList cut = textsshown::CutTexts(*s.dialog->Window());
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    s.dialog->OnOK();
    s.dialog->DestroyWindow();
}

// The bar counts the seconds of the self-test and of the wait for the log
// start, one step a second, so the window never looks frozen.
TEST(OnlineJobStart, TheBarMovesEverySecond) {
    JobSession s(true);
    s.Start({19500ms, {0xA0, 0xA0}, 59500ms, 4, 10000ms});
    auto* bar = s.dialog->Window()->findChild<QProgressBar*>("progress");
    ASSERT_NE(bar, nullptr);
    std::vector<int> selfTest;
    // Start leaves the clock half a second past a tick, so each pass takes in exactly one step of
    // the bar.
    for (int i = 0; i < 4; ++i) {
        s.Run(1000);
        selfTest.push_back(bar->value());
    }
    EXPECT_EQ(bar->maximum(), 55);
    EXPECT_EQ(selfTest, (std::vector<int>{1, 2, 3, 4}));

    // Now 24.5 s after the command, the self-test has passed and the bar has begun again with the
    // range of the second wait.
    s.Run(20000);
    ASSERT_EQ(s.dialog->m_job.m_jobState, 6) << s.Status();
    EXPECT_EQ(bar->maximum(), 45);
    // The test fixes only the growth of the bar, three steps in three seconds, and not where it
    // stands at this moment.
    const int waited = bar->value();
    EXPECT_GT(waited, 0);
    s.Run(3000);
    EXPECT_EQ(bar->value(), waited + 3);
    EXPECT_EQ(bar->value(), s.dialog->ProgressPos());
    s.dialog->OnOK();
    s.dialog->DestroyWindow();
}

TEST(OnlineJobStart, OlderFirmwareOnlyWarns) {
    JobSession s;
    // With the flag off, the button may only show the message: no command goes out and the
    // sampling goes on.
    s.dialog->m_bJobStartFirmware = false;
    s.host.tool->ClearReceived();
    s.dialog->OnStartJob();
    const auto boxes = s.ui.RecordsOf(ScriptedUiServices::Kind::Message);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Requires Firmware version 1.5 or newer.");
    EXPECT_EQ(s.dialog->m_job.m_jobState, 0);
    EXPECT_FALSE(s.Sent(119));
    EXPECT_TRUE(s.dialog->Sampling());
}

TEST(OnlineAssembly, SolutionGoesToTheToolModel) {
    JobSession s;
    std::array<assembly_axes::PositionRecord, 4> positions{};
    synthetic::SyntheticTool model;
    // This tilt and its direction are what the solver has to find again from the records.
    model.moduleTilt = 0.4;
    model.moduleTiltDirection = 75.0;
    auto plain = std::make_unique<CKestrin>();
    // Four tool faces a quarter turn apart with the tool horizontal, each taken with the module at
    // index 0 and at 180.
    for (size_t k = 0; k < 4; ++k)
        for (int half = 0; half < 2; ++half) {
            model.indexAngle = half * 180.0;
            double q = 0.0;
            const POS_PARAM p =
                plain->CalcularDeviHstf(synthetic::ToCart(model.Acel({90.0, 0.0, 90.0 * double(k)})), &q);
            // A record holds eight numbers: places 0 to 3 for index 0 and 4 to 7 for index 180,
            // each half in the order inclination, azimuth, tool face, refAngle.
            const size_t at = size_t(4 * half);
            positions[k][at] = p.inclination;
            positions[k][at + 1] = p.azimuth;
            positions[k][at + 2] = p.toolFace;
            positions[k][at + 3] = p.refAngle;
        }
    ASSERT_EQ(s.dialog->m_assembly.SolveAxes(positions), 0) << s.dialog->m_assembly.m_strAssemblyResult;
    EXPECT_NEAR(s.dialog->m_assembly.m_sensorMisalignment[0], 0.4, 0.01);
    EXPECT_NEAR(s.dialog->m_assembly.m_sensorMisalignment[1], 75.0, 0.5);
    // Comparing only the beginning leaves the decimals of the direction open, in keeping with the
    // tolerance of 0.5 above.
    EXPECT_EQ(s.dialog->m_assembly.m_strAssemblyResult.rfind("0.40 ; 75.", 0), 0u)
        << s.dialog->m_assembly.m_strAssemblyResult;

    // A failed solution names its error and keeps the last misalignment.
    positions[3][0] += 0.01;
    // One inclination moved by 0.01 is enough to make the solver refuse the set.
    EXPECT_EQ(s.dialog->m_assembly.SolveAxes(positions), 1);
    EXPECT_EQ(s.dialog->m_assembly.m_strAssemblyResult, "Error 1");
    EXPECT_NEAR(s.dialog->m_assembly.m_sensorMisalignment[0], 0.4, 0.01);
}
