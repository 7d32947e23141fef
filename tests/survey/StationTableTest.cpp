/*
 * The station table keeps texts, and the numbers used elsewhere are read from those texts in the
 * current display mode. Rows 0 and 1 are headers, and each station follows as an A row and a B
 * row. An empty pair always closes the table, while marks such as REF, manual depth and reference
 * azimuth sit in arrays indexed by row / 2 - 1. The tests run from layout and flags through
 * interval values, deletion and sorting to editing and changes of units, where cells and marks
 * must move together. Most build stations with AddStation on a synthetic log and then check texts
 * and colours.
 */
#include "tests/support/StoredUnits.h"
#include <gtest/gtest.h>

#include "SurveyFixture.h"

#include "res/StringIds.h"
#include "survey/LogTime.h"
#include "survey/MultishotReport.h"
#include "toolmodel/UnitTables.h"

namespace {

using T = VornStationTable;

// The seconds a time text stands for in the survey's display mode.
float SecondsOf(const SurveyFixture& f, std::string_view text) {
    return GridTextSeconds(text, f.survey->TimeForm());
}

// Every time and depth the table hands out is what its text stands for in the
// display mode of the moment: the number a reader gets can never drift from
// the text a person sees.
void ExpectNumbersMatchTexts(const SurveyFixture& f, const char* step) {
    SCOPED_TRACE(step);
    // The loop starts below the two header rows and includes the empty pair at the end, so the
    // reading of empty cells is checked as well.
    for (int r = 2; r < f.table.Rows(); ++r) {
        for (int c : {T::kColStart, T::kColEnd, T::kColStopTime})
            EXPECT_EQ(f.table.ReadGridTime(r, c), SecondsOf(f, f.Text(r, c))) << r << "," << c;
        // Starting at -1, a value no depth here has, shows whether the call wrote a result.
        float scanned = -1.0f;
        float depth = -1.0f;
        const bool number = ScanFloat(f.Text(r, T::kColDepth), &scanned);
        EXPECT_EQ(f.table.Depth(r, &depth), number) << r;
        // Depth reports a cell without a number by returning false, whereas GetIntervalRow has no
        // such signal and gives 0.
        EXPECT_EQ(f.table.GetIntervalRow(r).depth, number ? scanned : 0.0f) << r;
        if (number) {
            EXPECT_EQ(depth, scanned) << r;
        }
    }
}

TEST(StationTable, EmptyTableHasHeadersAndOneEmptyPair) {
    SurveyFixture f;
    // Two header rows and the empty pair make four. The pair is not counted as a station, and
    // neither sorting nor compaction may remove it.
    EXPECT_EQ(f.table.Rows(), 4);
    EXPECT_EQ(f.Text(0, 1), "Interval Time [secs]");
    EXPECT_EQ(f.Text(1, 3), "[m]");
    EXPECT_EQ(f.Text(1, 10), "sec");
    EXPECT_EQ(f.Text(0, 11), "DEVI");
    EXPECT_EQ(f.table.Back(1, 5), T::kHeaderGrey);
    EXPECT_EQ(f.Text(2, 0), "1");
    EXPECT_EQ(f.table.CountStations(false), 0);
    EXPECT_EQ(f.table.CountStations(true), 0);
    f.table.SortStations(1);
    f.table.CompactStationTable();
    EXPECT_EQ(f.table.Rows(), 4);
    EXPECT_EQ(f.table.StationCount(), 0);
}

TEST(StationTable, TimeHeaderFollowsTheDisplayTimeUnit) {
    struct Case {
        uint32_t mask;
        bool hms;
        const char* header;
        int factor;
        const char* unit;
    };
    // Minutes win when the hours bit is set too. The clock display changes the header and clears
    // the unit word but leaves the factor at 60, and absolute time overrides the clock display.
    const Case cases[] = {
        {UNITS_HOURS, false, "Interval Time [hr]", 3600, "hr"},
        {UNITS_MINUTES | UNITS_HOURS, false, "Interval Time [mins]", 60, "min"},
        {UNITS_MINUTES, true, "Interval Time [HH:MM:SS]", 60, ""},
        {UNITS_SECONDS | UNITS_ABSOLUTE_TIME, true, "Interval Time", 1, ""},
    };
    for (const Case& c : cases) {
        SurveyFixture f;
        f.host.units = DisplayUnits::FromMask(int32_t(c.mask));
        f.survey->m_bTimeFormatCheck = c.hms;
        f.table.SetupStationGrid();
        EXPECT_EQ(f.Text(0, 2), c.header) << c.mask;
        EXPECT_EQ(f.host.units.time.factor, float(c.factor)) << c.mask;
        EXPECT_EQ(f.table.m_strTableTimeUnit, c.unit) << c.mask;
    }
}

// Every combination of the three time bits, and none: the table, the
// continuous-mode texts and the report all show the display time unit, in
// their words and in their numbers.
TEST(StationTable, EveryTimeTextOfTheSurveyTakesTheDisplayTimeUnit) {
    for (const int32_t mask : testunits::EveryTimeMask()) {
        SCOPED_TRACE(mask);
        SurveyFixture f;
        f.host.units = DisplayUnits::FromMask(mask, f.host.units);
        const TimeUnit& unit = f.host.units.time;
        // Expected texts are worked out from the unit itself, so 5400 s must come out as 90 in
        // minutes and 1.5 in hours, with that unit's own number of decimals.
        const auto number = [&](int width, double seconds) {
            return numbers::Format("%*.*f", width, unit.decimals, seconds / double(unit.factor));
        };
        f.table.SetupStationGrid();
        EXPECT_EQ(f.Text(0, T::kColStart), std::string("Interval Time [") + unit.word + "]");
        EXPECT_EQ(f.Text(1, T::kColStopTime), unit.label);
        const int a = f.AddStation();
        f.table.WriteGridTime(5400.0f, a, T::kColStart);
        EXPECT_EQ(f.Text(a, T::kColStart), number(0, 5400.0));

        EXPECT_EQ(f.survey->FormatSurveyTime(5400.0f), number(0, 5400.0) + " " + unit.label + " ");

        // The report has its own time settings, filled here from the same units the table uses.
        ReportTimeMode report;
        report.dateTime = f.host.units.AbsoluteTime();
        report.unit = f.host.units.time;
        const std::string channels = CompleteChannelBlock({false, false}, report, "degC");
        EXPECT_NE(channels.find(std::string("\nTSTRT.") + unit.label + " "), std::string::npos) << channels;
        const std::string header = CompleteColumnHeader({false, false}, report, "degC");
        EXPECT_NE(header.find(numbers::Format("\n%11s %11s ", unit.label, unit.label)), std::string::npos)
            << header;
        // The report pads the number to 12 characters for its columns, while the cell above has no
        // padding.
        EXPECT_EQ(ReportTimeText(report, 5400.0f), number(12, 5400.0));
    }
}

TEST(StationTable, CountsCompleteOkStationsAndEveryRefStation) {
    SurveyFixture f;
    const int ok = f.AddStation(10, 20, 30, 40);
    const int out = f.AddStation(10, 20, 30, 40);
    const int onePositionOk = f.AddStation(10, 20);
    // A single position is enough for a REF station, but not for an OK one.
    const int onePositionRef = f.AddStation(10, 20);
    f.table.SetText(ok + 1, 13, "OK");
    f.table.SetText(out + 1, 13, "OUT");
    f.table.SetText(onePositionOk + 1, 13, "OK");
    f.table.SetText(onePositionRef + 1, 13, "REF");
    EXPECT_EQ(f.table.GetStationPositions(onePositionOk), 1);
    // Counted are the complete OK station and the REF station. OUT is left out, and so is the OK
    // station that lacks its B interval.
    EXPECT_EQ(f.table.CountStations(false), 2);
    EXPECT_EQ(f.table.CountStations(true), 2); // the two complete ones
}

// The A row holds the quality as a number and the B row the flag made from it. The limit itself
// does not pass: 60.0 gives OUT and 60.1 gives OK.
TEST(StationTable, FlagNeedsQualityAbove60AndRefOverridesIt) {
    SurveyFixture f;
    const int a = f.AddStation(10, 20, 30, 40);
    struct Case {
        const char* qc;
        const char* flag;
        T::Color color;
    };
    for (const Case& c : {Case{"60.0", "OUT", T::kYellow}, Case{"60.1", "OK", T::kGreen}}) {
        f.table.SetText(a, 13, c.qc);
        f.table.UpdateStationFlag(a);
        EXPECT_EQ(f.Text(a + 1, 13), c.flag) << c.qc;
        EXPECT_EQ(f.table.Back(a + 1, 13), c.color) << c.qc;
    }
    // An empty quality leaves the flag as it was.
    f.table.SetText(a, 13, "");
    f.table.UpdateStationFlag(a);
    EXPECT_EQ(f.Text(a + 1, 13), "OK");
    // The mark wins over the quality. It puts REF on the B row in red and replaces the number on
    // the A row with a dash.
    f.table.SetRefStation(a / 2 - 1, true);
    f.table.UpdateAllStationFlags();
    EXPECT_EQ(f.Text(a + 1, 13), "REF");
    EXPECT_EQ(f.Text(a, 13), "-");
    EXPECT_EQ(f.table.Back(a + 1, 13), T::kRed);
}

// Segments of 20 s: the rotor angle and the X-rate wiggle amplitude of each.
TEST(StationTable, RowValuesColourNoiseShortIntervalsAndRotorPositions) {
    SurveyFixture f;
    // Each entry covers 20 s, so 42-52 s falls in the third one with the rotor at 181.5 and an
    // amplitude of 40.
    const double rotor[] = {0.0, 90.0, 181.5, 180.8, 0.0, 0.0};
    const double amplitude[] = {1.0, 20.0, 40.0, 1.0, 1.0, 1.0};
    f.Fill(120, [&](double t, int c) {
        // At 120 s the division gives 6, one past the last segment, so the index is held at 5.
        const size_t seg = std::min(size_t(t / 20.0), size_t(5));
        if (c == 12)
            return float(rotor[seg]);
        // The constant 3 is the mean that column 4 must show, and the wiggle around it is the
        // noise.
        if (c == 1)
            return float(amplitude[seg]) * Wiggle(t) + 3.0f;
        return 0.0f;
    });
    struct Case {
        double start, end;
        const char* noise;
        T::Color noiseColor;
        const char* letter;
        T::Color letterColor;
        T::Color rotorColor;
    };
    // The letter comes from the nearer of 0 and 180 degrees, and the rotor cell turns yellow when
    // the angle is too far from it: 1.5 degrees is, 0.8 is not. The last interval lasts 4.5 s, and
    // its noise cells carry the words SHORT - INTERVAL instead of numbers.
    const Case cases[] = {
        {2, 12, nullptr, T::kGreen, "A", T::kRotorABlue, 0},
        {22, 32, nullptr, T::kYellow, "A", T::kRotorABlue, T::kYellow}, // 90: a tie goes to A
        {42, 52, nullptr, T::kRed, "B", T::kGreen, T::kYellow},         // 1.5 off 180
        {62, 72, nullptr, T::kGreen, "B", T::kGreen, 0},                // 0.8 off 180
        {82, 86.5, "SHORT -", T::kShortOrange, "A", T::kRotorABlue, 0},
    };
    for (const Case& c : cases) {
        const int a = f.AddStation(c.start, c.end);
        f.table.UpdateRowValues(a);
        // The wiggle's odd row count leaves amplitude / 151 in the mean.
        EXPECT_NEAR(std::stod(f.Text(a, 4)), 3.0, 0.3) << c.start;
        // A null noise text means the cell holds a computed number, of which just the colour is
        // checked.
        if (c.noise != nullptr) {
            EXPECT_EQ(f.Text(a, 5), c.noise);
            EXPECT_EQ(f.Text(a, 7), "- INTERVAL");
        }
        EXPECT_EQ(f.table.Back(a, 5), c.noiseColor) << c.start;
        EXPECT_EQ(f.Text(a, 9), c.letter) << c.start;
        EXPECT_EQ(f.table.Back(a, 9), c.letterColor) << c.start;
        EXPECT_EQ(f.table.Back(a, 8), c.rotorColor) << c.start;
    }
    // A start equal to its end takes the rotor over one second.
    const int same = f.AddStation(45, 45);
    f.table.UpdateRowValues(same);
    EXPECT_EQ(f.Text(same, 8), "181.5");
    // Without an end the values go, the stop time stays.
    f.table.SetText(same, 2, "");
    f.table.SetText(same, 10, "45.00");
    f.table.UpdateRowValues(same);
    EXPECT_EQ(f.Text(same, 8), "");
    EXPECT_EQ(f.table.Back(same, 9), 0u);
    EXPECT_EQ(f.Text(same, 10), "45.00");
}

// A stop time marks how long the tool stood still, so an interval inside it changes nothing. The A
// row can move to an earlier time and the B row to a later one.
TEST(StationTable, StopTimesOnlyWiden) {
    SurveyFixture f;
    const int a = f.AddStation(100, 120, 130, 150);
    f.Put(a, 10, 90);
    f.Put(a + 1, 10, 160);
    // The intervals run from 100 to 150 s, inside the stop from 90 to 160 s, so both stop times
    // stay.
    f.table.UpdateStationStopTimes(a);
    EXPECT_EQ(f.Text(a, 10), "90.00");
    EXPECT_EQ(f.Text(a + 1, 10), "160.00");
    f.Put(a, 1, 80);
    f.Put(a + 1, 2, 170);
    // Now the start at 80 and the end at 170 lie outside, and both stop times follow. The call is
    // given the B row here and the A row above; either one names the station.
    f.table.UpdateStationStopTimes(a + 1);
    EXPECT_EQ(f.Text(a, 10), "80.00");
    EXPECT_EQ(f.Text(a + 1, 10), "170.00");
}

TEST(StationTable, DeleteStationCarriesEntriesAndKeepsOneEmptyPair) {
    SurveyFixture f;
    f.AddStation(10, 20);
    const int second = f.AddStation(30, 40);
    const int last = f.AddStation(50, 60);
    f.table.SetRefStation(second / 2 - 1, true);
    f.table.SetRefStation(last / 2 - 1, true);
    f.table.SetRefAzimuth(last / 2 - 1, 45.0f);
    // The trailing pair itself: nothing removed.
    f.table.DeleteStation(f.table.Rows() - 2);
    EXPECT_EQ(f.table.StationCount(), 3);
    f.table.DeleteStation(second + 1);
    EXPECT_EQ(f.table.StationCount(), 2);
    EXPECT_EQ(f.Text(second, 1), "50.00");
    // The third station moves up to index 1 and brings its REF mark and azimuth with it. Its old
    // index 2 must be cleared, or a station added later would inherit the mark.
    EXPECT_TRUE(f.table.IsRefStation(second / 2 - 1));
    EXPECT_EQ(f.table.RefAzimuth(second / 2 - 1), 45.0f);
    EXPECT_FALSE(f.table.IsRefStation(last / 2 - 1));
    // The last real station.
    f.table.DeleteStation(second);
    // Six rows are left: two headers, the first station and the empty pair.
    EXPECT_EQ(f.table.Rows(), 6);
    EXPECT_EQ(f.Text(2, 1), "10.00");
    EXPECT_TRUE(f.table.IsRowEmpty(4) && f.table.IsRowEmpty(5));
}

TEST(StationTable, CompactionRemovesEmptyStationsInOrder) {
    SurveyFixture f;
    f.AddStation(10, 20);
    f.AddStation();
    // This station has a B interval only and is not empty, so compaction must look at both rows of
    // a pair.
    f.AddStation(-1, -1, 30, 40);
    f.AddStation();
    f.table.CompactStationTable();
    ASSERT_EQ(f.table.StationCount(), 2);
    EXPECT_EQ(f.Text(2, 1), "10.00");
    // The third station moves from rows 6 and 7 to rows 4 and 5, keeps its interval on the B row
    // and gets the number 2.
    EXPECT_EQ(f.Text(5, 1), "30.00");
    EXPECT_EQ(f.Text(4, 0), "2");
}

TEST(StationTable, VornCTrimsIntervalEndsOutOfNoiseIntervals) {
    SurveyFixture f(VornKind::VornC);
    f.survey->m_noiseIntervals = {{10, 20}, {40, 50}, {70, 80}};
    struct Case {
        double start, end;
        const char* newStart;
        const char* newEnd;
    };
    // Traced for the last case: 42 lies in 40-50 and moves to 50. The end at 48 would move to 40,
    // before the new start, so it becomes 50 as well and the interval has no length.
    const Case cases[] = {
        {10, 30, "10.00", "30.00"}, // a bound is not inside
        {15, 30, "20.00", "30.00"}, // start moves to the noise end
        {25, 45, "25.00", "40.00"}, // end moves to the noise begin
        {42, 48, "50.00", "50.00"}, // the begin lies before the trimmed start
    };
    std::vector<int> rows;
    for (const Case& c : cases)
        rows.push_back(f.AddStation(-1, -1, c.start, c.end) + 1);
    // Row 0 is a header and names no station; given it, the call works through the whole table.
    f.table.TrimIntervalsAtNoise(0);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(f.Text(rows[i], 1), cases[i].newStart) << i;
        EXPECT_EQ(f.Text(rows[i], 2), cases[i].newEnd) << i;
    }
    // The VORN-M leaves its intervals as they are.
    SurveyFixture m;
    m.survey->m_noiseIntervals = {{10, 20}};
    const int a = m.AddStation(15, 30);
    m.table.TrimIntervalsAtNoise(a);
    EXPECT_EQ(m.Text(a, 1), "15.00");
}

