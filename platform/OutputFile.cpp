#include "platform/OutputFile.h"

#include "platform/OutputFileFaults.h"
#include "platform/VerificationCode.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kTempPrefix = ".vardex-";
constexpr std::string_view kKeptSuffix = ".earlier";
constexpr size_t kPidDigits = 10;
constexpr size_t kRandomChars = 6;
constexpr size_t kTempNameSize = kTempPrefix.size() + kPidDigits + 1 + kRandomChars;
constexpr std::string_view kRandomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Numbers a numbered series tries before it gives up.
constexpr int kMaxNumber = 1000000;

outputfile::faults::Hook& FaultHook() {
    static outputfile::faults::Hook hook;
    return hook;
}

// The error a test put into this step, 0 for none.
int InjectedFault(outputfile::faults::Step step, const std::string& path) {
    const auto& hook = FaultHook();
    return hook ? hook(step, path) : 0;
}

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
bool ChooseTarget(const std::string& path, std::string& target, bool& exists, std::string& failure) {
    exists = false;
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
    exists = true;
    return true;
}

// Whether this user may write the existing file `name`, decided as
// fopen("w") decides it: by opening it for writing, which changes nothing.
int WriteAccess(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// The umask, read without changing it (other threads create files too);
// where the system does not say, it is set and put back at once.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mode_t(mask & 0777);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string RandomChars() {
    static std::atomic<uint64_t> counter{0};
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits))
        bits = 0;
    bits ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (counter++ * 0x9E3779B97F4A7C15ull);
    std::string chars;
    for (size_t i = 0; i < kRandomChars; ++i, bits /= kRandomAlphabet.size())
        chars += kRandomAlphabet[bits % kRandomAlphabet.size()];
    return chars;
}

std::string PidText(pid_t pid) {
    const std::string digits = std::to_string(pid);
    return std::string(kPidDigits > digits.size() ? kPidDigits - digits.size() : 0, '0') + digits;
}

std::string TemporaryName() {
    return std::string(kTempPrefix) + PidText(::getpid()) + "-" + RandomChars();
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

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is what `name` in the folder names now.
bool NamedBy(int folder, const std::string& name, int fd) {
    struct stat byName {
    }, byFd{};
    return ::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &byFd) == 0 &&
           SameFile(byName, byFd);
}

bool LockBusy(int error) {
    return error == EWOULDBLOCK || error == EAGAIN || error == EINTR;
}

// Removes the temporary `name` of the open folder when its writer is gone:
// its lock can be taken (and the name still names the locked file), or,
// where the file system takes no lock, its process does not exist.
void RemoveIfDead(int folder, const std::string& name, pid_t pid) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        if (regular && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (NamedBy(folder, name, fd))
                ::unlinkat(folder, name.c_str(), 0);
            ::close(fd);
            return;
        }
        const int error = errno;
        ::close(fd);
        if (!regular || LockBusy(error))
            return;
    }
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        ::unlinkat(folder, name.c_str(), 0);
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
    std::vector<std::pair<std::string, pid_t>> candidates;
    const uid_t user = ::geteuid();
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = WriterOf(entry->d_name);
        if (pid == 0 || pid == self)
            continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != user)
            continue;
        candidates.emplace_back(entry->d_name, pid);
    }
    ::closedir(dir);
    for (const auto& [name, pid] : candidates)
        RemoveIfDead(folder, name, pid);
}

// Locks a new temporary as its writer's. False when the cleanup of another
// writer holds it or already took its name: the writer makes another.
bool HoldAsWriter(int folder, const std::string& name, int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && LockBusy(errno))
        return false;
    return NamedBy(folder, name, fd);
}

} // namespace

namespace outputfile::faults {

Hook Set(Hook hook) {
    Hook previous = std::move(FaultHook());
    FaultHook() = std::move(hook);
    return previous;
}

} // namespace outputfile::faults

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
    m_prefix.clear();
    m_suffix.clear();
    m_number = 0;
    return Begin(path, {});
}

bool OutputFile::OpenNumbered(const std::string& prefix, const std::string& suffix) {
    Discard();
    m_prefix = prefix;
    m_suffix = suffix;
    // The first free name stands for the file until it is stored.
    std::string path;
    for (m_number = 1; m_number < kMaxNumber; ++m_number) {
        path = prefix + std::to_string(m_number) + suffix;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
            break;
    }
    return Begin(path, path);
}

