/*
 * Loads small depth files from a temporary folder through the depth view and checks the result in
 * the logs, the shared time window and the posted messages. The fixture's host owns the logs and
 * the window, and the view is built over both. TimeDataAt sets the clock a depth record is placed
 * against, so a test that needs time data calls it before loading or resynchronising. The question
 * about the start is answered by a callback that counts its calls and gives either a fixed date
 * or, with answerOk false, a cancel.
 */
#include "views/VardexDepthView.h"

#include "../platform/TempDir.h"
#include "../support/QtTestApplication.h"
#include "datafiles/DepthFileReader.h"
#include "datafiles/SyncDepthFile.h"
#include "platform/MessageSink.h"
#include "platform/ScriptedUiServices.h"
#include "res/StringIds.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/views/FakeViewHost.h"
#include "toolmodel/UnitTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parts of a posted message that the tests compare; the flags and the last string of
// AddMessage are not kept.
struct Posted {
    int code;
    MessageKind kind;
    unsigned stringId;
    std::string text;
};

// Keeps the messages in the order they came. They pile up over a whole test, so a test clears
// posts before a step when a code from an earlier step could satisfy Has.
class RecordingSink : public MessageSink {
public:
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool, bool,
                   bool, const std::string&) override {
        posts.push_back({code, kind, stringId, extraText});
        return 0;
    }
    bool Has(int code) const {
        for (const Posted& p : posts)
            if (p.code == code)
                return true;
        return false;
    }
    std::vector<Posted> posts;
};

// The application as far as the depth view sees it.
class FakeHost : public FakeViewHost<RecordingSink> {
public:
    // These fields belong to the base class, so they are set in the body and not in an initialiser
    // list.
    FakeHost() {
        units.mask = UNITS_METERS;
        units.tempLabel = "degC";
        units.pressureLabel = "bar";
        depthFileType = DEPTH_FILE_DTR;
    }
};

// The same moment as the default start in Dtr, where it is written as 02:30:00 PM. The two must
// stay equal, or the shifts given to TimeDataAt no longer match the expected offsets.
const CTime kFileStart(2021, 3, 15, 14, 30, 0);

// A file of 101 rows, one per second from 0 to 100, with depth 100 + time. An expected depth can
// thus be worked out at sight: 110 at 10 s. Speed and tension are constant.
std::string Dtr(const std::string& start = "15/03/2021 02:30:00 PM") {
    std::string text =
        "Job start time: " + start + "\r\n\r\nTime Depth Speed Tension\r\nsec m m/min lbs\r\n--\r\n";
    for (int i = 0; i <= 100; ++i)
        text += std::to_string(i) + " " + std::to_string(100 + i) + " 60 500\r\n";
    return text;
}

class DepthViewTest : public ::testing::Test {
protected:
    DepthViewTest() {
        view.SetHost(&owner);
        // Counts each question in asked. The accepted answer is a date on the day after the files'
        // own start, so a test can see whether the answer or the file's start was used.
        owner.confirmDepthStart = [this](const DepthStartDates&) -> std::optional<CTime> {
            ++asked;
            if (!answerOk)
                return std::nullopt;
            return CTime(2021, 3, 16, 8, 0, 0);
        };
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir.File(name);
        WriteBytes(path, text);
        return path;
    }
    // Writes the text under the given name and loads it. The file type is taken from the name
    // before each load, so one test can load files of different types in turn.
    bool Load(const std::string& name, const std::string& text, bool confirm = true) {
        host->depthFileType = DepthFileTypeFor(name);
        return view.LoadDepthFile(Write(name, text), name, confirm);
    }
    // Time data starting `shift` seconds from the depth file's start.
    void TimeDataAt(int64_t shift, float start = 0, float end = 50) {
        // A positive shift means the time data begin after the depth file. The depth record's
        // offset then has the opposite sign: -3600 here leads to an offset of 3600.
        QuietLogSetUp edit(host->logs);
        edit.Time().loaded = true;
        edit.SetLogStartTime(kFileStart.GetTime() + shift);
        edit.Time().fullStart = start;
        edit.Time().fullEnd = end;
    }

    // The widgets application comes before the view.
    bool m_app = (qttest::EnsureQtApplication(), true);
    TempDir dir;
    // Must stay above the view, which is constructed from this host's logs and window; members are
    // built in the order they are declared.
    FakeHost owner;
    FakeHost* host = &owner;
    CVardexDepthView view{owner.logs, owner.view};
    int asked = 0;
    bool answerOk = true;
};

