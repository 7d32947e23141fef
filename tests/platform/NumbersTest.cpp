/*
 * Checks how the numbers module writes and reads numbers: printf-style formatting, removal of the
 * sign from a negative zero, lenient parsing that reports how many characters it used, and strict
 * parsing that accepts only a text that is one whole number. Tables run the lenient parser with a
 * point or a comma as separator. The last test switches the process locale and puts it back,
 * because the setting is shared by the whole process.
 */
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

TEST(Numbers, FormatFollowsPrintfInTheCLocale) {
    EXPECT_EQ(numbers::Format("%.3f", 3.14159), "3.142");
    EXPECT_EQ(numbers::Format("%i;%05d", -7, 42), "-7;00042");
    // The width of 8 counts the sign, and the zeros go between it and the digits.
    EXPECT_EQ(numbers::Format("%08.2lf", -1.5), "-0001.50");
    EXPECT_EQ(numbers::Format("%.2e", 12345.0), "1.23e+04");
    EXPECT_EQ(numbers::Format("%s=%u", "Units", 66642u), "Units=66642");
    // Longer than any small buffer.
    const std::string wide = numbers::Format("%400.1f|", 2.0);
    // 400 padded characters and the bar. The last six are two blanks, "2.0" and the bar, so
    // neither end of the text was cut.
    EXPECT_EQ(wide.size(), 401u);
    EXPECT_EQ(wide.substr(395), "  2.0|");
}

// `used` counts from the start of the text, leading blanks included: "  -2,25x" uses 2 blanks and
// 5 characters, so 7. A `used` of 0 means no number was found, and the value is then 0.
struct ParseCase {
    const char* text;
    char decimal;
    double value;
    size_t used;
};

// Works on the text, not on a value. The minus goes only when all digits are zero: "-0.01" keeps
// it, and so does "-0.00e1" with its exponent. After leading blanks the minus becomes a blank, so
// "  -0.000" stays 8 characters wide and columns keep their alignment; without them the text gets
// one shorter.
TEST(Numbers, ZeroNeverReadsNegative) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {Case{"-0.00", "0.00"}, Case{"  -0.000", "   0.000"}, Case{"-0,000", "0,000"},
                          Case{"-0", "0"}, Case{"-0.01", "-0.01"}, Case{"-10.00", "-10.00"},
                          Case{"0.00", "0.00"}, Case{"-", "-"}, Case{"", ""}, Case{"-0.00e1", "-0.00e1"}})
        EXPECT_EQ(numbers::WithoutNegativeZero(c.in), c.out) << "'" << c.in << "'";
    // The value is not zero; rounding to two places makes it "-0.00". The sign can therefore only
    // be removed after formatting.
    EXPECT_EQ(numbers::WithoutNegativeZero(numbers::Format("%0.2f", -0.001)), "0.00");
}

