// The download dialog: its arithmetic, the choices before a download, and
// whole downloads from the calibration questions to the files on disk against
// an in-memory tool in virtual time.
#include "transfer/DownloadDataDlg.h"
#include "datafiles/ToolsRecordDecoder.h"
#include "platform/DayCount.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SingleValueInput.h"
#include "platform/TextFile.h"
#include "platform/Utilities.h"
#include "prompts/SetLatitude.h"
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/TextsShown.h"
#include "tests/transfer/DownloadDialogRigs.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xDALK.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xTOOL.h"
#include "transfer/CalibrationPreparation.h"
#include "transfer/ChannelDlg.h"
#include "transfer/FENQCalDialog.h"

#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using fakedl::Bytes;
using fakedl::FakeDownloadTool;
using fakedl::FakeHost;
using fakedl::Posted;
using fakedl::RecordingSink;
namespace fs = std::filesystem;
using dlrig::DalkDialogRig;
using dlrig::VornDialogRig;

// Fixed connection time behind the expected names and texts. It reads 15-12-26 in a file name and
// 15-12-26, 08:30:00 in the dialog, so no expectation depends on the clock of the machine.
CTime Dec15() {
    return utilities::MakeClampedTime(2026, 12, 15, 8, 30, 0);
}

TEST(DownloadDataDlgArithmetic, JobSamples) {
    // Builds a job directory from end blocks alone, since the sample count does not use the
    // connection time. A job's samples are its end block less the end block before it, times the
    // whole records in a block: (25 - 10) * 33 = 495 for the second job. The first job counts from
    // block 0.
    auto dalk = [](std::vector<uint16_t> ends, size_t recordSize, int slotBytes) {
        std::vector<DalkJobEntry> jobs;
        for (uint16_t end : ends)
            jobs.push_back({end, {}});
        return CDownloadDataDlg::DalkJobSamples(jobs, recordSize, slotBytes);
    };
    // 32-byte records: 33 to a block.
    EXPECT_EQ(dalk({10, 25, 0, 40}, 32, 64), (std::vector<int>{330, 495}));
    // An end block of 0 closes the directory, so the 25 behind it is not a job. In the case above,
    // the 40 after the 0 is dropped for the same reason.
    EXPECT_EQ(dalk({0, 25}, 32, 64), std::vector<int>{});
    EXPECT_EQ(dalk({10, 25, 30}, 32, 8), (std::vector<int>{330, 495})) << "two job slots";
    // An end block below the one before it would give a negative count. It is held at 0, and the
    // job keeps its place in the list so that the job numbers still match the directory.
    EXPECT_EQ(dalk({10, 5}, 32, 64), (std::vector<int>{330, 0})) << "a directory out of order";
    EXPECT_EQ(dalk({10}, 1056, 64), std::vector<int>{10});

    // The VORN-M directory holds last pages, and one page of each job is left out of the estimate.
    // A job whose last page does not pass the one before by more than that page counts 0, as with
    // 199 after 199 and 150 after 199. The pages are unsigned, so the difference must not wrap.
    auto vornM = [](std::vector<uint32_t> lastPages) {
        std::vector<VornMJobEntry> jobs;
        for (uint32_t last : lastPages)
            jobs.push_back({last, {}});
        return CDownloadDataDlg::VornMJobSamples(jobs);
    };
    // floor((99 - 0 - 1) * 256 / 35) = 716; then (199 - 99 - 1) * 256 / 35.
    EXPECT_EQ(vornM({99, 199, 199, 150}), (std::vector<int>{716, 724, 0, 0}));
    // Unlike the DALK directory, a 0 here does not end the list: the job is kept with no samples.
    EXPECT_EQ(vornM({0}), std::vector<int>{0});
}

