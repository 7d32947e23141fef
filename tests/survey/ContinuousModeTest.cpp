/*
 * Checks the continuous mode output from its smallest parts up to the whole command. Time texts,
 * data lines and the movement report are compared with exact texts, the file writer runs over a
 * stop and movements planted in the library's state, and the stop preparation runs on a
 * hand-filled station table. The last test loads a synthetic log, runs the command and compares
 * the written angles with the known ones. The fixtures for the writer build on one another: first
 * a run of samples with chosen attitudes, then a stop, a movement, a temporary folder and scripted
 * dialogs on top.
 */
#include <gtest/gtest.h>

#include "SurveyFixture.h"
#include "SyntheticSurvey.h"
#include "toolmodel/UnitTables.h"

#include "datafiles/PlotState.h"
#include "datafiles/TimeDataLoader.h"
#include "platform/ScriptedUiServices.h"
#include "platform/TextFile.h"
#include "platform/VerificationCode.h"
#include "survey/ContinuousLas.h"
#include "survey/LogTime.h"
#include "tests/platform/TempDir.h"

#include <cmath>
#include <csignal>
#include <sstream>
#include <sys/resource.h>

namespace {

using T = VornStationTable;
using namespace continuouslas;

// Multiply for degrees to radians, divide for the way back. Attitudes are handed over in radians,
// while the written texts are in degrees.
constexpr double kDeg = 3.1415926535898 / 180.0;

// Splits at LF and drops it, so a CR in front of it stays on the line. Text that ends in LF yields
// no extra empty line, which lets the tests take lines.back() as the last written line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Reads up to the first token that is not a number, so a title line gives an empty vector. A CR at
// the end counts as blank. Tests that index the result rely on the line holding that many numbers.
std::vector<double> Numbers(const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line);
    for (double x; in >> x;)
        v.push_back(x);
    return v;
}

// Shortest way round the circle, for angles that may be unwrapped beyond 0 to 360. 350 against 10
// gives 340, then min(340, 20) = 20; -160 against 200 gives 360, which fmod turns into 0.
double AngleGap(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// --- Times ---

TEST(ContinuousLasTime, TextFollowsTheUnitsMaskAndTheTimeBox) {
    const CTime start(2026, 3, 15, 10, 20, 30);
    struct Case {
        uint32_t mask;
        bool hms;
        float seconds;
        const char* text;
    };
    // With several unit bits the finest one wins: hours with seconds reads in seconds, hours with
    // minutes in minutes, and no bit falls back to seconds. The decimals grow with the unit: 2 for
    // seconds, 4 for minutes, 6 for hours. Absolute times are rounded after the log start is
    // added: 10:20:30 plus 361.998 s is 10:26:31.998 and reads 10:26:32, the same as for 362.4 s.
    const Case cases[] = {
        {UNITS_SECONDS, false, 1234.5f, "1234.50 sec "},
        {UNITS_MINUTES, false, 90.0f, "1.5000 min "},
        {UNITS_HOURS, false, 5400.0f, "1.500000 hr "},
        {UNITS_HOURS | UNITS_SECONDS, false, 12.0f, "12.00 sec "},
        {UNITS_HOURS | UNITS_MINUTES, false, 30.0f, "0.5000 min "},
        {0, false, 12.0f, "12.00 sec "},
        {0, true, 3725.5f, "01:02:05.50"},
        {UNITS_ABSOLUTE_TIME | UNITS_SECONDS, true, 90.7f,
         " 15-03-26, 10:22:01 "}, // date and time before HH:MM:SS, to the nearest second
        {UNITS_ABSOLUTE_TIME, false, 361.998f, " 15-03-26, 10:26:32 "},
        {UNITS_ABSOLUTE_TIME, false, 362.4f, " 15-03-26, 10:26:32 "},
    };
    for (const Case& c : cases) {
        TimeTextMode mode;
        mode.dateTime = DisplayUnits::AbsoluteTimeIn(int32_t(c.mask));
        mode.hmsFormat = c.hms;
        mode.unit = DisplayUnits::FromMask(int32_t(c.mask)).time;
        mode.logStart = start;
        EXPECT_EQ(FormatSurveyTime(mode, c.seconds), c.text) << std::hex << c.mask;
    }
}

// --- Data lines ---

// A run of samples whose well attitudes the test sets, behind identity
// frames, with the time view's matrix for their times and temperatures.
struct AttitudeRun : SurveyFixture {
    // The order of steps matters: Fill makes the time record, its row count sizes both vectors,
    // and their addresses are handed to the library last, when the sizes are final.
    explicit AttitudeRun(double seconds, VornKind kind = VornKind::VornM) : SurveyFixture(kind) {
        // Columns 11 and 7 get different values, 25 and 31, so a test can tell which of them a
        // written temperature came from.
        Fill(seconds, [](double, int c) { return c == 11 ? 25.0f : c == 7 ? 31.0f : 0.0f; });
        const int n = host.logs.Time().record.rowCount;
        samples.resize(size_t(n));
        attitudes.assign(size_t(n), MatrizUnitaria());
        for (int i = 0; i < n; ++i)
            samples[size_t(i)].time = host.logs.Time().record.At(i, 0);
        CKestrin& k = survey->Kestrin();
        k.SetIMU2HOUSING(0.0, 0.0);
        k.SetHOUSING2WELL(0.0, 0.0);
        // The library gets bare pointers into vectors that this fixture owns. Resizing the vectors
        // later could move their storage and leave the library with stale addresses.
        k.m_samples = samples.data();
        k.m_sampleAttitudes = attitudes.data();
        k.m_sampleCount = n;
    }
    // Takes degrees and overwrites one element in place, so the library finds the new matrix
    // through the pointer it already has. The index is not checked and must be below the row
    // count.
    void SetAttitude(int i, double inclination, double azimuth, double hstf) {
        attitudes[size_t(i)] = Param2Matrix(POS_PARAM{inclination * kDeg, azimuth * kDeg, hstf * kDeg, 0.0});
    }
    std::vector<AGPAR> samples;
    std::vector<MATXYZ> attitudes;
};

TEST(ContinuousLasLines, AzimuthUnwrapsFromZeroUnlessAnglesAreWrapped) {
    for (const bool wrap : {false, true}) {
        // 0.2 s has to give at least three samples, since indices 0 to 2 are used below.
        AttitudeRun f(0.2);
        const double azimuths[] = {350.0, 10.0, 20.0};
        for (int i = 0; i < 3; ++i)
            f.SetAttitude(i, 10.0, azimuths[i], 30.0);
        f.survey->m_opt.wrapAngles = wrap;
        // The state carries the turn offsets from line to line, so it starts empty. 350 is then
        // written as -10, the equivalent nearest to 0, and 10 and 20 follow without an offset.
        // With wrapping on, the three azimuths are printed as they are.
        f.survey->m_continuous.unwrap = {};
        std::string out;
        for (int i = 0; i < 3; ++i) {
            const continuouslas::LasSample row = f.survey->LasSampleAt(i);
            EXPECT_TRUE(continuouslas::AppendDataLine(out, row.time, row.temperature, row.attitude,
                                                      f.survey->LasDataLineSettings(),
                                                      f.survey->m_continuous.unwrap));
        }
        const std::vector<std::string> lines = Lines(out);
        ASSERT_EQ(lines.size(), 3u);
        // Indexed by the bool: the first row holds the unwrapped texts, the second the wrapped
        // ones.
        const char* expected[2][3] = {{"  -10.00", "   10.00", "   20.00"},
                                      {"  350.00", "   10.00", "   20.00"}};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(lines[size_t(i)].substr(30, 8), expected[wrap][i]) << wrap << " " << i;
        // Pins the column positions that the substr calls here and in the next test count on: time
        // in characters 0 to 7, temperature to 19, inclination to 28, azimuth 30 to 37 and HSTF 39
        // to 46. TFACE follows from 48.
        EXPECT_EQ(lines[0].substr(0, 47),
                  "    0.00       25.00    10.00 " + std::string(expected[wrap][0]) + "    30.00");
        // Two blanks stand before the CR LF; Lines has taken the LF away.
        EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "  \r");
    }
}