TEST(StationTable, IntervalEndOfAStillLogAndOfALogThatMoves) {
    SurveyFixture f;
    f.Fill(450, [](double, int) { return 0.0f; });
    // The log is still for all its 450 s, yet the search ends 299 s after the start, so the length
    // of an interval has its own limit.
    EXPECT_FLOAT_EQ(f.table.FindIntervalEnd(20.0f), 319.0f);
    // Movement from 80 s on: the end stops soon after it.
    SurveyFixture g;
    // Only columns up to 2 wiggle, and only after 80 s, so the end must fall close to that moment.
    g.Fill(450, [](double t, int c) { return c <= 2 && t > 80.0 ? 5.0f * Wiggle(t) : 0.0f; });
    const float end = g.table.FindIntervalEnd(20.0f);
    EXPECT_GT(end, 70.0f);
    EXPECT_LE(end, 81.0f);
    // A VORN-C survey without its module searches nothing.
    SurveyFixture c(VornKind::VornC);
    c.survey->m_ids.hasVornC = false;
    // The start comes back as the end, which gives an interval of no length.
    EXPECT_EQ(c.table.FindIntervalEnd(20.0f), 20.0f);
}

TEST(StationTable, HoldsAtMostAThousandStations) {
    SurveyFixture f;
    for (int i = 0; i < T::kMaxStations; ++i)
        ASSERT_TRUE(f.table.AddStationPair());
    EXPECT_EQ(f.table.StationCount(), T::kMaxStations);
    // The table posts its message and returns false, so a caller must check the result before
    // writing to a new station.
    EXPECT_FALSE(f.table.AddStationPair());
    EXPECT_EQ(f.table.StationCount(), T::kMaxStations);
    EXPECT_EQ(f.host.sink.Count(T::kTableFullCode), 1);
    // The trailing pair has no per-station entry: a swap with it moves the
    // cells and drops nothing past the arrays.
    const int lastA = f.table.Rows() - 4;
    f.table.SetRefStation(lastA / 2 - 1, true);
    f.Put(lastA, 1, 5);
    f.table.SwapStations(lastA, lastA + 2);
    EXPECT_EQ(f.Text(lastA + 2, 1), "5.00");
    // The swap clears the mark of the station that moved away, because the trailing pair has
    // nowhere to keep it. An index past the arrays simply reads as false.
    EXPECT_FALSE(f.table.IsRefStation(lastA / 2 - 1));
    EXPECT_FALSE(f.table.IsRefStation(T::kMaxStations));
}

