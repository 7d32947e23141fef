/*
 * Checks the verification line that lets a report show whether the data below it was changed. A
 * file is written with a placeholder line, CompleteFile puts the real code in its place, and
 * Validate finds the line and compares its code with one computed from the text that follows. The
 * fixture tests go through files on disk; the VerificationCodeFold tests call the computing,
 * formatting and parsing functions directly on strings.
 */
#include "platform/VerificationCode.h"
#include "TempDir.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>

namespace {

using verification::Code;
using verification::Validation;

// WriteOutputFile must run before CompleteFile, since it sets the m_lineOffset that CompleteFile
// is given. Each test gets a fresh fixture, and so its own folder and offset.
class VerificationCodeTest : public ::testing::Test {
protected:
    // A survey-style output file: header, the verification line, data.
    std::string WriteOutputFile(const std::string& name) {
        const std::string path = m_folder.File(name);
        TextFileWriter writer;
        EXPECT_TRUE(writer.Open(path, "w"));
        writer.WriteLine("# VARDEX QDX V3.0.3 - Survey Report");
        writer.WriteLine("# Well: W-7");
        // Stores where the line starts, in bytes from the start of the file.
        EXPECT_TRUE(verification::WritePlaceholder(writer, m_lineOffset));
        writer.WriteLine("  Depth    Inc    Azi");
        writer.WriteLine(" 100.00   1.25  45.10");
        writer.WriteLine(" 200.00   2.50  46.20");
        EXPECT_TRUE(writer.Close());
        return path;
    }

    TempDir m_folder;
    int64_t m_lineOffset = 0;
};

// Replaces each occurrence from left to right and goes on after the inserted text, so a
// replacement that contains the searched text is not replaced again. The searched text must not be
// empty, or the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

TEST_F(VerificationCodeTest, CompletedFileValidatesAndAnyLaterChangeIsCaught) {
    const std::string path = WriteOutputFile("report.txt");
    const std::string placeholderFile = ReadBytes(path);
    // The placeholder's first byte is no version byte: an unfinished file never passes.
    EXPECT_EQ(verification::Validate(path), Validation::UnknownVersion);

    ASSERT_TRUE(verification::CompleteFile(path, m_lineOffset));
    const std::string done = ReadBytes(path);
    // The code must overwrite the placeholder byte for byte: a change of length would shift the
    // data below it.
    ASSERT_EQ(done.size(), placeholderFile.size());
    // 41 is the whole line: 21 characters of label with its blank, 18 hex digits for nine code
    // bytes, and CR LF.
    const std::string line = done.substr(m_lineOffset, 41);
    EXPECT_TRUE(std::regex_match(line, std::regex("# Verification Code: [0-9A-F]{18}\r\n"))) << line;
    EXPECT_EQ(verification::Validate(path), Validation::Valid);

    struct Change {
        const char* what;
        std::string bytes;
        Validation result;
    };
    // The first byte that the code covers; changes before it go unnoticed, as the table shows.
    const size_t afterLine = m_lineOffset + 41;
    std::string oneByteAfter = done;
    // Flips a single bit, turning the e of Depth into d.
    oneByteAfter[afterLine + 3] ^= 0x01;
    std::string lastByte = done;
    lastByte.back() = 'X';
    std::string beforeLine = done;
    beforeLine[3] = 'v';
    std::string lowerCase = done;
    // Covers just the 18 digits, from after the label up to the CR. The cast to unsigned char is
    // there because tolower is undefined for negative values.
    for (size_t i = m_lineOffset + 21; i < afterLine - 2; ++i)
        lowerCase[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerCase[i])));
    // Turning CR LF into LF also moves the verification line, so this row passes only if Validate
    // searches for the line and the code ignores the CRs of line ends.
    const Change changes[] = {
        {"one byte after the line", oneByteAfter, Validation::Corrupted},
        {"the last byte", lastByte, Validation::Corrupted},
        {"an appended line", done + "extra\r\n", Validation::Corrupted},
        {"text before the line", beforeLine, Validation::Valid},
        {"line ends turned into LF", Replace(done, "\r\n", "\n"), Validation::Valid},
        {"no line at all", Replace(done, "# Verification Code:", "# Checked:"), Validation::LineNotFound},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const std::string copy = m_folder.File("copy.txt");
        WriteBytes(copy, c.bytes);
        EXPECT_EQ(verification::Validate(copy), c.result);
    }
    // Lower-case digits read back as other bytes, so the file does not pass.
    WriteBytes(m_folder.File("lower.txt"), lowerCase);
    EXPECT_NE(verification::Validate(m_folder.File("lower.txt")), Validation::Valid);
    EXPECT_EQ(verification::Validate(m_folder.File("absent.txt")), Validation::FileNotOpened);
}

