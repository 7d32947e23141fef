#include "platform/OutputFile.h"
#include "platform/OutputFileFaults.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sched.h>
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

// Runs `body` in a child process under another user id (root tests only);
// its result as the child's exit status.
bool AsUser(uid_t user, const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(3);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder another user can reach: the test run's own temporary folder is
// often private to root, /tmp never is.
class SharedFolder {
public:
    SharedFolder() {
        std::string pattern = "/tmp/vardex-users-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        ::chmod(m_path.c_str(), 0777);
    }
    ~SharedFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file the user may not write is refused as fopen("w") refuses it, with
// the system's reason, and stays as it was; one the user may write is
// replaced and keeps its mode. Root, who may write anything, passes.
TEST(OutputFile, RefusesAFileTheUserMayNotWrite) {
    constexpr uid_t kOther = 65534;
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        uid_t owner; // of the earlier file; the writer is kOther as root
        mode_t mode;
        bool refused;
    };
    const Case cases[] = {
        {"a read-only file of the writer's own", kOther, 0444, true},
        {"another user's file in a shared folder", 0, 0644, true},
        {"the writer's own file", kOther, 0640, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && c.owner != kOther) {
            std::printf("skipped (%s): another user's file needs the tests to run as root\n", c.name);
            continue;
        }
        SharedFolder dir;
        ASSERT_FALSE(dir.Path().empty());
        const std::string path = dir.File("job.las");
        WriteBytes(path, "an earlier job\r\n");
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
        }
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const auto write = [&] {
            OutputFile file;
            if (!file.Open(path))
                return c.refused && file.Failure() == std::strerror(EACCES);
            return !c.refused && file.Write("new\n") && file.Finish();
        };
        EXPECT_TRUE(root ? AsUser(kOther, write) : write());
        EXPECT_EQ(ReadBytes(path), c.refused ? "an earlier job\r\n" : "new\r\n");
        EXPECT_EQ(ModeOf(path), c.mode);
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"job.las"});
    }
    if (root) {
        // As fopen("w") lets root write a read-only file, so does the writer.
        TempDir dir;
        const std::string path = dir.File("job.las");
        WriteBytes(path, "an earlier job\r\n");
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        OutputFile file;
        ASSERT_TRUE(file.Open(path)) << file.Failure();
        EXPECT_TRUE(file.Write("new\n") && file.Finish());
        EXPECT_EQ(ModeOf(path), 0444u);

        // A user's file that root replaces stays the user's.
        const std::string users = dir.File("users.las");
        WriteBytes(users, "the user's job\r\n");
        ASSERT_EQ(::chown(users.c_str(), kOther, kOther), 0);
        ASSERT_EQ(::chmod(users.c_str(), 0640), 0);
        OutputFile replaced;
        ASSERT_TRUE(replaced.Open(users) && replaced.Write("new\n") && replaced.Finish());
        struct stat st {};
        ASSERT_EQ(::stat(users.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOther);
        EXPECT_EQ(st.st_gid, kOther);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

// Nobody else can read the new text while it is written: the temporary is
// private until it takes its name and its final mode.
TEST(OutputFile, TheTemporaryIsPrivateUntilItTakesItsName) {
    TempDir dir;
    const mode_t umask = ::umask(022);
    const std::string secret = dir.File("secret.txt");
    WriteBytes(secret, "old\r\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    OutputFile file;
    ASSERT_TRUE(file.Open(secret));
    ASSERT_TRUE(file.Write(std::string(100000, 'x')) && file.Writer().Flush());
    std::set<std::string> names = Names(dir.Path());
    names.erase("secret.txt");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(ModeOf(dir.File(*names.begin())), 0600u) << "the temporary is readable by others";
    EXPECT_TRUE(file.Finish());
    EXPECT_EQ(ModeOf(secret), 0600u);

    // A new file gets 0666 less the umask once it has its name.
    ::umask(027);
    const std::string fresh = dir.File("fresh.txt");
    OutputFile made;
    ASSERT_TRUE(made.Open(fresh) && made.Write("new\n"));
    names = Names(dir.Path());
    names.erase("secret.txt");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(ModeOf(dir.File(*names.begin())), 0600u);
    EXPECT_TRUE(made.Finish());
    EXPECT_EQ(ModeOf(fresh), 0640u);
    ::umask(umask);
}

// A numbered file takes the first number free when it is stored: two
// writers of one series that both saw number 1 free get 1 and 2, and a
// file that appeared under a number meanwhile is never replaced.
TEST(OutputFile, NumberedFilesNeverShareANumber) {
    TempDir dir;
    const std::string series = dir.File("JOB_PASS_DOWN_");
    OutputFile first, second;
    ASSERT_TRUE(first.OpenNumbered(series, ".LAS") && first.Write("first\n"));
    ASSERT_TRUE(second.OpenNumbered(series, ".LAS") && second.Write("second\n"));
    EXPECT_EQ(first.Path(), series + "1.LAS");
    EXPECT_EQ(second.Path(), series + "1.LAS");
    ASSERT_TRUE(second.Finish());
    WriteBytes(series + "2.LAS", "made by someone else");
    ASSERT_TRUE(first.Finish());
    EXPECT_EQ(second.Path(), series + "1.LAS");
    EXPECT_EQ(first.Path(), series + "3.LAS");
    EXPECT_EQ(ReadBytes(series + "1.LAS"), "second\r\n");
    EXPECT_EQ(ReadBytes(series + "2.LAS"), "made by someone else");
    EXPECT_EQ(ReadBytes(series + "3.LAS"), "first\r\n");
    EXPECT_EQ(Names(dir.Path()).size(), 3u);
}

// Files stored together: a failure at any last step of either file leaves
// the earlier pair byte for byte (or no file where there was none) and
// nothing new; without a failure both take their names.
TEST(OutputFile, FilesStoredTogetherStandOrFallTogether) {
    using outputfile::faults::Step;
    struct Case {
        const char* name;
        Step step;
        int file; // 0 or 1: which file's step fails
        bool earlier;
    };
    const Case cases[] = {
        {"sync of the first", Step::Sync, 0, true},
        {"sync of the second", Step::Sync, 1, true},
        {"close of the second", Step::Close, 1, true},
        {"rename of the first", Step::Rename, 0, true},
        {"rename of the second", Step::Rename, 1, true},
        {"rename of the second, no pair before", Step::Rename, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::array<std::string, 2> paths = {dir.File("job.BIN"), dir.File("job.las")};
        if (c.earlier) {
            WriteBytes(paths[0], "earlier raw data");
            WriteBytes(paths[1], "earlier data file");
        }
        const auto before = Names(dir.Path());
        OutputFile bin, data;
        ASSERT_TRUE(bin.Open(paths[0]) && bin.Write("new raw data"));
        ASSERT_TRUE(data.Open(paths[1]) && data.Write("new data file"));
        const auto previous = outputfile::faults::Set([&](Step step, const std::string& path) {
            return step == c.step && path == paths[size_t(c.file)] ? EIO : 0;
        });
        OutputFile* const files[] = {&bin, &data};
        EXPECT_FALSE(OutputFile::StoreTogether(files));
        outputfile::faults::Set(previous);
        EXPECT_EQ((c.file == 0 ? bin : data).Failure(), std::strerror(EIO));
        EXPECT_TRUE(bin.EarlierKept() && data.EarlierKept());
        EXPECT_EQ(Names(dir.Path()), before);
        if (c.earlier) {
            EXPECT_EQ(ReadBytes(paths[0]), "earlier raw data");
            EXPECT_EQ(ReadBytes(paths[1]), "earlier data file");
        }
    }
    TempDir dir;
    OutputFile bin, data;
    ASSERT_TRUE(bin.Open(dir.File("job.BIN")) && bin.Write("raw"));
    ASSERT_TRUE(data.Open(dir.File("job.las")) && data.Write("data"));
    OutputFile* const files[] = {&bin, &data};
    EXPECT_TRUE(OutputFile::StoreTogether(files));
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"job.BIN", "job.las"}));
    EXPECT_EQ(ReadBytes(dir.File("job.las")), "data");
}

// A final mode that cannot be set is a failed write: the file would stay
// private (0600) without a word. The earlier file stays, nothing is left.
TEST(OutputFile, AModeThatCannotBeSetIsAFailedWrite) {
    TempDir dir;
    const std::string path = dir.File("report.txt");
    WriteBytes(path, "an earlier report");
    OutputFile file;
    ASSERT_TRUE(file.Open(path) && file.Write("new report\n"));
    const auto previous = outputfile::faults::Set([](outputfile::faults::Step step, const std::string&) {
        return step == outputfile::faults::Step::Mode ? EIO : 0;
    });
    EXPECT_FALSE(file.Finish());
    outputfile::faults::Set(previous);
    EXPECT_NE(file.Failure().find(std::strerror(EIO)), std::string::npos) << file.Failure();
    EXPECT_NE(file.Failure().find("mode"), std::string::npos) << file.Failure();
    EXPECT_EQ(ReadBytes(path), "an earlier report");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"report.txt"}));
}

