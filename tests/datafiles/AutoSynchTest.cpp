#include "datafiles/AutoSynch.h"

#include "datafiles/DepthFileReader.h"
#include "datafiles/DepthQueries.h"
#include "datafiles/SyncDepthLas.h"
#include "kestrin/Kestrin.h"
#include "platform/Numbers.h"
#include "platform/TextFile.h"
#include "tests/platform/TempDir.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/MergeFixtures.h"
#include "toolmodel/UnitTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Stations of irregular length with 10 s moves between them: a depth
// profile whose match with itself is sharp.
float Stations(float t) {
    static const float kLevels[] = {50, 250, 100, 300, 150, 280, 60, 200, 120, 260};
    static const float kLength[] = {380, 420, 300, 510, 350, 460, 330, 400, 440, 390};
    float start = 0;
    for (int i = 0; i < 10; ++i) {
        const float end = start + kLength[i];
        if (t < end) {
            const float previous = i == 0 ? kLevels[0] : kLevels[i - 1];
            const float into = t - start;
            return into < 10 ? previous + (kLevels[i] - previous) * into / 10 : kLevels[i];
        }
        start = end;
    }
    return kLevels[9];
}

// Time data one sample a second over tool times from..to, whose pressure
// follows the depth lag seconds earlier.
DataFileRecord PressureRecord(float from, int rows, float lag, const std::function<float(float)>& depthAt) {
    DataFileRecord r = mergefix::MakeRecord(rows, 2, [&](int row, int c) {
        const float t = from + float(row);
        return c == 0 ? t : 1.0f + depthAt(t - lag) / 10.1972f;
    });
    r.channelName[0] = "PRES";
    return r;
}

TEST(AutoSynchByPressure, FindsTheLagOfTheDepthRecord) {
    // The time data cover the depth record exactly at the true lag, where
    // the overlap is whole; every other lag loses terms.
    const DataFileRecord depth = mergefix::DepthRecord(4000, Stations);
    const DataFileRecord time = PressureRecord(137, 4000, 137, Stations);
    const PressureSynch s = AutoSynchByPressure(MakeSynchRecords(time, depth, 0), 0);
    EXPECT_FLOAT_EQ(s.Lag(), 137.0f);
}

TEST(AutoSynchByPressure, EqualSumsAndStagesWithoutOverlap) {
    // Constant pressure and depth: every lag that overlaps fully has one
    // sum; the first, the smallest lag, wins.
    const DataFileRecord depth = mergefix::DepthRecord(1000, [](float) { return 100.0f; });
    const DataFileRecord time = PressureRecord(400, 200, 0, [](float) { return 100.0f; });
    const SynchRecords r = MakeSynchRecords(time, depth, 0);
    EXPECT_FLOAT_EQ(PressureSynchStage(r, 0, -300, 300, 10, 1), -300.0f);
    // No lag of the stage overlaps: -1.
    EXPECT_FLOAT_EQ(PressureSynchStage(r, 0, 5000, 6000, 100, 10), -1.0f);

    // Records of 5 s: stage 1 tries only T0 - D1, which touches no depth
    // sample strictly inside; stage 2 searches around -1.
    const DataFileRecord shortDepth = mergefix::DepthRecord(6, [](float t) { return 10.0f + t; });
    const DataFileRecord shortTime = PressureRecord(0, 6, 2, [](float t) { return 10.0f + t; });
    const PressureSynch s = AutoSynchByPressure(MakeSynchRecords(shortTime, shortDepth, 0), 0);
    EXPECT_FLOAT_EQ(s.stage[0], -1.0f);
    EXPECT_FLOAT_EQ(s.stage[1], -1.0f);
    EXPECT_GE(s.stage[2], -21.0f);
    EXPECT_LT(s.stage[2], 19.0f);
}

