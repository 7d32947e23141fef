#include "datafiles/DataFileQueries.h"

#include "datafiles/PlotState.h"

#include <algorithm>
#include <cmath>

namespace {

bool HasRow(const DataFileRecord& record, int row) {
    return row >= 0 && row < record.rowCount;
}

bool HasColumn(const DataFileRecord& record, int column) {
    return column >= 0 && column < record.columnCount;
}

// The first row from `from` on whose time is not below the time, or the last
// row when none is. Times never fall from one row to the next: the search
// gallops from `from` and then halves the span it jumped over, which finds
// the row the one-row walk would stop at.
int GallopForward(const DataFileRecord& record, int from, float time) {
    const int last = record.rowCount - 1;
    int low = from; // time of low is below the time
    int step = 1;
    int high = from;
    for (;;) {
        high = low + step > last ? last : low + step;
        if (!(record.TimeAt(high) < time) || high == last)
            break;
        low = high;
        step *= 2;
    }
    if (record.TimeAt(high) < time)
        return last;
    // time(low) < time <= time(high): the first row in (low, high] not below it.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (record.TimeAt(middle) < time)
            low = middle;
        else
            high = middle;
    }
    return high;
}

// The last row at or before `from` whose time is not above the time, or row 0.
int GallopBackward(const DataFileRecord& record, int from, float time) {
    int high = from; // time is below the time of high
    int step = 1;
    int low = from;
    for (;;) {
        low = high - step < 0 ? 0 : high - step;
        if (!(time < record.TimeAt(low)) || low == 0)
            break;
        high = low;
        step *= 2;
    }
    if (time < record.TimeAt(low))
        return 0;
    // time(low) <= time < time(high): the last row in [low, high) not above it.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (time < record.TimeAt(middle))
            high = middle;
        else
            low = middle;
    }
    return low;
}

} // namespace

float GetValue(const DataFileRecord& record, int row, int column) {
    if (!HasRow(record, row) || !HasColumn(record, column))
        return -1.0f;
    return record.At(row, column);
}

float InterpolateValue(const DataFileRecord& record, float frac, int row, int column) {
    if (row < 0 || row > record.rowCount - 2 || !HasColumn(record, column))
        return -1.0f;
    const float b = record.At(row, column);
    const float a = record.At(row + 1, column);
    float value = b + (a - b) * frac;
    if (column == 0)
        value += record.timeOffset;
    return value;
}

float InterpolateAngle(const DataFileRecord& record, float frac, int row, int column) {
    if (row < 0 || row > record.rowCount - 2 || !HasColumn(record, column))
        return -1.0f;
    float a = record.At(row + 1, column);
    float b = record.At(row, column);
    if (column >= 1) {
        // Whole turns are taken off at once: a wild value from a file must
        // not turn this into a long loop of 360-degree steps.
        if (a < b && b - a > 180.0f) {
            const double turns = std::max(1.0, std::ceil((double(b) - a - 180.0) / 360.0));
            b = float(double(b) - 360.0 * turns);
        } else if (a >= b && a - b > 180.0f) {
            const double turns = std::max(1.0, std::ceil((double(a) - b - 180.0) / 360.0));
            a = float(double(a) - 360.0 * turns);
        }
    }
    float value = b + (a - b) * frac;
    if (column == 0)
        value += record.timeOffset;
    if (column >= 3 && std::isfinite(value)) {
        double wrapped = std::fmod(double(value), 360.0);
        if (wrapped < 0)
            wrapped += 360.0;
        value = float(wrapped);
        if (value >= 360.0f)
            value = 0.0f;
    }
    return value;
}

int FindRowForTime(const DataFileRecord& record, float time, float* frac) {
    const int rows = record.rowCount;
    if (rows < 2 || record.columnCount < 1)
        return -1;
    const double first = double(record.firstTime) + record.timeOffset;
    const double last = double(record.lastTime) + record.timeOffset;
    // The guess is made in double and held to the rows before it becomes an
    // int: a zero span or a time far away must not overflow the conversion.
    double guess = std::floor((double(time) - first) / (last - first) * rows) - 5.0;
    if (std::isnan(guess) || guess < 0.0)
        guess = 0.0;
    if (guess >= rows)
        return -1;
    int row = int(guess);

    const float guessed = record.TimeAt(row);
    if (time > guessed) {
        if (record.timesNonDecreasing) {
            row = GallopForward(record, row, time);
        } else {
            while (record.TimeAt(row) < time && row < rows - 1)
                ++row;
        }
        --row;
    } else if (time == guessed) {
        --row;
    } else {
        if (record.timesNonDecreasing) {
            row = GallopBackward(record, row, time);
        } else {
            while (time < record.TimeAt(row) && row > 0)
                --row;
        }
    }
    row = std::clamp(row, 0, rows - 2);

    const float t0 = record.TimeAt(row);
    const float t1 = record.TimeAt(row + 1);
    if (frac)
        *frac = t1 == t0 ? 0.0f : (time - t0) / (t1 - t0);
    return row;
}