// With no time data loaded, the confirmed start becomes the start of the logs and the record needs
// no offset. Time data that come later take over the clock, and the record is moved to fit them.
TEST_F(DepthViewTest, WithoutTimeDataTheFileSetsTheClock) {
    ASSERT_TRUE(Load("run.dtr", Dtr()));
    EXPECT_EQ(asked, 1); // no data file date to agree with
    EXPECT_TRUE(host->logs.Depth().loaded);
    EXPECT_EQ(host->logs.LogStartTime(), CTime(2021, 3, 16, 8, 0, 0).GetTime());
    EXPECT_EQ(host->logs.Depth().record.timeOffset, 0.0f);
    EXPECT_EQ(host->logs.Depth().offsetValid, 1);
    // Depth, speed and tension; the time column is not counted as a track. Index 2, hidden below,
    // is therefore the tension.
    EXPECT_EQ(host->logs.DepthTrackCount(), 3);
    EXPECT_EQ(host->logs.DepthAxis().channelLabels[0], "Depth [Meters]");
    EXPECT_EQ(host->logs.DepthAxis().hidden[2], 1);
    EXPECT_FLOAT_EQ(host->view.WindowEnd(), 100.0f);
    // Lies between the rows at 10 s and 11 s, with depths 110 and 111, so the result has to be
    // interpolated.
    EXPECT_FLOAT_EQ(host->logs.DepthAtTime(10.5f), 110.5f);
    // Kept as the program keeps every folder: without its trailing "/".
    EXPECT_EQ(host->lastUserFolder, dir.Path());
    EXPECT_TRUE(host->sink.Has(0));

    // Later time data an hour earlier re-place the record; Cancel takes
    // the depth file's own start.
    answerOk = false;
    TimeDataAt(-3600);
    // Called directly, since setting the time data in the fixture does not place the depth record
    // anew. With Cancel the record starts at 14:30 against 13:30 for the time data, which gives
    // the 3600 s.
    ResyncDepthStart(host->logs, owner.confirmDepthStart);
    EXPECT_EQ(asked, 2);
    EXPECT_FLOAT_EQ(host->logs.Depth().record.timeOffset, 3600.0f);
    // The full view moved away from the window.
    EXPECT_TRUE(host->view.Zoomed());
    // The record's last row at 100 s moves by the offset to 3700 s. In the same way 3610 s below
    // falls on its row at 10 s.
    EXPECT_FLOAT_EQ(host->view.FullWindow().end, 3700.0f);
    EXPECT_FLOAT_EQ(host->logs.DepthAtTime(3610.0f), 110.0f);
}