TEST(ChooseMotionLag, StopsAtTheFirstScoreThatIsNotBetter) {
    struct Case {
        std::vector<double> scores; // at x0.75, x1.5, x3, x6
        double chosen;              // the multiplier whose result is kept
        size_t calls;
    } cases[] = {
        {{5, 4, 9, 9}, 0.75, 2}, {{5, 5, 9, 9}, 0.75, 2}, {{5, 6, 6, 9}, 1.5, 3},
        {{5, 6, 7, 8}, 6.0, 4},  {{5, 6, 7, 7}, 3.0, 4},
    };
    for (const Case& c : cases) {
        std::vector<double> asked;
        const MotionTrial t = ChooseMotionLag([&](double multiplier) {
            const size_t i = asked.size();
            asked.push_back(multiplier);
            return MotionTrial{float(multiplier * 100), c.scores[i]};
        });
        EXPECT_EQ(asked.size(), c.calls);
        EXPECT_FLOAT_EQ(t.lag, float(c.chosen * 100));
    }
}

// Depth that moves at 1 m/s in irregular spells and rests between them,
// at rest for its first 600 s and after 3230 s.
float Spells(float t) {
    static const float kSpell[] = {600, 250, 100, 300, 200, 120, 260, 180, 90, 310, 170, 230, 140, 280};
    float start = 0, depth = 100;
    bool moving = false;
    for (float length : kSpell) {
        if (t < start + length)
            return moving ? depth + (t - start) : depth;
        if (moving)
            depth += length;
        start += length;
        moving = !moving;
    }
    return depth;
}

TEST(EstimateDepthTimeOffset, MatchesTheToolsMotionAndReleasesTheNoise) {
    const int rows = 3000;
    const float lag = 137;
    // The tool's accelerometers shake while the string moves (as the depth
    // record tells it, lag seconds earlier) and barely at rest, alternating
    // about their mean so that a window's spread depends only on how many
    // moving samples it holds.
    // The depth record reaches 500 s beyond the time data on either side,
    // so that every lag near the true one overlaps them whole, and rests
    // where the overlap begins and ends (the sums would otherwise lean
    // toward the lag that takes in more moving samples).
    DataFileRecord depth = mergefix::DepthRecord(rows + 1000, Spells);
    depth.timeOffset = -500.0f;
    const float meanSpeed = depthdata::ComputeMeanSpeed(depth, 0).meanSpeed;
    std::vector<AGPAR> samples(rows);
    for (int i = 0; i < rows; ++i) {
        const bool moving = depthdata::MotionAtTime(depth, 0, meanSpeed, float(i) - lag) > 0;
        const double a = (moving ? 0.15 : 0.0025) * (i % 2 ? 1 : -1);
        samples[size_t(i)].acel = CARTXYZ(a, -a, 1.0 + a);
    }
    auto kestrin = std::make_unique<CKestrin>();
    kestrin->m_samples = samples.data();
    kestrin->m_sampleCount = rows;
    const DataFileRecord time =
        mergefix::MakeRecord(rows, 2, [](int row, int c) { return c == 0 ? float(row) : 0.0f; });
    float score = 0;
    EXPECT_FLOAT_EQ(EstimateDepthTimeOffset(*kestrin, time, depth, 0, &score), lag);
    EXPECT_GT(score, 0.0f);
    EXPECT_EQ(kestrin->m_acelNoise, nullptr);
    EXPECT_EQ(kestrin->m_acelNoiseClass, nullptr);

    // Fewer samples than time rows: nothing is read past them.
    kestrin->m_sampleCount = rows / 2;
    EXPECT_FLOAT_EQ(EstimateDepthTimeOffset(*kestrin, time, depth, 0, &score), 0.0f);
    EXPECT_FLOAT_EQ(score, -1000000.0f);
    EXPECT_EQ(kestrin->m_acelNoise, nullptr);
    kestrin->m_samples = nullptr;
}

