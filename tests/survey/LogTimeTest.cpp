/*
 * Checks how times in a log convert between seconds from its start, stamps of whole seconds plus
 * hundredths, and the texts shown in table cells. Most tests are independent and share only a
 * constant log start, from which stamps and date-time cells are measured. The last test switches
 * the process locale, repeats several conversions and puts the old locale back, so later tests are
 * unaffected.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "platform/CTime.h"
#include "survey/LogTime.h"
#include "toolmodel/UnitTables.h"

namespace {

const CTime kLogStart(2021, 6, 15, 10, 20, 30);

TEST(LogTime, RoundsToHundredthsWithExactHalvesDown) {
    // 0.125 is exact in binary, so it is a true tie and must give 0.12. 2.345 and -1.005 both end
    // below their input, so negatives do not mirror positives.
    struct Case {
        float in, out;
    } cases[] = {{2.345f, 2.34f}, {2.346f, 2.35f}, {0.125f, 0.12f}, {12.3456f, 12.35f}, {-1.005f, -1.01f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RoundToHundredths(c.in), c.out) << c.in;
}

TEST(LogTime, HoursMinutesSecondsTexts) {
    // Hours run past 24 instead of wrapping into days: 90000 / 3600 = 25. Below, 59.996 rounds to
    // 60.00 and carries into the minute.
    EXPECT_EQ(FormatHmsText(90000.0f), "25:00:00.00");
    EXPECT_EQ(FormatHmsText(3723.456f), "01:02:03.46");
    EXPECT_EQ(FormatHmsText(59.996f), "00:01:00.00");

    // The result is -1 for blank text, 0 when nothing can be read, otherwise the number of fields
    // read. The first field is hours, so "75" gives 75 * 3600 = 270000, and "1:x" keeps its hour.
    struct Case {
        const char* text;
        int fields;
        float seconds;
    } cases[] = {{"", -1, 0},       {"   ", -1, 0},    {"2", 1, 7200},
                 {"75", 1, 270000}, {"1:30", 2, 5400}, {"01:02:03.46", 3, 3723.46f},
                 {"abc", 0, 0},     {"1:x", 1, 3600}};
    for (const Case& c : cases) {
        // Starting from -1 shows that the parser stores 0 even for blank or unreadable text.
        float seconds = -1.0f;
        EXPECT_EQ(ParseHmsText(c.text, &seconds), c.fields) << c.text;
        EXPECT_FLOAT_EQ(seconds, c.seconds) << c.text;
    }
}

TEST(LogTime, StampsCarryFullHundredthsIntoTheSecond) {
    const LogTimeStamp s = SecondsToLogTime(kLogStart, 59.996f);
    EXPECT_EQ(s.time, kLogStart.GetTime() + 60);
    EXPECT_EQ(s.hundredths, 0);
    const LogTimeStamp t = SecondsToLogTime(kLogStart, 12.25f);
    EXPECT_EQ(t.time, kLogStart.GetTime() + 12);
    EXPECT_EQ(t.hundredths, 25);
    EXPECT_FLOAT_EQ(LogTimeToSeconds(kLogStart, t), 12.25f);
}

TEST(LogTime, DateTimeTextsRoundTrip) {
    const LogTimeStamp stamp{CTime(2021, 6, 15, 10, 20, 30).GetTime(), 7};
    EXPECT_EQ(FormatDateTimeText(stamp), "15-06-21, 10:20:30.07");
    const LogTimeStamp read = ParseDateTimeText("15-06-21, 10:20:30.45");
    EXPECT_EQ(read.time, stamp.time);
    EXPECT_EQ(read.hundredths, 45);
    // .996 rounds to 100 hundredths, which must become second 31 with 0 hundredths.
    EXPECT_EQ(ParseDateTimeText("15-06-21, 10:20:30.996").time, stamp.time + 1);
    EXPECT_EQ(ParseDateTimeText("15-06-21, 10:20:30.996").hundredths, 0);
    // Calendar fields beyond their ranges are held at the ends.
    EXPECT_EQ(ParseDateTimeText("40-13-21, 30:70:70").time, CTime(2021, 12, 31, 23, 59, 59).GetTime());
}

TEST(LogTime, GridCellsInTheThreeDisplayModes) {
    StationTimeForm number;
    number.unit = g_timeUnits[1];
    number.logStart = kLogStart;
    EXPECT_EQ(GridTimeText(90.0f, number), "1.5000");
    EXPECT_FLOAT_EQ(GridTextSeconds("1.5", number), 90.0f);

    StationTimeForm hms;
    hms.hmsFormat = true;
    hms.logStart = kLogStart;
    EXPECT_EQ(GridTimeText(3723.456f, hms), "01:02:03.46");
    // The cell holds only hundredths, so 3723.456 comes back as 3723.46.
    EXPECT_FLOAT_EQ(GridTextSeconds("01:02:03.46", hms), 3723.46f);

    // The date-time display wins over the time-format box.
    StationTimeForm dated = hms;
    // hmsFormat stays true in the copy, so both switches are on and the precedence is really
    // tested.
    dated.dateTime = true;
    EXPECT_EQ(GridTimeText(12.34f, dated), "15-06-21, 10:20:42.34");
    EXPECT_FLOAT_EQ(GridTextSeconds("15-06-21, 10:20:42.34", dated), 12.34f);

    // Empty cells: 0, but in date-time mode the time to 1 January 2000.
    EXPECT_EQ(GridTextSeconds("", number), 0.0f);
    EXPECT_EQ(GridTextSeconds("", hms), 0.0f);
    // The expected value is negative, because the log starts after 2000.
    EXPECT_FLOAT_EQ(GridTextSeconds("", dated),
                    float(CTime(2000, 1, 1, 0, 0, 0).GetTime() - kLogStart.GetTime()));

    // Only the VORN-M table rounds what a number cell reads.
    StationTimeForm seconds;
    EXPECT_FLOAT_EQ(GridTextSeconds("12.3456", seconds), 12.3456f);
    seconds.roundNumbers = true;
    EXPECT_FLOAT_EQ(GridTextSeconds("12.3456", seconds), 12.35f);
}

// The texts are the files' and the table's: a decimal-comma process locale
// changes none of them.
TEST(LogTime, SurveyUnitsTakeTheFirstTimeUnitOfTheMask) {
    // Seconds win over minutes and minutes over hours; a mask with no time unit falls back to
    // seconds. The factor is seconds per unit.
    struct Case {
        uint32_t mask;
        const char* unit;
        int decimals, factor;
        const char* viewUnit;
    } cases[] = {
        {0, "sec", 2, 1, "secs"},
        {UNITS_HOURS, "hr", 6, 3600, "hr"},
        {UNITS_MINUTES | UNITS_ABSOLUTE_TIME, "min", 4, 60, "mins"},
        {UNITS_HOURS | UNITS_MINUTES, "min", 4, 60, "mins"},
        {UNITS_HOURS | UNITS_SECONDS, "sec", 2, 1, "secs"},
    };
    for (const Case& c : cases) {
        const DisplayUnits u = DisplayUnits::FromMask(int32_t(c.mask));
        EXPECT_STREQ(u.time.word, c.viewUnit) << c.mask;
        EXPECT_EQ(u.mask, int32_t(c.mask));
        EXPECT_STREQ(u.time.label, c.unit) << c.mask;
        EXPECT_EQ(u.time.decimals, c.decimals) << c.mask;
        EXPECT_EQ(u.time.factor, float(c.factor)) << c.mask;
    }
}

TEST(LogTime, SurveyLogStartFromTheHeaderBytes) {
    SurveyClock u;
    u.SetLogStart({10, 20, 30, 15, 6, 21}); // hour, minute, second, day, month, year - 2000
    EXPECT_EQ(u.logStart, kLogStart);
    EXPECT_EQ(u.logStartBytes[5], 21);
}

TEST(LogTime, TextsIgnoreADecimalCommaLocale) {
    // Copied into a string because a later setlocale call may overwrite the returned buffer.
    const std::string before = setlocale(LC_ALL, nullptr);
    const bool comma = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && localeconv()->decimal_point[0] == ',';
    EXPECT_FLOAT_EQ(RoundToHundredths(2.345f), 2.34f);
    EXPECT_EQ(FormatHmsText(90000.0f), "25:00:00.00");
    const LogTimeStamp s = SecondsToLogTime(kLogStart, 59.996f);
    EXPECT_EQ(s.time - kLogStart.GetTime(), 60);
    EXPECT_EQ(s.hundredths, 0);
    float seconds = 0;
    EXPECT_EQ(ParseHmsText("0:0:1.5", &seconds), 3);
    EXPECT_FLOAT_EQ(seconds, 1.5f);
    EXPECT_EQ(FormatDateTimeText(ParseDateTimeText("15-06-21, 10:20:30.45")), "15-06-21, 10:20:30.45");
    StationTimeForm number;
    EXPECT_EQ(GridTimeText(2.345f, number), "2.34");
    // Restored before the final check; the checks above are EXPECTs, which do not return early, so
    // a failure cannot skip this.
    setlocale(LC_ALL, before.c_str());
    EXPECT_TRUE(comma) << "no decimal-comma locale (test.sh builds de_DE.UTF-8 into LOCPATH)";
}

} // namespace
