/*
 * Runs the whole multishot command on synthetic surveys and checks the report it leaves on disk. A
 * fixture supplies the survey, its station table and a host that records messages, prompts and
 * prints; RunReport scripts the file choice, runs the command and reads the text back, and small
 * helpers cut that text into station lines and numbers. Several tests share one loaded survey
 * because loading it is done once, so each of them must put back the options, units and cells that
 * others rely on. The other tests build a survey of their own and may leave it changed.
 */
#include <gtest/gtest.h>

#include "SurveyFixture.h"
#include "SyntheticSurvey.h"
#include "toolmodel/UnitTables.h"

#include "platform/ScriptedUiServices.h"
#include "platform/VerificationCode.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/platform/TempDir.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <sstream>
#include <sys/resource.h>

namespace {

using T = VornStationTable;

// A final newline gives no extra empty entry, so back() is the last real line of the report. Empty
// text gives an empty vector, which callers check before using back().
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A report may end its lines with CR LF; without this the CR would stay on each line and
        // break exact comparisons.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The station lines of a report: every line after the unit line up to the
// end of the file.
std::vector<std::string> StationLines(const std::vector<std::string>& lines,
                                      const std::string& unitLineStart) {
    std::vector<std::string> out;
    // Set by the first line that starts with the unit text and never cleared, so whatever follows
    // counts as a station. If no line matches, the result is empty.
    bool in = false;
    for (const std::string& l : lines) {
        if (in)
            out.push_back(l);
        else if (l.rfind(unitLineStart, 0) == 0)
            in = true;
    }
    return out;
}

// Reading stops at the first token that is not a number, which drops the remarks. Clock times and
// commas stop it too, so callers cut or replace those first.
std::vector<double> Numbers(const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line);
    for (double d; in >> d;)
        v.push_back(d);
    return v;
}

