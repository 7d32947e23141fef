#pragma once

#include "datafiles/DataFileRecord.h"

struct PlotState;

// Read and scale operations on a loaded data file, shared by the two plot
// views and the code that works on their data. Columns count the time column
// (channel c is column c + 1); channel arguments do not. Times that leave or
// enter these functions carry the record's timeOffset. None of them reads
// outside the matrix: a record with fewer than two rows, or a row that is not
// one, gives -1 where a value is asked for.

// The matrix element; -1 when row or column is not one of the record.
float GetValue(const DataFileRecord& record, int row, int column);
// element(row) + (element(row + 1) - element(row)) x frac, plus timeOffset
// for column 0; -1 when row is below 0 or above rowCount - 2.
float InterpolateValue(const DataFileRecord& record, float frac, int row, int column);
// As InterpolateValue, with 360-degree unwrapping for columns 1 and up and the
// result wrapped into [0, 360) for columns 3 and up.
float InterpolateAngle(const DataFileRecord& record, float frac, int row, int column);
// The row at or before the time and the fraction towards the next row; -1
// (frac untouched) when the time lies beyond the data. A sample's own time
// gives the row before it with fraction 1 (row 0 with fraction 0 at the first
// sample); a time before the first sample gives row 0 and a negative
// fraction; a time just past the last sample the second-to-last row and a
// fraction above 1.
int FindRowForTime(const DataFileRecord& record, float time, float* frac);
float ValueAtTime(const DataFileRecord& record, float time, int column);
// perRow holds one value per matrix row; -1 when the time lies beyond the data.
float InterpolateArrayAtTime(const DataFileRecord& record, float time, const float* perRow);
// Over rows firstRow..lastRow (held to the record's rows); times without offset.
float ColumnMean(const DataFileRecord& record, int column, int firstRow, int lastRow);
// Sample standard deviation: sum of squared deviations / (lastRow - firstRow).
// One row divides 0 by 0: not a number, which no threshold is below.
float ColumnStdDev(const DataFileRecord& record, int column, int firstRow, int lastRow);
// ColumnStdDev of channel's column over row - halfWidth .. row + halfWidth,
// clipped to the record's rows.
float ColumnStdDevAround(const DataFileRecord& record, int row, int halfWidth, int channel);
// For every row: noise = s0 + s1 + s2 + s3 + s4 + s5 / 3 with sN the spread of
// channel N around the row (a channel the file lacks counts 0); flag 1.0 when
// the threshold is below the noise, else 0.0. Both arrays hold rowCount floats.
void ComputeMotionNoise(const DataFileRecord& record, float* flags, float* noise, int halfWidth,
                        float threshold);
// For every row: 1.0 when the threshold is below the channel's spread around
// the row, else 0.0.
void FlagNoisyRows(const DataFileRecord& record, float* flags, int halfWidth, float threshold, int channel);
// Smallest and largest value of the column over the rows the row search gives
// for the two times, both included; a window ending past the data runs to the
// last row, one starting past it gives the last row's value.
void ColumnRangeInWindow(const DataFileRecord& record, float from, float to, int column, float* minOut,
                         float* maxOut);
// value = gain x value + offset on the whole column. For a channel column the
// same goes for the record's dataMin/dataMax and the channel's shown range in
// axis and, when given, in fullState (so the full view keeps the scaling).
void ScaleChannel(DataFileRecord& record, PlotState& axis, PlotState* fullState, int column, float gain,
                  float offset);
