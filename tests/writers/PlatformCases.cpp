#include "WriterCases.h"

#include "platform/OutputFile.h"
#include "platform/VerificationCode.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

// The shared writer itself: a certified report larger than the room left,
// written over an earlier one of the same name, under every name the file
// system takes and through a symbolic link; and the targets it refuses.
namespace {

namespace fs = std::filesystem;

WriterOutcome WriteReportAs(const std::string& path) {
    WriterOutcome outcome;
    OutputFile file;
    int64_t line = 0;
    bool ok = file.Open(path) && file.Write("Survey report\n") &&
              verification::WritePlaceholder(file.Writer(), line);
    for (int row = 0; ok && row < 2000; ++row)
        ok = file.Write("    100.00      12.34     256.78   station row\n");
    if (file.FinishCertified(line) && verification::Validate(path) == verification::Validation::Valid) {
        outcome.successSaid = true;
        outcome.said = "saved";
    } else {
        ++outcome.errors;
        outcome.said = "error: " + file.Failure();
    }
    return outcome;
}

WriterOutcome WriteReport(const std::string& folder, const std::string&) {
    return WriteReportAs(folder + "/report.txt");
}

void Seed(const std::string& path, mode_t mode = 0644) {
    WriteBytes(path, "an earlier report\r\n");
    ::chmod(path.c_str(), mode);
}

// A 255-byte name: the longest one a Linux file system takes.
std::string LongName() {
    return std::string(251, 'n') + ".txt";
}

// Nested folders below `folder` (no name longer than 200 characters) so that
// folder + "/" + name makes a path of `total` characters.
std::string DeepFolder(const std::string& folder, size_t total, size_t nameLength) {
    std::string deep = folder;
    size_t need = total - nameLength - 1 - folder.size();
    while (need > 0) {
        size_t length = std::min<size_t>(200, need - 1);
        if (need - (length + 1) == 1)
            --length;
        deep += "/" + std::string(length, 'd');
        need -= length + 1;
    }
    return deep;
}

// A short file name, so that the temporary's name is longer than the target's.
constexpr size_t kDeepPath = 4090;
const std::string kDeepName = "r.txt";

std::string DeepPath(const std::string& folder) {
    return DeepFolder(folder, kDeepPath, kDeepName.size()) + "/" + kDeepName;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Targets that are no regular file, directly or through a link: refused
// before anything is written, with the reason, and left as they were.
TEST(OutputFileTargets, RefusesWhatIsNoRegularFile) {
    struct Target {
        const char* name;
        std::function<void(const std::string& target, const std::string& folder)> make;
    };
    const Target targets[] = {
        {"link to /dev/full",
         [](const std::string& t, const std::string&) { fs::create_symlink("/dev/full", t); }},
        {"pipe", [](const std::string& t, const std::string&) { ASSERT_EQ(::mkfifo(t.c_str(), 0644), 0); }},
        {"link to a pipe",
         [](const std::string& t, const std::string& folder) {
             ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0644), 0);
             fs::create_symlink("fifo", t);
         }},
        {"folder", [](const std::string& t, const std::string&) { fs::create_directory(t); }},
        {"link to a folder",
         [](const std::string& t, const std::string& folder) {
             fs::create_directory(folder + "/sub");
             fs::create_symlink("sub", t);
         }},
        {"link to a missing file",
         [](const std::string& t, const std::string&) { fs::create_symlink("missing.txt", t); }},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        TempDir folder;
        const std::string path = folder.Path() + "/report.txt";
        target.make(path, folder.Path());
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        std::error_code noLink;
        const std::string linkText = fs::read_symlink(path, noLink).string();
        const auto names = Names(folder.Path());

        const WriterOutcome outcome = WriteReportAs(path);
        EXPECT_EQ(outcome.errors, 1);
        EXPECT_FALSE(outcome.successSaid);
        EXPECT_GT(outcome.said.size(), std::string("error: ").size()) << "no reason given";

        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << "the target was replaced";
        EXPECT_EQ(after.st_ino, before.st_ino);
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(path, ec).string(), linkText);
        EXPECT_EQ(Names(folder.Path()), names) << "a file was left beside the target";
    }
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "/dev/full is no longer a device";
}

