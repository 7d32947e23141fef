/*
 * Checks the minimum and maximum that a MinMaxPyramid returns for runs of rows against a plain
 * scan of the same rows. RandomMatrix makes repeatable data from a seed, Scan gives the reference,
 * and ExpectAllRangesMatch compares the two over fixed and random runs. The tests build the
 * pyramid, then change the values or pass another matrix, and compare again. Equality is exact
 * because both sides pick values out of the matrix and compute none.
 */
#include "datafiles/MinMaxPyramid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// matrix points into data's buffer. Returning or moving a Fixture keeps that buffer, but a copy's
// matrix would still point at the original's data.
struct Fixture {
    std::vector<float> data;
    PlotMatrix matrix;
};

Fixture RandomMatrix(int rows, int columns, unsigned seed) {
    Fixture f;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    f.data.resize(static_cast<size_t>(rows) * columns);
    for (int r = 0; r < rows; ++r) {
        // Column 0 holds the row number, as a time column would; the comparisons run on the
        // columns from 1 up.
        f.data[static_cast<size_t>(r) * columns] = static_cast<float>(r);
        for (int c = 1; c < columns; ++c)
            f.data[static_cast<size_t>(r) * columns + c] = value(random);
    }
    f.matrix = {f.data.data(), rows, columns, 0.0f, true};
    return f;
}

MinMaxPyramid::Range Scan(const PlotMatrix& m, int column, int first, int end) {
    // The first row seeds both ends, so the run must hold at least one row; end is exclusive.
    MinMaxPyramid::Range r{m.Value(first, column), m.Value(first, column)};
    for (int row = first; row < end; ++row) {
        r.min = std::min(r.min, m.Value(row, column));
        r.max = std::max(r.max, m.Value(row, column));
    }
    return r;
}

void ExpectAllRangesMatch(const MinMaxPyramid& pyramid, const PlotMatrix& m, int column, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> row(0, m.rowCount - 1);
    // Runs that fill whole blocks of 16 rows, lie inside one, or cross an edge: 15..17 takes one
    // row on either side of row 16.
    std::vector<std::pair<int, int>> runs = {
        {0, m.rowCount}, {0, 1},  {0, 16},  {16, 32},
        {15, 17},        {1, 15}, {31, 97}, {m.rowCount - 1, m.rowCount}};
    for (int i = 0; i < 2000; ++i) {
        int a = row(random);
        int b = row(random);
        if (a > b)
            std::swap(a, b);
        // With b + 1 as the exclusive end, a == b gives a run of one row and the last row can be
        // reached.
        runs.push_back({a, b + 1});
    }
    for (const auto& [first, end] : runs) {
        // The fixed runs do not all fit a small matrix: with one row, 0..16 and 1..15 are dropped
        // and 0..1 stays.
        if (first >= end || end > m.rowCount)
            continue;
        const MinMaxPyramid::Range got = pyramid.Extremes(m, column, first, end);
        const MinMaxPyramid::Range want = Scan(m, column, first, end);
        ASSERT_EQ(got.min, want.min) << "rows " << first << ".." << end;
        ASSERT_EQ(got.max, want.max) << "rows " << first << ".." << end;
    }
}

TEST(MinMaxPyramidTest, ExtremesOfAnyRunEqualAScanOfItsRows) {
    // Row counts around the bucket sizes: none, one partial, odd tails.
    for (int rows : {1, 15, 16, 17, 64, 1000, 4111}) {
        SCOPED_TRACE(rows);
        Fixture f = RandomMatrix(rows, 4, static_cast<unsigned>(rows));
        MinMaxPyramid pyramid;
        pyramid.Build(f.matrix);
        ASSERT_TRUE(pyramid.IsBuiltFor(f.matrix));
        for (int column = 1; column < 4; ++column)
            ExpectAllRangesMatch(pyramid, f.matrix, column, static_cast<unsigned>(column));
    }
}

TEST(MinMaxPyramidTest, ARescaledColumnIsRebuiltOnItsOwn) {
    Fixture f = RandomMatrix(3000, 3, 7);
    MinMaxPyramid pyramid;
    pyramid.Build(f.matrix);
    // Values within -1000..1000 become 2000..8000, so no maximum from before the change can pass
    // for one after it.
    for (int r = 0; r < f.matrix.rowCount; ++r)
        f.data[static_cast<size_t>(r) * 3 + 2] = f.data[static_cast<size_t>(r) * 3 + 2] * -3.0f + 5000.0f;
    // Before the rebuild the envelopes are stale; after it they match again.
    EXPECT_NE(pyramid.Extremes(f.matrix, 2, 0, 3000).max, Scan(f.matrix, 2, 0, 3000).max);
    pyramid.RebuildColumn(f.matrix, 2);
    ExpectAllRangesMatch(pyramid, f.matrix, 2, 11);
    // Column 1 kept its values, so this shows that rebuilding column 2 left its neighbour's
    // envelopes alone.
    ExpectAllRangesMatch(pyramid, f.matrix, 1, 12);
}

TEST(MinMaxPyramidTest, AnotherMatrixIsScannedNotLookedUp) {
    // Of other counts, and of the same counts (a record filled again).
    for (int rows : {2500, 2000}) {
        SCOPED_TRACE(rows);
        Fixture built = RandomMatrix(2000, 3, 1);
        // With 2000 rows the two matrices agree in their counts and differ in data pointer and
        // values, so comparing counts is not enough to tell them apart.
        Fixture other = RandomMatrix(rows, 3, 2);
        MinMaxPyramid pyramid;
        pyramid.Build(built.matrix);
        EXPECT_FALSE(pyramid.IsBuiltFor(other.matrix));
        ExpectAllRangesMatch(pyramid, other.matrix, 1, 3);
        pyramid.RebuildColumn(other.matrix, 1); // ignored: not the matrix it was built from
        // The ignored rebuild must not have put the other matrix's values into the envelopes of
        // the first.
        ExpectAllRangesMatch(pyramid, built.matrix, 1, 4);
    }
}

} // namespace
