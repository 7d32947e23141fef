/*
 * Keeps the minimum and maximum of each matrix column over buckets of rows, so that the extremes
 * of a long run come from a few buckets instead of every row. Each level doubles the bucket size
 * of the one before. Build fills all columns, and Extremes combines buckets with loose rows at the
 * ends, or scans the rows when there is nothing built for the matrix. The ranges are copies, so
 * after values change in place, RebuildColumn or Build must run before Extremes.
 */
#include "transfer/MinMaxPyramid.h"

#include <algorithm>

void MinMaxPyramid::Clear() {
    m_rowCount = 0;
    m_columnCount = 0;
    m_levelBuckets.clear();
    m_levelStart.clear();
    m_rangesPerColumn = 0;
    m_ranges.clear();
}

void MinMaxPyramid::Build(const PlotMatrix& matrix) {
    Clear();
    // Column 0 gets no ranges, so a matrix needs at least two columns.
    if (!matrix.data || matrix.rowCount <= 0 || matrix.columnCount < 2)
        return;
    m_rowCount = matrix.rowCount;
    m_columnCount = matrix.columnCount;
    // Only whole buckets count. If the first buckets hold 64 rows, 1000 rows give levels of 15, 7,
    // 3 and 1 buckets, starting at 0, 15, 22 and 25 in a block of 26 ranges per column.
    for (long rows = kFirstBucketRows; rows <= m_rowCount; rows *= 2) {
        m_levelStart.push_back(m_rangesPerColumn);
        m_levelBuckets.push_back(static_cast<int>(m_rowCount / rows));
        m_rangesPerColumn += static_cast<size_t>(m_levelBuckets.back());
    }
    m_ranges.resize(m_rangesPerColumn * static_cast<size_t>(m_columnCount - 1));
    // A matrix shorter than one bucket has no levels, and Extremes then reads its rows directly.
    if (m_levelBuckets.empty())
        return;

    // The finest level in one pass along the rows: the matrix is stored row
    // by row, and a pass per column would read all of it once per channel.
    const int channels = m_columnCount - 1;
    std::vector<Range> bucket(static_cast<size_t>(channels));
    for (int b = 0; b < m_levelBuckets[0]; ++b) {
        const float* row = matrix.data + static_cast<long>(b) * kFirstBucketRows * m_columnCount;
        for (int c = 0; c < channels; ++c)
            bucket[c] = {row[c + 1], row[c + 1]};
        for (int r = 1; r < kFirstBucketRows; ++r) {
            row += m_columnCount;
            for (int c = 0; c < channels; ++c) {
                bucket[c].min = std::min(bucket[c].min, row[c + 1]);
                bucket[c].max = std::max(bucket[c].max, row[c + 1]);
            }
        }
        for (int c = 0; c < channels; ++c)
            m_ranges[static_cast<size_t>(c) * m_rangesPerColumn + static_cast<size_t>(b)] = bucket[c];
    }
    for (int column = 1; column < m_columnCount; ++column)
        BuildCoarserLevels(column);
}

void MinMaxPyramid::RebuildColumn(const PlotMatrix& matrix, int column) {
    // The check for levels matters because BuildColumn reads the first level without testing that
    // it exists.
    if (!IsBuiltFor(matrix) || column < 1 || column >= m_columnCount || m_levelBuckets.empty())
        return;
    BuildColumn(matrix, column);
}

void MinMaxPyramid::BuildColumn(const PlotMatrix& matrix, int column) {
    Range* ranges = m_ranges.data() + (static_cast<size_t>(column) - 1) * m_rangesPerColumn;
    for (int b = 0; b < m_levelBuckets[0]; ++b) {
        const int first = b * kFirstBucketRows;
        Range range{matrix.Value(first, column), matrix.Value(first, column)};
        for (int r = first + 1; r < first + kFirstBucketRows; ++r) {
            range.min = std::min(range.min, matrix.Value(r, column));
            range.max = std::max(range.max, matrix.Value(r, column));
        }
        ranges[b] = range;
    }
    BuildCoarserLevels(column);
}

void MinMaxPyramid::BuildCoarserLevels(int column) {
    Range* ranges = m_ranges.data() + (static_cast<size_t>(column) - 1) * m_rangesPerColumn;
    for (size_t level = 1; level < m_levelBuckets.size(); ++level) {
        const Range* finer = ranges + m_levelStart[level - 1];
        Range* coarser = ranges + m_levelStart[level];
        // Buckets 2b and 2b+1 always exist, since the counts are rounded down. An odd last bucket
        // has no parent: of 15 finer buckets, the last is in none of the 7 coarser ones.
        for (int b = 0; b < m_levelBuckets[level]; ++b)
            coarser[b] = {std::min(finer[2 * b].min, finer[2 * b + 1].min),
                          std::max(finer[2 * b].max, finer[2 * b + 1].max)};
    }
}

MinMaxPyramid::Range MinMaxPyramid::Extremes(const PlotMatrix& matrix, int column, int first, int end) const {
    // Row `first` is read even for an empty run, so it must be a valid row; `end` must not pass
    // the row count.
    Range range{matrix.Value(first, column), matrix.Value(first, column)};
    auto takeRow = [&](int row) {
        const float v = matrix.Value(row, column);
        range.min = std::min(range.min, v);
        range.max = std::max(range.max, v);
    };
    int pos = first;
    if (IsBuiltFor(matrix) && !m_levelBuckets.empty()) {
        // Loose rows up to the first bucket edge, then the largest whole
        // bucket that starts here and ends inside the run, again and again.
        const int aligned = std::min(end, (pos + kFirstBucketRows - 1) / kFirstBucketRows * kFirstBucketRows);
        // Stops at `end` when the run finishes before the next bucket edge.
        for (; pos < aligned; ++pos)
            takeRow(pos);
        const int levels = LevelCount();
        // With 64-row buckets and 1000 rows, the run 100 to 900 takes 28 loose rows, buckets of
        // 128, 256, 256 and 128 rows, then 4 loose rows.
        while (end - pos >= kFirstBucketRows) {
            int level = 0;
            while (level + 1 < levels) {
                const int rows = kFirstBucketRows << (level + 1);
                // A larger bucket must start at `pos`, end inside the run and exist in its level.
                // Once one size fails, the larger ones need not be tried.
                if (pos % rows != 0 || end - pos < rows || pos / rows >= m_levelBuckets[level + 1])
                    break;
                ++level;
            }
            const Range& bucket = Level(column, level)[pos / (kFirstBucketRows << level)];
            range.min = std::min(range.min, bucket.min);
            range.max = std::max(range.max, bucket.max);
            pos += kFirstBucketRows << level;
        }
    }
    for (; pos < end; ++pos)
        takeRow(pos);
    return range;
}
