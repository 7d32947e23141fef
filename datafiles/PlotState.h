#pragma once

#include "toolmodel/UnitTables.h"

#include <cstdint>
#include <string>
#include <vector>

// A span of the time data's clock, in seconds.
struct TimeWindow {
    float start = 0.0f;
    float end = 0.0f;
    bool operator==(const TimeWindow&) const = default;
};

// The value range of each channel of a plot and the common ranges of its
// temperature and collar-locator groups, in stored units. A load gives them
// (the document keeps what it gave); the view state keeps what a plot shows
// and its full view.
struct ValueRanges {
    static constexpr int kMaxChannels = 25;

    float scaleMin[kMaxChannels] = {};
    float scaleMax[kMaxChannels] = {};

    float commonTempMin = 0.0f;
    float commonTempMax = 0.0f;
    float commonCclMin = 0.0f;
    float commonCclMax = 0.0f;
};

// What a plot shows of its channels now: their ranges with the tick steps
// chosen for them and for the shown time window.
struct PlotRanges : ValueRanges {
    float timeStep = 0.0f;              // tick step of the time axis, seconds
    float scaleStep[kMaxChannels] = {}; // tick step of each value axis, stored units
};

// The display settings of one plot as the loaded file, the parameters and
// the channel dialogs give them: per channel the label, pen, colour,
// visibility and common-range group, and the value ranges the load gave.
// The document holds one per plot. Arrays are indexed by channel.
struct PlotState : ValueRanges {
    int textScale = 100; // text size in percent
    // The time axis' label, "Time [Sec]" once a file is loaded.
    std::string timeLabel;
    // One label per channel: the name, " [", the unit and "] ".
    std::vector<std::string> channelLabels;
    int penWidth[kMaxChannels] = {};
    uint32_t channelColor[kMaxChannels] = {}; // red in the low byte (toolmodel/UnitTables.h)
    uint8_t channelCount = 0;
    // A hidden channel is not drawn and its labels say " (hidden)".
    uint8_t hidden[kMaxChannels] = {};

    uint8_t inTempGroup[kMaxChannels] = {};
    uint8_t inCclGroup[kMaxChannels] = {};

    // Settings of the parameters and the channel properties.
    // 1 once the program has started and again whenever a loader fills the state.
    uint8_t loaded = 0;
    int leftCurveWidth = 1;
    int rightCurveWidth[2] = {1, 1};
    // The three mark colours: red, blue and green from start-up.
    uint32_t markColors[3] = {};
};

// Tick steps of the time axis (for window) and of every channel's value
// axis, chosen in the shown units (the time factor, the temperature and
// pressure factors, feet) and stored in stored units.
// plot: the labels that say which unit each channel is shown in.
void ChooseAxisSteps(PlotRanges& ranges, const PlotState& plot, const TimeWindow& window,
                     const DisplayUnits& units);

// Every member of the temperature and the collar-locator group of plot on
// its group's common range (the first channels of ranges).
void PutGroupsOnCommonRanges(ValueRanges& ranges, const PlotState& plot, int channels);
