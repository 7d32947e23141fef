/*
 * Checks the arithmetic of the plot axes without painting anything: the tests call the free
 * functions of plotaxes with plain numbers and compare the ticks, captions and titles they return.
 * A tick carries its stored value, its pixel from the axis start, its label and, on clock axes, a
 * date. Steps and limits go in as stored units, while labels come out in the display unit, so
 * several tests check both sides of one conversion. The last test covers which ticks get a label
 * when they stand too close together.
 */
#include "views/PlotAxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plotaxes;

// Reduces the ticks to their texts, so one comparison checks the number, the order and the wording
// of the labels together.
std::vector<std::string> Labels(const std::vector<AxisTick>& ticks) {
    std::vector<std::string> labels;
    for (const AxisTick& t : ticks)
        labels.push_back(t.label);
    return labels;
}

TEST(PlotAxesTest, ClockAxisTakesItsStepFromTheCandidateTable) {
    const CTime start(2019, 3, 15, 10, 20, 0);
    // The same moment as start, as seconds after midnight: 37200 for 10:20. The two arguments have
    // to agree, or the ticks and their clock labels would describe different times.
    const int startSecond = 10 * 3600 + 20 * 60;
    struct Case {
        float span;
        double step;
        const char* firstLabel;
        const char* secondLabel;
    };
    const Case cases[] = {
        {5, 1, "10:20:00", "10:20:01"},     // no candidate's tenfold below the span
        {100, 10, "10:20:00", "10:20:10"},  // 5 x 10 < 100, 10 x 10 is not below
        {500, 60, "10:20", "10:21"},        // 30 x 10 < 500 < 60 x 10
        {5000, 600, "10:20", "10:30"},      // 300 x 10 < 5000 < 600 x 10
        {3.0e6f, 432000, "00:00", "00:00"}, // days: ticks at midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        // 1000 / span pixels a second keeps the axis 1000 pixels long in every case; a span of 5 s
        // gives 200 pixels a second.
        const TimeTicks axis = ClockTimeTicks(0.0f, c.span, 1000.0f / c.span, startSecond, start);
        EXPECT_EQ(axis.step, c.step);
        // Fatal, because the next lines index the first two ticks.
        ASSERT_GE(axis.ticks.size(), 2u);
        EXPECT_EQ(axis.ticks[0].label, c.firstLabel);
        EXPECT_EQ(axis.ticks[1].label, c.secondLabel);
        EXPECT_TRUE(axis.caption.empty());
    }
    const TimeTicks minutes = ClockTimeTicks(0.0f, 500.0f, 2.0f, startSecond, start);
    ASSERT_EQ(minutes.ticks.size(), 9u); // 10:20 .. 10:28
    // The fourth tick lies three steps of 60 s after the start: 180 s, and at 2 pixels a second
    // that is pixel 360. The step does not come from the call but from the 500 s span, as in the
    // table above.
    EXPECT_EQ(minutes.ticks[3].pixel, 360);
    EXPECT_EQ(minutes.ticks[3].value, 180.0);
}

TEST(PlotAxesTest, ClockAxisWritesTheDateOnceOrUnderMidnight) {
    const CTime start(2019, 3, 15, 23, 50, 0);
    // Midnight is 600 s after this start. The 500 s window below therefore ends at 23:58:20 on the
    // same day, while the 1200 s window runs on to 00:10 of the next.
    const int startSecond = 23 * 3600 + 50 * 60;
    // Within the day: the date once, no tick dated.
    const TimeTicks day = ClockTimeTicks(0.0f, 500.0f, 1.0f, startSecond, start);
    EXPECT_EQ(day.dayDate, "15-Mar-19");
    for (const AxisTick& t : day.ticks)
        EXPECT_TRUE(t.date.empty());
    // Across midnight: the date under the midnight tick only.
    const TimeTicks night = ClockTimeTicks(0.0f, 1200.0f, 1.0f, startSecond, start);
    EXPECT_TRUE(night.dayDate.empty());
    // The window ends at 00:10, a whole step after 00:05, yet no tick stands there: the end of the
    // window is exclusive.
    EXPECT_EQ(Labels(night.ticks), (std::vector<std::string>{"23:50", "23:55", "00:00", "00:05"}));
    EXPECT_EQ(night.ticks[2].date, "16-Mar-19");
    EXPECT_TRUE(night.ticks[1].date.empty());
    // A window that starts later in the file counts from the file's clock.
    const TimeTicks later = ClockTimeTicks(86400.0f + 600.0f, 86400.0f + 900.0f, 1.0f, startSecond, start);
    // 23:50 on the 15th plus 86400 s is 23:50 on the 16th, and 600 s more is the midnight that
    // begins the 17th. The 300 s window stays within that day, so the date goes to dayDate, and
    // its short step puts seconds in the labels.
    EXPECT_EQ(later.dayDate, "17-Mar-19");
    EXPECT_EQ(later.ticks[0].label, "00:00:00");
}

