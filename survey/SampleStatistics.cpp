#include "survey/SampleStatistics.h"

#include "datafiles/DataFileRecord.h"

#include <algorithm>
#include <cmath>

namespace {

// The rows a window scan sees: the record's matrix, with the last row as the
// stop mark.
class WindowScan {
public:
    explicit WindowScan(const DataFileRecord& record) : m_record(record) {}

    int Rows() const { return m_record.rowCount; }
    float Time(int row) const { return m_record.At(row, 0); }
    float Value(int row, int column) const { return m_record.At(row, column); }
    bool HasColumn(int column) const { return column >= 0 && column < m_record.columnCount; }

    // The row the walk for `t` ends at: from an estimate 30 rows before the
    // interpolated position, forward while the time is below t and the row
    // lies before the last one. Rows() must be above 0.
    int StartRow(double t) const {
        const int R = Rows();
        const double F = m_record.firstTime;
        const double L = m_record.lastTime;
        double k = 0.0;
        // A single row, or equal first and last times, give no slope to
        // interpolate along: the walk starts at the first row.
        if (R > 1 && L != F) {
            k = std::trunc((t - F) / (L - F) * R) - 30.0;
            if (std::isnan(k))
                k = 0.0;
        }
        int row = int(std::clamp(k, 0.0, double(R - 1)));
        while (row < R - 1 && double(Time(row)) < t)
            ++row;
        return row;
    }

    // Calls f(value) for every counted row of [t0, t1].
    template <typename F>
    void ForWindow(int column, double t0, double t1, std::span<const NoiseInterval> noise, F&& f) const {
        const int R = Rows();
        if (R <= 0 || !HasColumn(column))
            return;
        int row = StartRow(t0);
        if (double(Time(row)) > t1)
            return;
        while (row < R - 1) {
            if (noise.empty() || IsOutsideNoiseIntervals(noise, Time(row)))
                f(double(Value(row, column)));
            ++row;
            if (double(Time(row)) > t1)
                break;
        }
    }

private:
    const DataFileRecord& m_record;
};

} // namespace

bool IsOutsideNoiseIntervals(std::span<const NoiseInterval> intervals, float time) {
    return std::none_of(intervals.begin(), intervals.end(),
                        [time](const NoiseInterval& n) { return time > n.start && time < n.end; });
}

float GetSampleValue(const DataFileRecord& record, int row, int column) {
    if (record.rowCount <= 0 || column < 0 || column >= record.columnCount)
        return 0.0f;
    return record.At(std::clamp(row, 0, record.rowCount - 1), column);
}

const float* FindSampleIndex(const DataFileRecord& record, float time, int* index) {
    const WindowScan scan(record);
    if (scan.Rows() <= 0) {
        *index = 0;
        return nullptr;
    }
    const int row = scan.StartRow(time);
    *index = row;
    return &record.matrix[size_t(row) * size_t(record.columnCount)];
}

double ChannelMean(const DataFileRecord& record, int column, double t0, double t1,
                   std::span<const NoiseInterval> noise) {
    double sum = 0.0;
    int count = 0;
    WindowScan(record).ForWindow(column, t0, t1, noise, [&](double v) {
        sum += v;
        ++count;
    });
    return count == 0 ? 0.0 : sum / count;
}

double ChannelStdDev(const DataFileRecord& record, int column, double t0, double t1, double mean,
                     std::span<const NoiseInterval> noise) {
    double sum = 0.0;
    int count = 0;
    WindowScan(record).ForWindow(column, t0, t1, noise, [&](double v) {
        sum += (v - mean) * (v - mean);
        ++count;
    });
    if (count == 0)
        return 0.0;
    // One row gives 0 / 0: not a number, which fails every threshold test
    // the callers make with it.
    return std::sqrt(sum / double(count - 1));
}

double ChannelNoise(const DataFileRecord& record, int column, double t0, double t1,
                    std::span<const NoiseInterval> noise) {
    return ChannelStdDev(record, column, t0, t1, ChannelMean(record, column, t0, t1, noise), noise);
}

double WindowStdDev(const DataFileRecord& record, int column, double t0, double t1, double mean) {
    double sum = 0.0;
    int count = 0;
    WindowScan(record).ForWindow(column, t0, t1, {}, [&](double v) {
        sum += (v - mean) * (v - mean);
        ++count;
    });
    return count == 0 ? 0.0 : std::sqrt(sum / count);
}
