/*
 * Converts text between Windows-1252 and UTF-8 and tests whether bytes are UTF-8. One table serves
 * both directions, looked up by index when reading the code page and searched by character when
 * writing it, so the two conversions undo each other. The functions that take UTF-8 step through
 * it with DecodeAt, whose length moves them on; length 0 has to end their loops, as they would
 * otherwise stay at the same byte for ever.
 */
#include "platform/TextEncoding.h"

#include <array>
#include <cstdint>

namespace textencoding {

namespace {

// The characters of the bytes 0x80 to 0x9F; the rest of the code page is
// the byte's own number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are enough, since the characters passed in are byte values or table entries, the
// largest being 0x2122. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The character at `at` and its length in bytes; length 0 where the bytes
// are no valid UTF-8.
struct Decoded {
    char32_t c = 0;
    size_t length = 0;
};

// Needs at < bytes.size(), as the lead byte is read unchecked.
Decoded DecodeAt(std::string_view bytes, size_t at) {
    const uint8_t lead = uint8_t(bytes[at]);
    if (lead < 0x80)
        return {lead, 1};
    size_t length = 0;
    char32_t c = 0;
    // The smallest character that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {};
    }
    // Checked before the loop, so a sequence cut off by the end of the text is not read past it.
    if (bytes.size() - at < length)
        return {};
    for (size_t i = 1; i < length; ++i) {
        const uint8_t next = uint8_t(bytes[at + i]);
        if ((next & 0xC0) != 0x80)
            return {};
        c = (c << 6) | (next & 0x3F);
    }
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {};
    return {c, length};
}

// The code page's byte for a character, -1 when it has none.
int Windows1252Byte(char32_t c) {
    // 0x80 to 0x9F are left to the table: 0x81 is found there and keeps its number, while 0x80 is
    // not and gives -1. 0x20AC is entry 0 and so gives byte 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (size_t k = 0; k < kHighControls.size(); ++k)
        if (kHighControls[k] == c)
            return int(0x80 + k);
    return -1;
}

} // namespace

bool IsUtf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const Decoded d = DecodeAt(bytes, at);
        if (d.length == 0)
            return false;
        at += d.length;
    }
    return true;
}

std::string FromWindows1252(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const uint8_t byte = uint8_t(b);
        // Byte 0x85 takes entry 5, 0x2026; byte 0xE9 stands for itself and becomes C3 A9.
        AppendUtf8(text, byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t(byte));
    }
    return text;
}

bool ToWindows1252(std::string_view text, std::string& bytes) {
    // Built apart from bytes, which is replaced only once the whole text has converted.
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Decoded d = DecodeAt(text, at);
        if (d.length == 0)
            return false;
        at += d.length;
        const int byte = Windows1252Byte(d.c);
        if (byte < 0)
            return false;
        out += char(byte);
    }
    bytes = std::move(out);
    return true;
}

std::string FirstNotInWindows1252(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const Decoded d = DecodeAt(text, at);
        if (d.length == 0)
            return {};
        if (Windows1252Byte(d.c) < 0)
            return std::string(text.substr(at, d.length));
        at += d.length;
    }
    return {};
}

} // namespace textencoding
