// The built program as a person starts it: its own program folder and
// settings, the main window up offscreen, then the session ended from
// outside; it closes as File/Exit does and exits cleanly. Beside a fresh
// start, each start-up fault the program must say once its window is up: a
// settings file not read whole, a tool catalogue or channel filter file
// missing or unreadable, a program folder that cannot be made. None of them
// stops the program, and it overwrites nothing that was there.
//
// The test runs as root as well: "unreadable" is a folder in the file's
// place (a file without read permission stops only other users), "missing"
// a link to nothing (the program folder seeds a file that is simply not
// there) or, for ChannelFilters.txt, which the program makes, a file-size
// limit (RLIMIT_FSIZE, SIGXFSZ ignored) too small for it.
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/platform/TempDir.h"

#include "res/StringIds.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

using Environment = std::map<std::string, std::string>; // an empty value: unset

// Every folder the program writes, moved into `root`.
Environment OwnFolders(const std::string& root) {
    return {
        {"VARDEX_HOME", root + "/program"},
        {"HOME", root + "/home"},
        {"XDG_CONFIG_HOME", root + "/config"},
        {"XDG_DATA_HOME", root + "/data"},
        {"XDG_CACHE_HOME", root + "/cache"},
        {"XDG_RUNTIME_DIR", root + "/runtime"},
        {"TMPDIR", root + "/tmp"},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
}

// This process's environment (the sanitizers' settings included) with
// `own` in place of its own values.
std::vector<std::string> ProgramEnvironment(const Environment& own) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!own.count(name) && name != "VARDEX_BOXES")
            env.push_back(entry);
    }
    for (const auto& [key, value] : own)
        if (!value.empty())
            env.push_back(key + "=" + value);
    return env;
}

// The month's session log in folder, once it is there.
fs::path SessionLogIn(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("VardexQDX_SessionLog_", 0) == 0)
            return entry.path();
    return {};
}

bool WaitFor(const std::function<bool()>& done, milliseconds limit) {
    const auto end = steady_clock::now() + limit;
    while (!done()) {
        if (steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return true;
}

// What is under root: each file's bytes (a large one's size and time), each
// link's target, each folder, pipe and device.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> seen;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& path = it->path();
        if (fs::is_symlink(it->symlink_status()))
            seen[path] = "link to " + fs::read_symlink(path, ec).string();
        else if (it->is_directory())
            seen[path] = "folder";
        else if (!it->is_regular_file())
            seen[path] = "no regular file";
        else if (it->file_size() > (1u << 20))
            seen[path] = "size " + std::to_string(it->file_size()) + ", written " +
                         std::to_string(it->last_write_time().time_since_epoch().count());
        else
            seen[path] = ReadBytes(path);
    }
    return seen;
}

struct StartCase {
    const char* name;
    // Lays out the files and changes the environment before the start.
    std::function<void(const std::string& root, Environment& env)> prepare;
    unsigned said;                 // the fault's string, 0: none
    const char* logFolder;         // where the session log goes, under root; nullptr: nowhere
    const char* saidAbout;         // the path the fault names, under root
    rlim_t fileSizeLimit = 0;      // 0: none
    const char* reason = nullptr;  // the reason said after the path, when given
    const char* notMade = nullptr; // a path under root that must stay missing
};

const std::string kSettings = "/config/Orvan Technologies/Vardex QDX V3.0.3.ini";
const std::string kSettingsText = "[Program%20Parameters]\nGeneral%20-%20Units=66642\n";

void ProgramFolderWithPipe(const std::string& root, const std::string& name) {
    fs::create_directories(root + "/program");
    ASSERT_EQ(::mkfifo((root + "/program/" + name).c_str(), 0600), 0);
}

void ProgramFolderWith(const std::string& root, const std::string& name, bool folderInPlace) {
    fs::create_directories(root + "/program");
    if (folderInPlace)
        fs::create_directory(root + "/program/" + name);
    else
        fs::create_symlink(root + "/nowhere/" + name, root + "/program/" + name);
}

std::string FallbackLog() {
    return "/tmp/vardex-" + std::to_string(::getuid());
}

// This month's session log in the program folder, under root.
std::string ProgramFolderLog() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "/program/VardexQDX_SessionLog_%m-%Y.log", &local);
    return name;
}

