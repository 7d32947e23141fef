#pragma once

#include <span>

struct DataFileRecord;

// One span of log time the operator marked as noise: samples strictly inside
// it stay out of the statistics of the tool whose log keeps such a list.
struct NoiseInterval {
    float start = 0.0f;
    float end = 0.0f;
};
// True when the time lies strictly inside none of the intervals.
bool IsOutsideNoiseIntervals(std::span<const NoiseInterval> intervals, float time);

// Statistics of one channel of a loaded survey log over a time window, and
// the sample look-ups under them. `column` is a matrix column (1 = the first
// channel). They are recomputed on every call, so each starts from an
// interpolated row estimate and costs only the rows of its window; the last
// row of the matrix is a stop mark that no window counts.
//
// `noise` lists the intervals to leave out (empty: every row counts).

// The matrix value at (row, column), the row held within the matrix; 0 for
// an empty matrix.
float GetSampleValue(const DataFileRecord& record, int row, int column);
// The first row whose time is at or after `time` (the last row when none
// is); its index into *index. Null, index 0, for an empty matrix.
const float* FindSampleIndex(const DataFileRecord& record, float time, int* index);
// Mean over [t0, t1]; 0 when no row counts.
double ChannelMean(const DataFileRecord& record, int column, double t0, double t1,
                   std::span<const NoiseInterval> noise = {});
// Sample standard deviation (divisor n - 1) over [t0, t1] around `mean`; 0
// when no row counts, not a number when one row does.
double ChannelStdDev(const DataFileRecord& record, int column, double t0, double t1, double mean,
                     std::span<const NoiseInterval> noise = {});
// The standard deviation around the window's own mean.
double ChannelNoise(const DataFileRecord& record, int column, double t0, double t1,
                    std::span<const NoiseInterval> noise = {});
// Population standard deviation (divisor n) over the rows of [t0, t1],
// every row counted, around `mean`; 0 when the window holds no row.
double WindowStdDev(const DataFileRecord& record, int column, double t0, double t1, double mean);
