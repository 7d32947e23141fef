#include "platform/DayCount.h"

namespace daycount {

namespace {

// Days from 1 March of year 0 of the proleptic Gregorian calendar; starting
// the year in March puts the leap day last, so every month before it has a
// fixed length.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra;
}

} // namespace

int64_t DaysSince2000(int year, int month, int day) {
    return DaysFromCivil(year, month, day) - DaysFromCivil(2000, 1, 1);
}

int64_t DaysSince2000(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return 0;
    return DaysSince2000(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

} // namespace daycount
