#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "datafiles/DataFileRecord.h"
#include "survey/SampleStatistics.h"

namespace {

// Rows at 0, 1, ... s with one channel holding the given values.
DataFileRecord Record(const std::vector<float>& values) {
    DataFileRecord r;
    r.columnCount = 2;
    r.rowCount = int(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        r.matrix.push_back(float(i));
        r.matrix.push_back(values[i]);
    }
    r.firstTime = 0.0f;
    r.lastTime = float(values.size() - 1);
    return r;
}

TEST(SampleStatistics, WindowsCountTheirRowsButNeverTheLast) {
    const DataFileRecord r = Record({1, 2, 3, 4, 100});
    EXPECT_DOUBLE_EQ(ChannelMean(r, 1, 0, 3), 2.5);
    EXPECT_NEAR(ChannelNoise(r, 1, 0, 3), 1.290994, 1e-6);
    // The last row lies inside the window but is the stop mark.
    EXPECT_DOUBLE_EQ(ChannelMean(r, 1, 2, 10), 3.5);
    // A window between two rows, or after the last one, counts nothing.
    EXPECT_EQ(ChannelMean(r, 1, 1.2, 1.8), 0.0);
    EXPECT_EQ(ChannelStdDev(r, 1, 1.2, 1.8, 0.0), 0.0);
    EXPECT_EQ(ChannelMean(r, 1, 7, 9), 0.0);
    // One counted row: 0 / 0.
    EXPECT_DOUBLE_EQ(ChannelMean(r, 1, 1, 1), 2.0);
    EXPECT_TRUE(std::isnan(ChannelNoise(r, 1, 1, 1)));
}

TEST(SampleStatistics, NoiseIntervalsLeaveTheirInsideOut) {
    const DataFileRecord r = Record({1, 2, 3, 4, 5, 6, 7});
    const std::vector<NoiseInterval> noise = {{1.0f, 3.0f}};
    // Rows at 1 and 3 lie on the bounds and count; the one at 2 does not.
    EXPECT_DOUBLE_EQ(ChannelMean(r, 1, 0, 4, noise), (1 + 2 + 4 + 5) / 4.0);
    EXPECT_EQ(ChannelMean(r, 1, 1.5, 2.5, noise), 0.0);
    EXPECT_TRUE(IsOutsideNoiseIntervals(noise, 3.0f));
    EXPECT_FALSE(IsOutsideNoiseIntervals(noise, 2.9f));
}

TEST(SampleStatistics, SampleLookUps) {
    const DataFileRecord r = Record({10, 20, 30, 40});
    int index = -1;
    EXPECT_EQ(*FindSampleIndex(r, 1.5f, &index), 2.0f);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(*FindSampleIndex(r, 50.0f, &index), 3.0f);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(GetSampleValue(r, -4, 1), 10.0f);
    EXPECT_EQ(GetSampleValue(r, 99, 1), 40.0f);

    // A single row, equal first and last times, and no rows at all.
    const DataFileRecord one = Record({5});
    EXPECT_EQ(*FindSampleIndex(one, 3.0f, &index), 0.0f);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(ChannelMean(one, 1, 0, 10), 0.0);
    const DataFileRecord none;
    EXPECT_EQ(FindSampleIndex(none, 1.0f, &index), nullptr);
    EXPECT_EQ(GetSampleValue(none, 0, 1), 0.0f);
    EXPECT_EQ(ChannelMean(none, 1, 0, 1), 0.0);
}

TEST(SampleStatistics, LongLogsScanFromTheEstimate) {
    std::vector<float> values(100000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i % 7);
    const DataFileRecord r = Record(values);
    EXPECT_DOUBLE_EQ(ChannelMean(r, 1, 70000, 70006), 3.0);
    int index = 0;
    FindSampleIndex(r, 54321.5f, &index);
    EXPECT_EQ(index, 54322);
}

} // namespace
