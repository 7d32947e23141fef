// The station table's cells hold numbers and draw their texts: what the
// table writes must come back as exactly the text it always showed, and
// what it reads must be the number that text stands for.
#include "survey/StationCells.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Form = StationCell::Form;

StationTimeForm NumberForm(int factor, int decimals, bool round = false) {
    StationTimeForm f;
    f.unit.factor = float(factor);
    f.unit.decimals = decimals;
    f.roundNumbers = round;
    f.logStart = CTime(2021, 6, 15, 10, 20, 30);
    return f;
}

StationTimeForm ClockForm() {
    StationTimeForm f = NumberForm(60, 2);
    f.hmsFormat = true;
    return f;
}

StationTimeForm DateForm() {
    StationTimeForm f = NumberForm(1, 2);
    f.dateTime = true;
    return f;
}

// Seconds across a long log, with the awkward fractions: halves of the shown
// resolution, values a float cannot hold to six decimals of an hour.
std::vector<float> SweepSeconds() {
    std::vector<float> s = {0.0f, 0.004f, 0.005f, 0.0036f, 0.125f, 1.0f, 59.995f, 3599.999f, 86399.99f};
    for (float t = 0.37f; t < 400000.0f; t = t * 1.37f + 0.013f)
        s.push_back(t);
    return s;
}

} // namespace

TEST(StationCells, ATimeWrittenInEveryModeIsDrawnFromItsNumbersAsTheTextItAlwaysWas) {
    const struct {
        const char* name;
        StationTimeForm form;
        Form expected;
    } modes[] = {
        {"seconds", NumberForm(1, 2), Form::Number},
        {"seconds, VORN-M", NumberForm(1, 2, true), Form::Number},
        {"minutes", NumberForm(60, 4), Form::Number},
        {"hours", NumberForm(3600, 6), Form::Number},
        {"hours, VORN-M", NumberForm(3600, 6, true), Form::Number},
        {"clock", ClockForm(), Form::Clock},
        {"date", DateForm(), Form::Date},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        for (float s : SweepSeconds()) {
            const std::string text = GridTimeText(s, m.form);
            const StationCell cell = TimeCell(s, m.form);
            ASSERT_EQ(cell.form, m.expected) << s << " " << text;
            EXPECT_TRUE(cell.word.empty());
            EXPECT_EQ(DrawStationCell(cell), text) << s;
            // The number is the one the text stands for, at the resolution shown.
            EXPECT_EQ(cell.value, GridTextSeconds(text, m.form)) << s;
            EXPECT_TRUE(cell.number);
        }
    }
}

TEST(StationCells, EnteredTextsKeepWhatTheyShowAndReadTheNumberTheyStartWith) {
    const struct {
        const char* text;
        Form form;
        bool number;
        float value;
    } cases[] = {
        {"", Form::Empty, false, 0.0f},
        {"12.50", Form::Number, true, 12.5f},
        {"-0.00", Form::Number, true, -0.0f},
        {"7", Form::Number, true, 7.0f},
        {"1234.5", Form::Number, true, 1234.5f},
        {"1234.5678", Form::Word, true, 1234.5678f}, // no float draws it back to four decimals
        {"12abc", Form::Word, true, 12.0f},          // a depth list can bring any token
        {" 12", Form::Word, true, 12.0f},            // shown as it came
        {"007", Form::Word, true, 7.0f},             // would draw as "7"
        {"+5", Form::Word, true, 5.0f},
        {"12.", Form::Word, true, 12.0f},
        {"first-empty", Form::Word, false, 0.0f},
        {"OK", Form::Word, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const StationCell cell = ReadNumberCell(c.text);
        EXPECT_EQ(cell.form, c.form);
        EXPECT_EQ(cell.number, c.number);
        EXPECT_EQ(cell.value, c.value);
        EXPECT_EQ(DrawStationCell(cell), c.text);
    }
}

TEST(StationCells, NumbersTheTableWritesAreNeverKeptAsWords) {
    std::vector<double> values = {-3.0, -0.004, -0.005, 1234.5678, 4321.98765};
    for (double v = 0.001; v < 2.0e5; v = v * 1.7 + 0.3337)
        values.push_back(v);
    for (int decimals : {0, 1, 2, 4})
        for (double v : values) {
            const StationCell cell = NumberCell(v, decimals);
            ASSERT_EQ(cell.form, Form::Number) << v << " " << decimals;
            EXPECT_EQ(DrawStationCell(cell), numbers::Format("%0.*f", decimals, v));
            float scanned = 0.0f;
            ASSERT_TRUE(ScanFloat(DrawStationCell(cell), &scanned));
            EXPECT_EQ(cell.value, scanned);
        }
}

TEST(StationCells, TheTimeFormatSwitchGivesTheTextsTheShownTextsAlwaysTurnedInto) {
    // The switch has always worked from the texts shown: into hh:mm:ss from
    // the number shown times the unit, out of it from the clock's seconds.
    const StationTimeForm minutes = NumberForm(60, 4);
    const StationTimeForm clock = ClockForm();
    for (float s : SweepSeconds()) {
        const StationCell shown = TimeCell(s, minutes);
        const std::string text = DrawStationCell(shown);
        float number = 0.0f;
        ScanFloat(text, &number);
        const StationCell asClock = TimeCellToClock(shown, clock);
        EXPECT_EQ(DrawStationCell(asClock), FormatHmsText(float(60 * double(number)))) << s;
        EXPECT_EQ(asClock.form, Form::Clock);

        float clockSeconds = 0.0f;
        ParseHmsText(DrawStationCell(asClock), &clockSeconds);
        const StationCell back = TimeCellFromClock(asClock, minutes);
        EXPECT_EQ(DrawStationCell(back), NumberTimeText(double(clockSeconds / 60.0f), 4)) << s;
        EXPECT_EQ(back.form, Form::Number);
    }
    // A word goes through the same conversion as its text.
    const StationCell garbage = ReadTimeCell("garbage", minutes);
    EXPECT_EQ(garbage.form, Form::Word);
    EXPECT_EQ(DrawStationCell(TimeCellToClock(garbage, clock)), "00:00:00.00");
}