// A file stored with others never shares their file: a link to one of them
// or the same name is refused at Open(), before anything is written; a
// second name of the same file (a hard link) is a file of its own.
TEST(OutputFile, FilesStoredTogetherNeverShareATarget) {
    TempDir dir;
    WriteBytes(dir.File("job.BIN"), "earlier raw data");
    fs::create_symlink("job.BIN", dir.File("job.las"));
    ASSERT_EQ(::link(dir.File("job.BIN").c_str(), dir.File("job.txt").c_str()), 0);
    OutputFile bin, data;
    ASSERT_TRUE(bin.Open(dir.File("job.BIN")));
    for (const char* name : {"job.las", "job.BIN", "./job.BIN"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(data.Open(dir.File(name), {&bin}));
        EXPECT_NE(data.Failure().find(dir.File("job.BIN")), std::string::npos) << data.Failure();
    }
    EXPECT_TRUE(data.Open(dir.File("job.txt"), {&bin})) << data.Failure();
    data.Discard();
    bin.Discard();
    EXPECT_EQ(ReadBytes(dir.File("job.BIN")), "earlier raw data");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"job.BIN", "job.las", "job.txt"}));
}

// Without hard links (link() says EPERM, as on FAT) the earlier file is
// renamed aside: a failed second rename puts it back, and a whole store
// leaves no kept copy.
TEST(OutputFile, WithoutHardLinksTheEarlierFileIsKeptAside) {
    using outputfile::faults::Step;
    for (const bool secondFails : {true, false}) {
        SCOPED_TRACE(secondFails ? "second rename fails" : "whole");
        TempDir dir;
        const std::array<std::string, 2> paths = {dir.File("job.BIN"), dir.File("job.las")};
        WriteBytes(paths[0], "earlier raw data");
        WriteBytes(paths[1], "earlier data file");
        OutputFile bin, data;
        ASSERT_TRUE(bin.Open(paths[0]) && bin.Write("new raw data"));
        ASSERT_TRUE(data.Open(paths[1], {&bin}) && data.Write("new data file"));
        const auto previous = outputfile::faults::Set([&](Step step, const std::string& path) {
            if (step == Step::Link)
                return EPERM;
            return secondFails && step == Step::Rename && path == paths[1] ? EIO : 0;
        });
        OutputFile* const files[] = {&bin, &data};
        EXPECT_EQ(OutputFile::StoreTogether(files), !secondFails);
        outputfile::faults::Set(previous);
        EXPECT_EQ(ReadBytes(paths[0]), secondFails ? "earlier raw data" : "new raw data");
        EXPECT_EQ(ReadBytes(paths[1]), secondFails ? "earlier data file" : "new data file");
        EXPECT_EQ(bin.Stored(), !secondFails);
        EXPECT_TRUE(bin.EarlierKept() && data.EarlierKept());
        EXPECT_TRUE(bin.KeptCopy().empty());
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"job.BIN", "job.las"}));
    }
}

