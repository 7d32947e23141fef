// Stations, continuous mode and the online report of the session against
// the simulated VORN-M whose module stands at a set attitude, in virtual
// time.
#include "StationSession.h"

#include "online/VORNM_Online.h"
#include "platform/VerificationCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using Station = onlinetest::StationSession;

// The shortest way between two directions, 0 to 180 degrees. 359.5 and 0.5 differ by 359, which
// gives 1. Angles are compared through it because a plain difference would fail at north.
double Gap(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

} // namespace

TEST(OnlineStation, StationFindsTheAttitudeAndContinuousModeFollowsATurn) {
    Station s;
    // The live attitude from the accelerometers.
    EXPECT_NEAR(std::stod(s.dialog->Text(VORNM_Online::kDeviationText)), 20.0, 0.05);
    EXPECT_NEAR(Gap(std::stod(s.dialog->Text(VORNM_Online::kHighSideText)), 70.0), 0.0, 0.1);
    EXPECT_EQ(s.dialog->MotionIcon(), VORNM_Online::kIconSteady);

    // Runs one station to its end and collects the status texts it goes through, which the list
    // below compares in order.
    s.RunStation();
    // The rotor is measured at both positions and then turned back to Pos0. A text is listed again
    // when its phase comes round again, so a skipped or doubled phase shows up as a different
    // list.
    const std::vector<std::string> expected = {"",
                                               "Starting Station",
                                               "Turning - Pos0",
                                               "Stabilization",
                                               "Pos0 - Adquiring",
                                               "Turning - Pos180",
                                               "Stabilization",
                                               "Pos180 - Adquiring",
                                               "Turning - Pos0",
                                               "Station Completed"};
    EXPECT_EQ(s.statuses, expected);
    // The turn device turned as far as the gyro saw: no warning.
    EXPECT_TRUE(s.ui.RecordsOf(ScriptedUiServices::Kind::Message).size() <= 1);
    // Two heading rows are there from the start, so the first measurement is row 2 though its
    // number is "1".
    ASSERT_EQ(s.dialog->GridRows(), 3);
    const online_report::GridRow& row = s.dialog->GridRowTexts(2);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "STA");
    EXPECT_EQ(row[2], "16-12-26, 12:00:00");
    EXPECT_EQ(row[3], "30.0");
    EXPECT_NEAR(s.Cell(2, 4), 20.0, 0.1);
    // The azimuth is allowed a whole degree, the deviation a tenth. Gap keeps a result just across
    // north from counting as a large error.
    EXPECT_NEAR(Gap(s.Cell(2, 5), 135.0), 0.0, 1.0);
    EXPECT_NEAR(Gap(s.Cell(2, 6), 70.0), 0.0, 1.0);
    // Columns 8 to 10 are the communication, signals and station qualities, in the order of the
    // report's legend.
    EXPECT_GT(s.Cell(2, 8), 95.0);
    EXPECT_EQ(row[9], "100.0");
    EXPECT_GT(s.Cell(2, 10), 50.0);
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kPromptText), "Continuous Mode ON");
    EXPECT_EQ(s.dialog->Caption(VORNM_Online::kStationButton), "Start Station");
    EXPECT_TRUE(s.dialog->IsEnabled(VORNM_Online::kCmSampleButton));
    EXPECT_FALSE(s.dialog->TimerArmed(VORNM_Online::kStationTimer));

    // Continuous mode: the azimuth holds, the tool face follows a turn.
    s.Run(2000);
    // Nothing was pressed: a completed station leads into continuous mode by itself.
    ASSERT_TRUE(s.dialog->m_continuous.m_bContinuousMode);
    EXPECT_NEAR(Gap(std::stod(s.dialog->Text(VORNM_Online::kAzimuthText)), 135.0), 0.0, 1.0);
    const double before = std::stod(s.dialog->Text(VORNM_Online::kToolFaceText));
    // 30 degrees in 3 seconds, a rate the gyros can follow. The run of 6 seconds leaves time for
    // the readings to settle after the turn.
    s.source->MoveTo({20.0, 135.0, 100.0}, 3.0);
    s.Run(6000);
    const double after = std::stod(s.dialog->Text(VORNM_Online::kToolFaceText));
    // The tool face column is the reference tool face: a turn about an
    // inclined axis moves it by a little less than the high side's 30.
    auto reference = [](double highSide) {
        return synthetic::Deg(
            Matrix2Param(synthetic::AttitudeMatrix(20.0, 135.0, highSide).ToMatxyz()).refAngle);
    };
    // Only the change is compared, with both ends taken from the same matrix conversion. An offset
    // already present before the turn does not matter.
    EXPECT_NEAR(Gap(after, before + reference(100.0) - reference(70.0)), 0.0, 1.0) << before << " " << after;
    EXPECT_NEAR(Gap(std::stod(s.dialog->Text(VORNM_Online::kHighSideText)), 100.0), 0.0, 0.2);
    EXPECT_NEAR(Gap(std::stod(s.dialog->Text(VORNM_Online::kAzimuthText)), 135.0), 0.0, 1.0);
    EXPECT_NEAR(s.dialog->m_continuous.Movement(), 30.0, 1.0);

    // A CM row takes the shown texts; 8 s after the station the STA has not
    // decayed yet.
    s.dialog->OnCmSample();
    ASSERT_EQ(s.dialog->GridRows(), 4);
    const online_report::GridRow& cm = s.dialog->GridRowTexts(3);
    EXPECT_EQ(cm[0], "2");
    EXPECT_EQ(cm[1], "CM");
    // Compared as texts: the row must hold exactly what the operator saw, not a value measured or
    // rounded anew.
    EXPECT_EQ(cm[4], s.dialog->Text(VORNM_Online::kDeviationText));
    EXPECT_EQ(cm[5], s.dialog->Text(VORNM_Online::kAzimuthText));
    EXPECT_EQ(cm[6], s.dialog->Text(VORNM_Online::kHighSideText));
    EXPECT_EQ(cm[7], s.dialog->Text(VORNM_Online::kToolFaceText));
    EXPECT_GT(s.Cell(3, 8), 95.0);
    // The signals quality drops by 0.04 for each degree of movement: 100 - 30 * 0.04 = 98.8. The
    // station quality below is carried over from the station's row.
    EXPECT_NEAR(s.Cell(3, 9), 100.0 - 30.0 * 0.04, 0.1);
    EXPECT_EQ(cm[10], row[10]);
    EXPECT_EQ(s.dialog->GridCurrentRow(), 3);
}

