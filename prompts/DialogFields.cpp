/*
 * Turns typed text into checked numbers for the input dialogs. Each reader parses first and then
 * tests the range with both bounds allowed, writing prompt on failure and leaving it alone on
 * success. The readers show nothing themselves: the caller passes the prompt to Refuse.
 */
#include "prompts/DialogFields.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/ProgramIdentity.h"
#include "res/StringIds.h"

#include <cmath>
#include <limits>

namespace dialogfields {

std::optional<double> ReadReal(std::string_view text, double minimum, double maximum, int digits,
                               std::string& prompt) {
    const std::optional<double> value = numbers::ParseDoubleStrict(text);
    if (!value) {
        prompt = "Please enter a number.";
        return std::nullopt;
    }
    if (*value < minimum || *value > maximum) {
        prompt = "Please enter a number between " + FormatReal(minimum, digits) + " and " +
                 FormatReal(maximum, digits) + ".";
        return std::nullopt;
    }
    return value;
}

std::optional<float> ReadFloat(std::string_view text, float minimum, float maximum, std::string& prompt) {
    const std::optional<double> value = numbers::ParseDoubleStrict(text);
    // Beyond a float's range there is no single-precision value to take.
    if (!value || std::fabs(*value) > double(std::numeric_limits<float>::max())) {
        prompt = "Please enter a number.";
        return std::nullopt;
    }
    // Narrowing comes before the range test, so 90.000001 becomes 90 as a float and passes a
    // maximum of 90.
    const float single = static_cast<float>(*value);
    if (single < minimum || single > maximum) {
        prompt = "Please enter a number between " + FormatReal(minimum, kFloatDigits) + " and " +
                 FormatReal(maximum, kFloatDigits) + ".";
        return std::nullopt;
    }
    return single;
}

std::optional<long> ReadInteger(std::string_view text, long minimum, long maximum, std::string& prompt) {
    const std::optional<long> value = numbers::ParseLongStrict(text);
    if (!value) {
        prompt = "Please enter an integer.";
        return std::nullopt;
    }
    if (*value < minimum || *value > maximum) {
        prompt = numbers::Format("Please enter an integer between %ld and %ld.", minimum, maximum);
        return std::nullopt;
    }
    return value;
}

std::optional<uint8_t> ReadByte(std::string_view text, std::string& prompt) {
    const std::optional<long> value = numbers::ParseLongStrict(text);
    // Tested as a long, before the cast: 256 cast first would wrap to 0 and pass.
    if (!value || *value < 0 || *value > 255) {
        prompt = "Please enter an integer between 0 and 255.";
        return std::nullopt;
    }
    return static_cast<uint8_t>(*value);
}

std::string FormatReal(double value, int digits) {
    // The digits should match the type. The float nearest 0.1 prints as 0.1 with 6 digits but as
    // 0.100000001490116 with 15.
    return numbers::Format("%.*g", digits, value);
}

void Refuse(MessageSink& messages, const std::string& prompt) {
    messages.ShowMessage(0, kBlankText, prompt, identity::kVersionText);
}

} // namespace dialogfields
