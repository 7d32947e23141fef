#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace numbers {

// Reads a float the way scanf "%f" reads one from the start of text (no
// blanks skipped): an optional sign, digits with at most one `decimal`
// separator, an optional exponent. Returns the characters taken, 0 when the
// text holds no number. As every reader of outside input does, "nan", "inf",
// hexadecimal numbers and values beyond the range of a float are no number.
// No allocation: data readers call it for every value of a file.
size_t ParseFloatPrefix(std::string_view text, char decimal, float& value);

// The general reading behind ParseFloatPrefix.
size_t ParseFloatPrefixFull(std::string_view text, char decimal, float& value);

namespace detail {

// Eight characters as one word, the first in the lowest byte.
inline uint64_t LoadEight(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

constexpr uint64_t kEachByte = 0x0101010101010101u;

// How many of the word's characters, from the first, are digits (0 to 8).
// A carry from a byte that is no digit only reaches the bytes after it.
inline unsigned LeadingDigits(uint64_t word) {
    const uint64_t high = 0xF0 * kEachByte;
    const uint64_t off =
        ((word & high) ^ (0x30 * kEachByte)) | (((word + 0x06 * kEachByte) & high) ^ (0x30 * kEachByte));
    return off == 0 ? 8u : static_cast<unsigned>(std::countr_zero(off)) / 8;
}

// The value of the word's first count digits (count below 8), three
// multiplications for all of them.
inline uint64_t DigitsValue(uint64_t word, unsigned count) {
    if (count == 0)
        return 0;
    // The digits move to the top; the bytes below them read as leading zeros.
    uint64_t v = (word - 0x30 * kEachByte) << (8 * (8 - count));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFu) * (100 + (uint64_t(1000000) << 32))) +
         (((v >> 16) & 0x000000FF000000FFu) * (1 + (uint64_t(10000) << 32)))) >>
        32;
    return v;
}

inline constexpr uint32_t kPowersOfTenInt[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
inline constexpr float kPowersOfTenFloat[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                              1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
// Integers up to 2^24 are exact in a float.
inline constexpr uint64_t kExactFloatMantissa = uint64_t(1) << 24;

} // namespace detail

// Short plain decimals ("-123.4567") are most of what data files hold: when
// the digits make an integer exact in a float and the power of ten is exact
// too, one division rounds as the full conversion rounds, so both roads give
// the same float. Reads an optional sign, digits and a fraction from p (no
// blanks skipped) and returns where they stop, or null when the text there
// is no such decimal (no digit, or too many for the quick road); value is
// written only on success. An exponent or anything else after the stop is
// the caller's to judge.
inline const char* ReadPlainDecimal(const char* p, const char* end, char decimal, float& value) {
    using namespace detail;
    const char* q = p;
    const bool negative = q < end && *q == '-';
    if (q < end && (*q == '-' || *q == '+'))
        ++q;
    uint64_t mantissa = 0;
    ptrdiff_t digits = 0;
    ptrdiff_t fraction = 0;
    bool read = false;
    // Whole part and fraction of up to seven digits each, eight characters at
    // a time: no loop whose end depends on the number's length. Longer runs
    // and the last characters of the text take the loops below.
    if (end - q >= 16) {
        const uint64_t whole = LoadEight(q);
        const unsigned w = LeadingDigits(whole);
        if (w < 8) {
            const char* const point = q + w;
            if (*point != decimal) {
                mantissa = DigitsValue(whole, w);
                digits = w;
                q = point;
                read = true;
            } else {
                const uint64_t part = LoadEight(point + 1);
                const unsigned f = LeadingDigits(part);
                if (f < 8) {
                    mantissa = DigitsValue(whole, w) * kPowersOfTenInt[f] + DigitsValue(part, f);
                    digits = w + f;
                    fraction = f;
                    q = point + 1 + f;
                    read = true;
                }
            }
        }
    }
    if (!read) {
        const auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
        // Up to 19 digits cannot overflow; longer numbers take the full road.
        const char* const wholeStart = q;
        while (q < end && isDigit(*q))
            mantissa = mantissa * 10 + static_cast<uint64_t>(*q++ - '0');
        digits = q - wholeStart;
        if (q < end && *q == decimal) {
            const char* const fractionStart = ++q;
            while (q < end && isDigit(*q))
                mantissa = mantissa * 10 + static_cast<uint64_t>(*q++ - '0');
            fraction = q - fractionStart;
            digits += fraction;
        }
    }
    if (digits == 0 || digits > 19 || mantissa > kExactFloatMantissa ||
        fraction >= static_cast<ptrdiff_t>(std::size(kPowersOfTenFloat)))
        return nullptr;
    const float v = static_cast<float>(mantissa) / kPowersOfTenFloat[fraction];
    value = negative ? -v : v;
    return q;
}

inline size_t ParseFloatPrefix(std::string_view text, char decimal, float& value) {
    const char* const end = text.data() + text.size();
    float plain = 0;
    const char* const stop = ReadPlainDecimal(text.data(), end, decimal, plain);
    // An exponent, or the 'x' of a hexadecimal number, is the full road's.
    if (stop != nullptr && (stop == end || (*stop != 'e' && *stop != 'E' && *stop != 'x' && *stop != 'X'))) {
        value = plain;
        return static_cast<size_t>(stop - text.data());
    }
    return ParseFloatPrefixFull(text, decimal, value);
}

} // namespace numbers

