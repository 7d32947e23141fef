#pragma once

#include "datafiles/PlotMatrix.h"

#include <cstddef>
#include <vector>

// Per-channel envelopes of a loaded matrix: the smallest and largest value
// of every bucket of 16 rows, of 32 rows, of 64 rows and so on, so that the
// extremes of any run of rows come from a few whole buckets and at most 15
// loose rows at each end. The full view of a long file then costs a few
// look-ups per pixel column instead of a pass over every row.
//
// Built whenever the rows are loaded or filled again; a column whose values
// change later (a rescaled channel) is rebuilt on its own. The owner hears
// of both from the document. Every query is handed the matrix; one other
// than the matrix the pyramid was built from (other rows, though of the
// same counts) is scanned row by row, never looked up in stale envelopes.
class MinMaxPyramid {
public:
    static constexpr int kFirstBucketShift = 4;
    static constexpr int kFirstBucketRows = 1 << kFirstBucketShift;

    struct Range {
        float min = 0.0f;
        float max = 0.0f;
    };

    // Envelopes of every column 1 .. columnCount - 1 of the matrix.
    void Build(const PlotMatrix& matrix);
    // Envelopes of one column again after its values changed; ignored for a
    // column the pyramid was not built with.
    void RebuildColumn(const PlotMatrix& matrix, int column);
    void Clear();

    bool IsBuiltFor(const PlotMatrix& matrix) const {
        return m_data == matrix.data && m_rowCount == matrix.rowCount && m_columnCount == matrix.columnCount;
    }
    int LevelCount() const { return static_cast<int>(m_levelBuckets.size()); }

    // Smallest and largest value of a column over rows [first, end); the
    // range must be non-empty and inside the matrix the pyramid was built
    // from.
    Range Extremes(const PlotMatrix& matrix, int column, int first, int end) const;
    // The same for every column 1 .. columnCount - 1 at once, into out[0 ..
    // columnCount - 2]: one walk over the buckets and rows serves all
    // channels, whose envelopes lie side by side.
    void ExtremesOfAll(const PlotMatrix& matrix, int first, int end, Range* out) const;

private:
    // Level l holds buckets of kFirstBucketRows << l rows; a bucket covers
    // only whole rows, so a level ends before a last, partly filled bucket.
    // The ranges of one bucket for all channels lie together.
    Range* Bucket(int level, int bucket) {
        return m_ranges.data() + (m_levelStart[level] + static_cast<size_t>(bucket)) * Channels();
    }
    const Range* Bucket(int level, int bucket) const {
        return m_ranges.data() + (m_levelStart[level] + static_cast<size_t>(bucket)) * Channels();
    }
    int Channels() const { return m_columnCount - 1; }
    // Walks rows [first, end): loose rows one by one, whole buckets as
    // large as fit.
    template <typename TakeRow, typename TakeBucket>
    void Walk(int first, int end, TakeRow takeRow, TakeBucket takeBucket) const;
    void BuildCoarserLevels(int column);

    // The values the envelopes were built from (compared, never read).
    const float* m_data = nullptr;
    int m_rowCount = 0;
    int m_columnCount = 0;
    std::vector<int> m_levelBuckets;  // bucket count of each level
    std::vector<size_t> m_levelStart; // first bucket of each level, counted over all levels
    size_t m_bucketCount = 0;
    std::vector<Range> m_ranges; // bucket by bucket, each with a range per channel
};
