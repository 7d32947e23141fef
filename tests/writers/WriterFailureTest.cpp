/*
 * Drives registered writer cases into failing writes and judges them by snapshots of their folder
 * taken before and after. The cases collect in one shared table during static initialization;
 * GoogleTest builds the parameter lists from it later, when it is initialized, and each parameter
 * carries an index back into the table. One suite runs a case in a normal, a full and a read-only
 * folder. The other kills the writer in a forked child, then runs it again in the same folder.
 * Both weigh what the writer reported as well as what is on disk.
 */
#include "FailingFolder.h"
#include "WriterCases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace writertest {
namespace {

// The function-local static is built on the first call, so a case registered by another source
// file's static initializer finds a constructed vector whatever the initialization order. Growing
// the vector invalidates references to its elements, and the tests hold such references, so
// registration must be over before they run.
std::vector<WriterCase>& Registry() {
    static std::vector<WriterCase> cases;
    return cases;
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // Keys are paths relative to the folder, which lets snapshots of two different folders be
    // compared by name.
    std::map<std::string, std::string> files;
    std::error_code ec;
    // The walk reports errors through ec instead of throwing; an error ends it, and the map then
    // holds the files reached so far.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[std::filesystem::relative(it->path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

struct Param {
    size_t index;
    FailingFolder::Kind kind;
};

const char* KindName(FailingFolder::Kind kind) {
    switch (kind) {
    case FailingFolder::Kind::Normal:
        return "NormalFolder";
    case FailingFolder::Kind::Full:
        return "FullDisk";
    case FailingFolder::Kind::ReadOnly:
        return "ReadOnlyFolder";
    }
    return "";
}

// Case i takes entries 3i to 3i+2, in the order normal, full, read-only.
std::vector<Param> AllParams() {
    std::vector<Param> params;
    for (size_t i = 0; i < WriterCaseList().size(); ++i)
        for (auto kind :
             {FailingFolder::Kind::Normal, FailingFolder::Kind::Full, FailingFolder::Kind::ReadOnly})
            params.push_back({i, kind});
    return params;
}

class WriterFailureTest : public ::testing::TestWithParam<Param> {};

// Each writer × {normal folder, full disk, read-only folder}: the control
// writes its file and says so; a failure posts an error, says no success,
// leaves no new file and every earlier file as it was.
TEST_P(WriterFailureTest, RefusesWholeOrNothing) {
    const WriterCase& c = WriterCaseList()[GetParam().index];
    const FailingFolder::Kind kind = GetParam().kind;
    FailingFolder folder(kind);
    if (c.seed)
        c.seed(folder.Path());
    // Taken after seeding and before arming, so seeded files count as earlier files and not as the
    // writer's output.
    const auto before = Snapshot(folder.Path());
    if (!folder.Arm(c.room))
        GTEST_SKIP() << folder.How();
    const WriterOutcome outcome = c.run(folder.Path(), folder.Scratch());
    folder.Disarm();
    const auto after = Snapshot(folder.Path());
    RecordProperty("folder", folder.How());
    SCOPED_TRACE(c.name + " in " + folder.How() + "; said: " + outcome.said);
    // The control proves the case can succeed. Without it, a case that posts an error and writes
    // nothing under any conditions would pass both failing kinds.
    if (kind == FailingFolder::Kind::Normal) {
        EXPECT_EQ(outcome.errors, 0);
        EXPECT_TRUE(outcome.successSaid);
        EXPECT_TRUE(after != before) << "no file written";
        return;
    }
    EXPECT_GE(outcome.errors, 1) << "no error posted";
    EXPECT_FALSE(outcome.successSaid);
    const std::set<std::string> storedFirst(c.storedFirst.begin(), c.storedFirst.end());
    std::vector<std::string> added, changed, gone;
    for (const auto& [name, bytes] : after) {
        const auto was = before.find(name);
        // The exemption covers new and changed files only. The loop over the earlier files does
        // not consult it, so a removed one is still reported.
        if (storedFirst.count(name) != 0)
            continue;
        if (was == before.end())
            added.push_back(name + " (" + std::to_string(bytes.size()) + " bytes)");
        else if (was->second != bytes)
            changed.push_back(name);
    }
    for (const auto& entry : before)
        if (after.count(entry.first) == 0)
            gone.push_back(entry.first);
    EXPECT_TRUE(added.empty()) << "left behind: " << ::testing::PrintToString(added);
    EXPECT_TRUE(changed.empty()) << "earlier file changed: " << ::testing::PrintToString(changed);
    EXPECT_TRUE(gone.empty()) << "earlier file gone: " << ::testing::PrintToString(gone);
    if (kind != FailingFolder::Kind::Full)
        return;
    // The failure says which file and why, once.
    const std::string reasons[] = {std::strerror(ENOSPC), std::strerror(EFBIG)};
    // One posted error per code is enough, but it must hold the folder's path and the reason by
    // itself; the two cannot be split over two errors.
    for (int code : c.namedFailures) {
        bool named = false;
        for (const auto& [posted, text] : outcome.errorTexts) {
            if (posted != code || text.find(folder.Path() + "/") == std::string::npos)
                continue;
            for (const std::string& reason : reasons) {
                const size_t at = text.find(reason);
                // The second search starts one character past the first hit: "No space left on
                // device" found once counts, the same reason repeated in one text does not.
                named = named || (at != std::string::npos && text.find(reason, at + 1) == std::string::npos);
            }
        }
        EXPECT_TRUE(named) << code << " does not name the file and the reason once";
    }
}

std::vector<size_t> KilledCases() {
    std::vector<size_t> cases;
    for (size_t i = 0; i < WriterCaseList().size(); ++i)
        if (WriterCaseList()[i].killAt != 0)
            cases.push_back(i);
    return cases;
}

// Runs the case in a child process that the system kills (SIGXFSZ) as a
// file it writes grows past `bytes`; the child's own temporary folders go
// into `scratch`. The wait status.
int RunKilled(const WriterCase& c, const std::string& folder, const std::string& scratch, uint64_t bytes) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TMPDIR", scratch.c_str(), 1);
        // An ignored signal stays ignored across fork; the write would then fail with EFBIG and
        // the child would live on.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // The limit holds for each file's size, not for the total: with 4096, two files of 3000
        // bytes pass, while one of 5000 brings the signal.
        limit.rlim_cur = rlim_t(bytes);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        // The outcome is lost with the child's memory. A child that gets through the run must
        // leave by _exit, or it would carry on as a second copy of the test runner; its status 0
        // tells the caller that no kill happened.
        c.run(folder, scratch);
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

std::set<std::string> Names(const std::map<std::string, std::string>& files) {
    std::set<std::string> names;
    for (const auto& entry : files)
        names.insert(entry.first);
    return names;
}

class WriterKilledTest : public ::testing::TestWithParam<size_t> {};

// Each writer killed in the middle of its files: every earlier file stays
// byte for byte, no half file stands under a name the writer makes, and the
// next run, made normally, completes and leaves the folder as a clean run
// does: the dead run's temporaries gone, the same names.
TEST_P(WriterKilledTest, LeavesEarlierFilesAndNoHalfFile) {
    const WriterCase& c = WriterCaseList()[GetParam()];
    // An undisturbed run in its own folder gives the reference for the names and sizes the killed
    // run is held to.
    FailingFolder clean(FailingFolder::Kind::Normal);
    if (c.seed)
        c.seed(clean.Path());
    const WriterOutcome control = c.run(clean.Path(), clean.Scratch());
    ASSERT_EQ(control.errors, 0) << control.said;
    const auto whole = Snapshot(clean.Path());

    FailingFolder folder(FailingFolder::Kind::Normal);
    if (c.seed)
        c.seed(folder.Path());
    const auto before = Snapshot(folder.Path());
    const int status = RunKilled(c, folder.Path(), folder.Scratch(), c.killAt);
    // A child that exited, even with an error, fails here, because a killAt at or above the
    // writer's largest file would test nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
        << "the writer was not killed mid-write (wait status " << status << ")";
    const auto after = Snapshot(folder.Path());
    SCOPED_TRACE(c.name + " killed past " + std::to_string(c.killAt) + " bytes");
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        EXPECT_TRUE(now != after.end() && now->second == bytes) << "earlier file " << name << " changed";
    }
    for (const auto& [name, bytes] : after) {
        const auto made = whole.find(name);
        // With a clean report of 9000 bytes, one of 4096 under the same name fails here. A new
        // name the clean run lacks is a temporary and may stand until the rerun.
        if (before.count(name) == 0 && made != whole.end()) {
            EXPECT_EQ(bytes.size(), made->second.size()) << "a half file under the name " << name;
        }
    }

    const WriterOutcome rerun = c.run(folder.Path(), folder.Scratch());
    EXPECT_EQ(rerun.errors, 0) << rerun.said;
    EXPECT_TRUE(rerun.successSaid) << rerun.said;
    // Only names are compared, so a leftover temporary or a differently numbered output shows up,
    // while differing contents do not.
    EXPECT_EQ(Names(Snapshot(folder.Path())), Names(whole))
        << "the run after the killed one; the killed one left " << ::testing::PrintToString(Names(after));
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterKilledTest, ::testing::ValuesIn(KilledCases()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // requires unique names: cases "a-b" and "a b" would both become
                             // "a_b_Killed" and collide.
                             std::string name = WriterCaseList()[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name + "_Killed";
                         });

INSTANTIATE_TEST_SUITE_P(Writers, WriterFailureTest, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             std::string name = WriterCaseList()[info.param.index].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name + "_" + KindName(info.param.kind);
                         });

} // namespace
} // namespace writertest

// Returns the new count, 1 for the first case, which gives the macro's static a value to be
// initialized with; that initialization is what makes the call. The order across source files is
// not fixed, so an index means nothing beyond the running program.
int RegisterWriterCase(WriterCase c) {
    writertest::Registry().push_back(std::move(c));
    return int(writertest::Registry().size());
}

const std::vector<WriterCase>& WriterCaseList() {
    return writertest::Registry();
}
