/*
 * Turns a shown window and a step into ticks, each with its pixel, label and, on the clock axis,
 * its date. The clock, elapsed and value axes work alike: the low end is rounded up to a multiple
 * of the step, then whole steps are added until the high end or kMaxTicks is reached. Usable turns
 * away windows and steps that would break this arithmetic, and the axis comes back without ticks.
 * Each tick's index counts steps from zero, so LabelEvery and Labelled can thin the labels without
 * touching the grid. No state is kept between calls.
 */
#include "views/PlotAxes.h"

#include "platform/Numbers.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace plotaxes {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Clock steps in seconds; the step shown is the one after the largest
// candidate whose tenfold is still below the span.
constexpr double kClockSteps[] = {1,    5,     10,    30,    60,     300,    600,    1800,
                                  3600, 21600, 43200, 86400, 432000, 864000, 2592000};

// A pixel offset, truncated as the curves' are; far values held in range.
int PixelOf(double pixels) {
    constexpr double kLimit = 1.0e6;
    // Converting a double outside int's range is undefined, so the value is bounded before the
    // cast. The negated comparison also catches NaN, which ends up at the lower limit.
    if (!(pixels > -kLimit))
        return static_cast<int>(-kLimit);
    if (!(pixels < kLimit))
        return static_cast<int>(kLimit);
    return static_cast<int>(pixels);
}

bool Usable(double step, double low, double high) {
    // The axes divide by the step and round the low end with it, so a zero step or an infinite end
    // must not get through.
    return std::isfinite(step) && step > 0.0 && std::isfinite(low) && std::isfinite(high) && high > low;
}

std::string Lowered(std::string text) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // non-ASCII bytes; hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string DateOf(int64_t time) {
    return CTime(time).Format("%d-%b-%y");
}

std::string ClockText(int64_t secondOfDay, bool withSeconds) {
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again: -60 becomes 86340, shown as 23:59.
    const int64_t s = ((secondOfDay % 86400) + 86400) % 86400;
    const int hour = static_cast<int>(s / 3600);
    const int minute = static_cast<int>(s / 60 % 60);
    if (!withSeconds)
        return numbers::Format("%02d:%02d", hour, minute);
    return numbers::Format("%02d:%02d:%02d", hour, minute, static_cast<int>(s % 60));
}

std::string ValueText(double value, double step) {
    if (step >= 1.0)
        return numbers::Format("%.0f ", value);
    if (step >= 0.1)
        return numbers::Format("%.1f ", value);
    return numbers::Format("%.2f ", value);
}

} // namespace

float PixelsPer(int pixels, float low, float high) {
    const float span = high - low;
    if (!std::isfinite(span) || span == 0.0f)
        return 0.0f;
    const float scale = static_cast<float>(pixels) / span;
    // A tiny but non-zero span can still overflow the division to infinity; that also gives 0.
    return std::isfinite(scale) ? scale : 0.0f;
}

