#pragma once

#include "platform/CTime.h"
#include "toolmodel/UnitTables.h"

#include <cstdint>
#include <string>
#include <vector>

// The ticks and texts of the plot axes, worked out apart from the painting:
// where each tick lies, what it says, and the titles and captions around the
// plot. Ticks are the first tick plus a whole number of steps, at most
// kMaxTicks per axis, so a step too small for the values can neither stall
// the paint nor flood it; an axis without extent has no ticks.

namespace plotaxes {

constexpr int kMaxTicks = 1000;

struct AxisTick {
    double value = 0.0; // seconds of the time axis, or the stored value
    int pixel = 0;      // from the plot's left edge (time) or up from its bottom edge (values)
    int64_t index = 0;  // the tick's value in steps: labels go on every n-th, counted from zero
    std::string label;
    std::string date; // clock axis: the date written under a tick at midnight
};

struct TimeTicks {
    double step = 0.0; // seconds
    std::vector<AxisTick> ticks;
    // Clock axis: the date written once when the window lies within one day.
    std::string dayDate;
    // Elapsed axis: the time unit written under the axis.
    std::string caption;
};

// Pixels per second or per unit for a plot extent over a span; 0 when the
// span is empty or not a number, which draws the frame alone.
float PixelsPer(int pixels, float low, float high);

// The clock-time axis. The clock of the window start is startSecondOfDay +
// windowStart, counted from midnight of startTime's day; startTime is the
// clock of time 0, for the dates.
TimeTicks ClockTimeTicks(float windowStart, float windowEnd, float pixelsPerSecond, int startSecondOfDay,
                         const CTime& startTime);

// The elapsed-time axis in the shown time unit (timeUnitFactor seconds each).
TimeTicks ElapsedTimeTicks(float windowStart, float windowEnd, float timeStep, float timeUnitFactor,
                           float pixelsPerSecond);

// "Sec", "Min" or "Hr" for 1, 60 or 3600 seconds per shown unit.
std::string TimeUnitCaption(float timeUnitFactor);

// shown = offset + factor x stored
struct ValueDisplay {
    double factor = 1.0;
    double offset = 0.0;
};

// The time plot shows a channel labelled "[degC]" in the temperature unit
// and one labelled "[bar]" in the pressure unit.
ValueDisplay TimePlotDisplay(const std::string& channelLabel, const DisplayUnits& units);
// The depth plot shows a track labelled "Meters" in feet when feet are chosen.
ValueDisplay DepthPlotDisplay(const std::string& trackLabel, bool feet);

// Which step picks the label decimals: the shown one (time plot) or the
// stored one (depth plot).
enum class LabelDecimals { ByShownStep, ByStoredStep };

// Ticks of a value axis: multiples of the step in the shown unit from the
// first at or above scaleMin, below scaleMax; labels "%.0f ", "%.1f " or
// "%.2f " of the shown value.
std::vector<AxisTick> ValueTicks(float scaleMin, float scaleMax, float scaleStep, const ValueDisplay& display,
                                 float pixelsPerUnit, LabelDecimals decimals);

// Labels go on every n-th tick, n the first of 1, 2, 5, 10, 20, 50 ... whose
// n steps of stepPixels hold a label `room` long: the labels keep an even
// spacing and never run together, while the grid keeps every tick.
int LabelEvery(double stepPixels, double room);
// The tick carries a label when its index is a multiple of `every`.
bool Labelled(const AxisTick& tick, int every);

// Axis titles and legend rows: the label with its unit in the shown unit,
// and " (hidden)" for a hidden channel.
std::string TimePlotTitle(const std::string& channelLabel, const DisplayUnits& units, bool hidden);
std::string DepthPlotTitle(const std::string& trackLabel, bool feet, bool hidden);

} // namespace plotaxes
