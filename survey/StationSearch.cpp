#include "survey/StationSearch.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/DataFileRecord.h"

#include <algorithm>
#include <cmath>

namespace {

using Table = VornStationTable;

// Half widths (rows) and threshold of the motion and rotor-turn flags.
constexpr int kMotionHalfWidth = 15;
constexpr int kRotorHalfWidth = 5;
constexpr float kRotorTurnDeviation = 4.0f;
// A candidate is a position A (B) interval within this of 0 (180) degrees.
constexpr double kRotorWindow = 100.0;
// Refinement steps, the shortest interval it leaves and the farthest it
// extends (rows).
constexpr int kRefineStep = 15;
constexpr int kRefineMinRows = 150;
constexpr int kRefineMaxExtension = 450;

// The noise of the two horizontal gyro rates (matrix columns 1 and 2) over
// a window of rows that grows at either end, one row at a time: the
// extension and refinement loops try windows that differ by a few rows, and
// recomputing each from its first row would cost the square of its length.
// Rows inside the noise intervals given stay out, as in the statistics.
class GrowingWindow {
public:
    GrowingWindow(const DataFileRecord& record, std::span<const NoiseInterval> noise)
        : m_record(record), m_noise(noise) {}

    void Add(int row) {
        if (!m_noise.empty() && !IsOutsideNoiseIntervals(m_noise, m_record.At(row, 0)))
            return;
        ++m_count;
        for (int c = 0; c < 2; ++c) {
            const double x = m_record.At(row, c + 1);
            const double delta = x - m_mean[c];
            m_mean[c] += delta / m_count;
            m_m2[c] += delta * (x - m_mean[c]);
        }
    }
    // The sample standard deviation: 0 without rows, not a number with one.
    double Noise(int c) const { return m_count == 0 ? 0.0 : std::sqrt(m_m2[c] / double(m_count - 1)); }
    // 1000 x the larger of the two, as the quiet tests compare it.
    float Worst() const { return float(std::max(1000.0 * Noise(0), 1000.0 * Noise(1))); }
    // The refinement's figure over a window of `seconds`.
    double Quality(double seconds) const {
        return std::sqrt((Noise(0) * Noise(0) + Noise(1) * Noise(1)) / seconds);
    }

private:
    const DataFileRecord& m_record;
    std::span<const NoiseInterval> m_noise;
    int m_count = 0;
    double m_mean[2] = {0.0, 0.0};
    double m_m2[2] = {0.0, 0.0};
};

// The rows the window scan counts for [t0, t1]: from the first row at or
// after t0 to the last row at or before t1, never the matrix's last row.
// first > last for an empty window.
struct WindowRows {
    int first = 0;
    int last = -1;
};
WindowRows RowsOf(const DataFileRecord& record, float t0, float t1) {
    WindowRows w;
    const int R = record.rowCount;
    if (R <= 0)
        return w;
    ::FindSampleIndex(record, t0, &w.first);
    if (w.first >= R - 1 || record.At(w.first, 0) > t1)
        return w;
    w.last = w.first;
    while (w.last + 1 < R - 1 && record.At(w.last + 1, 0) <= t1)
        ++w.last;
    return w;
}

// Moves a station interval's ends, one side at a time, to where the noise of
// the two horizontal gyro rates per square root of the interval's duration
// is least. The candidate windows of one side differ by kRefineStep rows
// each: their figures come from one window grown row by row, its start
// moving earlier or its end later. A window that counted no row starts
// afresh.
class IntervalRefiner {
public:
    IntervalRefiner(const DataFileRecord& record, std::span<const NoiseInterval> skipped)
        : m_record(record), m_skipped(skipped), m_rowCount(record.rowCount) {}

