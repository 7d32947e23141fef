// The time view's load as the application drives it: what it commits to the
// application and when, its refusals, and the hand-off to the depth view.
#include "views/VardexView.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/JobHeader.h"
#include "platform/MessageSink.h"
#include "platform/ScriptedUiServices.h"
#include "res/StringIds.h"
#include "tests/platform/TempDir.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/views/FakeViewHost.h"
#include "views/ViewHost.h"

#include <deque>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records every message and plays the operator: a QUESTION takes the next scripted answer, other
// kinds get 0 and leave the queue as it is.
class AnsweringSink : public MessageSink {
public:
    struct Entry {
        int code;
        MessageKind kind;
        unsigned stringId;
        std::string extraText;
        bool toWindow, toLog, showBox;
        std::string caption;
    };
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override {
        entries.push_back({code, kind, stringId, extraText, toWindow, toLog, showBox, caption});
        // An empty queue also gives 0, which the question about invalid points takes as a no, so a
        // question no test scripted cannot pass as a yes.
        if (kind != MessageKind::QUESTION || answers.empty())
            return 0;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Entry& e : entries)
            codes.push_back(e.code);
        return codes;
    }
    std::vector<Entry> entries;
    std::deque<int> answers;
};

class FakeHost : public FakeViewHost<AnsweringSink> {
public:
    FakeHost() {
        // Starts from values that a load has to replace, so that the checks for fromSurvey 0 and
        // for the new folder cannot pass on defaults.
        QuietLogSetUp edit(logs);
        edit.Time().fromSurvey = true;
        lastUserFolder = "/old";
    }
};

class VardexViewTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is built. The view is given the
    // host's own logs and view state, so the tests read what a load committed from m_host.
    void SetUp() override {
        qttest::EnsureQtApplication();
        m_viewWidget = std::make_unique<CVardexView>(m_host.logs, m_host.view);
        m_viewWidget->SetHost(&m_host);
    }
    // Picks the file in the file dialog as the operator would.
    bool Choose(const std::string& name, const std::string& bytes) {
        // The file and the queued path both have to be there before ChooseDataFile opens the
        // dialog.
        WriteBytes(m_folder.File(name), bytes);
        m_ui.QueuePath(m_folder.File(name));
        return View().ChooseDataFile();
    }

    // Members are destroyed in reverse order of declaration: the view goes first, while the host
    // it points to and the scripted dialogs still exist.
    TempDir m_folder;
    ScopedScriptedUi m_ui;
    FakeHost m_host;
    std::unique_ptr<CVardexView> m_viewWidget;
    CVardexView& View() { return *m_viewWidget; }
};