TEST(ContinuousLasLines, TfaceOffsetStaysNearHorizontalWithHighSideNearAnAxis) {
    struct Case {
        double inclination;
        double hstf;
        const char* tface; // the second sample's TFACE after a first of 10
    };
    // From 10 to 350 the nearer turn is -10, and that is the usual result. The cases that expect
    // 350 keep the first sample's offset: the inclination lies within 89 to 91, ends included, and
    // HSTF is half a degree from 0 or 180. Leaving either range, with an inclination of 88.9 or an
    // HSTF of 1.5, brings -10 back.
    const Case cases[] = {
        {90.0, 0.5, "  350.00"},   {89.0, 179.5, "  350.00"}, {91.0, 359.5, "  350.00"},
        {88.9, 0.5, "  -10.00"},   {91.1, 0.5, "  -10.00"},   {90.0, 1.5, "  -10.00"},
        {90.0, 180.5, "  350.00"}, {90.0, 181.5, "  -10.00"},
    };
    DataLineSettings s;
    for (const Case& c : cases) {
        // State and text are new for each case, or the turn taken in one would carry over into the
        // next.
        UnwrapState state;
        std::string out;
        AppendDataLine(out, 0.0, 0.0, POS_PARAM{c.inclination * kDeg, 0.0, c.hstf * kDeg, 10.0 * kDeg}, s,
                       state);
        // The first sample is there to set the state. Its text is dropped so that character 48
        // below belongs to the second sample.
        out.clear();
        AppendDataLine(out, 0.1, 0.0, POS_PARAM{c.inclination * kDeg, 0.0, c.hstf * kDeg, 350.0 * kDeg}, s,
                       state);
        EXPECT_EQ(out.substr(48, 8), c.tface) << c.inclination << " " << c.hstf;
    }
}

TEST(ContinuousLasLines, DepthWindowDropsLinesButKeepsUnwrapping) {
    // The window is compared with the line's first value, the time, and both ends count as inside:
    // 10.0 and 20.0 are written, 9.99 and 20.01 are not. The temperature becomes 100 * 1.8 + 32 =
    // 212 and the inclination 45 - 90 = -45, while the azimuth does not take the angle offset.
    DataLineSettings s;
    s.depthWindowed = true;
    s.window = {10.0f, 20.0f};
    s.tempFactor = 1.8;
    s.tempOffset = 32.0;
    s.angleOffset = -90.0;
    UnwrapState state;
    std::string out;
    const POS_PARAM p{45.0 * kDeg, 350.0 * kDeg, 0.0, 0.0};
    // False means that no line was added, and the text stays as it was.
    EXPECT_FALSE(AppendDataLine(out, 9.99, 100.0, p, s, state));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(AppendDataLine(out, 10.0, 100.0, p, s, state));
    EXPECT_TRUE(AppendDataLine(out, 20.0, 100.0, p, s, state));
    EXPECT_FALSE(AppendDataLine(out, 20.01, 100.0, p, s, state));
    // The sample left out still turned the azimuth offset.
    EXPECT_EQ(out, "   10.00      212.00   -45.00   -10.00     0.00     0.00  \r\n"
                   "   20.00      212.00   -45.00   -10.00     0.00     0.00  \r\n");
}

// --- Movement report ---

Movimiento Movement(int kind, double start, double end, double startDepth, double endDepth) {
    // Kind 1 is reported as the initial movement, 2 as the final one and 0 as a row of the table
    // between them. With 0 minutes in motion a row counts as short, so a test that wants its
    // quality judged sets a longer time, such as 2.5.
    Movimiento m;
    m.kind = kind;
    m.startTime = start;
    m.endTime = end;
    m.startStop.depth = startDepth;
    m.endStop.depth = endDepth;
    m.saturationTime = -1.0;
    m.durationMinutes = 0.0;
    return m;
}

TEST(ContinuousLasMovements, ReportWithDepthsDriftAndShortMovement) {
    std::vector<Movimiento> m;
    // m.back() edits the movement just added, so the lines that set figures must stay under their
    // own push_back.
    m.push_back(Movement(1, 0.0, 120.5, 0.0, 100.0));
    m.back().totalRotation = 12.34;
    m.back().correctionCount = 2;
    m.push_back(Movement(0, 180.5, 300.0, 100.0, 250.25));
    m.back().totalRotation = 45.67;
    m.back().axisClosure = 0.123;
    m.back().durationMinutes = 2.5;
    m.back().closureRate = 0.05;
    m.back().closureQuality = 91.23;
    m.back().correctionCount = 4;
    m.back().axialRotation = 100.0;
    // A depth of -1234 stands for no depth: this row shows 250.25 alone, and the final movement,
    // which starts without a depth, shows none. At 1.99 minutes drift and quality both read
    // "(Short Movement)", so 10 % does not refuse the log although judging is on.
    m.push_back(Movement(0, 360.0, 479.4, 250.25, -1234.0));
    m.back().totalRotation = 5.0;
    m.back().axisClosure = 0.5;
    m.back().durationMinutes = 1.99;
    m.back().closureQuality = 10.0; // short: never judged
    m.push_back(Movement(2, 540.0, 600.0, -1234.0, 0.0));
    m.back().totalRotation = 3.21;
    m.back().correctionCount = 1;

    MovementReportSettings s;
    // Adds the correction count to the initial and final lines. The table has its corrections
    // column either way, as the next test shows with the setting left alone.
    s.accelCorrectionOn = true;
    s.judgeQuality = true;
    const MovementReport r = FormatMovementReport(m.data(), int(m.size()), s);
    EXPECT_EQ(r.verdict, LogVerdict::Valid);
    // The whole text is compared, so one blank more or less in a format fails here. Figures are
    // rounded for print: 45.67 becomes 45.7 and 0.123 becomes 0.12.
    EXPECT_EQ(
        r.text,
        "#----------------------------------------------------------------\n"
        "# CONTINUOUS MODE REPORT:\n"
        "#  Initial Movement: -  Time Interval:  0.00 sec  to 120.50 sec  -  Final Depth:    100.00  m -  "
        "Integrated Angle:      12.3degrees-  Acel Corrections:  2\n"
        "# Movement#                 Time Interval                Depth Interval  Integrated Angle      "
        "  Well Error    Position Drift           QUALITY  Acel Corrections\n"
        "#         1    180.50 sec  to 300.00 sec        100.00 m to   250.25 m        45.7degrees      "
        " 0.12degrees       0.05deg/min            91.2 %                 4\n"
        "#         2    360.00 sec  to 479.40 sec           250.25 m                    5.0degrees      "
        " 0.50degrees  (Short Movement)  (Short Movement)                 0\n"
        "#  Final Movement: -  Time Interval:  540.00 sec  to 600.00 sec  -  Integrated Angle:       "
        "3.2degrees -  Acel Corrections:   1\n");
}

