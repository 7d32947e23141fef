#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class MessageSink;

// The checks the dialog framework made on typed fields, shared by the small
// input dialogs: a field that is no number, or lies outside its range, is
// refused with the framework's prompt and the dialog stays open. Each reader
// gives the value, or nothing and the prompt to show.
namespace dialogfields {

// A real number within [minimum, maximum]; the bounds in the prompt are
// written with `digits` significant digits, as the framework wrote them.
std::optional<double> ReadReal(std::string_view text, double minimum, double maximum, int digits,
                               std::string& prompt);
// A real held in single precision, as the float members of a dialog are:
// the typed value is taken as a float before its range is checked.
std::optional<float> ReadFloat(std::string_view text, float minimum, float maximum, std::string& prompt);
// A whole number within [minimum, maximum].
std::optional<long> ReadInteger(std::string_view text, long minimum, long maximum, std::string& prompt);
// A whole number from 0 to 255.
std::optional<uint8_t> ReadByte(std::string_view text, std::string& prompt);

// A real as the framework put it into a field: "%.*g" with `digits`
// significant digits (15 for a double, 6 for a float).
std::string FormatReal(double value, int digits);

// Shows the prompt in a box through the messages, captioned as the
// framework captioned its prompts (the program's title).
void Refuse(MessageSink& messages, const std::string& prompt);

inline constexpr int kDoubleDigits = 15;
inline constexpr int kFloatDigits = 6;

} // namespace dialogfields
