#include "platform/ProgramFolder.h"

#include "platform/InputFile.h"
#include "platform/ProgramIdentity.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VARDEX_SOURCE_RES_DIR
#define VARDEX_SOURCE_RES_DIR ""
#endif

namespace fs = std::filesystem;

namespace programfolder {
namespace {

std::mutex g_mutex;
std::string g_path;        // empty until the first Path()
std::string g_testingPath; // set by SetPathForTesting
std::string g_makeFailure; // why g_path is no folder
bool g_ready = false;

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The application data folder as QStandardPaths::AppDataLocation gives it on
// Linux for our organisation and application names, worked out here so that
// it is the same before a QApplication exists and whatever names it is given.
std::string AppDataFolder() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else
        base = HomeFolder() + "/.local/share";
    return WithoutTrailingSlash(base) + "/" + identity::kMaker + "/" + identity::kApplicationName;
}

std::string ChosenFolder() {
    if (!g_testingPath.empty())
        return g_testingPath;
    if (const char* home = std::getenv("VARDEX_HOME"); home && *home)
        return WithoutTrailingSlash(home);
    return AppDataFolder();
}

std::string ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool IsShippedDataFile(const fs::path& file) {
    const std::string name = file.filename().string();
    if (name.empty() || name[0] == '.' || name == "CMakeLists.txt")
        return false;
    static const char* const notData[] = {".cmake", ".qrc", ".rc",  ".h",   ".cpp", ".in", ".ico",
                                          ".png",   ".bmp", ".svg", ".xpm", ".ui",  ".md"};
    const std::string ext = file.extension().string();
    for (const char* e : notData)
        if (ext == e)
            return false;
    return true;
}

// Writes bytes into a new file at path, made for this user as any new file
// is (0666 less the umask, whatever the mode of the file the bytes came
// from). False, with nothing left, when any of it failed.
bool WriteNewFile(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += size_t(n);
        else
            ok = n < 0 && errno == EINTR;
    }
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (!ok)
        fs::remove(path, ec);
    return ok;
}

// Copies src to dst only when dst does not exist, without ever showing a
// half-copied dst: the copy is made under a temporary name and hard-linked
// into place, which fails rather than replaces when dst has appeared.
bool CopyIfMissing(const fs::path& src, const fs::path& dst) {
    std::error_code ec;
    if (fs::exists(dst, ec))
        return true;
    std::string bytes;
    if (!inputfile::ReadBytes(src.string(), bytes))
        return false;
    const fs::path tmp = dst.string() + ".seed" + std::to_string(::getpid());
    fs::remove(tmp, ec);
    if (!WriteNewFile(tmp, bytes))
        return false;
    const int rc = ::link(tmp.c_str(), dst.c_str());
    const bool ok = rc == 0 || errno == EEXIST;
    fs::remove(tmp, ec);
    return ok;
}

// Makes folder (and its parents); "" when it is a folder afterwards, else
// the system's reason.
std::string MakeFolder(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::error_code dirEc;
    if (fs::is_directory(folder, dirEc))
        return {};
    if (ec)
        return ec.message();
    return dirEc ? dirEc.message() : std::string(std::strerror(ENOTDIR));
}

} // namespace

bool Seed(const std::string& folder, const std::string& shippedFolder) {
    if (!MakeFolder(folder).empty())
        return false;
    std::error_code ec;
    if (shippedFolder.empty() || !fs::is_directory(shippedFolder, ec))
        return true;
    bool ok = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(shippedFolder, ec)) {
        std::error_code typeEc;
        if (!entry.is_regular_file(typeEc) || !IsShippedDataFile(entry.path()))
            continue;
        if (!CopyIfMissing(entry.path(), fs::path(folder) / entry.path().filename()))
            ok = false;
    }
    return ok && !ec;
}

std::string ShippedResourceFolder() {
    // Installed: in the data folder of the executable's prefix, or a res/
    // beside it (but not the res/ folder CMake makes in a build tree); a build
    // tree falls back to the source tree's res/.
    const std::string exeFolder = ExecutableFolder();
    std::error_code ec;
    if (!exeFolder.empty()) {
        const std::string shared = exeFolder + "/../share/vardex/res";
        if (fs::is_directory(shared, ec))
            return fs::weakly_canonical(shared, ec).string();
        const std::string beside = exeFolder + "/res";
        if (fs::is_directory(beside, ec) && !fs::exists(beside + "/cmake_install.cmake", ec) &&
            !fs::exists(beside + "/CMakeFiles", ec))
            return beside;
    }
    return VARDEX_SOURCE_RES_DIR;
}

const std::string& Path() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_ready) {
        g_path = ChosenFolder();
        // A folder that cannot be made or filled still has a path: the files
        // opened in it then fail, and their callers report that.
        g_makeFailure = MakeFolder(g_path);
        if (g_makeFailure.empty())
            Seed(g_path, ShippedResourceFolder());
        g_ready = true;
    }
    return g_path;
}

std::string MakeFailure() {
    Path();
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_makeFailure;
}

std::string LogFallbackFolder(std::string* failure, std::string* note) {
    // A folder under a shared /tmp is taken only when it is this user's own:
    // never a link, never another's folder. It is looked at and tightened
    // through one handle, so that nothing can be put in its place between.
    // The temporary folder as Qt takes it: TMPDIR when set, else /tmp.
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string base = tmpdir && *tmpdir ? WithoutTrailingSlash(tmpdir) : std::string("/tmp");
    const std::string folder = base + "/vardex-" + std::to_string(::getuid());
    const auto refuse = [&](const std::string& why) {
        if (failure)
            *failure = folder + ": " + why;
        return std::string();
    };
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(std::strerror(errno));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno == ENOTDIR || errno == ELOOP ? std::string("not a private folder of this user")
                                                         : std::string(std::strerror(errno)));
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        why = "not a private folder of this user";
    else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        why = std::string("it is open to others and could not be closed to them: ") + std::strerror(errno);
    ::close(fd);
    if (!why.empty())
        return refuse(why);
    if (note)
        *note = (st.st_mode & 077) ? "it was open to others and is now this user's alone" : "";
    return folder;
}

std::string File(const std::string& name) {
    return Path() + "/" + name;
}

void SetPathForTesting(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_testingPath = path.empty() ? std::string() : WithoutTrailingSlash(path);
    g_ready = false;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return WithoutTrailingSlash(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return WithoutTrailingSlash(pw->pw_dir);
    return "/tmp";
}

} // namespace programfolder
