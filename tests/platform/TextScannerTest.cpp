#include "platform/TextScanner.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(TextScanner, FoldsCrLfAndKeepsLoneCr) {
    TextScanner s("a\r\nb\rc\n\r\r\nlast");
    EXPECT_EQ(s.Text(), "a\nb\rc\n\r\nlast");
    std::string_view line;
    bool ended = false;
    ASSERT_TRUE(s.ReadLine(line, &ended));
    EXPECT_EQ(line, "a");
    EXPECT_TRUE(ended);
    ASSERT_TRUE(s.ReadLine(line));
    EXPECT_EQ(line, "b\rc");
    ASSERT_TRUE(s.ReadLine(line));
    EXPECT_EQ(line, "\r");
    ASSERT_TRUE(s.ReadLine(line, &ended));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(ended);
    EXPECT_FALSE(s.ReadLine(line));
}

TEST(TextScanner, PiecesTokensSkipsAndPositions) {
    TextScanner s("header line that is long\n  12.5\t-3,25  word\n");
    std::string_view piece;
    ASSERT_TRUE(s.ReadPiece(piece, 11));
    EXPECT_EQ(piece, "header lin");
    ASSERT_TRUE(s.ReadPiece(piece, 100));
    EXPECT_EQ(piece, "e that is long\n");
    const int64_t rowStart = s.Position();
    float v = 0;
    ASSERT_TRUE(s.ReadFloat(v, '.'));
    EXPECT_FLOAT_EQ(v, 12.5f);
    // With a point separator "-3,25" reads as -3 and stops at the comma.
    ASSERT_TRUE(s.ReadFloat(v, '.'));
    EXPECT_FLOAT_EQ(v, -3.0f);
    std::string_view token;
    ASSERT_TRUE(s.ReadToken(token));
    EXPECT_EQ(token, ",25");
    s.Seek(rowStart);
    s.Skip(2);
    ASSERT_TRUE(s.ReadToken(token));
    EXPECT_EQ(token, "12.5");
    ASSERT_TRUE(s.ReadFloat(v, ','));
    EXPECT_FLOAT_EQ(v, -3.25f);
    // A failed number leaves the position on the word, as scanf leaves it.
    EXPECT_FALSE(s.ReadFloat(v, '.'));
    ASSERT_TRUE(s.ReadToken(token));
    EXPECT_EQ(token, "word");
    EXPECT_FALSE(s.ReadToken(token));
    s.Seek(-5);
    EXPECT_EQ(s.Position(), 0);
    s.Seek(1 << 20);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(s.Peek(), -1);
}

TEST(TextScanner, FloatPrefixRules) {
    struct Case {
        const char* text;
        char decimal;
        size_t used;
        float value;
    };
    const Case cases[] = {
        {"1.5", '.', 3, 1.5f},   {"+2.", '.', 3, 2.0f},    {"-.25x", '.', 4, -0.25f},
        {"3,75", ',', 4, 3.75f}, {"3,75", '.', 1, 3.0f},   {"1e3", '.', 3, 1000.0f},
        {"1e", '.', 1, 1.0f},    {"2E-2;", '.', 4, 0.02f}, {"1e-50", '.', 5, 0.0f},
        {"nan", '.', 0, 0},      {"-inf", '.', 0, 0},      {"infinity", '.', 0, 0},
        {"0x1p3", '.', 0, 0},    {"0X10", '.', 0, 0},      {"1e39", '.', 0, 0},
        {".", '.', 0, 0},        {"-", '.', 0, 0},         {"", '.', 0, 0},
        {" 1", '.', 0, 0},       {"007", '.', 3, 7.0f},
    };
    for (const Case& c : cases) {
        float value = -99;
        const size_t used = numbers::ParseFloatPrefix(c.text, c.decimal, value);
        EXPECT_EQ(used, c.used) << c.text;
        if (c.used > 0)
            EXPECT_FLOAT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, -99) << c.text << ": a refused number leaves the value alone";
    }
    // A mantissa longer than any buffer still reads.
    std::string longNumber = "1." + std::string(200, '0') + "1";
    float value = 0;
    EXPECT_EQ(numbers::ParseFloatPrefix(longNumber, '.', value), longNumber.size());
    EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST(TextScanner, FromFile) {
    TempDir dir;
    const std::string path = dir.Path() + "/rows.txt";
    WriteBytes(path, "x\r\ny\r\n");
    TextScanner::LoadError error = TextScanner::LoadError::TooLarge;
    auto s = TextScanner::FromFile(path, &error);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(error, TextScanner::LoadError::None);
    EXPECT_EQ(s->Text(), "x\ny\n");
    EXPECT_FALSE(TextScanner::FromFile(dir.Path() + "/missing.txt", &error).has_value());
    EXPECT_EQ(error, TextScanner::LoadError::NotOpened);
}

} // namespace
