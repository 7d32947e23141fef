/*
 * Checks the conversion between Windows-1252 and UTF-8, and the test that tells which of the two
 * some bytes are in. Reading Windows-1252 accepts any byte, while writing it can fail.
 */
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace textencoding;

TEST(TextEncoding, EveryWindows1252ByteComesBackAsItWas) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    const std::string text = FromWindows1252(all);
    EXPECT_TRUE(IsUtf8(text));
    std::string back;
    ASSERT_TRUE(ToWindows1252(text, back));
    EXPECT_EQ(back, all);

    // The literal is split after \xB0 because a hex escape takes in every hex digit that follows,
    // and the C would become part of it.
    EXPECT_EQ(FromWindows1252("Se\xF1or, 25\xB0"
                              "C \x80 \x93x\x94"),
              "Se\u00F1or, 25\u00B0C \u20AC \u201Cx\u201D");
    // A byte the code page leaves undefined keeps its number.
    EXPECT_EQ(FromWindows1252("\x81"), "\u0081");
}

TEST(TextEncoding, OnlyValidUtf8IsTakenAsUtf8) {
    // The last rows are well formed in length but forbidden: C0 AF spells U+002F in two bytes, ED
    // A0 80 is U+D800, and F4 90 80 80 is U+110000.
    struct Case {
        const char* name;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"ASCII", "Client", true},
        {"two, three and four bytes", "\u00F1\u20AC\U0001F600", true},
        {"a Windows-1252 letter", "Se\xF1or", false},
        {"a lead byte at the end", "ab\xC3", false},
        {"a continuation byte alone", "\x80", false},
        {"an overlong slash", "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8);
        // What is not UTF-8 is read as Windows-1252, which always is.
        EXPECT_TRUE(IsUtf8(c.utf8 ? c.bytes : FromWindows1252(c.bytes)));
    }
}

TEST(TextEncoding, ACharacterTheCodePageLacksIsRefused) {
    std::string bytes = "kept";
    // Both refusals, an arrow outside the code page and input that is not UTF-8, leave the output
    // string as it was.
    EXPECT_FALSE(ToWindows1252("25 \u2192 30", bytes));
    EXPECT_FALSE(ToWindows1252("Se\xF1or", bytes));
    EXPECT_EQ(bytes, "kept");
    ASSERT_TRUE(ToWindows1252("Se\u00F1or \u20AC", bytes));
    EXPECT_EQ(bytes, "Se\xF1or \x80");
}

} // namespace