TEST(DownloadDataDlgArithmetic, ElapsedTimes) {
    // The seconds are samples * subsample / 15: 900 * 15 / 15 = 900, a quarter of an hour, and
    // 54915 / 15 = 3661, which is 01:01:01. Hours do not roll over into days, so 1296000 samples
    // read 24:00:00. Part of a second is dropped, as 14 / 15 shows.
    const struct {
        int samples;
        int subsample;
        bool vornM;
        const char* text;
    } cases[] = {
        {0, 15, false, "00:00:00"},      {54915, 1, false, "01:01:01"}, {900, 15, false, "00:15:00"},
        {1296000, 1, false, "24:00:00"}, {54915, 1, true, "01:01:01"},  {14, 1, true, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            CDownloadDataDlg::ElapsedText(CDownloadDataDlg::JobSeconds(c.samples, c.subsample, c.vornM)),
            c.text)
            << c.samples;
}

TEST(DownloadDataDlgArithmetic, AvoidEofLastUnit) {
    // The time that yields records is the hours in seconds less the delay and a further 60
    // seconds. The row with a delay of 0 shows that fixed minute: (3600 - 60) * 15 / 1 = 53100
    // records, here one to a block. A block begun counts as a whole one, so the quotient is
    // rounded up.
    const struct {
        uint16_t start;
        double hours;
        int delay;
        int subsample;
        size_t recordSize;
        // Empty when the estimate gives no usable block: nothing recorded yet, a sum past what 16
        // bits hold (64000 + 1982 = 65982), or a subsample of 0, which must not be divided by.
        std::optional<uint16_t> last;
    } cases[] = {
        // (65520 - 120) * 15 / 15 / 33 = 1981.8: 1982 blocks after the start.
        {0, 18.2, 60, 15, 32, 1982},        {100, 18.2, 60, 15, 32, 2082},
        {0, 1.0, 0, 1, 1056, 53100},        // one record a block
        {0, 0.0, 60, 15, 32, {}},           // before the start
        {40, 120.0 / 3600, 60, 15, 32, {}}, // exactly the start-up delay: no block
        {64000, 18.2, 60, 15, 32, {}},      // past the last block number
        {64000, 18.2, 60, 15, 1056, {}},    {0, 1.0, 60, 0, 32, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDownloadDataDlg::AvoidEofLastUnit(c.start, c.hours, c.delay, c.subsample, c.recordSize),
                  c.last)
            << c.start << " " << c.hours << " " << c.recordSize;
}

TEST(DownloadDataDlgArithmetic, DefaultNames) {
    // An underscore follows the first tool name, and each later name and the date bring one of
    // their own. That gives the double underscore after the first name, even when it stands alone
    // as in FENQ__15-12-26.
    EXPECT_EQ(CDownloadDataDlg::DalkDefaultName({"A", "B"}, false, 0, Dec15(), 1), "A__B_15-12-26_JOB01");
    // With the flag set, the serial number follows the last tool name without a separator, padded
    // to five digits: 421 becomes 00421. The job number takes at least two digits.
    EXPECT_EQ(CDownloadDataDlg::DalkDefaultName({"HURB", "FENQ", "VORNC"}, true, 421, Dec15(), 12),
              "HURB__FENQ_VORNCPELQC00421_15-12-26_JOB12");
    EXPECT_EQ(CDownloadDataDlg::DalkDefaultName({"FENQ"}, false, 0, Dec15(), 3), "FENQ__15-12-26_JOB03");
    EXPECT_EQ(CDownloadDataDlg::VornMDefaultName(7, 242001, Dec15(), 2),
              "VORNM007_PELQM242001_15-12-26_JOB02");
}

TEST(DownloadDataDlgArithmetic, ConnectionTimeTextRoundTrip) {
    // Every field but the year has one digit, so the text shows the zero padding and the parser
    // has to accept it. The two-digit year 26 must come back as 2026.
    const CTime time = utilities::MakeClampedTime(2026, 1, 5, 7, 8, 9);
    EXPECT_EQ(CDownloadDataDlg::ConnectionTimeText(time), "05-01-26, 07:08:09");
    EXPECT_EQ(CDownloadDataDlg::ParseConnectionTimeText("05-01-26, 07:08:09"), time);
}

TEST(ToolsRecordDecoderFormat, OnlyOneFloatingConversionReachesPrintf) {
    // The value handed to printf is one double, so a format may hold exactly one floating
    // conversion, with plain text and %% around it. A conversion that expects something else would
    // read an argument that is not there or has another type, which is undefined behaviour.
    EXPECT_EQ(ToolsRecordDecoder::FormatValue(" %9.3f", 1.5), "     1.500");
    EXPECT_EQ(ToolsRecordDecoder::FormatValue("%08.2lf ", -2.25), "-0002.25 ");
    EXPECT_EQ(ToolsRecordDecoder::FormatValue(" %+.1e%%", 10.0), " +1.0e+01%");
    // Each of these falls back to the same ten-character text as the first case above. "%*f" would
    // take its width from an argument that is not passed, "%123f" has a three-digit width, and
    // "text" and the empty format would lose the value.
    for (const char* bad : {"%s", "%n%f", "%f %f", "%d", "", "%123f", "%*f", "text"})
        EXPECT_EQ(ToolsRecordDecoder::FormatValue(bad, 1.5), "     1.500") << bad;
}

TEST(DownloadDataDlg, ListsDalkJobsWithTheirEstimates) {
    DalkDialogRig rig;
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    ASSERT_TRUE(dialog.ListJobs());
    // Whole records only: the integer division drops the bytes at the end of a block that cannot
    // hold another record.
    const int perBlock = int(binfile::kDalkBlockSize / rig.recordSize);
    // The rig's end blocks are 2 and 6, so job 1 has two blocks and job 2 has 6 - 2 = 4.
    EXPECT_EQ(dialog.m_jobSamples, (std::vector<int>{2 * perBlock, 4 * perBlock}));
    EXPECT_EQ(dialog.m_selectedJob, 1) << "the last job is selected";
    EXPECT_EQ(dialog.m_connectionTimeText, "15-12-26, 09:30:15");

    dialog.m_avoidEof = 1;
    dialog.SelectJob(0);
    EXPECT_EQ(dialog.m_avoidEof, 0) << "a new selection clears Avoid EOF";
    EXPECT_EQ(dialog.m_connectionTimeText, "01-01-26, 08:00:00") << "day and month 0 read as 1";
    EXPECT_EQ(dialog.m_totalJobSamples, unsigned(2 * perBlock));
    // The rig's subsample is 15, so samples * 15 / 15 leaves the seconds equal to the number of
    // samples.
    EXPECT_EQ(dialog.m_elapsedTimeText, CDownloadDataDlg::ElapsedText(2.0 * perBlock));

    dialog.OverwriteConnectionTime(Dec15());
    EXPECT_EQ(dialog.m_connectionTimeText, "15-12-26, 08:30:00");
}

TEST(DownloadDataDlg, NoDalkJobTellsTheOperatorAndCloses) {
    DalkDialogRig rig;
    // A first end block of 0 is an empty directory. ListJobs then returns false and sets
    // m_closeAtOnce, so the dialog does not stay open without a job to choose.
    rig.host.dalkJobs = {{0, {}}};
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    EXPECT_FALSE(dialog.ListJobs());
    EXPECT_TRUE(dialog.m_closeAtOnce);
    ASSERT_EQ(rig.host.sink.posted.size(), 1u);
    EXPECT_EQ(rig.host.sink.posted[0].code, 351);
    EXPECT_TRUE(rig.host.sink.posted[0].showBox);
}

TEST(DownloadDataDlg, DalkDownloadWritesBothFilesWithTheDefaultName) {
    DalkDialogRig rig;
    ScopedScriptedUi ui;
    // The scripted services answer the save dialog with this path. The path has to be queued
    // before OnDownload, because an empty queue counts as a cancelled dialog.
    ui.QueuePath(rig.DataPath());
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    ASSERT_TRUE(dialog.ListJobs());
    // The time is replaced before OnDownload because both the offered file name and the connection
    // line of the data file are made from it.
    dialog.OverwriteConnectionTime(Dec15());
    // OnDownload makes the choices and starts the transfer, and the data comes in the steps that
    // Run takes afterwards.
    dialog.OnDownload();
    ASSERT_TRUE(rig.Run(dialog));

    EXPECT_EQ(dialog.m_statusText, "Download Completed");
    EXPECT_EQ(dialog.m_buttonText, "Download...");
    const auto saves = ui.RecordsOf(ScriptedUiServices::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    // The record holds the name the dialog offered, not the path the operator chose, so it can be
    // compared with the default name. JOB02 is the job that ListJobs selected.
    EXPECT_EQ(saves[0].text, rig.context.outputFolder + "/HURB__FENQ_15-12-26_JOB02");
    EXPECT_EQ(rig.remembered, rig.context.outputFolder);
    EXPECT_EQ(rig.asked, std::vector<std::string>{"Channel Selection"}) << "no gyro: no latitude question";
    EXPECT_EQ(rig.tools.m_selectedCount, 1);

    // Job 2: blocks 2 to 5, every record of them in the .BIN.
    const int perBlock = int(binfile::kDalkBlockSize / rig.recordSize);
    // The file is the header and the whole records of four blocks. The filler after the last whole
    // record of a block is not stored, so the size is a little below four full blocks where a
    // remainder exists.
    EXPECT_EQ(fs::file_size(rig.BinPath()), binfile::kHeaderSize + 4u * size_t(perBlock) * rig.recordSize);
    TextFileReader data;
    ASSERT_TRUE(data.Open(rig.DataPath()));
    std::vector<std::string> lines;
    for (std::string line; data.ReadLine(line);)
        lines.push_back(line);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "~VERSION INFORMATION");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "#Original BIN File: " + rig.BinPath()), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "#ToolString: HURB - FENQ - DALK"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "#Connection Time: 08:30:00  15/12/2026 "), lines.end());
    const std::vector<int> codes = rig.host.sink.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 352), codes.end()) << "no filter file: told, and on";
    EXPECT_NE(std::find(codes.begin(), codes.end(), 362), codes.end());
}

