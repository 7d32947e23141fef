/*
 * Drives the recalibration handlers of CASCIIGenDlg against generated job files and checks both
 * the tool objects in memory and the bytes on disk. A test writes a job, lets the dialog read it,
 * queues the operator's file choice and answers, and then calls the handler. AnsweringHost routes
 * the dialog's messages into AnsweringSink, which records them and supplies the answers. Answers
 * and paths must be queued before the handler runs, because it asks for them while running. Where
 * a test opens several jobs, OnCancel comes before the next Open.
 */
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/toolmodel/ToolTestSupport.h"
#include "tests/transfer/FakeDownloadTool.h"

#include "platform/Bytes.h"
#include "platform/ScriptedUiServices.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNM.h"
#include "transfer/ASCIIGenDlg.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using bingen::Bytes;

// The messages as the operator answers them: questions take the queued
// answers in turn (1 Yes, 0 No).
class AnsweringSink : public fakedl::RecordingSink {
public:
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override {
        RecordingSink::AddMessage(code, kind, stringId, extraText, toWindow, toLog, showBox, caption);
        // A question with no answer queued gets 0, the same as No, so a forgotten answer cannot
        // count as consent to a write.
        if (kind != MessageKind::QUESTION || answers.empty())
            return 0;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<int> Questions() const {
        std::vector<int> codes;
        for (const auto& p : posted)
            if (p.kind == MessageKind::QUESTION)
                codes.push_back(p.code);
        return codes;
    }
    std::deque<int> answers;
};

class AnsweringHost : public fakedl::FakeHost {
public:
    using FakeHost::FakeHost;
    // Handing out the answering sink here is what makes the dialog's questions reach the queued
    // answers.
    MessageSink& Messages() override { return answering; }
    AnsweringSink answering;
};

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads the table with a tool of its own, so the expected length does not come from the dialog
// under test.
size_t FixtureTableLength(const char* name) {
    xVORNM tool;
    EXPECT_TRUE(tool.ReadCalibrationFile(OpenToolData(name)).Ok());
    return tool.m_calBlock.size();
}

// The dialog holds on to the host it is built with, so m_host is declared before m_dlg. Members
// are destroyed in reverse order: the dialog goes first and the folder, declared at the top,
// outlives both.
class ASCIIGenRecalibrationTest : public ::testing::Test {
protected:
    // Puts the bytes on disk and hands the dialog an open stream, then returns whether it could
    // read the job. The bytes must be at least 64 long, since byte 63 gives the file kind.
    // m_binFile is overwritten without being closed, so a dialog that still has a job open needs
    // OnCancel first.
    bool Open(const Bytes& bytes) {
        m_path = m_folder.File("job.BIN");
        EXPECT_TRUE(bingen::WriteFile(m_path, bytes));
        m_dlg.m_binFile = std::fopen(m_path.c_str(), "rb+");
        m_dlg.m_binKind = bytes[63];
        m_dlg.m_binTitle = "job.BIN";
        m_dlg.m_binPath = m_path;
        return m_dlg.ReadBinFile();
    }

    AnsweringSink& Sink() { return m_host.answering; }