TimeTicks ClockTimeTicks(float windowStart, float windowEnd, float pixelsPerSecond, int startSecondOfDay,
                         const CTime& startTime) {
    TimeTicks axis;
    const double span = static_cast<double>(windowEnd) - windowStart;
    // The step is not chosen yet; 1.0 fills its place so that only the window's ends are tested.
    if (!Usable(1.0, windowStart, windowEnd))
        return axis;
    const double clockStart = startSecondOfDay + static_cast<double>(windowStart);
    const double clockEnd = clockStart + span;
    // Compares the day numbers of both ends. From 82800 over 7200 seconds the days are 0 and 1, so
    // dayDate stays empty and the tick at midnight carries the date instead.
    if (std::floor(clockStart / kSecondsPerDay) == std::floor(clockEnd / kSecondsPerDay))
        axis.dayDate = DateOf(startTime.GetTime() + static_cast<int64_t>(std::floor(windowStart)));

    axis.step = kClockSteps[0];
    // The last candidate that passes wins, so the table must stay ascending. For a span of 3600,
    // 300 passes (3000) and 600 does not (6000), which makes the step 600.
    for (size_t i = 0; i + 1 < std::size(kClockSteps); ++i) {
        if (kClockSteps[i] * 10.0 < span)
            axis.step = kClockSteps[i + 1];
    }
    const bool withSeconds = axis.step < 60.0;
    // Midnight of startTime's day, to date a tick counted from it.
    const int64_t dayZero = startTime.GetTime() - startSecondOfDay;
    // Rounding happens on seconds from midnight, not from time 0, so ticks fall on round clock
    // times: 36125 (10:02:05) with step 600 gives 36600, which is 10:10.
    const double first = std::ceil(clockStart / axis.step) * axis.step;
    for (int k = 0; k < kMaxTicks; ++k) {
        // Multiplying by k instead of adding up steps keeps rounding errors from accumulating
        // along the axis.
        const double tick = first + k * axis.step;
        if (!(tick < clockEnd))
            break;
        AxisTick t;
        // The value goes back to seconds of the time axis, while the index stays counted from
        // midnight.
        t.value = tick - startSecondOfDay;
        t.index = static_cast<int64_t>(std::llround(tick / axis.step));
        t.pixel = PixelOf((tick - clockStart) * pixelsPerSecond);
        const auto second = static_cast<int64_t>(tick);
        t.label = ClockText(second, withSeconds);
        if (second % 86400 == 0)
            t.date = DateOf(dayZero + second);
        axis.ticks.push_back(std::move(t));
    }
    return axis;
}

TimeTicks ElapsedTimeTicks(float windowStart, float windowEnd, float timeStep, float timeUnitFactor,
                           float pixelsPerSecond) {
    TimeTicks axis;
    // A factor of zero, below zero or NaN counts as 1, since the labels divide by it;
    // TimeUnitCaption says "Sec" for such factors too.
    const double factor = timeUnitFactor > 0.0f ? timeUnitFactor : 1.0f;
    axis.caption = TimeUnitCaption(timeUnitFactor);
    axis.step = timeStep;
    if (!Usable(timeStep, windowStart, windowEnd))
        return axis;
    // Decimals follow the step in the shown unit: 30 seconds shown in minutes is 0.5, so labels
    // get one decimal.
    const bool whole = timeStep / factor >= 1.0;
    const double first = std::ceil(windowStart / axis.step) * axis.step;
    for (int k = 0; k < kMaxTicks; ++k) {
        const double tick = first + k * axis.step;
        if (!(tick < windowEnd))
            break;
        AxisTick t;
        t.value = tick;
        t.index = static_cast<int64_t>(std::llround(tick / axis.step));
        t.pixel = PixelOf((tick - windowStart) * pixelsPerSecond);
        t.label = whole ? numbers::Format("%.0f", tick / factor) : numbers::Format("%.1f", tick / factor);
        axis.ticks.push_back(std::move(t));
    }
    return axis;
}

std::string TimeUnitCaption(float timeUnitFactor) {
    if (timeUnitFactor == 60.0f)
        return "Min";
    if (timeUnitFactor == 3600.0f)
        return "Hr";
    return "Sec";
}

ValueDisplay TimePlotDisplay(const std::string& channelLabel, const DisplayUnits& units) {
    const std::string lowered = Lowered(channelLabel);
    // The unit may stand anywhere in the label and in any letter case; without a match the stored
    // value is shown unchanged.
    if (lowered.find("[degc]") != std::string::npos)
        return {units.tempFactor, units.tempOffset};
    if (lowered.find("[bar]") != std::string::npos)
        return {units.pressureFactor, units.pressureOffset};
    return {};
}

ValueDisplay DepthPlotDisplay(const std::string& trackLabel, bool feet) {
    if (feet && trackLabel.find("Meters") != std::string::npos)
        return {3.2808399, 0.0};
    return {};
}

