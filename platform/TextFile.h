#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InputFile.h"

// Text files as the program writes and reads them: written with CR LF line
// ends, as the Windows program wrote them (verification codes and files
// exchanged with Windows users depend on it); read with CR LF and LF alike,
// CR LF folded to LF before lines are compared.

// Writes text to a file, turning every "\n" into CR LF.
class TextFileWriter {
public:
    TextFileWriter() = default;
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    // mode: "w" truncates, "a" appends, "r+" updates in place.
    bool Open(const std::string& path, const char* mode = "w");
    // Writes into an open file descriptor, which is the writer's from then
    // on (closed also when it cannot be taken).
    bool Adopt(int fd);
    bool IsOpen() const { return m_file != nullptr; }
    // Writes text, each '\n' as CR LF. Returns false on a write error.
    bool Write(std::string_view text);
    // Writes text whose line ends are already CR LF, byte for byte: large
    // data files built that way skip the line-end pass.
    bool WriteCrLfText(std::string_view text);
    bool WriteLine(std::string_view line) { return Write(line) && Write("\n"); }
    bool Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Byte position on disk (CR LF counts two bytes).
    int64_t Tell() const;
    bool Seek(int64_t pos);
    bool Flush();
    // Flushes and asks the system to put the file on the disk; false when
    // either failed (a full disk can show only here).
    bool Sync();
    // Closes the file; false when anything written could not be stored.
    bool Close();

private:
    FILE* m_file = nullptr;
    bool m_failed = false;
};

// Reads a text file line by line with CR LF and LF alike.
class TextFileReader {
public:
    TextFileReader() = default;
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // A regular file only (see InputFile), at most maxBytes long; false with
    // the reason in Failure().
    bool Open(const std::string& path, int64_t maxBytes = inputfile::kNoLimit);
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Failure() const { return m_failure; }
    // The next line without its line end; false at end of file.
    bool ReadLine(std::string& line);
    // Byte position on disk of the next line to be read.
    int64_t Tell() const;
    bool Seek(int64_t pos);
    bool AtEnd() const;
    void Close();

private:
    FILE* m_file = nullptr;
    std::string m_failure;
};

namespace textfile {
// Whole file with CR LF folded to LF; false when it cannot be read, is no
// regular file or is larger than maxBytes, with the reason in failure.
bool ReadAll(const std::string& path, std::string& text, int64_t maxBytes = inputfile::kNoLimit,
             std::string* failure = nullptr);
// Whole file as lines without line ends.
bool ReadLines(const std::string& path, std::vector<std::string>& lines,
               int64_t maxBytes = inputfile::kNoLimit, std::string* failure = nullptr);
// Writes text (each '\n' as CR LF) as `path`, whole or not at all, through
// an OutputFile: a failure leaves no new file and an old one untouched.
bool WriteAtomically(const std::string& path, std::string_view text);
bool Exists(const std::string& path);
} // namespace textfile
