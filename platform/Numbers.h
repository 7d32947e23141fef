#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

// Numbers in text, independent of the process locale: formatting follows
// printf in the C locale; parsing takes the decimal separator of the file
// (a point, or a comma for files written with a decimal-comma locale).
namespace numbers {

// printf-style formatting in the C locale ("%.3f", "%i", "%08.2lf", ...).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same with the arguments already gathered (for other printf-style helpers).
std::string FormatV(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

// A number formatted to a few decimals can round to zero from below and read
// "-0.00"; a user reads that as a fault. Drops the sign of a text whose
// digits are all zero, keeping its width ("  -0.000" gives "   0.000").
std::string WithoutNegativeZero(std::string text);

// Parses a leading decimal number (leading blanks skipped, then an optional
// sign, digits with at most one `decimal` separator, an optional exponent),
// with `decimal` as the decimal separator. `used`, when given, receives the
// number of characters taken (0 when no number was found).
//
// Every file, reply and typed value goes through here, so only plain decimal
// numbers are numbers: "nan", "inf" and "infinity" in any case and with any
// sign, hexadecimal numbers ("0x1p3", "0x10") and values beyond the range of
// a double are no number at all (0 returned, used = 0). The result is
// therefore always finite.
double ParseDouble(std::string_view text, char decimal = '.', size_t* used = nullptr);
// The whole text (blanks around allowed) must be one number, as ParseDouble
// reads it.
std::optional<double> ParseDoubleStrict(std::string_view text, char decimal = '.');
// Leading integer as strtol with base 10 (or base 0 when given), blanks skipped.
long ParseLong(std::string_view text, size_t* used = nullptr, int base = 10);
std::optional<long> ParseLongStrict(std::string_view text, int base = 10);

} // namespace numbers
