/*
 * Turns a path into a descriptor that is known to be a regular file within a size bound, then
 * reads it or hands it over as a stream. The two open methods differ only in the flags and bound
 * they pass to one checked routine, which records the error number and reason when it refuses. The
 * free functions at the end wrap a local InputFile, so the descriptor is closed on return unless a
 * stream has taken it over.
 */
#include "platform/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inputfile {

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "no regular file";
}

// For size 5000 and bound 4096: "it is 5000 bytes, more than the 4096 such a file may hold".
std::string TooLarge(int64_t size, int64_t maxBytes) {
    return "it is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
           " such a file may hold";
}

} // namespace

InputFile::~InputFile() {
    Close();
}

bool InputFile::Open(const std::string& path, int64_t maxBytes, bool forUpdate) {
    return OpenChecked(path, forUpdate ? O_RDWR : O_RDONLY, maxBytes);
}

bool InputFile::OpenForAppend(const std::string& path) {
    return OpenChecked(path, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW, kNoLimit);
}

bool InputFile::OpenChecked(const std::string& path, int flags, int64_t maxBytes) {
    Close();
    m_error = 0;
    m_failure.clear();
    m_size = 0;
    m_maxBytes = maxBytes;
    // The arguments are evaluated before Close() runs, so the close cannot overwrite the errno
    // being reported.
    const auto fail = [this](int error, std::string why) {
        m_error = error;
        m_failure = std::move(why);
        Close();
        return false;
    };
    // Without O_NONBLOCK opening a pipe waits for a writer (or a reader), for
    // good.
    flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    // A folder opened for update is refused by the system already.
    if (fd < 0 && errno == EISDIR)
        return fail(EINVAL, std::string("it is ") + KindOf(S_IFDIR) + ", not a file");
    struct stat st {};
    // ELOOP can also come from looping links among the folders of the path, so lstat, which does
    // not follow the last name, confirms that this name itself is a link.
    if (fd < 0 && errno == ELOOP && (flags & O_NOFOLLOW) && ::lstat(path.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode))
        return fail(EINVAL, "it is a link, not a file");
    // A socket cannot be opened at all.
    if (fd < 0 && errno == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(EINVAL, std::string("it is ") + KindOf(st.st_mode) + ", not a file");
    if (fd < 0)
        return fail(errno, std::strerror(errno));
    // From here fail() closes the descriptor. The checks below ask the descriptor, not the path,
    // so they hold for the file opened even if the name is replaced meanwhile.
    m_fd = fd;
    if (::fstat(fd, &st) != 0)
        return fail(errno, std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(EINVAL, std::string("it is ") + KindOf(st.st_mode) + ", not a file");
    // The bound itself is allowed: with maxBytes 100, 100 bytes pass and 101 are refused. A
    // negative bound skips the test.
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return fail(EFBIG, TooLarge(st.st_size, maxBytes));
    // A regular file reads as it always did.
    const int fileFlags = ::fcntl(fd, F_GETFL);
    // Only O_NONBLOCK is taken out; O_APPEND must survive for OpenForAppend.
    if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0)
        return fail(errno, std::strerror(errno));
    m_size = st.st_size;
    return true;
}

std::FILE* InputFile::ReleaseStream(const char* mode) {
    if (m_fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(m_fd, mode);
    if (!stream) {
        m_error = errno;
        m_failure = std::strerror(errno);
        Close();
        return nullptr;
    }
    // The stream now owns the descriptor and fclose closes it; without this the destructor would
    // close it under the stream.
    m_fd = -1;
    return stream;
}

int64_t InputFile::Read(void* to, int64_t n) {
    if (m_fd < 0)
        return -1;
    int64_t got = 0;
    // One read may deliver less than asked, so it repeats until n bytes or the end. With n 10 and
    // 6 bytes left it gets 6, then 0, and returns 6.
    while (got < n) {
        const ssize_t r = ::read(m_fd, static_cast<char*>(to) + got, size_t(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            m_error = errno;
            m_failure = std::strerror(errno);
            return -1;
        }
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

bool InputFile::ReadRest(std::string& bytes) {
    bytes.clear();
    if (m_fd < 0)
        return false;
    // Only a reservation: the loop runs until read returns 0, so a file whose size has changed is
    // still read to its end.
    bytes.reserve(size_t(m_size));
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(m_fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = errno;
            m_failure = std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(block, size_t(n));
        // Grown since it was opened: the bound still holds.
        if (m_maxBytes >= 0 && int64_t(bytes.size()) > m_maxBytes) {
            m_error = EFBIG;
            m_failure = TooLarge(int64_t(bytes.size()), m_maxBytes);
            bytes.clear();
            return false;
        }
    }
}

bool InputFile::Close() {
    // Closing when nothing is open counts as success. m_error and m_failure stay as they are, so
    // the reason can be read after a failed open.
    const bool closed = m_fd < 0 || ::close(m_fd) == 0;
    m_fd = -1;
    return closed;
}

std::string Said(const std::string& path, const std::string& reason) {
    return reason.empty() ? ": " + path : ": " + path + " (" + reason + ")";
}

std::FILE* OpenStream(const std::string& path, const char* mode, int64_t maxBytes, std::string* failure) {
    InputFile file;
    // A '+' in the mode needs a descriptor open for writing too, or the stream's writes would
    // fail.
    const bool update = mode && (std::strchr(mode, '+') != nullptr);
    std::FILE* stream = file.Open(path, maxBytes, update) ? file.ReleaseStream(mode ? mode : "rb") : nullptr;
    if (failure)
        *failure = stream ? std::string() : file.Failure();
    return stream;
}

bool ReadBytes(const std::string& path, std::string& bytes, int64_t maxBytes, std::string* failure) {
    bytes.clear();
    InputFile file;
    // ReadRest runs only after a successful open, so Failure() tells of the step that failed.
    // After a read error, bytes may hold the part already read.
    const bool ok = file.Open(path, maxBytes) && file.ReadRest(bytes);
    if (failure)
        *failure = ok ? std::string() : file.Failure();
    return ok;
}

bool CanRead(const std::string& path, std::string* failure) {
    InputFile file;
    const bool ok = file.Open(path);
    if (failure)
        *failure = ok ? std::string() : file.Failure();
    return ok;
}

} // namespace inputfile