    // The start of [t0, t1] (rows i0 and i1): shorter first; longer, by
    // less than extensionLimit rows, only when shorter gains nothing. True
    // when t0 moved.
    bool RefineStart(float& t0, float t1, int i0, int i1, int extensionLimit) {
        double best = Quality(t0, t1);
        int found = ShrinkStart(t1, i0, i1, best);
        if (found != 0) {
            t0 = TimeOf(i0 + found);
            return true;
        }
        found = ExtendStart(t0, t1, i0, extensionLimit, best);
        if (found != 0)
            t0 = TimeOf(i0 - found);
        return found != 0;
    }
    // The end the same way from the other side.
    void RefineEnd(float t0, float& t1, int i0, int i1, int extensionLimit) {
        double best = Quality(t0, t1);
        int found = ShrinkEnd(t0, i0, i1, best);
        if (found != 0) {
            t1 = TimeOf(i1 - found);
            return;
        }
        found = ExtendEnd(t0, t1, i1, extensionLimit, best);
        if (found != 0)
            t1 = TimeOf(i1 + found);
    }

private:
    struct Window {
        GrowingWindow sums;
        int first = 0;
        int last = -1;
    };

    // Later starts are smaller windows: grow from the latest.
    int ShrinkStart(float t1, int i0, int i1, double& best) {
        const int shrink = i1 - i0 - kRefineMinRows;
        if (!(shrink > kRefineStep))
            return 0;
        const int lastOffset = (shrink - 1) / kRefineStep * kRefineStep;
        return Scan(TimeOf(i0 + lastOffset), t1, lastOffset, kRefineStep, -kRefineStep, best,
                    [&](Window& w, int o) { return FigureWithStart(w, i0 + o, t1); });
    }
    int ExtendStart(float t0, float t1, int i0, int limit, double& best) {
        return Scan(t0, t1, kRefineStep, limit, kRefineStep, best,
                    [&](Window& w, int o) { return FigureWithStart(w, i0 - o, t1); });
    }
    // Earlier ends are smaller windows: grow from the earliest.
    int ShrinkEnd(float t0, int i0, int i1, double& best) {
        if (!(i1 - i0 - kRefineMinRows > kRefineStep))
            return 0;
        const int lastOffset = (i1 - i0 - kRefineMinRows - 1) / kRefineStep * kRefineStep;
        return Scan(t0, TimeOf(i1 - lastOffset), lastOffset, kRefineStep, -kRefineStep, best,
                    [&](Window& w, int o) { return FigureWithEnd(w, i1 - o, t0); });
    }
    int ExtendEnd(float t0, float t1, int i1, int limit, double& best) {
        return Scan(t0, t1, kRefineStep, limit, kRefineStep, best,
                    [&](Window& w, int o) { return FigureWithEnd(w, i1 + o, t0); });
    }

    // The figures of the windows at the offsets from `from` a step at a time
    // (down to `to`, or up to before it), the window grown from [first,
    // last]; the offset picked (see Pick), 0 for none.
    template <class Figure>
    int Scan(float first, float last, int from, int to, int step, double& best, Figure figure) {
        m_figures.clear();
        Window w{GrowingWindow(m_record, m_skipped)};
        RowsOf(first, last, w);
        for (int o = from; step < 0 ? o >= to : o < to; o += step)
            m_figures.push_back({o, figure(w, o)});
        return Pick(best);
    }
    // The window with its start moved to the time of `row`, and its figure.
    double FigureWithStart(Window& w, int row, float t1) {
        const float start = TimeOf(row);
        if (!GrowFront(w, start))
            RowsOf(start, t1, w);
        return w.sums.Quality(double(t1 - start));
    }
    // The window with its end moved to the time of `row`, and its figure.
    double FigureWithEnd(Window& w, int row, float t0) {
        const float end = TimeOf(row);
        GrowBack(w, end);
        return w.sums.Quality(double(end - t0));
    }

