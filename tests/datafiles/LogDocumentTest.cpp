#include "datafiles/LogDocument.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

class LogChangeRecorder : public LogDocumentObserver {
public:
    void LogsChanged(LogChange what) override { seen.push_back(what); }
    std::vector<LogChange> seen;
};

TEST(LogDocumentTest, TitlesTellEveryObserverUntilItLeaves) {
    LogDocument logs;
    LogChangeRecorder a, b;
    auto first = std::make_unique<LogSubscription>(logs, &a);
    LogSubscription second(logs, &b);
    logs.SetTimeTitle("run.las");
    EXPECT_EQ(logs.Time().title, "run.las");
    first.reset();
    logs.SetDepthTitle("run.dtr");
    { LogDocument::Edit edit(logs, LogChange::DepthRows); }
    EXPECT_EQ(a.seen, (std::vector<LogChange>{LogChange::Titles}));
    EXPECT_EQ(b.seen, (std::vector<LogChange>{LogChange::Titles, LogChange::Titles, LogChange::DepthRows}));
}

// A pane the process lets go after the application (and its logs) ended:
// its subscription leaves nothing of the gone list behind and takes nothing
// from a document made later, and no later change reaches it.
TEST(LogDocumentTest, ASubscriptionMayOutliveItsDocument) {
    LogChangeRecorder pane, later;
    auto logs = std::make_unique<LogDocument>();
    auto subscription = std::make_unique<LogSubscription>(*logs, &pane);
    logs->SetTimeTitle("run.las");
    logs.reset();
    auto next = std::make_unique<LogDocument>();
    LogSubscription laterSubscription(*next, &later);
    next->ClearTimeData();
    subscription.reset();
    { LogDocument::Edit edit(*next, LogChange::Units); }
    EXPECT_EQ(pane.seen, (std::vector<LogChange>{LogChange::Titles}));
    EXPECT_EQ(later.seen, (std::vector<LogChange>{LogChange::Titles, LogChange::TimeRows, LogChange::Units}));
}