// A writer killed between the renames of a pair leaves a journal; the
// start-up call finishes the pair when both new files are there, takes it
// back when one was lost, and leaves no kept copy, journal or temporary.
TEST(OutputFile, StartUpMakesAnInterruptedPairWhole) {
    using outputfile::faults::Step;
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the second temporary lost: taken back" : "finished");
        TempDir dir;
        const std::array<std::string, 2> paths = {dir.File("job.BIN"), dir.File("job.las")};
        WriteBytes(paths[0], "earlier raw data");
        WriteBytes(paths[1], "earlier data file");
        const pid_t pid = ::fork();
        if (pid == 0) {
            OutputFile bin, data;
            if (!bin.Open(paths[0]) || !bin.Write("new raw data") || !data.Open(paths[1], {&bin}) ||
                !data.Write("new data file"))
                ::_exit(1);
            outputfile::faults::Set([&](Step step, const std::string& path) {
                if (step == Step::Rename && path == paths[1])
                    ::raise(SIGKILL);
                return 0;
            });
            OutputFile* const files[] = {&bin, &data};
            OutputFile::StoreTogether(files);
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_EQ(ReadBytes(paths[0]), "new raw data");
        EXPECT_EQ(Names(dir.Path()).size(), 5u) << "the pair, the kept copy, the journal and a temporary";
        for (const std::string& name : Names(dir.Path())) {
            if (lost && name.size() == 25) {
                ASSERT_EQ(::unlink(dir.File(name).c_str()), 0);
            }
        }
        EXPECT_TRUE(OutputFile::RecoverInterrupted(dir.Path()).empty());
        EXPECT_EQ(ReadBytes(paths[0]), lost ? "earlier raw data" : "new raw data");
        EXPECT_EQ(ReadBytes(paths[1]), lost ? "earlier data file" : "new data file");
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"job.BIN", "job.las"}));
    }
}

