/*
 * Runs the collection dialog against a fake application and checks the table, flags and messages
 * it leaves behind. The host holds a time file and a depth file of four samples, and its message
 * sink and view posts only record what reaches them. A test sets units, logs and offsets on the
 * host, opens a mode, simulates plot picks, grid clicks and picker answers, then compares the
 * trimmed grid text. In modes 0, 1 and 3 a first OnCollectPoint starts the picking and a second
 * ends it and tidies the rows. One test builds the real Qt window to check its geometry; most of
 * the others work on the dialog's state without creating it.
 */
#include "transfer/DataCollectionDlg.h"

#include "datafiles/DataFileRecord.h"
#include "platform/TaggedSections.h"
#include "res/StringIds.h"
#include "tests/platform/TempDir.h"
#include "tests/support/RecordFixtures.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "toolmodel/ToolType.h"
#include "toolmodel/UnitTables.h"

#include "tests/support/QtTestApplication.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

namespace datacollectiontest {

namespace {

// Times in the first column, then one column per channel.
void Fill(DataFileRecord& record, const std::vector<std::vector<float>>& rows,
          const std::vector<std::string>& names = {}, const std::vector<std::string>& units = {}) {
    testrecords::FillRows(record, rows);
    // The index counts channels, not columns: names[0] labels the second value of each row,
    // because the first is the time. A name without a unit gets an empty one, and with no names
    // the loop leaves the labels as FillRows set them.
    for (size_t c = 0; c < names.size(); ++c) {
        record.channelName[c] = names[c];
        record.channelUnit[c] = c < units.size() ? units[c] : "";
        // This width comes back in the channel table for the time file's channels, while Speed and
        // Tension appear there with 12 and 10 in spite of it.
        record.nameWidth[c] = 9;
    }
}

// Records a message through the base class first and then answers it, so a test finds the question
// in posted as well as its effect. Only a QUESTION gets the configured answer; other kinds return
// 0.
class AnsweringSink : public fakedl::RecordingSink {
public:
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override {
        RecordingSink::AddMessage(code, kind, stringId, extraText, toWindow, toLog, showBox, caption);
        return kind == MessageKind::QUESTION ? answer : 0;
    }
    // 0 plays the operator's No, so a test that does not set it declines the question; 1 lets an
    // exit go ahead.
    int answer = 0;
};

// The application with a time file (time, pressure, temperature) and a
// depth file (time, depth) on its plots.
class CollectionHost : public fakedl::FakeHost {
public:
    // Both files are sampled at 0, 10, 20 and 30 seconds and are linear, so expected values can be
    // worked out by hand: at time t the pressure is 100 + 10t, the temperature 20 + t and the
    // depth 50 + t. At 14 s that is 240 psia, 34 degC and 64 m.
    CollectionHost() : FakeHost(1) {
        QuietLogSetUp edit = SetUpLogs();
        Fill(edit.Time().record, {{0, 100, 20}, {10, 200, 30}, {20, 300, 40}, {30, 400, 50}},
             {"Press", "PT100"}, {"psia", "degC"});
        Fill(edit.Depth().record, {{0, 50}, {10, 60}, {20, 70}, {30, 80}}, {"Depth"}, {"Meters"});
        edit.Time().loaded = true;
        edit.Depth().loaded = true;
        // Channel and track numbers count from 0 after the time column, so 0 is Press and 1 is
        // PT100.
        edit.Time().pressureChannel = 0;
        edit.Time().temperatureChannel = 1;
        edit.Time().textFormat = true;
        edit.Depth().depthTrack = 0;
        units.mask = UNITS_SECONDS | UNITS_METERS;
        units.pressureFormat = " %9.3f";
        // The dialog takes this as one metre: the merge test expects 1 / 0.3048 when feet are
        // shown.
        context.m_parameters[PARAM_DENSITY_FILTER].m_intValue = 1000;
        context.m_mergeStepValue = 2;
    }
    MessageSink& Messages() override { return answering; }
    // The three targets write into one list, so a test can check the order between them, such as
    // "depth 112" ahead of "time 112".
    void PostToTimeView(int command) override { posted.push_back("time " + std::to_string(command)); }
    void PostToDepthView(int command) override { posted.push_back("depth " + std::to_string(command)); }
    void PostToMainWindow(int command) override { posted.push_back("frame " + std::to_string(command)); }