TEST(StationTable, RefreshStartsOverOnceTheAzimuthIsForcedAndSharesDepths) {
    // The stations start at rows 2, 4 and 6. The second has a B interval only and the third an A
    // interval only, which decides where a shared depth may go.
    SurveyFixture f;
    f.Fill(60, [](double, int) { return 0.0f; });
    f.AddStation(10, 20);
    f.AddStation(-1, -1, 30, 40);
    f.AddStation(45, 50);
    f.table.SetText(5, 3, "12.50"); // only the B row of the second station
    f.table.SetText(6, 3, "7.00");  // the A row of the third
    std::vector<int> calls;
    bool axisApplied = false;
    f.table.m_applyAssemblyAxis = [&axisApplied] { axisApplied = true; };
    f.table.m_disambiguateAzimuths = [&](int row) {
        // The callback records the rows in order and forces the reference azimuth while the second
        // station is handled, as the real step may do.
        calls.push_back(row);
        if (row == 4)
            f.survey->Kestrin().m_useReferenceAzimuth = true;
    };
    f.table.RefreshStationTable(true);
    EXPECT_TRUE(axisApplied);
    // Once the azimuth is forced at row 4, the first station has been handled under the old rule,
    // so the pass begins again at row 2 and then runs to the end.
    EXPECT_EQ(calls, (std::vector<int>{2, 4, 2, 4, 6}));
    EXPECT_EQ(f.Text(4, 3), ""); // row A holds no time
    EXPECT_EQ(f.Text(7, 3), ""); // nor does row B of the third
    // An end time alone makes the B row count as holding a time, so the next refresh gives it the
    // A row's depth.
    f.Put(7, 2, 55);
    f.table.RefreshStationTable(false);
    EXPECT_EQ(f.Text(7, 3), "7.00");
    // The second refresh adds one call for each of the three stations to the five before.
    EXPECT_EQ(calls.size(), 8u); // no second start once forced
}

