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
#include <set>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kTempPrefix = ".vardex-";
constexpr std::string_view kKeptSuffix = ".earlier";
constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::string_view kJournalMagic = "vardex-store 1\n";
// A journal names a few files; anything longer is not one of ours.
constexpr size_t kMaxJournalBytes = 64 * 1024;
// Links followed on the way to a file, as the kernel allows.
constexpr int kMaxLinks = 40;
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

// Whether the kernel, under protected_symlinks, lets this user follow a
// link owned by `linkOwner` that lies in the folder `folder`: not another
// user's link in a sticky folder writable by all, unless the folder's owner
// made it. Root is held to it too.
bool MayFollow(const struct stat& folder, uid_t linkOwner) {
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return linkOwner == ::geteuid() || (folder.st_mode & kShared) != kShared || folder.st_uid == linkOwner;
}

// The components of `path`, the first last (so that a link's text can be
// put in front of what is left).
void PushComponents(std::vector<std::string>& rest, const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
}

// The file that writing `path` replaces or makes: `path` itself, or the
// file its links lead to. The path is walked as the kernel walks it, link
// by link, so that a link the kernel would not follow for fopen("w") is not
// followed here either. False with the reason for anything else.
bool ChooseTarget(const std::string& path, std::string& target, bool& exists, std::string& failure) {
    exists = false;
    if (path.empty()) {
        failure = SystemText(ENOENT);
        return false;
    }
    // The part walked so far, without links ("" is the root).
    std::string done;
    if (path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) {
            failure = SystemText(errno);
            return false;
        }
        done = cwd;
        std::free(cwd);
        if (done == "/")
            done.clear();
    }
    std::vector<std::string> rest;
    PushComponents(rest, path);
    int links = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.back());
        rest.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            done.erase(std::min(done.size(), done.rfind('/')));
            continue;
        }
        const std::string next = done + "/" + part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT && links > 0) {
                failure = "Symbolic link to a missing file";
                return false;
            }
            if (error == ENOENT && rest.empty()) {
                target = path;
                return true;
            }
            failure = SystemText(error);
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!rest.empty() && !S_ISDIR(st.st_mode)) {
                failure = SystemText(ENOTDIR);
                return false;
            }
            done = next;
            continue;
        }
        struct stat folder {};
        if (::stat(done.empty() ? "/" : done.c_str(), &folder) != 0) {
            failure = SystemText(errno);
            return false;
        }
        if (!MayFollow(folder, st.st_uid)) {
            failure = std::string(std::strerror(EACCES)) + ": " + next +
                      " is another user's symbolic link in a shared folder (sticky, writable by all), "
                      "which is not followed";
            return false;
        }
        if (++links > kMaxLinks) {
            failure = SystemText(ELOOP);
            return false;
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t n = ::readlink(next.c_str(), text.data(), text.size());
        if (n < 0 || size_t(n) >= text.size()) {
            failure = SystemText(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        text.resize(size_t(n));
        if (!text.empty() && text[0] == '/')
            done.clear();
        PushComponents(rest, text);
    }
    struct stat st {};
    if (::stat(done.empty() ? "/" : done.c_str(), &st) != 0) {
        failure = SystemText(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        failure = NotARegularFile(st.st_mode);
        return false;
    }
    target = links > 0 ? done : path;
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

// The process that wrote the journal `name`; 0 when `name` is none.
pid_t JournalWriterOf(std::string_view name) {
    if (name.size() != kTempNameSize + kJournalSuffix.size() || name.substr(kTempNameSize) != kJournalSuffix)
        return 0;
    return WriterOf(name.substr(0, kTempNameSize));
}

// The names in the open folder (none when it cannot be listed).
std::vector<std::string> NamesIn(int folder) {
    std::vector<std::string> names;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Removes from the open folder the temporaries whose writer no longer runs,
// except those of a writer whose journal stands (its recovery's).
void RemoveDeadTemporaries(int folder) {
    std::vector<std::pair<std::string, pid_t>> candidates;
    std::set<pid_t> journaled;
    const uid_t user = ::geteuid();
    const pid_t self = ::getpid();
    for (const std::string& name : NamesIn(folder)) {
        if (const pid_t writer = JournalWriterOf(name))
            journaled.insert(writer);
        const pid_t pid = WriterOf(name);
        if (pid == 0 || pid == self)
            continue;
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != user)
            continue;
        candidates.emplace_back(name, pid);
    }
    for (const auto& [name, pid] : candidates)
        if (journaled.count(pid) == 0)
            RemoveIfDead(folder, name, pid);
}

// ---------------------------------------------------------------------------
// The journal of a set of files stored together.

struct JournalEntry {
    // The file's folder as a path any process can open, and its identity.
    std::string folder;
    uint64_t folderDev = 0;
    uint64_t folderIno = 0;
    std::string name;
    std::string temp;
    // The temporary's identity: the new file, under whichever name.
    uint64_t dev = 0;
    uint64_t ino = 0;
    // Where the earlier file is kept; empty when none is.
    std::string kept;
};

void PutField(std::string& text, const std::string& field) {
    text += std::to_string(field.size()) + ":" + field + "\n";
}

std::string EncodeJournal(const std::vector<JournalEntry>& entries) {
    std::string text(kJournalMagic);
    for (const JournalEntry& e : entries) {
        text += "entry\n";
        PutField(text, e.folder);
        PutField(text, e.name);
        PutField(text, e.temp);
        PutField(text, e.kept);
        text += std::to_string(e.folderDev) + " " + std::to_string(e.folderIno) + " " +
                std::to_string(e.dev) + " " + std::to_string(e.ino) + "\n";
    }
    // Written last: a journal without it was cut before any rename.
    text += "end\n";
    return text;
}

class JournalReader {
public:
    explicit JournalReader(std::string_view text) : m_text(text) {}
    bool Word(std::string_view word) {
        if (m_text.substr(0, word.size()) != word)
            return false;
        m_text.remove_prefix(word.size());
        return true;
    }
    bool Number(uint64_t& value, char end) {
        value = 0;
        size_t i = 0;
        for (; i < m_text.size() && i < 20 && m_text[i] >= '0' && m_text[i] <= '9'; ++i)
            value = value * 10 + uint64_t(m_text[i] - '0');
        if (i == 0 || i >= m_text.size() || m_text[i] != end)
            return false;
        m_text.remove_prefix(i + 1);
        return true;
    }
    bool Field(std::string& field) {
        uint64_t size = 0;
        if (!Number(size, ':') || size + 1 > m_text.size() || m_text[size] != '\n')
            return false;
        field.assign(m_text.substr(0, size));
        m_text.remove_prefix(size + 1);
        return true;
    }
    bool AtEnd() const { return m_text.empty(); }

private:
    std::string_view m_text;
};

bool DecodeJournal(std::string_view text, std::vector<JournalEntry>& entries) {
    JournalReader r(text);
    if (!r.Word(kJournalMagic))
        return false;
    while (r.Word("entry\n")) {
        JournalEntry e;
        if (!r.Field(e.folder) || !r.Field(e.name) || !r.Field(e.temp) || !r.Field(e.kept) ||
            !r.Number(e.folderDev, ' ') || !r.Number(e.folderIno, ' ') || !r.Number(e.dev, ' ') ||
            !r.Number(e.ino, '\n'))
            return false;
        // Names within the folder only: a journal names nothing elsewhere.
        for (const std::string* name : {&e.name, &e.temp, &e.kept})
            if (name->find('/') != std::string::npos || *name == "." || *name == "..")
                return false;
        if (e.name.empty() || e.temp.empty())
            return false;
        entries.push_back(std::move(e));
    }
    return r.Word("end\n") && r.AtEnd();
}

// A path by which a folder open as `fd` can be opened again by any process.
std::string FolderPathOf(int fd, const std::string& fallback) {
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
    if (n <= 0 || size_t(n) >= path.size() || path[0] != '/')
        return fallback;
    path.resize(size_t(n));
    return path;
}

bool NamesFile(int folder, const std::string& name, uint64_t dev, uint64_t ino) {
    struct stat st {};
    return !name.empty() && ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           uint64_t(st.st_dev) == dev && uint64_t(st.st_ino) == ino;
}

bool NameExists(int folder, const std::string& name) {
    struct stat st {};
    return !name.empty() && ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Opens the folder of a journal entry: `journalFolder` itself when it is
// that folder, else by its path, checked to be the same folder.
int OpenEntryFolder(int journalFolder, const JournalEntry& e) {
    struct stat st {};
    if (::fstat(journalFolder, &st) == 0 && uint64_t(st.st_dev) == e.folderDev &&
        uint64_t(st.st_ino) == e.folderIno)
        return ::fcntl(journalFolder, F_DUPFD_CLOEXEC, 0);
    const int fd = ::open(e.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 &&
        (::fstat(fd, &st) != 0 || uint64_t(st.st_dev) != e.folderDev || uint64_t(st.st_ino) != e.folderIno)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Makes whole the set a dead writer's journal lists: finished when every
// file stands under its name or as its whole temporary, else taken back.
// True when nothing is left to do; `notes` gets what could not be put back.
bool ApplyJournal(int journalFolder, const std::vector<JournalEntry>& entries,
                  std::vector<std::string>& notes) {
    std::vector<int> folders;
    for (const JournalEntry& e : entries)
        folders.push_back(OpenEntryFolder(journalFolder, e));
    const auto placed = [&](size_t i) {
        return folders[i] >= 0 && NamesFile(folders[i], entries[i].name, entries[i].dev, entries[i].ino);
    };
    const auto pending = [&](size_t i) {
        return folders[i] >= 0 && NamesFile(folders[i], entries[i].temp, entries[i].dev, entries[i].ino);
    };
    bool finish = true;
    for (size_t i = 0; i < entries.size(); ++i)
        finish = finish && (placed(i) || pending(i));
    for (size_t i = 0; finish && i < entries.size(); ++i)
        if (!placed(i) &&
            ::renameat(folders[i], entries[i].temp.c_str(), folders[i], entries[i].name.c_str()) != 0)
            finish = false;
    bool whole = true;
    std::vector<bool> keep(entries.size(), false);
    if (!finish) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const JournalEntry& e = entries[i];
            if (folders[i] < 0)
                continue;
            if (pending(i))
                ::unlinkat(folders[i], e.temp.c_str(), 0);
            const bool ours = placed(i);
            if (NameExists(folders[i], e.kept) && (ours || !NameExists(folders[i], e.name))) {
                // The earlier file returns over the new one, or to its name
                // where it was renamed aside.
                if (::renameat(folders[i], e.kept.c_str(), folders[i], e.name.c_str()) != 0) {
                    notes.push_back("The earlier file " + e.folder + "/" + e.name +
                                    " could not be put back (" + SystemText(errno) + "); it is kept as " +
                                    e.folder + "/" + e.kept + ".");
                    keep[i] = true;
                    whole = false;
                }
            } else if (ours && e.kept.empty()) {
                ::unlinkat(folders[i], e.name.c_str(), 0);
            }
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (folders[i] < 0)
            continue;
        ::fsync(folders[i]);
        if (!keep[i] && !entries[i].kept.empty())
            ::unlinkat(folders[i], entries[i].kept.c_str(), 0);
        ::close(folders[i]);
    }
    return whole;
}

// Finishes or takes back, in the open folder, every set whose writer died
// between its renames (its journal's lock free, or where the file system
// takes no lock, its process gone).
void RecoverJournals(int folder, std::vector<std::string>& notes) {
    std::vector<std::pair<std::string, pid_t>> journals;
    const pid_t self = ::getpid();
    for (const std::string& name : NamesIn(folder))
        if (const pid_t pid = JournalWriterOf(name); pid != 0 && pid != self)
            journals.emplace_back(name, pid);
    for (const auto& [name, pid] : journals) {
        const int fd =
            ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        bool dead = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    size_t(st.st_size) <= kMaxJournalBytes;
        if (dead && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            dead = !LockBusy(errno) && ::kill(pid, 0) != 0 && errno == ESRCH;
        if (dead && NamedBy(folder, name, fd)) {
            std::string text(size_t(st.st_size), '\0');
            const bool read = ::pread(fd, text.data(), text.size(), 0) == ssize_t(text.size());
            std::vector<JournalEntry> entries;
            // A journal cut short was cut before any rename: nothing to do
            // but let the cleanup take the temporaries.
            const bool done = read && (!DecodeJournal(text, entries) || ApplyJournal(folder, entries, notes));
            if (done) {
                ::unlinkat(folder, name.c_str(), 0);
                ::fsync(folder);
            }
        }
        ::close(fd);
    }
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

bool OutputFile::Open(const std::string& path, std::initializer_list<const OutputFile*> storedWith) {
    if (!Open(path))
        return false;
    for (const OutputFile* other : storedWith)
        if (other && other != this && SameTarget(*other))
            return Refuse("It leads to the same file as " + other->Path() + ", which is stored with it");
    return true;
}

bool OutputFile::SameTarget(const OutputFile& other) const {
    if (m_folder < 0 || other.m_folder < 0 || m_folderDev != other.m_folderDev ||
        m_folderIno != other.m_folderIno)
        return false;
    if (m_name == other.m_name)
        return true;
    // Two names of one file with a single link: one entry spelled two ways
    // (a file system that ignores case). Two hard links are two names.
    return m_targetIno != 0 && m_targetIno == other.m_targetIno && m_targetLinks == 1;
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
    m_stored = false;
    m_keptAside = false;
    m_keptCopy.clear();
    m_folderDev = m_folderIno = m_targetIno = m_targetLinks = 0;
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
    struct stat folder {};
    if (::fstat(m_folder, &folder) != 0)
        return Refuse(SystemText(errno));
    m_folderDev = uint64_t(folder.st_dev);
    m_folderIno = uint64_t(folder.st_ino);
    if (m_replaces) {
        // A file this user may not write is not replaced behind the user's back.
        if (const int error = WriteAccess(m_folder, m_name); error != 0)
            return Refuse(SystemText(error));
        struct stat file {};
        if (::fstatat(m_folder, m_name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0)
            return Refuse(SystemText(errno));
        m_targetIno = uint64_t(file.st_ino);
        m_targetLinks = uint64_t(file.st_nlink);
        // In a sticky folder only the file's owner or the folder's may
        // rename over it: said now, not after the whole file.
        const uid_t user = ::geteuid();
        if ((folder.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user && folder.st_uid != user)
            return Refuse(std::string(std::strerror(EPERM)) +
                          ": the folder is sticky, and only the file's owner may replace it there");
    }
    std::vector<std::string> notes;
    RecoverJournals(m_folder, notes);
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

std::vector<std::string> OutputFile::RecoverInterrupted(const std::string& folder) {
    std::vector<std::string> notes;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return notes;
    RecoverJournals(fd, notes);
    RemoveDeadTemporaries(fd);
    ::close(fd);
    return notes;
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
    return Close();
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
    return SetFinalMode();
}

namespace {

// A file system that keeps no Unix modes: the mount decides them, and a
// mode asked for may be refused without anything being wrong.
bool KeepsNoModes(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    constexpr long kMsdos = 0x4d44, kExfat = 0x2011BAB0, kNtfs = 0x5346544e, kNtfs3 = 0x7366746e;
    const long type = long(fs.f_type);
    return type == kMsdos || type == kExfat || type == kNtfs || type == kNtfs3;
}

} // namespace

bool OutputFile::SetFinalMode() {
    struct stat old {
    }, own{};
    const bool replaces = m_prefix.empty() &&
                          ::fstatat(m_folder, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(old.st_mode);
    mode_t mode = 0666 & ~CurrentUmask();
    if (replaces) {
        // The replaced file's owner and group where the system lets them be
        // given; set-id bits only where the owner stays.
        bool sameOwner = ::fstat(m_lock, &own) == 0 && own.st_uid == old.st_uid;
        if (!sameOwner || own.st_gid != old.st_gid) {
            if (::fchown(m_lock, old.st_uid, old.st_gid) == 0)
                sameOwner = true;
            else
                ::fchown(m_lock, uid_t(-1), old.st_gid);
        }
        mode = old.st_mode & (sameOwner ? 07777 : 0777);
    }
    int error = InjectedFault(outputfile::faults::Step::Mode, m_path);
    if (error == 0 && ::fchmod(m_lock, mode) != 0)
        error = errno;
    if (error == 0 || KeepsNoModes(m_lock))
        return true;
    m_failed = true;
    m_failure = SystemText(error) + " (its mode could not be set; it would have stayed private)";
    return false;
}

bool OutputFile::Place() {
    if (!m_prefix.empty())
        return PlaceNumbered();
    if (const int error = InjectedFault(outputfile::faults::Step::Rename, m_path))
        return FailWith(error);
    if (::renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) != 0)
        return Fail();
    m_temp.clear();
    m_stored = true;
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
            m_stored = true;
            return true;
        }
        if (errno != EEXIST)
            return Fail();
    }
    return FailWith(EEXIST);
}

bool OutputFile::KeepEarlier() {
    if (m_kept.empty())
        return true;
    int error = InjectedFault(outputfile::faults::Step::Link, m_path);
    if (error == 0 && ::linkat(m_folder, m_name.c_str(), m_folder, m_kept.c_str(), 0) == 0)
        return true;
    if (error == 0)
        error = errno;
    if (error == ENOENT) {
        // Gone since the journal was written: nothing to keep.
        m_kept.clear();
        return true;
    }
    // No hard links here (FAT says EPERM): the earlier file is renamed
    // aside, kept all the same; its name stands empty until the rename.
    if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK) {
        if (::renameat(m_folder, m_name.c_str(), m_folder, m_kept.c_str()) == 0) {
            m_keptAside = true;
            return true;
        }
        error = errno;
    }
    m_kept.clear();
    return FailWith(error);
}

void OutputFile::TakeBack() {
    if (!m_kept.empty()) {
        const int error = InjectedFault(outputfile::faults::Step::TakeBack, m_path);
        if (error == 0 && ::renameat(m_folder, m_kept.c_str(), m_folder, m_name.c_str()) == 0) {
            m_kept.clear();
            m_keptAside = false;
            m_stored = false;
        } else {
            m_earlierKept = false;
            m_keptCopy = m_folderPath + "/" + m_kept;
        }
        return;
    }
    if (!m_stored)
        return;
    // A name this run made goes; a replaced file without a kept link
    // cannot come back.
    if (m_replaces) {
        m_earlierKept = false;
    } else if (NamedBy(m_folder, m_name, m_lock)) {
        ::unlinkat(m_folder, m_name.c_str(), 0);
        m_stored = false;
    }
}

void OutputFile::DropKept() {
    if (!m_kept.empty())
        ::unlinkat(m_folder, m_kept.c_str(), 0);
    m_kept.clear();
    m_keptAside = false;
}

bool OutputFile::StoreTogether(std::span<OutputFile* const> files) {
    const auto discardAll = [&files] {
        for (OutputFile* file : files)
            file->Discard();
        return false;
    };
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (files[i]->Good() && files[j]->Good() && files[i]->SameTarget(*files[j])) {
                files[i]->m_failed = true;
                files[i]->m_failure =
                    "It leads to the same file as " + files[j]->Path() + ", which is stored with it";
                return discardAll();
            }
    bool ok = true;
    for (OutputFile* file : files)
        ok = ok && file->Prepare(0, false);
    if (!ok || files.empty())
        return discardAll();
    if (files.size() == 1) {
        OutputFile& file = *files[0];
        if (!file.Place()) {
            file.Discard();
            return false;
        }
        return file.Close();
    }

    // The journal: what each file will replace and where it is kept, on the
    // disk before the first rename, so that a writer killed between two
    // renames leaves a set the next write can make whole.
    OutputFile& first = *files[0];
    std::vector<JournalEntry> entries;
    for (size_t i = 0; i < files.size(); ++i) {
        OutputFile& file = *files[i];
        file.m_kept.clear();
        file.m_keptAside = false;
        struct stat earlier {
        }, temp{};
        // The last rename has nothing after it that could fail.
        if (i + 1 < files.size() &&
            ::fstatat(file.m_folder, file.m_name.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) == 0)
            file.m_kept = TemporaryName() + std::string(kKeptSuffix);
        if (::fstat(file.m_lock, &temp) != 0) {
            file.Fail();
            return discardAll();
        }
        entries.push_back({FolderPathOf(file.m_folder, file.m_folderPath), file.m_folderDev, file.m_folderIno,
                           file.m_name, file.m_temp, uint64_t(temp.st_dev), uint64_t(temp.st_ino),
                           file.m_kept});
    }
    const std::string journal = TemporaryName() + std::string(kJournalSuffix);
    const int jfd = ::openat(first.m_folder, journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const auto dropJournal = [&] {
        ::unlinkat(first.m_folder, journal.c_str(), 0);
        ::close(jfd);
    };
    {
        if (jfd < 0) {
            first.Fail();
            return discardAll();
        }
        const std::string text = EncodeJournal(entries);
        errno = 0;
        const bool written = (::flock(jfd, LOCK_EX | LOCK_NB) == 0 || !LockBusy(errno)) &&
                             ::write(jfd, text.data(), text.size()) == ssize_t(text.size()) &&
                             ::fsync(jfd) == 0 && ::fsync(first.m_folder) == 0 &&
                             NamedBy(first.m_folder, journal, jfd);
        if (!written) {
            first.FailWith(errno ? errno : EIO);
            dropJournal();
            return discardAll();
        }
    }

    for (size_t i = 0; i < files.size(); ++i) {
        OutputFile& file = *files[i];
        if (file.KeepEarlier() && file.Place())
            continue;
        // An earlier file renamed aside returns to its name; the files
        // stored before it are taken back. A kept copy that cannot return
        // stays, named (KeptCopy()), and the journal goes with the rest, so
        // that nothing takes the set back behind the message later.
        if (file.m_keptAside)
            file.TakeBack();
        else
            file.DropKept();
        for (size_t j = 0; j < i; ++j)
            files[j]->TakeBack();
        for (size_t j = i + 1; j < files.size(); ++j)
            files[j]->m_kept.clear();
        ::fsync(first.m_folder);
        dropJournal();
        return discardAll();
    }

    // All stand: made durable before the kept copies go.
    bool confirmed = true;
    std::string reason;
    std::set<std::pair<uint64_t, uint64_t>> synced;
    for (OutputFile* file : files) {
        if (!synced.insert({file->m_folderDev, file->m_folderIno}).second)
            continue;
        if (!file->SyncFolder()) {
            confirmed = false;
            reason = file->m_failure;
        }
    }
    for (OutputFile* file : files) {
        file->DropKept();
        if (!confirmed && !file->m_failed) {
            file->m_failed = true;
            file->m_failure = reason;
        }
    }
    dropJournal();
    ::fsync(first.m_folder);
    for (OutputFile* file : files)
        file->Discard();
    return confirmed;
}

// Once the rename was made: it is made durable by the folder's sync. A
// failure there leaves the file under its name but not known to be on the
// disk, which is said.
bool OutputFile::SyncFolder() {
    int error = InjectedFault(outputfile::faults::Step::FolderSync, m_path);
    if (error == 0 && ::fsync(m_folder) != 0)
        error = errno;
    // A file system that offers no sync of a folder has nothing to confirm.
    if (error == 0 || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP)
        return true;
    m_failed = true;
    m_failure = "stored, but not confirmed on the disk (" + SystemText(error) + ")";
    return false;
}

bool OutputFile::Close() {
    const bool confirmed = SyncFolder();
    Discard();
    return confirmed;
}

void OutputFile::Discard() {
    m_writer.Close();
    if (!m_temp.empty()) {
        ::unlinkat(m_folder, m_temp.c_str(), 0);
        m_temp.clear();
    }
    if (!m_kept.empty()) {
        // A kept file that could not go back over its name stays: it holds
        // the only copy of the earlier file.
        if (m_earlierKept && !m_keptAside)
            ::unlinkat(m_folder, m_kept.c_str(), 0);
        m_kept.clear();
        m_keptAside = false;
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
