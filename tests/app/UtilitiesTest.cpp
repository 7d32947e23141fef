/*
 * Checks CVardexApp's helpers for times, rounding, padding, the main title and axis steps against
 * tables of inputs and expected results. The time tests let a helper fill a CTime and hand it to
 * ExpectFields, which compares it with a Fields row. The axis tests fill a PlotState, set the
 * application's units, let ChooseAxisSteps write the steps into the state and read them back. The
 * title test catches its texts through a hook.
 */
#include "AppTestSupport.h"

#include "app/VardexApp.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

namespace {

struct Fields {
    int year, month, day, hour, minute, second;
};

// Compares field by field, so a failure names the wrong field; the caller's SCOPED_TRACE names the
// row.
void ExpectFields(const CTime& t, const Fields& f) {
    EXPECT_EQ(t.GetYear(), f.year);
    EXPECT_EQ(t.GetMonth(), f.month);
    EXPECT_EQ(t.GetDay(), f.day);
    EXPECT_EQ(t.GetHour(), f.hour);
    EXPECT_EQ(t.GetMinute(), f.minute);
    EXPECT_EQ(t.GetSecond(), f.second);
}

TEST(Utilities, MakeClampedTimeHoldsEveryFieldInRange) {
    struct Case {
        Fields in;
        Fields out;
    };
    // Each field is held to its own range before the date is built: year 99 becomes 2099, month 13
    // becomes 12, day 0 becomes 1, hour 24 becomes 23. Day 31 passes whatever the month, which is
    // why 31 April rolls on to 1 May.
    const Case cases[] = {
        {{99, 13, 0, 24, 60, -1}, {2099, 12, 1, 23, 59, 0}},
        {{27, 3, 15, 10, 20, 30}, {2027, 3, 15, 10, 20, 30}},
        {{1969, 0, 40, -5, -1, 75}, {1970, 1, 31, 0, 0, 59}},
        {{5000, 6, 1, 12, 0, 0}, {3000, 6, 1, 12, 0, 0}},
        {{100, 1, 1, 0, 0, 0}, {1970, 1, 1, 0, 0, 0}},   // 100 is no short year
        {{2026, 4, 31, 8, 0, 0}, {2026, 5, 1, 8, 0, 0}}, // the calendar carries 31 April
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.year);
        CTime t;
        CTime* r = CVardexApp::MakeClampedTime(&t, c.in.year, c.in.month, c.in.day, c.in.hour, c.in.minute,
                                               c.in.second);
        EXPECT_EQ(r, &t);
        ExpectFields(t, c.out);
    }
}

TEST(Utilities, TimesFormatWithEnglishNames) {
    const CTime t(2027, 3, 5, 8, 4, 9);
    EXPECT_EQ(t.Format("%d-%b-%y, %H:%M:%S"), "05-Mar-27, 08:04:09");
    EXPECT_EQ(t.Format("%A %B %Y %p %%"), "Friday March 2027 AM %");
    // GetDayOfWeek counts from Sunday as 1, so this Friday is 6.
    EXPECT_EQ(t.GetDayOfWeek(), 6);
}

TEST(Utilities, ParseDayMonthYearScansLikeTheFloatFormat) {
    // The parts are read as day, month and year with "-" between them. A part that is not reached
    // ends as 1 for day or month and as 2000 for the year. 31-2-2023 overruns February's 28 days
    // by 3 and lands on 3 March.
    const std::pair<const char*, Fields> cases[] = {
        {"15-3-27", {2027, 3, 15, 0, 0, 0}},
        {"01/01/2022", {2000, 1, 1, 0, 0, 0}}, // only the day is scanned
        {"7-11-2024", {2024, 11, 7, 0, 0, 0}},
        {" 2.9-4.7-25.5", {2025, 4, 2, 0, 0, 0}}, // truncated toward zero
        {"31-2-2023", {2023, 3, 3, 0, 0, 0}},
        {"", {2000, 1, 1, 0, 0, 0}},
        {"1e30-1-1", {2001, 1, 31, 0, 0, 0}}, // a huge day is held to the range
    };
    for (const auto& [text, out] : cases) {
        SCOPED_TRACE(text);
        CTime t;
        EXPECT_EQ(CVardexApp::ParseDayMonthYear(&t, text), &t);
        ExpectFields(t, out);
    }
}

TEST(Utilities, RoundHalfAwayAndPadLeft) {
    // Halves are exact in a float, so EXPECT_EQ is fair here. 2.5 must give 3, where rounding half
    // to even would give 2.
    const std::pair<float, float> rounds[] = {{2.5f, 3.0f},  {-2.5f, -3.0f}, {-2.4f, -2.0f},
                                              {2.49f, 2.0f}, {0.0f, 0.0f},   {-0.5f, -1.0f},
                                              {0.5f, 1.0f},  {7.0f, 7.0f},   {-7.6f, -8.0f}};
    for (const auto& [x, r] : rounds)
        EXPECT_EQ(CVardexApp::RoundHalfAway(x), r) << x;

    EXPECT_EQ(CVardexApp::PadLeft("12.5", 8), "    12.5");
    EXPECT_EQ(CVardexApp::PadLeft("123456789", 4), "123456789"); // never cut
    EXPECT_EQ(CVardexApp::PadLeft("abc", 3), "abc");
    EXPECT_EQ(CVardexApp::PadLeft("", 2), "  ");
}

