#include "platform/OutputFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The temporary's name for a process, as OutputFile.h describes it.
std::string TemporaryName(pid_t pid, const std::string& suffix) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010d", int(pid));
    return ".vardex-" + std::string(digits) + "-" + suffix;
}

// A writer in another process: it opens `path` and writes half of it, then
// either dies there (no destructor runs, as under a kill) or waits for
// Finish() until the test lets it go.
class WriterProcess {
public:
    WriterProcess(const std::string& path, bool dies) {
        if (::pipe(m_ready) != 0 || ::pipe(m_go) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_ready[0]);
            ::close(m_go[1]);
            OutputFile file;
            bool ok = file.Open(path) && file.Write("half of it\n") && file.Writer().Flush();
            const char said = ok ? 'y' : 'n';
            if (::write(m_ready[1], &said, 1) != 1 || dies)
                ::_exit(ok ? 0 : 1);
            char go = 0;
            ok = ::read(m_go[0], &go, 1) == 1 && file.Write("the rest\n") && file.Finish();
            ::_exit(ok ? 0 : 1);
        }
        ::close(m_ready[1]);
        ::close(m_go[0]);
        char said = 0;
        m_opened = ::read(m_ready[0], &said, 1) == 1 && said == 'y';
        ::close(m_ready[0]);
        if (dies)
            Wait();
    }
    ~WriterProcess() { Wait(); }

    bool Opened() const { return m_opened; }
    pid_t Pid() const { return m_pid; }
    // Lets a waiting writer finish; true when it stored its file.
    bool Finish() {
        const char go = 'g';
        return ::write(m_go[1], &go, 1) == 1 && Wait() == 0;
    }

private:
    int Wait() {
        if (m_go[1] >= 0) {
            ::close(m_go[1]);
            m_go[1] = -1;
        }
        if (m_pid > 0 && m_status < 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        return m_status;
    }

    int m_ready[2] = {-1, -1};
    int m_go[2] = {-1, -1};
    pid_t m_pid = -1;
    int m_status = -1;
    bool m_opened = false;
};

// A temporary left by a writer that died is removed by the next write into
// its folder; the temporary of a writer still at work, the temporaries of
// other folders and every file the program did not make stay.
TEST(OutputFile, NextWriteRemovesTheTemporaryOfADeadWriterOnly) {
    TempDir dir;
    const std::string earlier = dir.File("job.las");
    WriteBytes(earlier, "an earlier job\r\n");
    fs::create_directory(dir.File("sub"));

    WriterProcess live(dir.File("live.txt"), false);
    ASSERT_TRUE(live.Opened());
    const std::set<std::string> withLive = Names(dir.Path());
    WriterProcess dead(earlier, true);
    ASSERT_TRUE(dead.Opened());
    const pid_t gone = dead.Pid();
    std::set<std::string> leftover = Names(dir.Path());
    for (const std::string& name : withLive)
        leftover.erase(name);
    ASSERT_EQ(leftover.size(), 1u) << "the dead writer left no temporary";
    ASSERT_EQ(withLive.size(), 3u) << "the live writer has no temporary";

    // Files of the temporaries' look that the program did not make, or that
    // are not its to remove.
    const std::string padded = TemporaryName(gone, "").substr(0, 18);
    const std::vector<std::string> lookAlikes = {
        padded + "-abc12",
        padded + "-abc123.las",
        padded + "-abc123-",
        padded.substr(1) + "-abc123",
        ".vardex-" + std::to_string(gone) + "-abc123",
        ".Vardex-" + padded.substr(8) + "-abc123",
        padded + "_abc123",
        padded + "-abc!23",
    };
    for (const std::string& name : lookAlikes)
        WriteBytes(dir.File(name), "not ours");
    fs::create_directory(dir.File(TemporaryName(gone, "folder")));
    fs::create_symlink("job.las", dir.File(TemporaryName(gone, "link00")));
    WriteBytes(dir.File("sub/" + TemporaryName(gone, "other0")), "another folder's");
    const bool root = ::geteuid() == 0;
    if (root) {
        const std::string foreign = dir.File(TemporaryName(gone, "owner0"));
        WriteBytes(foreign, "another user's");
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }

    const std::set<std::string> before = Names(dir.Path());

    OutputFile next;
    ASSERT_TRUE(next.Open(dir.File("next.txt")));
    EXPECT_TRUE(next.Write("next\n") && next.Finish());

    std::set<std::string> expected = before;
    expected.erase(*leftover.begin());
    expected.insert("next.txt");
    EXPECT_EQ(Names(dir.Path()), expected) << "only the dead writer's temporary goes";
    EXPECT_EQ(ReadBytes(earlier), "an earlier job\r\n");
    EXPECT_EQ(Names(dir.File("sub")).size(), 1u);

    ASSERT_TRUE(live.Finish()) << "the live writer lost its temporary";
    EXPECT_EQ(ReadBytes(dir.File("live.txt")), "half of it\r\nthe rest\r\n");
    expected.insert("live.txt");
    for (const std::string& name : before)
        if (name.size() == 25 && name.rfind(TemporaryName(live.Pid(), ""), 0) == 0)
            expected.erase(name);
    EXPECT_EQ(Names(dir.Path()), expected);
}

} // namespace
