#pragma once

#include <cstdint>
#include <ctime>

// Whole days since 1 January 2000, the day count the VORN-M tool stores its
// calibration date in. Days are counted on the calendar of the local date, so
// a daylight-saving hour never moves a time into the day before.
namespace daycount {

// Days from 1 January 2000 to the given date (year, month 1-12, day 1-31);
// negative before 2000. Out-of-range months and days are not normalised: the
// caller passes a real date.
int64_t DaysSince2000(int year, int month, int day);

// Days from local 1 January 2000 to the local date of the time.
int64_t DaysSince2000(std::time_t time);

} // namespace daycount