TEST(Utilities, MainTitleNamesTheLoadedFiles) {
    CVardexApp app;
    std::vector<std::string> shown;
    // The hook keeps the titles in call order, so the comparison at the end also shows that a
    // cleared file title takes its brackets with it.
    app.m_setMainWindowText = [&](const std::string& t) { shown.push_back(t); };
    app.m_baseTitle = "VARDEX QDX V3.0.3 - Orvan Technologies";
    app.UpdateMainTitle();
    app.m_dataFileTitle = "Job1.las";
    app.UpdateMainTitle();
    app.m_depthFileTitle = "Depth.dtr";
    app.UpdateMainTitle();
    app.m_dataFileTitle.clear();
    app.UpdateMainTitle();
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "VARDEX QDX V3.0.3 - Orvan Technologies",
                         "VARDEX QDX V3.0.3 - Orvan Technologies - [Job1.las]",
                         "VARDEX QDX V3.0.3 - Orvan Technologies - [Job1.las] - [Depth.dtr]",
                         "VARDEX QDX V3.0.3 - Orvan Technologies - [Depth.dtr]",
                     }));
    EXPECT_EQ(app.m_windowTitle, shown.back());
}

TEST(Utilities, AxisStepsForTheTimeWindow) {
    struct Case {
        float span;   // seconds
        float factor; // seconds per shown unit
        float step;   // seconds
    };
    // The span is turned into shown units, a step is picked there and turned back into seconds: 30
    // s at factor 60 is 0.5 min, the step 0.1 min, hence 6 s. A limit belongs to the band above
    // it: 4.99 gives 0.5, but 5.0 gives 1.
    const Case cases[] = {
        {0.5f, 1, 0.1f},  {30.0f, 60, 6.0f}, {4.99f, 1, 0.5f},   {5.0f, 1, 1.0f},    {10.0f, 1, 5.0f},
        {99.0f, 1, 5.0f}, {499, 1, 10},      {999, 1, 50},       {4999, 1, 100},     {9999, 1, 500},
        {49999, 1, 1000}, {99999, 1, 5000},  {100000, 1, 10000}, {7200, 3600, 1800},
    };
    CVardexApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        app.m_timeUnitFactor = c.factor;
        PlotState state;
        // A start away from zero shows that the step follows the window's length and not its end.
        state.windowStart = 100.0f;
        state.windowEnd = 100.0f + c.span;
        app.ChooseAxisSteps(&state);
        EXPECT_FLOAT_EQ(state.timeStep, c.step);
    }
}

TEST(Utilities, AxisStepsForEachChannelInShownUnits) {
    CVardexApp app; // psia, degC, metres
    PlotState state;
    state.windowEnd = 10.0f;
    const std::vector<std::pair<std::string, float>> channels = {
        {"Press [bar] ", 200.0f},  // 2900.8 psia: 100 psia
        {"Temp [DEGC] ", 0.05f},   // 0.05: 0.01
        {"Depth [Meters] ", 8.0f}, // 8: 1
        {"GR [API] ", 25000.0f},   // 25000: 1000
        {"CCL [mV] ", 10.0f},      // exactly 10: 5
        {"Speed [m/min] ", 0.99f}, // 0.1
    };
    state.channelCount = static_cast<uint8_t>(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        // The unit is given nowhere but in the label's brackets.
        state.channelLabels.push_back(channels[i].first);
        state.scaleMin[i] = 1.0f;
        state.scaleMax[i] = 1.0f + channels[i].second;
    }
    app.ChooseAxisSteps(&state);
    // 100 psia turned back into the label's own unit, about 6.89 bar.
    EXPECT_FLOAT_EQ(state.scaleStep[0], 100.0f / (1.0f / 0.06894757f));
    EXPECT_FLOAT_EQ(state.scaleStep[1], 0.01f);
    EXPECT_FLOAT_EQ(state.scaleStep[2], 1.0f);
    EXPECT_FLOAT_EQ(state.scaleStep[3], 1000.0f);
    EXPECT_FLOAT_EQ(state.scaleStep[4], 5.0f);
    EXPECT_FLOAT_EQ(state.scaleStep[5], 0.1f);

    // Feet: a metre channel's range is shown in feet; degF scales temperatures.
    app.m_unitsMask = 0x2 | 0x20 | 0x40 | 0x800;
    app.ApplyUnits();
    app.ChooseAxisSteps(&state);
    // The step is kept in the label's metres, about 1.52, although it was picked in feet.
    EXPECT_FLOAT_EQ(state.scaleStep[2], 5.0f / 3.28084f);             // 26.2 ft: 5 ft
    EXPECT_FLOAT_EQ(state.scaleStep[1], 0.01f / (1.0f / 0.5555556f)); // 0.09 degF: 0.01 degF
}

} // namespace
