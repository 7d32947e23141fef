// A station and continuous mode in the session's window, offscreen, over the
// real port code against the simulated VORN-M on a pseudo-terminal, in real
// time; then the cable is pulled.
#include "OnlineCalibration.h"
#include "PtyOnlineHost.h"
#include "ToolSim.h"

#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "online/VORNM_Online.h"
#include "platform/DayCount.h"
#include "platform/ScriptedUiServices.h"
#include "platform/VerificationCode.h"
#include "tests/platform/TempDir.h"
#include "tests/support/Screenshots.h"
#include "toolmodel/xVORNM.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPixmap>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

} // namespace

// Takes a full station, adds one continuous mode sample, then unplugs the box and checks that the
// report on disk is complete and holds both rows.
TEST(PtyOnlineStation, CablePulledInContinuousModeLeavesTheReport) {
    ScopedScriptedUi ui;
    TempDir dir;
    PtyHost host;
    ASSERT_TRUE(host.opened);
    host.latitude = 48.0f;
    host.dataFolder = dir.Path();
    // One parsed calibration feeds both sides: its m_kestrin drives the simulated sensors and its
    // m_calBlock becomes the image the session reads. If the two came from different calibrations,
    // the session would compute another attitude than the one set here.
    auto calibrated = std::make_unique<xVORNM>();
    ASSERT_TRUE(calibrated->ReadCalibrationText(RealisticCalibration()).Ok());
    auto source = std::make_shared<toolsim::VornMAttitudeSource>(calibrated->m_kestrin, 99);
    // The same latitude as the host's, so that the simulated field and the session's calculation
    // agree.
    source->SetLatitude(48.0);
    source->SetAttitude({20.0, 135.0, 70.0});
    source->SetNoise(0.5, 0.0001);
    host.tool->SetAttitudeSource(source);
    host.tool->SetViduAnnounce(0x55);
    host.tool->SetVidu(5, 123, milliseconds(300));
    host.tool->SetImage(CalibrationImageOf(calibrated->m_calBlock));
    host.tool->SetConfigBytes(0x00, {42});
    host.tool->SetToolFaceOffset(0);
    host.tool->SetSupply({{20000, 0, 0, 1000}});
    host.tool->SetRotor(100, 1100, milliseconds(3000));
    // The day count is taken from the host's frozen clock, not the machine's, and stored low byte
    // first: a count of 9846 (0x2676) goes out as 0x76, 0x26. The 123 and 5 before it repeat the
    // values given to SetVidu.
    const int today = int(daycount::DaysSince2000(std::time_t(host.Now().GetTime())));
    host.tool->SetConfigBytes(0x40, {123, 5, uint8_t(today & 0xFF), uint8_t(today >> 8), 0, 0, 0, 0});

    VORNM_Online dialog(host);
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(
        SpinUntil([&] { return dialog.Sampling() && dialog.Text(VORNM_Online::kRotorText) == "0.0 deg"; },
                  milliseconds(5000)));
    // A short acquisition keeps the test quick; the machine is the same.
    dialog.m_station.m_acquireTicks = 2;
    dialog.OnStation();
    // SpinUntil tests its condition before it runs any event, so this wait relies on OnStation
    // having already left state 0. The row count that follows shows that the station really ended
    // with a result.
    ASSERT_TRUE(SpinUntil([&] { return dialog.m_station.m_stationState == 0; }, milliseconds(40000)))
        << dialog.Text(VORNM_Online::kStationStatusText);
    ASSERT_EQ(dialog.GridRows(), 3) << dialog.Text(VORNM_Online::kStationStatusText);
    EXPECT_EQ(dialog.Text(VORNM_Online::kPromptText), "Continuous Mode ON");
    // The azimuth shows "-" until continuous mode has a value, so the sample is requested only
    // after that.
    ASSERT_TRUE(
        SpinUntil([&] { return dialog.Text(VORNM_Online::kAzimuthText) != "-"; }, milliseconds(2000)));
    dialog.OnCmSample();
    ASSERT_EQ(dialog.GridRows(), 4);
    screenshots::Keep(dialog.Window()->grab(), "online-station.png");

    host.sim.Unplug();
    const auto pulled = steady_clock::now();
    ASSERT_TRUE(SpinUntil([&] { return !dialog.m_continuous.m_bContinuousMode; }, milliseconds(2000)));
    EXPECT_LT(steady_clock::now() - pulled, milliseconds(2000));
    EXPECT_EQ(dialog.Text(VORNM_Online::kCmTimeText), "Com is lost");
    // The name is predictable because its parts are fixed: 42 from the configuration byte, 5123
    // from the 5 and 123 given to SetVidu, and the host's standing clock.
    const std::string path = dir.Path() + "/" + online_report::DefaultName(42, 5123, host.Now()) + ".txt";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);
    std::vector<std::string> lines;
    ASSERT_TRUE(textfile::ReadLines(path, lines));
    // Guards the index below: with fewer than two lines, size() - 2 would wrap around to a huge
    // unsigned value.
    ASSERT_GE(lines.size(), 2u);
    // Grid row 2 is the station and row 3 the continuous mode sample; they must close the file in
    // that order, with nothing written after them.
    EXPECT_EQ(lines[lines.size() - 2], online_report::RowLine(dialog.GridRowTexts(2)));
    EXPECT_EQ(lines.back(), online_report::RowLine(dialog.GridRowTexts(3)));

    const auto exit = steady_clock::now();
    dialog.OnOK();
    EXPECT_LT(steady_clock::now() - exit, milliseconds(200));
    dialog.DestroyWindow();
}