// Equal starts load without a question, while one second of difference is enough to ask. Cancel
// keeps the depth file's own start and expresses the difference as an offset.
TEST_F(DepthViewTest, StartIsAskedOnlyWhenTheDatesDiffer) {
    TimeDataAt(0, -20, 50);
    ASSERT_TRUE(Load("run.dtr", Dtr()));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(host->logs.Depth().record.timeOffset, 0.0f);
    // The window both views show covers both data.
    EXPECT_FLOAT_EQ(host->view.WindowStart(), -20.0f);
    // The time data run from -20 to 50 and the depth data from 0 to 100, so the joint window takes
    // its start from one and its end from the other.
    EXPECT_FLOAT_EQ(host->view.WindowEnd(), 100.0f);
    EXPECT_FLOAT_EQ(host->logs.DepthRecord().firstTime + host->logs.DepthRecord().timeOffset, 0.0f);

    TimeDataAt(1);
    ASSERT_TRUE(Load("run.dtr", Dtr()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(host->logs.Depth().record.startTime, CTime(2021, 3, 16, 8, 0, 0));

    answerOk = false; // Cancel: the depth file's own start
    ASSERT_TRUE(Load("run.dtr", Dtr()));
    EXPECT_EQ(asked, 2);
    // The depth file starts at 14:30:00 and the time data at 14:30:01, so the record lies one
    // second before the time data's zero.
    EXPECT_FLOAT_EQ(host->logs.Depth().record.timeOffset, -1.0f);

    // A start far from the time data is a wrong date: no offset.
    ASSERT_TRUE(Load("run.dtr", Dtr("15/03/2022 02:30:00 PM")));
    // A year apart, the record is kept but not placed: it stays loaded with a zero offset that is
    // marked as not valid.
    EXPECT_EQ(host->logs.Depth().offsetValid, 0);
    EXPECT_EQ(host->logs.Depth().record.timeOffset, 0.0f);
    EXPECT_TRUE(host->logs.Depth().loaded);
}

// A load that fails must also remove the data of the load before it, so that a plot does not go on
// showing depths from another file.
TEST_F(DepthViewTest, AFailedLoadLeavesNoDepthData) {
    struct Case {
        const char* name;
        const char* text;
        int code;
    };
    const Case cases[] = {
        {"bad.txt", "Date Time Depth\n1 2 3\n", 453},
        {"bad.LAS", "~Version\n~A\n0 1\n", 453},
        {"bad.TXT", "BenchMark 1\n\n15/03/21,10:00:00 1 2\n", 453},
        {"bad.dtr", "Job start time: 15/03/2021 10:00:00\nTime Depth\ns m\n", 454},
        {"empty.dtr", "Job start time: 15/03/2021 10:00:00\n\nTime Depth\ns m\n--\n", 454},
        {"wrapped.LAS",
         "~Version\n WRAP. YES : many lines\n~Curve Information Block\nT.s : t\nD.m : d\n~A\n0\n1\n", 454},
    };
    TimeDataAt(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good file goes in before each bad one; without it the checks for cleared data would
        // pass on logs that were empty from the start.
        ASSERT_TRUE(Load("run.dtr", Dtr()));
        // Set by hand so that the return to 0 is seen to come from the failed load.
        view.m_plotted = 1;
        host->sink.posts.clear();
        EXPECT_FALSE(Load(c.name, c.text));
        EXPECT_TRUE(host->sink.Has(c.code));
        EXPECT_FALSE(host->logs.Depth().loaded);
        EXPECT_EQ(view.m_plotted, 0);
        // -1 is the answer for having no depth, and also the track index when there is none.
        EXPECT_EQ(host->logs.DepthAtTime(10), -1.0f);
        EXPECT_EQ(host->logs.Depth().depthTrack, -1);
    }
    host->sink.posts.clear();
    // This name was never written to the folder. A file that cannot be opened has its own code,
    // apart from those for content that does not read.
    EXPECT_FALSE(view.LoadDepthFile(dir.File("missing.dtr"), "missing.dtr", true));
    EXPECT_TRUE(host->sink.Has(452));
}

// Rows before the bad one are kept and a warning names the place. If the first row is already bad,
// nothing is left to keep and the load fails with an error.
TEST_F(DepthViewTest, ALasRowThatDoesNotReadEndsTheRowsWithAWarning) {
    struct Case {
        const char* name;
        const char* rows;
        int code;
        MessageKind kind;
        unsigned stringId;
        const char* text;
        int rowsLoaded; // -1: the file is refused
    };
    const Case cases[] = {
        {"wrong count", "0 10\n1 11 99\n2 12\n", 455, MessageKind::WARNING, kRowsEndAtBadRow, "7", 1},
        {"clock text", "0 10\n00:00:01 11\n", 455, MessageKind::WARNING, kRowsEndAtNotANumber,
         "7, column 1 (T): \"00:00:01\"", 1},
        {"clock text in the first row", "00:00:00 10\n00:00:01 11\n", 454, MessageKind::ERROR,
         kFirstRowNotNumbers, "6, column 1 (T): \"00:00:00\"", -1},
    };
    TimeDataAt(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->sink.posts.clear();
        EXPECT_EQ(Load("run.LAS",
                       std::string("~Version\n~Curve Information Block\nT.s : t\nD.m : d\n~A\n") + c.rows),
                  c.rowsLoaded >= 0);
        // Makes sure that the loop below has at least one message to compare; with none it would
        // pass without checking.
        ASSERT_TRUE(host->sink.Has(c.code));
        for (const Posted& p : host->sink.posts) {
            if (p.code == c.code) {
                EXPECT_EQ(p.kind, c.kind);
                EXPECT_EQ(p.stringId, c.stringId);
                EXPECT_EQ(p.text, c.text);
            }
        }
        if (c.rowsLoaded >= 0) {
            // In the wrong count case the third row is well formed but is dropped too, because
            // reading ends at the bad row: one row stays, not two.
            EXPECT_EQ(host->logs.Depth().record.rowCount, c.rowsLoaded);
        } else {
            EXPECT_FALSE(host->logs.Depth().loaded);
        }
    }
}

// Saving writes the depth rows on the time data's clock and loads the new file in place of the
// old. The offset is then part of the written times, so the reloaded record has none of its own.
TEST_F(DepthViewTest, SynchronisedFileIsWrittenAndReloadedOnTheClock) {
    TimeDataAt(-120);
    answerOk = false;
    ASSERT_TRUE(Load("run.dtr", Dtr()));
    ASSERT_FLOAT_EQ(host->logs.Depth().record.timeOffset, 120.0f);
    // The first load has already asked once, so the reload is checked against this count and not
    // against zero.
    const int asks = asked;

    ASSERT_TRUE(SaveSynchronizedDepthFile(host->logs, true, host->units, host->context, host->sink));
    const std::string path = dir.File("run_Synch.LAS");
    const std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find("# Synchronized File\r\n"), std::string::npos);
    // The first row had time 0 and the offset is 120, so it is written as 120.00 with its depth of
    // 100 unchanged.
    EXPECT_NE(bytes.find("\r\n      120.00    100.00    60.0        500\r\n"), std::string::npos);
    EXPECT_EQ(asked, asks); // no question on the reload
    EXPECT_EQ(host->logs.Depth().synchronizedFile, 1);
    EXPECT_EQ(host->logs.Depth().record.timeOffset, 0.0f);
    EXPECT_EQ(host->depthFileType, DEPTH_FILE_LAS);
    EXPECT_EQ(host->logs.Depth().filePath, path);
    EXPECT_EQ(host->logs.Depth().title, "run_Synch.LAS");
    // 130 s on the common clock is the row that was at 10 s in the source file, hence depth 110.
    EXPECT_FLOAT_EQ(host->logs.DepthAtTime(130.0f), 110.0f);

    // A folder that cannot be written: nothing changes.
    ASSERT_TRUE(Load("run.dtr", Dtr()));
    host->typeSaves = 0;
    host->sink.posts.clear();
    {
        ScopedScriptedUi ui;
        // The folder "missing" is never created, so the file cannot be written there. With false
        // as the second argument, the path comes from this scripted answer.
        ui.QueuePath(dir.File("missing/run_Synch.LAS"));
        EXPECT_FALSE(SaveSynchronizedDepthFile(host->logs, false, host->units, host->context, host->sink));
    }
    EXPECT_TRUE(host->sink.Has(504));
    EXPECT_EQ(host->typeSaves, 0);
    EXPECT_EQ(host->depthFileType, DEPTH_FILE_DTR);
    EXPECT_FLOAT_EQ(host->logs.Depth().record.timeOffset, 120.0f);
    // The first row still has its own time, 0 and not 120. The shift must not stay in the loaded
    // record when writing fails.
    EXPECT_FLOAT_EQ(host->logs.Depth().record.At(0, 0), 0.0f);
    EXPECT_EQ(host->logs.Depth().synchronizedFile, 0);
    EXPECT_EQ(host->logs.Depth().filePath, dir.File("run.dtr"));

    // A file without a depth track has nothing to synchronise.
    ASSERT_TRUE(
        Load("load.dtr", "Job start time: 15/03/2021 02:30:00 PM\n\nTime Load\ns kg\n--\n0 1\n1 2\n"));
    host->sink.posts.clear();
    // Without a depth column the save is refused, and the reason has to be the first message
    // posted.
    EXPECT_FALSE(SaveSynchronizedDepthFile(host->logs, true, host->units, host->context, host->sink));
    ASSERT_FALSE(host->sink.posts.empty());
    EXPECT_EQ(host->sink.posts[0].stringId, kNoDepthChannel);
    EXPECT_EQ(host->logs.DepthAtTime(0.5f), -1.0f);
}

TEST_F(DepthViewTest, PlotDepthChoosesTheFileAndItsType) {
    ScopedScriptedUi ui;
    const std::string path =
        Write("run.rec", "Start of job : 2021/03/15 14:30:00\n\nTime Depth\ns m\n0 1\n1 2\n");
    // Starts from another type than the chosen file has, so the change to REC shows that the
    // picked name decides it.
    host->depthFileType = DEPTH_FILE_DTR;
    ui.QueuePath(path);
    view.OnPlotDepth();
    EXPECT_EQ(host->depthFileType, DEPTH_FILE_REC);
    EXPECT_EQ(view.m_plotted, 1);
    EXPECT_EQ(host->logs.Depth().title, "run.rec");
    const auto dialogs = ui.RecordsOf(ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].caption, "Select Depth File");

    // The filter of the type passed in comes first, ahead of the other three.
    EXPECT_EQ(CVardexDepthView::DepthFileFilter(DEPTH_FILE_DTR),
              "VARDEX Depth data files (*.dtr *.DTR);;VARDEX Depth data files (*.txt *.TXT);;"
              "VARDEX Depth data files (*.LAS *.las);;VARDEX Depth data files (*.rec *.REC)");

    // While data are being collected the command posts a message; no further path is queued for
    // it.
    view.m_picking.collecting = [] { return true; };
    view.OnPlotDepth();
    EXPECT_TRUE(host->sink.Has(451));

    // The clearing is done on the logs, not on the view, yet the view's own m_plotted must follow.
    host->logs.ClearDepthData();
    EXPECT_EQ(view.m_plotted, 0);
    EXPECT_FALSE(host->logs.Depth().loaded);
    EXPECT_EQ(host->logs.Depth().title, "");
}

} // namespace