// --- Editing ---

TEST(StationTableEditing, ToggleSwitchesOkAndOutOnBRowsOnly) {
    SurveyFixture f;
    const int a = f.AddStation(10, 20, 30, 40);
    f.table.SetText(a + 1, 13, "OK");
    f.table.ToggleStationFlag(a + 1);
    EXPECT_EQ(f.Text(a + 1, 13), "OUT");
    EXPECT_EQ(f.table.Back(a + 1, 13), T::kYellow);
    f.table.ToggleStationFlag(a + 1);
    EXPECT_EQ(f.Text(a + 1, 13), "OK");
    EXPECT_EQ(f.table.Back(a + 1, 13), T::kGreen);
    // The flag belongs on the B row, so even an OK written on the A row is left alone.
    f.table.SetText(a, 13, "OK");
    f.table.ToggleStationFlag(a);
    EXPECT_EQ(f.Text(a, 13), "OK");
    // A REF flag comes from the mark and not from the quality, so toggling must not turn it into
    // OK or OUT.
    f.table.SetText(a + 1, 13, "REF");
    f.table.ToggleStationFlag(a + 1);
    EXPECT_EQ(f.Text(a + 1, 13), "REF");
}

TEST(StationTableEditing, SortingSinksEmptyKeysAndReadsBRowsForEmptyARows) {
    SurveyFixture f;
    f.AddStation();                 // no key
    f.AddStation(-1, -1, 300, 310); // keyed by its B row
    f.AddStation(200, 210);
    f.AddStation(); // no key
    f.AddStation(100, 110);
    f.table.SetText(2, 3, "first-empty");
    // Index 4 is the fifth station, at row 10. After the sort it is first, so the mark is expected
    // at index 0.
    f.table.SetRefStation(4, true); // travels with the station keyed 100
    f.table.SortStations(1);
    // The sorted keys are 100, 200 and 300. The last comes from a B row and shows there, on row 7,
    // and the two stations without a key follow.
    EXPECT_EQ(f.Text(2, 1), "100.00");
    EXPECT_EQ(f.Text(4, 1), "200.00");
    EXPECT_EQ(f.Text(7, 1), "300.00");
    EXPECT_EQ(f.Text(8, 3), "first-empty"); // the keyless keep their order
    EXPECT_EQ(f.Text(10, 1), "");
    EXPECT_TRUE(f.table.IsRefStation(0));
    // Depth: numbers, empty cells last.
    f.table.SetText(2, 3, "");
    f.table.SetText(8, 3, "");
    f.table.SetText(4, 3, "950.5");
    f.table.SetText(6, 3, "12");
    // Stations move as whole pairs, so the B interval at 300 s goes to the top together with its
    // depth of 12.
    f.table.SortStations(3);
    EXPECT_EQ(f.Text(2, 3), "12");
    EXPECT_EQ(f.Text(4, 3), "950.5");
}

