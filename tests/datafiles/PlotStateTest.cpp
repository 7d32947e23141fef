/*
 * Checks two choices made for the plot: the step of the time axis for a window's length, and the
 * scale of channels that belong to a group sharing one range.
 */
#include "datafiles/PlotState.h"

#include <gtest/gtest.h>

namespace {

TEST(PlotState, AxisStepsForTheTimeWindow) {
    struct Case {
        float span;   // seconds
        float factor; // seconds per shown unit
        float step;   // seconds
    };
    // The step is chosen in shown units and returned in seconds: 30 s at 60 s a unit is 0.5 units,
    // whose step of 0.1 units is 6 s. A limit belongs to the longer span: 4.99 gives 0.5, 5.0
    // gives 1.
    const Case cases[] = {
        {0.5f, 1, 0.1f},  {30.0f, 60, 6.0f}, {4.99f, 1, 0.5f},   {5.0f, 1, 1.0f},    {10.0f, 1, 5.0f},
        {99.0f, 1, 5.0f}, {499, 1, 10},      {999, 1, 50},       {4999, 1, 100},     {9999, 1, 500},
        {49999, 1, 1000}, {99999, 1, 5000},  {100000, 1, 10000}, {7200, 3600, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        DisplayUnits units;
        units.timeFactor = c.factor;
        PlotRanges state;
        // The window starts at 100, so a step taken from its end instead of its length would show.
        ChooseAxisSteps(state, PlotState(), {100.0f, 100.0f + c.span}, units);
        EXPECT_FLOAT_EQ(state.timeStep, c.step);
    }
}

TEST(PlotState, GroupMembersTakeTheirGroupsCommonRange) {
    PlotState plot;
    plot.channelCount = 4;
    plot.inTempGroup[1] = 1;
    plot.inCclGroup[2] = 1;
    ValueRanges ranges;
    // Distinct ranges per channel let channels 0 and 3, which are in no group, prove that theirs
    // were kept.
    for (int c = 0; c < 4; ++c) {
        ranges.scaleMin[c] = float(c);
        ranges.scaleMax[c] = float(c) + 1;
    }
    ranges.commonTempMin = 20;
    ranges.commonTempMax = 70;
    ranges.commonCclMin = 100;
    ranges.commonCclMax = 600;
    PutGroupsOnCommonRanges(ranges, plot, plot.channelCount);
    EXPECT_EQ(ranges.scaleMin[0], 0.0f);
    EXPECT_EQ(ranges.scaleMax[0], 1.0f);
    EXPECT_EQ(ranges.scaleMin[1], 20.0f);
    EXPECT_EQ(ranges.scaleMax[1], 70.0f);
    EXPECT_EQ(ranges.scaleMin[2], 100.0f);
    EXPECT_EQ(ranges.scaleMax[2], 600.0f);
    EXPECT_EQ(ranges.scaleMin[3], 3.0f);
}

} // namespace