// Starts the program, waits until it is up (and, for a fault, until it has
// said it in its session log, where there is one), ends the session with
// SIGTERM and returns how the program ended.
int RunAndEnd(const StartCase& c, const std::vector<std::string>& env, const std::string& root) {
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::string program = VARDEX_PROGRAM_PATH;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    {
        // A limit and an ignored signal are passed on to the program.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        if (c.fileSizeLimit) {
            rlimit limit = old;
            limit.rlim_cur = c.fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const int spawned = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data());
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(spawned, 0) << program;
        if (spawned != 0)
            return -1;
    }

    const std::string said = c.said ? std::string(LoadString(static_cast<int>(c.said))) : std::string();
    bool up = false;
    if (c.logFolder) {
        const std::string folder = root + c.logFolder;
        // Up once it has begun the session log and (without a fault) written
        // ChannelFilters.txt, the last step of its start-up; with a fault,
        // once the fault is in the log.
        up = WaitFor(
            [&] {
                const fs::path log = SessionLogIn(folder);
                if (log.empty())
                    return false;
                return said.empty() ? fs::exists(folder + "/ChannelFilters.txt")
                                    : ReadBytes(log.string()).find(said) != std::string::npos;
            },
            milliseconds(60000));
    } else {
        // Nothing on disk to wait for: its start-up takes a few seconds.
        std::this_thread::sleep_for(milliseconds(6000));
        up = waitpid(pid, nullptr, WNOHANG) == 0;
    }
    int status = 0;
    if (!up) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not start or did not say the fault";
        return -1;
    }
    // Its window is up; give the event loop a moment to run.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(kill(pid, SIGTERM), 0);
    const bool exited = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, milliseconds(60000));
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end";
        return -1;
    }
    return status;
}

} // namespace

