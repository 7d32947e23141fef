/*
 * Pins down the edge cases of CTime and of the helpers in utilities: clamping and carrying dates,
 * telling a failed time from a real one, formatting, scanning a typed date, rounding and padding.
 * Most tests walk a table of inputs and expected results, and the date tables share Fields and
 * ExpectFields to compare a CTime part by part.
 */
#include "platform/Utilities.h"
#include "platform/CTime.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// The order matters: the tables below fill it by position, from year down to second.
struct Fields {
    int year, month, day, hour, minute, second;
};

// Uses EXPECT and not ASSERT, so one run shows every field that is off. Failures are reported at
// these lines, so callers looping over a table add a SCOPED_TRACE to name the case.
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
    // Each field is held to its own range first: in the first row 99 is read as 2099, month 13
    // becomes 12, day 0 becomes 1, 24:60 becomes 23:59 and second -1 becomes 0. Day 31 is within
    // range for any month, which is why 31 April gets through to the calendar.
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
        const CTime t =
            utilities::MakeClampedTime(c.in.year, c.in.month, c.in.day, c.in.hour, c.in.minute, c.in.second);
        EXPECT_TRUE(t.IsValid());
        ExpectFields(t, c.out);
    }
}

TEST(Utilities, TimeTheSystemCannotMakeIsInvalid) {
    // So many months carry the year past what tm_year holds: mktime fails.
    const CTime unmade(INT_MAX, INT_MAX, 1, 0, 0, 0);
    EXPECT_FALSE(unmade.IsValid());
    // A failed time holds 0, which is also a real time, so only IsValid() tells the two apart.
    EXPECT_EQ(unmade.GetTime(), 0);

    // The second before 1970 is a real time that happens to be -1.
    const CTime lastOf1969 = CTime(1970, 1, 1, 0, 0, 0) - 1;
    // mktime also returns -1 when it fails, so going back through the fields checks that this
    // genuine -1 is not taken for an error.
    const CTime rebuilt(lastOf1969.GetYear(), lastOf1969.GetMonth(), lastOf1969.GetDay(),
                        lastOf1969.GetHour(), lastOf1969.GetMinute(), lastOf1969.GetSecond());
    EXPECT_TRUE(rebuilt.IsValid());
    EXPECT_EQ(rebuilt.GetTime(), lastOf1969.GetTime());
    EXPECT_TRUE(CTime(-1).IsValid());
}

TEST(Utilities, TimesFormatWithEnglishNames) {
    const CTime t(2027, 3, 5, 8, 4, 9);
    EXPECT_EQ(t.Format("%d-%b-%y, %H:%M:%S"), "05-Mar-27, 08:04:09");
    EXPECT_EQ(t.Format("%A %B %Y %p %%"), "Friday March 2027 AM %");
    // Days count from Sunday as 1, so Friday is 6.
    EXPECT_EQ(t.GetDayOfWeek(), 6);
}

// A clock shows the nearest whole second: a sample a few milliseconds before
// a second is that second, one a little after it too.
TEST(Utilities, ClockTimesRoundToTheNearestSecond) {
    const CTime start(2024, 3, 5, 8, 30, 0);
    // Halves go up (362.5 gives 363), a huge value is held at 1e12 seconds, and NaN adds nothing.
    const struct {
        double seconds;
        int64_t after;
    } cases[] = {
        {361.998, 362}, {362.4, 362}, {362.5, 363},           {362.0, 362},      {0.4, 0},
        {-0.4, 0},      {-0.6, -1},   {1e300, int64_t(1e12)}, {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(start.PlusRounded(c.seconds) - start, c.after) << c.seconds;
    // 362 seconds are 6 minutes and 2 seconds past 08:30:00.
    EXPECT_EQ(start.PlusRounded(361.998).Format("%H:%M:%S"), "08:36:02");
}

TEST(Utilities, ParseDayMonthYearScansLikeTheFloatFormat) {
    // Fields that are not scanned end up as day 1, month 1 and year 2000, as the empty text shows.
    // 31-2-2023 runs three days past the 28 of February and lands on 3 March.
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
        ExpectFields(utilities::ParseDayMonthYear(text), out);
    }
}

TEST(Utilities, RoundHalfAwayAndPadLeft) {
    // The halves are the telling rows: rounding to even would give 2 for 2.5 and 0 for 0.5.
    const std::pair<float, float> rounds[] = {{2.5f, 3.0f},  {-2.5f, -3.0f}, {-2.4f, -2.0f},
                                              {2.49f, 2.0f}, {0.0f, 0.0f},   {-0.5f, -1.0f},
                                              {0.5f, 1.0f},  {7.0f, 7.0f},   {-7.6f, -8.0f}};
    for (const auto& [x, r] : rounds)
        EXPECT_EQ(utilities::RoundHalfAway(x), r) << x;

    EXPECT_EQ(utilities::PadLeft("12.5", 8), "    12.5");
    EXPECT_EQ(utilities::PadLeft("123456789", 4), "123456789"); // never cut
    EXPECT_EQ(utilities::PadLeft("abc", 3), "abc");
    EXPECT_EQ(utilities::PadLeft("", 2), "  ");
}

} // namespace