TEST(ContinuousLasMovements, ReportWithSaturationAndTurningTexts) {
    std::vector<Movimiento> m;
    m.push_back(Movement(1, 0.0, 60.0, 0.0, 0.0));
    m.back().totalRotation = 1.0;
    m.back().saturated = true;
    m.back().saturationTime = 10.0;
    m.push_back(Movement(0, 120.0, 240.0, -1234.0, 300.0));
    m.back().totalRotation = 2.0;
    m.back().axisClosure = 0.25;
    m.back().durationMinutes = 1.5;
    // The direction of turning does not matter: 2000 degrees backwards in 1.5 minutes still warns,
    // while 100 degrees in 2.5 minutes, 40 a minute, brought no warning in the test before.
    m.back().axialRotation = -2000.0; // 1333 degrees a minute
    m.back().saturated = true;
    m.back().saturationTime = 200.0;
    // -1500 is taken as no depth just like -1234. With neither end known the depth column is
    // dropped and not filled with blanks, so the rest of the row moves left.
    m.push_back(Movement(0, 300.0, 310.0, -1234.0, -1500.0));
    m.back().axialRotation = 5.0; // no time in motion
    // Also 0 minutes in motion, but with the axial rotation left at its default, and no warning is
    // expected. A missing time alone is therefore not enough to warn.
    m.push_back(Movement(0, 320.0, 330.0, -1234.0, -1234.0));
    m.push_back(Movement(2, 400.0, 700.0, 0.0, 0.0));
    m.back().totalRotation = -4.0;
    m.back().saturated = true;
    m.back().saturationTime = 650.0;

    MovementReportSettings s;
    s.depthUnit = "ft";
    const MovementReport r = FormatMovementReport(m.data(), int(m.size()), s);
    EXPECT_EQ(r.verdict, LogVerdict::Valid);
    // A saturated row ends its line first, so its turning warning stands on a line of its own; a
    // row without saturation carries the warning at its end. The initial line tells the reader to
    // ignore data before the saturation time, 10 s, while a table row gives up the whole interval.
    EXPECT_EQ(
        r.text,
        "#----------------------------------------------------------------\n"
        "# CONTINUOUS MODE REPORT:\n"
        "#  Initial Movement: -  Time Interval:  0.00 sec  to 60.00 sec  -  Final Depth:      0.00  ft -  "
        "Integrated Angle:       1.0degrees - Sensor Saturation Detected, ignore data before 10.00 sec  \n"
        "# Movement#                 Time Interval                Depth Interval  Integrated Angle      "
        "  Well Error    Position Drift           QUALITY  Acel Corrections\n"
        "#         1    120.00 sec  to 240.00 sec                     300.00 ft         2.0degrees      "
        " 0.25degrees  (Short Movement)  (Short Movement)                 0  Sensor Saturation Detected, "
        "ignore interval\n"
        "  WARNING: The tool is turning too much, check the swivel\n"
        "#         2    300.00 sec  to 310.00 sec         0.0degrees       0.00degrees  (Short Movement)  "
        "(Short Movement)                 0  WARNING: The tool is turning too much, check the swivel\n"
        "#         3    320.00 sec  to 330.00 sec         0.0degrees       0.00degrees  (Short Movement)  "
        "(Short Movement)                 0\n"
        "#  Final Movement: -  Time Interval:  400.00 sec  to 700.00 sec  -  Initial Depth:      0.00  ft -  "
        "Integrated Angle:      -4.0degrees-  Sensor Saturation Detected, ignore after before 650.00 sec  "
        "\n");
}

TEST(ContinuousLasMovements, TableStartsAtZeroWithoutInitialAndIsLeftOutBetweenEdgesOnly) {
    MovementReportSettings s;
    std::vector<Movimiento> m{Movement(0, 10.0, 20.0, 1.0, 2.0)};
    // Row numbers are positions in the array. Without an initial movement in position 0, the first
    // table row is therefore numbered 0 instead of 1.
    EXPECT_NE(FormatMovementReport(m.data(), 1, s).text.find("\n#         0 "), std::string::npos);
    // With nothing between the edges the column titles go as well, while both edge lines stay.
    m = {Movement(1, 0.0, 10.0, 0.0, 5.0), Movement(2, 20.0, 30.0, 5.0, 0.0)};
    const std::string text = FormatMovementReport(m.data(), 2, s).text;
    EXPECT_EQ(text.find("Movement#"), std::string::npos);
    EXPECT_NE(text.find("#  Initial Movement:"), std::string::npos);
    EXPECT_NE(text.find("#  Final Movement:"), std::string::npos);
    // A count of 0 must keep the formatter from reading the pointer, which is null here. The
    // heading is still written.
    EXPECT_EQ(
        FormatMovementReport(nullptr, 0, s).text,
        "#----------------------------------------------------------------\n# CONTINUOUS MODE REPORT:\n");
}

// A refusal anywhere ends the report there: nothing after the movement that
// refused the log, whichever part of the report it sits in.
TEST(ContinuousLasMovements, RefusalEndsTheReportAtTheRefusingMovement) {
    struct Case {
        const char* name;
        int refusing; // index of the movement that refuses the log
        bool byQuality;
        LogVerdict verdict;
        const char* textEnd;
    };
    // textEnd is where the text has to stop. A row refused for quality breaks off right after its
    // percentage, before the corrections column and the line end. The initial and final lines stop
    // without a line end too, but a saturated row is closed with one.
    const Case cases[] = {
        {"initial saturation", 0, false, LogVerdict::SaturationInWindow, "ignore data before 15.00 sec  "},
        {"row quality", 1, true, LogVerdict::QualityTooLow, "    59.9 %"},
        {"row saturation", 2, false, LogVerdict::SaturationInWindow, "ignore interval\n"},
        {"final saturation", 3, false, LogVerdict::SaturationInWindow, "ignore after before 15.00 sec  "},
    };
    for (const Case& c : cases) {
        std::vector<Movimiento> m{Movement(1, 0.0, 10.0, 0.0, 5.0), Movement(0, 20.0, 30.0, 5.0, 6.0),
                                  Movement(0, 40.0, 50.0, 6.0, 7.0), Movement(2, 60.0, 70.0, 7.0, 0.0)};
        // Gives the four movements a time long enough to be judged and a quality that passes, so
        // the one changed below is the sole cause of the refusal.
        for (Movimiento& each : m) {
            each.durationMinutes = 2.5;
            each.closureQuality = 90.0;
        }
        Movimiento& refusing = m[size_t(c.refusing)];
        if (c.byQuality) {
            refusing.closureQuality = 59.9;
        } else {
            refusing.saturated = true;
            refusing.saturationTime = 15.0;
        }
        MovementReportSettings s;
        s.judgeQuality = true;
        s.accelCorrectionOn = true;
        s.isInDepthWindow = [](double t) { return t != 15.0; };
        const MovementReport r = FormatMovementReport(m.data(), int(m.size()), s);
        EXPECT_EQ(r.verdict, c.verdict) << c.name;
        const std::string end = c.textEnd;
        // Without this check a shorter text would make the subtraction below wrap round to a huge
        // position, and substr would throw.
        ASSERT_GE(r.text.size(), end.size()) << c.name;
        EXPECT_EQ(r.text.substr(r.text.size() - end.size()), end) << c.name;
    }
}