    AnsweringSink answering;
    // "Density Channel ON".
    int& densityOn = context.m_parameters[PARAM_DENSITY_CHANNEL_ON].m_intValue;
    std::vector<std::string> posted;
};

// Gives each test its own folder, host and dialog, with the process time zone pinned to UTC while
// the test runs and put back afterwards.
class DataCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Absolute times are local times; a fixed zone makes them known.
        const char* zone = std::getenv("TZ");
        // Copied into a string before setenv, which may invalidate the pointer getenv returned. A
        // separate flag records whether TZ was set, since an empty value and no variable at all
        // are different states to restore.
        m_oldZone = zone ? zone : "";
        m_hadZone = zone != nullptr;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ before local times are worked out.
        tzset();
        m_host.programFolder = m_dir.Path();
        // Stands in for the tool string manager's dialog: it counts the run and answers Cancel at
        // once, so opening a merge does not wait for an operator. Tests that need another answer
        // replace it.
        m_dlg.m_runToolStringManager = [this](CToolManager&) {
            ++m_managerRuns;
            return int(DialogObject::IdCancel);
        };
    }
    void TearDown() override {
        if (m_hadZone)
            setenv("TZ", m_oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Initialises the dialog without building its window and may be called again on the same
    // dialog. Set units, logs and offsets first, as the tests do. A failed assertion here returns
    // from this helper only; the calling test carries on.
    void Open(int mode) {
        m_dlg.m_mode = mode;
        ASSERT_TRUE(m_dlg.InitCollection());
    }
    // Places the cursor and reports the click, as a plot would. Where the time ends up depends on
    // the dialog's state: in the next free cell, in a reference column in mode 2, or in the picker
    // while that is armed.
    void Pick(double seconds, bool fromDepth = false) {
        m_dlg.m_cursorTime = seconds;
        m_dlg.OnViewPick(fromDepth);
    }
    // The data rows, each cell's text without its padding.
    std::vector<std::vector<std::string>> Rows() const {
        std::vector<std::vector<std::string>> rows;
        // Row 0 holds the titles, so the data starts at row 1 and Rows()[0] is grid row 1.
        for (int r = 1; r < m_dlg.m_table.Rows(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < m_dlg.m_table.Cols(); ++c) {
                std::string text = m_dlg.m_table.Cell(r, c);
                // For an empty or all-blank cell the search returns npos, and erase then clears
                // the whole text, so such a cell reads as "".
                text.erase(0, text.find_first_not_of(' '));
                row.push_back(text);
            }
            rows.push_back(row);
        }
        return rows;
    }
    // The picker as a click on a cell opens it, with the operator's value.
    void PickInSelector(int row, int col, const std::string& value, bool ok = true) {
        // The click has to come first, since it arms the picker for this cell. If the picker is
        // not armed, the helper returns here and neither OnOK nor OnCancel runs.
        m_dlg.OnGridClick(row, col);
        ASSERT_TRUE(m_dlg.PickerArmed());
        m_dlg.m_timeSelector.m_strValue = value;
        if (ok)
            m_dlg.m_timeSelector.OnOK();
        else
            m_dlg.m_timeSelector.OnCancel();
    }

    // Members are destroyed in reverse order, so the dialog goes before the host it was built on,
    // and the folder goes last. Keep this order.
    TempDir m_dir;
    CollectionHost m_host;
    CDataCollectionDlg m_dlg{m_host};
    int m_managerRuns = 0;
    std::string m_oldZone;
    bool m_hadZone = false;
};

using Table = std::vector<std::vector<std::string>>;

TEST_F(DataCollectionTest, TimeTextsFollowTheUnitBitsAndReadBack) {
    struct Case {
        uint32_t mask;
        float factor;
        std::string text;
    };
    // 3725.456 s is 3725.46 in seconds, 62.0909 in minutes and 1.034849 in hours, each padded to
    // 11 characters. As an absolute time it is 1:02:05 after the 10:00:00 start, so 11:02:05.
    for (const Case& c : {Case{UNITS_SECONDS, 1, "    3725.46"}, Case{UNITS_MINUTES, 60, "    62.0909"},
                          Case{UNITS_HOURS, 3600, "   1.034849"},
                          Case{UNITS_ABSOLUTE_TIME | UNITS_SECONDS, 1, "05-03-24, 11:02:05"}}) {
        m_host.units.mask = c.mask | UNITS_METERS;
        // Replaces the time part alone, which keeps the pressure format the host set up.
        m_host.units.time = DisplayUnits::FromMask(m_host.units.mask).time;
        ASSERT_EQ(m_host.units.time.factor, c.factor);
        m_host.SetUpLogs().SetLogStartTime(CTime(2024, 3, 5, 10, 0, 0).GetTime());
        Open(0);
        EXPECT_EQ(m_dlg.FormatGridTime(3725.456), c.text) << c.mask;
        // The clock text drops the .456 s, so reading it back may be off by up to half a second.
        // The decimal texts lose only a few thousandths: 62.0909 minutes gives 3725.454 s.
        EXPECT_NEAR(m_dlg.ParseGridTime(c.text), 3725.456, c.mask & UNITS_ABSOLUTE_TIME ? 0.5 : 0.01)
            << c.mask;
        EXPECT_FALSE(m_dlg.ParseGridTimeText("no time")) << c.mask;
    }
    // Whole seconds half away from zero, and the clock texts on their own.
    EXPECT_EQ(m_dlg.FormatGridTime(3725.5), "05-03-24, 11:02:06");
    // Still uses the 10:00:00 start from the last pass of the loop. A time before the start gives
    // negative seconds, and an hour padded with a space is read like any other.
    EXPECT_EQ(m_dlg.SecondsSinceLogStart(CDataCollectionDlg::ParseClockTime("05-03-24,  9:59:50")), -10.0);
    // -0.5 s rounds away from zero to -1 s, hence 09:59:59; truncation would give 10:00:00.
    EXPECT_EQ(CDataCollectionDlg::FormatClockTime(m_dlg.ClockTimeFromSeconds(-0.5f)), "05-03-24, 09:59:59");
}

// The Time field shows a picked float time at the grid's precision, never
// the float's noise in fifteen digits.
TEST_F(DataCollectionTest, TimeFieldShowsTheGridPrecision) {
    struct Case {
        uint32_t mask;
        float factor;
        const char* text;
    };
    // 171.02803 s is 2.8505 minutes or 0.047508 hours. In absolute mode this field still shows
    // seconds, unlike the grid, which shows a date and clock.
    for (const Case& c :
         {Case{UNITS_SECONDS, 1, "171.03"}, Case{UNITS_MINUTES, 60, "2.8505"},
          Case{UNITS_HOURS, 3600, "0.047508"}, Case{UNITS_ABSOLUTE_TIME | UNITS_SECONDS, 1, "171.03"}}) {
        m_host.units.mask = c.mask | UNITS_METERS;
        m_host.units.time = DisplayUnits::FromMask(m_host.units.mask).time;
        ASSERT_EQ(m_host.units.time.factor, c.factor);
        Open(0);
        // Going through float first gives the double the digits a float sample would leave in it.
        m_dlg.m_cursorTime = double(171.02803f);
        m_dlg.ShowCursorTime();
        EXPECT_EQ(m_dlg.TimeFieldText(), c.text) << c.mask;
    }
}

TEST_F(DataCollectionTest, EachModeTitlesItsColumnsAndShowsItsControls) {
    struct Case {
        int mode;
        uint32_t mask;
        std::vector<std::string> titles;
        std::string button;
    };
    for (const Case& c : {
             Case{0, UNITS_SECONDS | UNITS_METERS, {"Start Time [sec]", "End Time [sec]"}, "Generate Files"},
             Case{1,
                  UNITS_SECONDS | UNITS_FEET,
                  {"Start Time [sec]", "Start Depth [Feet]", "End Time [sec]", "End Depth [Feet]"},
                  "Merge Files"},
             Case{2, UNITS_ABSOLUTE_TIME | UNITS_METERS, {"Data Ref Time", "Depth Ref Time"}, "Synchronize"},
             Case{3,
                  UNITS_ABSOLUTE_TIME | UNITS_METERS,
                  {"Time", "Depth [Meters]", "Press [psia]", "Temp [degC]"},
                  "Export ASCII"},
         }) {
        m_host.units = DisplayUnits::FromMask(c.mask, m_host.units);
        Open(c.mode);
        // Compares the whole title row, so a missing or surplus column fails as well as a wrong
        // text.
        EXPECT_EQ(m_dlg.m_table.Cells()[0], c.titles) << c.mode;
        // A freshly opened table has its title row and one blank row ready for the first pick.
        EXPECT_EQ(m_dlg.m_table.Rows(), 2) << c.mode;
        EXPECT_EQ(m_dlg.m_mergeButtonText, c.button);
        EXPECT_EQ(m_dlg.m_stepGroupVisible, c.mode == 1);
        EXPECT_EQ(m_dlg.m_synchButtonsVisible, c.mode == 2);
        EXPECT_EQ(m_dlg.m_collecting, 1);
    }
    // Only the first three modes leave a line in the log.
    std::vector<unsigned> logged;
    for (const fakedl::Posted& p : m_host.answering.posted)
        if (p.kind == MessageKind::MESSAGE)
            logged.push_back(p.stringId);
    EXPECT_EQ(logged, (std::vector<unsigned>{kStationIntervalCollection, kMergeIntervalSelectionLog,
                                             kSynchronizeFilesLog}));
}

// The window meets the main frame's right edge (and its bottom, or 250
// pixels above it when synchronising), at whatever width the texts gave it;
// the buttons keep the places of their mode where nothing is in their way.
// The main frame fills the screen, so that the window is not kept on it.
TEST_F(DataCollectionTest, EachModesWindowMeetsTheFrameAndKeepsItsButtonsInTheirPlaces) {
    // The Qt application must exist before the screen is asked for on the next line.
    qttest::EnsureQtApplication();
    const QRect frame = QGuiApplication::primaryScreen()->availableGeometry();
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        m_dlg.m_mode = mode;
        // The frame rectangle has to be known before Create, because the window's position is
        // derived from it.
        m_dlg.m_frameRect = frame;
        ASSERT_TRUE(m_dlg.Create());
        // Lets pending show, move and layout events take effect before the geometry is read.
        QCoreApplication::processEvents();
        QDialog& window = *m_dlg.Window();
        // frameGeometry includes the window's border and title bar, so the outer edges are what is
        // compared with the main frame.
        const QRect outer = window.frameGeometry();
        EXPECT_EQ(outer.right(), frame.right());
        EXPECT_EQ(outer.bottom(), frame.bottom() - (mode == 2 ? 250 : 0));
        auto* merge = window.findChild<QPushButton*>("mergeFiles");
        auto* exit = window.findChild<QPushButton*>("exit");
        ASSERT_TRUE(merge && exit);
        EXPECT_EQ(merge->x(), mode == 1 ? 80 : 15);
        EXPECT_EQ(merge->y(), exit->y());
        EXPECT_LT(merge->geometry().right(), exit->x());
        EXPECT_LE(exit->geometry().right(), window.width());
        if (mode == 2) {
            auto* save = window.findChild<QPushButton*>("saveSynch");
            auto* autoSynch = window.findChild<QPushButton*>("autoSynch");
            ASSERT_TRUE(save && autoSynch);
            // The button must be at least as wide as its text needs, and the next two checks make
            // sure that it still overlaps neither neighbour.
            EXPECT_GE(save->width(), save->sizeHint().width());
            EXPECT_LT(merge->geometry().right(), save->x());
            EXPECT_LT(save->geometry().right(), exit->x());
            EXPECT_EQ(autoSynch->x(), 15);
            // Checks the distance between the two button rows, 35 pixels, not their absolute
            // heights.
            EXPECT_EQ(autoSynch->y() - merge->y(), 177 - 142);
            EXPECT_EQ(merge->height(), 30);
        }
        // A size the operator gives the window stays when the controls are
        // shown again (a pick, say).
        const QSize larger = window.size() + QSize(120, 80);
        window.resize(larger);
        m_dlg.UpdateData(false);
        EXPECT_EQ(window.size(), larger);
        m_dlg.DestroyWindow();
        // Opening leaves this flag at 1, so it is cleared to let the next mode start afresh.
        m_dlg.m_collecting = 0;
        // processEvents does not reliably carry out deferred deletions here, so they are sent
        // explicitly; a window released with deleteLater is then gone before the next one is
        // created.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DataCollectionTest, MergeModeStepsDensityAndBasicUser) {
    // Feet: the feet steps, the filter in feet, metres shown as feet.
    m_host.units = DisplayUnits::FromMask(UNITS_SECONDS | UNITS_FEET, m_host.units);
    m_host.densityOn = true;
    Open(1);
    EXPECT_EQ(m_dlg.m_stepEntries.front(), "0.0625");
    EXPECT_EQ(m_dlg.m_stepText, "0.250"); // the FixedStep entry
    EXPECT_TRUE(m_dlg.m_stepComboEnabled);
    EXPECT_EQ(m_dlg.m_stepUnits, "ft");
    // These are the digits of 3.28084 stored as a float and widened to double. The comparison is
    // exact, so a factor kept as a double 3.28084 would not match.
    EXPECT_EQ(m_dlg.m_depthFactor, 3.2808399200439453);
    EXPECT_NEAR(m_dlg.m_densityFilter, 1 / 0.3048, 1e-5);
    EXPECT_TRUE(m_dlg.m_densityGroupEnabled);
    EXPECT_TRUE(m_dlg.m_densityFieldsEnabled);
    // Clearing the option and calling its handler is what unticking the box does; the density
    // fields then switch off.
    m_dlg.m_addChannel = 0;
    m_dlg.OnAddChannel();
    EXPECT_FALSE(m_dlg.m_densityFieldsEnabled);

    m_host.units = DisplayUnits::FromMask(UNITS_SECONDS | UNITS_METERS, m_host.units);
    // -1 means there is no pressure channel. densityOn is still set from the first half, yet the
    // density group ends up disabled.
    m_host.SetUpLogs().Time().pressureChannel = -1;
    m_dlg.m_basicUser = 1;
    Open(1);
    EXPECT_EQ(m_dlg.m_stepText, "0.20");
    EXPECT_FALSE(m_dlg.m_stepComboEnabled);
    EXPECT_EQ(m_dlg.m_depthFactor, 1.0);
    EXPECT_FALSE(m_dlg.m_densityGroupEnabled);
}

// While picking goes on, a row may hold an end earlier than its start; the swap happens when
// collecting stops.
TEST_F(DataCollectionTest, StationPicksFillRowsAndStopTurnsReversedRowsRound) {
    Open(0);
    m_dlg.OnCollectPoint();
    EXPECT_EQ(m_host.posted, (std::vector<std::string>{"depth 112", "time 112"}));
    EXPECT_FALSE(m_dlg.m_mergeEnabled);
    // 9 s snaps to the sample at 10 and 21 s to the one at 20, which completes the first row.
    Pick(9);
    Pick(21, true); // mode 0 snaps to the time data whichever plot is clicked
    EXPECT_EQ(Rows(), (Table{{"10.00", "20.00"}, {"", ""}}));
    // 30 is stored as the start and 1 snaps to 0 as the end, so the second row stays reversed
    // until the stop below.
    Pick(30);
    Pick(1);
    EXPECT_EQ(Rows(), (Table{{"10.00", "20.00"}, {"30.00", "0.00"}, {"", ""}}));
    EXPECT_EQ(m_dlg.m_tableChanged, 1);
    // The second call ends the picking: it turns 30/0 into 0/30, enables the merge button again
    // and posts 113 where the start posted 112.
    m_dlg.OnCollectPoint();
    EXPECT_EQ(Rows(), (Table{{"10.00", "20.00"}, {"0.00", "30.00"}, {"", ""}}));
    EXPECT_TRUE(m_dlg.m_mergeEnabled);
    EXPECT_EQ(m_host.posted.back(), "time 113");
}

TEST_F(DataCollectionTest, MergePicksCarryTheirDepthsThroughTheReordering) {
    Open(1);
    m_dlg.OnCollectPoint();
    // 29 s snaps to 30 with depth 80, and 12 s to 10 with depth 60. The stop has to swap each time
    // together with its depth, or the depths would end up beside the wrong times.
    Pick(29, true);
    Pick(12, true);
    EXPECT_EQ(Rows(), (Table{{"30.00", "80.000", "10.00", "60.000"}, {"", "", "", ""}}));
    m_dlg.OnCollectPoint();
    EXPECT_EQ(Rows(), (Table{{"10.00", "60.000", "30.00", "80.000"}, {"", "", "", ""}}));

    // A depth whose time was emptied goes, and a row left with nothing goes.
    m_dlg.m_table.SetCell(1, 0, "");
    m_dlg.m_table.SetCell(1, 2, "");
    // With both times emptied, their depths are cleared too. The row is then blank and goes, which
    // leaves the one blank row at the end.
    m_dlg.CompactGrid();
    EXPECT_EQ(Rows(), (Table{{"", "", "", ""}}));
}

TEST_F(DataCollectionTest, DoubleClickDeletesRowsAndFreesAWaitingStart) {
    Open(0);
    m_dlg.OnCollectPoint();
    Pick(0);
    Pick(10);
    Pick(20);
    // Row 2 waits for its end; deleting it makes the next pick a start.
    m_dlg.OnGridDblClick(2);
    // Without this reset the pick at 30 would be taken as the end of a row that no longer exists.
    EXPECT_EQ(m_dlg.m_nextIsStart, 1);
    Pick(30);
    EXPECT_EQ(Rows(), (Table{{"0.00", "10.00"}, {"30.00", ""}, {"", ""}}));
    // The top row keeps its titles whatever is double-clicked.
    m_dlg.OnGridDblClick(0);
    m_dlg.OnGridDblClick(1);
    EXPECT_EQ(m_dlg.m_table.Cell(0, 0), "Start Time [sec]");
    EXPECT_EQ(Rows(), (Table{{"30.00", ""}, {"", ""}}));
}

TEST_F(DataCollectionTest, NewestRowScrollsIntoViewPastEightRows) {
    Open(0);
    m_dlg.OnCollectPoint();
    for (int k = 0; k < 6; ++k) {
        Pick(0);
        Pick(10);
    }
    // The title row, six full rows and the blank row make 8, so the grid is not scrolled yet.
    EXPECT_EQ(m_dlg.m_table.Rows(), 8);
    EXPECT_EQ(m_dlg.m_topRow, 1);
    // Past eight rows the grid is scrolled to its end, where the newest row is.
    Pick(20);
    Pick(30);
    EXPECT_EQ(m_dlg.m_table.Rows(), 9);
    EXPECT_EQ(m_dlg.m_topRow, 8);
    Pick(0);
    // The new start goes into row 8, which is already the top row, so nothing scrolls further.
    EXPECT_EQ(m_dlg.m_topRow, 8);
    EXPECT_EQ(m_dlg.m_table.Cell(8, 0), "       0.00");
}

// Checks which sample a picked time snaps to, and how modes 3 and 2 depart from plain snapping.
TEST_F(DataCollectionTest, SnappingKeepsTheEarlierSampleOnATieAndTheLastPastTheData) {
    m_host.SetUpLogs().Depth().record.timeOffset = 5; // depth samples at 5, 15, 25, 35
    Open(1);
    struct Case {
        double time;
        double snapped;
        double depth;
    };
    // 10 lies exactly between 5 and 15, so the earlier sample wins, while 10.01 is nearer to 15.
    // Times outside the data take the first or last sample: -40 gives 5 and 1000 gives 35.
    for (const Case& c :
         {Case{10, 5, 50}, Case{10.01, 15, 60}, Case{-40, 5, 50}, Case{34, 35, 80}, Case{1000, 35, 80}}) {
        m_dlg.SnapToSample(m_host.logs.DepthRecord(), c.time);
        EXPECT_EQ(m_dlg.m_cursorTime, c.snapped) << c.time;
        EXPECT_EQ(m_dlg.m_pointDepth, c.depth) << c.time;
    }
    // Mode 3: pressure and temperature at the picked time itself.
    m_host.SetUpLogs().Depth().record.timeOffset = 0;
    Open(3);
    m_dlg.OnCollectPoint();
    Pick(14, true);
    // 14 s snaps to the depth sample at 10, which gives the time and depth, but pressure and
    // temperature are interpolated at 14 s itself: 240 and 34.
    EXPECT_EQ(Rows(), (Table{{"10.00", "60.000", "240.000", "34.00"}, {"", "", "", ""}}));
    // Past the time data: its last sample, not a made-up value.
    m_dlg.SnapToSample(m_host.logs.DepthRecord(), 50);
    EXPECT_EQ(m_dlg.m_pointPressure, 400);
    // Mode 2 snaps nothing and marks each plot's reference apart.
    Open(2);
    // The depth plot's pick goes into the second column and the time plot's into the first,
    // whichever comes first. No OnCollectPoint is needed, and these picks do not mark the table as
    // changed.
    Pick(14.4, true);
    Pick(3.3);
    EXPECT_EQ(Rows(), (Table{{"3.30", "14.40"}}));
    EXPECT_EQ(m_dlg.m_tableChanged, 0);
}

// Times entered in the picker are kept within the depth data and in start/end order, and the depth
// beside each one follows. With the offset of 2 the depth samples lie at 2, 12, 22 and 32 s.
TEST_F(DataCollectionTest, PickedTimesAreClampedOrderedAndGiveTheirDepths) {
    m_host.SetUpLogs().Depth().record.timeOffset = 2; // depth data from 2 to 32
    Open(1);
    m_dlg.OnCollectPoint();
    Pick(12, true);
    Pick(22, true);
    m_dlg.OnCollectPoint();
    ASSERT_EQ(Rows(), (Table{{"12.00", "60.000", "22.00", "70.000"}, {"", "", "", ""}}));

    // Past the depth data: its last time with the offset; the depth beside.
    PickInSelector(1, 2, "99");
    EXPECT_EQ(Rows()[0], (std::vector<std::string>{"12.00", "60.000", "32.00", "80.000"}));
    // A start later than the row's end becomes the end.
    PickInSelector(1, 0, "40");
    EXPECT_EQ(Rows()[0], (std::vector<std::string>{"32.00", "80.000", "32.00", "80.000"}));
    // An end before the start becomes the start; the cell shows the time
    // itself, the depth its nearest sample.
    PickInSelector(1, 0, "13");
    // 6.5 is earlier than the start of 13, so the end becomes 13. The depth comes from the nearest
    // sample, at 12 s, hence 60 and not an interpolated 61.
    PickInSelector(1, 2, "6.5");
    EXPECT_EQ(Rows()[0], (std::vector<std::string>{"13.00", "60.000", "13.00", "60.000"}));
    // Depth columns are not edited; Cancel and an unreadable text.
    m_dlg.OnGridClick(1, 1);
    EXPECT_FALSE(m_dlg.PickerArmed());
    PickInSelector(1, 2, "20", false);
    // Cancel leaves the cell as it was, unlike the unreadable text below, which empties the time
    // and its depth.
    EXPECT_EQ(Rows()[0][2], "13.00");
    PickInSelector(1, 2, "soon");
    EXPECT_EQ(Rows()[0], (std::vector<std::string>{"13.00", "60.000", "", ""}));
    // Collecting is possible again once the picker has closed, even after an unreadable entry.
    EXPECT_EQ(m_dlg.m_collectEnabled, true);
}

TEST_F(DataCollectionTest, GradientPointsTakeTheChosenTimeAndTheDataAtIt) {
    Open(3);
    m_dlg.OnCollectPoint();
    Pick(0, true);
    m_dlg.OnCollectPoint();
    // The time stays 16 as entered. The nearest depth sample is at 20 s and gives 70, while
    // pressure and temperature are interpolated at 16 s: 260 and 36.
    PickInSelector(1, 0, "16");
    EXPECT_EQ(Rows(), (Table{{"16.00", "70.000", "260.000", "36.00"}, {"", "", "", ""}}));
    // Column 2 holds the pressure, which follows from the time and cannot be edited.
    m_dlg.OnGridClick(1, 2);
    EXPECT_FALSE(m_dlg.PickerArmed());
}

TEST_F(DataCollectionTest, AbsoluteTimesAreChosenOnTheCalendarAndClock) {
    m_host.units.mask = UNITS_ABSOLUTE_TIME | UNITS_SECONDS | UNITS_METERS;
    m_host.SetUpLogs().SetLogStartTime(CTime(2024, 3, 5, 10, 0, 0).GetTime());
    Open(0);
    m_dlg.OnCollectPoint();
    Pick(10);
    Pick(20);
    m_dlg.OnCollectPoint();
    m_dlg.OnGridClick(1, 1);
    CTimeSelector& selector = m_dlg.m_timeSelector;
    ASSERT_TRUE(m_dlg.PickerArmed());
    // Collecting is locked while the picker is open and released by OK, so the two cannot both
    // wait for plot clicks.
    EXPECT_FALSE(m_dlg.m_collectEnabled);
    // The picker opens with the cell's own time, 20 s after the 10:00:00 start.
    EXPECT_EQ(selector.m_nSecond, 20);
    EXPECT_EQ(selector.m_time, CTime(2024, 3, 5, 10, 0, 20));
    // A click in a plot goes to the picker, not into the table.
    m_dlg.m_cursorTime = 15;
    // The picker takes the cursor time unsnapped: 15 s lies between the samples at 10 and 20 and
    // is kept.
    m_dlg.OnViewPick(false);
    EXPECT_EQ(selector.m_nSecond, 15);
    selector.OnOK();
    EXPECT_EQ(Rows()[0], (std::vector<std::string>{"05-03-24, 10:00:10", "05-03-24, 10:00:15"}));
    EXPECT_TRUE(m_dlg.m_collectEnabled);
}

TEST_F(DataCollectionTest, OnlyItsOwnArmedPickerFillsTheTable) {
    Open(0);
    m_dlg.OnCollectPoint();
    Pick(10);
    Pick(20);
    m_dlg.OnCollectPoint();
    const Table before = Rows();
    // A result arriving without a pick of this dialog under way changes nothing.
    m_dlg.m_timeSelector.m_nTargetRow = 1;
    m_dlg.m_timeSelector.m_strValue = "5";
    m_dlg.m_timeSelector.OnOK();
    EXPECT_EQ(Rows(), before);
}

TEST_F(DataCollectionTest, ExitAsksOnlyWhenChangedRowsWouldBeLost) {
    Open(0);
    m_dlg.OnCancel();
    EXPECT_EQ(m_host.answering.posted.size(), 1u); // the log line only
    EXPECT_EQ(m_host.posted, (std::vector<std::string>{"frame 114"}));

    m_host.posted.clear();
    // The offset in force when the dialog opens is what it restores on leaving. The values 3 and 4
    // set afterwards stand for changes made during the session.
    m_host.SetUpLogs().Depth().record.timeOffset = 7;
    Open(1);
    m_host.SetUpLogs().Depth().record.timeOffset = 3;
    m_host.SetUpLogs().Time().record.timeOffset = 4;
    m_dlg.OnCollectPoint();
    Pick(10, true);
    Pick(20, true);
    // Drops the posts from starting the collection, so that the list shows what the exit alone
    // sends.
    m_host.posted.clear();
    m_dlg.OnCancel(); // No
    EXPECT_EQ(m_host.answering.posted.back().code, 502);
    EXPECT_EQ(m_host.answering.posted.back().stringId, kTableValuesWillBeErased);
    // Declining leaves everything in place: nothing is posted, the rows stay and picking is still
    // on.
    EXPECT_TRUE(m_host.posted.empty());
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(m_dlg.m_pickingPoints, 1);

    m_host.answering.answer = 1;
    m_dlg.OnCancel();
    // Leaving in the middle of a collection first ends the picking in both views and then tells
    // the main window.
    EXPECT_EQ(m_host.posted, (std::vector<std::string>{"depth 113", "time 113", "frame 114"}));
    // Both offsets return to their values at opening: 0 for the time file and 7 for the depth
    // file.
    EXPECT_EQ(m_host.logs.Time().record.timeOffset, 0);
    EXPECT_EQ(m_host.logs.DepthRecord().timeOffset, 7);

    // Synchronising asks whenever something changed.
    Open(2);
    m_dlg.m_tableChanged = 1;
    m_dlg.OnCancel();
    // The same exit asks with code 503 in mode 2, where the merge used 502.
    EXPECT_EQ(m_host.answering.posted.back().code, 503);
}

// Opening a merge lists the file channels with the tool, channel number and sensor offset found
// for each. Similar names such as GR and GR-5V must not be taken for one another.
TEST_F(DataCollectionTest, ChannelTableMatchesOnlyExactNamesAndCopiesPressureForDensity) {
    {
        QuietLogSetUp edit = m_host.SetUpLogs();
        Fill(edit.Time().record, {{0, 1, 2, 3, 4, 5, 6}, {1, 1, 2, 3, 4, 5, 6}},
             {"Press", "PTemp", "GRTemp", "GR-5V", "GR", "TempAX"},
             {"psia", "degC", "degC", "Volt", "GAPI", "deg"});
        Fill(edit.Depth().record, {{0, 50, 1, 2}, {1, 51, 1, 2}}, {"Depth", "Speed", "Tension"},
             {"Meters", "m/s", "lbs"});
        edit.Depth().speedTrack = 1;
        edit.Depth().tensionTrack = 2;
    }
    Open(1);
    struct Entry {
        std::string name;
        int width;
        int toolType;
        int channel;
        float offset;
    };
    // The depth file's entries come first and belong to no tool, shown by -1. The time file's
    // channels follow in file order, each with the tool that has a channel of exactly that name.
    const std::vector<Entry> expected = {
        {"ELTIM", 12, -1, -1, 0},           {"Tension", 10, -1, -1, 0},
        {"Speed", 12, -1, -1, 0},           {"Press", 9, TOOL_HURB, 2, 0.154f},
        {"PTemp", 9, TOOL_HURB, 1, 0.154f}, {"GRTemp", 9, TOOL_FENQ, 1, 0},
        {"GR-5V", 9, TOOL_FENQ, 2, 0},      {"GR", 9, TOOL_FENQ, 0, 0.165f},
        {"TempAX", 9, TOOL_VORNC, 14, 0},
    };
    const auto& channels = m_dlg.m_shifter.m_channels;
    // An assertion rather than an expectation, because the loop below indexes channels up to the
    // expected size.
    ASSERT_EQ(channels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(channels[i].name, expected[i].name);
        EXPECT_EQ(channels[i].width, expected[i].width) << expected[i].name;
        EXPECT_EQ(channels[i].toolType, expected[i].toolType) << expected[i].name;
        EXPECT_EQ(channels[i].channel, expected[i].channel) << expected[i].name;
        EXPECT_FLOAT_EQ(channels[i].sensorOffset, expected[i].offset) << expected[i].name;
    }
    // VORN-C in the string drops VORN-B, whose TempAX it also matched.
    EXPECT_EQ(m_dlg.m_shifter.m_lasToolTypes, (std::vector<int>{TOOL_HURB, TOOL_FENQ, TOOL_VORNC}));
    // The density channel has its own name and width, but takes its tool, channel and sensor
    // offset from Press.
    EXPECT_EQ(m_dlg.m_densityChannel.name, "WDENS");
    EXPECT_EQ(m_dlg.m_densityChannel.width, 10);
    EXPECT_EQ(m_dlg.m_densityChannel.toolType, TOOL_HURB);
    EXPECT_EQ(m_dlg.m_densityChannel.channel, 2);
    EXPECT_FLOAT_EQ(m_dlg.m_densityChannel.sensorOffset, 0.154f);
    EXPECT_EQ(ChannelNameOfLabel("Tension"), "");
}

TEST_F(DataCollectionTest, ContinuousModeFilesSkipTheConfirmationAndTheVornCWarning) {
    {
        QuietLogSetUp edit = m_host.SetUpLogs();
        Fill(edit.Time().record, {{0, 1}, {1, 1}}, {"TempGXY"}, {"deg"});
        edit.Time().pressureChannel = -1;
        edit.Time().textFormat = false;
        edit.Time().filePath = m_dir.File("run.las");
    }
    // The header must be on disk before Open, which reads it to decide whether the operator has to
    // confirm the tool string.
    WriteBytes(m_host.logs.Time().filePath, "~VERSION\r\n#VORN-M CONTINUOUS MODE\r\n~A\r\n");
    Open(1);
    EXPECT_EQ(m_dlg.m_continuousModeFile, 1);
    EXPECT_EQ(m_managerRuns, 0);

    // A plain VORN-C LAS: the operator confirms the string, and is warned.
    WriteBytes(m_host.logs.Time().filePath, "~VERSION\r\n~A\r\n");
    Open(1);
    EXPECT_EQ(m_dlg.m_continuousModeFile, 0);
    // The first Open did not run the manager, so a count of 1 belongs to this one.
    EXPECT_EQ(m_managerRuns, 1);
    EXPECT_EQ(m_host.answering.posted.back().code, 408);
    EXPECT_EQ(m_host.answering.posted.back().stringId, kNotVornCProcessedLas);
    // Rebuilt from the channels' modules: the head first.
    EXPECT_EQ(m_dlg.m_shifter.m_toolManager.m_toolNames, (std::vector<std::string>{"DALK", "VORN-C"}));
}

// The string the operator confirms when a merge opens is the session's from
// then on; a cancelled manager leaves the session as it was.
TEST_F(DataCollectionTest, MergeConfirmedToolStringBecomesTheSessionString) {
    {
        QuietLogSetUp edit = m_host.SetUpLogs();
        Fill(edit.Time().record, {{0, 1}, {1, 1}}, {"TempGXY"}, {"deg"});
        edit.Time().pressureChannel = -1;
        edit.Time().textFormat = false;
        edit.Time().filePath = m_dir.File("run.las");
    }
    WriteBytes(m_host.logs.Time().filePath, "~VERSION\r\n~A\r\n");
    int answer = DialogObject::IdCancel;
    // Plays an operator who adds a tool before closing the manager. The answer is captured by
    // reference, so changing it below switches the same stub from Cancel to OK.
    m_dlg.m_runToolStringManager = [&answer](CToolManager& manager) {
        manager.m_toolNames.push_back("HURB");
        manager.ReadToolStructures();
        return answer;
    };
    std::vector<std::string> session;
    Open(1);
    // After Cancel the session file has no tool string section to read.
    EXPECT_NE(tagged::ReadSection(m_host.context.SessionFilePath(), "&STARTTS", "&ENDTS", session),
              tagged::SectionRead);

    answer = DialogObject::IdOk;
    Open(1);
    ASSERT_EQ(tagged::ReadSection(m_host.context.SessionFilePath(), "&STARTTS", "&ENDTS", session),
              tagged::SectionRead);
    // HURB appears once although the stub ran twice, so the tool added in the cancelled run did
    // not carry over. In the file each name is followed by its own "0" line.
    EXPECT_EQ(session, (std::vector<std::string>{"DALK", "0", "VORN-C", "0", "HURB", "0"}));
}

TEST(ContinuousModeHeader, OnlyTheFirstTwentyLinesCount) {
    const std::string marker = "#VORN-C CONTINUOUS MODE";
    std::string late;
    for (int k = 0; k < 20; ++k)
        late += "line\n";
    struct Case {
        std::string head;
        bool any;
        bool vornC;
    };
    // The second flag asks for the VORN-C marker in particular, so a VORN-M header passes the
    // first check and fails the second. In the long line, 240 characters plus the 23 of the marker
    // exceed 254, which cuts the marker after its 14th character.
    for (const Case& c :
         {Case{"~V\r\n" + marker + "\r\n", true, true}, Case{"~V\n#VORN-M CONTINUOUS MODE\n", true, false},
          Case{late + marker + "\n", false, false},
          // A marker cut by the 254-character read of a long line is not seen.
          Case{std::string(240, 'x') + marker + "\n", false, false}, Case{"", false, false}}) {
        EXPECT_EQ(HeaderMarksContinuousMode(c.head), c.any) << c.head.substr(0, 30);
        EXPECT_EQ(HeaderMarksContinuousMode(c.head, true), c.vornC) << c.head.substr(0, 30);
    }
    // A file that cannot be opened counts as not continuous.
    EXPECT_FALSE(IsContinuousModeFile("/nonexistent/run.las"));
}

TEST_F(DataCollectionTest, CollectedRowsGiveTextsWithTheirSecondsAndDepths) {
    Open(1);
    m_dlg.OnCollectPoint();
    Pick(10, true);
    Pick(20, true);
    Pick(30, true);
    // Three picks fill one row and start another. The blank row at the end of the grid is left
    // out, but the half-filled one is kept.
    const std::vector<CDataCollectionDlg::Row> rows = m_dlg.CollectedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values, (std::vector<std::optional<double>>{10.0, 60.0, 20.0, 70.0}));
    // Cells without a time or depth come back as nullopt, which keeps them apart from a real 0.
    EXPECT_EQ(rows[1].values, (std::vector<std::optional<double>>{30.0, 80.0, std::nullopt, std::nullopt}));
    // The texts keep the grid's padding to 11 characters, unlike those Rows() returns.
    EXPECT_EQ(rows[1].texts[0], "      30.00");
}

} // namespace

} // namespace datacollectiontest
