/*
 * Builds small records in memory and checks the queries on them against values worked out by hand.
 * Fill sets the counts, matrix, time range and sorted flag directly, so no file is read. The time
 * tests turn on FindRowForTime, which gives the lower row of a pair and the fraction between the
 * two, or -1 for no row. Column 0 holds the time, so channel arrays such as dataMin begin with
 * column 1.
 */
#include "datafiles/DataFileQueries.h"
#include "datafiles/PlotState.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A record from rows of time then channel values.
void Fill(DataFileRecord& record, const std::vector<std::vector<float>>& rows) {
    // Needs at least one row, and every row as wide as the first, because the column count comes
    // from that one alone.
    record.columnCount = int(rows.front().size());
    record.rowCount = int(rows.size());
    record.matrix.clear();
    bool nonDecreasing = true;
    for (size_t r = 0; r < rows.size(); ++r) {
        record.matrix.insert(record.matrix.end(), rows[r].begin(), rows[r].end());
        // One step back in time clears the flag; equal neighbours keep it set.
        if (r > 0 && rows[r][0] < rows[r - 1][0])
            nonDecreasing = false;
    }
    record.firstTime = rows.front()[0];
    record.lastTime = rows.front()[0];
    for (const auto& row : rows) {
        record.firstTime = std::min(record.firstTime, row[0]);
        record.lastTime = std::max(record.lastTime, row[0]);
    }
    record.timesNonDecreasing = nonDecreasing;
    record.loaded = true;
}

// Seconds, bar, degC: the small text file after loading.
void FillSmall(DataFileRecord& record) {
    Fill(record, {{0, 2.026779f, 0}, {30, 3.040308f, 100}, {60, 2.026779f, 50}});
}

TEST(DataFileQueries, RowSearchAndInterpolation) {
    DataFileRecord record;
    FillSmall(record);
    // 45 lies halfway from 30 to 60, so the value lies halfway from 100 to 50.
    EXPECT_FLOAT_EQ(ValueAtTime(record, 45, 2), 75);
    EXPECT_FLOAT_EQ(ValueAtTime(record, 75, 2), 25); // past the last sample: extrapolated
    EXPECT_FLOAT_EQ(ValueAtTime(record, 500, 2), -1);
    EXPECT_FLOAT_EQ(ValueAtTime(record, 0, 0), 0);

    float frac = -7;
    // A time on an inner sample is found as the end of the pair before it: row 0 with fraction 1,
    // not row 1 with 0.
    EXPECT_EQ(FindRowForTime(record, 30, &frac), 0);
    EXPECT_FLOAT_EQ(frac, 1);
    EXPECT_EQ(FindRowForTime(record, 0, &frac), 0);
    EXPECT_FLOAT_EQ(frac, 0);
    EXPECT_EQ(FindRowForTime(record, -15, &frac), 0);
    EXPECT_FLOAT_EQ(frac, -0.5f);
    // A recognisable value shows that frac is left alone when no row is found.
    frac = -7;
    EXPECT_EQ(FindRowForTime(record, 500, &frac), -1);
    EXPECT_FLOAT_EQ(frac, -7);

    // The offset moves every time in and out.
    record.timeOffset = 100;
    // 145 less the offset is 45. The time column gets the offset added back, while GetValue
    // returns the stored 30.
    EXPECT_FLOAT_EQ(ValueAtTime(record, 145, 2), 75);
    EXPECT_FLOAT_EQ(ValueAtTime(record, 145, 0), 145);
    EXPECT_FLOAT_EQ(GetValue(record, 1, 0), 30);

    // Row 2 is the last one, with no row after it to interpolate towards.
    EXPECT_FLOAT_EQ(InterpolateValue(record, 0.5f, -1, 1), -1);
    EXPECT_FLOAT_EQ(InterpolateValue(record, 0.5f, 2, 1), -1);
    EXPECT_FLOAT_EQ(GetValue(record, 3, 1), -1);

    const std::vector<float> perRow = {10, 20, 40};
    // Stored time 45 is halfway between rows 1 and 2, so 20 and 40 give 30.
    EXPECT_FLOAT_EQ(InterpolateArrayAtTime(record, 145, perRow.data()), 30);
    EXPECT_FLOAT_EQ(InterpolateArrayAtTime(record, 10000, perRow.data()), -1);
}