TEST(DownloadDataDlg, AnExistingBinIsReplacedOnlyWhenTheOperatorSaysSo) {
    for (int answer : {UiServices::No, UiServices::Yes}) {
        DalkDialogRig rig;
        ScopedScriptedUi ui;
        // The operator picks job.las, yet the file in the way is job.BIN beside it. The dialog
        // derives the second name from the first and has to ask about that one too.
        ASSERT_TRUE(bingen::WriteFile(rig.BinPath(), Bytes{1, 2, 3}));
        ui.QueuePath(rig.DataPath());
        ui.QueueAnswer(answer);
        CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
        ASSERT_TRUE(dialog.ListJobs());
        dialog.OnDownload();
        // One question in both rounds. With No the dialog goes back to Idle without starting, so
        // Run is needed only in the Yes branch.
        ASSERT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::YesNo).size(), 1u);
        if (answer == UiServices::No) {
            EXPECT_FALSE(fs::exists(rig.DataPath())) << "nothing made";
            EXPECT_EQ(fs::file_size(rig.BinPath()), 3u) << "the earlier download stays";
            EXPECT_EQ(dialog.State(), DownloadState::Idle);
        } else {
            EXPECT_TRUE(rig.Run(dialog));
            EXPECT_EQ(dialog.m_statusText, "Download Completed");
            EXPECT_GT(fs::file_size(rig.BinPath()), binfile::kHeaderSize);
        }
    }
}

