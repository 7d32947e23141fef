/*
 * Tests the roll test twice over: the report text formatted from hand-made numbers, and the full
 * run on a synthetic log. The first two tests fill ReportInputs and compare whole lines or
 * fragments of the formatted text, blanks included. The last two write an eight-station log to a
 * temporary folder, load it through the survey fixture and call OnRollTest. They then check the
 * logged messages, the report file and the request to open it for the user.
 */
#include <gtest/gtest.h>

#include "SurveyFixture.h"
#include "SyntheticSurvey.h"

#include "platform/ScriptedUiServices.h"
#include "survey/RollTestReport.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace rolltesttest {

namespace {

using Kind = ScriptedUiServices::Kind;

// Blank lines stay in the result, so the fixed indices used by the tests count them too. A newline
// at the very end adds no extra entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct ReportInputs {
    ReportInputs() {
        header.latitude = -40.5f;
        header.calibrationDate = "12/05/2024";
        header.imuSerial = 242017;
        header.calibrationVersion = 3.0;
        header.logPath = "/logs/ROLL.BIN";
        header.firstTime = 10.0;
        header.lastTime = 1210.5;
        header.logStartBytes = {14, 5, 9, 3, 7, 25};
        // The order differs from the table in its first three slots, so a report that ignored it
        // would show: slot 0 takes station index 2, printed as Measurement #3.
        const uint8_t order[8] = {2, 0, 1, 3, 4, 5, 6, 7};
        std::copy(std::begin(order), std::end(order), result.stationOrder);
        // The values grow with the index, so a printed average tells which station it came from:
        // index 2 runs from 200 to 230 s and has X average 1.25 + 2 = 3.25.
        for (int i = 0; i < 8; ++i)
            stations[size_t(i)] = {100.0 * i, 100.0 * i + 30.0, 1.25 + i, -2.5, 90.0, 90.0 * (i % 4)};
        cal.gainX = 1.5;
        cal.gainY = 2.0;
        cal.offsetX = 10.0;
        cal.g0 = 0.3;
        result.tempXMin = 20.0;
        result.tempXMax = 22.0;
        result.tempXMid = 21.0;
        result.gainX = 1.01;
        result.gainXDiff = 0.01;
        result.dxx = 0.7;
        result.dxxDiff = 0.4;
        result.dxyDiff = 0.5;
        result.symYWestDiff = 3.0;
    }
    // Formats afresh from the current fields, so a test can change one input and call it again.
    std::string Format() const { return FormatRollTestReport(header, result, stations, cal); }

    RollTestHeader header;
    ROLLTESTres result;
    std::array<RollTestStation, 8> stations{};
    RollTestCalibration cal;
};

TEST(RollTestReport, HeaderLatitudeAndMeasurementOrder) {
    ReportInputs in;
    const auto lines = Lines(in.Format());
    // Stops the test here if the report is too short, as the fixed indices below would read past
    // the end.
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "VORN-M Roll Test Report v1.3");
    EXPECT_EQ(lines[2], "Current Latitude: -40 30' 0\"");
    EXPECT_EQ(lines[4], "Calibration Date   : 12/05/2024");
    EXPECT_EQ(lines[5], "IMU Serial Number  : 242017");
    EXPECT_EQ(lines[6], "Calibration Version: 3");
    // The folder is dropped from the path, and the time is 1210.5 - 10.0.
    EXPECT_EQ(lines[9], "Binary File: ROLL.BIN - Total Log time: 1200.50 sec");
    EXPECT_EQ(lines[10], "Roll Test Date: 03/07/2025 - 14:05:09");
    // The blocks follow the roll order; their numbers follow the table.
    EXPECT_EQ(lines[13], "Measurement #3, duration 30.0 sec, from 200.00 to 230.00 sec");
    // The position comes from the slot in the roll order, not from the station's own roll: index 2
    // carries roll 180 yet fills slot 0, EAST 0.
    EXPECT_EQ(lines[15], "Assumed Tool Position : EAST   0 [Deg]");
    EXPECT_EQ(lines[16], "Gyro X Average        : +3.2500  [\xB0/hr]");
    EXPECT_TRUE(HasLine(lines, "Assumed Tool Position : WEST 270 [Deg]"));
    EXPECT_TRUE(HasLine(lines, "Deviation Check (DEVI):   90.00  [Deg]"));

    in.header.latitude = 33.25f;
    in.header.vornM = false;
    const auto north = Lines(in.Format());
    EXPECT_EQ(north[0], "VORN-C Roll Test Report v1.3");
    EXPECT_EQ(north[2], "Current Latitude: 33 15' 0\"");
}