TEST(RunAutoSynch, RoutesAndRefusals) {
    fakedl::RecordingSink sink;
    DataFileRecord depth = mergefix::DepthRecord(4000, Stations);
    const DataFileRecord time = PressureRecord(137, 4000, 137, Stations);
    AutoSynchInputs in;
    in.time = &time;
    in.depth = &depth;
    in.depthTrack = 0;

    // Neither channel, or the motion route without a computation object.
    for (int accel : {-1, 3}) {
        in.accelChannel = accel;
        EXPECT_FALSE(RunAutoSynch(in, sink));
        ASSERT_EQ(sink.Codes(), std::vector<int>{147});
        EXPECT_TRUE(sink.posted[0].showBox);
        sink.posted.clear();
    }
    EXPECT_EQ(depth.timeOffset, 0.0f);

    in.pressureChannel = 0;
    in.pickingPoints = true;
    EXPECT_FALSE(RunAutoSynch(in, sink));
    EXPECT_EQ(depth.timeOffset, 0.0f);
    in.pickingPoints = false;
    depth.timeOffset = 7.0f;
    EXPECT_EQ(RunAutoSynch(in, sink), std::optional<float>(130.0f));
    // The caller moves the record, through the document.
    EXPECT_EQ(depth.timeOffset, 7.0f);
    EXPECT_TRUE(sink.posted.empty());
}

TEST(SynchronizeTwoPoints, MovesTheDepthReferenceOntoTheDataReference) {
    fakedl::RecordingSink sink;
    const auto relative = [](const std::string& cell) -> std::optional<float> {
        const auto v = numbers::ParseDoubleStrict(cell);
        return v ? std::optional<float>(float(*v)) : std::nullopt;
    };
    const TwoPointResult r = SynchronizeTwoPoints("100.00", "130.00", relative, sink);
    EXPECT_TRUE(r.applied);
    EXPECT_FLOAT_EQ(r.dataReference, 100.0f);
    EXPECT_FLOAT_EQ(r.shift, -30.0f);

    struct Case {
        const char* data;
        const char* depth;
        int code;
    } cases[] = {{"", "130", 509}, {"abc", "130", 509}, {"100", "", 510}, {"100", "1x", 510}};
    for (const Case& c : cases) {
        sink.posted.clear();
        const TwoPointResult refused = SynchronizeTwoPoints(c.data, c.depth, relative, sink);
        EXPECT_FALSE(refused.applied);
        EXPECT_FLOAT_EQ(refused.shift, 0.0f);
        EXPECT_EQ(sink.Codes(), std::vector<int>{c.code});
    }
}

TEST(SaveSynchDepthFile, WritesOnlyAfterASynchronisation) {
    fakedl::RecordingSink sink;
    TempDir dir;
    DataFileRecord depth = mergefix::DepthRecord(20, [](float t) { return 100.0f + t; });
    const std::vector<std::string> labels = mergefix::DepthLabels();
    const std::string path = SyncDepthLasPath(dir.File("DEPTH.LAS"));
    int writes = 0;
    const auto write = [&] {
        ++writes;
        SyncDepthLasInput in;
        in.record = &depth;
        in.labels = &labels;
        in.depthTrack = 0;
        in.tensionTrack = 1;
        in.speedTrack = 2;
        in.fileName = "DEPTH_Synch.LAS";
        in.depthUnit = g_depthUnits[0];
        return textfile::WriteAtomically(path, BuildSyncDepthLas(in));
    };
    EXPECT_EQ(SaveSynchDepthFile(depth.timeOffset, write, sink), SaveSynchOutcome::AlreadySynchronized);
    EXPECT_EQ(sink.Codes(), std::vector<int>{514});
    EXPECT_EQ(writes, 0);

    sink.posted.clear();
    depth.timeOffset = -30.0f;
    EXPECT_EQ(SaveSynchDepthFile(depth.timeOffset, write, sink), SaveSynchOutcome::Written);
    EXPECT_TRUE(sink.posted.empty());
    // Read back by the depth reader, on the time data's clock.
    DepthFileData back;
    ASSERT_EQ(ReadDepthFile(path, DEPTH_FILE_LAS, back), DepthLoadError::None);
    EXPECT_TRUE(back.synchronizedFile);
    EXPECT_EQ(back.record.rowCount, 20);
    EXPECT_FLOAT_EQ(back.record.At(0, 0), -30.0f);
    EXPECT_EQ(SaveSynchDepthFile(
                  depth.timeOffset, [] { return false; }, sink),
              SaveSynchOutcome::Failed);
}

} // namespace
