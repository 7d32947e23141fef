/*
 * Picks the tick steps of a plot's axes and moves grouped channels onto shared value ranges. A
 * step is looked up for the span as the operator sees it, then converted back to stored units. The
 * steps are derived from the scale limits already in the ranges, so moving a group afterwards
 * leaves steps that belong to the old limits.
 */
#include "datafiles/PlotState.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

namespace {

// The tick step for a displayed span of the time axis.
float TimeStepFor(float span) {
    static const float kLimits[] = {1, 5, 10, 100, 500, 1000, 5000, 10000, 50000, 100000};
    static const float kSteps[] = {0.1f, 0.5f, 1, 5, 10, 50, 100, 500, 1000, 5000};
    // The comparison is strict, so a span equal to a limit falls into the next class: 10 takes
    // step 5, not 1.
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        if (span < kLimits[i])
            return kSteps[i];
    }
    return 10000.0f;
}

// The tick step for a displayed range of a value axis.
float ScaleStepFor(float range) {
    static const float kLimits[] = {0.1f, 1, 5, 10, 100, 500, 1000, 5000, 10000};
    static const float kSteps[] = {0.01f, 0.1f, 0.5f, 1, 5, 10, 50, 100, 500};
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        if (range < kLimits[i])
            return kSteps[i];
    }
    // A tenth of the range's power of ten: 25000 has floor(log10) = 4, giving 10^3 = 1000. The
    // logarithm sees no zero or negative range, as those already matched the first limit.
    return static_cast<float>(std::pow(10.0, std::floor(std::log10(static_cast<double>(range))) - 1.0));
}

std::string Lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

void ChooseAxisSteps(PlotRanges& state, const PlotState& plot, const TimeWindow& window,
                     const DisplayUnits& units) {
    const float span = (window.end - window.start) / units.timeFactor;
    // With a timeFactor of 3600, 7200 s is a span of 2, which takes step 0.5 and is stored as 1800
    // s.
    state.timeStep = TimeStepFor(span) * units.timeFactor;

    const int channels = std::min<int>(plot.channelCount, PlotState::kMaxChannels);
    for (int i = 0; i < channels; ++i) {
        const std::string label =
            static_cast<size_t>(i) < plot.channelLabels.size() ? plot.channelLabels[i] : std::string();
        const std::string lowered = Lowered(label);
        float factor = 1.0f;
        if (lowered.find("[degc]") != std::string::npos)
            factor = units.tempFactor;
        if (lowered.find("[bar]") != std::string::npos)
            factor = units.pressureFactor;
        if (label.find("Meters") != std::string::npos && units.Feet())
            factor = 3.28084f;
        // Three metres shown in feet are 9.84, which takes step 1 and is stored as 1 / 3.28084 =
        // 0.305 m.
        const float range = (state.scaleMax[i] - state.scaleMin[i]) * factor;
        state.scaleStep[i] = ScaleStepFor(range) / factor;
    }
}

void PutGroupsOnCommonRanges(ValueRanges& ranges, const PlotState& plot, int channels) {
    for (int c = 0; c < std::clamp(channels, 0, PlotState::kMaxChannels); ++c) {
        // Temperature is tested first, so a channel flagged in both groups gets the temperature
        // range.
        if (plot.inTempGroup[c]) {
            ranges.scaleMin[c] = ranges.commonTempMin;
            ranges.scaleMax[c] = ranges.commonTempMax;
        } else if (plot.inCclGroup[c]) {
            ranges.scaleMin[c] = ranges.commonCclMin;
            ranges.scaleMax[c] = ranges.commonCclMax;
        }
    }
}