TEST(RollTestReport, VerdictsAgainstSinglePrecisionLimits) {
    ReportInputs in;
    const auto lines = Lines(in.Format());
    EXPECT_TRUE(HasLine(lines, "Temperature    : Min. 20.0, Max. 22.0, Avg. 21.0 - PASS"));
    // The measured gain is 1.01 * 1.5 = 1.515. The difference of 0.01 is FAIR because 0.01f,
    // widened to double, is slightly below 0.01; a double limit of 0.01 would let it pass.
    EXPECT_TRUE(HasLine(lines, "Gyro X Gain    :     +1.515 - Expected:     +1.500 - Difference      1.0 [%]"
                               "          - FAIR     - Limit: +/-  2.0"));
    EXPECT_TRUE(HasLine(lines, "Gyro X DXx     :      +0.70 - Expected:      +0.30 - Difference    +0.40 "
                               "[degrees/h]  - PASS     - Limit: +/- 0.80"));
    // The expected offset is scaled by the gain: 10.0 * 1.5 = 15.
    EXPECT_TRUE(HasLine(lines, "Gyro X Offset  :    +15.000 - Expected:    +15.000 - Difference   +0.000 "
                               "[degrees/h]  - PASS     - Limit: +/- 10.0"));
    // The two short and long fair texts.
    const std::string text = in.Format();
    // These two are sought in the whole text because the number of blanks after FAIR differs and
    // the newlines belong to the match.
    EXPECT_NE(text.find("Difference    +0.50 [degrees/h]  - FAIR - Limit: +/- 0.80\n"), std::string::npos);
    EXPECT_NE(text.find("Difference    3.000 [degrees/h]  - FAIR      - Limit: +/-  4.0\n\n"),
              std::string::npos);

    const struct {
        double spread;
        const char* verdict;
    } temps[] = {{2.0, "PASS"}, {2.4, "FAIR"}, {2.6, "NOT PASS"}};
    for (const auto& t : temps) {
        in.result.tempXMax = in.result.tempXMin + t.spread;
        // The leading dash matters: a bare PASS would also match the end of NOT PASS.
        EXPECT_NE(in.Format().find(std::string(" - ") + t.verdict + "\n\n"), std::string::npos) << t.spread;
    }
    // Verdicts are padded to eight characters, the length of NOT PASS. A value equal to the pass
    // limit still passes.
    EXPECT_EQ(RollTestVerdict(0.015, double(0.01f), double(0.02f)), "FAIR    ");
    EXPECT_EQ(RollTestVerdict(5.0, 5.0, 10.0), "PASS    ");
    EXPECT_EQ(RollTestVerdict(10.5, 5.0, 10.0), "NOT PASS");
}

// Eight stops of a horizontal tool at roll 0, 90, 180 and 270 degrees,
// pointing east, then west.
synthsurvey::SurveyPlan RollPlan(bool twoByTwo) {
    synthsurvey::SurveyPlan plan;
    plan.latitude = 40.0;
    for (int i = 0; i < 8; ++i) {
        // Without the two by two: roll 0 twice on each side, 270 never.
        const double roll = twoByTwo || i % 4 != 3 ? 90.0 * (i % 4) : 0.0;
        plan.stations.push_back({100.0 + i, 89.5, i < 4 ? 90.0 : 270.0, roll});
    }
    plan.minLegSeconds = 20.0;
    return plan;
}