// --- The file ---

// A depth record going down from 30 s to 50 s and back up by 70 s: the
// logging window is 15 s to 84.5 s.
void FillPassDepths(FakeSurveyHost& host) {
    QuietLogSetUp edit = host.Quietly();
    DataFileRecord& r = edit.Depth().record;
    r.Clear();
    r.columnCount = 2;
    r.rowCount = 101;
    for (int i = 0; i <= 100; ++i) {
        // The depth grows by 25 a second to 25 * 20 = 500 at 50 s and is back at 0 by 70 s; 40 s
        // and 60 s both give 250.
        const float depth = i <= 30   ? 0.0f
                            : i <= 50 ? 25.0f * float(i - 30)
                            : i <= 70 ? 25.0f * float(70 - i)
                                      : 0.0f;
        // The matrix runs row by row, time and then depth. The pushes must come to rowCount *
        // columnCount, here 101 * 2 = 202 values.
        r.matrix.push_back(float(i));
        r.matrix.push_back(depth);
    }
    // Set by hand, as the rows are pushed straight into the matrix; these must agree with the
    // first and last time there.
    r.firstTime = 0.0f;
    r.lastTime = 100.0f;
    edit.Depth().loaded = true;
}

// The writer over a 100 s run with a reference stop at 40-45 s and one
// movement after it whose figures the test sets.
struct WriterFixture : AttitudeRun {
    // dir, ui and closed are declared further down but are built before this body runs, so the
    // folder's path can be used here. The base has made the samples by then.
    explicit WriterFixture(VornKind kind = VornKind::VornM) : AttitudeRun(100.0, kind) {
        host.dataFolder = dir.Path();
        survey->m_strBinPath = "/logs/RUN1.BIN";
        survey->m_strWellName = "W7";
        survey->m_ids.toolSerialText = "1042";
        survey->m_ids.gyroSerial = "242017";
        // Hour, minute, second, day, month and a two-digit year; the file's header shows them as
        // 10:20:30 15/03/2026.
        survey->m_time.logStartBytes = {10, 20, 30, 15, 3, 26};
        // One attitude for the whole run, so data lines differ in their time alone and a test can
        // work out their angles once.
        for (int i = 0; i < host.logs.Time().record.rowCount; ++i)
            SetAttitude(i, 30.0, 200.0, 40.0);
        CKestrin& k = survey->Kestrin();
        k.m_imuSerial = 242017;
        k.m_stopCount = 1;
        PARADA& stop = k.m_stops[0];
        // Kind 2 is a stop with a reference azimuth, the kind that the preparation gives a
        // complete station flagged REF.
        stop.kind = 2;
        stop.startTime = 40.0;
        stop.endTime = 45.0;
        stop.depth = 512.5;
        stop.result.pos = {30.0 * kDeg, 200.0 * kDeg, 40.0 * kDeg, 60.0 * kDeg};
        stop.result.qc = 97.3;
        // The list holds indices into m_stops, so 0 names the stop filled above. Each array has
        // its own count, and both must be set.
        k.m_stopListA[0] = 0;
        k.m_stopListACount = 1;
        k.m_movementCount = 1;
        // A reference into the library's array, so the assignment below fills the slot itself. The
        // movement begins where the stop ends, at 45 s and a depth of 512.5.
        Movimiento& m = k.m_movements[0];
        m = Movement(2, 45.0, 100.0, 512.5, 0.0);
        m.durationMinutes = 2.5;
        // The callback holds this fixture's address, so the fixture must not be copied or moved
        // while the survey may still call it.
        survey->m_closeDialog = [this] { ++closed; };
    }
    Movimiento& Last() { return survey->Kestrin().m_movements[0]; }
    // The writer run as the operator's command runs it; the file's text, ""
    // when there is none.
    std::string Run() {
        // A basic user is not asked for a path: the writer makes one from the data folder, the
        // well name and the log's name. A path queued for that user would be left over.
        if (!host.basicUser)
            ui.QueuePath(dir.File("out.las"));
        survey->WriteContinuousLas();
        std::string text;
        if (!survey->m_continuous.lasPath.empty() && textfile::Exists(survey->m_continuous.lasPath))
            textfile::ReadAll(survey->m_continuous.lasPath, text);
        return text;
    }
    TempDir dir;
    ScopedScriptedUi ui;
    int closed = 0;
};

TEST(ContinuousLasFile, LayoutOfAVornMFile) {
    WriterFixture f;
    // Turns the fixture's final movement into a table row and puts a new final movement in slot 1,
    // so that the report shows both parts. The count has to follow, or slot 1 would not belong to
    // the list.
    f.Last().kind = 0; // a movement between reference stops
    f.survey->Kestrin().m_movements[1] = Movement(2, 60.0, 100.0, 600.0, 0.0);
    f.survey->Kestrin().m_movementCount = 2;
    const std::string text = f.Run();
    ASSERT_EQ(f.survey->m_continuous.lasPath, f.dir.File("out.las"));
    EXPECT_EQ(f.survey->m_continuous.lasWritten, 1);
    EXPECT_EQ(verification::Validate(f.survey->m_continuous.lasPath), verification::Validation::Valid);
    const std::vector<std::string> lines = Lines(text);
    // ASSERT rather than EXPECT, because the indexed reads below would run past the end of a
    // shorter file.
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(lines[0], "~VERSION INFORMATION");
    EXPECT_EQ(lines[3], "#VORN-M CONTINUOUS MODE ANALYSIS");
    EXPECT_EQ(lines[4], "#ToolString: VORN-M - VIDU-M");
    EXPECT_EQ(lines[5], "#Source File: RUN1.BIN");
    EXPECT_EQ(lines[6], "#Connection Time:  10:20:30  15/03/2026  ");
    EXPECT_EQ(lines[7], "# VORN-M SN: 1042 - VIDU-M SN: 242017 ");
    EXPECT_EQ(lines[9], "# Estimated Axis : 0.00,0.00 deg");
    EXPECT_EQ(lines[11],
              "# Acelerometer Correction ON - Min Correction Step: 0.02degrees - Acelerometer Filter: 45 "
              "samples - Acelerometer Correction: 300 samples");
    EXPECT_EQ(lines[12], "# Referencial Stations:");
    EXPECT_EQ(lines[13], "#    Interval: 40.00 sec   -  45.00 sec  ; Acimut: 200.00 degrees");
    EXPECT_EQ(lines[14].rfind("#----", 0), 0u); // the station definitions block
    // Finds a line by its exact text and gives lines.size() when there is none, so the result must
    // be compared with the size before it is used as an index.
    const auto at = [&lines](const std::string& head) {
        return size_t(std::find(lines.begin(), lines.end(), head) - lines.begin());
    };
    const size_t multishot = at("# MULTISHOT REPORT:");
    ASSERT_LT(multishot + 2, lines.size());
    EXPECT_EQ(lines[multishot + 1],
              "#                 Time Interval          Depth        DEVI      ACIMUT        "
              "HSTF          TF     QUALITY");
    EXPECT_EQ(lines[multishot + 2],
              "#      40.00 sec  to 45.00 sec        512.50 m       30.00      200.00       "
              "40.00       60.00      97.3 %");
    EXPECT_EQ(lines[multishot + 4], "# CONTINUOUS MODE REPORT:");
    const size_t curves = at("~CURVE INFORMATION BLOCK");
    ASSERT_LT(curves, lines.size());
    // The report's final movement is the last line before the curve block, with nothing between
    // them.
    EXPECT_NE(lines[curves - 1].find("#  Final Movement:"), std::string::npos);
    EXPECT_EQ(lines[curves + 4], "TEMP.degC                     : Temperature");
    EXPECT_EQ(lines[curves + 5], "DEVI.degrees                        : Vertical Deviation  0/180degrees");
    EXPECT_EQ(lines[curves + 9], "#WELL DATA");
    EXPECT_EQ(lines[curves + 11], "#       Time     TEMP     DEVI    HAZI    HSTF   TFACE ");
    EXPECT_EQ(lines[curves + 12], "~A      secs    degC  degrees degrees degrees degrees ");
    // One data line a sample, the azimuth unwrapped from 0.
    ASSERT_EQ(lines.size(), curves + 13 + size_t(f.host.logs.Time().record.rowCount));
    // 200 degrees unwraps from 0 to 200 - 360 = -160. The last figure, TFACE, is not predicted:
    // since the samples share one attitude, the first line merely has to agree with the last.
    EXPECT_EQ(Numbers(lines[curves + 13]),
              (std::vector<double>{0.0, 25.0, 30.0, -160.0, 40.0, Numbers(lines.back())[5]}));
    EXPECT_EQ(Numbers(lines.back())[0], 100.0);
    // Shown in the viewer, not reloaded.
    EXPECT_EQ(f.closed, 0);
    ASSERT_EQ(f.ui.RecordsOf(ScriptedUiServices::Kind::OpenForUser).size(), 1u);
    EXPECT_EQ(f.ui.RecordsOf(ScriptedUiServices::Kind::OpenForUser)[0].text, f.dir.File("out.las"));
}