    TempDir m_folder;
    ScopedScriptedUi m_ui;
    AnsweringHost m_host{1};
    CASCIIGenDlg m_dlg{m_host};
    std::string m_path;
};

Bytes FenqFile() {
    bingen::DalkJob job;
    // The tool sizes 5 and 4 add up to the record size of 9 used below. The stored gain of 1000
    // thousandths is the 1.0 the dialog must offer.
    job.header = bingen::DalkHeader({{0xD2, 5}, {0xFF, 4}});
    job.header.dalk.fenqGainTimes1000 = 1000;
    job.records = bingen::Records(8, 9);
    return bingen::Generate(job);
}

TEST_F(ASCIIGenRecalibrationTest, FenqValuesGoToTheToolAndToTheFileOnlyOnYes) {
    struct Case {
        const char* what;
        bool ok;
        int answer;
        bool written;
    };
    const Case cases[] = {{"Yes", true, 1, true}, {"No", true, 0, false}, {"Cancel", false, 1, false}};
    for (const Case& c : cases) {
        const Bytes original = FenqFile();
        ASSERT_TRUE(Open(original)) << c.what;
        m_dlg.m_runFenqDialog = [&c](double& gain, int16_t& countOffset) {
            EXPECT_DOUBLE_EQ(gain, 1.0);
            gain = 1.2345;
            countOffset = -150;
            return c.ok;
        };
        // Messages posted while the file was being opened must not count as questions of the
        // handler.
        Sink().posted.clear();
        Sink().answers = {c.answer};
        m_dlg.OnFenqCal();

        // Cancel has a Yes waiting in the queue, yet no question may be asked. After No the
        // question was asked and the tool has the new values, but the file stays as it was.
        EXPECT_EQ(Sink().Questions(), c.ok ? std::vector<int>{313} : std::vector<int>{}) << c.what;
        EXPECT_DOUBLE_EQ(m_dlg.m_toolString.m_fenq->m_gain, c.ok ? 1.2345 : 1.0) << c.what;
        EXPECT_EQ(m_dlg.m_toolString.m_fenq->m_countOffset, c.ok ? -150 : 0) << c.what;
        Bytes expected = original;
        if (c.written) {
            // The gain is stored in thousandths as a little-endian 16-bit integer: 1.2345 is cut
            // to 1234, or 0x04D2, giving D2 04. The count offset follows, -150 being 0xFF6A. The
            // file thus holds 1.234 while the tool keeps 1.2345.
            const uint8_t patch[] = {0xD2, 0x04, 0x6A, 0xFF};
            std::copy(std::begin(patch), std::end(patch), expected.begin() + 306);
        }
        // Read while the dialog still has the job open, so the new bytes must already have reached
        // the disk.
        EXPECT_EQ(ReadAll(m_path), expected) << c.what;
        m_dlg.OnCancel();
    }
}

bingen::DalkJob VornBJob() {
    bingen::DalkJob job;
    job.header = bingen::DalkHeader({{0xE0, 8}, {0xE1, 8}, {0xE2, 8}, {0xFF, 4}}, 10);
    job.gyroBlock.assign(10, 1.0);
    job.records = bingen::Records(6, 28);
    return job;
}

TEST_F(ASCIIGenRecalibrationTest, VornBTableFillsTheRegionOrIsRefusedWhenTooLong) {
    std::filesystem::create_directory(m_folder.File("tables"));
    const std::string sct = m_folder.File("tables/vornb.sct");
    std::filesystem::copy_file(ToolDataPath("vornb.sct"), sct);

    // Read once to learn the table's length, which decides the regions below.
    bingen::DalkJob job = VornBJob();
    ASSERT_TRUE(Open(bingen::Generate(job)));
    m_ui.QueuePath(sct);
    // Answering No leaves the file alone, but the tool still takes the table, which is how its
    // length is learned.
    Sink().answers = {0};
    m_dlg.OnVornBCal();
    const size_t n = m_dlg.m_toolString.m_vornB->m_calBlock.size();
    ASSERT_GT(n, 0u);
    // The first case needs a table that fits 4000 bytes, which is 500 doubles. More than 11
    // entries keep the second region, 8 * (n - 1) bytes, larger than the job's own 10 doubles.
    ASSERT_LE(n, 500u);
    ASSERT_GT(n, 11u);
    EXPECT_EQ(m_dlg.m_calibrationsFolder, m_folder.File("tables"));
    m_dlg.OnCancel();

    struct Case {
        const char* what;
        size_t regionBytes;
        bool fits;
    };
    const Case cases[] = {{"fits", 4000, true}, {"one double too long", 8 * (n - 1), false}};
    for (const Case& c : cases) {
        // With n = 100, for example, the short region has 792 bytes and holds 99 doubles, one
        // fewer than the table.
        job.header.dalk.gyroRegionSize = uint16_t(c.regionBytes);
        const Bytes original = bingen::Generate(job);
        ASSERT_TRUE(Open(original)) << c.what;
        Sink().posted.clear();
        m_ui.QueuePath(sct);
        Sink().answers = {1};
        m_dlg.OnVornBCal();

        const std::vector<double>& block = m_dlg.m_toolString.m_vornB->m_calBlock;
        // The tool keeps the whole table even when the file refuses it.
        ASSERT_EQ(block.size(), n) << c.what;
        const Bytes after = ReadAll(m_path);
        ASSERT_EQ(after.size(), original.size()) << c.what;
        // The sample records behind the region are never touched.
        const size_t records = 320 + c.regionBytes;
        EXPECT_TRUE(std::equal(after.begin() + std::ptrdiff_t(records), after.end(),
                               original.begin() + std::ptrdiff_t(records)))
            << c.what;
        if (!c.fits) {
            EXPECT_EQ(after, original) << c.what;
            ASSERT_FALSE(Sink().posted.empty());
            EXPECT_EQ(Sink().posted.back().kind, MessageKind::ERROR) << c.what;
            m_dlg.OnCancel();
            continue;
        }
        EXPECT_EQ(bytes::S16LE(&after[310]), int16_t(n));
        // The expected region is the table followed by zeros up to byte 4000, so nothing of the
        // earlier block may remain behind a shorter table.
        Bytes region(4000, 0);
        for (size_t i = 0; i < n; ++i)
            bingen::PutDoubleLE(&region[8 * i], block[i]);
        EXPECT_TRUE(std::equal(region.begin(), region.end(), after.begin() + 320));
        m_dlg.OnCancel();
    }
}

TEST_F(ASCIIGenRecalibrationTest, CancelledTableDialogAsksNothingAndChangesNothing) {
    const bingen::DalkJob job = VornBJob();
    const Bytes original = bingen::Generate(job);
    ASSERT_TRUE(Open(original));
    const std::vector<double> block = m_dlg.m_toolString.m_vornB->m_calBlock;
    Sink().posted.clear();
    m_dlg.OnVornBCal(); // no path queued: the operator cancels
    EXPECT_TRUE(Sink().posted.empty());
    EXPECT_EQ(m_dlg.m_toolString.m_vornB->m_calBlock, block);
    EXPECT_EQ(ReadAll(m_path), original);
}

TEST_F(ASCIIGenRecalibrationTest, LongerVornMTableRebuildsTheFileAndRescansItsItems) {
    const size_t n = FixtureTableLength("vornm.sct");
    ASSERT_GT(n, 1u);
    bingen::VornMJob job;
    job.header = bingen::VornMHeader();
    job.info = bingen::InfoPayload(64);
    job.info[29] = 30;
    // One value fewer than the fixture table, so the new table exceeds its item by a single 4-byte
    // float and the file has to be rebuilt.
    job.calibration.assign(n - 1, 0.25f);
    job.samples = bingen::Records(10, binfile::kVornMRecordSize);
    const Bytes original = bingen::Generate(job);
    ASSERT_TRUE(Open(original));
    ASSERT_GE(m_dlg.m_recordCount, 2);
    ASSERT_EQ(m_dlg.m_recordIds[1], 481);
    const int oldLength = m_dlg.m_recordLengths[1];

    m_ui.QueuePath(ToolDataPath("vornm.sct"));
    Sink().answers = {1};
    m_dlg.OnVornCCal();

    EXPECT_EQ(Sink().Questions(), std::vector<int>{314});
    // Nothing but the job is left in its folder.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".vardex-", 0), std::string::npos) << entry.path();
    // A rebuild sets byte 28 to 0xC1 and makes the file longer by exactly the one added float.
    const Bytes after = ReadAll(m_path);
    ASSERT_GT(after.size(), 28u);
    EXPECT_EQ(after[28], 0xC1);
    EXPECT_EQ(after.size(), original.size() + 4);
    // The dialog works on the new file: its items as they lie now.
    ASSERT_NE(m_dlg.m_binFile, nullptr);
    // Item 1 is the calibration item. Its new length shows that the dialog scanned the items again
    // and did not keep the positions and lengths of the old file.
    EXPECT_EQ(m_dlg.m_recordIds[1], 481);
    EXPECT_EQ(m_dlg.m_recordLengths[1], oldLength + 4);
    EXPECT_EQ(m_dlg.m_recordLengths[1], int(4 * n + 4));
    EXPECT_TRUE(m_dlg.m_endItemFound);
    // The summary follows the new table.
    EXPECT_EQ(m_dlg.m_headerText.find("Calibration Date:   /00/"), std::string::npos);

    // Read from scratch, the rebuilt file is a good one.
    m_dlg.OnCancel();
    // Repeats the steps of Open without writing the bytes again, so the dialog reads what the
    // rebuild left on disk.
    m_dlg.m_binFile = std::fopen(m_path.c_str(), "rb+");
    m_dlg.m_binKind = after[63];
    EXPECT_TRUE(m_dlg.ReadBinFile());
    EXPECT_EQ(m_dlg.m_toolString.m_vornM->m_calBlock.size(), n);
}

} // namespace
