#pragma once

#include <cstddef>
#include <cstdint>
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

// Short plain decimals ("-123.4567") are most of what data files hold: at
// most seven digits make an integer exact in a float, and one division by an
// exact power of ten rounds as the full conversion rounds, so both roads
// give the same float. Anything longer or with more to it takes the full road.
inline size_t ParseFloatPrefix(std::string_view text, char decimal, float& value) {
    constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    const auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
    uint32_t mantissa = 0;
    int digits = 0;
    while (p < end && isDigit(*p) && digits < 7) {
        mantissa = mantissa * 10 + static_cast<uint32_t>(*p++ - '0');
        ++digits;
    }
    int fraction = 0;
    if (p < end && *p == decimal) {
        ++p;
        while (p < end && isDigit(*p) && digits < 7) {
            mantissa = mantissa * 10 + static_cast<uint32_t>(*p++ - '0');
            ++digits;
            ++fraction;
        }
    }
    if (digits == 0 || (p < end && (isDigit(*p) || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')))
        return ParseFloatPrefixFull(text, decimal, value);
    const float parsed = static_cast<float>(mantissa) / kPowers[fraction];
    value = negative ? -parsed : parsed;
    return static_cast<size_t>(p - begin);
}

} // namespace numbers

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
    static std::optional<TextScanner> FromFile(const std::string& path, LoadError* error = nullptr);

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