float ValueAtTime(const DataFileRecord& record, float time, int column) {
    float frac = 0.0f;
    const int row = FindRowForTime(record, time, &frac);
    return InterpolateValue(record, frac, row, column);
}

float InterpolateArrayAtTime(const DataFileRecord& record, float time, const float* perRow) {
    float frac = 0.0f;
    const int row = FindRowForTime(record, time, &frac);
    if (row < 0 || !perRow)
        return -1.0f;
    return perRow[row] + (perRow[row + 1] - perRow[row]) * frac;
}

float ColumnMean(const DataFileRecord& record, int column, int firstRow, int lastRow) {
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, record.rowCount - 1);
    if (!HasColumn(record, column) || lastRow < firstRow)
        return std::nanf("");
    double sum = 0.0;
    for (int row = firstRow; row <= lastRow; ++row)
        sum += record.At(row, column);
    return float(sum / double(lastRow - firstRow + 1));
}

float ColumnStdDev(const DataFileRecord& record, int column, int firstRow, int lastRow) {
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, record.rowCount - 1);
    if (!HasColumn(record, column) || lastRow < firstRow)
        return std::nanf("");
    const double mean = ColumnMean(record, column, firstRow, lastRow);
    double sum = 0.0;
    for (int row = firstRow; row <= lastRow; ++row) {
        const double deviation = record.At(row, column) - mean;
        sum += deviation * deviation;
    }
    return float(std::sqrt(sum / double(lastRow - firstRow)));
}

float ColumnStdDevAround(const DataFileRecord& record, int row, int halfWidth, int channel) {
    const int first = std::max(row - halfWidth, 0);
    const int last = std::min(row + halfWidth, record.rowCount - 1);
    return ColumnStdDev(record, channel + 1, first, last);
}

void ComputeMotionNoise(const DataFileRecord& record, float* flags, float* noise, int halfWidth,
                        float threshold) {
    const int channels = std::min(record.Channels(), 6);
    for (int row = 0; row < record.rowCount; ++row) {
        float s[6] = {};
        for (int c = 0; c < channels; ++c)
            s[c] = ColumnStdDevAround(record, row, halfWidth, c);
        const float value = s[0] + s[1] + s[2] + s[3] + s[4] + s[5] / 3.0f;
        if (noise)
            noise[row] = value;
        if (flags)
            flags[row] = threshold < value ? 1.0f : 0.0f;
    }
}

void FlagNoisyRows(const DataFileRecord& record, float* flags, int halfWidth, float threshold, int channel) {
    if (!flags)
        return;
    for (int row = 0; row < record.rowCount; ++row)
        flags[row] = threshold < ColumnStdDevAround(record, row, halfWidth, channel) ? 1.0f : 0.0f;
}

void ColumnRangeInWindow(const DataFileRecord& record, float from, float to, int column, float* minOut,
                         float* maxOut) {
    if (record.rowCount < 1 || !HasColumn(record, column))
        return;
    int first = FindRowForTime(record, from, nullptr);
    int last = FindRowForTime(record, to, nullptr);
    if (last < 0)
        last = record.rowCount - 1;
    if (first < 0)
        first = record.rowCount - 1;
    float low = record.At(first, column);
    float high = low;
    for (int row = first + 1; row <= last; ++row) {
        const float value = record.At(row, column);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    if (minOut)
        *minOut = low;
    if (maxOut)
        *maxOut = high;
}

void ScaleChannel(DataFileRecord& record, PlotState& axis, PlotState* fullState, int column, float gain,
                  float offset) {
    if (!HasColumn(record, column))
        return;
    // By row and column: a walking pointer would be formed past the rows
    // (and from null on a record without any).
    for (int row = 0; row < record.rowCount; ++row) {
        float& value = record.At(row, column);
        value = gain * value + offset;
    }
    if (column == 0)
        return;
    const int channel = column - 1;
    if (channel >= DataFileRecord::kMaxChannels)
        return;
    axis.scaleMin[channel] = gain * axis.scaleMin[channel] + offset;
    axis.scaleMax[channel] = gain * axis.scaleMax[channel] + offset;
    record.dataMin[size_t(channel)] = gain * record.dataMin[size_t(channel)] + offset;
    record.dataMax[size_t(channel)] = gain * record.dataMax[size_t(channel)] + offset;
    if (fullState) {
        fullState->scaleMin[channel] = axis.scaleMin[channel];
        fullState->scaleMax[channel] = axis.scaleMax[channel];
    }
}