// `given`: the new name a numbered file stands for, taken as it is (no
// file stands there, and nothing is followed).
bool OutputFile::Begin(const std::string& path, const std::string& given) {
    m_path = path;
    m_failure.clear();
    m_failed = false;
    m_replaces = false;
    m_earlierKept = true;
    std::string target = given, failure;
    if (given.empty() && !ChooseTarget(path, target, m_replaces, failure))
        return Refuse(failure);
    m_name = NameOf(target);
    if (m_name.empty() || m_name == "." || m_name == "..")
        return Refuse(SystemText(EISDIR));
    m_folderPath = FolderOf(target);
    m_folder = ::open(m_folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return Refuse(SystemText(errno));
    // A file this user may not write is not replaced behind the user's back.
    if (m_replaces)
        if (const int error = WriteAccess(m_folder, m_name); error != 0)
            return Refuse(SystemText(error));
    RemoveDeadTemporaries(m_folder);
    // A new name each time (O_EXCL), in the target's folder so that the
    // final rename stays within one file system; private while it is
    // written, locked as this writer's.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_temp = TemporaryName();
        fd = ::openat(m_folder, m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
        if (fd >= 0 && !HoldAsWriter(m_folder, m_temp, fd)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        const int error = errno;
        m_temp.clear();
        return Refuse(SystemText(error));
    }
    m_lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_lock < 0) {
        const int error = errno;
        ::close(fd);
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

bool OutputFile::FailWith(int error) {
    errno = error;
    return Fail();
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
    if (!Prepare(lineOffset, certify) || !Place()) {
        Discard();
        return false;
    }
    Close();
    return true;
}

bool OutputFile::Prepare(int64_t lineOffset, bool certify) {
    using outputfile::faults::Step;
    if (!Good())
        return false;
    errno = 0;
    if (!m_writer.Flush())
        return Fail();
    // The code goes in before the file is put on the disk, so that the
    // file that takes the name carries it there.
    if (certify && !verification::CompleteFile(TemporaryPath(), lineOffset))
        return FailWith(errno ? errno : EIO);
    if (const int error = InjectedFault(Step::Sync, m_path))
        return FailWith(error);
    errno = 0;
    if (!m_writer.Sync())
        return Fail();
    if (const int error = InjectedFault(Step::Close, m_path))
        return FailWith(error);
    errno = 0;
    if (!m_writer.Close())
        return Fail();
    SetFinalMode();
    return true;
}

void OutputFile::SetFinalMode() {
    struct stat old {
    }, own{};
    const bool replaces = m_prefix.empty() &&
                          ::fstatat(m_folder, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(old.st_mode);
    if (!replaces) {
        ::fchmod(m_lock, 0666 & ~CurrentUmask());
        return;
    }
    // The replaced file's owner and group where the system lets them be
    // given; set-id bits only where the owner stays.
    bool sameOwner = ::fstat(m_lock, &own) == 0 && own.st_uid == old.st_uid;
    if (!sameOwner || own.st_gid != old.st_gid) {
        if (::fchown(m_lock, old.st_uid, old.st_gid) == 0)
            sameOwner = true;
        else
            ::fchown(m_lock, uid_t(-1), old.st_gid);
    }
    ::fchmod(m_lock, old.st_mode & (sameOwner ? 07777 : 0777));
}

bool OutputFile::Place() {
    if (!m_prefix.empty())
        return PlaceNumbered();
    if (const int error = InjectedFault(outputfile::faults::Step::Rename, m_path))
        return FailWith(error);
    if (::renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) != 0)
        return Fail();
    m_temp.clear();
    return true;
}

// Takes the smallest free number of the series: a rename that refuses an
// existing name, or where the file system has none a hard link (which
// refuses one too); only a file system with neither checks and renames.
bool OutputFile::PlaceNumbered() {
    if (const int error = InjectedFault(outputfile::faults::Step::Rename, m_path))
        return FailWith(error);
    for (int n = 1; n < kMaxNumber; ++n) {
        const std::string name = NameOf(m_prefix) + std::to_string(n) + m_suffix;
        int rc = ::renameat2(m_folder, m_temp.c_str(), m_folder, name.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            rc = ::linkat(m_folder, m_temp.c_str(), m_folder, name.c_str(), 0);
            if (rc == 0) {
                ::unlinkat(m_folder, m_temp.c_str(), 0);
            } else if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
                struct stat st {};
                if (::fstatat(m_folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    continue;
                rc = ::renameat(m_folder, m_temp.c_str(), m_folder, name.c_str());
            }
        }
        if (rc == 0) {
            m_temp.clear();
            m_name = name;
            m_path = m_prefix + std::to_string(n) + m_suffix;
            return true;
        }
        if (errno != EEXIST)
            return Fail();
    }
    return FailWith(EEXIST);
}

void OutputFile::KeepEarlier() {
    m_kept.clear();
    if (!m_prefix.empty())
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string kept = TemporaryName() + std::string(kKeptSuffix);
        if (::linkat(m_folder, m_name.c_str(), m_folder, kept.c_str(), 0) == 0) {
            m_kept = kept;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

void OutputFile::TakeBack() {
    if (!m_kept.empty()) {
        if (::renameat(m_folder, m_kept.c_str(), m_folder, m_name.c_str()) == 0)
            m_kept.clear();
        else
            m_earlierKept = false;
        return;
    }
    // A name this run made goes; a replaced file without a kept link
    // cannot come back.
    if (m_replaces)
        m_earlierKept = false;
    else if (NamedBy(m_folder, m_name, m_lock))
        ::unlinkat(m_folder, m_name.c_str(), 0);
}

void OutputFile::DropKept() {
    if (!m_kept.empty())
        ::unlinkat(m_folder, m_kept.c_str(), 0);
    m_kept.clear();
}

bool OutputFile::StoreTogether(std::span<OutputFile* const> files) {
    bool ok = true;
    for (OutputFile* file : files)
        ok = ok && file->Prepare(0, false);
    if (!ok) {
        for (OutputFile* file : files)
            file->Discard();
        return false;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        OutputFile& file = *files[i];
        // The last rename has nothing after it that could fail.
        if (i + 1 < files.size())
            file.KeepEarlier();
        if (file.Place())
            continue;
        file.DropKept();
        for (size_t j = 0; j < i; ++j)
            files[j]->TakeBack();
        for (OutputFile* other : files)
            other->Discard();
        return false;
    }
    for (OutputFile* file : files) {
        file->DropKept();
        file->Close();
    }
    return true;
}

// After the name was taken: the rename made durable, the lock let go.
void OutputFile::Close() {
    ::fsync(m_folder);
    Discard();
}

void OutputFile::Discard() {
    m_writer.Close();
    if (!m_temp.empty()) {
        ::unlinkat(m_folder, m_temp.c_str(), 0);
        m_temp.clear();
    }
    if (!m_kept.empty()) {
        // A kept link that could not go back over its name stays: it holds
        // the only copy of the earlier file.
        if (m_earlierKept)
            ::unlinkat(m_folder, m_kept.c_str(), 0);
        m_kept.clear();
    }
    if (m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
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