struct RollFixture : SurveyFixture {
    explicit RollFixture(bool twoByTwo) : s(synthsurvey::MakeSurvey(RollPlan(twoByTwo))) {
        SetSearchDefaults();
        host.basicUser = true;
        host.dataFolder = folder.Path();
        LoadLog(folder.File("ROLL.BIN"), vornlog::Write(synthsurvey::VornMLog(s)));
    }
    // Members are built before the constructor body runs, so the folder and the scripted UI exist
    // when the log is loaded.
    bingen::TempFolder folder;
    synthsurvey::SyntheticSurvey s;
    ScopedScriptedUi ui;
};

TEST(RollTest, EightPositionLogGivesTheReport) {
    RollFixture f(true);
    ASSERT_EQ(f.table.Rows(), 20);
    f.survey->OnRollTest();
    // 2104 is the message the next test gets when the four roll positions are not all there.
    EXPECT_EQ(f.host.sink.Count(2104), 0);
    EXPECT_EQ(f.host.sink.Count(554), 0);
    const std::string path = f.folder.File("ROLL_RollTest.txt");
    EXPECT_EQ(f.survey->m_report.path, path);
    std::string text;
    ASSERT_TRUE(textfile::ReadAll(path, text));
    const auto lines = Lines(text);
    EXPECT_EQ(lines[0], "VORN-M Roll Test Report v1.3");
    EXPECT_EQ(lines[2], "Current Latitude: 40 0' 0\"");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Measurement #", 0) == 0; }),
              8);
    // The measured offsets are the gyro biases the synthetic tool carries.
    const auto difference = [&lines](const std::string& head) {
        // Reads the number behind the word Difference, which is 10 characters long. A missing line
        // gives 1e9, which fails the comparison.
        for (const std::string& l : lines)
            if (l.rfind(head, 0) == 0)
                return numbers::ParseDouble(l.substr(l.find("Difference") + 10));
        return 1e9;
    };
    EXPECT_NEAR(difference("Gyro X Offset"), f.s.plan.gyroBias.x, 0.05);
    EXPECT_NEAR(difference("Gyro Y Offset"), f.s.plan.gyroBias.y, 0.05);
    // The last digits are left open, so any gain from 149.900 to 149.999 matches.
    EXPECT_NE(text.find("Gyro X Gain    :   +149.9"), std::string::npos);
    for (const std::string& l : lines)
        if (l.rfind("Deviation Check (DEVI):", 0) == 0) {
            // The heading is 23 characters long; the number after it must be near the planned
            // inclination of 89.5.
            EXPECT_NEAR(numbers::ParseDouble(l.substr(23)), 89.5, 0.2) << l;
        }
    const auto shown = f.ui.RecordsOf(Kind::OpenForUser);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].path, path);
}

TEST(RollTest, RefusedWithoutEightStationsOrTheFourPositions) {
    RollFixture f(false);
    // The table is as long as in the good case, so the refusal comes from the rolls and not from
    // the station count.
    ASSERT_EQ(f.table.Rows(), 20);
    f.survey->OnRollTest();
    EXPECT_EQ(f.host.sink.Count(2104), 1);
    EXPECT_FALSE(std::filesystem::exists(f.folder.File("ROLL_RollTest.txt")));

    // With one station gone the count is refused with its own message, 558.
    f.table.DeleteStation(2);
    f.survey->OnRollTest();
    EXPECT_EQ(f.host.sink.Count(558), 1);
    EXPECT_EQ(f.host.sink.entries.back().text, "You must have 8 stations to complete a roll test.");
    EXPECT_EQ(f.host.sink.entries.back().caption, "Message");
    EXPECT_FALSE(f.host.sink.entries.back().showBox);
    // Covers both refused runs: neither opened a report.
    EXPECT_TRUE(f.ui.RecordsOf(Kind::OpenForUser).empty());
}

} // namespace

} // namespace rolltesttest