// Takes the short way round the circle: 359.8 and 0.3 differ by 359.5, so the gap is 0.5.
double AngleGap(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Runs the multishot command into dir and returns the report's text ("" when
// none was written).
std::string RunReport(VornSurvey& survey, TempDir& dir, const std::string& name) {
    // The command asks for a PDF path, so it has to be queued before the call; the text report
    // appears beside it under the same name with .txt. The scripted UI lasts only for this call,
    // so a test that wants to look at its records must run the command itself.
    ScopedScriptedUi ui;
    const std::string pdf = dir.File(name + ".pdf");
    ui.QueuePath(pdf);
    survey.OnMultishotSurvey();
    const std::string txt = dir.File(name + ".txt");
    if (!textfile::Exists(txt))
        return {};
    // Each report read through this helper must also carry a verification code that matches its
    // content.
    EXPECT_EQ(verification::Validate(txt), verification::Validation::Valid) << name;
    std::string text;
    textfile::ReadAll(txt, text);
    return text;
}

// The survey of a synthetic VORN-M log, written and loaded once for every
// report of these tests; the depths of the plan typed into the table.
struct LoadedSurvey : SurveyFixture {
    // The search defaults are set before the log is loaded. Station k takes table rows 2 + 2k for
    // position A and 3 + 2k for position B, and both get the same depth.
    explicit LoadedSurvey(const synthsurvey::SurveyPlan& plan) : s(synthsurvey::MakeSurvey(plan)) {
        SetSearchDefaults();
        LoadLog(folder.File("survey.BIN"), vornlog::Write(synthsurvey::VornMLog(s)));
        // Bounded by both counts, so a search that finds too few or too many stations cannot index
        // past the plan; the tests check the count themselves.
        for (int k = 0; k < table.StationCount() && k < int(plan.stations.size()); ++k) {
            const std::string md = numbers::Format("%0.2f", plan.stations[size_t(k)].md);
            table.SetText(2 + 2 * k, T::kColDepth, md);
            table.SetText(3 + 2 * k, T::kColDepth, md);
        }
    }
    bingen::TempFolder folder;
    synthsurvey::SyntheticSurvey s;
};

// Built on first use and never deleted, so the reference stays valid until the process ends.
LoadedSurvey& Shared() {
    static auto* survey = new LoadedSurvey(synthsurvey::DefaultPlan(30));
    return *survey;
}

// Compares the report with the plan the log was made from, first station by station and then as a
// whole well path, where small errors of one sign would add up.
TEST(MultishotSurvey, NormalReportFollowsThePlan) {
    LoadedSurvey& f = Shared();
    ASSERT_EQ(f.table.StationCount(), 30);
    f.survey->m_opt.completeReport = false;
    f.survey->m_opt.rawValues = false;
    f.survey->m_strWellName = "W1";
    TempDir dir;
    const std::vector<std::string> lines = Lines(RunReport(*f.survey, dir, "normal"));
    ASSERT_GT(lines.size(), 20u);
    // The exact match also shows that the differential-only suffix is absent from the title.
    EXPECT_EQ(lines[0], "Northseeking Gyroscopic Survey Report - version: 3.0 - Battery Mode");
    EXPECT_EQ(lines[3], "Source File   : survey.BIN");
    const std::vector<std::string> stations = StationLines(lines, "        m      deg      deg      deg");
    ASSERT_EQ(stations.size(), 30u);

    std::vector<synthsurvey::PlanStation> measured;
    for (size_t k = 0; k < stations.size(); ++k) {
        const std::vector<double> v = Numbers(stations[k]);
        ASSERT_GE(v.size(), 5u) << stations[k];
        const synthsurvey::PlanStation& p = f.s.plan.stations[k];
        EXPECT_DOUBLE_EQ(v[0], p.md);
        EXPECT_NEAR(v[1], p.inclination, 0.05) << k;
        // Near vertical the azimuth is poorly defined, so it is compared only from 5 degrees of
        // inclination upwards.
        if (p.inclination >= 5.0) {
            EXPECT_LE(AngleGap(v[2], p.azimuth), 0.5) << k << " " << v[2];
        }
        measured.push_back({v[0], v[1], v[2]});
    }
    // Positions from the report by minimum curvature end where the plan's do.
    const auto plan = synthsurvey::MinimumCurvature(f.s.plan.stations);
    const auto got = synthsurvey::MinimumCurvature(measured);
    // The allowed drift grows with the length surveyed: over 3000 m of measured depth, 6 m
    // sideways and 1.5 m in true vertical depth.
    const double km = (plan.back().md - plan.front().md) / 1000.0;
    EXPECT_LE(std::hypot(got.back().north - plan.back().north, got.back().east - plan.back().east), 2.0 * km);
    EXPECT_LE(std::fabs(got.back().tvd - plan.back().tvd), 0.5 * km);
    // An ambiguous azimuth is asked at most once for the whole log.
    EXPECT_LE(f.host.prompts.azimuthPrompts.size(), 1u);
}

// Runs the normal report first as the reference, then the complete one with dip, feet and clock
// times, and compares the two station by station.
TEST(MultishotSurvey, CompleteReportWithDipFeetAndClockTimes) {
    LoadedSurvey& f = Shared();
    TempDir dir;
    f.survey->m_opt.rawValues = false;
    f.survey->m_opt.completeReport = false;
    const std::vector<std::string> normal =
        StationLines(Lines(RunReport(*f.survey, dir, "n")), "        m      deg      deg      deg");

    f.survey->m_opt.completeReport = true;
    f.survey->m_options |= VORN_OPT_DIP_ANGLES;
    f.host.units = DisplayUnits::FromMask(UNITS_SECONDS | UNITS_FEET);
    f.survey->m_bTimeFormatCheck = true;
    f.table.OnTimeFormat(true);
    const std::string text = RunReport(*f.survey, dir, "c");
    // The shared survey is put back before the checks, because a failing ASSERT leaves the test at
    // once and would hand the changed settings to the next one.
    f.survey->m_options &= ~uint32_t(VORN_OPT_DIP_ANGLES);
    f.host.units = DisplayUnits::FromMask(UNITS_SECONDS);
    f.survey->m_bTimeFormatCheck = false;
    f.table.OnTimeFormat(false);
    f.survey->m_opt.completeReport = false;

    EXPECT_NE(text.find("DIP.deg                      :Deviation -90/+90deg\n"), std::string::npos);
    EXPECT_NE(text.find("TSTRT.HH:MM:SS                :Interval Start Time\n"), std::string::npos);
    const std::vector<std::string> complete = StationLines(Lines(text), "     HH:MM:SS      HH:MM:SS ");
    ASSERT_EQ(complete.size(), normal.size());
    for (size_t k = 0; k < complete.size(); ++k) {
        const std::vector<double> n = Numbers(normal[k]);
        // Two clock times, then temperature, depth, DIP, HAZI, HSTF, TFACE, quality.
        const std::string& line = complete[k];
        ASSERT_GT(line.size(), 30u);
        // A clock time fills 14 characters with three leading spaces, so the hours stand at 3 and
        // 4 and the first colon at 5.
        EXPECT_EQ(line.substr(0, 3), "   ");
        EXPECT_EQ(line[5], ':');
        // The two times end at character 28 and the temperature field runs to 38. Starting at 34
        // skips padding, so c[0] is the temperature, c[1] the depth, c[2] the dip and c[3] the
        // azimuth.
        const std::vector<double> c = Numbers(line.substr(34));
        ASSERT_GE(c.size(), 7u) << line;
        EXPECT_DOUBLE_EQ(c[1], n[0]) << "depths as the table holds them";
        // Dip is the deviation less 90 degrees: 12.35 must show as -77.65. Both numbers have two
        // decimals, so this tolerance accepts equal values only and just leaves room for binary
        // rounding.
        EXPECT_NEAR(c[2], n[1] - 90.0, 0.0051) << k;
        EXPECT_DOUBLE_EQ(c[3], n[2]);
        EXPECT_NE(line.find("   # Diferential Station"), std::string::npos);
    }
}

// Follows one incomplete station through the plain, differential-only and raw reports, then runs
// the command as a basic user.
TEST(MultishotSurvey, OnlyDifferentialBasicUserAndRawTable) {
    LoadedSurvey& f = Shared();
    TempDir dir;
    // One station loses its B interval: a one-position station.
    const std::string b1 = f.Text(5, T::kColStart), b2 = f.Text(5, T::kColEnd);
    // Row 5 is position B of the second station. Its old texts are kept above so that it can be
    // restored.
    f.table.SetText(5, T::kColStart, {});
    f.table.SetText(5, T::kColEnd, {});
    const std::string all = RunReport(*f.survey, dir, "all");
    f.survey->m_opt.onlyDifferential = true;
    const std::string only = RunReport(*f.survey, dir, "only");
    f.survey->m_opt.onlyDifferential = false;
    const std::string unit = "        m      deg      deg      deg";
    // The one-position station stays in the plain report and drops out only when differential
    // stations alone are asked for.
    EXPECT_EQ(StationLines(Lines(all), unit).size(), 30u);
    EXPECT_EQ(StationLines(Lines(only), unit).size(), 29u);
    EXPECT_NE(only.find("Battery Mode - Diferential Station Analysis\n"), std::string::npos);
    // Two for each of the 30 stations, although row 5 has no interval at this point.
    EXPECT_NE(all.find("#Stations: 60\n"), std::string::npos);

    f.survey->m_opt.rawValues = true;
    const std::string raw = RunReport(*f.survey, dir, "raw");
    f.survey->m_opt.rawValues = false;
    // Restored only after the raw run, which needs the gap: 60 rows less the emptied one gives the
    // 59 lines expected below.
    f.table.SetText(5, T::kColStart, b1);
    f.table.SetText(5, T::kColEnd, b2);
    // One line per timed row: 59 of them.
    const std::vector<std::string> rawLines = StationLines(Lines(raw), "        sec         sec     deg/hr");
    EXPECT_EQ(rawLines.size(), 59u);
    EXPECT_NE(raw.find("\n\n\n# Verification Code: "), std::string::npos);

    f.host.basicUser = true;
    f.host.dataFolder = dir.Path();
    f.survey->m_strWellName = "W1";
    // No path is queued: for a basic user the file goes to the data folder under a name made of
    // the well name, the log name and a fixed ending.
    ScopedScriptedUi ui;
    f.survey->OnMultishotSurvey();
    f.host.basicUser = false;
    ASSERT_FALSE(f.host.prints.empty());
    EXPECT_EQ(f.host.prints.back().textPath, dir.File("W1_survey_MultishotReport.txt"));
    EXPECT_EQ(f.host.prints.back().documentName, "Northseeking Survey Report");
}

// Station 2 has rows 4 and 5, station 3 rows 6 and 7, station 4 rows 8 and 9. A station is left
// out only when neither of its rows has a depth.
TEST(MultishotSurvey, AMistypedDepthKeepsTheStationAndAnEmptyOneLeavesItOut) {
    LoadedSurvey& f = Shared();
    TempDir dir;
    const std::string unit = "        m      deg      deg      deg";
    const std::string second = f.Text(4, T::kColDepth);
    const std::string third = f.Text(6, T::kColDepth);
    // Letters typed over station 2's depth change nothing.
    EXPECT_FALSE(f.table.CommitDepthEdit(5, "abc"));
    // Station 3's depth emptied in both rows.
    f.table.SetText(6, T::kColDepth, {});
    f.table.SetText(7, T::kColDepth, {});
    // Station 4's A row alone lost it: the B row's depth still serves.
    const std::string fourth = f.Text(8, T::kColDepth);
    f.table.SetText(8, T::kColDepth, {});
    // The host is shared and keeps the messages of earlier runs, so they are cleared to make the
    // count of 562 below belong to this report.
    f.host.sink.entries.clear();
    const std::vector<std::string> rows = StationLines(Lines(RunReport(*f.survey, dir, "depths")), unit);
    f.table.SetText(6, T::kColDepth, third);
    // Row 7 gets the text saved from row 6, since both rows were given the same depth when the
    // survey was loaded.
    f.table.SetText(7, T::kColDepth, third);
    f.table.SetText(8, T::kColDepth, fourth);

    ASSERT_EQ(rows.size(), 29u);
    EXPECT_DOUBLE_EQ(Numbers(rows[1])[0], std::stod(second));
    // Station 4 moves up to index 2 because station 3 is gone. Its depth comes from row 9, the
    // only one it had left.
    EXPECT_DOUBLE_EQ(Numbers(rows[2])[0], std::stod(fourth));
    for (const std::string& row : rows)
        EXPECT_NE(Numbers(row)[0], 0.0) << row;
    // One warning covers the whole report and names the stations by their number counted from 1,
    // hence the 3 at its end.
    ASSERT_EQ(f.host.sink.Count(562), 1);
    const auto warning = std::find_if(f.host.sink.entries.begin(), f.host.sink.entries.end(),
                                      [](const auto& e) { return e.code == 562; });
    EXPECT_EQ(warning->kind, MessageKind::WARNING);
    EXPECT_EQ(warning->text,
              std::string(LoadString(kBlankText)) + "Stations without a depth are left out of the report: 3");
}

// --- Small tables over a sample matrix ---

struct SmallSurvey : SurveyFixture {
    // Channel 12, the rotor angle, jumps from 0 to 180 after t = 100, and a sample at exactly 100
    // still reads 0. Intervals on either side of that moment therefore make a differential
    // station. Channel 6 is a steady 1 and the other channels carry a small wiggle.
    SmallSurvey() {
        Fill(600.0, [](double t, int c) -> float {
            if (c == 12)
                return t > 100.0 ? 180.0f : 0.0f;
            if (c == 6)
                return 1.0f;
            return 0.5f * Wiggle(t);
        });
    }
    std::string Run(const std::string& name) { return RunReport(*survey, dir, name); }
    TempDir dir;
};

// Both refusals must come before the user is asked for a file. Each survey has its own host, so
// each message count starts from zero.
TEST(MultishotSurvey, Preconditions) {
    SmallSurvey f;
    f.table.SetRows(3);
    ScopedScriptedUi ui;
    f.survey->OnMultishotSurvey();
    EXPECT_EQ(f.host.sink.Count(560), 1);
    EXPECT_TRUE(ui.Records().empty()); // no file chosen

    SmallSurvey g;
    // Only the A interval is given, which makes rows but no complete station.
    g.AddStation(10, 60); // no complete station
    g.survey->OnMultishotSurvey();
    EXPECT_EQ(g.host.sink.Count(561), 1);
    EXPECT_EQ(g.host.sink.entries.back().text,
              "At least one complete Diferencial Station\n is required to generate a Report.");
    EXPECT_TRUE(ui.Records().empty());
}

// The station is enough to let the command start but gives no line, so the report must end with
// its unit line.
TEST(MultishotSurvey, OnlyRefStationsGiveATableWithoutLines) {
    SmallSurvey f;
    const int a = f.AddStation(10, 60, 120, 170);
    f.table.SetText(a + 1, T::kColQuality, "REF");
    f.table.SetText(a, T::kColStopTime, "10.00");
    f.table.SetText(a + 1, T::kColStopTime, "170.00");
    // CountStations(TRUE) counts the complete station although it is REF.
    const std::vector<std::string> lines = Lines(f.Run("ref"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "        m      deg      deg      deg         % ");
}

TEST(MultishotSurvey, ShortIntervalAndTurnRemarksOfACloseTurn) {
    SmallSurvey f;
    // A at rotor 0 over [60, 100), B at 180 from 101: a one-second turn.
    const int a = f.AddStation(60, 99, 101, 104);
    // A depth in the A row alone is enough for the station to be reported.
    f.table.SetText(a, T::kColDepth, "100.00");
    const std::vector<std::string> lines = Lines(f.Run("short"));
    ASSERT_FALSE(lines.empty());
    // The B interval lasts 3 s, below the 5 s limit. The rotor still turns from 0 to 180, so the
    // turn itself must not be remarked on.
    EXPECT_NE(lines.back().find("  - Short Interval! "), std::string::npos) << lines.back();
    EXPECT_EQ(lines.back().find("Rotor Turn Error"), std::string::npos) << lines.back();
}

// Writes the same report twice: once whole to learn its size, then under a limit of half that
// size, so that the failure falls in the middle of the text.
TEST(MultishotSurvey, AReportCutShortIsDeletedAndNeitherPrintedNorShown) {
    SmallSurvey f;
    const int a = f.AddStation(60, 99, 101, 104);
    f.table.SetText(a, T::kColDepth, "100.00");
    const size_t whole = f.Run("whole").size();
    // Makes sure a real report was written; an empty one would set the limit to 0 and test
    // something else.
    ASSERT_GT(whole, 400u);
    // Drops what the whole run may have printed, so that the check for no prints concerns the cut
    // run only.
    f.host.prints.clear();

    // A file size limit stands in for a full disk: writes past it fail.
    ScopedScriptedUi ui;
    ui.QueuePath(f.dir.File("cut.pdf"));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
    // an error that the program can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. An ordinary process cannot raise its hard limit again, so
    // lowering that would prevent the restore.
    small.rlim_cur = rlim_t(whole / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    f.survey->OnMultishotSurvey();
    // The limit applies to the whole process, so it is lifted before the checks, which may write
    // output of their own.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(textfile::Exists(f.dir.File("cut.txt")));
    EXPECT_FALSE(textfile::Exists(f.dir.File("cut.pdf")));
    EXPECT_EQ(f.host.sink.Count(554), 1);
    EXPECT_TRUE(f.host.prints.empty());
    EXPECT_TRUE(ui.RecordsOf(ScriptedUiServices::Kind::OpenForUser).empty());
}

// The answer given for the first station becomes the reference azimuth, and the second station is
// settled from it without another prompt.
TEST(MultishotSurvey, OneAzimuthChoiceResolvesEveryLaterAmbiguousStation) {
    SmallSurvey f;
    const int first = f.AddStation(10, 60, 120, 170);
    const int second = f.AddStation(200, 250, 300, 350);
    f.table.SetText(first, T::kColDepth, "150");
    f.table.SetText(second, T::kColDepth, "180");
    // The library keeps its ambiguity flag raised: every station of the
    // report comes back ambiguous.
    CKestrin& k = f.survey->Kestrin();
    k.m_azimuthAmbiguous = true;
    k.m_candidateAzimuth1 = 12.5;
    k.m_candidateAzimuth2 = 192.5;
    // The second radio button stands for the second candidate, so 192.5 is what must end up as the
    // reference.
    f.host.prompts.choices = {AcimutDesambiguacion::kSecondRadio};
    const std::vector<std::string> lines = Lines(f.Run("ambiguous"));
    ASSERT_EQ(f.host.prompts.azimuthPrompts.size(), 1u);
    // The prompt shows the first station's depth with two decimals, although it was typed as 150.
    EXPECT_EQ(f.host.prompts.azimuthPrompts[0], "Select the most likely Azimuth at depth: 150.00");
    EXPECT_TRUE(k.m_useReferenceAzimuth);
    EXPECT_EQ(k.m_referenceAzimuth, 192.5);
    EXPECT_EQ(StationLines(lines, "        m      deg      deg      deg").size(), 2u);
}

} // namespace

// --- The earth-rate table of a VORN-C survey ---

struct LoadedVornC : SurveyFixture {
    // Fills the table as LoadedSurvey does, but from a VORN-C log of six stations. Raw values are
    // switched on here because for this tool they select the earth-rate table.
    LoadedVornC() : SurveyFixture(VornKind::VornC), s(synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(6))) {
        SetSearchDefaults();
        LoadLog(folder.File("vornc.BIN"), vornlog::Write(synthsurvey::VornCLog(s)));
        survey->m_opt.rawValues = true;
        for (int k = 0; k < table.StationCount() && k < int(s.plan.stations.size()); ++k) {
            const std::string md = numbers::Format("%0.2f", s.plan.stations[size_t(k)].md);
            table.SetText(2 + 2 * k, T::kColDepth, md);
            table.SetText(3 + 2 * k, T::kColDepth, md);
        }
    }
    bingen::TempFolder folder;
    synthsurvey::SyntheticSurvey s;
};

// The complete report gives each station's temperature in the unit its
// TEMP column names: the log's degrees Celsius converted with the program's
// factor and offset, for either tool (the VORN-C takes its gyro temperature).
TEST(MultishotSurvey, CompleteReportTemperaturesAreInTheUnitTheyAreNamedIn) {
    struct Case {
        int32_t bit;
        const char* label;
        double factor, offset; // of the unit, from degrees Celsius
    };
    // The factors are written out here so that the program's own unit tables are checked against
    // something separate: 100 degC is 212 degF, 373.15 Kelvin or 671.67 Rankine.
    const Case cases[] = {
        {UNITS_CELSIUS, "degC", 1.0, 0.0},
        {UNITS_FAHRENHEIT, "degF", 1.8, 32.0},
        {UNITS_KELVIN, "Kelvin", 1.0, 273.15},
        {UNITS_RANKINE, "Rankine", 1.8, 491.67},
    };
    LoadedVornC vornC;
    // Undoes the fixture's raw setting, since this test needs the complete report.
    vornC.survey->m_opt.rawValues = false;
    for (SurveyFixture* f : {static_cast<SurveyFixture*>(&Shared()), static_cast<SurveyFixture*>(&vornC)}) {
        VornSurvey& s = *f->survey;
        const bool vornM = s.IsVornM();
        s.m_opt.completeReport = true;
        // Each station's temperature in degrees Celsius, as the log holds it.
        std::vector<double> celsius;
        // Stations start at row 2, two rows each, and the table's last two rows are not stations.
        // The count is compared with the report's lines further down.
        for (int a = 2; a < f->table.Rows() - 2; a += 2) {
            const VornStationRow ra = f->table.GetIntervalRow(a), rb = f->table.GetIntervalRow(a + 1);
            // The two positions count equally, whatever their lengths. The VORN-M value is the
            // mean of channel 11, the VORN-C value the X gyro temperature.
            celsius.push_back(
                vornM ? (s.ChannelMean(11, ra.start, ra.end) + s.ChannelMean(11, rb.start, rb.end)) * 0.5
                      : (s.BuildStationInput(ra.start, ra.end, 0, 0, 0).gyroTemp.x +
                         s.BuildStationInput(rb.start, rb.end, 0, 0, 0).gyroTemp.x) *
                            0.5);
        }
        ASSERT_FALSE(celsius.empty());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(vornM ? "VORN-M " : "VORN-C ") + c.label);
            f->host.units = DisplayUnits::FromMask(UNITS_SECONDS | c.bit);
            TempDir dir;
            const std::string text = RunReport(s, dir, c.label);
            const std::string label = c.label;
            // The label is padded to 25 characters, so after "TEMP." the colon stands at column 30
            // whatever the unit's name.
            EXPECT_NE(text.find("\nTEMP." + label + std::string(25 - label.size(), ' ') + ":Temperature\n"),
                      std::string::npos);
            const std::vector<std::string> lines =
                StationLines(Lines(text), "        sec         sec " + numbers::Format("%9s", c.label) + " ");
            ASSERT_EQ(lines.size(), celsius.size());
            for (size_t k = 0; k < lines.size(); ++k) {
                ASSERT_GT(lines[k].size(), 34u);
                // Two times of 12 characters, then the temperature in 10.
                const double shown = celsius[k] * c.factor + c.offset;
                // One printed decimal can be off by 0.05, and the tolerance adds a little for
                // binary rounding.
                EXPECT_NEAR(std::stod(lines[k].substr(24, 10)), shown, 0.051) << lines[k];
                // The exact text has to agree with the host's own conversion as well, which fixes
                // width and rounding.
                EXPECT_EQ(lines[k].substr(24, 10),
                          numbers::Format("%10.1f", f->host.units.ShownTemperature(celsius[k])));
            }
        }
        // Needed for the shared survey, whose later users expect seconds and Celsius without the
        // complete report.
        f->host.units = DisplayUnits::FromMask(UNITS_SECONDS);
        s.m_opt.completeReport = false;
    }
}

