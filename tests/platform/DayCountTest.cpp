#include "platform/DayCount.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(DayCountTest, CalendarDatesAgainstKnownCounts) {
    struct Case {
        int year, month, day;
        int64_t days;
    };
    const Case cases[] = {
        {2000, 1, 1, 0},     {2000, 1, 2, 1},     {2000, 2, 29, 59},    {2000, 3, 1, 60},
        {2000, 12, 31, 365}, {2001, 1, 1, 366},   {2004, 3, 1, 1521},   {2100, 3, 1, 36584},
        {1999, 12, 31, -1},  {2024, 2, 29, 8825}, {2026, 12, 16, 9846},
    };
    for (const Case& c : cases)
        EXPECT_EQ(daycount::DaysSince2000(c.year, c.month, c.day), c.days)
            << c.year << "-" << c.month << "-" << c.day;
}

// Runs the test in a zone with summer time, and puts the process's zone back.
class SummerTimeZone {
public:
    SummerTimeZone() {
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    ~SummerTimeZone() {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

TEST(DayCountTest, TimeCountsItsLocalDate) {
    SummerTimeZone zone;
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 6; // July: inside summer time where the zone has one
    t.tm_mday = 15;
    t.tm_hour = 0;
    t.tm_min = 30;
    t.tm_isdst = -1;
    const std::time_t justAfterMidnight = std::mktime(&t);
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_isdst = -1;
    const std::time_t beforeMidnight = std::mktime(&t);
    const int64_t expected = daycount::DaysSince2000(2026, 7, 15);
    EXPECT_EQ(daycount::DaysSince2000(justAfterMidnight), expected);
    EXPECT_EQ(daycount::DaysSince2000(beforeMidnight), expected);
    // Counting seconds from a winter midnight would put 00:30 summer time
    // into the day before.
    EXPECT_EQ(daycount::DaysSince2000(justAfterMidnight - 3600), expected - 1);
}

} // namespace
