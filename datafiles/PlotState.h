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

// The display state of one plot view: the tick step of its time axis (for
// the window the view state shows) and, per channel, the shown value range
// with its tick step, label, pen, colour, visibility and common-range group.
// The document holds one per plot. Arrays are indexed by channel.
struct PlotState {
    static constexpr int kMaxChannels = 25;

    float timeStep = 0.0f; // tick step of the time axis, seconds

    float scaleMin[kMaxChannels] = {};
    float scaleMax[kMaxChannels] = {};
    float scaleStep[kMaxChannels] = {}; // tick step of each value axis, stored units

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

    float commonTempMin = 0.0f;
    float commonTempMax = 0.0f;
    float commonCclMin = 0.0f;
    float commonCclMax = 0.0f;
    uint8_t inTempGroup[kMaxChannels] = {};
    uint8_t inCclGroup[kMaxChannels] = {};

    // Settings of the parameters and the channel properties; they travel with
    // every copy of the state.
    // 1 once the program has started and again whenever a loader fills the state.
    uint8_t loaded = 0;
    int leftCurveWidth = 1;
    int rightCurveWidth[2] = {1, 1};
    // The three mark colours: red, blue and green from start-up.
    uint32_t markColors[3] = {};
};

// Copies the view settings of source into destination: steps, text
// scale, labels, ranges, pens and colours. The channel count, the hidden
// flags and the common-range groups of destination stay its own.
void CopyPlotState(PlotState& destination, const PlotState& source);

// Tick steps of the time axis (for window) and of every channel's value
// axis, chosen in the shown units (the time factor, the temperature and
// pressure factors, feet) and stored in stored units.
void ChooseAxisSteps(PlotState& state, const TimeWindow& window, const DisplayUnits& units);