TEST_F(VardexViewTest, ChosenTextFileIsLoadedAndAnnounced) {
    ASSERT_TRUE(Choose("run.txt", timedata::TextFile()));
    EXPECT_TRUE(m_host.logs.Time().textFormat);
    EXPECT_EQ(View().m_fileTitle, "run.txt");
    EXPECT_EQ(m_host.logs.Time().title, "run.txt");
    EXPECT_EQ(m_host.logs.Time().stem, "run");
    EXPECT_EQ(m_host.logs.Time().filePath, m_folder.File("run.txt"));
    EXPECT_EQ(m_host.lastUserFolder, m_folder.Path());
    EXPECT_EQ(m_host.savedFolders, (std::vector<std::string>{m_folder.Path()}));
    EXPECT_EQ(m_host.logs.Time().title, "run.txt");
    EXPECT_EQ(m_host.logs.Time().loaded, 1);
    EXPECT_EQ(m_host.logs.Time().fromSurvey, 0);
    EXPECT_EQ(m_host.logs.Time().channelCount, 2);
    EXPECT_EQ(m_host.header.m_startDateText, "15-Mar-19, 10:20");
    EXPECT_EQ(m_host.header.m_endDateText, "15-Mar-19, 10:21");
    EXPECT_EQ(m_host.logs.LogStartTime(), m_host.logs.Time().record.startTime.GetTime());
    EXPECT_EQ(m_host.logs.TimeAxis().loaded, 1);
    EXPECT_EQ(m_host.view.RightChannel(), 1);
    // Channels count from 0 without the time, record columns from 0 with it: channel 0 is column
    // 1, hence the + 1 in the pressure check below.
    EXPECT_EQ(m_host.logs.Time().pressureChannel, 0);
    EXPECT_EQ(m_host.logs.Time().record.title, "run.txt");
    const ValueRanges& full = m_host.view.Full(ViewState::Plot::Time);
    EXPECT_FLOAT_EQ(full.scaleMax[1], m_host.logs.TimeAxis().scaleMax[1]);
    // Both plots carry the steps of the loaded window in the host's units.
    for (const ViewState::Plot plot : {ViewState::Plot::Time, ViewState::Plot::Depth}) {
        // Choosing the steps again on a copy of the shown ranges must change nothing, which shows
        // that the load has already chosen them for this window and these units.
        PlotRanges chosen = m_host.view.Shown(plot);
        ChooseAxisSteps(chosen,
                        plot == ViewState::Plot::Time ? m_host.logs.TimeAxis() : m_host.logs.DepthAxis(),
                        m_host.view.Window(), m_host.units);
        EXPECT_FLOAT_EQ(m_host.view.Shown(plot).timeStep, chosen.timeStep);
    }
    EXPECT_GT(m_host.view.Shown(ViewState::Plot::Time).timeStep, 0.0f);

    ASSERT_EQ(m_host.sink.entries.size(), 2u);
    const auto& plotted = m_host.sink.entries[0];
    EXPECT_EQ(plotted.stringId, kDataFilePlotted);
    EXPECT_EQ(plotted.extraText, m_folder.File("run.txt"));
    EXPECT_TRUE(plotted.toLog);
    EXPECT_FALSE(plotted.toWindow || plotted.showBox);
    EXPECT_EQ(m_host.sink.entries[1].stringId, kDataPlotReferenceTime);
    EXPECT_EQ(m_host.sink.entries[1].extraText, "15-03-19, 10:20:30");

    // The queries under the view's names.
    EXPECT_FLOAT_EQ(ValueAtTime(m_host.logs.Time().record, 45, 2), 75);
    // Column 2 falls from 100 at 30 s to 50 at 60 s, the last row, so 45 s gives 75. At 75 s the
    // same slope is carried on past the end: 50 - 50 * 15 / 30 = 25.
    EXPECT_FLOAT_EQ(ValueAtTime(m_host.logs.Time().record, 75, 2), 25);
    // So far past the last row the slope is no longer followed, which would give about -683: the
    // answer is -1.
    EXPECT_FLOAT_EQ(ValueAtTime(m_host.logs.Time().record, 500, 2), -1);
    EXPECT_NEAR(ValueAtTime(m_host.logs.Time().record, 15, m_host.logs.Time().pressureChannel + 1),
                (2.026779f + 3.040308f) / 2, 2e-5);
    m_host.logs.ScaleTimeChannel(2, 2, 0);
    EXPECT_FLOAT_EQ(GetValue(m_host.logs.Time().record, 1, 2), 200);
    // The full view and what is shown keep the scaling.
    EXPECT_FLOAT_EQ(full.scaleMax[1], m_host.logs.TimeAxis().scaleMax[1]);
    EXPECT_FLOAT_EQ(m_host.view.Shown(ViewState::Plot::Time).scaleMax[1], m_host.logs.TimeAxis().scaleMax[1]);
}

