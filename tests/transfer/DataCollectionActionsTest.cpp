/*
 * Calls the data collection dialog's actions directly, on a fake host and a temporary folder, and
 * checks the files written, the codes posted and the changed mark of the grid. A test opens a
 * mode, fills grid rows and calls the action. OnMergeFiles does different work by mode: station
 * files in 0, pass files in 1, depth synchronisation in 2 and the gradient file in 3. Opening a
 * mode clears the messages, so the codes compared belong to the action alone. One test goes
 * through the real Qt window instead.
 */
#include "tests/support/StoredUnits.h"
#include "transfer/DataCollectionDlg.h"

#include "tests/support/LasJsCheck.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/TimeDataFixtures.h"

#include "datafiles/DataFileRecord.h"
#include "platform/Numbers.h"
#include "platform/OutputFileFaults.h"
#include "platform/ScriptedUiServices.h"
#include "platform/TextFile.h"
#include "platform/VerificationCode.h"
#include "res/StringIds.h"
#include "tests/platform/TempDir.h"
#include "tests/transfer/CollectionHost.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/MergeFixtures.h"

#include <QCoreApplication>
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace datacollectionactionstest {

namespace {

using mergefix::Profile;

using ActionsHost = mergefix::CollectionHost;

class DataCollectionActionsTest : public ::testing::Test {
protected:
    // Points the host at the temporary folder and writes the time data file. The depth file gets
    // only a path, so it does not turn up in the folder listing.
    void SetUp() override {
        m_host.programFolder = m_dir.Path();
        m_host.dataFolder = m_dir.Path();
        m_host.SetUpLogs().Time().filePath = m_dir.File("JOB1.LAS");
        m_host.SetUpLogs().Depth().filePath = m_dir.File("DEPTH.LAS");
        WriteBytes(m_host.logs.Time().filePath, timedata::LasFile());
        // Both hooks answer at once, so no test waits for a user; the second one counts how often
        // the sensor offsets were offered.
        m_dlg.m_runToolStringManager = [](CToolManager&) { return int(DialogObject::IdCancel); };
        m_dlg.m_confirmSensorOffsets = [this](CDepthShifter&) { ++m_confirmations; };
    }
    // Opens the mode as the window does; what the opening logs is left out.
    void Open(int mode) {
        // The mode has to be set before InitCollection, which opens the collection for it. A
        // failed assertion leaves only this helper, so the test itself would carry on.
        m_dlg.m_mode = mode;
        ASSERT_TRUE(m_dlg.InitCollection());
        m_host.sink.posted.clear();
    }
    // Fills a row from its first column on. Row 0 holds the titles, so data starts at row 1.
    void SetRow(int row, const std::vector<std::string>& cells) {
        for (size_t c = 0; c < cells.size(); ++c)
            m_dlg.m_table.SetCell(row, int(c), cells[c]);
        m_dlg.CompactGrid();
    }
    // Sorted, because a directory is listed in no defined order and the tests compare the whole
    // list.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The dialog takes the host, so it is declared after it and destroyed before it.
    TempDir m_dir;
    ActionsHost m_host;
    CDataCollectionDlg m_dlg{m_host};
    int m_confirmations = 0;
};

// Detects the passes in the time data, merges them and checks the result three ways: the
// verification code, the curves as lasjs reads them and the state the dialog keeps.
TEST_F(DataCollectionActionsTest, MergeFilesTurnsTheDetectedPassesIntoVerifiedPassFiles) {
    Open(1);
    m_dlg.AddPassIntervals();
    ASSERT_EQ(m_dlg.m_table.Rows(), 4); // titles, two passes, the entry row
    m_dlg.m_stepIndex = 6;              // 1 m
    m_dlg.m_tableChanged = 1;
    m_dlg.OnMergeFiles();

    // 507 comes once for each file made, and 508 closes the run.
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{507, 507, 508}));
    EXPECT_EQ(m_dlg.m_lastPassDownFile, m_dir.File("JOB1_PASS_DOWN_1.LAS"));
    EXPECT_EQ(m_dlg.m_lastPassUpFile, m_dir.File("JOB1_PASS_UP_1.LAS"));
    EXPECT_EQ(Files(), (std::vector<std::string>{"JOB1.LAS", "JOB1_PASS_DOWN_1.LAS", "JOB1_PASS_UP_1.LAS"}));
    for (const std::string& path : {m_dlg.m_lastPassDownFile, m_dlg.m_lastPassUpFile}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);
        const lasjs::Reading las = lasjs::Read(path);
        ASSERT_TRUE(las.ok) << las.error;
        ASSERT_GE(las.curves.size(), 7u);
        EXPECT_EQ(las.curves[0].mnemonic, "DEPT");
        EXPECT_GT(las.rows.size(), 40u);
        lasjs::ExpectLasJsReadsAsWritten(path);
    }
    // The LAS data's sensor offsets were offered once; the step is kept.
    EXPECT_EQ(m_confirmations, 1);
    // The chosen step goes into the host's parameters, where it outlives the dialog. The changed
    // mark is cleared because both files were made.
    EXPECT_EQ(m_host.parameters[5], 6);
    EXPECT_EQ(m_dlg.m_tableChanged, 0);
}

