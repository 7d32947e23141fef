/*
 * Checks small services of CVardexApp with plain values: building and parsing times, rounding,
 * padding, the main title and the axis steps. The title test puts a recording lambda where the
 * window's text would be set, so the formed titles can be read without a main window. The title
 * and axis tests call the same routine again after changing the state it reads, so their later
 * expectations build on the earlier steps.
 */
#include "AppTestSupport.h"

#include "app/VardexApp.h"
#include "datafiles/PlotState.h"
#include "tests/support/QuietLogSetUp.h"
#include "toolmodel/UnitTables.h"

#include <gtest/gtest.h>

namespace {

// The application's own forwarders reach the shared routines unchanged.
TEST(AppUtilities, ForwardersKeepTheirResults) {
    CTime t;
    // Parts out of range are pulled to the nearest limit instead of rolling over: month 13 gives
    // 12, not January of the next year, and minute 60 gives 59. The two-digit year 99 is read as
    // 2099.
    EXPECT_EQ(CVardexApp::MakeClampedTime(&t, 99, 13, 0, 24, 60, -1), &t);
    EXPECT_EQ(t.GetYear(), 2099);
    EXPECT_EQ(t.GetMonth(), 12);
    EXPECT_EQ(t.GetMinute(), 59);
    EXPECT_EQ(CVardexApp::MakeClampedTime(27, 3, 15, 10, 20, 30).GetDay(), 15);
    EXPECT_EQ(CVardexApp::ParseDayMonthYear(&t, "7-11-2024"), &t);
    EXPECT_EQ(t.GetMonth(), 11);
    // A tie goes away from zero; rounding half to even would give -2 here.
    EXPECT_EQ(CVardexApp::RoundHalfAway(-2.5f), -3.0f);
    EXPECT_EQ(CVardexApp::PadLeft("12.5", 8), "    12.5");
}

TEST(AppUtilities, MainTitleNamesTheLoadedFiles) {
    CVardexApp app;
    std::vector<std::string> shown;
    app.titles.m_setMainWindowText = [&](const std::string& t) { shown.push_back(t); };
    app.titles.m_baseTitle = "VARDEX QDX V3.0.3 - Orvan Technologies";
    app.UpdateMainTitle();
    // The titles set with nobody told: the title is formed on each call.
    QuietLogSetUp(app.logs).Time().title = "Job1.las";
    app.UpdateMainTitle();
    QuietLogSetUp(app.logs).Depth().title = "Depth.dtr";
    app.UpdateMainTitle();
    QuietLogSetUp(app.logs).Time().title.clear();
    app.UpdateMainTitle();
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "VARDEX QDX V3.0.3 - Orvan Technologies",
                         "VARDEX QDX V3.0.3 - Orvan Technologies - [Job1.las]",
                         "VARDEX QDX V3.0.3 - Orvan Technologies - [Job1.las] - [Depth.dtr]",
                         "VARDEX QDX V3.0.3 - Orvan Technologies - [Depth.dtr]",
                     }));
    // The stored title must follow the last one sent to the window.
    EXPECT_EQ(app.titles.m_windowTitle, shown.back());
}

TEST(AppUtilities, AxisStepsForEachChannelInShownUnits) {
    CVardexApp app; // psia, degC, metres
    PlotState settings;
    PlotRanges state;
    const TimeWindow window{0.0f, 10.0f};
    const std::vector<std::pair<std::string, float>> channels = {
        {"Press [bar] ", 200.0f},  // 2900.8 psia: 100 psia
        {"Temp [DEGC] ", 0.05f},   // 0.05: 0.01
        {"Depth [Meters] ", 8.0f}, // 8: 1
        {"GR [API] ", 25000.0f},   // 25000: 1000
        {"CCL [mV] ", 10.0f},      // exactly 10: 5
        {"Speed [m/min] ", 0.99f}, // 0.1
    };
    settings.channelCount = static_cast<uint8_t>(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        settings.channelLabels.push_back(channels[i].first);
        // The minimum is 1, not 0, so a step taken from the maximum instead of the range would
        // show up.
        state.scaleMin[i] = 1.0f;
        state.scaleMax[i] = 1.0f + channels[i].second;
    }
    ChooseAxisSteps(state, settings, window, app.units);
    // The step is chosen in the shown unit and stored in the channel's own: 200 bar is about
    // 2900.8 psia, which gets 100 psia, kept as about 6.89 bar.
    EXPECT_FLOAT_EQ(state.scaleStep[0], 100.0f / (1.0f / 0.06894757f));
    EXPECT_FLOAT_EQ(state.scaleStep[1], 0.01f);
    EXPECT_FLOAT_EQ(state.scaleStep[2], 1.0f);
    EXPECT_FLOAT_EQ(state.scaleStep[3], 1000.0f);
    EXPECT_FLOAT_EQ(state.scaleStep[4], 5.0f);
    EXPECT_FLOAT_EQ(state.scaleStep[5], 0.1f);

    // Feet: a metre channel's range is shown in feet; degF scales temperatures.
    app.ApplyUnits(UNITS_PSIA | UNITS_FAHRENHEIT | UNITS_SECONDS | UNITS_FEET);
    ChooseAxisSteps(state, settings, window, app.units);
    EXPECT_FLOAT_EQ(state.scaleStep[2], 5.0f / 3.28084f);             // 26.2 ft: 5 ft
    EXPECT_FLOAT_EQ(state.scaleStep[1], 0.01f / (1.0f / 0.5555556f)); // 0.09 degF: 0.01 degF
}

} // namespace