TEST(DownloadDataDlg, ABinThatCannotBeMadeLeavesNoDataFile) {
    DalkDialogRig rig;
    ScopedScriptedUi ui;
    // The entry inside keeps the folder from being empty, so neither a plain remove nor a rename
    // of a file onto it can succeed.
    fs::create_directories(rig.BinPath() + "/x"); // a folder where the .BIN would go
    ui.QueuePath(rig.DataPath());
    // Yes lets the dialog go past a question about the existing name, so that the failure comes
    // from making the file and not from the operator's refusal.
    ui.QueueAnswer(UiServices::Yes);
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    ASSERT_TRUE(dialog.ListJobs());
    dialog.OnDownload();
    EXPECT_EQ(rig.host.sink.Codes().back(), 354);
    EXPECT_FALSE(fs::exists(rig.DataPath()));
    EXPECT_EQ(dialog.State(), DownloadState::Idle);
}

// A job the download refuses before any byte comes (here one whose samples
// have no time) leaves none of the empty files made for it, and the failure
// names the job.
TEST(DownloadDataDlg, ARefusedJobLeavesNoEmptyFile) {
    DalkDialogRig rig;
    ScopedScriptedUi ui;
    // JobSeconds multiplies by the subsample, so with 0 the job lasts no time at all.
    rig.host.toolInfo.dalk.subsample = 0;
    ui.QueuePath(rig.DataPath());
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    ASSERT_TRUE(dialog.ListJobs());
    dialog.OnDownload();
    EXPECT_EQ(dialog.State(), DownloadState::Failed);
    EXPECT_EQ(dialog.m_statusText, "Download Failed");
    EXPECT_FALSE(fs::exists(rig.DataPath()));
    EXPECT_FALSE(fs::exists(rig.BinPath()));
    ASSERT_FALSE(rig.host.sink.posted.empty());
    EXPECT_EQ(rig.host.sink.posted.back().code, download::kCodeJobRefused);
    // A search from the end limited to position 0 finds the text only at the very start, so this
    // checks the prefix. The job number is counted from 1, while m_selectedJob is 1 for the same
    // job.
    EXPECT_EQ(rig.host.sink.posted.back().text.rfind("Job #: 2 \n", 0), 0u)
        << rig.host.sink.posted.back().text;
}

TEST(DownloadDataDlg, CancelledChoicesStartNothing) {
    DalkDialogRig rig;
    ScopedScriptedUi ui;
    // The channel question comes before the save dialog, so cancelling it must leave no SaveFile
    // record. The same dialog object is then used again, which shows that a cancelled choice
    // leaves it ready for another try.
    rig.chooseChannels = false;
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    ASSERT_TRUE(dialog.ListJobs());
    dialog.OnDownload();
    EXPECT_TRUE(ui.RecordsOf(ScriptedUiServices::Kind::SaveFile).empty());
    rig.chooseChannels = true;
    dialog.OnDownload(); // the save dialog is cancelled (nothing queued)
    EXPECT_EQ(dialog.State(), DownloadState::Idle);
    EXPECT_TRUE(fs::is_empty(rig.context.outputFolder));
}

