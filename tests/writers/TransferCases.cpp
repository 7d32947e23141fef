#include "WriterCases.h"

#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/OutputFileFaults.h"
#include "platform/ScriptedUiServices.h"
#include "res/StringIds.h"
#include "tests/platform/TempDir.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/transfer/CollectionHost.h"
#include "tests/transfer/DownloadDialogRigs.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/FenqJob.h"
#include "tests/transfer/MergeFixtures.h"
#include "tests/writers/AsciiJob.h"
#include "transfer/ASCIIGenDlg.h"
#include "transfer/DataCollectionDlg.h"
#include "transfer/DepthShifter.h"
#include "transfer/GradientFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The writers of the transfer folder as their commands run them: the
// conversion of an opened .BIN to LAS and to text ("Create ASCII"), and the
// collection grid's runs of files (pass files, station files) with their
// summaries.
namespace {

// What the operator was told: every error posted, and success as the
// writer says it.
WriterOutcome Told(const fakedl::RecordingSink& sink,
                   const std::function<bool(const fakedl::Posted&)>& success) {
    WriterOutcome outcome;
    for (const fakedl::Posted& p : sink.posted) {
        outcome.said += std::to_string(p.code) + " " + p.text + "\n";
        if (p.kind == MessageKind::ERROR) {
            ++outcome.errors;
            outcome.errorTexts.emplace_back(p.code, p.text);
        }
        outcome.successSaid = outcome.successSaid || success(p);
    }
    return outcome;
}

// What the operator was told: errors that name the file, and whether the
// conversion said it created the file.
WriterOutcome ConversionOutcome(const fakedl::RecordingSink& sink, const std::string& path) {
    WriterOutcome outcome;
    for (const fakedl::Posted& p : sink.posted) {
        outcome.said += std::to_string(p.code) + " " + p.text + "\n";
        if (p.kind == MessageKind::ERROR)
            outcome.errorTexts.emplace_back(p.code, p.text);
        if (p.kind == MessageKind::ERROR && p.text.find(path) != std::string::npos)
            ++outcome.errors;
        if (p.code == 309)
            outcome.successSaid = true;
    }
    return outcome;
}

// "Create ASCII" of the job into `name` in the folder, the channel chosen,
// the BIN opened (read only) from the folder, where it was put before.
WriterOutcome Convert(const std::string& folder, const std::string& scratch, const std::string& name) {
    ScopedScriptedUi ui;
    fakedl::FakeHost host{1};
    host.dataFolder = folder;
    host.channelFiltersPath = scratch + "/ChannelFilters.txt";
    CASCIIGenDlg dlg{host};
    if (const std::string why = writertest::OpenAsciiJob(dlg, folder + "/job.BIN"); !why.empty())
        return {1, false, why};
    const std::string path = folder + "/" + name;
    ui.QueuePath(path);
    ui.QueueAnswer(UiServices::Yes); // to replacing the earlier conversion
    dlg.OnCreateAscii();
    dlg.OnCancel();
    return ConversionOutcome(host.sink, path);
}

// The job, and an earlier conversion of it under each name.
void SeedJob(const std::string& folder) {
    // 6000 records of 9 bytes: a LAS of about 150 kB.
    bingen::WriteFile(folder + "/job.BIN", fenqjob::FenqDalkFile(6000, 1, 0));
    WriteBytes(folder + "/job.las", "an earlier conversion\r\n");
    WriteBytes(folder + "/job.txt", "an earlier conversion\r\n");
}

VARDEX_WRITER_CASE(WriterCase{
    "Conversion to LAS",
    SeedJob,
    [](const std::string& folder, const std::string& scratch) { return Convert(folder, scratch, "job.las"); },
    8192,
    {312}});
VARDEX_WRITER_CASE(WriterCase{
    "Conversion to text",
    SeedJob,
    [](const std::string& folder, const std::string& scratch) { return Convert(folder, scratch, "job.txt"); },
    8192,
    {312}});

// ---------------------------------------------------------------------------
// The collection grid's runs of files

// The grid's action in `mode` over the rows given; errors are every error
// posted (the run's own failures name no file), success the completion
// message `completedId`.
WriterOutcome RunGrid(const std::string& folder, const std::string& scratch, int mode,
                      const std::vector<std::vector<std::string>>& rows, unsigned completedId) {
    mergefix::CollectionHost host;
    // UserSession.txt goes into the scratch folder with the program folder.
    host.programFolder = scratch;
    host.dataFolder = folder;
    {
        QuietLogSetUp edit(host.logs);
        edit.Time().filePath = folder + "/JOB1.LAS";
        edit.Depth().filePath = scratch + "/DEPTH.LAS";
    }
    CDataCollectionDlg dlg{host};
    dlg.m_runToolStringManager = [](CToolManager&) { return int(DialogObject::IdCancel); };
    dlg.m_confirmSensorOffsets = [](CDepthShifter&) {};
    dlg.m_mode = mode;
    if (!dlg.InitCollection())
        return {1, false, "the collection did not open"};
    host.sink.posted.clear();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c)
            dlg.m_table.SetCell(int(r) + 1, int(c), rows[r][c]);
        dlg.CompactGrid();
    }
    dlg.m_stepIndex = 6; // 1 m
    dlg.OnMergeFiles();
    return Told(host.sink, [completedId](const fakedl::Posted& p) { return p.stringId == completedId; });
}

