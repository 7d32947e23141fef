#pragma once

#include <cstdint>
#include <string>

// A calendar time as the program uses it everywhere: seconds since 1970 (UTC),
// read and built in the local time zone. Month and day names in Format are
// always English, whatever the process locale, since they end up in files.
class CTime {
public:
    CTime() = default;
    explicit CTime(int64_t secondsSince1970) : m_time(secondsSince1970) {}
    // Local date and time; dst -1 lets the system decide daylight saving.
    // Fields outside their ranges carry over as mktime does (31 April is 1 May).
    // A date the system cannot represent gives an invalid time, never the
    // second before 1970.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);

    static CTime GetCurrentTime();

    // False only for a time built from fields the system could not make.
    bool IsValid() const { return m_valid; }
    // Seconds since 1970; 0 for an invalid time.
    int64_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const; // 1..12
    int GetDay() const;   // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 Sunday .. 7 Saturday

    // strftime-style formatting in local time; %a %A %b %B %p are English.
    std::string Format(const char* format) const;

    CTime operator+(int64_t seconds) const { return CTime(m_time + seconds); }
    // The clock `seconds` (any real number) after this time, to the nearest
    // second (a half goes away from zero): 361.998 and 362.4 both give 362.
    // A time that is no number counts as 0; one far off the calendar is
    // held where the count cannot overflow.
    CTime PlusRounded(double seconds) const;
    CTime operator-(int64_t seconds) const { return CTime(m_time - seconds); }
    int64_t operator-(const CTime& other) const { return m_time - other.m_time; }
    auto operator<=>(const CTime&) const = default;

private:
    int64_t m_time = 0;
    bool m_valid = true;
};
