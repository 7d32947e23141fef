#include "platform/TextScanner.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Random text that is the same in every run.
struct XorShift {
    uint32_t x;
    uint32_t operator()() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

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

// Folding runs sixteen characters at a time: CR and LF at every offset of
// such a block, at its seams and at the end of the text fold as the plain
// rule does, in memory and from a file read in pieces.
TEST(TextScanner, FoldMatchesThePlainRuleAnywhere) {
    const auto plainFold = [](const std::string& bytes) {
        std::string out;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
                out += bytes[i];
        return out;
    };
    XorShift next{88172645u};
    const char alphabet[] = {'\r', '\n', 'a', ' '};
    for (size_t size = 0; size < 80; ++size) {
        for (int round = 0; round < 40; ++round) {
            std::string bytes(size, 'a');
            for (char& c : bytes)
                c = alphabet[next() % 4];
            ASSERT_EQ(TextScanner(bytes).Text(), plainFold(bytes)) << size;
        }
    }
    // Lines of a usual length: a block holds one CR LF or none.
    for (int round = 0; round < 400; ++round) {
        std::string bytes(200 + next() % 50, 'a');
        for (char& c : bytes) {
            const uint32_t pick = next() % 24;
            c = pick < 2 ? alphabet[pick] : 'a';
        }
        ASSERT_EQ(TextScanner(bytes).Text(), plainFold(bytes)) << round;
    }
    TempDir dir;
    const std::string path = dir.Path() + "/mixed.txt";
    std::string bytes(3 * 256 * 1024 + 77, 'a');
    for (char& c : bytes)
        c = alphabet[next() % 4];
    WriteBytes(path, bytes);
    const auto read = TextScanner::FromFile(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->Text() == plainFold(bytes));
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

// Short plain decimals take a quicker road than long ones; both must give
// the very float the full conversion gives, to the last bit.
TEST(TextScanner, FloatPrefixMatchesFullConversionBitForBit) {
    const auto expectSame = [](const std::string& text) {
        float full = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), full);
        ASSERT_EQ(result.ec, std::errc()) << text;
        float value = 0;
        ASSERT_EQ(numbers::ParseFloatPrefix(text, '.', value), text.size()) << text;
        EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(full)) << text;
    };
    // Near-halfway values, the largest exact integers and every fraction length.
    for (const char* text : {"16777216", "16777217", "16777215.5", "1677721.65", "0.1", "0.3", "8388609.5",
                             "9999999.999", "-0.0", "0.0000000001", "1234567.891", "3.4028235e38"})
        expectSame(text);
    uint32_t x = 2463534242u;
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const uint32_t mantissa = x % 40000000u;
        const int fraction = int((x >> 26) % 12);
        std::string digits = std::to_string(mantissa);
        if (fraction > 0) {
            if (int(digits.size()) <= fraction)
                digits.insert(0, size_t(fraction + 1) - digits.size(), '0');
            digits.insert(digits.size() - size_t(fraction), 1, '.');
        }
        expectSame((x & 1) ? "-" + digits : digits);
    }
}

// Line ends are counted sixteen characters at a time, in byte lanes summed
// every 255 blocks: counts at every offset, across the seams and past a
// lane's 255 match the plain rule (every LF, and a CR no LF follows when
// lone CRs count).
TEST(TextScanner, CountLineEndsMatchesThePlainRule) {
    const auto plainCount = [](const std::string& bytes, bool loneCr) {
        size_t count = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            count += bytes[i] == '\n' ||
                     (loneCr && bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
        return count;
    };
    XorShift next{2463534242u};
    const char alphabet[] = {'\r', '\n', 'a', ' '};
    std::vector<std::string> texts = {std::string(10000, '\n'), std::string(10000, '\r'),
                                      std::string(5000, 'a') + std::string(9000, '\r') + "\n"};
    for (size_t size = 0; size < 100; ++size) {
        for (int round = 0; round < 20; ++round) {
            std::string bytes(size, 'a');
            for (char& c : bytes)
                c = alphabet[next() % 4];
            texts.push_back(bytes);
        }
    }
    for (const std::string& bytes : texts) {
        for (const bool loneCr : {false, true}) {
            ASSERT_EQ(CountLineEnds(bytes.data(), bytes.data() + bytes.size(), loneCr),
                      plainCount(bytes, loneCr))
                << bytes.size() << (loneCr ? " lone CRs too" : "");
        }
    }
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

    // A large file is read in pieces: line ends across a seam fold as they
    // do in memory.
    const size_t seam = size_t(1) << 20;
    for (const std::string& around : {std::string("\r\n"), std::string("\r\r\n"), std::string("\rx"),
                                      std::string("\n\r"), std::string("\r\n\r\n")}) {
        for (size_t before = 0; before < around.size() + 1; ++before) {
            std::string bytes(seam - before, 'a');
            bytes += around + "tail\r\n" + std::string(seam, 'b') + "\r";
            WriteBytes(path, bytes);
            const auto read = TextScanner::FromFile(path);
            ASSERT_TRUE(read.has_value());
            EXPECT_TRUE(read->Text() == TextScanner(bytes).Text()) << before;
        }
    }
}

} // namespace