TEST(ProgramRun, StartsSaysEachStartupFaultAndEndsCleanlyWhenTheSessionEnds) {
    const std::string fallback = FallbackLog();
    const std::string programLog = ProgramFolderLog();
    const StartCase cases[] = {
        {"a fresh start", [](const std::string&, Environment&) {}, 0, "/program", nullptr},
        {"settings damaged",
         [](const std::string& root, Environment&) {
             fs::create_directories(fs::path(root + kSettings).parent_path());
             WriteBytes(root + kSettings, kSettingsText + "[Program%20Fol");
         },
         kSettingsNotReadWhole, "/program", kSettings.c_str()},
        {"settings cut short",
         [](const std::string& root, Environment&) {
             fs::create_directories(fs::path(root + kSettings).parent_path());
             WriteBytes(root + kSettings, kSettingsText + "General%20-%20UserMode=");
         },
         kSettingsNotReadWhole, "/program", kSettings.c_str()},
        {"ToolList.txt missing",
         [](const std::string& root, Environment&) { ProgramFolderWith(root, "ToolList.txt", false); },
         kToolListMissing, "/program", "/program/ToolList.txt"},
        {"ToolList.txt unreadable",
         [](const std::string& root, Environment&) { ProgramFolderWith(root, "ToolList.txt", true); },
         kToolListNotRead, "/program", "/program/ToolList.txt"},
        {"ChannelFilters.txt missing and no room to make it",
         [](const std::string& root, Environment&) {
             // An operator's own short catalogue: the limit stops only the
             // filter file, longer than 2 KiB, and not the session log.
             fs::create_directories(root + "/program");
             WriteBytes(root + "/program/ToolList.txt", "&STARTLIST\nDALK\n&ENDLIST\n&END\n");
         },
         kChannelFiltersMissing, "/program", "/program/ChannelFilters.txt", 2048},
        {"ChannelFilters.txt unreadable",
         [](const std::string& root, Environment&) { ProgramFolderWith(root, "ChannelFilters.txt", true); },
         kChannelFiltersNotRead, "/program", "/program/ChannelFilters.txt"},
        // Read with blocking reads to its end, these held start-up for good.
        {"ToolList.txt a named pipe",
         [](const std::string& root, Environment&) { ProgramFolderWithPipe(root, "ToolList.txt"); },
         kToolListNotRead, "/program", "/program/ToolList.txt", 0, "it is a pipe, not a file"},
        {"ToolList.txt a link to an endless device",
         [](const std::string& root, Environment&) {
             fs::create_directories(root + "/program");
             fs::create_symlink("/dev/zero", root + "/program/ToolList.txt");
         },
         kToolListNotRead, "/program", "/program/ToolList.txt", 0, "it is a device, not a file"},
        {"ToolList.txt of 100 MB",
         [](const std::string& root, Environment&) {
             fs::create_directories(root + "/program");
             WriteBytes(root + "/program/ToolList.txt", "&STARTLIST\nDALK\n&ENDLIST\n&END\n");
             fs::resize_file(root + "/program/ToolList.txt", 100u << 20);
         },
         kToolListNotRead, "/program", "/program/ToolList.txt", 0,
         "it is 104857600 bytes, more than the 1048576 such a file may hold"},
        {"ChannelFilters.txt a named pipe",
         [](const std::string& root, Environment&) { ProgramFolderWithPipe(root, "ChannelFilters.txt"); },
         kChannelFiltersNotRead, "/program", "/program/ChannelFilters.txt", 0, "it is a pipe, not a file"},
        // A link stays a link, never a file of the program's own in its place.
        {"ChannelFilters.txt a link to nothing",
         [](const std::string& root, Environment&) {
             fs::create_directories(root + "/program");
             fs::create_symlink(root + "/elsewhere/filters.txt", root + "/program/ChannelFilters.txt");
         },
         kChannelFiltersMissing, "/program", "/program/ChannelFilters.txt", 0,
         "a link to nothing stands in its place"},
        // Opened blocking, a pipe held start-up for good; through a link the
        // log went into a device or made a file outside the program folder.
        // Each stays as it is, and the log goes where it goes without a
        // program folder.
        {"the session log a named pipe",
         [&](const std::string& root, Environment&) { ProgramFolderWithPipe(root, programLog.substr(9)); },
         kSessionLogNotOpened, fallback.c_str(), programLog.c_str(), 0, "it is a pipe, not a file"},
        {"the session log a link to an endless device",
         [&](const std::string& root, Environment&) {
             fs::create_directories(root + "/program");
             fs::create_symlink("/dev/zero", root + programLog);
         },
         kSessionLogNotOpened, fallback.c_str(), programLog.c_str(), 0, "it is a link, not a file"},
        {"the session log a link to nothing",
         [&](const std::string& root, Environment&) {
             fs::create_directories(root + "/program");
             fs::create_symlink(root + "/elsewhere/session.log", root + programLog);
         },
         kSessionLogNotOpened, fallback.c_str(), programLog.c_str(), 0, "it is a link, not a file",
         "/elsewhere/session.log"},
        // Appended to, it had every line of the session written into the
        // file it is a second name of.
        {"the session log a hard link to a file outside the program folder",
         [&](const std::string& root, Environment&) {
             fs::create_directories(root + "/program");
             fs::create_directories(root + "/elsewhere");
             WriteBytes(root + "/elsewhere/notes.txt", "someone's notes\r\n");
             fs::create_hard_link(root + "/elsewhere/notes.txt", root + programLog);
         },
         kSessionLogNotOpened, fallback.c_str(), programLog.c_str(), 0, "it has 2 hard links, not one"},
        {"the program folder's path is a file",
         [](const std::string& root, Environment&) { WriteBytes(root + "/program", "not a folder"); },
         kProgramFolderNotMade, nullptr, "/program"},
        {"a home that cannot be made",
         [](const std::string& root, Environment& env) {
             WriteBytes(root + "/file", "not a folder");
             env["HOME"] = root + "/file/home";
             env["VARDEX_HOME"] = "";
             env["XDG_DATA_HOME"] = "";
         },
         kProgramFolderNotMade, nullptr, "/file/home/.local/share/Orvan Technologies/Vardex QDX V3.0.3"},
        {"no folder for the session log either",
         [](const std::string& root, Environment& env) {
             WriteBytes(root + "/program", "not a folder");
             WriteBytes(root + "/tmpfile", "not a folder");
             env["TMPDIR"] = root + "/tmpfile";
         },
         kProgramFolderNotMade, nullptr, "/program"},
    };
    for (StartCase c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        Environment env = OwnFolders(root.Path());
        c.prepare(root.Path(), env);
        // The folders the program is given are there, unless the case made
        // something else of them.
        for (const auto& [key, value] : env) {
            std::error_code ec;
            if (key != "QT_QPA_PLATFORM" && !value.empty() && !fs::exists(value, ec))
                fs::create_directories(value, ec);
        }
        fs::permissions(root.File("runtime"), fs::perms::owner_all, fs::perm_options::replace);
        // The log goes to the private folder under TMPDIR when the program
        // folder cannot be made, and only there.
        const bool folderMade = c.said != kProgramFolderNotMade;
        const bool fallbackMade = env["TMPDIR"] == root.File("tmp");
        if (!folderMade && fallbackMade)
            c.logFolder = fallback.c_str();
        const std::map<std::string, std::string> before = Snapshot(root.Path());

        const int status = RunAndEnd(c, ProgramEnvironment(env), root.Path());
        if (status == -1)
            continue;
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);

        // Nothing that was there is changed.
        const std::map<std::string, std::string> after = Snapshot(root.Path());
        for (const auto& [path, what] : before) {
            const auto found = after.find(path);
            EXPECT_TRUE(found != after.end() && found->second == what) << path << " was changed";
        }
        if (c.notMade) {
            EXPECT_FALSE(fs::exists(root.Path() + c.notMade)) << c.notMade << " was made";
        }

        if (!c.logFolder) {
            for (const auto& [path, what] : after)
                EXPECT_EQ(path.find("VardexQDX_SessionLog_"), std::string::npos) << "a log in " << path;
            continue;
        }
        const std::string folder = root.Path() + c.logFolder;
        const std::string log = ReadBytes(SessionLogIn(folder).string());
        EXPECT_EQ(log.rfind("Vardex QDX Session LOG File\r\n", 0), 0u) << log;
        EXPECT_NE(log.find("DATE: "), std::string::npos) << log;
        if (!c.said) {
            EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
            EXPECT_TRUE(fs::exists(folder + "/ToolList.txt")) << "the program folder is seeded";
            EXPECT_NE(ReadBytes(folder + "/ChannelFilters.txt").find("&START"), std::string::npos);
            continue;
        }
        // Said once, naming the file or folder.
        const std::string said = LoadString(static_cast<int>(c.said)) + root.Path() + c.saidAbout +
                                 (c.reason ? std::string(" (") + c.reason + ")" : std::string());
        const size_t at = log.find(said);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(LoadString(static_cast<int>(c.said)), at + 1), std::string::npos) << log;
        if (c.said == kProgramFolderNotMade || c.said == kSessionLogNotOpened) {
            EXPECT_NE(log.find(LoadString(kSessionLogKeptIn) + folder), std::string::npos) << log;
        }
    }
}