// A run in which a file could not be made ends in the count of failures,
// not in "completed", and the grid stays marked as changed, so that closing
// still asks before its intervals go.
TEST_F(DataCollectionActionsTest, RunsWithFailedFilesSaySoAndKeepTheGridMarkedChanged) {
    Open(1);
    m_dlg.AddPassIntervals();
    m_dlg.m_stepIndex = 6;
    m_dlg.m_tableChanged = 1;
    {
        // The up pass meets an I/O error where the disk confirms it.
        const auto previous =
            outputfile::faults::Set([](outputfile::faults::Step step, const std::string& path) {
                // Only the up pass fails, and only at the sync step; returning 0 lets the step go
                // through. The down pass is made as usual, so the run ends mixed.
                return step == outputfile::faults::Step::Sync && path.find("_PASS_UP_") != std::string::npos
                           ? EIO
                           : 0;
            });
        m_dlg.OnMergeFiles();
        // The fault hook is shared by the whole program, so the earlier one has to be put back, or
        // later writes would meet the error too.
        outputfile::faults::Set(previous);
    }
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{507, 513, 508}));
    EXPECT_EQ(m_host.sink.posted.back().kind, MessageKind::ERROR);
    EXPECT_EQ(m_host.sink.posted.back().stringId, kSomeFilesNotMade);
    // The closing message keeps its code 508 but turns into an error that carries the count: one
    // failed file of two.
    EXPECT_EQ(m_host.sink.posted.back().text, "1 of 2");
    EXPECT_EQ(m_dlg.m_tableChanged, 1);

    Open(0);
    SetRow(1, {"0.00", "30.00"});
    SetRow(2, {"30.00", "60.00"});
    m_dlg.m_tableChanged = 1;
    // The path is changed after the mode is open, so only the run itself meets the missing file.
    // Both intervals then fail with 504, and the closing 506 reports 2 of 2.
    m_host.SetUpLogs().Time().filePath = m_dir.File("gone.LAS");
    m_dlg.OnMergeFiles();
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{504, 504, 506}));
    EXPECT_EQ(m_host.sink.posted.back().stringId, kSomeFilesNotMade);
    EXPECT_EQ(m_host.sink.posted.back().text, "2 of 2");
    EXPECT_EQ(m_dlg.m_tableChanged, 1);
}

TEST_F(DataCollectionActionsTest, MergeFilesAddsTheDensityColumnWhenAsked) {
    Open(1);
    // The second and fourth cells rise from 101.000 to 159.000 between the times 10.00 and 590.00,
    // and the run writes this as a down pass.
    SetRow(1, {"10.00", "101.000", "590.00", "159.000"});
    m_dlg.m_stepIndex = 6;
    m_dlg.m_addChannel = 1;
    m_dlg.m_densityFilter = 2.0f;
    m_dlg.OnMergeFiles();
    const std::string path = m_dir.File("JOB1_PASS_DOWN_1.LAS");
    ASSERT_EQ(verification::Validate(path), verification::Validation::Valid);
    const lasjs::Reading las = lasjs::Read(path);
    ASSERT_TRUE(las.ok) << las.error;
    EXPECT_EQ(las.curves.back().mnemonic, "WDENS");
    // Fresh water: about 1 g/cc in the middle of the pass.
    EXPECT_NEAR(las.rows[las.rows.size() / 2].back(), 1.0, 0.05);
    EXPECT_EQ(m_host.parameters[19], 1);
    // The filter is kept as a whole number of thousandths, so 2.0 becomes 2000.
    EXPECT_EQ(m_host.parameters[18], 2000);
}

