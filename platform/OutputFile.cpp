#include "platform/OutputFile.h"

#include "platform/VerificationCode.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kTempPrefix = ".vardex-";
constexpr size_t kPidDigits = 10;
constexpr size_t kRandomChars = 6;
constexpr size_t kTempNameSize = kTempPrefix.size() + kPidDigits + 1 + kRandomChars;
constexpr std::string_view kRandomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The folder of a path ("." for a bare name, "/" for a name at the root)
// and the name in it. Kept here: the writer needs a folder it can open,
// which the file dialogs' folder-of-a-path does not give for a bare name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SystemText(int error) {
    return error != 0 ? std::string(std::strerror(error)) : std::string("The file could not be written");
}

std::string NotARegularFile(mode_t mode) {
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISFIFO(mode)                 ? "a pipe"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "of another kind";
    return std::string("Not a regular file: ") + kind;
}

// The file that writing `path` replaces or makes: `path` itself, or the
// file a link leads to. False with the reason for anything else.
bool ChooseTarget(const std::string& path, std::string& target, std::string& failure) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || path.empty()) {
            failure = SystemText(path.empty() ? ENOENT : errno);
            return false;
        }
        target = path;
        return true;
    }
    target = path;
    if (S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) {
            failure = errno == ENOENT ? std::string("Symbolic link to a missing file") : SystemText(errno);
            return false;
        }
        target = real;
        std::free(real);
        if (::stat(target.c_str(), &st) != 0) {
            failure = SystemText(errno);
            return false;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        failure = NotARegularFile(st.st_mode);
        return false;
    }
    return true;
}

std::string TemporaryName() {
    static std::atomic<uint64_t> counter{0};
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits))
        bits = 0;
    bits ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (counter++ * 0x9E3779B97F4A7C15ull);
    const std::string pid = std::to_string(::getpid());
    std::string name = std::string(kTempPrefix);
    name.append(kPidDigits > pid.size() ? kPidDigits - pid.size() : 0, '0');
    name += pid + "-";
    for (size_t i = 0; i < kRandomChars; ++i, bits /= kRandomAlphabet.size())
        name += kRandomAlphabet[bits % kRandomAlphabet.size()];
    return name;
}

// The process that made the temporary `name`; 0 when `name` is none.
pid_t WriterOf(std::string_view name) {
    if (name.size() != kTempNameSize || name.substr(0, kTempPrefix.size()) != kTempPrefix ||
        name[kTempPrefix.size() + kPidDigits] != '-')
        return 0;
    long long pid = 0;
    for (const char c : name.substr(kTempPrefix.size(), kPidDigits)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    for (const char c : name.substr(kTempNameSize - kRandomChars))
        if (kRandomAlphabet.find(c) == std::string_view::npos)
            return 0;
    return pid > 0 && pid <= INT_MAX ? pid_t(pid) : 0;
}

// Removes from the open folder the temporaries whose writer no longer runs.
void RemoveDeadTemporaries(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<std::string> dead;
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = WriterOf(entry->d_name);
        if (pid == 0)
            continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != user)
            continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            dead.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : dead)
        ::unlinkat(folder, name.c_str(), 0);
}

} // namespace

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Refuse(std::string failure) {
    Discard();
    m_failed = true;
    m_failure = std::move(failure);
    return false;
}

bool OutputFile::Open(const std::string& path) {
    Discard();
    m_path = path;
    m_failure.clear();
    m_failed = false;
    std::string target, failure;
    if (!ChooseTarget(path, target, failure))
        return Refuse(failure);
    m_name = NameOf(target);
    if (m_name.empty() || m_name == "." || m_name == "..")
        return Refuse(SystemText(EISDIR));
    m_folderPath = FolderOf(target);
    m_folder = ::open(m_folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return Refuse(SystemText(errno));
    RemoveDeadTemporaries(m_folder);
    // A new name each time (O_EXCL), in the target's folder so that the
    // final rename stays within one file system; made as the file will be
    // (0666 less the umask).
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_temp = TemporaryName();
        fd = ::openat(m_folder, m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        m_temp.clear();
        return Refuse(SystemText(error));
    }
    if (!m_writer.Adopt(fd))
        return Refuse(SystemText(errno));
    return true;
}

std::string OutputFile::TemporaryPath() const {
    std::string path = m_folderPath + "/" + m_temp;
    // Longer than the system takes (a deep folder whose file's name is
    // shorter than the temporary's): through the open folder instead.
    if (path.size() >= PATH_MAX)
        path = "/proc/self/fd/" + std::to_string(m_folder) + "/" + m_temp;
    return path;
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
    if (!m_writer.Flush()) {
        Fail();
        Discard();
        return false;
    }
    // The code goes in before the file is put on the disk, so that the
    // file that takes the name carries it there.
    if (certify && !verification::CompleteFile(TemporaryPath(), lineOffset)) {
        errno = errno ? errno : EIO;
        Fail();
        Discard();
        return false;
    }
    // A replaced file keeps its permissions.
    struct stat old {};
    if (::fstatat(m_folder, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        ::fchmodat(m_folder, m_temp.c_str(), old.st_mode & 07777, 0);
    errno = 0;
    if (!m_writer.Sync() || !m_writer.Close() ||
        ::renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) != 0) {
        Fail();
        Discard();
        return false;
    }
    m_temp.clear();
    // The rename lives in the folder: make it durable too.
    ::fsync(m_folder);
    Discard();
    return true;
}

void OutputFile::Discard() {
    m_writer.Close();
    if (!m_temp.empty()) {
        ::unlinkat(m_folder, m_temp.c_str(), 0);
        m_temp.clear();
    }
    if (m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
}

namespace textfile {

bool WriteAtomically(const std::string& path, std::string_view text) {
    OutputFile file;
    return file.Open(path) && file.Write(text) && file.Finish();
}

} // namespace textfile
