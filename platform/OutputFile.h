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
//
// The target:
// - a regular file, or a new name in an existing folder, is written as it
//   stands. A new file gets 0666 less the umask; a replaced file keeps its
//   own mode.
// - a symbolic link that leads (through any number of links) to a regular
//   file: that file is replaced and the link stays.
// - anything else is refused by Open(), before anything is written: a
//   folder, a device, a pipe, a socket, directly or through a link, and a
//   link that leads to no file (it is not made: a missing file behind a
//   link is more often a disk that is not there than a file to start).
//
// The temporary is made in the folder of the file that is replaced, named
//     ".vardex-" + the writing process's id, zero-padded to 10 digits
//                + "-" + 6 random letters or digits (A-Z, a-z, 0-9)
// for instance ".vardex-0000012345-a8ZkQ2": 25 characters whatever the
// target's name, hidden, and matched by no *.las or *.BIN pattern. It is
// created with the folder opened once and every later step relative to it,
// so every name and path the file system takes for the target works.
// A temporary whose process no longer runs (a program killed while
// writing) is removed by the next Open() in its folder: only a regular file
// of this user with exactly that name whose process the system says does
// not exist. A process that exited but was not yet waited for still
// exists; a process of another PID namespace is not seen and its
// temporaries count as dead. Nothing else is ever removed, and never the
// temporary of a process that runs (another Vardex writing at the same
// time).
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts writing the file that will be `path`. False when the target is
    // refused (see above) or the folder takes no new file (missing,
    // read-only, full of names); Failure() says why.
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

    // The path given to Open() (a link's own path, not the file behind it).
    const std::string& Path() const { return m_path; }
    // What went wrong first, as the system says it ("No space left on
    // device", "Not a regular file: a device"); empty while nothing did.
    const std::string& Failure() const { return m_failure; }

private:
    bool Refuse(std::string failure);
    bool Fail();
    bool Store(int64_t lineOffset, bool certify);
    // A path by which the temporary can be opened again.
    std::string TemporaryPath() const;

    TextFileWriter m_writer;
    std::string m_path;
    // The folder of the file replaced, open while writing; the file's name
    // and the temporary's within it.
    int m_folder = -1;
    std::string m_folderPath;
    std::string m_name;
    std::string m_temp;
    std::string m_failure;
    bool m_failed = false;
};