TEST_F(DataCollectionActionsTest, GenerateFilesWritesOneStationFilePerInterval) {
    Open(0);
    // Number 1 is already taken, so the two intervals have to get 2 and 3.
    WriteBytes(m_dir.File("JOB1_STATION_1.LAS"), "taken");
    SetRow(1, {"0.00", "30.00"});
    SetRow(2, {"30.00", "60.00"});
    m_dlg.m_tableChanged = 1;
    m_dlg.OnMergeFiles();
    // One 505 for each station file, then 506 for the run.
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{505, 505, 506}));
    for (const char* name : {"JOB1_STATION_2.LAS", "JOB1_STATION_3.LAS"}) {
        SCOPED_TRACE(name);
        const lasjs::Reading las = lasjs::Read(m_dir.File(name));
        ASSERT_TRUE(las.ok) << las.error;
        EXPECT_FALSE(las.rows.empty());
    }
    EXPECT_EQ(m_dlg.m_tableChanged, 0);
}

// Tries missing and complete references on one dialog. The offset is the data time minus the depth
// time: 100 - 130 = -30 s.
TEST_F(DataCollectionActionsTest, SynchronizeMovesTheDepthRecordOntoTheDataReference) {
    Open(2);
    struct Case {
        const char* data;
        const char* depth;
        std::vector<int> codes;
        float offset;
    } cases[] = {
        {"", "130.00", {509}, 0.0f},
        {"100.00", "", {510}, 0.0f},
        // Text that does not read as a time counts as empty.
        {"100.00", "abc", {510}, 0.0f},
        {"100.00", "130.00", {}, -30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data) + "/" + c.depth);
        // The cases share the dialog and the host, so messages, offset and changed mark are reset
        // before each one.
        m_host.sink.posted.clear();
        m_host.SetUpLogs().Depth().record.timeOffset = 0.0f;
        m_dlg.m_tableChanged = 0;
        m_dlg.m_table.SetCell(1, 0, c.data);
        m_dlg.m_table.SetCell(1, 1, c.depth);
        m_dlg.OnMergeFiles();
        EXPECT_EQ(m_host.sink.Codes(), c.codes);
        EXPECT_FLOAT_EQ(m_host.logs.DepthRecord().timeOffset, c.offset);
        // Only a synchronisation that took place marks the grid as changed; a refused one leaves
        // it as it was.
        EXPECT_EQ(m_dlg.m_tableChanged, c.codes.empty() ? 1 : 0);
    }
    // After the move the depth reference is shown at its new time, 130 - 30 = 100, so it now
    // agrees with the data reference.
    EXPECT_EQ(m_dlg.m_table.Cell(1, 1), "     100.00");
    // Counted over all four cases, so the three refused ones did not synchronise anything.
    EXPECT_EQ(m_host.synchronisations.count, 1);
}

TEST_F(DataCollectionActionsTest, ExportAsciiWritesTheGradientFileOfThePoints) {
    ScriptedUiServices ui;
    // The scripted answers are set globally while the object is local, so SetUi(nullptr) has to
    // follow before the test ends.
    SetUi(&ui);
    Open(3);
    SetRow(1, {"100.00", "1000.000", "100.0", "50.00"});
    SetRow(2, {"200.00", "1010.000", "101.0", "51.00"});
    const std::string path = m_dir.File("points_Gradient.LAS");
    // Queued before the action, which takes this path as the answer to its question for a file
    // name.
    ui.QueuePath(path);
    m_dlg.m_tableChanged = 1;
    m_dlg.OnMergeFiles();
    SetUi(nullptr);
    EXPECT_EQ(m_host.sink.Codes(), std::vector<int>{507});
    const std::string text = ReadBytes(path);
    EXPECT_EQ(text.rfind("Vardex QDX V3.0.3 - Gradient File\r\n", 0), 0u);
    EXPECT_NE(text.find(" Depth File:" + m_host.logs.Depth().filePath + "\r\n"), std::string::npos);
    // The gradient is (101.0 - 100.0) / (1010 - 1000) = 0.100 for each metre; times 10.1972 that
    // gives the 1.020 g/cc in front of it.
    EXPECT_NE(text.find("         1.020         0.100\r\n"), std::string::npos) << text;
    EXPECT_EQ(m_dlg.m_tableChanged, 0);
}