// The switch rewrites texts, not stored seconds: 1.5 min is 90 s, and 61.0123 min is 3660.738 s,
// shown as 01:01:00.74. Going back, 3660.74 s still rounds to 61.0123.
TEST(StationTableEditing, TimeFormatSwitchRewritesTimeCellsBothWays) {
    SurveyFixture f;
    f.host.units = DisplayUnits::FromMask(UNITS_MINUTES);
    f.table.SetupStationGrid();
    const int a = f.AddStation();
    f.table.SetText(a, 1, "1.5000");
    f.table.SetText(a, 10, "61.0123");
    f.table.OnTimeFormat(true);
    EXPECT_EQ(f.Text(a, 1), "00:01:30.00");
    EXPECT_EQ(f.Text(a, 10), "01:01:00.74");
    EXPECT_EQ(f.Text(0, 1), "Interval Time [HH:MM:SS]");
    EXPECT_EQ(f.Text(1, 10), "HH:MM:SS");
    // An empty cell must stay empty; converting it would turn no time into a time.
    EXPECT_EQ(f.Text(a, 2), "");
    f.table.OnTimeFormat(false);
    // Switching the clock off returns to the program's unit, which is minutes here and not
    // seconds.
    EXPECT_EQ(f.Text(a, 1), "1.5000");
    EXPECT_EQ(f.Text(a, 10), "61.0123");
    EXPECT_EQ(f.Text(0, 1), "Interval Time [mins]");
    EXPECT_EQ(f.Text(1, 10), "min");
    EXPECT_FALSE(f.survey->m_bTimeFormatCheck);
}