TEST(ContinuousLasFile, VornCWordingTemperatureAndNoToolFaceCorrection) {
    for (const VornKind kind : {VornKind::VornM, VornKind::VornC}) {
        WriterFixture f(kind);
        // The same correction is set for both kinds. VORN-M takes it off, 40 - 10 = 30, and calls
        // the axis the assembly's; VORN-C keeps 40 and the estimated axis.
        f.survey->m_corr.axisApplied = true;
        f.survey->m_corr.applyTf = true;
        f.survey->m_corr.tfCorrection = 10.0;
        const std::vector<std::string> lines = Lines(f.Run());
        ASSERT_GT(lines.size(), 20u);
        const bool m = kind == VornKind::VornM;
        EXPECT_EQ(lines[3], m ? "#VORN-M CONTINUOUS MODE ANALYSIS" : "#VORN-C CONTINUOUS MODE ANALYSIS");
        EXPECT_EQ(lines[4], m ? "#ToolString: VORN-M - VIDU-M" : "#ToolString: VORN-C - VIDU-M");
        EXPECT_EQ(lines[7], m ? "# VORN-M SN: 1042 - VIDU-M SN: 242017 " : "# VIDU-M SN: 242017 ");
        EXPECT_EQ(lines[9], m ? "# Assembly Axis : 0.00,0.00 deg" : "# Estimated Axis : 0.00,0.00 deg");
        // TEMP: VORN-M column 11, VORN-C its gyro temperature; HSTF less
        // the tool-face correction on the VORN-M only.
        const std::vector<double> first =
            Numbers(lines[lines.size() - size_t(f.host.logs.Time().record.rowCount)]);
        // The data lines close the file, so the first one is found by counting the record's rows
        // back from the end, whatever the length of the header.
        ASSERT_EQ(first.size(), 6u);
        EXPECT_EQ(first[1], m ? 25.0 : 31.0);
        EXPECT_NEAR(first[4], m ? 30.0 : 40.0, 1e-9);
    }
}

// The TEMP curve is in the unit it is named in: the log's degrees Celsius
// (25 on the VORN-M's column, 31 on the VORN-C's gyro temperature) converted
// with the program's factor and offset on every data line.
TEST(ContinuousLasFile, TemperaturesAreInTheUnitTheCurveNames) {
    struct Case {
        int32_t bit;
        const char* label;
        double vornM, vornC; // 25 and 31 degrees Celsius in the unit
    };
    // Worked from 25 degrees Celsius: 25 * 1.8 + 32 = 77 in Fahrenheit, 25 + 273.15 = 298.15 in
    // Kelvin and 77 + 459.67 = 536.67 in Rankine.
    const Case cases[] = {
        {UNITS_CELSIUS, "degC", 25.0, 31.0},
        {UNITS_FAHRENHEIT, "degF", 77.0, 87.8},
        {UNITS_KELVIN, "Kelvin", 298.15, 304.15},
        {UNITS_RANKINE, "Rankine", 536.67, 547.47},
    };
    for (const VornKind kind : {VornKind::VornM, VornKind::VornC})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind == VornKind::VornM ? "VORN-M " : "VORN-C ") + c.label);
            WriterFixture f(kind);
            f.host.units = DisplayUnits::FromMask(UNITS_SECONDS | c.bit);
            const std::vector<std::string> lines = Lines(f.Run());
            const std::string label = c.label;
            const auto at = [&lines](const std::string& line) {
                return size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
            };
            // The label is padded to 25 characters so that the colon keeps its column: degC gets
            // 21 blanks, Rankine 18. In the units line below the label is set to the right in 8
            // characters, so Rankine leaves a single blank.
            EXPECT_LT(at("TEMP." + label + std::string(25 - label.size(), ' ') + ": Temperature"),
                      lines.size());
            const size_t units = at("~A      secs" + std::string(8 - label.size(), ' ') + label +
                                    "  degrees degrees degrees degrees ");
            const size_t rows = size_t(f.host.logs.Time().record.rowCount);
            ASSERT_EQ(lines.size(), units + 1 + rows);
            const double expected = kind == VornKind::VornM ? c.vornM : c.vornC;
            // Two decimals leave up to 0.005 of rounding, and the last 0.0001 allows for floating
            // point. ASSERT stops at the first wrong line, as the others would most likely repeat
            // it.
            for (size_t i = units + 1; i < lines.size(); ++i)
                ASSERT_NEAR(Numbers(lines[i])[1], expected, 0.0051) << lines[i];
        }
}

TEST(ContinuousLasFile, WithoutReferenceStopTheFileHasNoDataLines) {
    WriterFixture f;
    CKestrin& k = f.survey->Kestrin();
    // Undoes what the fixture planted: the stop loses its reference kind, the list is emptied and
    // no movement is left. The header is still written, down to the units line, and the file
    // counts as written.
    k.m_stops[0].kind = 1;
    k.m_stopListACount = 0;
    k.m_movementCount = 0;
    const std::vector<std::string> lines = Lines(f.Run());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(f.survey->m_continuous.lasWritten, 1);
    EXPECT_EQ(lines.back(), "~A      secs    degC  degrees degrees degrees degrees ");
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "# Referencial Stations:"), lines.end());
}

