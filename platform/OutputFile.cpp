#include "platform/OutputFile.h"

#include "platform/VerificationCode.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string SystemText(int error) {
    return error != 0 ? std::string(std::strerror(error)) : std::string("The file could not be written");
}

} // namespace

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Open(const std::string& path) {
    Discard();
    m_path = path;
    m_failure.clear();
    m_failed = false;
    // The temporary name is new each time (O_EXCL), beside the target so
    // that the final rename stays within one file system.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        errno = 0;
        if (m_writer.Open(m_temp, "wx"))
            return true;
        if (errno != EEXIST)
            break;
    }
    m_temp.clear();
    m_failed = true;
    m_failure = SystemText(errno);
    return false;
}

bool OutputFile::Fail() {
    if (!m_failed) {
        m_failed = true;
        m_failure = SystemText(errno);
    }
    return false;
}

bool OutputFile::Write(std::string_view text) {
    if (!Good())
        return false;
    errno = 0;
    return m_writer.Write(text) || Fail();
}

bool OutputFile::WriteCrLfText(std::string_view text) {
    if (!Good())
        return false;
    errno = 0;
    return m_writer.WriteCrLfText(text) || Fail();
}

bool OutputFile::Finish() {
    return Store(0, false);
}

bool OutputFile::FinishCertified(int64_t lineOffset) {
    return Store(lineOffset, true);
}

bool OutputFile::Store(int64_t lineOffset, bool certify) {
    if (!Good()) {
        Discard();
        return false;
    }
    errno = 0;
    if (!m_writer.Sync() || !m_writer.Close()) {
        Fail();
        Discard();
        return false;
    }
    if (certify && !verification::CompleteFile(m_temp, lineOffset)) {
        errno = errno ? errno : EIO;
        Fail();
        Discard();
        return false;
    }
    // A replaced file keeps its permissions.
    struct stat old {};
    if (::stat(m_path.c_str(), &old) == 0)
        ::chmod(m_temp.c_str(), old.st_mode & 07777);
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        Fail();
        Discard();
        return false;
    }
    m_temp.clear();
    // The rename lives in the folder: make it durable too.
    const int dir = ::open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void OutputFile::Discard() {
    m_writer.Close();
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

namespace textfile {

bool WriteAtomically(const std::string& path, std::string_view text) {
    OutputFile file;
    return file.Open(path) && file.Write(text) && file.Finish();
}

} // namespace textfile