    double Quality(float a, float b) const {
        const double n1 = ::ChannelNoise(m_record, 1, a, b, m_skipped);
        const double n2 = ::ChannelNoise(m_record, 2, a, b, m_skipped);
        return std::sqrt((n1 * n1 + n2 * n2) / double(b - a));
    }
    float TimeOf(int row) const { return ::GetSampleValue(m_record, row, 0); }
    int StartRow(float t) const {
        int row = 0;
        ::FindSampleIndex(m_record, t, &row);
        return row;
    }
    void RowsOf(float a, float b, Window& w) const {
        w.first = StartRow(a);
        w.last = w.first - 1;
        if (w.first >= m_rowCount - 1)
            return;
        while (w.last + 1 < m_rowCount - 1 && m_record.At(w.last + 1, 0) <= b)
            w.sums.Add(++w.last);
    }
    bool GrowFront(Window& w, float a) const {
        const int first = StartRow(a);
        if (w.last < w.first) // nothing counted: the window starts afresh
            return false;
        while (w.first > first)
            w.sums.Add(--w.first);
        return true;
    }
    void GrowBack(Window& w, float b) const {
        if (w.first >= m_rowCount - 1)
            return;
        while (w.last + 1 < m_rowCount - 1 && m_record.At(w.last + 1, 0) <= b)
            w.sums.Add(++w.last);
    }
    // Picks, in ascending offset order, the first figure below best.
    int Pick(double& best) const {
        int found = 0;
        std::vector<std::pair<int, double>> sorted = m_figures;
        std::sort(sorted.begin(), sorted.end());
        for (const auto& [o, q] : sorted)
            if (q < best) {
                best = q;
                found = o;
            }
        return found;
    }

    const DataFileRecord& m_record;
    std::span<const NoiseInterval> m_skipped;
    int m_rowCount;
    std::vector<std::pair<int, double>> m_figures;
};

} // namespace

StationSearch::StationSearch(const DataFileRecord& log, std::span<const NoiseInterval> noise, VornKind kind,
                             int rotorColumn, const SurveySearchSettings& settings,
                             const SurveyOptionFlags& options, const DataFileRecord* depth,
                             const CARTXYZ& gyroGain, double gapNoiseLimit, VornStationTable& table)
    : m_log(log), m_noise(noise), m_kind(kind), m_rotorColumn(rotorColumn), m_search(settings),
      m_opt(options), m_depth(depth), m_gyroGain(gyroGain), m_gapNoiseLimit(gapNoiseLimit), m_table(table) {}

bool StationSearch::SearchStations() {
    const DataFileRecord& record = m_log;
    const int n = record.rowCount;
    if (n <= 0)
        return false;
    if (m_table.m_progressPosition)
        m_table.m_progressPosition(1);
    const size_t rows = static_cast<size_t>(n);
    std::vector<float> motion(rows), noise(rows), turning(rows);
    ComputeMotionNoise(record, motion.data(), noise.data(), kMotionHalfWidth, m_search.motionThreshold);
    FlagNoisyRows(record, turning.data(), kRotorHalfWidth, kRotorTurnDeviation, m_rotorColumn - 1);
    const std::vector<StationRun> turns = FindOneRuns(turning);
    ClearBridgedRuns(motion, 10, turns);
    std::vector<StationRun> runs = FindStationRuns(motion);
    FilterStationRuns(runs);
    MergeQuietGaps(runs);
    if (m_table.m_progressRange)
        m_table.m_progressRange(0, int(runs.size()));

    std::vector<QuietInterval> candidates;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (m_table.m_progressPosition)
            m_table.m_progressPosition(int(i));
        const float t0 = TimeOf(runs[i].first);
        const float t1 = TimeOf(runs[i].last);
        candidates.clear();
        const int k =
            FindQuietIntervals(t0, t1, m_search.stationMinTime, m_search.gyroNoiseLimit, candidates);
        if (k == 0 && m_opt.gyroStationsOnly)
            continue;
        const int r = m_table.Rows() - 2;
        // A full table takes no more stations; the warning says so once.
        if (!m_table.AddStationPair())
            break;
        WriteStationPair(r, t0, t1, candidates);
    }
    return true;
}