TEST(DownloadDataDlg, AvoidEofTakesTheEstimateOnlyWithinTheMemory) {
    // A temporary rig is made just for its record size, which the table of cases needs before the
    // loop builds its own rigs.
    const int perBlock = int(binfile::kDalkBlockSize / DalkDialogRig().recordSize);
    // Job 2 starts at block 2; (hours * 3600 - 120) * 15 / 15 records.
    const double oneBlock = (perBlock + 120.0) / 3600;
    const struct {
        std::optional<double> hours;
        int lastUnit;
        size_t warnings;
    } cases[] = {{oneBlock, 3, 0}, {{}, 6, 0}, {0.0, 6, 1}};
    // Without hours the operator cancels the question, and the job keeps its end block 6 with no
    // warning. With 0.0 hours the estimate lies before the first record, so the end also stays 6
    // but a message says so.
    for (const auto& c : cases) {
        DalkDialogRig rig;
        ScopedScriptedUi ui;
        rig.estimatedHours = c.hours;
        ui.QueuePath(rig.DataPath());
        CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
        ASSERT_TRUE(dialog.ListJobs());
        // Set after ListJobs, because ListJobs selects a job and a new selection clears the flag.
        dialog.m_avoidEof = 1;
        dialog.OnDownload();
        EXPECT_EQ(dialog.m_lastUnit, c.lastUnit) << c.hours.value_or(-1);
        EXPECT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::Message).size(), c.warnings);
        EXPECT_TRUE(rig.Run(dialog));
        // The last unit is exclusive: an end of 3 stores block 2 alone, and an end of 6 stores
        // blocks 2 to 5.
        EXPECT_EQ(fs::file_size(rig.BinPath()),
                  binfile::kHeaderSize + size_t(c.lastUnit - 2) * size_t(perBlock) * rig.recordSize);
    }
}

TEST(DownloadDataDlg, ExitMidTransferLeavesNoHalfFile) {
    DalkDialogRig rig;
    ScopedScriptedUi ui;
    ui.QueuePath(rig.DataPath());
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    ASSERT_TRUE(dialog.ListJobs());
    dialog.OnDownload();
    // One step is enough to have the transfer under way without finishing it, which the directory
    // checks below rely on.
    ASSERT_TRUE(dialog.StepDownload());
    // While the job comes, its files are temporaries beside the targets.
    EXPECT_FALSE(fs::exists(rig.BinPath()));
    EXPECT_FALSE(fs::exists(rig.DataPath()));
    // Two entries, one temporary for each target. The targets appear under their own names once
    // the job is complete, so a broken transfer cannot be taken for a finished one.
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.context.outputFolder), {}), 2);
    dialog.OnCancel();
    EXPECT_EQ(dialog.m_statusText, "Canceled");
    EXPECT_EQ(dialog.m_buttonText, "Download...");
    EXPECT_TRUE(fs::is_empty(rig.context.outputFolder));
}

TEST(DownloadDataDlg, VornMDownloadFromListToFile) {
    VornDialogRig rig(4);
    ScopedScriptedUi ui;
    ui.QueuePath(rig.BinPath());
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    ASSERT_TRUE(dialog.ListJobs());
    EXPECT_EQ(dialog.m_pagesPerRequest, 16) << "wireless box";
    // Job 1 gives 8 * 256 / 35 = 58 samples and job 2 gives 4 * 256 / 35 = 29, both cut to whole
    // numbers.
    EXPECT_EQ(dialog.m_jobSamples, (std::vector<int>{(9 - 1) * 256 / 35, (14 - 9 - 1) * 256 / 35}));
    EXPECT_EQ(dialog.m_serialText, "242001");
    EXPECT_EQ(dialog.m_connectionTimeText, "14-12-26, 08:15:00");
    dialog.OnDownload();
    EXPECT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::SaveFile)[0].text,
              rig.folder.File("VORNM017_PELQM242001_14-12-26_JOB02"));
    EXPECT_EQ(dialog.m_buttonText, "Cancel");
    ASSERT_TRUE(rig.Run(dialog));
    EXPECT_EQ(dialog.m_statusText, "Download Completed");
    EXPECT_EQ(rig.asked, std::vector<std::string>{"Well Latitude"});
    EXPECT_FLOAT_EQ(rig.host.latitude, -33.5f);
    // All five pages, 10 to 14, are stored, although the estimate above counts four of them: the
    // page left out of the sample count is still part of the raw copy.
    EXPECT_EQ(fs::file_size(rig.BinPath()), binfile::kHeaderSize + 5u * 256u);
}

