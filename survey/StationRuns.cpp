#include "survey/StationRuns.h"

#include <algorithm>

namespace {

// Rows a still run needs beyond its first (76 rows and fewer are dropped)
// and the rows trimmed at each of its ends.
constexpr int kMinRunSpan = 75;
constexpr int kRunTrim = 15;
// Rows either side of a rotor turn that must be still for it to be bridged.
constexpr int kBridgeRows = 150;

} // namespace

std::vector<StationRun> FindOneRuns(std::span<const float> flags) {
    std::vector<StationRun> runs;
    const int n = int(flags.size());
    int i = 0;
    while (i < n) {
        if (flags[size_t(i)] < 0.5f) {
            ++i;
            continue;
        }
        const int first = i++;
        while (i < n && flags[size_t(i)] > 0.5f)
            ++i;
        runs.push_back({first, i - 1});
    }
    return runs;
}

std::vector<StationRun> FindStationRuns(std::span<const float> flags) {
    std::vector<StationRun> runs;
    const int n = int(flags.size());
    int i = 0;
    while (i < n) {
        if (flags[size_t(i)] > 0.5f) {
            ++i;
            continue;
        }
        const int first = i++;
        while (i < n && flags[size_t(i)] < 0.5f)
            ++i;
        const int last = i - 1;
        if (last - first > kMinRunSpan)
            runs.push_back({first + kRunTrim, last - kRunTrim});
    }
    return runs;
}

int ClearBridgedRuns(std::span<float> flags, int, std::span<const StationRun> turns) {
    const int n = int(flags.size());
    if (n == 0)
        return 1;
    for (const StationRun& turn : turns) {
        const int lo = std::max(turn.first - kBridgeRows, 0);
        const int hi = std::min(turn.last + kBridgeRows, n - 1);
        if (flags[size_t(lo)] < 0.5f && flags[size_t(hi)] < 0.5f && lo < hi)
            std::fill(flags.begin() + lo, flags.begin() + hi, 0.0f);
    }
    return 1;
}

int RemoveRun(int index, std::vector<StationRun>& runs) {
    const int count = int(runs.size());
    if (index < 0 || index >= count)
        return count;
    runs.erase(runs.begin() + index);
    return count - 1;
}
