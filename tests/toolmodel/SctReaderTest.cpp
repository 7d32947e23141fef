/*
 * Checks how SctReader cuts a text into tokens and turns them into numbers. Each test builds a
 * reader over a string and walks it forward: Next hands out a raw token, NextFloat and NextInt
 * demand that the next token be a number, and NextRowCount followed by NextRows reads a table
 * whose size stands in front of it. The calls share one position, so their order matters;
 * Remaining counts what is left and Rewind goes back to the first token.
 */
#include "toolmodel/SctReader.h"

#include <gtest/gtest.h>

#include <string>

TEST(SctReaderTest, TokensAreSeparatedByAnyWhiteSpace) {
    const std::string longToken(500, '7');
    SctReader reader("  &A\r\n1.5\t-2\r\n\r\n" + longToken + " \n&END");
    std::string_view t;
    ASSERT_TRUE(reader.Next(t));
    EXPECT_EQ(t, "&A");
    float f = 0.0f;
    ASSERT_TRUE(reader.NextFloat(f, "x").Ok());
    EXPECT_EQ(f, 1.5f);
    int i = 0;
    ASSERT_TRUE(reader.NextInt(i, "x").Ok());
    EXPECT_EQ(i, -2);
    ASSERT_TRUE(reader.Next(t));
    EXPECT_EQ(t, longToken); // no length limit, nothing split off
    EXPECT_EQ(reader.Remaining(), 1u);
    ASSERT_TRUE(reader.Next(t));
    EXPECT_FALSE(reader.Next(t));
    EXPECT_EQ(reader.NextFloat(f, "x").error, CalibrationError::MissingEnd);
    reader.Rewind();
    // Five tokens once more: &A, 1.5, -2, the 500 digits and &END.
    EXPECT_EQ(reader.Remaining(), 5u);
}

TEST(SctReaderTest, NumbersAreWholeTokens) {
    struct Case {
        const char* token;
        bool isFloat;
        bool isInt;
    };
    // 1e39 lies beyond the largest float, about 3.4e38, and 99999999999 beyond a 32-bit int, so
    // each is refused by the type that cannot hold it.
    const Case cases[] = {
        {"3", true, true},      {"-0.25", true, false},     {"1e3", true, false},
        {"3.0", true, false},   {"1.5abc", false, false},   {"abc", false, false},
        {"nan", false, false},  {"1e39", false, false},     {"99999999999", true, false},
        {"-INF", false, false}, {"Infinity", false, false}, {"0x1p3", false, false},
        {"0x10", false, false}, {"1e999", false, false},
    };
    for (const Case& c : cases) {
        // The token stands twice so that NextInt meets the same text whether or not the float read
        // used up the first copy.
        SctReader reader(std::string(c.token) + " " + c.token);
        float f = 0.0f;
        int i = 0;
        EXPECT_EQ(reader.NextFloat(f, "s").Ok(), c.isFloat) << c.token;
        EXPECT_EQ(reader.NextInt(i, "s").Ok(), c.isInt) << c.token;
    }
}

TEST(SctReaderTest, RowCountsAreCheckedBeforeAnythingIsRead) {
    std::string rows1000 = "1000";
    for (int i = 0; i < 1000; ++i)
        rows1000 += " 1 2";
    SctReader full(rows1000);
    int n = 0;
    ASSERT_TRUE(full.NextRowCount(2, n, "&T").Ok());
    EXPECT_EQ(n, 1000);
    std::vector<float> values;
    ASSERT_TRUE(full.NextRows(n, 2, values, "&T").Ok());
    EXPECT_EQ(values.size(), 2000u);
    EXPECT_EQ(values[1999], 2.0f);

    struct Case {
        const char* text;
        CalibrationError error;
    };
    const Case cases[] = {
        {"-1 1 2", CalibrationError::BadRowCount},  {"1001", CalibrationError::BadRowCount},
        {"2 1 2 3", CalibrationError::BadRowCount}, // 2 rows of 2 need 4 numbers
        {"two 1 2", CalibrationError::BadNumber},   {"", CalibrationError::MissingEnd},
    };
    for (const Case& c : cases) {
        SctReader reader(c.text);
        const CalibrationResult r = reader.NextRowCount(2, n, "&T");
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_FALSE(r.message.empty());
    }
}