TEST(OnlineStation, RotorOffItsPositionFailsAfterThreeAttempts) {
    // The limit lies between the two: a rotor 9 off its position still goes on to the acquisition,
    // one 10 off is refused.
    for (int miss : {9, 10}) {
        Station s;
        s.host.tool->SetStreamingTurnMiss(miss);
        s.dialog->OnStation();
        s.Run(90000);
        if (miss == 9) {
            EXPECT_NE(std::find(s.statuses.begin(), s.statuses.end(), "Pos0 - Adquiring"), s.statuses.end());
            continue;
        }
        // After the last attempt the station is back at rest: state 0, timer off, no new row, and
        // the prompt asks for a station again.
        EXPECT_EQ(s.dialog->m_station.m_stationState, 0);
        EXPECT_EQ(s.dialog->Text(VORNM_Online::kStationStatusText), "Pos0 Error");
        EXPECT_EQ(s.dialog->Text(VORNM_Online::kPromptText), "Station required");
        EXPECT_EQ(s.dialog->GridRows(), 2);
        EXPECT_FALSE(s.dialog->TimerArmed(VORNM_Online::kStationTimer));
        // Three attempts of two turns, each turn sent twice.
        EXPECT_EQ(s.host.tool->StreamingTurns(), 3 * 2 * 2);
    }
}

TEST(OnlineStation, AmbiguousAzimuthTakesTheOperatorsChoice) {
    // Deviation 90 and azimuth 200: an attitude for which the measurement leaves two possible
    // azimuths, so the operator must be asked.
    Station s({90.0, 200.0, 30.0});
    // Dismissed once, then the choice near 195.
    s.host.azimuthAnswers = {{2, 0.0}, {1, 195.0}};
    s.RunStation();
    ASSERT_EQ(s.host.azimuthQuestions.size(), 2u);
    EXPECT_EQ(s.host.azimuthQuestions[0].prompt, "Select the most likely Azimuth: ");
    std::set<int> candidates;
    // Brings a candidate into 0 to 359 before rounding: -160 becomes 200. One a hair below zero
    // would round up to 360, so values that close to north are set to 0 first.
    for (double c : {s.host.azimuthQuestions[1].candidate1, s.host.azimuthQuestions[1].candidate2})
        candidates.insert(int(std::lround(Gap(c, 0.0) < 1e-9 ? 0.0 : std::fmod(c + 360.0, 360.0))));
    EXPECT_EQ(candidates.count(200), 1u);
    ASSERT_EQ(s.dialog->GridRows(), 3);
    EXPECT_NEAR(Gap(s.Cell(2, 5), 200.0), 0.0, 1.0);
}