TEST_F(VardexViewTest, HeaderFailureChangesNothingLaterFailuresEmptyTheView) {
    ASSERT_TRUE(Choose("good.las", timedata::LasFile()));
    EXPECT_FALSE(m_host.logs.Time().textFormat);
    const std::string folderBefore = m_host.lastUserFolder;
    m_host.sink.entries.clear();

    // The file ends inside the header: the previous plot, dates and folders stay.
    EXPECT_FALSE(Choose("cut.txt", "Battery Connection: 01-Jan-20, 00:00:00\nTime P\n"));
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{404}));
    EXPECT_EQ(m_host.sink.entries[0].caption, "Message");
    EXPECT_TRUE(m_host.sink.entries[0].toWindow && m_host.sink.entries[0].toLog);
    // Still the date of good.las. The cut file carries 01-Jan-20, so a date committed too early
    // would show here.
    EXPECT_EQ(m_host.header.m_startDateText, "02-Jul-21, 08:05");
    EXPECT_EQ(m_host.lastUserFolder, folderBefore);
    EXPECT_EQ(m_host.logs.Time().title, "good.las");
    EXPECT_EQ(m_host.logs.Time().loaded, 1);
    EXPECT_TRUE(m_host.logs.Time().record.loaded);

    // Units missing: the header was good, so the previous data are gone.
    m_host.sink.entries.clear();
    // Three names but two units. The load fails only after the header has been committed, so the
    // new date stays while the title and the data of good.las are cleared.
    EXPECT_FALSE(
        Choose("units.txt", "Battery Connection: 01-Jan-20, 00:00:00\n\nTime P T\ns psia\n1.0 2.0 3.0\n"));
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{408}));
    EXPECT_EQ(m_host.header.m_startDateText, "01-Jan-20, 00:00");
    EXPECT_EQ(m_host.logs.Time().title, "");
    EXPECT_EQ(m_host.logs.Time().loaded, 0);
    EXPECT_FALSE(m_host.logs.Time().record.loaded);

    // A file that cannot be opened.
    m_host.sink.entries.clear();
    // Queued by hand, because Choose would write the file and so make it exist.
    m_ui.QueuePath(m_folder.File("missing.las"));
    EXPECT_FALSE(View().ChooseDataFile());
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{403}));
}

TEST_F(VardexViewTest, InvalidPointsQuestionDecidesTheLoad) {
    const std::string file = "\nTime P\nsecs psia\n0.0 1.0\n1.0 bad\n2.0 3.0\n";
    // 0 is the operator's no: the file is refused and nothing is loaded or announced.
    m_host.sink.answers = {0};
    EXPECT_FALSE(Choose("bad.txt", file));
    ASSERT_EQ(m_host.sink.entries.size(), 1u);
    const auto& question = m_host.sink.entries[0];
    EXPECT_EQ(question.code, 410);
    EXPECT_EQ(question.kind, MessageKind::QUESTION);
    EXPECT_EQ(question.stringId, kInvalidDataPoints);
    EXPECT_TRUE(question.showBox);
    EXPECT_FALSE(question.toWindow || question.toLog);
    EXPECT_EQ(m_host.logs.Time().loaded, 0);

    m_host.sink.entries.clear();
    m_host.sink.answers = {1};
    ASSERT_TRUE(Choose("bad.txt", file));
    // After the question come the two announcements of a good load, both with code 0.
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{410, 0, 0}));
    // The unreadable value in row 1 takes over the one from row 0.
    EXPECT_FLOAT_EQ(GetValue(m_host.logs.Time().record, 1, 1), GetValue(m_host.logs.Time().record, 0, 1));
}

TEST_F(VardexViewTest, ARowShortByAValueEndsTheRowsWithAWarningNamingItsLine) {
    ASSERT_TRUE(Choose("short.txt", "\nTime P T\nsecs psia degC\n0.0 1.0 2.0\n1.0 3.0\n2.0 4.0 5.0\n"));
    ASSERT_EQ(m_host.sink.entries.size(), 3u);
    const auto& warning = m_host.sink.entries[0];
    EXPECT_EQ(warning.code, 412);
    EXPECT_EQ(warning.kind, MessageKind::WARNING);
    EXPECT_EQ(warning.stringId, kRowsEndAtBadRow);
    // Lines count from 1 and include the blank first line: names on 2, units on 3, the good row on
    // 4, the short one on 5.
    EXPECT_EQ(warning.extraText, "5");
    EXPECT_TRUE(warning.toWindow && warning.toLog);
    // The complete row after the short one is not read either: the rows end there, the bad one is
    // not just skipped.
    EXPECT_EQ(m_host.logs.Time().record.rowCount, 1);
}

