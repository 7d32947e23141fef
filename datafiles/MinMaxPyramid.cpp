/*
 * Finds the smallest and largest values of plot columns over a run of rows without reading each
 * row. Build stores the range of every block of kFirstBucketRows rows, then coarser levels whose
 * buckets each join two from the level below. Extremes and ExtremesOfAll hand their run to Walk,
 * which covers it with loose rows and whole buckets, or scan the rows themselves when the pyramid
 * does not fit the matrix. The ranges are copies, so values changed in place need RebuildColumn or
 * Build before the next query.
 */
#include "datafiles/MinMaxPyramid.h"

#include <algorithm>

void MinMaxPyramid::Clear() {
    m_data = nullptr;
    m_rowCount = 0;
    m_columnCount = 0;
    m_levelBuckets.clear();
    m_levelStart.clear();
    m_bucketCount = 0;
    m_ranges.clear();
}

void MinMaxPyramid::Build(const PlotMatrix& matrix) {
    Clear();
    // Column 0 gets no ranges, so a matrix needs at least two columns. A refused matrix leaves the
    // pyramid empty.
    if (!matrix.data || matrix.rowCount <= 0 || matrix.columnCount < 2)
        return;
    m_data = matrix.data;
    m_rowCount = matrix.rowCount;
    m_columnCount = matrix.columnCount;
    // Only whole buckets are stored. Five blocks of rows give levels of 5, 2 and 1 buckets
    // starting at 0, 5 and 7, eight in all. Rows left over at the end of a level are served by a
    // finer level or read singly. Fewer rows than one block give no level.
    for (long rows = kFirstBucketRows; rows <= m_rowCount; rows *= 2) {
        m_levelStart.push_back(m_bucketCount);
        m_levelBuckets.push_back(static_cast<int>(m_rowCount / rows));
        m_bucketCount += static_cast<size_t>(m_levelBuckets.back());
    }
    // Sized once for all levels, with one range per channel side by side in each bucket; the
    // Bucket pointers used below rely on it not growing.
    m_ranges.resize(m_bucketCount * static_cast<size_t>(Channels()));
    if (m_levelBuckets.empty())
        return;

    // The finest level in one pass along the rows: the matrix is stored row
    // by row, and so are the envelopes.
    const int channels = Channels();
    for (int b = 0; b < m_levelBuckets[0]; ++b) {
        Range* bucket = Bucket(0, b);
        const float* row = matrix.data + static_cast<long>(b) * kFirstBucketRows * m_columnCount;
        // The first row seeds both ends of the range, so the loop below starts at row 1. Channel c
        // lies in matrix column c + 1.
        for (int c = 0; c < channels; ++c)
            bucket[c] = {row[c + 1], row[c + 1]};
        for (int r = 1; r < kFirstBucketRows; ++r) {
            row += m_columnCount;
            for (int c = 0; c < channels; ++c) {
                bucket[c].min = std::min(bucket[c].min, row[c + 1]);
                bucket[c].max = std::max(bucket[c].max, row[c + 1]);
            }
        }
    }
    for (size_t level = 1; level < m_levelBuckets.size(); ++level) {
        for (int b = 0; b < m_levelBuckets[level]; ++b) {
            // Bucket b joins buckets 2b and 2b + 1 of the finer level. Halving rounds down, so
            // both exist: 5 finer buckets make 2, and the fifth is not used here.
            const Range* finer = Bucket(static_cast<int>(level) - 1, 2 * b);
            const Range* next = finer + channels;
            Range* coarser = Bucket(static_cast<int>(level), b);
            for (int c = 0; c < channels; ++c)
                coarser[c] = {std::min(finer[c].min, next[c].min), std::max(finer[c].max, next[c].max)};
        }
    }
}

// Renews one column after its values changed in place, leaving the ranges of the others as they
// are. Column 0 is turned away, as it has no range.
void MinMaxPyramid::RebuildColumn(const PlotMatrix& matrix, int column) {
    if (!IsBuiltFor(matrix) || column < 1 || column >= m_columnCount || m_levelBuckets.empty())
        return;
    const int c = column - 1;
    for (int b = 0; b < m_levelBuckets[0]; ++b) {
        const int first = b * kFirstBucketRows;
        Range range{matrix.Value(first, column), matrix.Value(first, column)};
        for (int r = first + 1; r < first + kFirstBucketRows; ++r) {
            range.min = std::min(range.min, matrix.Value(r, column));
            range.max = std::max(range.max, matrix.Value(r, column));
        }
        Bucket(0, b)[c] = range;
    }
    // Comes after the finest level is complete, since each coarser level is formed from the one
    // below it.
    BuildCoarserLevels(column);
}

