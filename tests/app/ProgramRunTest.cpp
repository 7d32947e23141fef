// The built program as a person starts it: a fresh program folder and
// settings, the main window up offscreen, then the session ended from
// outside; it closes as File/Exit does and exits cleanly.
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The program's environment: this one's (the sanitizers' settings
// included) with every folder it writes moved into `root`.
std::vector<std::string> ProgramEnvironment(const std::string& root) {
    const std::vector<std::pair<std::string, std::string>> own = {
        {"VARDEX_HOME", root + "/program"},    {"HOME", root + "/home"},
        {"XDG_CONFIG_HOME", root + "/config"}, {"XDG_DATA_HOME", root + "/data"},
        {"XDG_CACHE_HOME", root + "/cache"},   {"XDG_RUNTIME_DIR", root + "/runtime"},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [key, value] : own)
            replaced = replaced || key == name;
        if (!replaced && name != "VARDEX_BOXES")
            env.push_back(entry);
    }
    for (const auto& [key, value] : own) {
        fs::create_directories(value == "offscreen" ? root : value);
        env.push_back(key + "=" + value);
    }
    fs::permissions(root + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    return env;
}

// The month's session log in the program folder, once it is there.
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

} // namespace

TEST(ProgramRun, StartsInAFreshFolderAndEndsCleanlyWhenTheSessionEnds) {
    TempDir root;
    const std::vector<std::string> env = ProgramEnvironment(root.Path());
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::string program = VARDEX_PROGRAM_PATH;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0) << program;

    const std::string folder = root.File("program");
    // Up once its start-up has seeded the program folder and begun the
    // session log; ChannelFilters.txt is the last thing it writes.
    const bool up =
        WaitFor([&] { return fs::exists(folder + "/ChannelFilters.txt") && !SessionLogIn(folder).empty(); },
                milliseconds(60000));
    int status = 0;
    if (!up) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not start";
    }
    // Its window is up; give the event loop a moment to run.
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    pid_t ended = 0;
    const bool exited = WaitFor(
        [&] {
            ended = waitpid(pid, &status, WNOHANG);
            return ended == pid;
        },
        milliseconds(60000));
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string log = ReadBytes(SessionLogIn(folder).string());
    EXPECT_EQ(log.rfind("Vardex QDX Session LOG File\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("DATE: "), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(folder + "/ToolList.txt")) << "the program folder is seeded";
    EXPECT_NE(ReadBytes(folder + "/ChannelFilters.txt").find("&START"), std::string::npos);
}