TEST(OnlineStation, TooFewSamplesEndTheStationWithoutARow) {
    Station s;
    toolsim::VornMTool::StreamFaults slow;
    // 200 ms between frames instead of about 67, or 5 a second instead of 15. The link is alive,
    // but an acquisition gets too few samples.
    slow.periodUs = 66667 * 3; // a third of the rate
    s.host.tool->SetStreamFaults(slow);
    s.RunStation();
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kStationStatusText), "Com Error");
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kPromptText), "Station required");
    EXPECT_EQ(s.dialog->GridRows(), 2);
    EXPECT_EQ(s.dialog->Caption(VORNM_Online::kStationButton), "Start Station");
}

TEST(OnlineStation, ExportReportWritesTextCodeAndPdf) {
    Station s;
    // The two heading rows don't count as data, so the export ends before the file dialog.
    s.dialog->OnExportReport();
    // Only the headings: nothing asked, nothing written.
    EXPECT_TRUE(s.ui.RecordsOf(ScriptedUiServices::Kind::SaveFile).empty());
    EXPECT_TRUE(s.host.prints.empty());

    s.RunStation();
    s.dialog->OnCmSample();
    // Capitals on purpose: the PDF keeps the name as chosen, while the text beside it becomes
    // X.txt.
    const std::string chosen = s.dir.Path() + "/X.PDF";
    s.ui.QueuePath(chosen);
    s.dialog->OnExportReport();
    const std::string text = s.dir.Path() + "/X.txt";
    EXPECT_EQ(s.dialog->m_strReportPath, text);
    ASSERT_EQ(s.host.prints.size(), 1u);
    EXPECT_EQ(s.host.prints[0].pdfPath, chosen);
    EXPECT_EQ(s.host.prints[0].documentName, "Northseeking Online Survey Report");
    EXPECT_EQ(verification::Validate(text), verification::Validation::Valid);
    std::vector<std::string> lines;
    ASSERT_TRUE(textfile::ReadLines(text, lines));
    EXPECT_EQ(lines.back(), online_report::RowLine(s.dialog->GridRowTexts(3)));
    EXPECT_EQ(lines[7], "VORN-M SN: 007 - VIDU-M SN: 5123 - Calibration Date  : 15/03/23");
    // The chosen folder is remembered as the data folder for the next time.
    EXPECT_EQ(s.host.dataFolder, s.dir.Path());
    const auto shown = s.ui.RecordsOf(ScriptedUiServices::Kind::OpenForUser);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, chosen);

    // A folder that cannot be written: reported, nothing printed.
    s.ui.QueuePath(s.dir.Path() + "/missing/Y.pdf");
    s.dialog->OnExportReport();
    ASSERT_FALSE(s.host.sink.entries.empty());
    EXPECT_EQ(s.host.sink.entries.back().code, 554);
    // The text is written before the PDF, so when it fails there is no second print.
    EXPECT_EQ(s.host.prints.size(), 1u);

    // A Basic user keeps the PDF only.
    s.host.basic = true;
    s.ui.QueuePath(s.dir.Path() + "/B.pdf");
    s.dialog->OnExportReport();
    EXPECT_FALSE(std::filesystem::exists(s.dir.Path() + "/B.txt"));
    EXPECT_TRUE(std::filesystem::exists(s.dir.Path() + "/B.pdf"));

    // No PDF made: the text is the only copy, so it stays and is shown.
    s.host.printFails = true;
    s.ui.QueuePath(s.dir.Path() + "/C.pdf");
    s.dialog->OnExportReport();
    EXPECT_EQ(verification::Validate(s.dir.Path() + "/C.txt"), verification::Validation::Valid);
    const auto shownLast = s.ui.RecordsOf(ScriptedUiServices::Kind::OpenForUser);
    ASSERT_FALSE(shownLast.empty());
    EXPECT_EQ(shownLast.back().text, s.dir.Path() + "/C.txt");
}

