/*
 * Checks how the survey ties depth data to its log: adding an estimated time offset, averaging
 * depths over a window, filling station depths and zooming the time plot to a station. The tests
 * write rows straight into the fake host's log, call the survey, then read back the host, table or
 * view. FillDepth gives a straight ramp, so the mean over a run of rows is ten times their middle
 * time. The offset estimator is a lambda, which lets a test choose offset and score.
 */
#include <gtest/gtest.h>

#include "SurveyFixture.h"

#include "platform/ScriptedUiServices.h"
#include "toolmodel/UnitTables.h"

namespace {

// A depth record with one row a second from 0 to `seconds`, depth = 10 x time.
void FillDepth(FakeSurveyHost& host, int seconds) {
    QuietLogSetUp edit = host.Quietly();
    DataFileRecord& r = edit.Depth().record;
    r.Clear();
    r.columnCount = 2;
    // Both ends count: 10 seconds give 11 rows, and 0 seconds give a record of a single row.
    r.rowCount = seconds + 1;
    for (int i = 0; i <= seconds; ++i) {
        r.matrix.push_back(float(i));
        r.matrix.push_back(10.0f * float(i));
    }
    r.firstTime = 0.0f;
    r.lastTime = float(seconds);
    edit.Depth().loaded = true;
}

// The fields up to `answer` (1 Yes, 0 No) are inputs, the rest expectations. `quiet` is compared
// with the entry in syncFilesWritten, so it matters only where `applied` is true.
struct SyncCase {
    float offset;
    float score;
    bool basic;
    bool dateMatches;
    int answer;
    bool asked;
    bool applied;
    bool quiet;
    bool closed;
};

TEST(SurveyDepthSync, OffsetIsAppliedAfterTheQuestionOrTheBasicUsersChecks) {
    const SyncCase cases[] = {
        {1.0f, 2.0f, false, true, 1, false, false, false, false},  // one second: ignored
        {-1.0f, 2.0f, false, true, 1, false, false, false, false}, // either sign
        {1.01f, 2.0f, false, true, 1, true, true, false, false},   // asked, Yes
        {1.01f, 2.0f, false, true, 0, true, false, false, false},  // asked, No
        {5.0f, 2.0f, true, false, 0, false, true, true, false},    // Basic: good match
        {5.0f, 1.1f, true, true, 0, false, true, true, false},     // Basic: poor match, same date
        {5.0f, 1.1f, true, false, 0, false, false, false, true},   // Basic: poor match, other date
    };
    for (const SyncCase& c : cases) {
        ScopedScriptedUi ui;
        SurveyFixture f;
        FillDepth(f.host, 10);
        f.host.basicUser = c.basic;
        f.host.Quietly().Depth().offsetValid = c.dateMatches;
        f.host.sink.answer = c.answer;
        bool closed = false;
        f.survey->m_closeDialog = [&closed] { closed = true; };
        f.survey->m_estimateDepthTimeOffset = [&c, &f](CKestrin& k, float* score) {
            EXPECT_EQ(&k, &f.survey->Kestrin());
            *score = c.score;
            return c.offset;
        };
        // Starting from 3.0 shows that the estimate is added and does not replace the old offset:
        // 3.0 + 5.0 gives 8.0.
        f.host.Quietly().Depth().record.timeOffset = 3.0f;
        f.survey->SyncDepthData();
        const std::string label = std::to_string(c.offset) + " " + std::to_string(c.score);
        EXPECT_EQ(f.host.logs.SyncKestrin(), &f.survey->Kestrin()) << label;
        EXPECT_EQ(f.host.sink.Count(2101), c.asked ? 1 : 0) << label;
        EXPECT_FLOAT_EQ(f.host.logs.DepthRecord().timeOffset, c.applied ? 3.0f + c.offset : 3.0f) << label;
        ASSERT_EQ(f.host.syncFilesWritten.size(), c.applied ? 1u : 0u) << label;
        if (c.applied) {
            EXPECT_EQ(f.host.syncFilesWritten[0], c.quiet) << label;
            EXPECT_TRUE(f.host.view.Zoomed()) << label;
        }
        EXPECT_EQ(closed, c.closed) << label;
        const auto boxes = ui.RecordsOf(ScriptedUiServices::Kind::Message);
        ASSERT_EQ(boxes.size(), c.closed ? 1u : 0u) << label;
        if (c.closed) {
            EXPECT_EQ(boxes[0].caption, "Error");
            EXPECT_EQ(boxes[0].text, "Depth File Date doesn't match\nRequires Normal/Advanced User");
        }
    }
}

TEST(SurveyDepthSync, NothingWithoutDepthDataOrOnASynchronisedFileAndTwiceAddsTwice) {
    SurveyFixture f;
    int estimates = 0;
    f.survey->m_estimateDepthTimeOffset = [&estimates](CKestrin&, float* score) {
        ++estimates;
        *score = 2.0f;
        return 4.0f;
    };
    // A Basic user with a score of 2.0 gets the offset without a question, so no answer is
    // scripted.
    f.host.basicUser = true;
    f.survey->SyncDepthData();
    EXPECT_EQ(estimates, 0);
    FillDepth(f.host, 10);
    f.host.Quietly().Depth().synchronizedFile = true;
    f.survey->SyncDepthData();
    EXPECT_EQ(estimates, 0);
    f.host.Quietly().Depth().synchronizedFile = false;
    f.survey->SyncDepthData();
    // A repeated sync is not a no-op: each call adds the estimate of 4.0 again, giving 8.0.
    f.survey->SyncDepthData();
    EXPECT_FLOAT_EQ(f.host.logs.DepthRecord().timeOffset, 8.0f);
}

// Rows 80 to 140 hold 800 to 1400, mean 1100. A window without rows gives 0, as does one reaching
// only the last row. From -50 to 2 the depths 0, 10 and 20 give 10.
TEST(SurveyDepthMean, MeansOfTheRowsInsideTheWindow) {
    SurveyFixture f;
    FillDepth(f.host, 200);
    EXPECT_FLOAT_EQ(f.survey->DepthMean(80.0, 140.0), 1100.0f);
    EXPECT_FLOAT_EQ(f.survey->DepthMean(80.2, 80.8), 0.0f);   // between two rows
    EXPECT_FLOAT_EQ(f.survey->DepthMean(199.5, 300.0), 0.0f); // only the last row
    EXPECT_FLOAT_EQ(f.survey->DepthMean(-50.0, 2.0), 10.0f);
    // A record of one row, and a sparse record's most frequent depth.
    SurveyFixture one;
    FillDepth(one.host, 0);
    EXPECT_FLOAT_EQ(one.survey->DepthMean(0.0, 5.0), 0.0f);
    SurveyFixture sparse;
    {
        QuietLogSetUp edit = sparse.host.Quietly();
        edit.Depth().record.columnCount = 2;
        edit.Depth().record.rowCount = 6;
        // 250 occurs three times, 100 twice and 999 once, so the most frequent depth is 250.
        edit.Depth().record.matrix = {0, 100, 1, 250, 2, 250, 3, 100, 4, 250, 5, 999};
        edit.Depth().record.lastTime = 5;
        edit.Depth().loaded = true;
        edit.Depth().fewSpeedSamples = true;
    }
    EXPECT_FLOAT_EQ(sparse.survey->DepthMean(0.0, 5.0), 250.0f);
    SurveyFixture sparseC(VornKind::VornC);
    {
        QuietLogSetUp edit = sparseC.host.Quietly();
        edit.Depth().record.columnCount = 2;
        edit.Depth().record.rowCount = 6;
        edit.Depth().record.matrix = sparse.host.logs.DepthRecord().matrix;
        edit.Depth().record.lastTime = 5;
        edit.Depth().fewSpeedSamples = true;
    }
    // The VORN-C averages even with fewSpeedSamples set: (100 + 250 + 250 + 100 + 250) / 5 = 190.
    // The last row's 999 stays out.
    EXPECT_FLOAT_EQ(sparseC.survey->DepthMean(0.0, 5.0), 190.0f);
}

// The offset is subtracted from the stop times: 100 to 160 less 20 is the window 80 to 140, mean
// 1100. The third station stops 20 s later, so it gets 1300.
TEST(SurveyDepthMean, StationDepthsFromTheirStopTimesLessTheOffset) {
    SurveyFixture f;
    FillDepth(f.host, 200);
    f.host.Quietly().Depth().record.timeOffset = 20.0f;
    for (int i = 0; i < 3; ++i) {
        const int a = f.AddStation();
        f.Put(a, 10, 100 + 10 * i);
        f.Put(a + 1, 10, 160 + 10 * i);
    }
    f.Put(8, 10, 100); // the empty pair is left alone
    f.Put(9, 10, 160);
    f.survey->UpdateAllStationDepths();
    EXPECT_EQ(f.Text(2, 3), "1100.00");
    EXPECT_EQ(f.Text(3, 3), "1100.00");
    EXPECT_EQ(f.Text(6, 3), "1300.00");
    EXPECT_EQ(f.Text(8, 3), "");
    // Feet, and the VORN-C's four decimals.
    f.host.units = DisplayUnits::FromMask(UNITS_SECONDS | UNITS_FEET);
    // Given the B row, the call also rewrites the A row's depth, here 1100 / 0.3048, about 3608.92
    // ft.
    f.survey->UpdateStationDepth(3);
    EXPECT_NEAR(std::stod(f.Text(2, 3)), 1100.0 / 0.3048, 0.01);
    SurveyFixture c(VornKind::VornC);
    FillDepth(c.host, 200);
    const int a = c.AddStation();
    c.Put(a, 10, 80);
    c.Put(a + 1, 10, 140);
    c.survey->UpdateStationDepth(a);
    EXPECT_EQ(c.Text(a, 3), "1100.0000");
}

// False means hidden: for a Basic user both ends of the window, 40 and 60, are hidden and 60.5 is
// not.
TEST(SurveyDepthMean, PassWindowHidesTimesFromBasicUsersOnly) {
    SurveyFixture f;
    EXPECT_TRUE(f.survey->IsInDepthWindow(50.0));
    f.survey->m_depthWindow = {40.0f, 60.0f};
    f.host.Quietly().Depth().loaded = true;
    EXPECT_TRUE(f.survey->IsInDepthWindow(50.0));
    f.host.basicUser = true;
    EXPECT_FALSE(f.survey->IsInDepthWindow(40.0));
    EXPECT_FALSE(f.survey->IsInDepthWindow(60.0));
    EXPECT_TRUE(f.survey->IsInDepthWindow(60.5));
}

// --- Zoom ---

TEST(SurveyZoom, StationZoomSetsWindowAndRangesFromTheStation) {
    SurveyFixture f;
    // Column 1 has mean 10 over the A interval (10 to 20 s) and 20 over B (60 to 70 s).
    f.Fill(100, [](double t, int c) { return c == 1 ? (t < 50 ? 10.0f : 20.0f) : c == 2 ? 5.0f : 0.0f; });
    const int a = f.AddStation(10, 20, 60, 70);
    f.Put(a, 10, 5);
    f.Put(a + 1, 10, 75);
    // The margin is 0.005 x 1000 = 5, so column 1 is scaled from 10 - 5 to 20 + 5. Scale index i
    // belongs to matrix column i + 1.
    f.survey->m_search.gyroNoiseLimit = 1000.0f;
    f.survey->ZoomToStation(a + 1, 1); // not the number column
    EXPECT_FALSE(f.host.view.Zoomed());
    f.survey->ZoomToStation(a + 1, 0);
    // The window runs from 2 s before the first stop time, 5, to 2 s after the second, 75.
    EXPECT_FLOAT_EQ(f.host.view.WindowStart(), 3.0f);
    EXPECT_FLOAT_EQ(f.host.view.WindowEnd(), 77.0f);
    EXPECT_FLOAT_EQ(f.host.view.Shown(ViewState::Plot::Time).scaleMin[0], 5.0f);
    EXPECT_FLOAT_EQ(f.host.view.Shown(ViewState::Plot::Time).scaleMax[0], 25.0f);
    EXPECT_FLOAT_EQ(f.host.view.Shown(ViewState::Plot::Time).scaleMin[1], 0.0f);
    // Column 12 is zero throughout, so its range of -10 to 190 does not follow the data.
    EXPECT_FLOAT_EQ(f.host.view.Shown(ViewState::Plot::Time).scaleMin[11], -10.0f);
    EXPECT_FLOAT_EQ(f.host.view.Shown(ViewState::Plot::Time).scaleMax[11], 190.0f);
    EXPECT_TRUE(f.host.view.Zoomed());
    // One position only: its means +- 0.005 L.
    f.table.SetText(a + 1, 1, "");
    f.host.Quietly().Depth().loaded = true;
    f.survey->ZoomToStation(a, 0);
    EXPECT_FLOAT_EQ(f.host.view.Shown(ViewState::Plot::Time).scaleMin[0], 5.0f);
    EXPECT_FLOAT_EQ(f.host.view.Shown(ViewState::Plot::Time).scaleMax[0], 15.0f);
    // The B row's stop time still ends the window although its interval has lost its start.
    EXPECT_FLOAT_EQ(f.host.view.WindowEnd(), 77.0f);
    EXPECT_TRUE(f.host.view.Zoomed());
}

} // namespace
