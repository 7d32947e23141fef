/*
 * Stations are found here as runs of rows in which the tool was still, and noise as bursts between
 * quiet windows. Run helpers work on a vector of flags, 0 for still and 1 for moving, and the
 * search object then filters runs and joins them using the survey's log and settings. The search
 * parameter tests follow values from the dialog into those settings and the host's stored ones.
 * The noise interval tests drive the dialog from a search or a typed time through to the list kept
 * on Done. Log rows come at 15 per second, so row 1500 is 100 s.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SurveyFixture.h"

#include "survey/StationRuns.h"
#include "survey/StationSearch.h"
#include "toolmodel/UnitTables.h"

namespace {

// Expands pairs of length and value, so {{10, 1}, {76, 0}} gives ten moving rows followed by 76
// still ones.
std::vector<float> Flags(std::initializer_list<std::pair<int, float>> spans) {
    std::vector<float> f;
    for (const auto& [count, value] : spans)
        f.insert(f.end(), size_t(count), value);
    return f;
}

TEST(StationRuns, StillRunsNeedSeventySevenRowsAndAreTrimmed) {
    // 76 still rows dropped, 77 kept as 47, a run open at the end closed.
    const auto flags = Flags({{10, 1}, {76, 0}, {5, 1}, {77, 0}, {5, 1}, {100, 0}});
    // The spans put the still rows at 10..85, 91..167 and 173..272. The first has 76 rows and
    // falls out; the others lose 15 rows at each end, so 91..167 becomes 106..152, which is 47
    // rows.
    const auto runs = FindStationRuns(flags);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (StationRun{91 + 15, 167 - 15}));
    EXPECT_EQ(runs[0].last - runs[0].first + 1, 47);
    EXPECT_EQ(runs[1], (StationRun{173 + 15, 272 - 15}));
    const auto ones = FindOneRuns(flags);
    // Runs of ones have no minimum length and are not trimmed, so even five rows count, and the
    // first run may begin at row 0.
    ASSERT_EQ(ones.size(), 3u);
    EXPECT_EQ(ones[0], (StationRun{0, 9}));
    EXPECT_EQ(ones[2], (StationRun{168, 172}));
}

// A turn is cleared from the flags when the 150 rows on each side of it are still. Otherwise its
// flags stay and split the stop in two.
TEST(StationRuns, ARotorTurnIsBridgedOnlyWhenBothSidesAreStill) {
    // Moving until 100, still 100..499 with a turn at 250..260 that moved.
    auto motion = Flags({{100, 1}, {400, 0}, {100, 1}});
    std::fill(motion.begin() + 250, motion.begin() + 261, 1.0f);
    const std::vector<StationRun> inside{{250, 260}};
    ClearBridgedRuns(motion, 10, inside);
    // Rows 100..249 and 261..410 are still, so the turn is cleared and 100..499 is a single run.
    EXPECT_EQ(FindStationRuns(motion).size(), 1u);
    // A turn 120 rows into the stop: 150 rows before it is still moving.
    auto edge = Flags({{100, 1}, {400, 0}, {100, 1}});
    std::fill(edge.begin() + 220, edge.begin() + 231, 1.0f);
    const std::vector<StationRun> atEdge{{220, 230}};
    EXPECT_EQ(ClearBridgedRuns(edge, 10, atEdge), 1);
    // The 150 rows before this turn begin at row 70, and 70..99 are moving. The turn stays, and
    // both remaining parts, 120 and 269 rows, are long enough to count.
    EXPECT_EQ(FindStationRuns(edge).size(), 2u);
}

TEST(StationRuns, RemoveRunAtAndPastTheEnd) {
    // The return value is the number of runs left. Index 3 is one past the end and removes
    // nothing; removing index 2 and then index 0 leaves just {3, 4}.
    std::vector<StationRun> runs{{1, 2}, {3, 4}, {5, 6}};
    EXPECT_EQ(RemoveRun(3, runs), 3);
    EXPECT_EQ(RemoveRun(2, runs), 2);
    EXPECT_EQ(RemoveRun(0, runs), 1);
    EXPECT_EQ(runs[0], (StationRun{3, 4}));
}

// A minimum of zero would let an interval of no length qualify, so the search returns none for it
// or for a negative one.
TEST(QuietIntervals, AMinimumTimeOfZeroOrLessFindsNothing) {
    SurveyFixture f;
    f.Fill(100, [](double, int) { return 0.0f; });
    std::vector<StationSearch::QuietInterval> c;
    const StationSearch search = f.survey->MakeStationSearch();
    EXPECT_EQ(search.FindQuietIntervals(0, 100, 0.0f, 100.0f, c), 0);
    EXPECT_EQ(search.FindQuietIntervals(0, 100, -5.0f, 100.0f, c), 0);
    // The still log gives one long interval rather than five of 20 s each.
    EXPECT_EQ(search.FindQuietIntervals(0, 100, 20.0f, 100.0f, c), 1);
    EXPECT_GE(c[0].end - c[0].start, 20.0 - 0.01);
}

TEST(StationSearch, RunsOutsideTheDepthDataOrTooShortAreDropped) {
    SurveyFixture f;
    // Still 0-100, moving 100-110, still 110-300.
    f.Fill(300, [](double t, int c) { return c == 4 && t > 100 && t < 110 ? 50.0f * Wiggle(t) : 0.0f; });
    // As times, the runs are 0-100 s, 110-300 s and 113.3-116.7 s.
    std::vector<StationRun> runs{{0, 1500}, {1650, 4500}, {1700, 1750}};
    f.survey->m_search.runMinTime = 10.0f;
    f.survey->m_opt.depthIntervalsOnly = true;
    {
        // The inner scope ends the edit before the search reads the depth record.
        QuietLogSetUp edit = f.host.Quietly();
        edit.Depth().loaded = true;
        edit.Depth().record.firstTime = 150.0f;
        edit.Depth().record.lastTime = 250.0f;
        edit.Depth().record.timeOffset = 10.0f; // depth data over 160-260 s
    }
    // The first run ends before 160 s, where the shifted depth data begins, and the third lasts
    // 3.3 s, under the 10 s minimum. The second overlaps the depth data and stays.
    EXPECT_EQ(f.survey->MakeStationSearch().FilterStationRuns(runs), 1);
    EXPECT_EQ(runs[0], (StationRun{1650, 4500})); // the VORN-M keeps it whole
    SurveyFixture c(VornKind::VornC);
    c.Fill(300, [](double, int) { return 0.0f; });
    std::vector<StationRun> clipped{{1650, 4500}};
    c.survey->m_search.timeMin = 120.0f;
    c.survey->m_search.timeMax = 200.0f;
    c.survey->MakeStationSearch().FilterStationRuns(clipped);
    // The VORN-C cuts the run to the search times: 120 s is row 1800 and 200 s is row 3000.
    EXPECT_EQ(clipped[0], (StationRun{1800, 3000}));
}

TEST(StationSearch, QuietGapsJoinTheirRuns) {
    SurveyFixture f;
    f.host.reals[14] = 20.0;
    // A gap quiet on X and Y but loud on Z (which weighs a hundredth), and a
    // gap loud on X.
    f.Fill(300, [](double t, int c) {
        if (c == 3 && t > 100 && t < 110)
            return 1000.0f * Wiggle(t);
        if (c == 1 && t > 200 && t < 210)
            return 100.0f * Wiggle(t);
        return 0.0f;
    });
    // The gaps between these runs are rows 1500..1650 and 3000..3150, exactly the loud stretches
    // at 100-110 s and 200-210 s.
    std::vector<StationRun> runs{{0, 1500}, {1650, 3000}, {3150, 4500}};
    // At a hundredth of its weight the Z wiggle of 1000 counts like 10, a tenth of the X gap's
    // 100. The first gap is joined, the second keeps its runs apart, and two runs remain.
    EXPECT_EQ(f.survey->MakeStationSearch().MergeQuietGaps(runs), 2);
    EXPECT_EQ(runs[0], (StationRun{0, 3000}));
}

// --- Search parameters ---

struct ParamFixture : SurveyFixture {
    ParamFixture() {
        Fill(1000, [](double, int) { return 0.0f; });
        // The gains differ from 1 and from each other, so a limit scaled by the wrong one, or not
        // at all, shows up in the results.
        survey->m_cal.gyroGainAverage = 2.0f;
        survey->m_cal.accelGainAverage = 4.0f;
        survey->m_search.timeMin = 100.0f;
        survey->m_search.timeMax = 900.0f;
        survey->m_options = 0;
        host.reals[14] = 20.0;
        host.reals[16] = 1.5;
    }
};

TEST(SearchParameters, OkSavesTheSettingsAndCancelNothing) {
    ParamFixture f;
    VornSearchParam shown;
    f.survey->OnSearchParameters([&shown](VornSearchParam& p) {
        // The copy is taken before the callback changes the fields, so it holds what the user
        // would see first.
        shown = p;
        p.m_minTime = 30.0f;
        p.m_maxNoise = 40.0f;
        p.m_accelMinTime = 12.0f;
        p.m_accelMaxNoise = 2.0f;
        p.m_gyroOnly = true;
        p.m_depthOnly = true;
        p.m_startText = "200";
        p.m_endText = "150"; // before the start
        return true;
    });
    EXPECT_EQ(shown.m_startText, "100.00");
    EXPECT_EQ(shown.m_endUnit, "sec");
    EXPECT_FLOAT_EQ(shown.m_maxNoise, 20.0f);
    // Limits are entered in display units and stored in the survey as raw ones: 40 / 2 * 1000 =
    // 20000 for the gyro, and 2 / 4 = 0.5 for the accelerometer.
    EXPECT_FLOAT_EQ(f.survey->m_search.gyroNoiseLimit, 40.0f / 2.0f * 1000.0f);
    EXPECT_FLOAT_EQ(f.survey->m_search.motionThreshold, 0.5f);
    EXPECT_FLOAT_EQ(f.survey->m_search.timeMin, 200.0f);
    // An end before the start is raised to the start, so the search range can be empty but never
    // reversed.
    EXPECT_FLOAT_EQ(f.survey->m_search.timeMax, 200.0f);
    EXPECT_EQ(f.host.reals[13], 30.0);
    EXPECT_EQ(f.host.reals[15], 12.0);
    // The host keeps the value as typed, 2.0, not the scaled 0.5 the survey works with.
    EXPECT_EQ(f.host.reals[16], 2.0);
    // The options started at 0, so the two ticked boxes are the only bits set.
    EXPECT_EQ(f.host.ints[11], 0x80 | 0x100);
    for (int p : {11, 13, 14, 15, 16})
        EXPECT_EQ(f.host.saves[p], 1) << p;

    ParamFixture cancel;
    cancel.survey->OnSearchParameters([](VornSearchParam& p) {
        p.m_minTime = 99.0f;
        return false;
    });
    // Returning false from the callback is Cancel: no setting is written, and the 99 typed before
    // it is dropped.
    EXPECT_TRUE(cancel.host.saves.empty());
    EXPECT_FLOAT_EQ(cancel.survey->m_search.stationMinTime, 60.0f);
}

TEST(SearchParameters, UnreadableTextsKeepTheOldTimesAndOthersAreClamped) {
    ParamFixture f;
    f.survey->m_bTimeFormatCheck = true;
    VornSearchParam p = f.survey->FillSearchParameters();
    EXPECT_EQ(p.m_startText, "00:01:40.00");
    EXPECT_EQ(p.m_startUnit, "HH:MM:SS.SS");
    p.m_startText = "abc";
    p.m_endText = "10:00:00";
    // A text that cannot be read leaves its time at 100 s. The end reads as 36000 s and is cut to
    // the log's last sample at 1000 s.
    f.survey->ApplySearchParameters(p);
    EXPECT_FLOAT_EQ(f.survey->m_search.timeMin, 100.0f);
    EXPECT_FLOAT_EQ(f.survey->m_search.timeMax, 1000.0f); // the last sample
}

// --- Noise intervals ---

TEST(NoiseIntervals, AShortBurstBetweenQuietWindowsIsFoundToWithinASecond) {
    SurveyFixture f;
    // A 3 s burst at 53-56 s on the X rate, quiet around it.
    f.Fill(120, [](double t, int c) { return c == 1 && t >= 53.0 && t < 56.0 ? 0.2f * Wiggle(t) : 0.0f; });
    f.survey->OnNoiseIntervals();
    CVornIgnoreIntervals& d = f.survey->m_noiseDialog;
    d.m_noiseWindowEdit = 5.0f;
    d.OnFindShortNoise();
    ASSERT_EQ(d.m_intervals.size(), 1u);
    EXPECT_NEAR(d.m_intervals[0].start, 53.0f, 1.0f);
    EXPECT_NEAR(d.m_intervals[0].end, 56.0f, 1.0f);
    // The three rows are the header, the interval found and one empty row for typing a new one.
    EXPECT_EQ(d.Rows(), 3);
    EXPECT_EQ(d.Text(1, 0), "1");
    // A log shorter than three windows: none, and the warning.
    SurveyFixture s;
    // Three windows of 5 s need 15 s, and this log has 14.
    s.Fill(14, [](double, int) { return 0.0f; });
    s.survey->OnNoiseIntervals();
    s.survey->m_noiseDialog.m_noiseWindowEdit = 5.0f;
    s.survey->m_noiseDialog.OnFindShortNoise();
    EXPECT_EQ(s.host.sink.Count(607), 1);
    EXPECT_EQ(s.survey->m_noiseDialog.Rows(), 2);
}

// The log holds 112 full bursts (1800 / 16 = 112.5), more than the list takes. The message must
// come once, not again for each burst left over.
TEST(NoiseIntervals, TheSearchStopsAtAHundredBurstsAndWarnsOnce) {
    SurveyFixture f;
    // A burst every 16 s: 3 s loud, the rest quiet.
    f.Fill(1800, [](double t, int c) {
        return c == 1 && std::fmod(t, 16.0) >= 7.0 && std::fmod(t, 16.0) < 10.0 ? 0.2f * Wiggle(t) : 0.0f;
    });
    CVornIgnoreIntervals& d = f.survey->m_noiseDialog;
    d.m_shortNoiseTime = 5.0f;
    d.FindShortNoiseIntervals();
    EXPECT_EQ(d.m_intervals.size(), 100u);
    EXPECT_EQ(f.host.sink.Count(CVornIgnoreIntervals::kListFullCode), 1);
}

TEST(NoiseIntervals, DoneKeepsAHundredRowsAndReadsMinutesBack) {
    SurveyFixture f;
    f.Fill(20000, [](double, int) { return 0.0f; });
    f.host.units = DisplayUnits::FromMask(UNITS_MINUTES);
    f.survey->m_bTimeFormatCheck = true; // the station table's display is not the dialog's
    f.survey->m_noiseIntervals = {{90.0f, 150.0f}};
    f.survey->OnNoiseIntervals();
    CVornIgnoreIntervals& d = f.survey->m_noiseDialog;
    // The dialog follows the program's units, minutes here, although the clock display is switched
    // on for the station table. The stored 90 s and 150 s therefore show as 1.5000 and 2.5000.
    EXPECT_EQ(d.Text(0, 1), "Start [min]");
    EXPECT_EQ(d.Text(1, 1), "1.5000");
    EXPECT_EQ(d.Text(1, 2), "2.5000");
    // A 2 picked for a new end gives 120 s; an end before the start becomes
    // the start.
    ASSERT_TRUE(d.BeginEdit(2, 1));
    SurveyTimePick pick;
    pick.ok = true;
    pick.valueText = "3";
    // With the open flag set, the picked time goes to the cell being edited in this dialog.
    f.survey->m_noiseDialogOpen = true;
    f.survey->OnTimeSelected(pick);
    ASSERT_TRUE(d.BeginEdit(2, 2));
    pick.valueText = "2";
    f.survey->OnTimeSelected(pick);
    EXPECT_EQ(d.Text(2, 2), "3.0000");
    d.OnDone();
    // The cells are converted back to seconds, so 3 min is stored as 180 s, and the empty last row
    // is not taken as an interval.
    ASSERT_EQ(f.survey->m_noiseIntervals.size(), 2u);
    EXPECT_FLOAT_EQ(f.survey->m_noiseIntervals[0].start, 90.0f);
    EXPECT_FLOAT_EQ(f.survey->m_noiseIntervals[0].end, 150.0f);
    EXPECT_FLOAT_EQ(f.survey->m_noiseIntervals[1].end, 180.0f);
    EXPECT_FALSE(f.survey->m_noiseDialogOpen);

    // 150 filled rows: the first 100 are kept.
    f.survey->m_noiseIntervals.clear();
    for (int i = 0; i < 150; ++i)
        f.survey->m_noiseIntervals.push_back({float(i * 60), float(i * 60 + 30)});
    f.survey->OnNoiseIntervals();
    d.OnDone();
    ASSERT_EQ(f.survey->m_noiseIntervals.size(), 100u);
    // The last start kept is 99 * 60 = 5940 s. The whole list fits in the 20000 s log, so the
    // missing intervals are due to the limit of a hundred, not to clamping.
    EXPECT_FLOAT_EQ(f.survey->m_noiseIntervals[99].start, 99.0f * 60.0f);
}

// The order of empty cells is the reverse of the station table's, where stations without a key
// sink to the bottom.
TEST(NoiseIntervals, SortingPutsEmptyCellsFirstAndDoubleClickDeletes) {
    SurveyFixture f;
    f.Fill(600, [](double, int) { return 0.0f; });
    f.survey->m_noiseIntervals = {{300, 310}, {100, 110}, {200, 210}};
    f.survey->OnNoiseIntervals();
    CVornIgnoreIntervals& d = f.survey->m_noiseDialog;
    d.SetText(2, 1, "");
    d.SortByColumn(1);
    EXPECT_EQ(d.Text(1, 1), "");
    EXPECT_EQ(d.Text(2, 1), "200.00");
    EXPECT_EQ(d.Text(3, 1), "300.00");
    d.DeleteRow(1);
    // Five rows become four, and the rows below move up and are numbered anew.
    EXPECT_EQ(d.Rows(), 4);
    EXPECT_EQ(d.Text(1, 1), "200.00");
    EXPECT_EQ(d.Text(2, 0), "2");
    d.OnClearTable();
    EXPECT_EQ(d.Rows(), 2);
}

} // namespace