// The same job downloaded twice on the same day gets the same offered name
// (no extension): the save dialog adds ".bin" and asks before the second
// download replaces the first, whose .BIN is the run's only raw copy. No
// leaves it byte for byte and starts nothing; Yes replaces it.
TEST(DownloadDataDlg, TheSecondDownloadOfAJobAsksBeforeItReplacesTheFirst) {
    VornDialogRig rig;
    const std::string offered = rig.folder.File("VORNM017_PELQM242001_14-12-26_JOB02");
    const std::string bin = offered + ".bin";
    {
        // The inner scope ends these scripted services before the loop makes its own, so that each
        // round counts its own questions and save dialogs.
        ScopedScriptedUi ui;
        ui.QueuePath(offered);
        CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
        ASSERT_TRUE(dialog.ListJobs());
        dialog.OnDownload();
        ASSERT_TRUE(rig.Run(dialog));
        ASSERT_EQ(dialog.m_statusText, "Download Completed");
        EXPECT_TRUE(ui.RecordsOf(ScriptedUiServices::Kind::YesNo).empty()) << "a new name asks nothing";
    }
    const std::string first = ReadBytes(bin);
    ASSERT_EQ(first.size(), binfile::kHeaderSize + 5u * 256u);
    // The tool's memory reads otherwise now: a second download would differ.
    std::fill(rig.tool.pages.begin(), rig.tool.pages.end(), 0x5A);

    // No comes first because it must find the first download intact, and the Yes round then still
    // has that file to replace.
    for (const int answer : {int(UiServices::No), int(UiServices::Yes)}) {
        SCOPED_TRACE(answer == UiServices::No ? "No" : "Yes");
        ScopedScriptedUi ui;
        ui.QueuePath(offered);
        ui.QueueAnswer(answer);
        CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
        ASSERT_TRUE(dialog.ListJobs());
        dialog.OnDownload();
        const auto questions = ui.RecordsOf(ScriptedUiServices::Kind::YesNo);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, bin + " already exists.\nDo you want to replace it?");
        // After No the save dialog opens again, which makes two records. No second path is queued,
        // so the second one is cancelled and the loop goes on without a download.
        if (answer == UiServices::No) {
            // Back in the dialog, the operator cancels it.
            EXPECT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::SaveFile).size(), 2u);
            EXPECT_FALSE(dialog.Downloading());
            EXPECT_EQ(ReadBytes(bin), first);
            continue;
        }
        ASSERT_TRUE(rig.Run(dialog));
        EXPECT_EQ(dialog.m_statusText, "Download Completed");
        EXPECT_NE(ReadBytes(bin), first);
        // The extension is added once. A name completed before the question must not get another
        // .bin when the file is made.
        EXPECT_FALSE(fs::exists(bin + ".bin"));
    }
}

