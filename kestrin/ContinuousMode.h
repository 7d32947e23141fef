#pragma once

// Helpers shared by the continuous-mode computations (stop table, motion
// integration and accelerometer corrections); internal, not exported.

#include "kestrin/Kestrin.h"

#include <cstdint>
#include <utility>

namespace kestrin {

// The program may hand over a run without samples or without its attitude
// array; every continuous-mode step then has nothing to work on.
inline bool HasRun(const CKestrin& k) {
    return k.m_sampleCount > 0 && k.m_samples != nullptr && k.m_sampleAttitudes != nullptr;
}

// Clips a sample index (possibly computed past either end) to the run.
inline int32_t ClampToRun(const CKestrin& k, int64_t i) {
    if (i < 0)
        return 0;
    if (i >= k.m_sampleCount)
        return k.m_sampleCount - 1;
    return static_cast<int32_t>(i);
}

// Stable in place, by a time member: rows of one time keep the order they
// were added in, as the operator listed them.
template <typename Row> void SortByTime(Row* rows, int count, double Row::*time) {
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && rows[j].*time < rows[j - 1].*time; --j)
            std::swap(rows[j], rows[j - 1]);
    }
}

// A stop's station attitude (well frame) as the module sees it at the given
// index angle: the rotor angle adds to the tool face in the housing.
MATXYZ StopImuAttitude(const CKestrin& k, const PARADA& stop, double indexAngle);

} // namespace kestrin
