#pragma once

#include "platform/CTime.h"

#include <string>

// The program-wide small routines every layer uses: times that never fail,
// the rounding of its printed values and the padding of its columns.
namespace utilities {

// A local time that never fails: a year below 100 is in 2000..2099, then
// every field is held within its range.
CTime MakeClampedTime(int year, int month, int day, int hour, int minute, int second);
// "day-month-year" with numbers as scanf's "%f-%f-%f" reads them, made with
// MakeClampedTime.
CTime ParseDayMonthYear(const std::string& text);
// Halves away from zero (2.5 gives 3, -2.5 gives -3).
float RoundHalfAway(float x);
// Blanks before text up to width characters; a longer text is never cut.
std::string PadLeft(const std::string& text, int width);

} // namespace utilities
