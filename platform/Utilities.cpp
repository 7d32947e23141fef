#include "platform/Utilities.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace utilities {
namespace {

// A scanned number truncated toward zero, held to a range an int can take.
int TruncateToInt(double value) {
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -1.0e9, 1.0e9));
}

} // namespace

CTime MakeClampedTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 100)
        year += 2000;
    return CTime(std::clamp(year, 1970, 3000), std::clamp(month, 1, 12), std::clamp(day, 1, 31),
                 std::clamp(hour, 0, 23), std::clamp(minute, 0, 59), std::clamp(second, 0, 59));
}

float RoundHalfAway(float x) {
    if (x > 0.0f) {
        const float whole = std::floor(x);
        return x - whole >= 0.5f ? std::ceil(x) : whole;
    }
    const float whole = std::ceil(x);
    return x - whole <= -0.5f ? std::floor(x) : whole;
}

CTime ParseDayMonthYear(const std::string& text) {
    // As "%f-%f-%f" scans: each number after a '-' that follows the previous
    // one; scanning stops at the first mismatch and unscanned fields stay 0.
    float fields[3] = {0.0f, 0.0f, 0.0f};
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != '-')
                break;
            ++pos;
        }
        size_t used = 0;
        const double value = numbers::ParseDouble(std::string_view(text).substr(pos), '.', &used);
        if (used == 0)
            break;
        fields[k] = static_cast<float>(value);
        pos += used;
    }
    return MakeClampedTime(TruncateToInt(fields[2]), TruncateToInt(fields[1]), TruncateToInt(fields[0]), 0, 0,
                           0);
}

std::string PadLeft(const std::string& text, int width) {
    if (width <= 0 || text.size() >= static_cast<size_t>(width))
        return text;
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

} // namespace utilities