// A link to a regular file stays a link: the file it leads to takes the new
// bytes and keeps its own mode; nothing is left in either folder.
TEST(OutputFileTargets, ALinkStaysAndItsFileIsReplaced) {
    struct Case {
        const char* name;
        // Where the links lead, first to last; the last one is the file.
        std::vector<std::string> chain;
    };
    const Case cases[] = {
        {"link beside its file", {"real.txt"}},
        {"link to a link into another folder", {"other/hop.txt", "data/real.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        fs::create_directories(folder.Path() + "/other");
        fs::create_directories(folder.Path() + "/data");
        const std::string real = folder.Path() + "/" + c.chain.back();
        Seed(real, 0600);
        const std::string link = folder.Path() + "/report.txt";
        fs::create_symlink(folder.Path() + "/" + c.chain.front(), link);
        if (c.chain.size() > 1)
            fs::create_symlink(real, folder.Path() + "/" + c.chain[0]);

        const WriterOutcome outcome = WriteReportAs(link);
        EXPECT_TRUE(outcome.successSaid) << outcome.said;
        ASSERT_TRUE(fs::is_symlink(link)) << "the link was replaced by a file";
        EXPECT_EQ(fs::read_symlink(link).string(), folder.Path() + "/" + c.chain.front());
        EXPECT_EQ(verification::Validate(real), verification::Validation::Valid)
            << "the file was not replaced";
        EXPECT_EQ(ModeOf(real), 0600u);
        // data/, other/, the link and the chain's links and file.
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folder.Path()), {}),
                  3 + long(c.chain.size()))
            << "a temporary was left";
    }
}

// A new file gets what the umask leaves of 0666; a replaced one keeps its own.
TEST(OutputFileTargets, ModesOfNewAndReplacedFiles) {
    struct Case {
        mode_t umask;
        mode_t earlier; // 0: no earlier file
        mode_t expected;
    };
    const Case cases[] = {{022, 0, 0644}, {027, 0, 0640}, {022, 0600, 0600}, {077, 0664, 0664}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " earlier " << c.earlier);
        TempDir folder;
        const std::string path = folder.Path() + "/report.txt";
        if (c.earlier != 0)
            Seed(path, c.earlier);
        const mode_t old = ::umask(c.umask);
        const WriterOutcome outcome = WriteReportAs(path);
        ::umask(old);
        EXPECT_TRUE(outcome.successSaid) << outcome.said;
        EXPECT_EQ(ModeOf(path), c.expected);
    }
}

// Every name the file system takes works, the longest file name and the
// longest path with a short file name included.
TEST(OutputFileTargets, LongestNamesAreWritten) {
    TempDir folder;
    const std::string longName = folder.Path() + "/" + LongName();
    const std::string deep = DeepPath(folder.Path());
    ASSERT_EQ(deep.size(), kDeepPath);
    fs::create_directories(fs::path(deep).parent_path());
    for (const std::string& path : {longName, deep}) {
        SCOPED_TRACE(path.size());
        Seed(path);
        const WriterOutcome outcome = WriteReportAs(path);
        EXPECT_TRUE(outcome.successSaid) << outcome.said;
        EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);
        EXPECT_EQ(Names(fs::path(path).parent_path().string()).size(), path == deep ? 1u : 2u)
            << "a temporary was left";
    }
}

} // namespace

VARDEX_WRITER_CASE(WriterCase{"OutputFile certified report",
                              [](const std::string& folder) { Seed(folder + "/report.txt"); }, WriteReport,
                              8192});

VARDEX_WRITER_CASE(WriterCase{
    "OutputFile 255-byte name", [](const std::string& folder) { Seed(folder + "/" + LongName()); },
    [](const std::string& folder, const std::string&) { return WriteReportAs(folder + "/" + LongName()); },
    8192});

VARDEX_WRITER_CASE(WriterCase{
    "OutputFile 4090-character path",
    [](const std::string& folder) {
        const std::string path = DeepPath(folder);
        fs::create_directories(fs::path(path).parent_path());
        Seed(path);
    },
    [](const std::string& folder, const std::string&) { return WriteReportAs(DeepPath(folder)); }, 8192});

VARDEX_WRITER_CASE(WriterCase{"OutputFile through a symbolic link",
                              [](const std::string& folder) {
                                  fs::create_directories(folder + "/data");
                                  Seed(folder + "/data/real.txt", 0600);
                                  fs::create_symlink("data/real.txt", folder + "/report.txt");
                              },
                              WriteReport, 8192});