void SeedTimeFile(const std::string& folder) {
    WriteBytes(folder + "/JOB1.LAS", timedata::LasFile());
}

// Full, the merge fails in its first pass file: the merged text that goes
// through the sensor offset shift is kept in memory, never on the disk.
// Killed, it dies in its first pass file: the re-run must number its pass
// as a clean run does.
VARDEX_WRITER_CASE(WriterCase{"Merge into pass files",
                              SeedTimeFile,
                              [](const std::string& folder, const std::string& scratch) {
                                  return RunGrid(folder, scratch, 1,
                                                 {{"0.00", "100.300", "600.00", "150.700"},
                                                  {"700.00", "150.700", "1300.00", "100.300"}},
                                                 kDataMergingCompleted);
                              },
                              4096,
                              {513},
                              6000});
VARDEX_WRITER_CASE(WriterCase{"Station extract files", SeedTimeFile,
                              [](const std::string& folder, const std::string& scratch) {
                                  return RunGrid(folder, scratch, 0, {{"0.00", "30.00"}, {"30.00", "60.00"}},
                                                 kAllStationFilesCompleted);
                              },
                              0});

} // namespace

// ---------------------------------------------------------------------------
// The gradient file of the collected points, over an earlier one.

namespace {

WriterOutcome WriteGradient(const std::string& folder, const std::string&) {
    ScopedScriptedUi ui;
    fakedl::RecordingSink sink;
    GradientContext c;
    c.versionText = "Vardex QDX V3.0.3";
    c.depthFilePath = folder + "/DEPTH.LAS";
    c.dataFilePath = folder + "/JOB1.LAS";
    c.outputFolder = folder;
    c.parseGridTime = [](const std::string& cell) { return float(numbers::ParseDouble(cell)); };
    c.messages = &sink;
    std::vector<std::array<std::string, 4>> rows;
    for (int i = 0; i < 400; ++i)
        rows.push_back({std::to_string(100 + i), std::to_string(1000 + i), std::to_string(100 + i / 10),
                        std::to_string(50 + i / 20)});
    rows.push_back({"", "", "", ""});
    ui.QueuePath(folder + "/JOB1_Gradient.LAS");
    ui.QueueAnswer(UiServices::Yes); // to replacing the earlier file
    GradientFile(c, rows);
    return Told(sink, [](const fakedl::Posted& p) { return p.code == 507; });
}

} // namespace

VARDEX_WRITER_CASE(WriterCase{"Gradient file",
                              [](const std::string& folder) {
                                  WriteBytes(folder + "/JOB1_Gradient.LAS", "an earlier gradient file\r\n");
                              },
                              WriteGradient, 8192});

// ---------------------------------------------------------------------------
// The download of a recorded job over the files of an earlier one, both
// roads, against the in-memory tools of the dialog's tests.