TEST(Numbers, ParseDoubleTakesTheGivenSeparator) {
    const ParseCase cases[] = {
        {"3.5", '.', 3.5, 3},
        {"  -2,25x", ',', -2.25, 7},
        {"1.5", ',', 1.0, 1}, // a point ends a
                              // decimal-comma number
        {"1,5", '.', 1.0, 1},
        {"1e3;", '.', 1000.0, 3},
        {"7,5e-1", ',', 0.75, 6},
        {"abc", '.', 0.0, 0},
        {"", ',', 0.0, 0},
    };
    for (const ParseCase& c : cases) {
        // Preset to a count no case expects, so a call that leaves it unwritten fails, even where
        // 0 is due.
        size_t used = 99;
        EXPECT_DOUBLE_EQ(numbers::ParseDouble(c.text, c.decimal, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    // Only the given view is read, not what follows it in memory.
    const std::string_view head = std::string_view("12.75").substr(0, 3);
    // The view ends after "12.", which reads as 12; running on into the literal behind it would
    // give 12.75.
    EXPECT_DOUBLE_EQ(numbers::ParseDouble(head), 12.0);
}

// Blanks around the number are allowed, but anything left over refuses the whole text: "1,5" fails
// with the default point because ",5" remains, though it reads as 1.5 with a comma.
TEST(Numbers, StrictParsingWantsOneWholeNumber) {
    EXPECT_EQ(numbers::ParseDoubleStrict(" 42.5 "), 42.5);
    EXPECT_EQ(numbers::ParseDoubleStrict("1,5", ','), 1.5);
    EXPECT_FALSE(numbers::ParseDoubleStrict("42.5x"));
    EXPECT_FALSE(numbers::ParseDoubleStrict("1,5"));
    EXPECT_FALSE(numbers::ParseDoubleStrict("  "));

    size_t used = 0;
    EXPECT_EQ(numbers::ParseLong("  -17abc", &used), -17);
    // Two blanks, the sign and two digits.
    EXPECT_EQ(used, 5u);
    // Base 0 takes the base from the prefix, as strtol does, so hexadecimal is open to whole
    // numbers here, unlike in ParseDouble.
    EXPECT_EQ(numbers::ParseLong("0x1F", nullptr, 0), 31);
    EXPECT_EQ(numbers::ParseLong("zz", &used), 0);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(numbers::ParseLongStrict(" 12 "), 12);
    EXPECT_FALSE(numbers::ParseLongStrict("12a"));
    EXPECT_FALSE(numbers::ParseLongStrict(""));
    EXPECT_FALSE(numbers::ParseLongStrict("99999999999999999999")) << "overflow is not a number";
}

// Files, replies and typed values are outside input: NaN, infinities and
// hexadecimal numbers must not slip into a calibration or a command.
TEST(Numbers, OnlyPlainDecimalNumbersAreNumbers) {
    // These must give no number at all, not a shorter one: "0x10" may not read as 0 with one
    // character used. "1e999" and "-1e400" are well formed but beyond the range of a double, and
    // are refused instead of becoming infinite.
    const char* refused[] = {
        "nan",      "NaN",       "-nan",     "+NAN",  "nan(0x1)", "inf",    "-inf", "+Inf",     "INF",
        "infinity", "-Infinity", "INFINITY", "0x1p3", "-0x1p3",   "0X1P-2", "0x10", " 0x1.8p1", "+0x0",
        "1e999",    "-1e400",    ".",        "-",     "+",        "e5",     "-.e1", " ",
    };
    for (const char* text : refused) {
        for (char decimal : {'.', ','}) {
            size_t used = 99;
            EXPECT_EQ(numbers::ParseDouble(text, decimal, &used), 0.0) << text << " " << decimal;
            EXPECT_EQ(used, 0u) << text << " " << decimal;
            EXPECT_FALSE(numbers::ParseDoubleStrict(text, decimal)) << text << " " << decimal;
        }
    }

    // What the decimal grammar takes, and where a number ends.
    const ParseCase taken[] = {
        {"0", '.', 0.0, 1},         {"-0.5e-3x", '.', -0.0005, 7},
        {"+.5", '.', 0.5, 3},       {"5.", '.', 5.0, 2},
        {"1e", '.', 1.0, 1},        {"1e+", '.', 1.0, 1},
        {"2E2", '.', 200.0, 3},     {"1.5nan", '.', 1.5, 3},
        {"10x5", '.', 10.0, 2},     {"1.7976931348623157e308", '.', 1.7976931348623157e308, 22},
        {"-3,5e1;", ',', -35.0, 6},
    };
    // An exponent without digits is left unread, so "1e+" uses only the "1". Letters after a
    // complete number just end it: "10x5" gives 10, since only a leading "0x" makes a text
    // hexadecimal. The longest row is the largest finite double, which must still pass the range
    // check.
    for (const ParseCase& c : taken) {
        size_t used = 99;
        EXPECT_DOUBLE_EQ(numbers::ParseDouble(c.text, c.decimal, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    EXPECT_EQ(numbers::ParseDoubleStrict(" -2.5e1 "), -25.0);
}

// Under a decimal-comma process locale the numbers module still writes and
// reads points, and it never changes the process locale itself.
TEST(Numbers, ProcessLocaleNeitherMattersNorChanges) {
    // With nullptr setlocale only asks. The answer is copied into a string because a later
    // setlocale call may overwrite it.
    const std::string before = setlocale(LC_ALL, nullptr);
    const char* commaLocales[] = {"de_DE.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8", "de_DE", "es_ES"};
    bool commaActive = false;
    for (const char* name : commaLocales) {
        // The names depend on what the system has installed, so the first that can be set is used,
        // and its separator is checked, not assumed.
        if (setlocale(LC_NUMERIC, name)) {
            commaActive = localeconv()->decimal_point[0] == ',';
            break;
        }
    }
    // Taken after the switch, so a difference later on can only come from the calls in between.
    const std::string during = setlocale(LC_ALL, nullptr);

    EXPECT_EQ(numbers::Format("%.2f", 2.5), "2.50");
    EXPECT_DOUBLE_EQ(numbers::ParseDouble("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(numbers::ParseDouble("2,5", ','), 2.5);
    EXPECT_EQ(setlocale(LC_ALL, nullptr), during) << "the process locale was changed";

    setlocale(LC_ALL, before.c_str());
    // Without a comma locale the checks above prove nothing about locales, so the test fails
    // instead of passing unnoticed.
    EXPECT_TRUE(commaActive)
        << "no decimal-comma locale could be set (test.sh builds de_DE.UTF-8 into LOCPATH)";
}

} // namespace