std::vector<AxisTick> ValueTicks(float scaleMin, float scaleMax, float scaleStep, const ValueDisplay& display,
                                 float pixelsPerUnit, LabelDecimals decimals) {
    std::vector<AxisTick> ticks;
    const double factor = display.factor;
    const double shownStep = factor * scaleStep;
    // Testing the shown step also rejects a zero or negative factor, which the loop divides by.
    if (!Usable(shownStep, scaleMin, scaleMax) || !std::isfinite(display.offset))
        return ticks;
    // For a stored step of 0.5 shown in feet as 1.64, ByStoredStep gives one decimal and
    // ByShownStep none.
    const double labelStep = decimals == LabelDecimals::ByShownStep ? shownStep : scaleStep;
    // Ticks fall on round numbers of the shown unit, whatever its offset.
    const double first = std::ceil((display.offset + factor * scaleMin) / shownStep) * shownStep;
    for (int k = 0; k < kMaxTicks; ++k) {
        const double shown = first + k * shownStep;
        // Converts back to the stored unit, in which the limit and the pixel are worked out. With
        // factor 1.8, offset 32, scaleMin 0 and step 10, the shown step is 18, the first tick
        // shows 36 and lies at 2.22.
        const double value = (shown - display.offset) / factor;
        if (!(value < scaleMax))
            break;
        AxisTick t;
        t.value = value;
        t.index = static_cast<int64_t>(std::llround(shown / shownStep));
        t.pixel = PixelOf((value - scaleMin) * pixelsPerUnit);
        t.label = ValueText(shown, labelStep);
        ticks.push_back(std::move(t));
    }
    return ticks;
}

int LabelEvery(double stepPixels, double room) {
    if (!std::isfinite(stepPixels) || !(stepPixels > 0.0) || !std::isfinite(room) || room <= stepPixels)
        return 1;
    // 1, 2, 5 times a power of ten; past the most ticks an axis has, one
    // label is all there is room for anyway.
    constexpr int kMultipliers[] = {1, 2, 5};
    // With 12 pixels a step and room for 50, 1 and 2 give 12 and 24, and 5 gives 60, so every
    // fifth tick is labelled.
    for (int decade = 1; decade <= 100 * kMaxTicks; decade *= 10)
        for (const int m : kMultipliers)
            if (m * decade * stepPixels >= room)
                return m * decade;
    return 1000 * kMaxTicks;
}

bool Labelled(const AxisTick& tick, int every) {
    // The first test also keeps a zero `every` away from the remainder. Using the index rather
    // than the position in the list keeps labels on the same values while the window moves.
    return every <= 1 || tick.index % every == 0;
}

std::string TimePlotTitle(const std::string& channelLabel, const DisplayUnits& units, bool hidden) {
    std::string title = channelLabel;
    const std::string lowered = Lowered(channelLabel);
    const size_t bracket = channelLabel.find('[');
    if (bracket != std::string::npos) {
        // These searches must match those in TimePlotDisplay, or the title names another unit than
        // the ticks show. Everything from the first bracket on is replaced.
        if (lowered.find("[degc]") != std::string::npos)
            title = channelLabel.substr(0, bracket) + "[" + units.tempLabel + "]";
        else if (lowered.find("[bar]") != std::string::npos)
            title = channelLabel.substr(0, bracket) + "[" + units.pressureLabel + "]";
    }
    if (hidden)
        title += " (hidden)";
    return title;
}

std::string DepthPlotTitle(const std::string& trackLabel, bool feet, bool hidden) {
    std::string title = trackLabel;
    if (feet) {
        // The search resumes 4 characters on, just behind the inserted "Feet".
        for (size_t at = title.find("Meters"); at != std::string::npos; at = title.find("Meters", at + 4))
            title.replace(at, 6, "Feet");
    }
    if (hidden)
        title += " (hidden)";
    return title;
}

} // namespace plotaxes
