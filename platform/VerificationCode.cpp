/*
 * Stamps a text file with a code over the bytes that follow its verification line, and checks that
 * code later. A writer reserves the line with WritePlaceholder, finishes and closes the file, then
 * calls CompleteFile, which computes the code and writes it over the placeholder. Validate finds
 * the line, reads the stored code and computes it afresh through the same Folder. The line's byte
 * offset ties these steps together, so the streams opened here are binary.
 */
#include "platform/VerificationCode.h"

#include "platform/InputFile.h"
#include "platform/TextFile.h"

#include <cstdio>
#include <memory>

namespace verification {

const Scheme kScheme = {0x30, {0x5A, 0xC3, 0x96, 0x3C, 0xA5, 0x69, 0xE1, 0x1E}};

namespace {

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The files certified are data files and reports of any size; only regular
// files are opened.
FilePtr OpenFile(const std::string& path, const char* mode) {
    return FilePtr(inputfile::OpenStream(path, mode));
}

char HexDigit(int value) {
    return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10);
}

int DigitValue(char c) {
    // 'A' gives 65 - 55 = 10, but 'a' gives 97 - 55 = 42.
    const int v = static_cast<unsigned char>(c);
    return v < '=' ? v - 48 : v - 55;
}

} // namespace

Code Folder::Finish(const Scheme& scheme) const {
    // The extra fold goes into a copy, so this folder can still take more bytes. For the single
    // byte 0x41 it brings x back to 0 and leaves t0, t1, e0 and e1 at 0x41, so the second code
    // byte is 0x41 ^ 0x5A = 0x1B.
    Folder folded = *this;
    folded.Add(m_last);
    const uint8_t t0 = folded.m_third[0], t1 = folded.m_third[1], t2 = folded.m_third[2];
    const uint8_t e0 = folded.m_even[0], e1 = folded.m_even[1], x = folded.m_x;
    const auto& m = scheme.masks;
    return Code{scheme.version,
                uint8_t(t1 ^ m[0]),
                uint8_t(e0 ^ m[1]),
                uint8_t(t0 ^ m[2]),
                uint8_t(x ^ m[3]),
                uint8_t(t2 ^ m[4]),
                uint8_t(e1 ^ m[5]),
                uint8_t(uint8_t(t2 + e1 + x) ^ m[6]),
                uint8_t(uint8_t(t1 + t0 + e0) ^ m[7])};
}

Code ComputeCode(std::string_view textAfterLine, const Scheme& scheme) {
    Folder folder;
    folder.Add(textAfterLine);
    return folder.Finish(scheme);
}

std::string FormatLine(const Code& code) {
    std::string line(kLinePrefix);
    for (uint8_t b : code) {
        line += HexDigit(b >> 4);
        line += HexDigit(b & 0x0F);
    }
    return line;
}

Code ParseDigits(std::string_view digits) {
    Code code{};
    for (size_t i = 0; i < code.size() && 2 * i + 1 < digits.size(); ++i)
        code[i] = static_cast<uint8_t>(16 * DigitValue(digits[2 * i]) + DigitValue(digits[2 * i + 1]));
    return code;
}

bool WritePlaceholder(TextFileWriter& writer, int64_t& lineOffset) {
    // Taken before the write, while the writer still stands at the start of the line.
    lineOffset = writer.Tell();
    return lineOffset >= 0 && writer.WriteLine(kPlaceholder);
}

bool FindLine(const std::string& path, int64_t& lineOffset) {
    TextFileReader reader;
    if (!reader.Open(path))
        return false;
    std::string line;
    for (int64_t start = reader.Tell(); reader.ReadLine(line); start = reader.Tell()) {
        if (line.find(kLineMarker) != std::string::npos) {
            lineOffset = start;
            return true;
        }
    }
    return false;
}

bool ComputeFileCode(const std::string& path, int64_t lineOffset, Code& code) {
    FilePtr f = OpenFile(path, "rb");
    if (!f || lineOffset < 0 || fseek(f.get(), static_cast<long>(lineOffset), SEEK_SET) != 0)
        return false;
    int c;
    while ((c = fgetc(f.get())) != EOF && c != '\n') {
    }
    Folder folder;
    // A CR is held back until the next byte shows whether it belongs to a CR LF, and is then
    // dropped or folded. The flag outlives the buffer, so a pair split between two reads still
    // counts as one LF.
    bool pendingCr = false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = static_cast<uint8_t>(buffer[i]);
            if (pendingCr) {
                pendingCr = false;
                if (b != '\n')
                    folder.Add('\r');
            }
            if (b == '\r')
                pendingCr = true;
            else
                folder.Add(b);
        }
    }
    // fread also returns 0 on an error; without this test a partly read file would yield a code.
    if (ferror(f.get()))
        return false;
    if (pendingCr)
        folder.Add('\r');
    code = folder.Finish();
    return true;
}

bool ReadFileCode(const std::string& path, int64_t lineOffset, Code& code) {
    FilePtr f = OpenFile(path, "rb");
    if (!f || lineOffset < 0 ||
        fseek(f.get(), static_cast<long>(lineOffset + kLinePrefix.size()), SEEK_SET) != 0)
        return false;
    char digits[18] = {};
    const size_t n = fread(digits, 1, sizeof digits, f.get());
    for (size_t i = n; i < sizeof digits; ++i)
        digits[i] = '0';
    code = ParseDigits(std::string_view(digits, sizeof digits));
    return true;
}

bool WriteFileCode(const std::string& path, int64_t lineOffset, const Code& code) {
    FilePtr f = OpenFile(path, "r+b");
    if (!f || lineOffset < 0 || fseek(f.get(), static_cast<long>(lineOffset), SEEK_SET) != 0)
        return false;
    char prefix[kLinePrefix.size()];
    if (fread(prefix, 1, sizeof prefix, f.get()) != sizeof prefix ||
        std::string_view(prefix, sizeof prefix) != kLinePrefix)
        return false;
    const std::string line = FormatLine(code);
    // C requires a seek between reading and writing on an update stream; this one also goes back
    // to the start of the line.
    if (fseek(f.get(), static_cast<long>(lineOffset), SEEK_SET) != 0 ||
        fwrite(line.data(), 1, line.size(), f.get()) != line.size())
        return false;
    // Closed by hand for the result, since buffered bytes may reach the file only now. release()
    // keeps FileCloser from closing it a second time.
    return fclose(f.release()) == 0;
}

bool CompleteFile(const std::string& path, int64_t lineOffset) {
    Code code;
    // The code leaves out the line itself, so writing it there does not change what it was
    // computed from.
    return ComputeFileCode(path, lineOffset, code) && WriteFileCode(path, lineOffset, code);
}

Validation Validate(const std::string& path, std::string* failure) {
    // Opened and closed at once, only to get the reason for a failure, which FindLine does not
    // report.
    if (!FilePtr(inputfile::OpenStream(path, "rb", inputfile::kNoLimit, failure)))
        return Validation::FileNotOpened;
    int64_t offset = 0;
    if (!FindLine(path, offset))
        return Validation::LineNotFound;
    Code stored{}, actual{};
    if (!ReadFileCode(path, offset, stored) || !ComputeFileCode(path, offset, actual)) {
        if (failure)
            *failure = "it could not be read";
        return Validation::FileNotOpened;
    }
    // Tested before the comparison, so a placeholder left in an unfinished file gives
    // UnknownVersion, not Corrupted.
    if (stored[0] != kScheme.version)
        return Validation::UnknownVersion;
    return stored == actual ? Validation::Valid : Validation::Corrupted;
}

} // namespace verification