// On a fresh machine the well and output folders are unset: the save dialog
// starts in the last folder the user worked in, else at home, never at "/".
TEST(DownloadDataDlg, UnsetFoldersProposeTheWorkingFolderOnBothRoads) {
    const char* home = std::getenv("HOME");
    // Copied into a string before setenv runs, because the pointer from getenv may no longer be
    // valid once the environment changes.
    const std::string savedHome = home ? home : "";
    VornDialogRig vorn;
    ::setenv("HOME", vorn.folder.File("home").c_str(), 1);
    struct Case {
        std::string lastUserFolder;
        std::string expectedFolder;
    };
    // The first case has a last folder, which wins over home. The second has none, so the proposal
    // falls back to HOME, which points into the rig's temporary folder here.
    const Case cases[] = {{vorn.folder.File("last"), vorn.folder.File("last")},
                          {"", vorn.folder.File("home")}};
    for (const Case& c : cases) {
        ScopedScriptedUi ui;
        ui.QueuePath(""); // the operator cancels: only the proposal matters
        vorn.context.wellFolder.clear();
        vorn.context.lastUserFolder = c.lastUserFolder;
        CDownloadDataDlg vornDialog(vorn.host, vorn.tools, vorn.context);
        ASSERT_TRUE(vornDialog.ListJobs());
        vornDialog.OnDownload();

        DalkDialogRig dalk;
        ui.QueuePath("");
        dalk.context.outputFolder.clear();
        dalk.context.lastUserFolder = c.lastUserFolder;
        CDownloadDataDlg dalkDialog(dalk.host, dalk.tools, dalk.context);
        ASSERT_TRUE(dalkDialog.ListJobs());
        dalkDialog.OverwriteConnectionTime(Dec15());
        dalkDialog.OnDownload();

        // Both dialogs ask through the same scripted services, so the records stand in the order
        // of the calls: VORN-M first, then DALK.
        const auto saves = ui.RecordsOf(ScriptedUiServices::Kind::SaveFile);
        ASSERT_EQ(saves.size(), 2u);
        EXPECT_EQ(saves[0].text, c.expectedFolder + "/VORNM017_PELQM242001_14-12-26_JOB02");
        EXPECT_EQ(saves[1].text, c.expectedFolder + "/HURB__FENQ_15-12-26_JOB02");
        EXPECT_FALSE(vornDialog.Downloading());
        EXPECT_FALSE(dalkDialog.Downloading());
    }
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// The success box covers the dialog: what the dialog shows behind it must
// already be the finished download, on both roads.
TEST(DownloadDataDlg, TheBarIsFullBeforeTheSuccessBox) {
    // A copy of what the dialog held at the moment the completion message was posted. Checking the
    // dialog after Run would not show whether the bar was filled before or after the box.
    struct Seen {
        bool boxed = false;
        DownloadProgress progress;
        std::string status;
    };
    const auto watch = [](fakedl::RecordingSink& sink, CDownloadDataDlg& dialog, Seen& seen) {
        // The handler keeps references to the dialog and to seen, so both must live as long as
        // messages can still reach this sink.
        sink.onPost = [&dialog, &seen](const fakedl::Posted& p) {
            if (p.code != download::kCodeCompleted)
                return;
            seen.boxed = p.showBox;
            seen.progress = dialog.m_progress;
            seen.status = dialog.m_statusText;
        };
    };
    // The rig is a template parameter because the two rigs share no base class. They need only the
    // same host, tools and context members and a Run method.
    const auto checkBarAtEnd = [&watch](auto& rig, const std::string& savePath, const char* bar) {
        ScopedScriptedUi ui;
        ui.QueuePath(savePath);
        CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
        Seen seen;
        watch(rig.host.sink, dialog, seen);
        ASSERT_TRUE(dialog.ListJobs());
        dialog.OnDownload();
        ASSERT_TRUE(rig.Run(dialog));
        ASSERT_TRUE(seen.boxed);
        EXPECT_EQ(seen.status, "Download Completed");
        // An empty range would make the next check true with no progress at all, for position and
        // high would both be 0.
        EXPECT_GT(seen.progress.high, seen.progress.low);
        EXPECT_EQ(seen.progress.position, seen.progress.high) << bar;
    };
    {
        DalkDialogRig rig;
        checkBarAtEnd(rig, rig.DataPath(), "DALK bar");
    }
    {
        VornDialogRig rig;
        checkBarAtEnd(rig, rig.BinPath(), "VORN-M bar");
    }
}

TEST(DownloadDataDlg, VornMCancelDeletesThePartialFile) {
    VornDialogRig rig;
    ScopedScriptedUi ui;
    ui.QueuePath(rig.BinPath());
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    ASSERT_TRUE(dialog.ListJobs());
    dialog.OnDownload();
    // Three steps stop well inside the transfer. The result is ignored because Run returns false
    // for a download that is still going, and the next line checks just that.
    rig.Run(dialog, 3);
    ASSERT_TRUE(dialog.Downloading());
    dialog.OnDownload(); // the button reads "Cancel"
    EXPECT_EQ(dialog.m_statusText, "Canceled");
    EXPECT_FALSE(fs::exists(rig.BinPath()));
}

// The whole road with windows: the calibration questions of Download Data,
// then the dialog, its Download... button and its timer, to the files.
TEST(DownloadDataDlgWindow, FromTheCalibrationQuestionsToDownloadCompleted) {
    transfertest::EnsureQtApplication();
    DalkDialogRig rig;
    ScopedScriptedUi ui;
    const std::string cal = rig.folder.File("gauge.cal");
    {
        TextFileWriter file;
        ASSERT_TRUE(file.Open(cal));
        std::string text = "&PRESSURE_COEFFICIENTS\n";
        // The coefficients are 1.5 to 20.5, all different, so the later check that number 0 is 1.5
        // would notice a shifted list.
        for (int i = 0; i < 20; ++i)
            text += std::to_string(i + 1) + ".5\n";
        text += "&TEMP_COEFFICIENTS\n1 2 3 4\n&AUXILIAR_COEFFICIENTS\n1 2 3 4 5 6\n&END\n";
        ASSERT_TRUE(file.Write(text));
        ASSERT_TRUE(file.Close());
    }
    // This path answers the calibration question. The path for the save dialog is queued later,
    // after the preparation has used this one.
    ui.QueuePath(cal);
    std::string calibrations = rig.folder.File("");
    CalibrationPreparation preparation(rig.host.sink, calibrations);
    preparation.m_runModal = [&rig](DialogObject& dialog) { return rig.Answer(dialog); };
    CalibrationPreparation::DownloadState state;
    state.linkOpen = true;
    state.interfaceMode = 1;
    state.firstJobEndBlock = rig.host.dalkJobs[0].endBlock;
    for (int e = 0; e < rig.tools.m_stringToolCount; ++e)
        state.stringAddresses.push_back(rig.tools.m_stringTools[size_t(e)]->m_address);
    state.modules = {rig.tools.m_hurb, rig.tools.m_fenq, rig.tools.m_nibr};
    // The preparation works on the encoded header and writes the calibration into it. The image is
    // decoded back into the host's tool info, which is how the gain and the coefficients reach the
    // download.
    auto image = rig.host.toolInfo.Encode();
    const auto start = preparation.OnDownloadData(state, image);
    ASSERT_TRUE(start.openDownloadDialog);
    ASSERT_TRUE(BinFileHeader::Decode(image, rig.host.toolInfo).Ok());
    EXPECT_EQ(rig.host.toolInfo.dalk.fenqGainTimes1000, 1000);
    EXPECT_DOUBLE_EQ(rig.host.toolInfo.dalk.HurbCoefficient(0), 1.5);

    ui.QueuePath(rig.DataPath());
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    dialog.m_vornCPresent = start.vornCFlag.value_or(false);
    std::vector<std::string> statuses;
    // Queued before DoModal, which blocks until the window closes. The captured locals therefore
    // outlive the callback.
    transfertest::WhenShown([&](QDialog& window) {
        auto* download = window.findChild<QPushButton*>("download");
        ASSERT_NE(download, nullptr);
        download->click();
        auto* poll = new QTimer(&window);
        // The button pointer is captured by value because it is a local of the outer callback,
        // which has returned by the time the timer fires. The timer belongs to the window and goes
        // with it.
        QObject::connect(poll, &QTimer::timeout, &window, [&, download] {
            statuses.push_back(dialog.m_statusText);
            // Not downloading is also true before the start, so a status text is required as well
            // to recognise the end.
            if (!dialog.Downloading() && !dialog.m_statusText.empty()) {
                EXPECT_EQ(download->text().toStdString(), "Download...");
                window.findChild<QPushButton*>("exit")->click();
            }
        });
        poll->start(2);
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(dialog.m_statusText, "Download Completed");
    EXPECT_EQ(rig.asked, (std::vector<std::string>{"FENQ Calibration", "Channel Selection"}));
    EXPECT_TRUE(fs::exists(rig.BinPath()));
    EXPECT_TRUE(fs::exists(rig.DataPath()));
    // The header is read back from the file on disk, so this covers the whole way of the
    // calibration from the question to the .BIN. The job's range is stored with an exclusive end,
    // 2 to 6 for blocks 2 to 5.
    BinFileHeader written;
    std::ifstream in(rig.BinPath(), std::ios::binary);
    const Bytes bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_TRUE(BinFileHeader::Decode(bytes, written, bytes.size()).Ok());
    EXPECT_EQ(written.dalk.fenqGainTimes1000, 1000);
    EXPECT_EQ(written.dalk.firstBlock, 2);
    EXPECT_EQ(written.dalk.endBlock, 6);
}

TEST(DownloadDataDlgWindow, TheBarReadsFullWhenTheSuccessBoxShows) {
    transfertest::EnsureQtApplication();
    DalkDialogRig rig;
    ScopedScriptedUi ui;
    ui.QueuePath(rig.DataPath());
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    QProgressBar* bar = nullptr;
    // The start values differ on purpose: if the completion message never comes, -1 does not equal
    // 0 and the test fails.
    int atBox = -1, maximum = 0;
    rig.host.sink.onPost = [&](const fakedl::Posted& p) {
        if (p.code == download::kCodeCompleted && bar) {
            // Read from the widget and not from m_progress, since the progress may be complete
            // while the bar has not been updated yet.
            atBox = bar->value();
            maximum = bar->maximum();
        }
    };
    transfertest::WhenShown([&](QDialog& window) {
        bar = window.findChild<QProgressBar*>();
        window.findChild<QPushButton*>("download")->click();
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, &window, [&] {
            if (!dialog.Downloading() && !dialog.m_statusText.empty())
                window.findChild<QPushButton*>("exit")->click();
        });
        poll->start(2);
    });
    dialog.DoModal();
    ASSERT_EQ(dialog.m_statusText, "Download Completed");
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(maximum, 0);
    EXPECT_EQ(atBox, maximum);
}

TEST(DownloadDataDlgWindow, ExitDuringTheTransferIsCancel) {
    transfertest::EnsureQtApplication();
    DalkDialogRig rig;
    ScopedScriptedUi ui;
    ui.QueuePath(rig.DataPath());
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    bool sawRunning = false;
    transfertest::WhenShown([&](QDialog& window) {
        window.findChild<QPushButton*>("download")->click();
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, &window, [&] {
            if (dialog.Downloading()) {
                sawRunning = true;
                // This one click has to cancel the transfer and close the window. Once Downloading
                // is false the timer clicks no more, and DoModal returns only when the window is
                // closed.
                window.findChild<QPushButton*>("exit")->click();
            }
        });
        // An interval of 0 fires whenever the event loop is free, which gives the best chance to
        // catch the transfer while it runs.
        poll->start(0);
    });
    dialog.DoModal();
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(dialog.m_statusText, "Canceled");
    EXPECT_FALSE(fs::exists(rig.BinPath()));
    EXPECT_FALSE(fs::exists(rig.DataPath()));
}

TEST(DownloadDataDlgWindow, BothRoadsShowTheirTextsWhole) {
    transfertest::EnsureQtApplication();
    ScopedScriptedUi ui;
    const auto check = [](CDownloadDataDlg& dialog, const char* name) {
        const QStringList cut = textsshown::OpenAndFindCutTexts(dialog, name);
        EXPECT_TRUE(cut.isEmpty()) << name << ":\n" << cut.join('\n').toStdString();
    };
    DalkDialogRig dalk;
    CDownloadDataDlg dalkDialog(dalk.host, dalk.tools, dalk.context);
    check(dalkDialog, "DownloadData");
    VornDialogRig vornM(4);
    CDownloadDataDlg vornMDialog(vornM.host, vornM.tools, vornM.context);
    check(vornMDialog, "DownloadDataVornM");
}

} // namespace