// Builds a depth record and a pressure record of the same stations, 137 s apart, and expects the
// automatic match to find that lag.
TEST_F(DataCollectionActionsTest, AutoSynchAddsThePressureLagToTheDepthOffset) {
    // Stations of irregular length, whose match with themselves is sharp;
    // the tool's pressure follows the depth 137 s later.
    const auto stations = [](float t) {
        static const float kLevels[] = {50, 250, 100, 300, 150, 280, 60, 200};
        static const float kLength[] = {380, 420, 300, 510, 350, 460, 330, 400};
        float start = 0;
        // Walks along the stations, adding up their lengths until t falls into one. Together they
        // last 3150 s, so times below 3000 never reach the fallback after the loop.
        for (int i = 0; i < 8; ++i) {
            if (t < start + kLength[i])
                return kLevels[i];
            start += kLength[i];
        }
        return kLevels[7];
    };
    m_host.SetUpLogs().Depth().record = mergefix::DepthRecord(3000, stations);
    m_host.SetUpLogs().Time().record = mergefix::MakeRecord(3000, 2, [&](int row, int c) {
        const float t = 137.0f + float(row);
        // Column 0 is the time, starting at 137. The pressure is 1 plus the depth over 10.1972, so
        // 50 m gives about 5.90.
        return c == 0 ? t : 1.0f + stations(t - 137.0f) / 10.1972f;
    });
    m_host.SetUpLogs().Time().record.channelName[0] = "PRES";
    Open(2);

    // While points are being picked, the automatic match must leave the offset alone.
    m_dlg.m_pickingPoints = 1;
    m_dlg.OnAutoSynch();
    EXPECT_FLOAT_EQ(m_host.logs.DepthRecord().timeOffset, 0.0f);

    m_dlg.m_pickingPoints = 0;
    m_dlg.OnAutoSynch();
    EXPECT_FLOAT_EQ(m_host.logs.DepthRecord().timeOffset, 137.0f);
    EXPECT_EQ(m_dlg.m_tableChanged, 1);
    EXPECT_EQ(m_host.synchronisations.count, 1);

    // Without pressure or accelerometer: 147, nothing moves.
    m_host.SetUpLogs().Time().pressureChannel = -1;
    const float before = m_host.logs.DepthRecord().timeOffset;
    m_dlg.OnAutoSynch();
    EXPECT_EQ(m_host.sink.Codes(), std::vector<int>{147});
    EXPECT_FLOAT_EQ(m_host.logs.DepthRecord().timeOffset, before);
}

// Saves three times: with no offset, with a write that fails and with one that succeeds. Only the
// last may close the window.
TEST_F(DataCollectionActionsTest, SaveSynchDepthFileWritesOnlyAChangedOffsetThenCloses) {
    Open(2);
    m_dlg.m_tableChanged = 1;
    m_dlg.OnSaveSynchDepthFile();
    // With a zero offset nothing is written and 514 says so, yet the changed mark is cleared.
    EXPECT_EQ(m_host.sink.Codes(), std::vector<int>{514});
    EXPECT_EQ(m_host.synchWrites, 0);
    EXPECT_EQ(m_dlg.m_tableChanged, 0);

    // A failed write keeps the window open.
    m_host.SetUpLogs().Depth().record.timeOffset = -30.0f;
    m_host.synchWriteResult = false;
    m_dlg.OnSaveSynchDepthFile();
    EXPECT_EQ(m_host.synchWrites, 1);
    // Still empty after two saves, so neither the unchanged nor the failed one asked for the
    // window to close.
    EXPECT_TRUE(m_host.posted.empty());

    m_host.synchWriteResult = true;
    // Starts picking points, so that the next save also has to end the picking and restore the
    // button's text. The list is cleared afterwards to keep only what the save posts.
    m_dlg.OnCollectPoint();
    m_host.posted.clear();
    m_dlg.OnSaveSynchDepthFile();
    EXPECT_EQ(m_host.synchWrites, 2);
    EXPECT_EQ(m_dlg.m_pickingPoints, 0);
    EXPECT_EQ(m_dlg.m_collectButtonText, "Collect Point");
    EXPECT_EQ(m_host.posted, (std::vector<std::string>{"depth 113", "time 113", "frame 114"}));
}

TEST_F(DataCollectionActionsTest, TheMergeButtonOfTheWindowMergesAndMovesTheProgressBar) {
    // Qt needs its application object before the first widget is made.
    qttest::EnsureQtApplication();
    m_dlg.m_mode = 1;
    ASSERT_TRUE(m_dlg.Create(nullptr));
    m_dlg.AddPassIntervals();
    QDialog& window = *m_dlg.Window();
    window.findChild<QPushButton*>("mergeFiles")->click();
    // Handles the events still queued after the click before the results are looked at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("JOB1_PASS_DOWN_1.LAS")));
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("JOB1_PASS_UP_1.LAS")));
    const QProgressBar* progress = window.findChild<QProgressBar*>("progress");
    ASSERT_NE(progress, nullptr);
    // Without this check a bar that was never set up, with both numbers at 0, would pass the next
    // line.
    EXPECT_GT(progress->maximum(), 0);
    EXPECT_EQ(progress->value(), progress->maximum());
    m_dlg.DestroyWindow();
}