TEST(StationTableEditing, TypedDepthOnVornMFillsBothRowsAndSurvivesDepthUpdates) {
    SurveyFixture f;
    const int a = f.AddStation(10, 20);
    f.Put(a, 10, 10);
    f.Put(a + 1, 10, 20);
    // The number ends at the comma, so 123 is taken and shown with two decimals. The edit is made
    // on the B row and fills both.
    f.table.CommitDepthEdit(a + 1, "123,456");
    EXPECT_EQ(f.Text(a, 3), "123.00");
    EXPECT_EQ(f.Text(a + 1, 3), "123.00");
    {
        QuietLogSetUp edit = f.host.Quietly();
        edit.Depth().loaded = true;
        edit.Depth().record.columnCount = 2;
        edit.Depth().record.rowCount = 3;
        // The matrix holds pairs of time and depth, and its depth is 500 throughout, so an update
        // that ignored the typed depth would show 500.
        edit.Depth().record.matrix = {0, 500, 15, 500, 30, 500};
        edit.Depth().record.lastTime = 30;
    }
    f.survey->UpdateAllStationDepths();
    EXPECT_EQ(f.Text(a, 3), "123.00");
    // Letters are refused: the station keeps its depth.
    EXPECT_FALSE(f.table.CommitDepthEdit(a, "abc"));
    EXPECT_EQ(f.Text(a, 3), "123.00");
    EXPECT_EQ(f.Text(a + 1, 3), "123.00");
    // A blank text is accepted, unlike letters, and empties the depth cell.
    EXPECT_TRUE(f.table.CommitDepthEdit(a, " "));
    EXPECT_EQ(f.Text(a, 3), "");
}

TEST(StationTableEditing, TypedDepthOnVornCReachesTheOtherRowOnlyWithAnInterval) {
    SurveyFixture f(VornKind::VornC);
    const int a = f.AddStation(10, 20);
    // The edited B row has no interval, but the A row has one, and so it takes the depth as well.
    f.table.CommitDepthEdit(a + 1, "50");
    EXPECT_EQ(f.Text(a + 1, 3), "50.00");
    EXPECT_EQ(f.Text(a, 3), "50.00");
    f.table.CommitDepthEdit(a, "60");
    EXPECT_EQ(f.Text(a, 3), "60.00");
    EXPECT_EQ(f.Text(a + 1, 3), "50.00"); // row B holds no interval
    // An empty depth reaches the other row only when the edited row holds a
    // time too.
    f.table.CommitDepthEdit(a + 1, "");
    EXPECT_EQ(f.Text(a, 3), "60.00");
    f.table.CommitDepthEdit(a, "");
    EXPECT_EQ(f.Text(a, 3), "");
}

