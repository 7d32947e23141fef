#include "datafiles/PlotState.h"

#include <gtest/gtest.h>

namespace {

TEST(PlotState, AxisStepsForTheTimeWindow) {
    struct Case {
        float span;   // seconds
        float factor; // seconds per shown unit
        float step;   // seconds
    };
    const Case cases[] = {
        {0.5f, 1, 0.1f},  {30.0f, 60, 6.0f}, {4.99f, 1, 0.5f},   {5.0f, 1, 1.0f},    {10.0f, 1, 5.0f},
        {99.0f, 1, 5.0f}, {499, 1, 10},      {999, 1, 50},       {4999, 1, 100},     {9999, 1, 500},
        {49999, 1, 1000}, {99999, 1, 5000},  {100000, 1, 10000}, {7200, 3600, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        DisplayUnits units;
        units.timeFactor = c.factor;
        PlotState state;
        ChooseAxisSteps(state, {100.0f, 100.0f + c.span}, units);
        EXPECT_FLOAT_EQ(state.timeStep, c.step);
    }
}

TEST(PlotState, CopyKeepsTheDestinationsOwnDataFields) {
    PlotState source;
    source.timeStep = 10;
    source.textScale = 120;
    source.timeLabel = "Time [Sec]";
    source.channelLabels = {"Press [bar] ", "Temp [degC]"};
    source.scaleMin[1] = -5;
    source.scaleMax[1] = 105;
    source.scaleStep[1] = 10;
    source.penWidth[1] = 3;
    source.channelColor[1] = 0xff;
    source.leftCurveWidth = 2;
    source.markColors[2] = 0xff00;
    source.channelCount = 2;
    source.hidden[0] = 1;
    source.inTempGroup[1] = 1;
    source.commonTempMax = 105;

    PlotState destination;
    destination.channelLabels = {"old"};
    destination.channelCount = 4;
    destination.hidden[3] = 1;
    destination.inCclGroup[2] = 1;
    destination.commonCclMin = -1;
    CopyPlotState(destination, source);

    EXPECT_EQ(destination.timeStep, 10);
    EXPECT_EQ(destination.textScale, 120);
    EXPECT_EQ(destination.timeLabel, "Time [Sec]");
    EXPECT_EQ(destination.channelLabels, source.channelLabels);
    EXPECT_EQ(destination.scaleMin[1], -5);
    EXPECT_EQ(destination.scaleMax[1], 105);
    EXPECT_EQ(destination.scaleStep[1], 10);
    EXPECT_EQ(destination.penWidth[1], 3);
    EXPECT_EQ(destination.channelColor[1], 0xffu);
    EXPECT_EQ(destination.leftCurveWidth, 2);
    EXPECT_EQ(destination.markColors[2], 0xff00u);

    EXPECT_EQ(destination.channelCount, 4);
    EXPECT_EQ(destination.hidden[0], 0);
    EXPECT_EQ(destination.hidden[3], 1);
    EXPECT_EQ(destination.inTempGroup[1], 0);
    EXPECT_EQ(destination.inCclGroup[2], 1);
    EXPECT_EQ(destination.commonTempMax, 0);
    EXPECT_EQ(destination.commonCclMin, -1);
}

} // namespace
