#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The display state of one plot view: the shown time window with its tick
// step and, per channel, the shown value range with its tick step and label.
// The application object holds one per view (m_timeAxis for the time view,
// m_depthAxis for the depth view); the views add their further settings here.
struct PlotState {
    static constexpr int kMaxChannels = 25;

    float windowStart = 0.0f; // seconds
    float windowEnd = 0.0f;   // seconds
    float timeStep = 0.0f;    // tick step of the time axis, seconds

    float scaleMin[kMaxChannels] = {};
    float scaleMax[kMaxChannels] = {};
    float scaleStep[kMaxChannels] = {}; // tick step of each value axis, stored units

    int textScale = 100; // text size in percent
    // One label per channel: the name, " [", the unit and "] ".
    std::vector<std::string> channelLabels;
    uint8_t channelCount = 0;
};

// What the axis steps depend on: seconds per shown time unit, the factors
// from stored temperatures and pressures to the shown units, and whether
// depths are shown in feet.
struct AxisUnits {
    float timeUnitFactor = 1.0f;
    float tempFactor = 1.0f;
    float pressureFactor = 1.0f;
    bool feet = false;
};

// Tick steps of the time axis and of every channel's value axis, chosen in
// the shown units and stored in stored units.
void ChooseAxisSteps(PlotState& state, const AxisUnits& units);