TEST(OnlineStation, ReportOnAFreshProgramFolderSaysWhereItWent) {
    Station s;
    s.RunStation();
    s.dialog->OnCmSample();
    // No data folder yet: the proposal is a folder of the user's, never the
    // filesystem root.
    s.host.dataFolder.clear();
    s.ui.QueuePath(s.dir.Path() + "/R.pdf");
    // Makes opening the finished report fail, which leads to the message checked at the end.
    s.ui.SetOpenFileResult(false);
    s.dialog->OnExportReport();
    const auto asked = s.ui.RecordsOf(ScriptedUiServices::Kind::SaveFile);
    ASSERT_EQ(asked.size(), 1u);
    const std::filesystem::path proposed(asked[0].text);
    EXPECT_NE(proposed.parent_path(), std::filesystem::path("/")) << asked[0].text;
    EXPECT_FALSE(proposed.parent_path().empty()) << asked[0].text;
    // Only the start of the name is compared; the date and the extension are left open.
    EXPECT_EQ(proposed.filename().string().rfind("VORNM_SN007_PELQM_SN5123", 0), 0u) << asked[0].text;

    // No desktop opener: the user learns where the report is.
    ASSERT_FALSE(s.host.sink.entries.empty());
    EXPECT_EQ(s.host.sink.entries.back().text,
              "The report could not be opened for viewing. It was written to " + s.dir.Path() + "/R.pdf");
}

TEST(OnlineStation, LostLinkInContinuousModeSavesTheReport) {
    Station s;
    s.RunStation();
    ASSERT_TRUE(s.dialog->m_continuous.m_bContinuousMode);
    toolsim::VornMTool::StreamFaults silent;
    // The limit counts frames from the stream's start. Adding to those already sent lets ten more
    // through before the silence begins.
    silent.silentAfter = s.host.tool->FramesSent() + 10;
    s.host.tool->SetStreamFaults(silent);
    // Long enough for the whole loss: the session gives up about twelve seconds after the last
    // frame at the latest.
    s.Run(15000);
    EXPECT_FALSE(s.dialog->m_continuous.m_bContinuousMode);
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kCmTimeText), "Com is lost");
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kPromptText), "Station required");
    EXPECT_TRUE(s.dialog->IsEnabled(VORNM_Online::kExportReportButton));
    // Nobody is asked for a path here: the report goes into the data folder under its default
    // name, which holds the day but no time.
    const std::string path = s.dir.Path() + "/" + online_report::DefaultName(7, 5123, s.host.Now()) + ".txt";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);
    std::vector<std::string> lines;
    ASSERT_TRUE(textfile::ReadLines(path, lines));
    EXPECT_EQ(lines.back(), online_report::RowLine(s.dialog->GridRowTexts(2)));
    bool named = false;
    // Some entry must end in the full path and have words before it, so the operator is told where
    // the report went.
    for (const auto& e : s.host.sink.entries)
        named = named || (e.text.size() > path.size() && e.text.substr(e.text.size() - path.size()) == path);
    EXPECT_TRUE(named);
}

TEST(OnlineStation, APulledCableKeepsTheMeasuredStations) {
    Station s;
    s.RunStation();
    ASSERT_EQ(s.dialog->GridRows(), 3);
    // Continuous mode over, the session rests: then the cable comes out.
    s.dialog->m_continuous.m_bContinuousMode = false;
    // Without continuous mode the loss takes another way through the dialog; the stations already
    // measured must be saved on this one too.
    s.host.port.box().Disconnect();
    s.Run(2000);
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kLinkStateText), "Com is lost");
    const std::string path = s.dir.Path() + "/" + online_report::DefaultName(7, 5123, s.host.Now()) + ".txt";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);
    std::vector<std::string> lines;
    ASSERT_TRUE(textfile::ReadLines(path, lines));
    EXPECT_EQ(lines.back(), online_report::RowLine(s.dialog->GridRowTexts(2)));
    // The application hears of the lost tool when the session ends.
    EXPECT_FALSE(s.host.connected.m_vornMLinkLost);
    // The flag is handed over when the dialog ends, not when the loss is noticed. It was false
    // just before.
    s.dialog->OnOK();
    EXPECT_TRUE(s.host.connected.m_vornMLinkLost);
}

TEST(OnlineStation, SaturatedGyroEndsContinuousMode) {
    Station s;
    s.RunStation();
    ASSERT_TRUE(s.dialog->m_continuous.m_bContinuousMode);
    // 200 degrees in a second: beyond what the gyros measure.
    s.source->MoveTo({20.0, 135.0, 270.0}, 1.0);
    s.Run(3000);
    // What was built up since the station can't be trusted after the gyros were overrun, so the
    // mode ends, the azimuth goes blank and a new station is required. CM samples are barred until
    // then.
    EXPECT_FALSE(s.dialog->m_continuous.m_bContinuousMode);
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kCmTimeText), "Sensor Saturation");
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kPromptText), "Station required");
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kAzimuthText), "-");
    EXPECT_FALSE(s.dialog->IsEnabled(VORNM_Online::kCmSampleButton));
}