TEST(DataFileQueries, TooFewRowsOrAZeroSpanReadNothingOutside) {
    DataFileRecord record;
    Fill(record, {{5, 1}});
    float frac = 0;
    EXPECT_EQ(FindRowForTime(record, 5, &frac), -1);
    EXPECT_FLOAT_EQ(ValueAtTime(record, 5, 1), -1);

    // Every row at one time: no division that overflows the row guess.
    Fill(record, {{5, 1}, {5, 3}, {5, 5}});
    for (float time : {4.0f, 5.0f, 6.0f, 1e30f, -1e30f, NAN}) {
        const int row = FindRowForTime(record, time, &frac);
        // Row 1 is the highest answer allowed, because interpolation needs the row after it as
        // well.
        EXPECT_TRUE(row == -1 || (row >= 0 && row <= 1)) << time;
    }
    EXPECT_EQ(FindRowForTime(record, 5, &frac), 0);
    EXPECT_FLOAT_EQ(frac, 0);
}

TEST(DataFileQueries, AnglesUnwrapAndWrap) {
    DataFileRecord record;
    Fill(record, {{0, 350, 350, 350, 10}, {1, 10, 10, 10, 350}});
    // From 350 to 10 the short way is +20, and a quarter of it gives 355. Column 1 wraps that to
    // -5, column 3 keeps 355, and column 0 is the time, interpolated plainly.
    EXPECT_FLOAT_EQ(InterpolateAngle(record, 0.25f, 0, 1), -5);
    EXPECT_FLOAT_EQ(InterpolateAngle(record, 0.25f, 0, 3), 355);
    EXPECT_FLOAT_EQ(InterpolateAngle(record, 0.25f, 0, 4), 5);
    EXPECT_FLOAT_EQ(InterpolateAngle(record, 0.5f, 0, 0), 0.5f);

    // A wild value takes its turns off at once instead of one by one.
    Fill(record, {{0, 1e30f, 0, 0}, {1, 0, 0, 0}});
    // Near 1e30 neighbouring floats lie much further apart than 360, so subtracting single turns
    // would never change the value.
    EXPECT_LE(InterpolateAngle(record, 0.5f, 0, 1), 180.0f);
}

