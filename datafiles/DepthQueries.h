#pragma once

#include "datafiles/DataFileQueries.h"
#include "datafiles/DataFileRecord.h"

#include <string>
#include <vector>

// What the program asks of a loaded depth record: the depth at a time, the
// row at a time or a depth, whether the tool was moving, and where the
// logging passes lie. Times on the time data's clock are the record's times
// plus its timeOffset; depths are metres. A record without a depth track
// answers -1 (no row, no depth), stationary and no pass: its time column is
// never taken for depth. Row search, interpolation and statistics are the
// shared ones of datafiles/DataFileQueries.h.
namespace depthdata {

// The row where the depth track reaches depth, walking from startRow; sense
// +1 on a pass running in (depth grows with the row), -1 pulling out. -1
// when startRow is past the record.
int FindRowForDepth(const DataFileRecord& r, int depthTrack, float depth, int startRow, int sense,
                    float* frac);
float DepthAtTime(const DataFileRecord& r, int depthTrack, float time);
// 1.0 moving, -1.0 stationary: the depth over one second against a quarter
// of the mean speed.
float MotionAtTime(const DataFileRecord& r, int depthTrack, float meanSpeed, float time);

struct MeanSpeed {
    float meanSpeed = 0.1f; // depth units per second
    bool fewSamples = true; // fewer than 100 speeds behind it
};
MeanSpeed ComputeMeanSpeed(const DataFileRecord& r, int depthTrack);

// One flag per row: 1.0 where the depth's spread over row +- halfWidth
// exceeds threshold.
void FlagMovingRows(const DataFileRecord& r, int depthTrack, float* flags, int halfWidth, float threshold);
// One pass or a down and an up pass as (start, end) pairs of file times
// (no offset), earlier first; returns how many (0 without a depth track).
int FindPassIntervals(const DataFileRecord& r, int depthTrack, float* out);

} // namespace depthdata

// The depth, speed and tension tracks by their labels (the last match of
// each; -1 for none), into out[0..2].
void FindDepthChannels(const std::vector<std::string>& labels, int* out);