// Past a run of blanks (' ') from p: data columns are padded with runs of
// every length, passed eight characters at a time with no guess at where
// each run ends. Other white space is the caller's to pass.
inline const char* SkipSpaceRun(const char* p, const char* end) {
    while (end - p >= 8) {
        const uint64_t other = numbers::detail::LoadEight(p) ^ (uint64_t(' ') * numbers::detail::kEachByte);
        if (other != 0)
            return p + std::countr_zero(other) / 8;
        p += 8;
    }
    while (p < end && *p == ' ')
        ++p;
    return p;
}

// The line ends in [p, end): every LF and, with loneCr, every CR that no
// LF follows (a lone CR at end - 1 counts: nothing follows it). Sixteen
// characters at a time: the readers count whole files of them.
size_t CountLineEnds(const char* p, const char* end, bool loneCr);

// Asks the system to back a large buffer the caller is about to fill with
// large pages: far fewer page faults for the hundreds of megabytes a big
// data file takes. Only a hint; small buffers are left alone.
void AdviseLargePages(const void* data, size_t bytes);

// A whole text file in memory, read as a Windows program in text mode reads
// it: every CR LF becomes LF, a lone CR stays a character of its line.
// Positions are offsets in that folded text, so a position taken once can be
// returned to later (the readers keep row offsets).
class TextScanner {
public:
    enum class LoadError { None, NotOpened, TooLarge };

    TextScanner() = default;
    explicit TextScanner(std::string_view bytes);

    // Reads the file whole; a file that cannot be read or held gives nullopt
    // and the reason in error.
    // Only a regular file is read (see InputFile); failure gets the reason.
    static std::optional<TextScanner> FromFile(const std::string& path, LoadError* error = nullptr,
                                               std::string* failure = nullptr);

    std::string_view Text() const { return m_text; }
    int64_t Size() const { return static_cast<int64_t>(m_text.size()); }
    int64_t Position() const { return m_pos; }
    // Positions outside the text are clamped to it.
    void Seek(int64_t position);
    bool AtEnd() const { return m_pos >= Size(); }
    // The next character, or -1 at the end.
    int Peek() const { return AtEnd() ? -1 : static_cast<unsigned char>(m_text[m_pos]); }

    // The rest of the current line without its LF; the position moves past
    // the LF. False only at the end of the text. endedByNewline tells a last
    // line without a line end apart.
    bool ReadLine(std::string_view& line, bool* endedByNewline = nullptr);
    // As fgets with a buffer of bufferSize characters: at most bufferSize - 1
    // characters, ending after the first LF when it comes sooner (LF kept).
    bool ReadPiece(std::string_view& piece, size_t bufferSize);
    // As scanf "%s": blanks (space, tab, LF, CR, VT, FF) skipped, then the run
    // of other characters. False when only blanks were left.
    bool ReadToken(std::string_view& token);
    // As scanf "%f": blanks skipped, then ParseFloatPrefix. On failure the
    // position stays after the blanks, as a failed scanf leaves the stream.
    bool ReadFloat(float& value, char decimal);
    // Moves count characters on (never past the end).
    void Skip(int64_t count) { Seek(m_pos + count); }
    void SkipBlanks();

    // The blank-separated tokens of a line, at most limit of them, into
    // tokens; returns how many.
    static size_t SplitTokens(std::string_view line, std::string_view* tokens, size_t limit);

    static bool IsBlank(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

private:
    // The text never changes once read, so copies of a scanner share it.
    void Allocate(size_t size);

    std::shared_ptr<char[]> m_storage;
    std::string_view m_text;
    int64_t m_pos = 0;
};
