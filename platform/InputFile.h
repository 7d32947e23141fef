#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Every file the program reads by a name it was given (a dialog, the
// settings, the program folder, the command line) is opened here. The open
// never blocks (a named pipe with no writer would hold the program for good)
// and only a regular file is accepted: a pipe, a device such as /dev/zero or
// a folder is refused with the reason, and never read. A reader of a small
// file format names a bound; a larger file is refused with its size before
// anything of it is read.
namespace inputfile {

// No bound: log files (.BIN, LAS, depth files) are read whatever their size.
constexpr int64_t kNoLimit = -1;

// A regular file open for reading (or for update), closed when it goes.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False, with Failure() and Error() set, when the file is not there, is no
    // regular file or is larger than maxBytes. forUpdate opens it for reading
    // and writing.
    bool Open(const std::string& path, int64_t maxBytes = kNoLimit, bool forUpdate = false);
    // A file the program adds to at its end (a log), open for reading and
    // appending and made when missing (0666 less the umask), through the
    // same gate. A link in its place is refused too, whether or not it leads
    // anywhere: the file is written where it is named, never wherever a link
    // there leads.
    bool OpenForAppend(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // Bytes on disk when it was opened.
    int64_t Size() const { return m_size; }
    // The system's error number of a failed open (ENOENT when the file is not
    // there; EINVAL for a file that is not regular or a link refused, EFBIG
    // for one too large).
    int Error() const { return m_error; }
    // Why the file was refused, without its path: the system's reason, "it is
    // a pipe, not a file", or the size against the bound.
    const std::string& Failure() const { return m_failure; }
    // Hands the descriptor over as a stream (mode as for fopen: "rb", "r",
    // "rb+"); nullptr when the file is not open or no stream could be made.
    std::FILE* ReleaseStream(const char* mode);
    // Up to n bytes (fewer only at the end of the file); -1 on a read error.
    int64_t Read(void* to, int64_t n);
    // All bytes from the current position to the end; false (with Failure())
    // on a read error or when the file grew past the bound.
    bool ReadRest(std::string& bytes);
    // False when the system reported an error as it closed the file (a
    // write through OpenForAppend that only then failed).
    bool Close();

private:
    bool OpenChecked(const std::string& path, int flags, int64_t maxBytes);

    int m_fd = -1;
    int64_t m_size = 0;
    int64_t m_maxBytes = kNoLimit;
    int m_error = 0;
    std::string m_failure;
};

// The path and the reason as a message's variable part: ": path (reason)",
// ": path" without a reason.
std::string Said(const std::string& path, const std::string& reason);

// fopen for a file named from outside: nullptr with the reason in failure.
std::FILE* OpenStream(const std::string& path, const char* mode = "rb", int64_t maxBytes = kNoLimit,
                      std::string* failure = nullptr);
// The whole file; false with the reason in failure.
bool ReadBytes(const std::string& path, std::string& bytes, int64_t maxBytes = kNoLimit,
               std::string* failure = nullptr);
// Whether path can be opened as a regular file for reading (nothing is read).
bool CanRead(const std::string& path, std::string* failure = nullptr);

} // namespace inputfile
