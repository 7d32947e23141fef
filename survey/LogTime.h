#pragma once

#include "platform/CTime.h"

#include "toolmodel/UnitTables.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// An absolute sample time of a survey log: a calendar time in whole seconds
// (local time) and the hundredths of a second after it (0 to 99).
struct LogTimeStamp {
    int64_t time = 0;
    uint8_t hundredths = 0;

    bool operator==(const LogTimeStamp&) const = default;
};

// The survey's times are float seconds from the log start; these turn them
// into the station table's texts and back. Every text is written and read in
// the C locale, whatever the process locale.

// Rounds to 0.01; an exact half (as the float holds it) goes down.
float RoundToHundredths(float value);

LogTimeStamp SecondsToLogTime(const CTime& logStart, float seconds);
float LogTimeToSeconds(const CTime& logStart, LogTimeStamp stamp);

// "hh:mm:ss.hh"; hours are not taken modulo 24.
std::string FormatHmsText(float seconds);
// Reads "h:m:s" (fields may be missing from the right, each a number); the
// number of fields read, -1 for a text of blanks only. *seconds is 0 unless
// at least one field was read.
int ParseHmsText(std::string_view text, float* seconds);

// "dd-mm-yy, HH:MM:SS.hh" in local time.
std::string FormatDateTimeText(LogTimeStamp stamp);
// Reads "d-m-y, H:M:S" (the year without its century); fields the text does
// not supply count as 0, and the calendar fields are clamped to their ranges.
LogTimeStamp ParseDateTimeText(std::string_view text);

// How the station table shows and reads times at the moment: as a date and
// time (the absolute-time display units), as hours:minutes:seconds (the
// dialog's time-format box), or as a number of the display time unit.
struct StationTimeForm {
    TimeUnit unit{};
    bool dateTime = false;
    bool hmsFormat = false;
    // VORN-M tables round what a number cell reads to hundredths.
    bool roundNumbers = false;
    CTime logStart; // of the dates
};

// The cell text of a time (seconds from the log start) and the seconds a
// cell text stands for, in the table's display form.
std::string GridTimeText(float seconds, const StationTimeForm& form);
float GridTextSeconds(std::string_view text, const StationTimeForm& form);

// A cell's number as "%f" reads it: blanks skipped, then a number; false
// (and *value unchanged) when the text holds none.
bool ScanFloat(std::string_view text, float* value);
// A number of the table's time unit with the unit's decimals (2, 4 or 6).
std::string NumberTimeText(double value, int decimals);

// When the survey's log started. The units its times and depths are shown
// in are the program's, read wherever a text is formed.
struct SurveyClock {
    std::array<uint8_t, 6> logStartBytes{}; // hour, minute, second, day, month, year - 2000
    CTime logStart;

    // The start from the header's bytes, clamped into a valid calendar time.
    void SetLogStart(const std::array<uint8_t, 6>& bytes);
};
