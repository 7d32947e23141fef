#include "datafiles/ViewState.h"
#include "tests/support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ViewRecorder : public ViewStateObserver {
public:
    void ViewChanged(ViewChange what) override { seen.push_back(what); }
    std::vector<ViewChange> seen;
};

// Time data 0 .. 60 s and depth data 100 .. 200 s on their clock.
void Load(LogDocument& logs) {
    {
        LogDocument::Edit edit(logs, LogChange::TimeRows);
        testrecords::FillRows(edit.Time().record, {{0, 1}, {60, 2}});
        edit.Time().loaded = true;
        edit.Time().fullStart = 0.0f;
        edit.Time().fullEnd = 60.0f;
    }
    LogDocument::Edit edit(logs, LogChange::DepthRows);
    testrecords::FillRows(edit.Depth().record, {{0, 100}, {100, 200}});
    edit.Depth().record.timeOffset = 100.0f;
    edit.Depth().loaded = true;
}

// One window for both plots, written in one place: a load shows all that is
// loaded, a zoom or a pan moves it, a synchronisation leaves it where it
// was but away from the full view, and the full view returns.
TEST(ViewStateTest, OneWindowForBothPlots) {
    LogDocument logs;
    const DisplayUnits units;
    ViewState view(logs, units);
    ViewRecorder recorder;
    ViewSubscription subscription(view, &recorder);
    Load(logs);
    EXPECT_EQ(view.WindowStart(), 0.0f);
    EXPECT_EQ(view.WindowEnd(), 200.0f);
    EXPECT_FALSE(view.Zoomed());
    EXPECT_EQ(recorder.seen, (std::vector<ViewChange>{ViewChange::Window, ViewChange::Window}));
    // Both plots' steps are chosen for the window: 10 s ticks over 200 s.
    EXPECT_EQ(view.Shown(ViewState::Plot::Time).timeStep, 10.0f);
    EXPECT_EQ(view.Shown(ViewState::Plot::Depth).timeStep, 10.0f);

    recorder.seen.clear();
    view.ShowWindow(20.0f, 30.0f, false);
    EXPECT_TRUE(view.Zoomed());
    EXPECT_EQ(view.Shown(ViewState::Plot::Time).timeStep, 10.0f); // its own kept
    EXPECT_EQ(view.Window(), (TimeWindow{20.0f, 30.0f}));
    view.ShowFullView();
    EXPECT_FALSE(view.Zoomed());
    EXPECT_EQ(view.Window(), (TimeWindow{0.0f, 200.0f}));

    // The depth data move 150 s earlier: the window stays, the full view
    // moves.
    logs.MoveDepthOnClock(-150.0f);
    EXPECT_TRUE(view.Zoomed());
    EXPECT_EQ(view.WindowStart(), 0.0f);
    EXPECT_EQ(view.FullWindow(), (TimeWindow{-50.0f, 60.0f}));

    // Data that go leave the window as it was; with none, the full view is
    // empty.
    logs.ClearDepthData();
    logs.ClearTimeData();
    EXPECT_EQ(view.WindowEnd(), 200.0f);
    EXPECT_EQ(view.FullWindow(), (TimeWindow{0.0f, 0.0f}));
    EXPECT_EQ(recorder.seen, (std::vector<ViewChange>{ViewChange::Window, ViewChange::FullView}));
}

// New units leave the window where it is and count both plots' ticks in
// them, for the window shown (a zoomed one, not the full view).
TEST(ViewStateTest, NewUnitsChooseBothPlotsStepsForTheWindowShown) {
    LogDocument logs;
    DisplayUnits units;
    ViewState view(logs, units);
    Load(logs);
    view.ShowWindow(20.0f, 30.0f, false);
    ViewRecorder recorder;
    ViewSubscription subscription(view, &recorder);
    units.timeFactor = 60.0f;
    logs.UnitsChanged();
    EXPECT_EQ(view.Window(), (TimeWindow{20.0f, 30.0f}));
    EXPECT_TRUE(view.Zoomed());
    // A sixth of a minute shown: ticks of a tenth of a minute.
    EXPECT_FLOAT_EQ(view.Shown(ViewState::Plot::Time).timeStep, 6.0f);
    EXPECT_FLOAT_EQ(view.Shown(ViewState::Plot::Depth).timeStep, 6.0f);
    // The steps changed: one notice, after the document's.
    EXPECT_EQ(recorder.seen, (std::vector<ViewChange>{ViewChange::Window}));
}

// A load's view notice reaches an observer after every part of the
// document's notice that caused it, however early the view state joined.
TEST(ViewStateTest, ALoadsViewNoticeFollowsTheDocumentsRound) {
    LogDocument logs;
    const DisplayUnits units;
    ViewState view(logs, units);
    struct Both : LogDocumentObserver, ViewStateObserver {
        void LogsChanged(LogChange what) override { seen.push_back(std::to_string(what.kind)); }
        void ViewChanged(ViewChange what) override { seen.push_back("view " + std::to_string(what.kind)); }
        std::vector<std::string> seen;
    } both;
    LogSubscription logsWatch(logs, &both);
    ViewSubscription viewWatch(view, &both);
    {
        LogDocument::Edit edit(logs, LogChange::TimeRows, LogChange::Synchronisation);
        testrecords::FillRows(edit.Time().record, {{0, 1}, {60, 2}});
        edit.Time().loaded = true;
        edit.Time().fullEnd = 60.0f;
        logs.SetTimeTitle("job.las");
    }
    EXPECT_EQ(both.seen, (std::vector<std::string>{std::to_string(LogChange::Titles),
                                                   std::to_string(LogChange::TimeRows),
                                                   std::to_string(LogChange::Synchronisation),
                                                   "view " + std::to_string(ViewChange::Window)}));
    EXPECT_EQ(view.Window(), (TimeWindow{0.0f, 60.0f}));
}

TEST(ViewStateTest, TheCursorAndTheHighlightAreToldOnce) {
    LogDocument logs;
    const DisplayUnits units;
    auto view = std::make_unique<ViewState>(logs, units);
    ViewRecorder recorder;
    auto subscription = std::make_unique<ViewSubscription>(*view, &recorder);
    EXPECT_EQ(view->CursorTime(), 1.0);
    view->SetCursor(12.5, 0);
    EXPECT_EQ(view->CursorTime(), 12.5);
    EXPECT_EQ(view->CursorSource(), 0);
    view->HighlightStation(130.0f, 150.0f);
    EXPECT_TRUE(view->StationHighlight().on);
    EXPECT_EQ(view->StationHighlight().start, 130.0f);
    EXPECT_EQ(view->StationHighlight().end, 150.0f);
    view->ClearHighlight();
    EXPECT_FALSE(view->StationHighlight().on);
    EXPECT_EQ(recorder.seen,
              (std::vector<ViewChange>{ViewChange::Cursor, ViewChange::Highlight, ViewChange::Highlight}));
    // A subscription may outlive its view state, and the state its document.
    view.reset();
    subscription.reset();
}

} // namespace