void MinMaxPyramid::BuildCoarserLevels(int column) {
    const int c = column - 1;
    const int channels = Channels();
    for (size_t level = 1; level < m_levelBuckets.size(); ++level) {
        for (int b = 0; b < m_levelBuckets[level]; ++b) {
            const Range* finer = Bucket(static_cast<int>(level) - 1, 2 * b);
            Bucket(static_cast<int>(level), b)[c] = {std::min(finer[c].min, finer[c + channels].min),
                                                     std::max(finer[c].max, finer[c + channels].max)};
        }
    }
}

// Gives each row of the run from first up to, but not including, end to exactly one of the two
// callbacks. It needs at least one level and an end within the built rows; both callers check for
// the level first.
template <typename TakeRow, typename TakeBucket>
void MinMaxPyramid::Walk(int first, int end, TakeRow takeRow, TakeBucket takeBucket) const {
    int pos = first;
    // Loose rows up to the first bucket edge, then the largest whole bucket
    // that starts here and ends inside the run, again and again. Bucket
    // sizes are powers of two, so alignment and index are masks and shifts:
    // this runs for every pixel column of every paint.
    const int aligned = std::min(end, (pos + kFirstBucketRows - 1) & ~(kFirstBucketRows - 1));
    for (; pos < aligned; ++pos)
        takeRow(pos);
    const int levels = LevelCount();
    while (end - pos >= kFirstBucketRows) {
        int level = 0;
        while (level + 1 < levels) {
            const int shift = kFirstBucketShift + level + 1;
            const int rows = 1 << shift;
            // A coarser bucket must start at pos, fit in the run and exist. Once one level fails
            // on alignment or length, all coarser ones do too, so the search can stop. Counted in
            // first-level blocks, a run from 2 to 8 takes the pair 2-3 and then the four 4-7.
            if ((pos & (rows - 1)) != 0 || end - pos < rows || (pos >> shift) >= m_levelBuckets[level + 1])
                break;
            ++level;
        }
        takeBucket(Bucket(level, pos >> (kFirstBucketShift + level)));
        pos += kFirstBucketRows << level;
    }
    for (; pos < end; ++pos)
        takeRow(pos);
}

MinMaxPyramid::Range MinMaxPyramid::Extremes(const PlotMatrix& matrix, int column, int first, int end) const {
    // Row first is read in any case, so it must exist; an empty run returns its value as both
    // ends. The column must be 1 or higher, because the buckets are indexed by column - 1.
    Range range{matrix.Value(first, column), matrix.Value(first, column)};
    auto takeRow = [&](int row) {
        const float v = matrix.Value(row, column);
        range.min = std::min(range.min, v);
        range.max = std::max(range.max, v);
    };
    if (!IsBuiltFor(matrix) || m_levelBuckets.empty()) {
        for (int row = first; row < end; ++row)
            takeRow(row);
        return range;
    }
    Walk(first, end, takeRow, [&](const Range* bucket) {
        range.min = std::min(range.min, bucket[column - 1].min);
        range.max = std::max(range.max, bucket[column - 1].max);
    });
    return range;
}

// Gives the ranges of all channels in one pass. The caller provides out with columnCount - 1
// entries, where out[0] belongs to column 1, and first must be an existing row.
void MinMaxPyramid::ExtremesOfAll(const PlotMatrix& matrix, int first, int end, Range* out) const {
    const int channels = matrix.columnCount - 1;
    const float* firstRow = matrix.data + static_cast<long>(first) * matrix.columnCount + 1;
    for (int c = 0; c < channels; ++c)
        out[c] = {firstRow[c], firstRow[c]};
    auto takeRow = [&](int row) {
        const float* values = matrix.data + static_cast<long>(row) * matrix.columnCount + 1;
        for (int c = 0; c < channels; ++c) {
            out[c].min = std::min(out[c].min, values[c]);
            out[c].max = std::max(out[c].max, values[c]);
        }
    };
    if (!IsBuiltFor(matrix) || m_levelBuckets.empty()) {
        for (int row = first; row < end; ++row)
            takeRow(row);
        return;
    }
    // A bucket's ranges lie in the same channel order as out, so both are indexed by c alone.
    Walk(first, end, takeRow, [&](const Range* bucket) {
        for (int c = 0; c < channels; ++c) {
            out[c].min = std::min(out[c].min, bucket[c].min);
            out[c].max = std::max(out[c].max, bucket[c].max);
        }
    });
}