TEST(ContinuousLasFile, BasicUserWithDepthDataIsRefusedOnLowQualityOrSaturationInTheWindow) {
    struct Case {
        const char* name;
        bool basic;
        bool depth;
        double quality;
        double minutes;
        double saturation; // < 0: none
        bool valid;
    };
    // A refusal needs a basic user and depth data together. The quality limit is 60: 59.9 fails
    // and 60.0 passes. With 1.99 minutes in motion a movement is not judged, so even 10 % passes.
    // Saturation refuses the log from 15 to 84.5 s, both ends included, and 90 s lies outside.
    const Case cases[] = {
        {"quality 59.9", true, true, 59.9, 2.5, -1.0, false},
        {"quality 60.0", true, true, 60.0, 2.5, -1.0, true},
        {"short movement", true, true, 10.0, 1.99, -1.0, true},
        {"normal user", false, true, 59.9, 2.5, -1.0, true},
        {"no depth data", true, false, 59.9, 2.5, -1.0, true},
        {"saturation at window start", true, true, 90.0, 2.5, 15.0, false},
        {"saturation at window end", true, true, 90.0, 2.5, 84.5, false},
        {"saturation outside", true, true, 90.0, 2.5, 90.0, true},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, since the written flag, the recorded message boxes and the
        // close count would otherwise add up across cases.
        WriterFixture f;
        f.host.basicUser = c.basic;
        if (c.depth)
            FillPassDepths(f.host);
        Movimiento& m = f.Last();
        // The fixture's movement is a final one, whose line shows no quality. As kind 0 it becomes
        // a table row, where the quality is shown and judged.
        m.kind = 0;
        m.closureQuality = c.quality;
        m.durationMinutes = c.minutes;
        m.saturated = c.saturation >= 0.0;
        m.saturationTime = c.saturation;
        const std::string text = f.Run();
        const auto boxes = f.ui.RecordsOf(ScriptedUiServices::Kind::Message);
        if (c.valid) {
            EXPECT_FALSE(text.empty()) << c.name;
            EXPECT_EQ(f.survey->m_continuous.lasWritten, 1) << c.name;
            EXPECT_TRUE(boxes.empty()) << c.name;
            // A valid file closes the dialog once for a basic user and leaves it open for a normal
            // one.
            EXPECT_EQ(f.closed, c.basic ? 1 : 0) << c.name;
            continue;
        }
        EXPECT_FALSE(textfile::Exists(f.survey->m_continuous.lasPath)) << c.name;
        // The path is set even though the file is not there, so lasPath alone does not tell
        // whether a file was written; lasWritten does. The name joins the well name W7 and the log
        // name RUN1.
        EXPECT_EQ(f.survey->m_continuous.lasPath, f.dir.File("W7_RUN1_CM.las")) << c.name;
        EXPECT_EQ(f.survey->m_continuous.lasWritten, 0) << c.name;
        EXPECT_EQ(f.closed, 0) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].caption, "Error");
        // The box names the cause, so a case fails if the log is refused for the wrong reason.
        EXPECT_EQ(boxes[0].text,
                  c.saturation >= 0.0
                      ? "Invalid Continuous Mode Log, Sensor Saturation Detected \nRequires "
                        "Normal/Advanced User"
                      : "Invalid Continuous Mode Log,  QC too low \nRequires Normal/Advanced User")
            << c.name;
    }
}

TEST(ContinuousLasFile, BasicUserWithDepthDataGetsOnlyTheWindowsLines) {
    WriterFixture f;
    f.host.basicUser = true;
    FillPassDepths(f.host);
    const std::vector<std::string> lines = Lines(f.Run());
    EXPECT_FLOAT_EQ(f.survey->m_depthWindow[0], 15.0f);
    EXPECT_FLOAT_EQ(f.survey->m_depthWindow[1], 84.5f);
    // Picks the data lines out of the whole file: they start with a blank and hold six numbers,
    // while titles and remarks start with other characters.
    std::vector<double> times;
    for (const std::string& line : lines)
        if (!line.empty() && line[0] == ' ' && Numbers(line).size() == 6)
            times.push_back(Numbers(line)[0]);
    ASSERT_FALSE(times.empty());
    // The first line lies exactly on the start of the window. At the other end the last sample may
    // fall a little short of 84.5, so a time above 84.4 is enough.
    EXPECT_EQ(times.front(), 15.0);
    EXPECT_LE(times.back(), 84.5);
    EXPECT_GT(times.back(), 84.4);
    EXPECT_EQ(f.closed, 1);
}

TEST(ContinuousLasFile, CancelledChooserChangesNothing) {
    WriterFixture f;
    // Stands for the result of an earlier run, which must still be there afterwards.
    f.survey->m_continuous.lasPath = "/old.las";
    f.ui.QueuePath("");
    // Called directly, because Run would queue a path of its own for this user.
    f.survey->WriteContinuousLas();
    EXPECT_EQ(f.survey->m_continuous.lasPath, "/old.las");
    EXPECT_EQ(f.survey->m_continuous.lasWritten, 0);
}

TEST(ContinuousLasFile, FileCutShortIsDeletedAndNotShown) {
    WriterFixture f;
    // A file size limit stands in for a full disk: writes past it fail.
    rlimit old{};
    // The limit holds for the whole process and not just for this fixture, so the old one is kept
    // to be put back.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored the write returns an error instead, which is what the writer has to handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The soft limit alone is lowered: a process without privileges could not raise the hard one
    // again. 4096 bytes is far less than the data lines of a 100 s run take.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string text = f.Run();
    // Limit and signal go back before the checks, so that a test report written to a file is not
    // cut short as well.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(textfile::Exists(f.dir.File("out.las")));
    EXPECT_EQ(f.survey->m_continuous.lasWritten, 0);
    // The failure is reported once, under code 554, and the viewer is not opened on a file that
    // has been removed.
    EXPECT_EQ(f.host.sink.Count(554), 1);
    EXPECT_TRUE(f.ui.RecordsOf(ScriptedUiServices::Kind::OpenForUser).empty());
}

// --- Stop preparation ---

// A table of crafted stations over still samples (the stations compute
// whatever they compute; the stops' kinds, times and depths are the test).
struct StopFixture : SurveyFixture {
    StopFixture() {
        Fill(200.0, [](double t, int c) {
            return c == 4             ? 500.0f
                   : c == 6           ? 866.0f + Wiggle(t)
                   : c >= 1 && c <= 3 ? 10.0f * float(c) + Wiggle(t)
                                      : 0.0f;
        });
    }
    // Fills the two table rows of a station and returns the first. a0 to a1 and b0 to b1 are the
    // measured intervals of its two positions, -1 for a position not measured. The stop's start
    // and end go one to each row, as do the depths; the flag goes in the second row.
    int Station(double a0, double a1, double b0, double b1, double stop0, double stop1, const char* depthA,
                const char* depthB, const char* flag) {
        const int a = AddStation(a0, a1, b0, b1);
        Put(a, T::kColStopTime, stop0);
        Put(a + 1, T::kColStopTime, stop1);
        table.SetText(a, T::kColDepth, depthA);
        table.SetText(a + 1, T::kColDepth, depthB);
        table.SetText(a + 1, T::kColQuality, flag);
        return a;
    }
    void Ref(int a, float azimuth) {
        // The table has two leading rows and then two for each station, so row 2 gives 2 / 2 - 1 =
        // 0, the first station, and row 4 gives 1. Pass the row that Station returned.
        table.SetRefStation(a / 2 - 1, true);
        table.SetRefAzimuth(a / 2 - 1, azimuth);
    }
};

