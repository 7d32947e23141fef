#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TextFileWriter;

// The verification line of output files: "# Verification Code: " and nine
// code bytes as eighteen upper-case hexadecimal digits, near the top of the
// file. The code covers every byte after the line, read as text (CR LF counts
// as one LF), so that a later change to the data can be detected and a file
// whose line ends were turned into LF still checks out.
namespace verification {

constexpr std::string_view kLinePrefix = "# Verification Code: ";
// What a reader looks for to find the line.
constexpr std::string_view kLineMarker = "# Verification Code:";
// Reserved while the file is being written; its first byte (0x01) is no
// version byte, so an unfinished file never validates.
constexpr std::string_view kPlaceholder = "# Verification Code: 0123456789ABCDEFAB";
// Characters of the line before its line end.
constexpr int kLineLength = 39;

using Code = std::array<uint8_t, 9>;

// Version byte and the eight masks of the scheme; every writer and the
// validator use kScheme.
struct Scheme {
    uint8_t version;
    std::array<uint8_t, 8> masks;
};
extern const Scheme kScheme;

// Folds bytes into the code one at a time; the text after the line goes in
// with CR LF already turned into LF.
class Folder {
public:
    void Add(uint8_t b) {
        m_x ^= b;
        m_even[m_count % 2] ^= b;
        m_third[m_count % 3] ^= b;
        ++m_count;
        m_last = b;
    }
    void Add(std::string_view text) {
        for (char c : text)
            Add(static_cast<uint8_t>(c));
    }
    // The program has always folded the last byte a second time, at the
    // position after it (a zero byte when there was none); stored codes
    // depend on it.
    Code Finish(const Scheme& scheme = kScheme) const;

private:
    uint8_t m_x = 0;
    uint8_t m_even[2] = {0, 0};
    uint8_t m_third[3] = {0, 0, 0};
    uint64_t m_count = 0;
    uint8_t m_last = 0;
};

// Code of a text already folded to LF line ends.
Code ComputeCode(std::string_view textAfterLine, const Scheme& scheme = kScheme);
// "# Verification Code: " and the eighteen digits (no line end).
std::string FormatLine(const Code& code);
// Eighteen digits as the program reads them back: upper-case digits only
// (a character below '=' counts as its value minus 48, any other as its
// value minus 55).
Code ParseDigits(std::string_view digits);

// Writes the placeholder line where the writer stands; lineOffset receives
// the byte position of the line. False when the line could not be written.
bool WritePlaceholder(TextFileWriter& writer, int64_t& lineOffset);
// Byte position of the first line that contains "# Verification Code:";
// false when the file has none or cannot be read.
bool FindLine(const std::string& path, int64_t& lineOffset);
// Code of the text after the line that starts at lineOffset.
bool ComputeFileCode(const std::string& path, int64_t lineOffset, Code& code);
// The code stored in the line at lineOffset (missing digits read as zero).
bool ReadFileCode(const std::string& path, int64_t lineOffset, Code& code);
// Overwrites the line at lineOffset with the code; the line keeps its length
// and its line end, so nothing else in the file moves. Refuses a position
// that does not hold a verification line.
bool WriteFileCode(const std::string& path, int64_t lineOffset, const Code& code);
// The last step of a writer: computes the code of the closed file and
// writes it into the line at lineOffset.
bool CompleteFile(const std::string& path, int64_t lineOffset);

enum class Validation { FileNotOpened, LineNotFound, UnknownVersion, Corrupted, Valid };
// The checks of Validate File; the file is never modified. FileNotOpened
// gives the reason in failure.
Validation Validate(const std::string& path, std::string* failure = nullptr);

} // namespace verification