// A writer in another PID namespace (a container) is alive though its
// process id means nothing here: its temporary stays through the next
// write into the folder, and the writer stores its file.
TEST(OutputFile, ALiveWriterInAnotherPidNamespaceKeepsItsTemporary) {
    int probe[2], answer[2], ready[2], go[2];
    ASSERT_EQ(::pipe(probe) | ::pipe(answer) | ::pipe(ready) | ::pipe(go), 0);
    TempDir dir;
    const std::string path = dir.File("ns.txt");
    const pid_t outer = ::fork();
    if (outer == 0) {
        // The namespace's first process (its init) forks writers until one
        // has an id no process has out here, so the id alone would call it
        // dead.
        if (::unshare(CLONE_NEWPID) != 0) {
            const char no = 'u';
            ::_exit(::write(probe[1], &no, 1) == 1 ? 2 : 3);
        }
        const pid_t init = ::fork();
        if (init == 0) {
            for (int attempt = 0; attempt < 200; ++attempt) {
                const pid_t writer = ::fork();
                if (writer == 0) {
                    const pid_t self = ::getpid();
                    char reply = 0;
                    if (::write(probe[1], "p", 1) != 1 ||
                        ::write(probe[1], &self, sizeof self) != sizeof self ||
                        ::read(answer[0], &reply, 1) != 1 || reply != 'y')
                        ::_exit(4);
                    OutputFile file;
                    bool ok =
                        file.Open(path) && file.Write("written in a container\n") && file.Writer().Flush();
                    char said = ok ? 'y' : 'n';
                    char proceed = 0;
                    ok = ::write(ready[1], &said, 1) == 1 && ::read(go[0], &proceed, 1) == 1 && ok &&
                         file.Finish();
                    ::_exit(ok ? 0 : 1);
                }
                int status = 0;
                ::waitpid(writer, &status, 0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 4)
                    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
            }
            ::_exit(5);
        }
        int status = 0;
        ::waitpid(init, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    bool started = false;
    for (int attempt = 0; attempt < 200 && !started; ++attempt) {
        char kind = 0;
        if (::read(probe[0], &kind, 1) != 1 || kind != 'p')
            break;
        pid_t inner = 0;
        ASSERT_EQ(::read(probe[0], &inner, sizeof inner), ssize_t(sizeof inner));
        started = ::kill(inner, 0) != 0 && errno == ESRCH;
        const char reply = started ? 'y' : 'n';
        ASSERT_EQ(::write(answer[1], &reply, 1), 1);
    }
    if (!started) {
        int status = 0;
        ::waitpid(outer, &status, 0);
        GTEST_SKIP() << "no PID namespace could be made here (unshare(CLONE_NEWPID) needs root or a user "
                        "namespace)";
    }
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ASSERT_EQ(said, 'y');
    const auto withWriter = Names(dir.Path());
    ASSERT_EQ(withWriter.size(), 1u);

    OutputFile next;
    ASSERT_TRUE(next.Open(dir.File("next.txt")));
    EXPECT_TRUE(next.Write("next\n") && next.Finish());
    EXPECT_EQ(Names(dir.Path()).count(*withWriter.begin()), 1u) << "the live writer's temporary was removed";

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ::waitpid(outer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer could not store its file";
    EXPECT_EQ(ReadBytes(path), "written in a container\r\n");
    for (int fd : {probe[0], probe[1], answer[0], answer[1], ready[0], ready[1], go[0], go[1]})
        ::close(fd);
}

} // namespace