TEST(DataFileQueries, Statistics) {
    DataFileRecord record;
    Fill(record, {{0, 1, 9}, {1, 2, 9}, {2, 3, 9}, {3, 4, 9}});
    EXPECT_FLOAT_EQ(ColumnMean(record, 1, 0, 3), 2.5f);
    // The squared deviations sum to 5 and are divided by 3, one less than the row count.
    EXPECT_NEAR(ColumnStdDev(record, 1, 0, 3), 1.290994f, 1e-6);
    EXPECT_FLOAT_EQ(ColumnStdDevAround(record, 0, 1, 0), std::sqrt(0.5f)); // rows 0..1
    EXPECT_TRUE(std::isnan(ColumnStdDevAround(record, 2, 0, 0)));

    std::vector<float> flags(4, -1), noise(4, -1);
    FlagNoisyRows(record, flags.data(), 1, 0.6f, 0);
    // The end rows see two rows and get about 0.707, the inner ones see three and get 1, all above
    // 0.6.
    EXPECT_EQ(flags, (std::vector<float>{1, 1, 1, 1}));
    FlagNoisyRows(record, flags.data(), 0, -1, 0); // not a number is never above
    EXPECT_EQ(flags, (std::vector<float>{0, 0, 0, 0}));

    // Two channels: the missing four count 0, and only s5 is divided by 3.
    ComputeMotionNoise(record, flags.data(), noise.data(), 1, 0.75f);
    EXPECT_FLOAT_EQ(noise[0], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(noise[1], 1.0f);
    EXPECT_EQ(flags, (std::vector<float>{0, 1, 1, 0}));

    Fill(record, {{0, 1, 1, 1, 1, 1, 1}, {1, 3, 3, 3, 3, 3, 3}});
    ComputeMotionNoise(record, flags.data(), noise.data(), 1, 0);
    // Each channel deviates by sqrt(2); five count in full and the sixth by a third.
    EXPECT_FLOAT_EQ(noise[0], 5 * std::sqrt(2.0f) + std::sqrt(2.0f) / 3);
}

TEST(DataFileQueries, RangeInWindowStaysInsideTheRecord) {
    DataFileRecord record;
    Fill(record, {{0, 5}, {10, -2}, {20, 7}, {30, 1}});
    float low = 0, high = 0;
    ColumnRangeInWindow(record, 10, 20, 1, &low, &high); // rows 0..1
    // Time 10 finds row 0 and time 20 finds row 1, so the 7 stored at 20 is left out.
    EXPECT_FLOAT_EQ(low, -2);
    EXPECT_FLOAT_EQ(high, 5);
    ColumnRangeInWindow(record, 15, 1000, 1, &low, &high); // no row for the end: to the last
    EXPECT_FLOAT_EQ(low, -2);
    EXPECT_FLOAT_EQ(high, 7);
    ColumnRangeInWindow(record, 1000, 2000, 1, &low, &high); // nothing in the window
    EXPECT_FLOAT_EQ(low, 1);
    EXPECT_FLOAT_EQ(high, 1);
}

TEST(DataFileQueries, ScaleChannelCarriesTheRangesAlong) {
    DataFileRecord record;
    Fill(record, {{1, 10}, {2, 20}});
    record.dataMin[0] = 10;
    record.dataMax[0] = 20;
    PlotState axis, full;
    axis.scaleMin[0] = 9;
    axis.scaleMax[0] = 21;
    ScaleChannel(record, axis, &full, 1, -2, 1);
    // 20 * -2 + 1 is -39; the ranges go through the same gain and offset.
    EXPECT_FLOAT_EQ(record.At(1, 1), -39);
    EXPECT_FLOAT_EQ(record.dataMin[0], -19);
    EXPECT_FLOAT_EQ(axis.scaleMin[0], -17); // a negative gain leaves min above max
    EXPECT_FLOAT_EQ(axis.scaleMax[0], -41);
    EXPECT_FLOAT_EQ(full.scaleMax[0], -41);

    ScaleChannel(record, axis, &full, 0, 60, 0);
    EXPECT_FLOAT_EQ(record.At(1, 0), 120);
    EXPECT_FLOAT_EQ(axis.scaleMin[0], -17);
}

// The galloping search must land on the row the one-row walk lands on.
TEST(DataFileQueries, GallopFindsTheRowOfTheWalk) {
    std::mt19937 random(7);
    const std::vector<std::vector<float>> timeSets = {
        {0, 0, 0, 1, 1, 1, 1, 2, 2, 5, 5, 5, 5, 5, 9, 9},
        {0, 0.1f, 0.2f, 5, 5.5f, 6, 40, 41, 41, 41, 100, 100.5f, 200, 200, 200, 1000},
        {3, 3, 3, 3, 3, 3, 3, 4},
    };
    for (const auto& times : timeSets) {
        std::vector<std::vector<float>> rows;
        for (float t : times)
            rows.push_back({t, t * 2});
        DataFileRecord walked, galloped;
        Fill(walked, rows);
        Fill(galloped, rows);
        ASSERT_TRUE(galloped.timesNonDecreasing);
        // Clearing the flag sends this record down the one-row walk; otherwise both records would
        // be searched the same way.
        walked.timesNonDecreasing = false;
        // The sample times are probed too, because repeated times are where two searches could
        // settle on different rows.
        std::vector<float> probes(times.begin(), times.end());
        std::uniform_real_distribution<float> spread(times.front() - 5, times.back() + 5);
        for (int i = 0; i < 300; ++i)
            probes.push_back(spread(random));
        for (float time : probes) {
            float f1 = 0, f2 = 0;
            ASSERT_EQ(FindRowForTime(walked, time, &f1), FindRowForTime(galloped, time, &f2)) << time;
            EXPECT_EQ(f1, f2) << time;
        }
    }
}

} // namespace