TEST(ContinuousStops, EachStationKindBecomesItsStop) {
    struct Case {
        bool onlyDifferential;
        double a0, a1; // the one-position station's interval
        int type;
    };
    // From 100 s the one-position station begins 5 s after the complete one that ends at 95 s;
    // that station's bias is taken off and the kind is 3. Starting at 95 s the distance is 0, and
    // with differential stations alone no bias is used, so both of those give 4.
    const Case cases[] = {
        {false, 100.0, 110.0, 3}, // bias of the nearest complete station
        {true, 100.0, 110.0, 4},  // only differential stations: no bias
        {false, 95.0, 105.0, 4},  // nearest at time distance 0
    };
    for (const Case& c : cases) {
        StopFixture f;
        f.Station(10, 20, 25, 35, 8, 37, "100.5", "101", "OK");
        const int ref = f.Station(40, 50, 55, 65, 38, 67, "", "150", "REF");
        f.Ref(ref, 123.0f);
        const int out = f.Station(70, 80, 85, 95, 68, 97, "200", "", "OUT");
        const int one = f.Station(c.a0, c.a1, -1, -1, 98, 112, "250", "260", "");
        const int oneRef = f.Station(-1, -1, 120, 130, 118, 132, "300", "310", "REF");
        f.Ref(oneRef, 45.0f);
        f.Station(-1, -1, -1, -1, 140, 150, "", "350", "");
        f.survey->m_opt.onlyDifferential = c.onlyDifferential;
        CKestrin& k = f.survey->Kestrin();
        // A stale count that matches no result, so that the 6 below shows it was replaced and not
        // added to.
        k.m_stopCount = 7;
        ASSERT_EQ(f.survey->PrepareContinuousStops(), 1);
        ASSERT_EQ(k.m_stopCount, 6);
        struct Expected {
            int type;
            double start, end, depth;
        };
        // In table order. The times are the stop's, 8 to 37, not the measured 10 to 35. The first
        // row's depth is used where there is one, 100.5 before 101, and otherwise the second
        // row's, 150. The reference stop with just its second position measured takes 310 and not
        // 300.
        const Expected expected[] = {{0, 8, 37, 100.5},      {2, 38, 67, 150},   {1, 68, 97, 200},
                                     {c.type, 98, 112, 250}, {5, 118, 132, 310}, {9, 140, 150, 350}};
        for (int i = 0; i < 6; ++i) {
            const PARADA& s = k.m_stops[i];
            EXPECT_EQ(s.kind, expected[i].type) << i;
            EXPECT_DOUBLE_EQ(s.startTime, expected[i].start) << i;
            EXPECT_DOUBLE_EQ(s.endTime, expected[i].end) << i;
            EXPECT_DOUBLE_EQ(s.depth, expected[i].depth) << i;
        }
        EXPECT_NEAR(k.m_stops[1].result.pos.azimuth / kDeg, 123.0, 1e-6);
        EXPECT_NEAR(k.m_stops[4].result.pos.azimuth / kDeg, 45.0, 1e-6);
        // The one-position stop: its input with the nearest station's x/y
        // bias taken off (or not), and the last complete station's B input.
        std::array<double, 6> bias{};
        // Asks for the bias of the nearest station again and rebuilds the input from it, so the
        // comparison holds whatever figures the samples give. For kind 4 zeros go in instead of
        // the bias.
        f.survey->ProcessNearestStation(one, bias);
        const bool corrected = c.type == 3;
        const ESTACIONin in = f.survey->BuildStationInput(c.a0, c.a1, corrected ? bias[0] : 0.0,
                                                          corrected ? bias[1] : 0.0, 0.0);
        EXPECT_DOUBLE_EQ(k.m_stops[3].posA.gyro.x, in.gyro.x);
        EXPECT_DOUBLE_EQ(k.m_stops[3].posA.gyro.y, in.gyro.y);
        EXPECT_DOUBLE_EQ(k.m_stops[3].posB.startTime, 85.0);
        EXPECT_DOUBLE_EQ(k.m_stops[2].posB.startTime, 85.0);
        (void)out;
    }
}

TEST(ContinuousStops, RefusalsLeaveTheLibraryAlone) {
    struct Case {
        const char* name;
        int code;
        bool asked;
    };
    // Code 560 is for too few rows: three are the two leading ones and half a station. 561 is for
    // rows that hold no usable start: no station, a one-position station even when flagged REF, or
    // complete stations at 500 without a flag, for which no azimuth is asked.
    const Case cases[] = {
        {"three rows", 560, false},
        {"no station", 561, false},
        {"one-position stations only", 561, false},
        {"unflagged deep stations", 561, false},
    };
    for (const Case& c : cases) {
        StopFixture f;
        const std::string name = c.name;
        if (name == "three rows")
            f.table.SetRows(3);
        if (name == "one-position stations only")
            f.Station(10, 20, -1, -1, 8, 22, "5", "5", "REF");
        if (name == "unflagged deep stations")
            f.Station(10, 20, 25, 35, 8, 37, "500", "500", "");
        // A marker value: a refusal has to come before the library's stops are touched, so it must
        // still be 7 afterwards.
        f.survey->Kestrin().m_stopCount = 7;
        EXPECT_EQ(f.survey->PrepareContinuousStops(), 0) << c.name;
        EXPECT_EQ(f.host.sink.Count(c.code), 1) << c.name;
        // One entry in total, so a refusal brings no second message beside its own code.
        EXPECT_EQ(f.host.sink.entries.size(), 1u) << c.name;
        EXPECT_EQ(f.host.prompts.initialAsked, c.asked ? 1 : 0) << c.name;
        EXPECT_EQ(f.survey->Kestrin().m_stopCount, 7) << c.name;
    }
}

TEST(ContinuousStops, InitialAzimuthMakesTheShallowStationReference) {
    StopFixture f;
    // At a depth of 10 an unflagged station makes the preparation ask for an initial azimuth,
    // which it does not do at 500. The answer, 77, goes into this station's stop and makes it a
    // reference, kind 2, while the deep station stays kind 1.
    f.Station(10, 20, 25, 35, 8, 37, "10", "10", "");
    f.Station(70, 80, 85, 95, 68, 97, "500", "500", "");
    f.host.prompts.initialAzimuth = 77.0;
    ASSERT_EQ(f.survey->PrepareContinuousStops(), 1);
    EXPECT_EQ(f.host.prompts.initialAsked, 1);
    EXPECT_TRUE(f.survey->m_bReferentialAnalysis);
    CKestrin& k = f.survey->Kestrin();
    ASSERT_EQ(k.m_stopCount, 2);
    EXPECT_EQ(k.m_stops[0].kind, 2);
    EXPECT_NEAR(k.m_stops[0].result.pos.azimuth / kDeg, 77.0, 1e-6);
    EXPECT_EQ(k.m_stops[1].kind, 1);
}

// --- The whole command on a synthetic log ---