void StationSearch::WriteStationPair(int r, float t0, float t1,
                                     const std::vector<QuietInterval>& candidates) {
    for (int position = 0; position < 2; ++position) {
        const double centre = position == 0 ? 0.0 : 180.0;
        const QuietInterval* best = nullptr;
        for (const QuietInterval& c : candidates) {
            const double length = c.end - c.start;
            if (std::fabs(c.rotor - centre) < kRotorWindow && length > 0.0 &&
                (best == nullptr || length > best->end - best->start))
                best = &c;
        }
        if (best == nullptr)
            continue;
        double start = best->start;
        const double d = best->end - best->start;
        // Leave out the settling after the rotor turned, but keep the
        // minimum time.
        if (d > double(m_search.rotorIgnoreTime + m_search.stationMinTime))
            start += double(m_search.rotorIgnoreTime);
        else if (d > double(m_search.stationMinTime))
            start = best->end - double(m_search.stationMinTime);
        m_table.WriteGridTime(float(start), r + position, Table::kColStart);
        m_table.WriteGridTime(float(best->end), r + position, Table::kColEnd);
    }
    m_table.WriteGridTime(t0, r, Table::kColStopTime);
    m_table.WriteGridTime(t1, r + 1, Table::kColStopTime);
    m_table.UpdateRowValues(r);
    m_table.UpdateRowValues(r + 1);
}

int StationSearch::FilterStationRuns(std::vector<StationRun>& runs) const {
    float start = m_search.timeMin;
    float end = m_search.timeMax;
    if (m_opt.depthIntervalsOnly && m_depth != nullptr) {
        const DataFileRecord& depth = *m_depth;
        start = std::max(start, depth.firstTime + depth.timeOffset);
        end = std::min(end, depth.lastTime + depth.timeOffset);
        if (end < start)
            end = start;
    }
    size_t i = 0;
    while (i < runs.size()) {
        const float T0 = TimeOf(runs[i].first);
        const float T1 = TimeOf(runs[i].last);
        if (T1 - T0 < m_search.runMinTime || T1 < start || T0 > end) {
            RemoveRun(int(i), runs);
            continue;
        }
        // The VORN-C clips a run to the search interval; the VORN-M keeps
        // it whole.
        if (!IsVornM()) {
            if (T1 > end)
                runs[i].last = RowAt(end);
            if (T0 < start)
                runs[i].first = RowAt(start);
        }
        ++i;
    }
    return int(runs.size());
}

int StationSearch::MergeQuietGaps(std::vector<StationRun>& runs) const {
    const CARTXYZ& g = m_gyroGain;
    const double limit = m_gapNoiseLimit;
    size_t i = 0;
    while (i + 1 < runs.size()) {
        const double a = TimeOf(runs[i].last);
        const double b = TimeOf(runs[i + 1].first);
        // The Z rate weighs a hundredth: the thresholds are tuned to it.
        const double v = (ChannelNoise(1, a, b) * std::fabs(g.x) + ChannelNoise(2, a, b) * std::fabs(g.y) +
                          ChannelNoise(3, a, b) * std::fabs(g.z) / 100.0) /
                         3.0;
        if (v < limit) {
            runs[i].last = runs[i + 1].last;
            RemoveRun(int(i + 1), runs);
        } else {
            ++i;
        }
    }
    return int(runs.size());
}

int StationSearch::FindQuietIntervals(float t0, float t1, float minTime, float noiseLimit,
                                      std::vector<QuietInterval>& candidates) const {
    // With no minimum time the scan window is empty and would never advance.
    if (!(minTime > 0.0f))
        return 0;
    const float h = minTime / 2.0f;
    if (!(t1 - h > t0))
        return 0;
    const size_t before = candidates.size();
    float cur = t0;
    while (cur < t1 - h) {
        float e = cur + h;
        const float forward = IsVornM() ? std::min(e + 600.0f, t1 - 1.0f) : t1 - 1.0f;
        const float backward = IsVornM() ? std::min(cur - minTime, t0 + 1.0f) : t0 + 1.0f;
        const bool quiet =
            1000.0 * ChannelNoise(1, cur, e) < noiseLimit && 1000.0 * ChannelNoise(2, cur, e) < noiseLimit;
        if (!quiet) {
            cur = e;
            continue;
        }
        e = std::max(ExtendQuietEnd(cur, e, forward, noiseLimit) - 2.0f, cur + h);
        const float s = std::min(ExtendQuietStart(cur, e, backward, noiseLimit) + 2.0f, cur);
        if (e - s >= minTime - 0.01f)
            candidates.push_back({s, e, ::ChannelMean(m_log, m_rotorColumn, s, e, m_noise)});
        cur = e;
    }
    return int(candidates.size() - before);
}

