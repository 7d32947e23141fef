#include "platform/FixedText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

std::string Fixed(double value, int precision) {
    char buffer[400];
    const std::to_chars_result r = numbers::FixedToChars(buffer, buffer + sizeof buffer, value, precision);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("error");
}

std::string ToChars(double value, int precision) {
    char buffer[400];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("error");
}

TEST(FixedText, RoundsTheBinaryValueAsPrintfDoes) {
    const struct {
        double value;
        int precision;
        std::string text;
    } cases[] = {
        {0.125, 2, "0.12"}, // an exact half goes to the even neighbour
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"}, // just below the half in binary
        {1.005, 2, "1.00"},
        {0.135, 2, "0.14"},   // just above it
        {-0.001, 2, "-0.00"}, // the sign stays, as printf keeps it
        {-0.0, 2, "-0.00"},
        {0.0, 0, "0"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-1234.5678, 3, "-1234.568"},
        {4.9e-324, 2, "0.00"},
        {9007199254740993.0, 2, "9007199254740992.00"},
        {1e300, 1, ToChars(1e300, 1)},
        {std::numeric_limits<double>::infinity(), 2, "inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fixed(c.value, c.precision), c.text) << c.value << " to " << c.precision;
    EXPECT_EQ(Fixed(std::nan(""), 2), ToChars(std::nan(""), 2));

    // Values of every size, and values a hair off the halves, against the
    // general conversion.
    uint64_t state = 88172645463325252ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        const int precision = int(next() % 8);
        double value = std::bit_cast<double>(next());
        if (i % 2 == 0) // ordinary sizes: a few decimals of something below a million
            value = double(int64_t(next() % 200000000) - 100000000) / 200.0 + double(next() % 3) * 0x1p-40;
        ASSERT_EQ(Fixed(value, precision), ToChars(value, precision)) << value << " to " << precision;
    }
}

TEST(FixedText, NeedsItsRoom) {
    char small[4];
    EXPECT_EQ(numbers::FixedToChars(small, small + sizeof small, 12345.678, 2).ec,
              std::errc::value_too_large);
    EXPECT_EQ(numbers::FixedToChars(small, small + sizeof small, 1.5, 1).ptr, small + 3);
}

} // namespace
