/*
 * Keeps a moment as one 64-bit count of seconds and converts it to calendar fields in the local
 * time zone only when asked. The constructor goes the other way through mktime. The getters and
 * Format share one conversion helper, so a field and the formatted text agree for the same zone
 * setting.
 */
#include "platform/CTime.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// localtime_r fills the caller's own struct, so calls do not share the static buffer that
// localtime uses.
std::tm LocalFields(int64_t t) {
    std::tm fields{};
    time_t value = static_cast<time_t>(t);
    localtime_r(&value, &fields);
    return fields;
}

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

} // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
    // mktime brings fields outside their range into it, so month 13 of 2023 becomes January 2024
    // rather than a failure. A negative dst leaves it to mktime whether summer time applies.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = dst;
    // -1 is also the answer for 23:59:59 on 31 December 1969 UTC; only a
    // failed call leaves the day of the week unset.
    fields.tm_wday = -1;
    const time_t made = mktime(&fields);
    if (made == static_cast<time_t>(-1) && fields.tm_wday == -1) {
        m_time = 0;
        m_valid = false;
        return;
    }
    m_time = static_cast<int64_t>(made);
}

CTime CTime::PlusRounded(double seconds) const {
    // Halves round away from zero: 2.5 adds 3 and -2.5 takes off 3. NaN and infinities add
    // nothing, and the clamp keeps the conversion to an integer within range, where it would
    // otherwise be undefined.
    const double whole = std::isfinite(seconds) ? std::clamp(std::round(seconds), -1.0e12, 1.0e12) : 0.0;
    return CTime(m_time + static_cast<int64_t>(whole));
}

CTime CTime::GetCurrentTime() {
    return CTime(static_cast<int64_t>(time(nullptr)));
}

int CTime::GetYear() const {
    return LocalFields(m_time).tm_year + 1900;
}
// tm_mon counts from 0, so January comes out as 1.
int CTime::GetMonth() const {
    return LocalFields(m_time).tm_mon + 1;
}
int CTime::GetDay() const {
    return LocalFields(m_time).tm_mday;
}
int CTime::GetHour() const {
    return LocalFields(m_time).tm_hour;
}
int CTime::GetMinute() const {
    return LocalFields(m_time).tm_min;
}
int CTime::GetSecond() const {
    return LocalFields(m_time).tm_sec;
}
// Sunday is 1 and Saturday 7; the name table in this file is indexed from 0 instead.
int CTime::GetDayOfWeek() const {
    return LocalFields(m_time).tm_wday + 1;
}

std::string CTime::Format(const char* format) const {
    const std::tm fields = LocalFields(m_time);
    std::string out;
    for (const char* p = format; *p; ++p) {
        // A lone % at the end of the format is copied as it stands, which also keeps the step to
        // the conversion letter from passing the terminator.
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        const char conversion = *++p;
        switch (conversion) {
        case 'a':
            // Names come from the English tables whatever the locale; the short form is the first
            // three letters.
            out.append(kDayNames[fields.tm_wday], 3);
            break;
        case 'A':
            out += kDayNames[fields.tm_wday];
            break;
        case 'b':
        case 'h':
            out.append(kMonthNames[fields.tm_mon], 3);
            break;
        case 'B':
            out += kMonthNames[fields.tm_mon];
            break;
        case 'p':
            // Hour 0 is AM and hour 12 is PM.
            out += fields.tm_hour < 12 ? "AM" : "PM";
            break;
        default: {
            // Numeric conversions do not depend on the locale's names.
            char piece[3] = {'%', conversion, '\0'};
            char buffer[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            const size_t n = strftime(buffer, sizeof buffer, piece, &fields);
#pragma GCC diagnostic pop
            // strftime returns 0 when the result does not fit, and then nothing is appended; n
            // leaves out the terminator.
            out.append(buffer, n);
            break;
        }
        }
    }
    return out;
}