namespace {

// Errors posted, and whether the download said it completed. The missing
// channel filter file (352) is told and the download goes on: not the
// writer's error.
WriterOutcome DownloadOutcome(fakedl::RecordingSink& sink) {
    std::erase_if(sink.posted, [](const fakedl::Posted& p) { return p.code == 352; });
    return Told(sink, [](const fakedl::Posted& p) { return p.stringId == download::kStringDownloaded; });
}

// Job 2 of the DALK head (four blocks) into job.las and job.BIN, the
// operator saying Yes to replacing the earlier data file and .BIN.
WriterOutcome DownloadDalk(const std::string& folder, const std::string&) {
    dlrig::DalkDialogRig rig;
    ScopedScriptedUi ui;
    rig.context.outputFolder = folder;
    ui.QueuePath(rig.DataPath());
    ui.QueueAnswer(UiServices::Yes);
    ui.QueueAnswer(UiServices::Yes);
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    if (!dialog.ListJobs())
        return {1, false, "no job listed"};
    dialog.OnDownload();
    rig.Run(dialog);
    return DownloadOutcome(rig.host.sink);
}

// Job 2 of the VORN-M, made 31 pages long, into vorn.bin.
WriterOutcome DownloadVornM(const std::string& folder, const std::string&) {
    dlrig::VornDialogRig rig;
    ScopedScriptedUi ui;
    rig.host.vornMJobs[1].lastPage = 40;
    rig.tool.pages.resize(41 * 256, 0x5A);
    rig.outputFolder = folder;
    ui.QueuePath(rig.BinPath());
    ui.QueueAnswer(UiServices::Yes); // to replacing the earlier job
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    if (!dialog.ListJobs())
        return {1, false, "no job listed"};
    dialog.SelectJob(1);
    dialog.OnDownload();
    rig.Run(dialog);
    return DownloadOutcome(rig.host.sink);
}

} // namespace

VARDEX_WRITER_CASE(WriterCase{"DALK download over an earlier job",
                              [](const std::string& folder) {
                                  WriteBytes(folder + "/job.BIN", "an earlier job's raw data");
                                  WriteBytes(folder + "/job.las", "an earlier job's data file\r\n");
                              },
                              DownloadDalk,
                              2048,
                              {},
                              2048});
VARDEX_WRITER_CASE(WriterCase{
    "VORN-M download over an earlier job",
    [](const std::string& folder) { WriteBytes(folder + "/vorn.bin", "an earlier job's raw data"); },
    DownloadVornM,
    2048,
    {},
    2048});

// ---------------------------------------------------------------------------
// A download over an earlier job whose disk fails in a last step: an I/O
// error at the sync or the rename of either file. The earlier job's files
// stay byte for byte, nothing new is left, and the failure says that the
// earlier files are unchanged.

namespace {

struct StoreFault {
    const char* name;
    bool dalk;
    outputfile::faults::Step step;
    const char* file; // how the failing file's path ends
    // The file system takes no hard links (FAT): link() fails with EPERM.
    bool noHardLinks = false;
};

void PrintTo(const StoreFault& f, std::ostream* os) {
    *os << f.name;
}

class DownloadStoreFaultTest : public ::testing::TestWithParam<StoreFault> {};

std::map<std::string, std::string> FolderBytes(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadBytes(entry.path().string());
    return files;
}

TEST_P(DownloadStoreFaultTest, EarlierJobStaysWholeAndTheMessageSaysSo) {
    const StoreFault& f = GetParam();
    TempDir folder;
    std::vector<std::string> earlier = {folder.File(f.dalk ? "job.BIN" : "vorn.bin")};
    if (f.dalk)
        earlier.push_back(folder.File("job.las"));
    for (const std::string& path : earlier)
        WriteBytes(path, "an earlier job's file " + path);
    const auto before = FolderBytes(folder.Path());
    int hits = 0;
    const auto previous =
        outputfile::faults::Set([&](outputfile::faults::Step step, const std::string& path) {
            if (f.noHardLinks && step == outputfile::faults::Step::Link)
                return EPERM;
            const std::string end = f.file;
            const bool match = step == f.step && path.size() >= end.size() &&
                               path.compare(path.size() - end.size(), end.size(), end) == 0;
            hits += match ? 1 : 0;
            return match ? EIO : 0;
        });
    const WriterOutcome outcome = f.dalk ? DownloadDalk(folder.Path(), {}) : DownloadVornM(folder.Path(), {});
    outputfile::faults::Set(previous);
    SCOPED_TRACE(outcome.said);
    ASSERT_EQ(hits, 1) << "the fault was not reached";
    EXPECT_FALSE(outcome.successSaid);
    ASSERT_EQ(outcome.errorTexts.size(), 1u);
    EXPECT_EQ(FolderBytes(folder.Path()), before) << "an earlier file changed or a new one was left";
    const std::string& text = outcome.errorTexts.front().second;
    EXPECT_NE(text.find(std::strerror(EIO)), std::string::npos);
    const std::string unchanged =
        f.dalk ? "The earlier files " + earlier[0] + " and " + earlier[1] + " are unchanged."
               : "The earlier file " + earlier[0] + " is unchanged.";
    EXPECT_NE(text.find(unchanged), std::string::npos);
    EXPECT_EQ(text.find("could not be put back"), std::string::npos);
}

using Step = outputfile::faults::Step;
INSTANTIATE_TEST_SUITE_P(Writers, DownloadStoreFaultTest,
                         ::testing::Values(StoreFault{"DalkBinSync", true, Step::Sync, ".BIN"},
                                           StoreFault{"DalkDataSync", true, Step::Sync, ".las"},
                                           StoreFault{"DalkBinRename", true, Step::Rename, ".BIN"},
                                           StoreFault{"DalkDataRename", true, Step::Rename, ".las"},
                                           StoreFault{"DalkDataRenameWithoutHardLinks", true, Step::Rename,
                                                      ".las", true},
                                           StoreFault{"VornMSync", false, Step::Sync, ".bin"},
                                           StoreFault{"VornMRename", false, Step::Rename, ".bin"}),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return info.param.name; });