TEST_F(VerificationCodeTest, LineIsFoundAndReadBackFromAnExistingFile) {
    const std::string path = WriteOutputFile("merge.las");
    const int64_t written = m_lineOffset;
    ASSERT_TRUE(verification::CompleteFile(path, m_lineOffset));

    int64_t found = 0;
    ASSERT_TRUE(verification::FindLine(path, found));
    EXPECT_EQ(found, written);
    // One code is parsed from the digits in the line, the other is worked out afresh from the text
    // below it; a completed file must give the same for both.
    Code stored{}, computed{};
    ASSERT_TRUE(verification::ReadFileCode(path, found, stored));
    ASSERT_TRUE(verification::ComputeFileCode(path, found, computed));
    EXPECT_EQ(stored, computed);
    EXPECT_EQ(stored[0], verification::kScheme.version);

    const std::string plain = m_folder.File("plain.txt");
    WriteBytes(plain, "no code here\r\n");
    EXPECT_FALSE(verification::FindLine(plain, found));
    // Writing a code where no verification line stands is refused.
    EXPECT_FALSE(verification::WriteFileCode(plain, found, stored));
    // The refusal has to come before anything is written, so the file keeps its exact bytes.
    EXPECT_EQ(ReadBytes(plain), "no code here\r\n");
}

TEST(VerificationCodeFold, LastByteIsFoldedTwice) {
    // With a zero version and zero masks the code shows the folded bytes themselves, which can be
    // worked out by hand.
    const verification::Scheme bare = {0, {0, 0, 0, 0, 0, 0, 0, 0}};
    // "\n" folds 0x0A at positions 0 and 1: X cancels, both parities and T0, T1 hold it.
    EXPECT_EQ(verification::ComputeCode("\n", bare), (Code{0, 0x0A, 0x0A, 0x0A, 0, 0, 0x0A, 0x0A, 0x1E}));
    // Nothing after the line folds one zero byte, which changes nothing.
    EXPECT_EQ(verification::ComputeCode("", bare), (Code{0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A mask applied by XOR drops out when two codes of one scheme are combined: (p ^ m) ^ (q ^ m) is
// p ^ q. The version byte goes the same way, 0x30 ^ 0x30 and 0x42 ^ 0x42 both being 0.
TEST(VerificationCodeFold, XorOfTwoCodesIsIndependentOfTheMasks) {
    const verification::Scheme a = {0x30, {0x5A, 0xC3, 0x96, 0x3C, 0xA5, 0x69, 0xE1, 0x1E}};
    const verification::Scheme b = {0x42, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}};
    const std::string first = "  Depth    Inc\n 100.00   1.25\n";
    // Differs from the first text in one digit, 1.35 for 1.25.
    const std::string second = "  Depth    Inc\n 100.00   1.35\n";
    Code xorA{}, xorB{};
    const Code a1 = verification::ComputeCode(first, a), a2 = verification::ComputeCode(second, a);
    const Code b1 = verification::ComputeCode(first, b), b2 = verification::ComputeCode(second, b);
    for (size_t i = 0; i < xorA.size(); ++i) {
        xorA[i] = a1[i] ^ a2[i];
        xorB[i] = b1[i] ^ b2[i];
    }
    EXPECT_EQ(xorA, xorB);
    // Without this the check above could pass for nothing: equal codes would make both XORs zero.
    EXPECT_NE(a1, a2);
}

TEST(VerificationCodeFold, DigitsRoundTripUpperCaseOnly) {
    // 0x00 and 0x05 show that each byte keeps its leading zero, so the text is always 18 digits
    // long.
    const Code code = {0x30, 0x00, 0xFF, 0x1A, 0xB2, 0x7C, 0x9D, 0xE4, 0x05};
    const std::string line = verification::FormatLine(code);
    EXPECT_EQ(line, "# Verification Code: 3000FF1AB27C9DE405");
    // Parsing starts at the first digit, past the 21 characters of the label.
    EXPECT_EQ(verification::ParseDigits(line.substr(21)), code);
    EXPECT_NE(verification::ParseDigits("3000ff1ab27c9de405"), code);
}

} // namespace