// Each plain change says what it changed, once it is whole.
TEST(LogDocumentTest, PlainChangesSayWhatChanged) {
    LogDocument logs;
    {
        QuietLogSetUp edit(logs);
        testrecords::FillRows(edit.Time().record, {{0, 1, 10}, {1, 2, 20}, {2, 3, 30}});
        edit.Time().loaded = true;
        testrecords::FillRows(edit.Depth().record, {{0, 100}, {1, 101}});
        edit.Depth().loaded = true;
        edit.Depth().depthTrack = 0;
    }
    struct Seen : LogDocumentObserver {
        explicit Seen(LogDocument& logs) : logs(logs) {}
        void LogsChanged(LogChange what) override {
            seen.push_back(what);
            // Told only once the change is whole.
            values.push_back(what.kind == LogChange::TimeValues ? logs.Time().record.At(2, what.column)
                                                                : logs.DepthRecord().timeOffset);
        }
        LogDocument& logs;
        std::vector<LogChange> seen;
        std::vector<float> values;
    } observer(logs);
    LogSubscription subscription(logs, &observer);
    logs.ScaleTimeChannel(2, 2.0f, 1.0f);
    logs.ScaleTimeChannel(9, 2.0f, 1.0f); // no such column: nothing
    logs.MoveDepthOnClock(30.0f);
    logs.ClearDepthData();
    LogChange scaled(LogChange::TimeValues);
    scaled.column = 2;
    scaled.gain = 2.0f;
    scaled.offset = 1.0f;
    EXPECT_EQ(observer.seen, (std::vector<LogChange>{scaled, LogChange::Synchronisation, LogChange::Titles,
                                                     LogChange::DepthRows}));
    EXPECT_EQ(observer.values, (std::vector<float>{61.0f, 30.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(logs.Depth().loaded);
    EXPECT_EQ(logs.Depth().depthTrack, -1);
    EXPECT_EQ(logs.DepthRecord().rowCount, 0);
}

// The depth questions read the depth record with the document's depth track
// and mean speed.
TEST(LogDocumentTest, DepthQueriesUseTheDocumentsTracks) {
    LogDocument logs;
    std::vector<std::vector<float>> rows;
    for (int i = 0; i <= 200; ++i)
        rows.push_back({float(i), 7.0f, 100.0f + 0.5f * float(i)});
    {
        QuietLogSetUp edit(logs);
        testrecords::FillRows(edit.Depth().record, rows);
        edit.Depth().record.timeOffset = 10.0f;
        edit.Depth().depthTrack = 1;
        edit.Depth().tensionTrack = 0;
        edit.Depth().meanSpeed = 0.5f;
    }
    EXPECT_FLOAT_EQ(logs.DepthAtTime(20.0f), 105.0f);
    EXPECT_EQ(logs.MotionAtTime(50.0f), 1.0f);
    {
        QuietLogSetUp edit(logs);
        edit.Depth().depthTrack = 0;
    }
    EXPECT_FLOAT_EQ(logs.DepthAtTime(20.0f), 7.0f);
}

// A change of several steps is told once it is whole: every part once, in
// the order first made, after the outermost scope; what an observer then
// changes is told after.
TEST(LogDocumentTest, AChangeOfSeveralStepsIsToldOnceWhole) {
    LogDocument logs;
    struct Seen : LogDocumentObserver {
        explicit Seen(LogDocument& logs) : logs(logs) {}
        void LogsChanged(LogChange what) override {
            seen.push_back(what);
            titles.push_back(logs.Time().title);
            if (what == LogChange::TimeRows && !reacted) {
                reacted = true;
                logs.SetDepthTitle("follows");
            }
        }
        LogDocument& logs;
        std::vector<LogChange> seen;
        std::vector<std::string> titles;
        bool reacted = false;
    } observer(logs);
    LogSubscription subscription(logs, &observer);
    {
        LogDocument::ChangeScope outer(logs);
        logs.SetTimeTitle("half");
        {
            LogDocument::ChangeScope inner(logs);
            logs.ClearTimeData();
        }
        EXPECT_TRUE(observer.seen.empty());
        logs.SetTimeTitle("whole.las");
        LogDocument::Edit edit(logs, LogChange::TimeRows);
    }
    EXPECT_EQ(observer.seen,
              (std::vector<LogChange>{LogChange::Titles, LogChange::TimeRows, LogChange::Titles}));
    EXPECT_EQ(observer.titles, (std::vector<std::string>{"whole.las", "whole.las", "whole.las"}));
    EXPECT_EQ(logs.Depth().title, "follows");
}

// An edit names what it changes: one that names nothing does not build.
// Whoever follows the logs (the view state) hears that a change was told
// whole once every observer heard of every part of it.
TEST(LogDocumentTest, AnEditNamesItsChangeAndTheRoundEndsOnceTold) {
    static_assert(!std::is_constructible_v<LogDocument::Edit, LogDocument&>);
    static_assert(
        !std::is_constructible_v<LogDocument::Edit, LogDocument&, std::initializer_list<LogChange>>);
    static_assert(std::is_constructible_v<LogDocument::Edit, LogDocument&, LogChange, LogChange>);
    LogDocument logs;
    struct Seen : LogDocumentObserver {
        void LogsChanged(LogChange what) override {
            seen.push_back(what == LogChange::Titles ? "Titles" : "other");
        }
        void LogsSettled() override { seen.push_back("settled"); }
        std::vector<std::string> seen;
    } observer;
    LogSubscription subscription(logs, &observer);
    {
        LogDocument::Edit edit(logs, LogChange::TimeRows, LogChange::Plot);
        logs.SetTimeTitle("job.las");
    }
    logs.SetDepthTitle("depth.dtr");
    EXPECT_EQ(observer.seen,
              (std::vector<std::string>{"Titles", "other", "other", "settled", "Titles", "settled"}));
}

// The depth record written on the clock: its times take the offset, its
// start the log's; undone, both records go back where they were.
TEST(LogDocumentTest, TheDepthRecordIsRebasedAndPlacedOnTheClock) {
    LogDocument logs;
    {
        QuietLogSetUp edit(logs);
        edit.SetLogStartTime(CTime(2021, 6, 15, 10, 20, 30).GetTime());
        testrecords::FillRows(edit.Depth().record, {{0, 100}, {10, 110}});
        edit.Depth().loaded = true;
    }
    logs.MoveDepthOnClock(-40.0f);
    LogChangeRecorder recorder;
    LogSubscription subscription(logs, &recorder);
    logs.RebaseDepthOnClock("/data/run_Synch.LAS", "run_Synch.LAS");
    const DataFileRecord& depth = logs.DepthRecord();
    EXPECT_EQ(depth.timeOffset, 0.0f);
    EXPECT_EQ(depth.At(1, 0), -30.0f);
    EXPECT_EQ(depth.firstTime, -40.0f);
    EXPECT_EQ(depth.lastTime, -30.0f);
    EXPECT_EQ(depth.startTime.GetTime(), logs.LogStartTime());
    EXPECT_EQ(logs.Depth().filePath, "/data/run_Synch.LAS");
    EXPECT_EQ(logs.Depth().title, "run_Synch.LAS");
    EXPECT_EQ(recorder.seen, (std::vector<LogChange>{LogChange::Synchronisation, LogChange::Titles}));

    {
        QuietLogSetUp edit(logs);
        edit.Time().record.timeOffset = 5.0f;
    }
    logs.PlaceOnClock(0.0f, 12.0f);
    EXPECT_EQ(logs.Time().record.timeOffset, 0.0f);
    EXPECT_EQ(depth.timeOffset, 12.0f);
    EXPECT_EQ(recorder.seen.back(), LogChange(LogChange::Synchronisation));
    EXPECT_EQ(logs.StartTimeParts(), (std::array<uint8_t, 6>{10, 20, 30, 15, 6, 21}));
}

} // namespace