TEST(ContinuousModeSurvey, SyntheticLogFollowsThePlanAndLoadsAsTimeData) {
    SurveyFixture f;
    f.SetSearchDefaults();
    bingen::TempFolder folder;
    const synthsurvey::SyntheticSurvey s = synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(12));
    f.LoadLog(folder.File("survey.BIN"), vornlog::Write(synthsurvey::VornMLog(s)));
    // The stations are found by the program in the log's samples. Their number must match the plan
    // before depths are filled in by position.
    ASSERT_EQ(f.table.StationCount(), 12);
    for (int k = 0; k < 12; ++k) {
        // The plan's depth goes as text into both rows of station k, which are rows 2 + 2k and 3 +
        // 2k.
        const std::string md = numbers::Format("%0.2f", s.plan.stations[size_t(k)].md);
        f.table.SetText(2 + 2 * k, T::kColDepth, md);
        f.table.SetText(3 + 2 * k, T::kColDepth, md);
    }
    TempDir dir;
    ScopedScriptedUi ui;
    ui.QueuePath(dir.File("cm.las"));
    int disabled = 0, enabled = 0;
    f.survey->m_disableCommands = [&] { ++disabled; };
    // Adds the other counter, so the result is 1 when the commands were disabled once and then
    // enabled once. Enabling before disabling would add 0.
    f.survey->m_enableCommands = [&] { enabled += disabled; };
    f.survey->OnContinuousMode();
    EXPECT_EQ(enabled, 1);
    const std::string path = dir.File("cm.las");
    ASSERT_EQ(f.survey->m_continuous.lasWritten, 1);
    EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);

    std::string text;
    ASSERT_TRUE(textfile::ReadAll(path, text));
    std::vector<std::vector<double>> rows;
    bool data = false;
    for (const std::string& line : Lines(text)) {
        if (data)
            rows.push_back(Numbers(line));
        // Set after the push above, so that the "~A" line itself is not taken as a row.
        data = data || line.rfind("~A", 0) == 0;
    }
    // Rows and true values are compared by index from here on. A lost line would shift those after
    // it, so the count and the last time are checked first.
    ASSERT_EQ(rows.size(), size_t(f.host.logs.Time().record.rowCount));
    ASSERT_LE(rows.size(), s.truth.size());
    ASSERT_NEAR(rows.back()[0], s.truth[rows.size() - 1].time, 0.01);

    // At the stops: the plan's attitude.
    for (size_t i = 0; i < rows.size(); ++i) {
        // A negative stop marks a sample between stops. Near vertical the azimuth is poorly
        // defined, as a small tilt error grows by 1 / sin(inclination), about 11 times at 5
        // degrees, so stations up to 5 degrees are left out.
        const int stop = s.truth[i].stop;
        if (stop < 0 || s.plan.stations[size_t(stop)].inclination <= 5.0)
            continue;
        const synthsurvey::PlanStation& p = s.plan.stations[size_t(stop)];
        ASSERT_NEAR(rows[i][2], p.inclination, 0.2) << i;
        ASSERT_LE(AngleGap(rows[i][3], p.azimuth), 1.0) << i;
    }
    // Positions integrated from every sample's attitude and depth end where
    // those of the run's own attitudes do (the run eases from one station's
    // attitude to the next, which is not the plan's minimum curvature).
    const double rate = VornSurvey::kSampleRate;
    // Row index of a time: seconds after the start delay times the sample rate. It is rounded,
    // since the product may fall just short of a whole number.
    const auto sampleOf = [&](double t) { return long(std::lround((t - s.plan.startDelay) * rate)); };
    std::vector<std::array<double, 2>> truth(rows.size());
    for (size_t k = 0; k + 1 < s.stops.size(); ++k) {
        // `from` is the first sample after stop k and `to` the first of stop k + 1.
        const long from = sampleOf(s.stops[k].end) + 1, to = sampleOf(s.stops[k + 1].start);
        const synthsurvey::PlanStation &a = s.plan.stations[k], &b = s.plan.stations[k + 1];
        // from - 1 is the stop's last sample, and taking off its length leads back to its first,
        // so one pass covers stop k and the way to the next stop.
        for (long i = std::max(from - 1 - (sampleOf(s.stops[k].end) - sampleOf(s.stops[k].start)), 0L);
             i <= to && i < long(rows.size()); ++i) {
            // Stays 0 during the stop and then rises evenly to 1 at the next one: with from 100
            // and to 200, sample 150 gives 0.5. The way between two stops must take more than one
            // sample, or this would divide by zero.
            const double f = i < from ? 0.0 : double(i - from) / double(to - from);
            const synthetic::Attitude w = synthetic::Blend({a.inclination, a.azimuth, 0.0},
                                                           {b.inclination, b.azimuth, 0.0}, std::min(f, 1.0));
            truth[size_t(i)] = {w.inclination, w.azimuth};
        }
    }
    const double md0 = s.plan.stations.front().md, md1 = s.plan.stations.back().md;
    // Takes the angles as a function of the sample index, so the same sum runs over the file's
    // angles and the true ones. Both use the true depths, which leaves the angles as the sole
    // source of a difference.
    const auto integrate = [&](const auto& angles) {
        std::array<double, 3> p{};
        for (size_t i = 1; i < rows.size(); ++i) {
            // Depths are held to the span from the first station to the last. A step that lies
            // wholly outside it clamps to two equal values and is skipped.
            const double a = std::clamp(s.truth[i - 1].md, md0, md1), b = std::clamp(s.truth[i].md, md0, md1);
            if (a == b)
                continue;
            const double inc = 0.5 * (angles(i - 1)[0] + angles(i)[0]) * kDeg;
            // The sines and cosines are averaged and not the azimuths: between 350 and 10 the
            // cosines average 0.985, which is north, where the mean angle of 180 would point
            // south. It also makes unwrapped angles such as -10 work.
            const double azi0 = angles(i - 1)[1] * kDeg, azi1 = angles(i)[1] * kDeg;
            p[0] += (b - a) * std::sin(inc) * 0.5 * (std::cos(azi0) + std::cos(azi1));
            p[1] += (b - a) * std::sin(inc) * 0.5 * (std::sin(azi0) + std::sin(azi1));
            p[2] += (b - a) * std::cos(inc);
        }
        return p;
    };
    const std::array<double, 3> got = integrate([&](size_t i) {
        return std::array<double, 2>{rows[i][2], rows[i][3]};
    });
    const std::array<double, 3> want = integrate([&](size_t i) { return truth[i]; });
    // Every sample from the first stop to the last, moving or not.
    const size_t first = size_t(sampleOf(s.stops.front().start)),
                 last = size_t(sampleOf(s.stops.back().start));
    // The true angles are filled from the start of the first stop to the start of the last;
    // outside that range they are still 0, so the comparison keeps to it.
    for (size_t i = first; i <= last && i < rows.size(); ++i) {
        if (truth[i][0] <= 5.0)
            continue;
        ASSERT_NEAR(rows[i][2], truth[i][0], 0.2) << i;
        ASSERT_LE(AngleGap(rows[i][3], truth[i][1]), 1.0) << i;
    }
    // The tolerances grow with the depth covered: 2 in 1000, so a span of 3000 allows 6 sideways
    // and 6 vertically.
    const double km = (md1 - md0) / 1000.0;
    EXPECT_LE(std::hypot(got[0] - want[0], got[1] - want[1]), 2.0 * km);
    EXPECT_LE(std::fabs(got[2] - want[2]), 2.0 * km);
    // And the run's own path is near the plan's.
    const auto plan = synthsurvey::MinimumCurvature(s.plan.stations);
    // The wider tolerance of 5 in 1000 makes room for the two ways of going from one station to
    // the next.
    EXPECT_LE(std::hypot(want[0] - plan.back().north, want[1] - plan.back().east), 5.0 * km);

    // The time view's loader reads it.
    TimeDataLoader loader(false);
    PlotState plot;
    ASSERT_TRUE(loader.Open(path));
    ASSERT_TRUE(loader.LoadAll(plot, [] { return false; })) << loader.GetFailure().code;
    EXPECT_EQ(loader.Record().rowCount, int(rows.size()));
    // TEMP, DEVI, HAZI, HSTF and TFACE; the time column is not counted as a channel.
    EXPECT_EQ(loader.ChannelCount(), 5);
}

} // namespace