// A .BIN named on the command line opens the ASCII Generator, a modal
// dialog; the session ended from outside while it is open ends the run all
// the same: status 0, the stop line in the session log, the .BIN as it was.
TEST(ProgramRun, EndsInOrderWhenTheSessionEndsWithTheAsciiGeneratorOpen) {
    TempDir root;
    const Environment env = OwnFolders(root.Path());
    for (const auto& [key, value] : env)
        if (key != "QT_QPA_PLATFORM")
            fs::create_directories(value);
    fs::permissions(root.File("runtime"), fs::perms::owner_all, fs::perm_options::replace);
    bingen::DalkJob job;
    job.header = bingen::DalkHeader({{0xD2, 5}, {0xE8, 8}, {0xE9, 8}, {0xFF, 4}});
    job.records = bingen::Records(10, 25);
    const std::string bin = root.File("JOB1.BIN");
    ASSERT_TRUE(bingen::WriteFile(bin, bingen::Generate(job)));
    const std::string binBytes = ReadBytes(bin);

    std::vector<std::string> envText = ProgramEnvironment(env);
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VARDEX_PROGRAM_PATH;
    std::string argument = bin;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // Up once start-up has written its last file; the dialog the file opens
    // comes with the event loop's first turn.
    const std::string folder = root.Path() + "/program";
    const bool up = WaitFor(
        [&] {
            return !SessionLogIn(folder).empty() && fs::exists(folder + "/ChannelFilters.txt") &&
                   ReadBytes(SessionLogIn(folder).string()).find(LoadString(kAsciiGeneratorBinOpened)) !=
                       std::string::npos;
        },
        milliseconds(60000));
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_TRUE(up);
    EXPECT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    const bool exited = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, milliseconds(20000));
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end with the ASCII Generator open";
    }
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = ReadBytes(SessionLogIn(folder).string());
    EXPECT_NE(log.find("---------- Session Stop:"), std::string::npos) << log;
    EXPECT_EQ(ReadBytes(bin), binBytes);
}