TEST_F(VardexViewTest, ALoadAfterADatedFileReadsAsIfAlone) {
    ASSERT_TRUE(Choose("dated.txt", "\nSamples Date Time P\n"
                                    "                                        s psia\n"
                                    "         1     2019/03/15 10:20:30.500  0.5 14.5\n"));
    // The sample number, date and clock fill the first 40 characters of a row, and 0.5 starts
    // right after them.
    EXPECT_EQ(m_host.logs.Time().rowSkipBytes, 40);
    ASSERT_TRUE(Choose("run.txt", timedata::TextFile()));
    // A skip left over from the dated file would cut 40 bytes off the front of these plain rows
    // and lose their values.
    EXPECT_EQ(m_host.logs.Time().rowSkipBytes, 0);
    EXPECT_EQ(m_host.logs.Time().record.rowCount, 3);
    EXPECT_FLOAT_EQ(GetValue(m_host.logs.Time().record, 2, 0), 60);
    EXPECT_FLOAT_EQ(GetValue(m_host.logs.Time().record, 2, 2), 50);
}

TEST_F(VardexViewTest, DepthDataAreReplacedOnTheNewClockAndWidenTheWindow) {
    int asks = 0;
    m_host.confirmDepthStart = [&asks](const DepthStartDates&) -> std::optional<CTime> {
        ++asks;
        return std::nullopt;
    };
    // Depth rows from -100 to 20 s on a clock of their own: Cancel places
    // them at time 0 of the new one.
    {
        QuietLogSetUp edit(m_host.logs);
        testrecords::FillRows(edit.Depth().record, {{-100, 100}, {20, 120}});
        edit.Depth().loaded = 1;
    }
    ASSERT_TRUE(Choose("run.txt", timedata::TextFile()));
    EXPECT_EQ(asks, 1);
    // Time 0 of the depth rows is now the start of the new log, so -100 stays -100 on the new
    // clock.
    EXPECT_EQ(m_host.logs.DepthRecord().startTime.GetTime(), m_host.logs.LogStartTime());
    // The window is the union of both: the time data run from 0 to 60, the depth data from -100 to
    // 20.
    EXPECT_EQ(m_host.view.WindowStart(), -100);
    EXPECT_EQ(m_host.view.WindowEnd(), 60);
    // The time data's own window starts at 0; the full view covers both.
    EXPECT_EQ(m_host.logs.Time().fullStart, 0);
    EXPECT_EQ(m_host.view.FullWindow(), (TimeWindow{-100.0f, 60.0f}));
}

TEST_F(VardexViewTest, PlotDataRefusedOrCancelledHidesNothingItShouldNot) {
    // While the survey holds the time view, plotting is refused with a box before any file dialog
    // opens.
    m_host.logs.SetSurveyHoldsTimeView(true);
    View().OnPlotData();
    ASSERT_EQ(m_host.sink.entries.size(), 1u);
    EXPECT_EQ(m_host.sink.entries[0].code, 401);
    EXPECT_EQ(m_host.sink.entries[0].stringId, kCloseIntervalSelectionToPlot);
    EXPECT_TRUE(m_host.sink.entries[0].showBox);
    EXPECT_FALSE(m_host.sink.entries[0].toLog);
    EXPECT_TRUE(m_ui.RecordsOf(ScriptedUiServices::Kind::OpenFile).empty());

    m_host.logs.SetSurveyHoldsTimeView(false);
    WriteBytes(m_folder.File("run.txt"), timedata::TextFile());
    m_ui.QueuePath(m_folder.File("run.txt"));
    View().OnPlotData();
    EXPECT_EQ(View().m_plotted, 1);
    EXPECT_EQ(View().m_zoomBoxStartEnabled, 1);
    const auto opens = m_ui.RecordsOf(ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 1u);
    // The dialog opens in the folder the host had before this load changed it.
    EXPECT_EQ(opens[0].text, "/old");

    // Cancel hides the plot.
    View().OnPlotData();
    // No path was queued this time, so the dialog returns as cancelled. The earlier data go with
    // the plot.
    EXPECT_EQ(View().m_plotted, 0);
    EXPECT_EQ(m_host.logs.Time().loaded, 0);
    EXPECT_EQ(m_host.logs.Time().title, "");
}

} // namespace