// A download over files the user may not write, run as a second user (uid
// 65534) where the tests run as root: a colleague's pair in a shared folder
// and a read-only .BIN of the user's own. The download is refused with the
// path and "Permission denied", says nothing of success, and every earlier
// file stays byte for byte and its owner's.
TEST(DownloadPermission, FilesTheUserMayNotWriteAreRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the download as a second user";
    constexpr uid_t kOther = 65534;
    struct Case {
        const char* name;
        bool dalk;
        uid_t owner;
        mode_t mode;
    };
    const Case cases[] = {{"DALK over a colleague's pair", true, 0, 0644},
                          {"VORN-M over a read-only .BIN of its own", false, kOther, 0444}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string root = "/tmp/vardex-users-XXXXXX";
        ASSERT_NE(::mkdtemp(root.data()), nullptr);
        ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
        const std::string scratch = root + "/scratch";
        ASSERT_EQ(::mkdir(scratch.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(scratch.c_str(), 0777), 0);
        const std::vector<std::string> earlier =
            c.dalk ? std::vector<std::string>{root + "/job.BIN", root + "/job.las"}
                   : std::vector<std::string>{root + "/vorn.bin"};
        for (const std::string& path : earlier) {
            WriteBytes(path, "an earlier job's file");
            ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("TMPDIR", scratch.c_str(), 1);
            if (::setgid(kOther) != 0 || ::setuid(kOther) != 0)
                ::_exit(3);
            const WriterOutcome outcome = c.dalk ? DownloadDalk(root, scratch) : DownloadVornM(root, scratch);
            bool named = false;
            for (const auto& [code, text] : outcome.errorTexts)
                for (const std::string& path : earlier)
                    named = named || (text.find(path) != std::string::npos &&
                                      text.find(std::strerror(EACCES)) != std::string::npos);
            if (outcome.successSaid || !named)
                std::fprintf(stderr, "%s\n", outcome.said.c_str());
            ::_exit(!outcome.successSaid && named ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the download was not refused with the path and the reason (wait status " << status << ")";
        for (const std::string& path : earlier) {
            EXPECT_EQ(ReadBytes(path), "an earlier job's file") << path;
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, c.owner) << path;
        }
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
}

// EIO at the folder's sync once the files have their names: the download
// is not called completed, and its failure names the file, says it stands
// but the disk did not confirm it, and gives the reason.
TEST(DownloadFolderSync, AFailedFolderSyncIsNoCompletedDownload) {
    for (const bool dalk : {true, false}) {
        SCOPED_TRACE(dalk ? "DALK" : "VORN-M");
        TempDir folder;
        const std::string bin = folder.File(dalk ? "job.BIN" : "vorn.bin");
        WriteBytes(bin, "an earlier job's file");
        int hits = 0;
        const auto previous = outputfile::faults::Set([&](outputfile::faults::Step step, const std::string&) {
            if (step != outputfile::faults::Step::FolderSync)
                return 0;
            ++hits;
            return EIO;
        });
        const WriterOutcome outcome =
            dalk ? DownloadDalk(folder.Path(), {}) : DownloadVornM(folder.Path(), {});
        outputfile::faults::Set(previous);
        SCOPED_TRACE(outcome.said);
        ASSERT_GE(hits, 1) << "the folder's sync was not reached";
        EXPECT_FALSE(outcome.successSaid);
        ASSERT_EQ(outcome.errorTexts.size(), 1u);
        EXPECT_EQ(outcome.errorTexts.front().first, download::kCodeFileFailed);
        const std::string& text = outcome.errorTexts.front().second;
        EXPECT_NE(text.find(bin), std::string::npos);
        EXPECT_NE(text.find("stored, but not confirmed on the disk"), std::string::npos);
        EXPECT_NE(text.find(std::strerror(EIO)), std::string::npos);
        EXPECT_EQ(text.find("deleted"), std::string::npos) << "files that stand said to be deleted";
        EXPECT_EQ(text.find("unchanged"), std::string::npos) << "a replaced file said to be unchanged";
    }
}

// Without hard links, the data file's rename failing and then the .BIN's
// take-back too: the message says exactly what stands (this download's
// .BIN under its name, the earlier data file unchanged) and where the
// earlier .BIN is kept, which holds it byte for byte.
TEST(DownloadPair, AFailedTakeBackNamesTheKeptCopy) {
    using outputfile::faults::Step;
    TempDir folder;
    WriteBytes(folder.File("job.BIN"), "an earlier job's raw data");
    WriteBytes(folder.File("job.las"), "an earlier job's data file\r\n");
    const auto previous = outputfile::faults::Set([](Step step, const std::string& path) {
        if (step == Step::Link)
            return EPERM;
        if (step == Step::Rename && path.ends_with(".las"))
            return EIO;
        return step == Step::TakeBack ? EIO : 0;
    });
    const WriterOutcome outcome = DownloadDalk(folder.Path(), {});
    outputfile::faults::Set(previous);
    SCOPED_TRACE(outcome.said);
    EXPECT_FALSE(outcome.successSaid);
    ASSERT_EQ(outcome.errorTexts.size(), 1u);
    const std::string& text = outcome.errorTexts.front().second;
    auto files = FolderBytes(folder.Path());
    ASSERT_EQ(files.size(), 3u);
    std::string kept;
    for (const auto& entry : files)
        if (entry.first.ends_with(".earlier"))
            kept = entry.first;
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(files[kept], "an earlier job's raw data");
    EXPECT_EQ(files["job.las"], "an earlier job's data file\r\n");
    EXPECT_NE(files["job.BIN"], "an earlier job's raw data");
    EXPECT_EQ(text.find("deleted"), std::string::npos) << "the .BIN that stands said to be deleted";
    EXPECT_NE(text.find("this download's file stands as " + folder.File("job.BIN")), std::string::npos);
    EXPECT_NE(text.find("The earlier file " + folder.File("job.las") + " is unchanged."), std::string::npos);
    EXPECT_NE(text.find("The earlier file " + folder.File("job.BIN") +
                        " could not be put back; it is kept as " + folder.File(kept) + "."),
              std::string::npos);
}

// A data file that is a link to the .BIN it is stored with: the download is
// refused, the .BIN and the link stay as they were.
TEST(DownloadPair, ADataFileLinkedToItsBinIsRefused) {
    TempDir folder;
    WriteBytes(folder.File("job.BIN"), "an earlier job's raw data");
    std::filesystem::create_symlink("job.BIN", folder.File("job.las"));
    const auto before = FolderBytes(folder.Path());
    const WriterOutcome outcome = DownloadDalk(folder.Path(), {});
    SCOPED_TRACE(outcome.said);
    EXPECT_FALSE(outcome.successSaid);
    ASSERT_EQ(outcome.errorTexts.size(), 1u);
    EXPECT_NE(outcome.errorTexts.front().second.find(folder.File("job.las")), std::string::npos);
    EXPECT_EQ(ReadBytes(folder.File("job.BIN")), "an earlier job's raw data");
    ASSERT_TRUE(std::filesystem::is_symlink(folder.File("job.las")));
    EXPECT_EQ(std::filesystem::read_symlink(folder.File("job.las")).string(), "job.BIN");
    EXPECT_EQ(FolderBytes(folder.Path()), before) << "a file was left or changed";
}

// A DALK download killed between the renames of its two files (the .BIN
// has its name, the data file not yet), then another download into that
// folder: the first write there makes the pair whole (the killed run's
// pair, both whole on the disk), the next download stores its own, and no
// kept copy, journal or temporary is left.
TEST(DownloadPair, AKillBetweenTheRenamesIsMadeWholeByTheNextWrite) {
    TempDir folder;
    const std::string earlierBin = "an earlier job's raw data",
                      earlierData = "an earlier job's data file\r\n";
    WriteBytes(folder.File("job.BIN"), earlierBin);
    WriteBytes(folder.File("job.las"), earlierData);
    const pid_t pid = ::fork();
    if (pid == 0) {
        outputfile::faults::Set([](outputfile::faults::Step step, const std::string& path) {
            if (step == outputfile::faults::Step::Rename && path.ends_with(".las"))
                ::raise(SIGKILL);
            return 0;
        });
        DownloadDalk(folder.Path(), {});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "not killed between the renames (wait status " << status << ")";
    const std::string killedBin = ReadBytes(folder.File("job.BIN"));
    ASSERT_NE(killedBin, earlierBin) << "the kill came before the first rename";

    // Any write into the folder finishes the killed run's pair.
    {
        OutputFile other;
        ASSERT_TRUE(other.Open(folder.File("other.txt"))) << other.Failure();
        other.Discard();
    }
    auto files = FolderBytes(folder.Path());
    EXPECT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
    EXPECT_EQ(files["job.BIN"], killedBin);
    EXPECT_NE(files["job.las"], earlierData)
        << "the pair is mismatched: a new .BIN beside the earlier data file";
    EXPECT_NE(files["job.las"].find(folder.File("job.BIN")), std::string::npos)
        << "the data file is not the killed run's";

    const WriterOutcome outcome = DownloadDalk(folder.Path(), {});
    SCOPED_TRACE(outcome.said);
    EXPECT_TRUE(outcome.successSaid);
    EXPECT_EQ(outcome.errors, 0);
    files = FolderBytes(folder.Path());
    std::vector<std::string> names;
    for (const auto& entry : files)
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"job.BIN", "job.las"}))
        << "a kept copy or journal outlived it";
}

// A shared drop folder (sticky, writable by all, owned by a third user):
// root's links at the names a download and a report write, leading to the
// second user's own files elsewhere, and a colleague's writable file at the
// download's name, which the sticky folder keeps the user from replacing.
// Run as the second user (uid 65534) where the tests run as root: refused
// before anything is written, with the path and the reason; the links, the
// files they lead to and the colleague's file untouched.
TEST(SharedStickyFolder, OthersLinksAndFilesAreRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to plant other users' links and run the writers as a second user";
    constexpr uid_t kUser = 65534, kFolderOwner = 1, kColleague = 0;
    const WriterCase* rollTest = nullptr;
    for (const WriterCase& c : WriterCaseList())
        if (c.name == "Roll test report")
            rollTest = &c;
    ASSERT_NE(rollTest, nullptr);
    struct Case {
        const char* name;
        std::string planted; // the name in the shared folder
        bool link;           // root's link to the user's own file, else root's file 0666
        int error;
        std::function<WriterOutcome(const std::string& folder, const std::string& scratch)> run;
        std::function<void(const std::string& folder)> seed;
    };
    const Case cases[] = {
        {"a download's .BIN", "job.BIN", true, EACCES, DownloadDalk, nullptr},
        {"a report", "ROLL_RollTest.txt", true, EACCES, rollTest->run, rollTest->seed},
        {"a colleague's writable .BIN", "job.BIN", false, EPERM, DownloadDalk, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string root = "/tmp/vardex-shared-XXXXXX";
        ASSERT_NE(::mkdtemp(root.data()), nullptr);
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        const std::string shared = root + "/shared", own = root + "/own", scratch = root + "/scratch";
        for (const std::string& dir : {shared, own, scratch})
            ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(::chown(own.c_str(), kUser, kUser), 0);
        ASSERT_EQ(::chmod(scratch.c_str(), 0777), 0);
        if (c.seed)
            c.seed(shared);
        const std::string planted = shared + "/" + c.planted, notes = own + "/notes.txt";
        WriteBytes(notes, "the user's own notes");
        ASSERT_EQ(::chown(notes.c_str(), kUser, kUser), 0);
        ::unlink(planted.c_str());
        if (c.link) {
            ASSERT_EQ(::symlink(notes.c_str(), planted.c_str()), 0);
            ASSERT_EQ(::lchown(planted.c_str(), kColleague, kColleague), 0);
        } else {
            WriteBytes(planted, "a colleague's job");
            ASSERT_EQ(::chown(planted.c_str(), kColleague, kColleague), 0);
            ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("TMPDIR", scratch.c_str(), 1);
            if (::setgid(kUser) != 0 || ::setuid(kUser) != 0)
                ::_exit(3);
            const WriterOutcome outcome = c.run(shared, scratch);
            // Refused at the start: no block of the job was read for it.
            const bool refused = !outcome.successSaid && outcome.errors >= 1 &&
                                 outcome.said.find(planted) != std::string::npos &&
                                 outcome.said.find(std::strerror(c.error)) != std::string::npos &&
                                 outcome.said.find("blocks had come") == std::string::npos;
            if (!refused)
                std::fprintf(stderr, "%s\n", outcome.said.c_str());
            ::_exit(refused ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "not refused at the start with the path and the reason (wait status " << status << ")";
        EXPECT_EQ(ReadBytes(notes), "the user's own notes");
        struct stat st {};
        ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kColleague);
        if (c.link)
            EXPECT_EQ(std::filesystem::read_symlink(planted).string(), notes);
        else
            EXPECT_EQ(ReadBytes(planted), "a colleague's job");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The corrected LAS (Sensor Offset Shift) over an earlier one.

namespace {

// A depth LAS of 2000 rows 0.5 m apart with two channels (about 70 kB).
std::string DepthLas() {
    std::string text = "~WELL INFORMATION BLOCK\nNULL.      -999.2500             : NULL VALUE\n#WELL DATA\n"
                       "#    DEPT       PT100          GR\n~A Meters        degC        GAPI\n";
    for (int k = 0; k < 2000; ++k)
        text += numbers::Format("%9.3f%12.3f%12.3f\n", 100.0 + 0.5 * k, 20.0 + k % 7, 30.0 + k % 11);
    return text;
}

WriterOutcome CorrectLas(const std::string& folder, const std::string& scratch) {
    ScopedScriptedUi ui;
    fakedl::FakeHost host{1};
    host.dataFolder = folder;
    host.programFolder = scratch;
    CDepthShifter shifter{host};
    shifter.m_lasFile = TextScanner(DepthLas());
    shifter.m_lasPath = scratch + "/Pass.LAS";
    if (shifter.ReadLasFile() != 0)
        return {1, false, "the input was refused"};
    host.sink.posted.clear();
    shifter.m_standalone = 1;
    shifter.PrepareTable();
    shifter.m_depthTexts = {"-1.00", "0.50"};
    shifter.m_generalOffsetText = "0.00";
    ui.QueuePath(folder + "/Pass_Corr.LAS");
    ui.QueueAnswer(UiServices::Yes); // to replacing the earlier file
    shifter.OnGenerateCorrectedLas();
    return Told(host.sink, [](const fakedl::Posted& p) { return p.code == 601; });
}

} // namespace

// The corrected file is about 70 kB: the full disk and the kill cut it.
VARDEX_WRITER_CASE(WriterCase{
    "Corrected LAS over an earlier one",
    [](const std::string& folder) { WriteBytes(folder + "/Pass_Corr.LAS", "an earlier corrected file\r\n"); },
    CorrectLas,
    8192,
    {606},
    8192});
