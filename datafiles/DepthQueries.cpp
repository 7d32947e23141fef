/*
 * Answers depth questions over a loaded record whose column 0 is time and whose track t sits in
 * column t + 1. FindDepthChannels picks track indices from the labels, and the other functions
 * take the depth index and refuse it through HasTrack when it is -1. Queries by time go through
 * FindRowForTime and InterpolateValue, while a query by depth walks the rows from a starting row.
 * MotionAtTime needs a mean speed, which ComputeMeanSpeed can supply. No state is kept between
 * calls.
 */
#include "datafiles/DepthQueries.h"

#include <algorithm>
#include <cmath>

namespace depthdata {

namespace {

// Also false for an empty record, so row 0 may be read once this has passed.
bool HasTrack(const DataFileRecord& r, int track) {
    return track >= 0 && track < r.Channels() && r.rowCount > 0;
}

} // namespace

// frac is written only when a row is found; on -1 it keeps the caller's value.
int FindRowForDepth(const DataFileRecord& r, int depthTrack, float depth, int startRow, int sense,
                    float* frac) {
    if (!HasTrack(r, depthTrack))
        return -1;
    const int n = r.rowCount;
    const int c = depthTrack + 1;
    startRow = std::max(startRow, 0);
    if (startRow >= n)
        return -1;
    // Multiplying by s makes the depths of a pass pulling out grow with the row, so one comparison
    // serves both directions.
    const float s = sense < 0 ? -1.0f : 1.0f;
    const float target = s * depth;
    int row = startRow;
    if (s * r.At(row, c) <= target) {
        while (row < n - 1) {
            ++row;
            if (s * r.At(row, c) > target)
                break;
        }
        // The walk ends one row past the target or on the last row, so stepping back gives the
        // first row of the pair to interpolate. Depths 100, 110, 120 and a target of 114 stop at
        // row 2 and give row 1 with frac 0.4; a target of 130 gives row 1 with frac 2, so frac can
        // leave 0..1.
        row = std::max(row - 1, 0);
    } else {
        while (row > 0) {
            --row;
            if (s * r.At(row, c) <= target)
                break;
        }
    }
    *frac = 0.0f;
    if (row + 1 < n) {
        const float diff = r.At(row + 1, c) - r.At(row, c);
        if (diff != 0.0f)
            *frac = (depth - r.At(row, c)) / diff;
    }
    return row;
}

float DepthAtTime(const DataFileRecord& r, int depthTrack, float time) {
    if (!HasTrack(r, depthTrack))
        return -1.0f;
    float frac = 0;
    const int row = FindRowForTime(r, time, &frac);
    return InterpolateValue(r, frac, row, depthTrack + 1);
}

float MotionAtTime(const DataFileRecord& r, int depthTrack, float meanSpeed, float time) {
    if (!HasTrack(r, depthTrack))
        return -1.0f;
    float frac = 0;
    const int row = FindRowForTime(r, time, &frac);
    const float d1 = InterpolateValue(r, frac, row, depthTrack + 1);
    // Looks one second back, or ahead on row 0, where no earlier row exists.
    const float d2 = DepthAtTime(r, depthTrack, row == 0 ? time + 1.0f : time - 1.0f);
    return std::fabs(d1 - d2) < meanSpeed * 0.25f ? -1.0f : 1.0f;
}

MeanSpeed ComputeMeanSpeed(const DataFileRecord& r, int depthTrack) {
    MeanSpeed result;
    if (!HasTrack(r, depthTrack))
        return result;
    const int c = depthTrack + 1;
    float refTime = r.At(0, 0);
    float refDepth = r.At(0, c);
    double sum = 0;
    int count = 0;
    for (int row = 1; row <= r.rowCount - 2; ++row) {
        const float dt = r.At(row, 0) - refTime;
        // A speed is taken only over a second or more, so the reference row stays put until then:
        // rows 0.4 s apart give one speed every third row. Standstills add no speed but still move
        // the reference on.
        if (dt >= 1.0f) {
            const float speed = std::fabs(r.At(row, c) - refDepth) / dt;
            if (speed > 0) {
                sum += speed;
                ++count;
            }
            refTime = r.At(row, 0);
            refDepth = r.At(row, c);
        }
    }
    // Without a single counted speed the default meanSpeed stands, so the division never meets a
    // zero count.
    if (count > 0)
        result.meanSpeed = static_cast<float>(sum / count);
    result.fewSamples = count < 100;
    return result;
}

void FlagMovingRows(const DataFileRecord& r, int depthTrack, float* flags, int halfWidth, float threshold) {
    // Without a track the && below skips the statistics and each row gets 0.0.
    const bool track = HasTrack(r, depthTrack);
    for (int row = 0; row < r.rowCount; ++row)
        flags[row] = track && ColumnStdDevAround(r, row, halfWidth, depthTrack) > threshold ? 1.0f : 0.0f;
}

namespace {

constexpr float kNear = 5.0f;

struct TimeMean {
    double sum = 0;
    int count = 0;
    void Add(float t) {
        sum += t;
        ++count;
    }
    float Mean() const { return count > 0 ? static_cast<float>(sum / count) : 0.0f; }
};

} // namespace

// out must hold four floats. A single pass writes only the first two; without a track all four
// become 0.
int FindPassIntervals(const DataFileRecord& r, int depthTrack, float* out) {
    if (!HasTrack(r, depthTrack)) {
        std::fill(out, out + 4, 0.0f);
        return 0;
    }
    const int n = r.rowCount;
    const int c = depthTrack + 1;
    auto depth = [&](int row) { return r.At(row, c); };
    auto time = [&](int row) { return r.At(row, 0); };
    const int f = n / 5;
    if (f > 0) {
        const float S = ColumnMean(r, c, 0, f - 1);
        const float M = ColumnMean(r, c, 2 * f, 3 * f - 1);
        const float E = ColumnMean(r, c, 4 * f, 5 * f - 1);
        // The means of the first, third and last fifth show the shape: when both ends lie on the
        // same side of the middle, the record turns round and holds two passes. Fewer than five
        // rows have no fifths and count as one pass.
        if ((S > M && M < E) || (S < M && M > E)) {
            const int h = n / 2;
            float B = 10000000.0f, L = 10000000.0f, A = -100000.0f;
            for (int row = 0; row < h; ++row)
                B = std::min(B, depth(row));
            for (int row = h; row < 2 * h; ++row)
                L = std::min(L, depth(row));
            for (int row = 0; row < 2 * h; ++row)
                A = std::max(A, depth(row));
            // Averaging the times of rows within kNear of an extreme steadies the ends against
            // jitter. With depths 0, 100, 200, 300, 400, 400, 300, 200, 100, 0 at times 0 to 9,
            // the shallow ends fall at 0 and 9 and the deepest point at 4.5, giving (0, 4.5) and
            // (4.5, 9).
            TimeMean nearB, nearL, nearA;
            for (int row = 0; row < h; ++row) {
                if (std::fabs(depth(row) - B) < kNear)
                    nearB.Add(time(row));
                if (std::fabs(depth(row) - A) < kNear)
                    nearA.Add(time(row));
            }
            for (int row = h; row < 2 * h; ++row) {
                if (std::fabs(depth(row) - L) < kNear)
                    nearL.Add(time(row));
                if (std::fabs(depth(row) - A) < kNear)
                    nearA.Add(time(row));
            }
            const float tA = nearA.Mean(), tB = nearB.Mean(), tL = nearL.Mean();
            out[0] = std::min(tA, tB);
            out[1] = std::max(tA, tB);
            out[2] = std::min(tA, tL);
            out[3] = std::max(tA, tL);
            return 2;
        }
    }
    float D = -100000.0f, E0 = 10000000.0f;
    for (int row = 0; row < n; ++row) {
        D = std::max(D, depth(row));
        E0 = std::min(E0, depth(row));
    }
    TimeMean nearD, nearE;
    for (int row = 0; row < n; ++row) {
        if (std::fabs(depth(row) - D) < kNear)
            nearD.Add(time(row));
        if (std::fabs(depth(row) - E0) < kNear)
            nearE.Add(time(row));
    }
    out[0] = std::min(nearD.Mean(), nearE.Mean());
    out[1] = std::max(nearD.Mean(), nearE.Mean());
    return 1;
}

} // namespace depthdata

void FindDepthChannels(const std::vector<std::string>& labels, int* out) {
    out[0] = out[1] = out[2] = -1;
    auto holds = [](const std::string& label, std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            if (label.find(key) != std::string::npos)
                return true;
        }
        return false;
    };
    for (size_t t = 0; t < labels.size(); ++t) {
        const int index = static_cast<int>(t);
        // Matching is case-sensitive and by substring, and the three tests are independent, so one
        // label can fill several slots.
        if (holds(labels[t], {"Depth", "DEPT", "DEP"}))
            out[0] = index;
        if (holds(labels[t], {"Speed", "SPEED", "LSPD"}))
            out[1] = index;
        if (holds(labels[t], {"Tension", "TENSION"}))
            out[2] = index;
    }
}
