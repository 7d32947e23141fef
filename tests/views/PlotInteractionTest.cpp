// The window and range arithmetic of the mouse and keys, on plain windows
// and plot states: the limits of zooming and shifting are where faults hide.
#include "views/PlotInteraction.h"

#include <gtest/gtest.h>

namespace {

using namespace plotinteraction;

// A plot 1000 x 500 pixels showing 0 .. 1000 s and, channel 0, 0 .. 100.
const QRect kPlot(QPoint(100, 50), QPoint(1100, 550));

// A shown window and the plot state of the plot showing it.
struct Plot {
    TimeWindow window;
    PlotRanges state;
};

Plot State(float start = 0, float end = 1000, float min = 0, float max = 100) {
    Plot plot;
    plot.window = {start, end};
    plot.state.scaleMin[0] = min;
    plot.state.scaleMax[0] = max;
    return plot;
}

TEST(PlotInteractionTest, ZoomBox) {
    struct Case {
        const char* what;
        Plot plot;
        QRect box;
        bool applied;
        float start, end, min, max;
    };
    const Case cases[] = {
        {"inside", State(), BoxBetween({600, 400}, {300, 150}), true, 200, 500, 30, 80},
        {"across the left and top edges", State(), BoxBetween({50, 0}, {600, 400}), true, 0, 500, 30, 100},
        {"beside the plot", State(), BoxBetween({1200, 100}, {1300, 200}), false, 0, 1000, 0, 100},
        {"below the plot", State(), BoxBetween({200, 560}, {300, 590}), false, 0, 1000, 0, 100},
        {"narrower than the least window", State(0, 0.005f), BoxBetween({300, 100}, {400, 400}), true, 0.001f,
         0.002f, 30, 90},
        {"flatter than the least range", State(0, 1000, 0, 0.0001f), BoxBetween({300, 100}, {400, 102}), true,
         200, 300, 0.0000896f, 0.0001896f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plot plot = c.plot;
        EXPECT_EQ(ApplyZoomBox(plot.state, plot.window, 1, kPlot, c.box), c.applied);
        EXPECT_NEAR(plot.window.start, c.start, 1e-4);
        EXPECT_NEAR(plot.window.end, c.end, 1e-4);
        EXPECT_NEAR(plot.state.scaleMin[0], c.min, 1e-6);
        EXPECT_NEAR(plot.state.scaleMax[0], c.max, 1e-6);
        EXPECT_GT(plot.window.end - plot.window.start, 0.0f);
    }
    EXPECT_FALSE(IsZoomBox(BoxBetween({10, 10}, {20, 20})));
    EXPECT_TRUE(IsZoomBox(BoxBetween({10, 10}, {21, 10})));
    EXPECT_TRUE(IsZoomBox(BoxBetween({10, 31}, {10, 20})));
}

TEST(PlotInteractionTest, WheelShiftsStopAtTheData) {
    struct Case {
        const char* what;
        float start, end;
        int notches;
        float wantStart, wantEnd;
    };
    // Data from 0 to 100 s; a notch moves a tenth of the width.
    const Case times[] = {
        {"inside", 40, 60, 1, 42, 62},
        {"past the end: starts on the last sample", 99, 119, 1, 100, 120},
        {"before the start: ends on the first sample", -19, 1, -1, -20, 0},
    };
    for (const Case& c : times) {
        SCOPED_TRACE(c.what);
        TimeWindow window{c.start, c.end};
        ShiftTime(window, c.notches, 0, 100);
        EXPECT_FLOAT_EQ(window.start, c.wantStart);
        EXPECT_FLOAT_EQ(window.end, c.wantEnd);
    }
    const float dataMin[1] = {0}, dataMax[1] = {100};
    const Case ranges[] = {
        {"inside", 40, 60, 2, 44, 64},
        {"above the data: starts on its top", 99.5f, 109.5f, 1, 100, 110},
        {"below the data: ends on its bottom", -9.5f, 0.5f, -1, -10, 0},
    };
    for (const Case& c : ranges) {
        SCOPED_TRACE(c.what);
        PlotRanges state = State(0, 1000, c.start, c.end).state;
        ShiftChannels(state, 1, c.notches, dataMin, dataMax);
        EXPECT_FLOAT_EQ(state.scaleMin[0], c.wantStart);
        EXPECT_FLOAT_EQ(state.scaleMax[0], c.wantEnd);
    }
}

TEST(PlotInteractionTest, WheelZoomKeepsThePointerAndItsLimits) {
    const float dataMin[1] = {0}, dataMax[1] = {100};
    // Zooming in about the pointer keeps the time and value under it.
    Plot plot = State();
    Zoom(plot.state, plot.window, 1, kPlot, 1, 250, 300, 0, 1000, dataMin, dataMax);
    EXPECT_FLOAT_EQ(plot.window.start, 25);
    EXPECT_FLOAT_EQ(plot.window.end, 925);
    EXPECT_FLOAT_EQ(plot.state.scaleMin[0], 5);
    EXPECT_FLOAT_EQ(plot.state.scaleMax[0], 95);

    // In: stops at the least window and range, however far the wheel turns.
    plot = State(10, 10.0011f, 0, 0.00011f);
    Zoom(plot.state, plot.window, 1, kPlot, 5, 10.0005f, 300, 0, 1000, dataMin, dataMax);
    EXPECT_NEAR(plot.window.end - plot.window.start, kMinWindow, 1e-6);
    EXPECT_NEAR(plot.state.scaleMax[0] - plot.state.scaleMin[0], kMinRange, 1e-6);

    // Out: stops at ten times the data's span.
    plot = State(0, 900, 0, 950);
    Zoom(plot.state, plot.window, 1, kPlot, -3, 450, 300, 0, 100, dataMin, dataMax);
    EXPECT_NEAR(plot.window.end - plot.window.start, 1000, 1e-2);
    EXPECT_NEAR(plot.state.scaleMax[0] - plot.state.scaleMin[0], 1000, 1e-2);

    // A fast wheel of ten notches at once leaves a window the right way round.
    plot = State();
    Zoom(plot.state, plot.window, 1, kPlot, 1200 / 120, 500, 300, 0, 1000, dataMin, dataMax);
    EXPECT_GT(plot.window.end - plot.window.start, 0.0f);
    EXPECT_LT(plot.window.start, 500.0f);
    EXPECT_GT(plot.window.end, 500.0f);
    EXPECT_GT(plot.state.scaleMax[0], plot.state.scaleMin[0]);
}

TEST(PlotInteractionTest, ArrowsPanAndTimeAtX) {
    Plot plot = State(0, 400, 0, 100);
    Step(plot.state, plot.window, 1, Arrow::Right);
    EXPECT_FLOAT_EQ(plot.window.start, 100);
    Step(plot.state, plot.window, 1, Arrow::Left);
    Step(plot.state, plot.window, 1, Arrow::Left);
    EXPECT_FLOAT_EQ(plot.window.end, 300);
    Step(plot.state, plot.window, 1, Arrow::Up);
    EXPECT_FLOAT_EQ(plot.state.scaleMin[0], 25);
    EXPECT_FLOAT_EQ(plot.window.end, 300); // the ranges move, the window stays
    Step(plot.state, plot.window, 1, Arrow::Down);
    EXPECT_FLOAT_EQ(plot.state.scaleMax[0], 100);

    plot = State();
    Pan(plot.state, plot.window, 1, kPlot, 100, 50); // right and down by a tenth
    EXPECT_FLOAT_EQ(plot.window.start, -100);
    EXPECT_FLOAT_EQ(plot.state.scaleMin[0], 10);
    EXPECT_FLOAT_EQ(TimeAtX(State().window, kPlot, 350), 250);
}

TEST(PlotInteractionTest, WheelAnglesAddUpToWholeNotches) {
    WheelNotches wheel;
    EXPECT_EQ(wheel.Add(60), 0);
    EXPECT_EQ(wheel.Add(60), 1);
    EXPECT_EQ(wheel.Add(-240), -2);
    EXPECT_EQ(wheel.Add(1200), 10);
}

} // namespace