TEST(StationTableEditing, ClearTableKeepsReferenceAzimuths) {
    SurveyFixture f;
    const int a = f.AddStation(10, 20, 30, 40);
    f.table.SetRefStation(a / 2 - 1, true);
    f.table.SetManualDepth(a / 2 - 1, true);
    f.table.SetRefAzimuth(a / 2 - 1, 123.0f);
    // The station is gone together with its REF and manual depth marks, while the azimuth stays at
    // its index and serves the next station marked REF there.
    f.table.OnClearTable();
    EXPECT_EQ(f.table.Rows(), 4);
    EXPECT_EQ(f.Text(2, 0), "1");
    EXPECT_EQ(f.Text(2, 1), "");
    EXPECT_FALSE(f.table.IsRefStation(0));
    EXPECT_FALSE(f.table.IsManualDepth(0));
    EXPECT_EQ(f.table.RefAzimuth(0), 123.0f);
}

TEST(StationTableEditing, DeleteIntervalLeavesTheOtherPositionAndStopTimes) {
    SurveyFixture f;
    f.Fill(60, [](double, int) { return 0.0f; });
    const int a = f.AddStation(10, 20, 30, 40);
    f.table.SetRefStation(0, true);
    f.Put(a, 10, 10);
    // The quality is set by hand so that the test can see it replaced once the station has lost
    // one of its positions.
    f.table.SetText(a, 13, "99.0");
    // Just the start and end of the given row go. The station itself, its mark, its A interval and
    // its stop time remain.
    f.table.DeleteInterval(a + 1);
    EXPECT_EQ(f.Text(a + 1, 1), "");
    EXPECT_EQ(f.Text(a, 1), "10.00");
    EXPECT_EQ(f.Text(a, 10), "10.00");
    // The station is incomplete now: its REF mark shows without a quality.
    EXPECT_EQ(f.Text(a, 13), "-");
    EXPECT_EQ(f.Text(a + 1, 13), "REF");
    EXPECT_TRUE(f.table.IsRefStation(0));
    EXPECT_EQ(f.table.GetStationPositions(a), 1);
}

// --- The numbers behind the cells ---

