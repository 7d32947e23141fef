/*
 * Builds a temporary folder whose writes can be made to fail, either for lack of space or because
 * it is read-only. The constructor lays out the folders, Arm switches the failure on, and Disarm,
 * which the destructor also runs, takes back the size limit, the read-only mount or the mode bits.
 * Mounts are used when EnterPrivateMounts has set the shared flag, so it has to be called before
 * the first object is made; otherwise a file-size limit or mode bits do the work.
 */
#include "FailingFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool g_privateMounts = false;
// The small disk: large enough for every writer's inputs' sake, small
// enough to fill in a moment.
constexpr uint64_t kDiskBytes = 4u << 20;
constexpr uint64_t kPage = 4096;

std::string MakeTemp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vardex-writers-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Fills the file system under `folder` and gives back `room` bytes.
bool Fill(const std::string& file, uint64_t room) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<char> block(64 * 1024, 'x');
    off_t size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        // A full disk ends the loop through a failed write; a short write before it still counts
        // towards size.
        if (n <= 0)
            break;
        size += n;
    }
    // tmpfs counts whole pages: the room is given back in pages.
    const off_t back = off_t((room + kPage - 1) / kPage * kPage);
    // For a room of 5000, two pages (8192 bytes) are cut off the end. The filler stays on the disk
    // and keeps the rest occupied.
    const bool ok = ::ftruncate(fd, size > back ? size - back : 0) == 0;
    ::close(fd);
    return ok;
}

} // namespace

void FailingFolder::EnterPrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0)
        return;
    // Without this the mounts made here would reach the machine's own.
    g_privateMounts = ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool FailingFolder::PrivateMounts() {
    return g_privateMounts;
}

FailingFolder::FailingFolder(Kind kind) : m_kind(kind) {
    namespace fs = std::filesystem;
    m_root = MakeTemp();
    m_scratch = m_root + "/scratch";
    fs::create_directories(m_scratch);
    if (kind == Kind::Full && g_privateMounts) {
        m_mount = m_root + "/disk";
        fs::create_directories(m_mount);
        const std::string options = "size=" + std::to_string(kDiskBytes) + ",mode=0755";
        m_mounted = ::mount("tmpfs", m_mount.c_str(), "tmpfs", 0, options.c_str()) == 0;
        m_path = m_mount + "/out";
    } else {
        m_path = m_root + "/out";
    }
    fs::create_directories(m_path);
}

FailingFolder::~FailingFolder() {
    // A read-only folder or a mounted disk would keep remove_all from deleting the tree, so both
    // are undone first.
    Disarm();
    if (m_mounted)
        ::umount2(m_mount.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

bool FailingFolder::Arm(uint64_t room) {
    switch (m_kind) {
    case Kind::Normal:
        m_how = "a normal folder";
        return true;
    case Kind::Full:
        if (m_mounted) {
            m_how = "a full tmpfs in a private mount namespace, " + std::to_string(room) + " bytes left";
            return Fill(m_mount + "/filler", room);
        }
        {
            // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG
            // instead.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered, so Disarm can raise it again without privileges. It
            // holds for each file the process writes, not for the folder's total.
            limit.rlim_cur = rlim_t(room);
            m_limited = setrlimit(RLIMIT_FSIZE, &limit) == 0;
            m_how = "a file-size limit (RLIMIT_FSIZE) of " + std::to_string(room) + " bytes";
            return m_limited;
        }
    case Kind::ReadOnly:
        if (g_privateMounts) {
            m_how = "a read-only bind mount in a private mount namespace";
            // Linux ignores the read-only flag on a first bind, so the folder is bound onto itself
            // and then remounted.
            m_boundReadOnly = ::mount(m_path.c_str(), m_path.c_str(), nullptr, MS_BIND, nullptr) == 0;
            return m_boundReadOnly &&
                   ::mount(nullptr, m_path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        }
        if (::geteuid() == 0) {
            m_how = "no private mount namespace, and no folder is read-only to root";
            return false;
        }
        m_how = "a folder without write bits";
        return ::chmod(m_path.c_str(), 0555) == 0;
    }
    return false;
}

void FailingFolder::Disarm() {
    if (m_limited) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_FSIZE, &limit);
        m_limited = false;
    }
    if (m_boundReadOnly) {
        ::umount2(m_path.c_str(), MNT_DETACH);
        m_boundReadOnly = false;
    }
    if (m_kind == Kind::ReadOnly && !g_privateMounts)
        ::chmod(m_path.c_str(), 0755);
}
