#include "datafiles/LogDocument.h"
#include "tests/support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <memory>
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
    EXPECT_EQ(logs.time.title, "run.las");
    first.reset();
    logs.SetDepthTitle("run.dtr");
    logs.Changed(LogChange::DepthData);
    EXPECT_EQ(a.seen, (std::vector<LogChange>{LogChange::Titles}));
    EXPECT_EQ(b.seen, (std::vector<LogChange>{LogChange::Titles, LogChange::Titles, LogChange::DepthData}));
}

// A pane the process lets go after the application (and its logs) ended.
TEST(LogDocumentTest, ASubscriptionMayOutliveItsDocument) {
    LogChangeRecorder pane;
    auto logs = std::make_unique<LogDocument>();
    LogSubscription subscription(*logs, &pane);
    logs.reset();
    SUCCEED();
}

// The depth questions read record 0 with the document's depth track and
// mean speed; the tracks come from the depth plot's labels.
TEST(LogDocumentTest, DepthQueriesUseTheDocumentsTracks) {
    LogDocument logs;
    std::vector<std::vector<float>> rows;
    for (int i = 0; i <= 200; ++i)
        rows.push_back({float(i), 7.0f, 100.0f + 0.5f * float(i)});
    testrecords::FillRows(logs.DepthRecord(), rows);
    logs.DepthRecord().timeOffset = 10.0f;
    logs.depthAxis.channelLabels = {"Tension [lbs] ", "Depth [m] "};
    int tracks[3] = {};
    logs.FindDepthChannels(tracks);
    EXPECT_EQ(logs.depth.depthTrack, 1);
    EXPECT_EQ(logs.depth.tensionTrack, 0);
    EXPECT_EQ(tracks[0], 1);
    EXPECT_FLOAT_EQ(logs.DepthAtTime(20.0f), 105.0f);
    logs.ComputeMeanSpeed();
    EXPECT_FLOAT_EQ(logs.depth.meanSpeed, 0.5f);
    EXPECT_EQ(logs.depth.fewSpeedSamples, 0);
    EXPECT_EQ(logs.MotionAtTime(50.0f), 1.0f);
}

} // namespace
