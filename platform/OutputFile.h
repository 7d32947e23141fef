#pragma once

#include "platform/TextFile.h"

#include <cstdint>
#include <string>
#include <string_view>

// A file the program writes whole or not at all. The text goes to a
// temporary file beside the target; every write, the flush to disk and the
// close are checked, and only a file whose every byte was stored takes the
// target's name. Anything short of that (a full disk, a read-only folder, a
// writer that gives up) removes the temporary file, so no half-written file
// is left and an earlier file of the same name stays as it was. Nothing may
// be announced, printed, opened or certified unless Finish() said true.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts writing the file that will be `path`. False when the folder
    // takes no new file (missing, read-only, full of names).
    bool Open(const std::string& path);
    bool IsOpen() const { return m_writer.IsOpen(); }
    // Text with each '\n' as CR LF, and text whose line ends are already
    // CR LF. False once anything failed; later writes are ignored.
    bool Write(std::string_view text);
    bool WriteCrLfText(std::string_view text);
    bool WriteLine(std::string_view line) { return Write(line) && Write("\n"); }
    // The writer itself, for code that writes into a TextFileWriter (the
    // verification placeholder). Its failures count as the file's.
    TextFileWriter& Writer() { return m_writer; }
    // Opened and nothing has failed so far.
    bool Good() const { return m_writer.IsOpen() && !m_failed; }

    // Stores the file under its name. True only when every byte reached the
    // disk; otherwise nothing new is left behind.
    bool Finish();
    // As Finish(), and then completes the verification line written at
    // lineOffset: a code is only ever computed over a whole file, and a file
    // whose code could not be written is removed.
    bool FinishCertified(int64_t lineOffset);
    // Gives up: the temporary file goes, an earlier file stays.
    void Discard();

    const std::string& Path() const { return m_path; }
    // What went wrong first, as the system says it ("No space left on
    // device"); empty while nothing did.
    const std::string& Failure() const { return m_failure; }

private:
    bool Fail();
    bool Store(int64_t lineOffset, bool certify);

    TextFileWriter m_writer;
    std::string m_path;
    std::string m_temp;
    std::string m_failure;
    bool m_failed = false;
};