// A session log of 2 GB (sparse: a month of a program left logging, or a
// damaged file) is not read at start-up: the main window is up at once,
// the program reads and holds little, and SIGTERM ends it as File/Exit
// does. The log keeps what it held, with the day's block added at its end.
TEST(ProgramRun, StartsAtOnceOverASessionLogOfTwoGigabytes) {
    TempDir root;
    const Environment env = OwnFolders(root.Path());
    for (const auto& [key, value] : env)
        if (key != "QT_QPA_PLATFORM")
            fs::create_directories(value);
    fs::permissions(root.File("runtime"), fs::perms::owner_all, fs::perm_options::replace);
    const std::string folder = root.Path() + "/program";
    const std::string log = root.Path() + ProgramFolderLog();
    const std::string title = "Vardex QDX Session LOG File\r\n";
    WriteBytes(log, title);
    constexpr uintmax_t kLogSize = uintmax_t(2) << 30;
    fs::resize_file(log, kLogSize);

    std::vector<std::string> envText = ProgramEnvironment(env);
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VARDEX_PROGRAM_PATH;
    char* argv[] = {program.data(), nullptr};
    const auto started = steady_clock::now();
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    // ChannelFilters.txt is the last step of start-up, after the main window
    // is shown.
    const bool up = WaitFor([&] { return fs::exists(folder + "/ChannelFilters.txt"); }, milliseconds(60000));
    const auto upAfter = std::chrono::duration_cast<milliseconds>(steady_clock::now() - started);
    // What the program has read and the most memory it has held so far.
    const auto statusValue = [&](const std::string& file, const std::string& key) {
        const std::string text = ReadBytes("/proc/" + std::to_string(pid) + "/" + file);
        const size_t at = text.find(key);
        return at == std::string::npos
                   ? uintmax_t(0)
                   : uintmax_t(std::strtoull(text.c_str() + at + key.size(), nullptr, 10));
    };
    const uintmax_t bytesRead = statusValue("io", "rchar: ");
    const uintmax_t peakKiB = statusValue("status", "VmHWM:");
    if (!up) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the main window was not up within a minute";
    }
    std::printf("up after %lld ms, %ju bytes read, peak %ju KiB resident\n",
                static_cast<long long>(upAfter.count()), bytesRead, peakKiB);
    EXPECT_LT(bytesRead, uintmax_t(64) << 20) << "the log was read";
    EXPECT_LT(peakKiB, uintmax_t(1) << 20) << "the log was held in memory";

    std::this_thread::sleep_for(milliseconds(300));
    const auto stopped = steady_clock::now();
    EXPECT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    const bool exited = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, milliseconds(20000));
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end on SIGTERM";
    }
    std::printf("ended %lld ms after SIGTERM\n",
                static_cast<long long>(
                    std::chrono::duration_cast<milliseconds>(steady_clock::now() - stopped).count()));
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Only the end is read back here too.
    const uintmax_t size = fs::file_size(log);
    ASSERT_GT(size, kLogSize);
    std::string head(title.size(), '\0');
    std::string tail(size_t(size - kLogSize), '\0');
    {
        std::FILE* in = std::fopen(log.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(std::fread(head.data(), 1, head.size(), in), head.size());
        EXPECT_EQ(std::fseek(in, long(kLogSize), SEEK_SET), 0);
        EXPECT_EQ(std::fread(tail.data(), 1, tail.size(), in), tail.size());
        std::fclose(in);
    }
    EXPECT_EQ(head, title);
    // Nothing was logged: the day's block is all the session added.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[64];
    std::strftime(date, sizeof date, "---------------- DATE: %d-%m-%Y ----------------", &local);
    const std::string dashes(50, '-');
    EXPECT_EQ(tail, "\r\n" + dashes + "\r\n" + date + "\r\n" + dashes + "\r\n");
}