// Runs the VORN-C table three times: plain, with HER and G-Total, and as CSV divided by the
// averages.
TEST(MultishotSurvey, EarthRateTableAsTextAndCsv) {
    LoadedVornC f;
    ASSERT_EQ(f.table.StationCount(), 6);
    // The third station keeps only its B position, the rotor's half turn.
    f.table.SetText(6, T::kColStart, {});
    // Row 6 is position A of the third station. The station has to stay in the table on its B
    // position alone, so six lines are expected throughout.
    f.table.SetText(6, T::kColEnd, {});
    TempDir dir;
    f.survey->m_opt.herGtotal = false;
    f.survey->m_opt.averageNorm = false;
    const std::string text = RunReport(*f.survey, dir, "plain");
    // The averages stand in the header; a consistent survey reads about 1.
    const std::vector<std::string> lines = Lines(text);
    // Starting from 0 makes a missing gain line fail the checks below.
    double gyroGain = 0.0, acelGain = 0.0;
    for (const std::string& l : lines) {
        // The label with its trailing space is 19 characters long, which is where the number
        // starts.
        if (l.rfind("Gyro Average Gain: ", 0) == 0)
            gyroGain = numbers::ParseDouble(l.substr(19));
        if (l.rfind("Acel Average Gain: ", 0) == 0)
            acelGain = numbers::ParseDouble(l.substr(19));
    }
    EXPECT_NEAR(gyroGain, 1.0, 0.05);
    EXPECT_NEAR(acelGain, 1.0, 0.01);
    std::vector<std::string> rows = StationLines(lines, "        m      deg      deg     deg/hr");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(Numbers(rows[0]).size(), 8u); // ends after AZ
    // The column names are printed even though the stations have no values under them while the
    // option is off.
    EXPECT_NE(text.find("        HER    G-Total\n"), std::string::npos);

    f.survey->m_opt.herGtotal = true;
    rows = StationLines(Lines(RunReport(*f.survey, dir, "her")), "        m      deg      deg     deg/hr");
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<double> plain = Numbers(rows[0]);
    ASSERT_EQ(plain.size(), 10u);
    // G-Total is the length of the vector AX, AY, AZ. The printed values are rounded, hence the
    // tolerance.
    EXPECT_NEAR(plain[9], std::sqrt(plain[5] * plain[5] + plain[6] * plain[6] + plain[7] * plain[7]), 1e-5);
    // Every station, the one-position one too, reads the earth rate of the
    // latitude in the horizontal plane.
    for (const std::string& r : rows) {
        const std::vector<double> v = Numbers(r);
        ASSERT_EQ(v.size(), 10u) << r;
        // At 48 degrees this is about 10.06 deg/hr.
        EXPECT_NEAR(v[8], 15.041 * std::cos(48.0 * 0.017453292519943334), 0.15) << r;
    }

    f.survey->m_opt.averageNorm = true;
    f.survey->m_opt.csvFile = true;
    const std::string csv = RunReport(*f.survey, dir, "csv");
    // Once the averages have been divided out of the values, their lines must be gone from the
    // header.
    EXPECT_EQ(csv.find("Average Gain"), std::string::npos);
    rows = StationLines(Lines(csv), "m,deg,deg,deg/hr,deg/hr,g,g,g,deg/hr,g, ");
    ASSERT_EQ(rows.size(), 6u);
    double herSum = 0.0, gSum = 0.0;
    for (const std::string& r : rows) {
        // Commas would stop Numbers after the first value, so they become spaces. The trailing
        // comma then does no harm.
        std::string spaced = r;
        std::replace(spaced.begin(), spaced.end(), ',', ' ');
        const std::vector<double> v = Numbers(spaced);
        ASSERT_EQ(v.size(), 10u) << r;
        herSum += v[8];
        gSum += v[9];
    }
    // Divided by the averages: the earth rate expected at the latitude, and 1 g.
    EXPECT_NEAR(herSum / 6.0, 15.041 * std::cos(48.0 * 0.017453292519943334), 1e-2);
    EXPECT_NEAR(gSum / 6.0, 1.0, 1e-5);
    f.survey->m_opt.csvFile = false;
    f.survey->m_opt.averageNorm = false;
}