TEST(PlotAxesTest, ElapsedAxisLabelsInTheShownTimeUnit) {
    struct Case {
        float start, end, step, factor;
        std::vector<std::string> labels;
        const char* caption;
    };
    // Start, end and step are in seconds and factor is the seconds in one shown unit: a step of 30
    // with factor 60 reads 0.5 Min. The first tick is the first multiple of the step inside the
    // window, 10 for a start of 7, and a tick on the end is left out. The last case also wants
    // "0.0" rather than "-0.0" where steps of 0.1 pass zero.
    const Case cases[] = {
        {0, 120, 30, 60, {"0.0", "0.5", "1.0", "1.5"}, "Min"},
        {7, 30, 5, 1, {"10", "15", "20", "25"}, "Sec"},
        {0, 10800, 3600, 3600, {"0", "1", "2"}, "Hr"},
        {-0.25f, 0.29f, 0.1f, 1, {"-0.2", "-0.1", "0.0", "0.1", "0.2"}, "Sec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const TimeTicks axis = ElapsedTimeTicks(c.start, c.end, c.step, c.factor, 2.0f);
        EXPECT_EQ(Labels(axis.ticks), c.labels);
        EXPECT_EQ(axis.caption, c.caption);
    }
    const TimeTicks axis = ElapsedTimeTicks(7, 30, 5, 1, 2.0f);
    EXPECT_EQ(axis.ticks[0].pixel, 6); // (10 - 7) x 2
}

// Runs scales with a converted unit through ValueTicks. The step is divided by the display factor
// before the call, so that it is a round number once shown.
TEST(PlotAxesTest, ValueAxisLabelsInTheDisplayUnit) {
    DisplayUnits units;
    units.tempFactor = 1.0f / 0.5555556f;
    units.tempOffset = 32.0f;
    units.tempLabel = "degF";
    units.pressureFactor = 1.0f / 0.06894757f;
    units.pressureLabel = "psia";

    // 0 .. 100 degC is 32 .. 212 degF in steps of 10 degF.
    const ValueDisplay temp = TimePlotDisplay("Temp [degC] ", units);
    const std::vector<AxisTick> t =
        ValueTicks(0.0f, 100.0f, 10.0f / temp.factor, temp, 3.0f, LabelDecimals::ByShownStep);
    // From 32 to 212 degF the multiples of 10 are 40 to 210, which is eighteen ticks. The first
    // lies at (40 - 32) / 1.8 = 4.44 degC, and at 3 pixels a degree that is pixel 13.
    ASSERT_EQ(t.size(), 18u);
    EXPECT_EQ(t.front().label, "40 ");
    EXPECT_EQ(t.back().label, "210 ");
    EXPECT_NEAR(t.front().value, 8.0 / 1.8, 1e-4); // the curve stays in Celsius
    EXPECT_EQ(t.front().pixel, 13);

    const ValueDisplay pressure = TimePlotDisplay("Pressure [BAR] ", units);
    const std::vector<AxisTick> p =
        ValueTicks(0.0f, 200.0f, 100.0f / pressure.factor, pressure, 1.0f, LabelDecimals::ByShownStep);
    EXPECT_EQ(Labels(p).front(), "0 ");
    // 200 bar is about 2900.8 psi, so the last multiple of 100 inside the range is 2900.
    EXPECT_EQ(Labels(p).back(), "2900 ");

    // Plain values and the decimals by step.
    EXPECT_EQ(Labels(ValueTicks(-1, 1, 0.5f, {}, 1, LabelDecimals::ByShownStep)),
              (std::vector<std::string>{"-1.0 ", "-0.5 ", "0.0 ", "0.5 "}));
    EXPECT_EQ(Labels(ValueTicks(0, 0.025f, 0.01f, {}, 1, LabelDecimals::ByShownStep)),
              (std::vector<std::string>{"0.00 ", "0.01 ", "0.02 "}));

    // Depth in feet: the ticks in metres, the labels in feet.
    const ValueDisplay feet = DepthPlotDisplay("Depth [Meters] ", true);
    const std::vector<AxisTick> d =
        ValueTicks(0.0f, 100.0f, 50.0f / 3.2808399f, feet, 1.0f, LabelDecimals::ByStoredStep);
    // 100 m is about 328 ft, so the steps of 50 ft end at 300.
    EXPECT_EQ(Labels(d), (std::vector<std::string>{"0 ", "50 ", "100 ", "150 ", "200 ", "250 ", "300 "}));
    EXPECT_EQ(DepthPlotDisplay("Depth [Meters] ", false).factor, 1.0);
    EXPECT_EQ(TimePlotDisplay("Depth [Meters] ", units).factor, 1.0);
}

// Between 1.0e7 and 1.6e7 neighbouring floats lie 1 apart, so adding 0.001 to such a float leaves
// it unchanged and a loop doing that would not reach its end. The count has to be bounded by
// kMaxTicks.
TEST(PlotAxesTest, NoAxisRunsAwayOrDividesByNothing) {
    // A step far below the values' precision still ends, at the tick limit.
    EXPECT_EQ(ValueTicks(1.0e7f, 2.0e7f, 0.001f, {}, 1.0f, LabelDecimals::ByShownStep).size(),
              static_cast<size_t>(kMaxTicks));
    EXPECT_EQ(ElapsedTimeTicks(1.0e7f, 2.0e7f, 0.001f, 1.0f, 1.0f).ticks.size(),
              static_cast<size_t>(kMaxTicks));
    // Nothing to tick: no window, no range, no step.
    EXPECT_TRUE(ElapsedTimeTicks(5, 5, 1, 1, 1).ticks.empty());
    EXPECT_TRUE(ClockTimeTicks(5, 5, 1, 0, CTime(2019, 3, 15, 0, 0, 0)).ticks.empty());
    EXPECT_TRUE(ValueTicks(3, 3, 1, {}, 1, LabelDecimals::ByShownStep).empty());
    EXPECT_TRUE(ValueTicks(0, 10, 0, {}, 1, LabelDecimals::ByShownStep).empty());
    // A range without extent gives a scale of 0 instead of a division by zero; the line below is
    // the plain case, 500 pixels over 250 units.
    EXPECT_EQ(PixelsPer(500, 3.0f, 3.0f), 0.0f);
    EXPECT_EQ(PixelsPer(500, 0.0f, 250.0f), 2.0f);
}

// The blanks are part of what is checked. A replaced temperature or pressure unit loses the blank
// that ends the label, but an untouched label and the depth title keep it, which is why "Depth
// [Meters]  (hidden)" has two. The unit is matched whatever its case, "[bar]" here and "[BAR]"
// above.
TEST(PlotAxesTest, TitlesNameTheShownUnit) {
    DisplayUnits units;
    units.tempLabel = "degF";
    units.pressureLabel = "psia";
    EXPECT_EQ(TimePlotTitle("Temp [degC] ", units, false), "Temp [degF]");
    EXPECT_EQ(TimePlotTitle("PRESS [bar] ", units, true), "PRESS [psia] (hidden)");
    EXPECT_EQ(TimePlotTitle("GR [API] ", units, false), "GR [API] ");
    EXPECT_EQ(DepthPlotTitle("Depth [Meters] ", true, false), "Depth [Feet] ");
    EXPECT_EQ(DepthPlotTitle("Depth [Meters] ", false, true), "Depth [Meters]  (hidden)");
}

// Labels on every n-th tick, n of 1, 2, 5, 10 ...: the labelled values
// stay an even sequence counted from zero, whatever the first tick.
TEST(PlotAxesTest, LabelsGoOnEveryNthTickAsTheirRoomAsks) {
    struct Case {
        double stepPixels;
        double room;
        int every;
    };
    // The answer is the smallest n whose n steps reach the room: with steps of 10 pixels and a
    // room of 25, 2 gives 20 and is too little, so 5 is taken. An exact fit counts, as in 10 and
    // 20. A step of 0 or less, which no n could stretch, gives 1.
    for (const Case& c : {Case{30, 25, 1}, Case{10, 25, 5}, Case{10, 20, 2}, Case{3, 1000, 500},
                          Case{7, 7, 1}, Case{0, 40, 1}, Case{-4, 40, 1}}) {
        SCOPED_TRACE(c.stepPixels);
        EXPECT_EQ(LabelEvery(c.stepPixels, c.room), c.every);
    }
    // A scale from -17 in steps of 1, labelled every 5: -15, -10, -5 ...
    std::vector<std::string> labelled;
    for (const AxisTick& tick : ValueTicks(-17.0f, 3.0f, 1.0f, {}, 1.0f, LabelDecimals::ByShownStep))
        if (Labelled(tick, 5))
            labelled.push_back(tick.label);
    EXPECT_EQ(labelled, (std::vector<std::string>{"-15 ", "-10 ", "-5 ", "0 "}));
    // Elapsed seconds from 330 in steps of 10, every second one.
    labelled.clear();
    // 330 is the 33rd multiple of 10 and so odd; the first labelled tick is the 34th, 340. The
    // labels depend on the value and not on where the window starts, so they do not jump while it
    // is shifted.
    for (const AxisTick& tick : ElapsedTimeTicks(330, 400, 10, 1, 1.0f).ticks)
        if (Labelled(tick, 2))
            labelled.push_back(tick.label);
    EXPECT_EQ(labelled, (std::vector<std::string>{"340", "360", "380"}));
}

} // namespace
