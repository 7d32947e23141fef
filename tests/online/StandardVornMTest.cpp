// The VORN-M the simulator plays for a person trying the program: the
// online session finds its calibration, samples the attitude it was set to,
// takes a station with the rotor turning, and starts a job as the tool
// answers. In virtual time.
#include "OnlineTestHost.h"
#include "StandardTools.h"

#include "online/VORNM_Online.h"
#include "platform/CTime.h"
#include "platform/ScriptedUiServices.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Smallest angle between two headings, from 0 to 180, so that values on either side of north
// compare as close: 359 and 2 differ by 357, which becomes 3.
double HeadingGap(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// The attitude set here is what the test expects to read back. The date must equal the host's
// FixedNow, or the tool's records would not count as made today.
toolsim::VornMOptions SessionOptions() {
    toolsim::VornMOptions options;
    options.inclination = 20.0;
    options.azimuth = 135.0;
    options.toolFace = 70.0;
    options.latitude = 48.0;
    options.surveyStations = 2;
    // The host's present.
    options.now = std::time_t(CTime(2026, 12, 16, 12, 0, 0).GetTime());
    return options;
}

// The members build on each other in declaration order: options make the tool, the tool goes into
// the host, the host into the dialog. Destruction runs backwards, so the dialog goes before the
// host it refers to. The constructor body runs after all of them exist but before Open.
struct StandardSession {
    StandardSession() {
        host.latitude = 48.0f;
        host.dataFolder = dir.Path();
        // Modal dialogs are answered with Cancel at once, as nobody is there to close them.
        dialog->m_runModal = [](DialogObject&) { return int(DialogObject::IdCancel); };
    }
    // Looks at the status text after each timer and keeps it only when it differs from the last
    // one kept, so short-lived texts are caught without repeats. Returning false lets the run go
    // on to the end of the span.
    void Run(int ms) {
        RunTimers(*dialog, host.clock, ms, [this] {
            const std::string status = dialog->Text(VORNM_Online::kStationStatusText);
            if (statuses.empty() || statuses.back() != status)
                statuses.push_back(status);
            return false;
        });
    }

    ScopedScriptedUi ui;
    TempDir dir;
    toolsim::VornMOptions options = SessionOptions();
    toolsim::StandardVornM standard = toolsim::MakeStandardVornM(options);
    OnlineTestHost host{standard.tool};
    std::unique_ptr<VORNM_Online> dialog = std::make_unique<VORNM_Online>(host);
    std::vector<std::string> statuses;
};

} // namespace

TEST(StandardVornM, OnlineSessionSamplesTakesAStationAndStartsAJob) {
    StandardSession s;
    s.dialog->Open();
    s.Run(4000);
    ASSERT_TRUE(s.dialog->Sampling()) << s.dialog->Text(VORNM_Online::kCalibrationText);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kCalibrationText).rfind("Calibration Date: ", 0), 0u);
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kViduSerialText), "SN: 5123");
    for (int control :
         {VORNM_Online::kSamplingButton, VORNM_Online::kStationButton, VORNM_Online::kPos0Button,
          VORNM_Online::kPos180Button, VORNM_Online::kStartJobButton})
        EXPECT_TRUE(s.dialog->IsEnabled(control)) << control;
    EXPECT_NEAR(std::stod(s.dialog->Text(VORNM_Online::kDeviationText)), 20.0, 0.05);
    EXPECT_NEAR(HeadingGap(std::stod(s.dialog->Text(VORNM_Online::kHighSideText)), 70.0), 0.0, 0.2);

    s.dialog->OnStation();
    // Moves in steps of 500 ms until the station returns to state 0, giving up after 200 s of
    // virtual time; a station that never ends then fails on the row count.
    for (int t = 0; t < 200000 && s.dialog->m_station.m_stationState != 0; t += 500)
        s.Run(500);
    ASSERT_EQ(s.dialog->GridRows(), 3) << s.dialog->Text(VORNM_Online::kStationStatusText);
    EXPECT_EQ(s.statuses.back(), "Station Completed");
    const online_report::GridRow& row = s.dialog->GridRowTexts(2);
    // Columns 4 and 5 hold the inclination and azimuth, compared with the 20 and 135 set in
    // SessionOptions.
    EXPECT_NEAR(std::stod(row[4]), 20.0, 0.1);
    EXPECT_NEAR(HeadingGap(std::stod(row[5]), 135.0), 0.0, 1.0);
    for (const auto& box : s.ui.RecordsOf(ScriptedUiServices::Kind::Message))
        EXPECT_EQ(box.text.find("Assembly Calibration"), std::string::npos) << "the axis record is today's";

    // Start JOB: the self-test passes, the log starts after the initial
    // delay as the tool's second job, and the heartbeats come.
    s.statuses.clear();
    s.dialog->OnStartJob();
    // The delay is in seconds and Run takes milliseconds: a delay of 60 would run 72000 ms,
    // leaving 12 s for the self-test, the log start and the first heartbeats.
    s.Run((s.options.initialDelay + 12) * 1000);
    const std::vector<std::string> starts(s.statuses.begin(), s.statuses.end());
    EXPECT_NE(std::find(starts.begin(), starts.end(), "SelfTest OK - Waiting Initial Delay"), starts.end());
    EXPECT_NE(std::find(starts.begin(), starts.end(), "LOG started - JOB# 2"), starts.end());
    const std::string logging = s.dialog->Text(VORNM_Online::kStationStatusText);
    EXPECT_EQ(logging.rfind("JOB# 2 - ", 0), 0u) << logging;
    // The same handler toggles: called while a job runs, it stops the job.
    s.dialog->OnStartJob();
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kStationStatusText), "JOB stopped");
}
