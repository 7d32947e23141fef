/*
 * Checks ValueFormat against numbers::Format, which stands for printf here, by comparing their
 * texts character for character. A fixed list of awkward doubles is extended by a repeatable
 * pseudo-random sequence, and then every format in the table is run over the whole list. Text()
 * does the writing on the ValueFormat side.
 */
#include "datafiles/DecodePass.h"

#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string Text(const ValueFormat& format, double value) {
    // MaxLength() has to cover the longest text the format can give, since Append writes straight
    // into this buffer. Append's return value sets the string's length, so no terminator is
    // needed.
    std::vector<char> buffer(format.MaxLength());
    return std::string(buffer.data(), format.Append(buffer.data(), value));
}

// Row values are formatted without printf; the text must be printf's to the
// last character, exact halves, tiny and huge values and signs included.
TEST(ValueFormat, GivesPrintfTextForEveryValue) {
    struct Case {
        const char* format;
        // The format is repeated as a literal inside each lambda and must match the text beside
        // it, or two different formats are compared.
        std::function<std::string(double)> printf;
    };
    const Case cases[] = {
        {" %9.3f", [](double v) { return numbers::Format(" %9.3f", v); }},
        {"%12.2f", [](double v) { return numbers::Format("%12.2f", v); }},
        {"%.0f", [](double v) { return numbers::Format("%.0f", v); }},
        {"%+08.4f", [](double v) { return numbers::Format("%+08.4f", v); }},
        {"%-10.1f|", [](double v) { return numbers::Format("%-10.1f|", v); }},
        {" %.17f", [](double v) { return numbers::Format(" %.17f", v); }},
        {"%7.6lf", [](double v) { return numbers::Format("%7.6lf", v); }},
    };
    // 0.125 and 2.5 are exact in binary, so "%12.2f" and "%.0f" meet true ties; 1.005 is not exact
    // and only looks like one.
    std::vector<double> values = {0.0,         -0.0,
                                  0.125,       0.375,
                                  2.5,         -2.5,
                                  0.0005,      -0.0005,
                                  1e-320,      -1e-300,
                                  123456.7895, 1e15 + 0.5,
                                  9.5e15,      1.8446744e19,
                                  1e22,        -4.2e300,
                                  0.045,       1.005,
                                  99.995,      1e-7,
                                  0.9999995,   9007199254740993.0};
    // The fixed seed gives the same values on every run. It must not be zero, because shifts and
    // exclusive-ors would keep a zero state at zero.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Ordinary readings, values near a rounding half and any bit pattern.
        values.push_back(double(int64_t(x % 2000001) - 1000000) / 1024.0);
        // A remainder of 45 gives 45.5 / 1000 = 0.0455, half a step in the third decimal.
        values.push_back((double(x % 100000) + 0.5) / 1000.0);
        const double any = std::bit_cast<double>(x);
        if (std::isfinite(any))
            values.push_back(any);
    }
    for (const Case& c : cases) {
        const ValueFormat format(c.format);
        for (double v : values)
            ASSERT_EQ(Text(format, v), c.printf(v)) << c.format << " of " << v;
    }
}

} // namespace