// Every combination of the seconds, minutes and hours bits, and none: the
// station, gradient and pass files all write the time unit the display
// units hold, in their words and in their numbers.
TEST_F(DataCollectionActionsTest, EveryFileWritesTheDisplayTimeUnit) {
    ScriptedUiServices ui;
    SetUi(&ui);
    // Returns the whole line around the first match, without its line end, or an empty string if
    // there is none. The line is cut at the carriage return, so the files are expected to end
    // lines with CR LF.
    const auto lineWith = [](const std::string& text, const std::string& part) {
        const size_t at = text.find(part);
        if (at == std::string::npos)
            return std::string();
        const size_t start = text.rfind('\n', at);
        const size_t begin = start == std::string::npos ? 0 : start + 1;
        return text.substr(begin, text.find('\r', begin) - begin);
    };
    for (const int32_t timeBits : testunits::EveryTimeMask()) {
        // Metres stay set throughout, so only the time unit changes between the rounds.
        const int32_t mask = timeBits | UNITS_METERS;
        SCOPED_TRACE(numbers::Format("mask 0x%x", unsigned(mask)));
        m_host.units = DisplayUnits::FromMask(mask);
        const TimeUnit& unit = m_host.units.time;
        const auto value = [&](int width, double seconds) {
            return numbers::Format("%*.*f", width, unit.decimals, seconds / double(unit.factor));
        };

        // Station file of 30 s to 60 s.
        Open(0);
        // The times go in as the grid would show them, since grid text is in the display unit; a
        // bare 30 would mean 30 hours under hours.
        SetRow(1, {m_dlg.FormatGridTime(30.0), m_dlg.FormatGridTime(60.0)});
        m_dlg.OnMergeFiles();
        const std::string station = ReadBytes(m_dir.File("JOB1_STATION_1.LAS"));
        EXPECT_EQ(lineWith(station, "ELTIM."), numbers::Format("ELTIM.%-24s: Sample Time", unit.word));
        EXPECT_EQ(lineWith(station, "#Station Time Offset:"),
                  "#Station Time Offset: " + value(2, 30.0) + " " + unit.word);
        // Skips to the line after the ~A heading, where the first data row begins with its time in
        // 12 characters.
        const std::string rows = station.substr(station.find('\n', station.find("~A ")) + 1);
        EXPECT_EQ(rows.substr(0, 12), value(12, 30.0));

        // Gradient file of two points.
        Open(3);
        SetRow(1, {m_dlg.FormatGridTime(100.0), "1000.000", "100.0", "50.00"});
        SetRow(2, {m_dlg.FormatGridTime(200.0), "1010.000", "101.0", "51.00"});
        ui.QueuePath(m_dir.File("points_Gradient.LAS"));
        m_dlg.OnMergeFiles();
        const std::string gradient = ReadBytes(m_dir.File("points_Gradient.LAS"));
        const std::string units = lineWith(gradient, "G/CC");
        // The label is right-aligned over the 14 characters of the time column, which is compared
        // with the first point below it.
        EXPECT_EQ(units.substr(0, 14), numbers::Format("%13s ", unit.label)) << units;
        const size_t firstPoint = gradient.find('\n', gradient.find("G/CC")) + 1;
        EXPECT_EQ(gradient.substr(firstPoint, 14), value(14, 100.0));

        // Pass files.
        Open(1);
        m_dlg.AddPassIntervals();
        m_dlg.m_stepIndex = 6;
        m_dlg.OnMergeFiles();
        const std::string pass = ReadBytes(m_dlg.m_lastPassDownFile);
        EXPECT_EQ(lineWith(pass, "ELTIM."),
                  numbers::Format("ELTIM.%-4s                    : Elapsed Time", unit.word));
        const std::string initial = lineWith(pass, "# Initial Time:");
        const std::string word = std::string(" ") + unit.word;
        ASSERT_GT(initial.size(), word.size());
        EXPECT_EQ(initial.substr(initial.size() - word.size()), word) << initial;
        const size_t point = initial.find('.');
        ASSERT_NE(point, std::string::npos) << initial;
        // Counts the digits between the decimal point and the next space: 12.50 followed by a
        // space gives 2.
        EXPECT_EQ(initial.find(' ', point) - point - 1, size_t(unit.decimals)) << initial;
        EXPECT_NE(lineWith(pass, "~A ").find(numbers::Format("%11s ", unit.word)), std::string::npos);

        // The next round expects number 1 again, and a station file left behind would push the new
        // one to 2. The source file has to stay, as the later rounds read it too.
        for (const std::string& name : Files())
            if (name != "JOB1.LAS")
                std::filesystem::remove(m_dir.File(name));
    }
    SetUi(nullptr);
}

} // namespace

} // namespace datacollectionactionstest