float StationSearch::ExtendQuietEnd(float cur, float e, float forward, float noiseLimit) const {
    // The end moves out a second at a time over [cur, e]: the rows after
    // the window's last join it.
    const int R = m_log.rowCount;
    float worst = 0.0f;
    GrowingWindow w(m_log, m_noise);
    WindowRows rows = RowsOf(m_log, cur, e);
    for (int r = rows.first; r <= rows.last; ++r)
        w.Add(r);
    while (e < forward && worst < noiseLimit) {
        e += 1.0f;
        if (rows.last < rows.first) {
            rows = RowsOf(m_log, cur, e);
            for (int r = rows.first; r <= rows.last; ++r)
                w.Add(r);
        } else {
            while (rows.last + 1 < R - 1 && m_log.At(rows.last + 1, 0) <= e)
                w.Add(++rows.last);
        }
        worst = w.Worst();
    }
    return e;
}

float StationSearch::ExtendQuietStart(float cur, float e, float backward, float noiseLimit) const {
    // The start moves back a second at a time over [s, e]: the rows before
    // the window's first join it.
    float s = cur;
    if (!(cur > backward))
        return s;
    float worst = 0.0f;
    GrowingWindow w(m_log, m_noise);
    WindowRows rows = RowsOf(m_log, cur, e);
    for (int r = rows.first; r <= rows.last; ++r)
        w.Add(r);
    while (worst < noiseLimit) {
        s -= 1.0f;
        if (rows.last < rows.first) {
            worst = std::max(float(1000.0 * ChannelNoise(1, s, e)), float(1000.0 * ChannelNoise(2, s, e)));
        } else {
            const int first = RowAt(s);
            while (rows.first > first)
                w.Add(--rows.first);
            worst = w.Worst();
        }
        if (!(s > backward))
            break;
    }
    return s;
}

void StationSearch::RefineIntervals() {
    const DataFileRecord& record = m_log;
    const std::span<const NoiseInterval> skipped = m_noise;
    const int R = record.rowCount;
    const int rows = m_table.Rows();
    if (m_table.m_progressRange)
        m_table.m_progressRange(0, rows);
    IntervalRefiner refiner(record, skipped);

    for (int i = 2; i <= rows - 2; ++i) {
        if (m_table.m_progressPosition)
            m_table.m_progressPosition(i);
        if (!m_table.RowHasInterval(i))
            continue;
        float t0 = m_table.ReadGridTime(i, Table::kColStart);
        float t1 = m_table.ReadGridTime(i, Table::kColEnd);
        int i0 = RowAt(t0);
        const int i1 = RowAt(t1);
        // An end extends into the log no farther than kRefineMaxExtension
        // rows and, on the VORN-C, no farther than its run's stop time.
        const int a = i & ~1;
        int startLimit = std::min(i0 - 10, kRefineMaxExtension);
        int endLimit = std::min(R - i1 - 11, kRefineMaxExtension);
        if (!IsVornM()) {
            const float stopBefore = m_table.ReadGridTime(a, Table::kColStopTime);
            startLimit = std::min(startLimit, int(std::floor((t0 - stopBefore) * VornSurvey::kSampleRate)));
            const float stopAfter = m_table.ReadGridTime(a + 1, Table::kColStopTime);
            endLimit = std::min(endLimit, int(std::floor((stopAfter - t1) * VornSurvey::kSampleRate)));
        }
        if (refiner.RefineStart(t0, t1, i0, i1, startLimit))
            i0 = RowAt(t0);
        refiner.RefineEnd(t0, t1, i0, i1, endLimit);
        m_table.WriteGridTime(t0, i, Table::kColStart);
        m_table.WriteGridTime(t1, i, Table::kColEnd);
    }
}

double StationSearch::ChannelNoise(int column, double t0, double t1) const {
    return ::ChannelNoise(m_log, column, t0, t1, m_noise);
}

float StationSearch::TimeOf(int row) const {
    return ::GetSampleValue(m_log, row, 0);
}

int StationSearch::RowAt(float time) const {
    int row = 0;
    ::FindSampleIndex(m_log, time, &row);
    return row;
}