TEST(StationTableNumbers, DepthTextsThatHoldNoNumberReadAsNoDepth) {
    SurveyFixture f;
    f.Fill(60, [](double, int) { return 0.0f; });
    struct Case {
        const char* text;
        bool number;
        float depth;
    };
    // A depth list brings its tokens as they are; the reports have always
    // left a token without a number out and the surveys took it as 0.
    const Case cases[] = {
        {"12.345", true, 12.345f}, {"abc", false, 0.0f}, {"", false, 0.0f}, {" 7.5x", true, 7.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int a = f.AddStation(10, 20, 30, 40);
        f.table.SetText(a, T::kColDepth, c.text);
        f.table.RefreshStationTable(false); // shares the A depth with the B row
        for (int r : {a, a + 1}) {
            float depth = -1.0f;
            EXPECT_EQ(f.Text(r, T::kColDepth), c.text);
            EXPECT_EQ(f.table.Depth(r, &depth), c.number);
            // When there is no number, Depth must leave the caller's variable as it was, at -1.
            EXPECT_EQ(depth, c.number ? c.depth : -1.0f);
            EXPECT_EQ(f.table.GetIntervalRow(r).depth, c.depth);
        }
    }
    ExpectNumbersMatchTexts(f, "depths");
}

TEST(StationTableNumbers, FollowTheirTextsThroughEveryRewrite) {
    SurveyFixture f;
    f.Fill(600, [](double, int) { return 0.0f; });
    // Minutes have four decimals, so 100 s is stored as 1.6667 and reads back as 100.002 s. That
    // is why numbers are compared with the texts and not with the seconds written.
    f.host.units = DisplayUnits::FromMask(UNITS_MINUTES);
    f.table.SetupStationGrid();
    const int a = f.AddStation();
    f.table.WriteGridTime(100.0f, a, T::kColStart);
    f.table.WriteGridTime(130.0f, a, T::kColEnd);
    f.table.WriteGridTime(145.0f, a + 1, T::kColStart);
    f.table.WriteGridTime(170.0f, a + 1, T::kColEnd);
    f.table.SetText(a, T::kColStopTime, "garbage"); // reads as 0, as it always did
    // The second station has its interval on the B row and the larger depth, so the sort below
    // meets pairs filled in different ways.
    const int b = f.AddStation(-1, -1, 20, 40);
    f.table.SetText(b, T::kColDepth, "950.5");
    EXPECT_TRUE(f.table.CommitDepthEdit(a, "12.345"));
    ExpectNumbersMatchTexts(f, "written");
    f.table.UpdateStationStopTimes(a);
    ExpectNumbersMatchTexts(f, "stop times");
    f.table.SortStations(T::kColDepth);
    ExpectNumbersMatchTexts(f, "sorted");
    f.table.OnTimeFormat(true);
    ExpectNumbersMatchTexts(f, "clock");
    f.table.OnTimeFormat(false);
    ExpectNumbersMatchTexts(f, "minutes");
    // New program units: every time shows in them, its seconds kept.
    f.host.units = DisplayUnits::FromMask(UNITS_SECONDS);
    // New units do not reach the cells by themselves; this call has to follow the change, or the
    // old texts would be read in the new unit.
    f.table.OnUnitsChanged();
    ExpectNumbersMatchTexts(f, "seconds");
    f.table.DeleteStation(2);
    ExpectNumbersMatchTexts(f, "deleted");
    EXPECT_EQ(f.table.StationCount(), 1);
}

// New program units rewrite the table at once: the time headers, the stop
// time's unit and the depth unit name them, and every time cell shows the
// seconds it holds in them.
TEST(StationTableNumbers, NewUnitsRewriteTheHeadersAndEveryTime) {
    struct Case {
        int32_t mask;
        bool hms;
        const char* header;
        const char* stopUnit;
        const char* depthUnit;
        const char* start; // 100 s
    };
    // The start of 100 s is 1.6667 min, 0.027778 h or 00:01:40. As a date it is added to the log's
    // start, so 10:20:30 becomes 10:22:10.
    const Case cases[] = {
        {UNITS_MINUTES, false, "Interval Time [mins]", "min", "[m]", "1.6667"},
        {UNITS_HOURS | UNITS_FEET, false, "Interval Time [hr]", "hr", "[ft]", "0.027778"},
        {UNITS_SECONDS, true, "Interval Time [HH:MM:SS]", "HH:MM:SS", "[m]", "00:01:40.00"},
        {UNITS_ABSOLUTE_TIME, false, "Interval Time", "", "[m]", "15-06-21, 10:22:10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        SurveyFixture f;
        f.survey->m_time.logStart = CTime(2021, 6, 15, 10, 20, 30);
        f.Fill(600, [](double, int) { return 0.0f; });
        const int a = f.AddStation();
        f.table.WriteGridTime(100.0f, a, T::kColStart);
        f.table.WriteGridTime(130.0f, a, T::kColEnd);
        f.table.UpdateStationStopTimes(a);
        if (c.hms)
            f.table.OnTimeFormat(true);
        f.host.units = DisplayUnits::FromMask(c.mask);
        f.table.OnUnitsChanged();
        EXPECT_EQ(f.Text(0, T::kColStart), c.header);
        EXPECT_EQ(f.Text(0, T::kColEnd), c.header);
        EXPECT_EQ(f.Text(1, T::kColStopTime), c.stopUnit);
        EXPECT_EQ(f.Text(1, T::kColDepth), c.depthUnit);
        EXPECT_EQ(f.Text(a, T::kColStart), c.start);
        EXPECT_EQ(f.Text(a, T::kColStopTime), c.start);
        // The tolerance covers the rounding of the text: 1.6667 min stands for 100.002 s.
        EXPECT_NEAR(f.table.ReadGridTime(a, T::kColStart), 100.0f, 0.002f);
        EXPECT_NEAR(f.table.ReadGridTime(a + 1, T::kColStopTime), 130.0f, 0.002f);
        ExpectNumbersMatchTexts(f, c.header);
    }
}

// In date mode the seconds count from the log's start, so an empty text does not read as 0. Code
// that wants to know whether a time is there must look at the cell's text, not compare the number
// with 0.
TEST(StationTableNumbers, AnEmptyTimeCellReadsWhatAnEmptyTextMeansInTheMode) {
    SurveyFixture f;
    f.host.units = DisplayUnits::FromMask(UNITS_ABSOLUTE_TIME);
    f.survey->m_time.logStart = CTime(2021, 6, 15, 10, 20, 30);
    f.table.SetupStationGrid();
    const int a = f.AddStation();
    f.table.WriteGridTime(65.0f, a, T::kColStart);
    EXPECT_EQ(f.table.ReadGridTime(a, T::kColStart), 65.0f);
    EXPECT_NE(SecondsOf(f, ""), 0.0f); // an empty date reads as no date at all
    // The stop time was never written, so the row reports what an empty text gives in this mode.
    EXPECT_EQ(f.table.GetIntervalRow(a).stopTime, SecondsOf(f, ""));
    ExpectNumbersMatchTexts(f, "date mode");
}

} // namespace
