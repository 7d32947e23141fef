// Plot Data from the main frame: the application is the time view's host,
// the loaded file shows in the title and the session log.
#include "AppTestSupport.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "platform/CommandMap.h"
#include "tests/datafiles/JobHeaderSample.h"
#include "tests/support/PlotTextChecks.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TimeDataFixtures.h"
#include "views/VardexView.h"

#include <QAction>
#include <QScreen>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Starts a whole application for each test, with its settings and program folder inside a
// temporary folder, so tests share neither settings nor session logs. File dialogs and message
// boxes go through m_ui.
class PlotDataCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        // Set before the application is created, so that its session log lands in the temporary
        // folder where Log() looks for it.
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
    }
    void TearDown() override {
        // The order matters: the application shuts down and is destroyed while the temporary
        // program folder is still in force, and only then is the override cleared.
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }
    // Joins the contents of all session logs in the program folder. The rfind with position 0 is a
    // starts-with test, so the rest of the file name doesn't matter.
    std::string Log() {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.File("program")))
            if (entry.path().filename().string().rfind("VardexQDX_SessionLog_", 0) == 0)
                text += apptest::ReadBytes(entry.path().string());
        return text;
    }
    void PlotData() { m_app->MainFrame()->Commands().Action(ID_PLOT_DATA)->trigger(); }

    // Members are destroyed in reverse order, so the scripted dialogs and the folder outlast the
    // application that uses them.
    ScopedScriptedUi m_ui;
    apptest::TempFolder m_folder;
    std::unique_ptr<CVardexApp> m_app;
};

TEST_F(PlotDataCommandTest, ChosenFileIsPlottedInTheTitleAndTheLog) {
    const std::string path = m_folder.File("JOB1_15-03-19.txt");
    apptest::WriteBytes(path, timedata::TextFile());
    // Queued before the command runs, because triggering the action runs it to the end, file
    // dialog included.
    m_ui.QueuePath(path);
    PlotData();
    EXPECT_EQ(m_app->logs.Time().loaded, 1);
    EXPECT_EQ(m_app->logs.Time().channelCount, 2);
    EXPECT_NE(m_app->titles.m_windowTitle.find(" - [JOB1_15-03-19.txt]"), std::string::npos)
        << m_app->titles.m_windowTitle;
    EXPECT_EQ(m_app->logs.Time().stem, "JOB1_15-03-19");
    EXPECT_EQ(m_app->context.m_lastUserFolder, m_folder.Path());
    // The same start time appears in two forms: with a month name and no seconds in the job
    // header, and as 15-03-19, 10:20:30 in the log line checked below.
    EXPECT_EQ(m_app->m_jobHeader.m_startDateText, "15-Mar-19, 10:20");
    EXPECT_EQ(m_app->logs.TimeAxis().timeLabel, "Time [Sec]");
    EXPECT_GT(m_app->view.Shown(ViewState::Plot::Time).timeStep, 0);
    EXPECT_EQ(m_app->MainFrame()->TimeView()->m_plotted, 1);
    const std::string log = Log();
    EXPECT_NE(log.find("Data LAS File Plotted:  " + path), std::string::npos) << log;
    EXPECT_NE(log.find("Data Plot Reference Time:15-03-19, 10:20:30"), std::string::npos) << log;
}

TEST_F(PlotDataCommandTest, RefusedWhileASurveyDialogHoldsTheView) {
    m_app->logs.SetSurveyHoldsTimeView(true);
    PlotData();
    const auto boxes = m_ui.RecordsOf(ScriptedUiServices::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Message");
    EXPECT_NE(boxes[0].text.find("Close the 'Vorn Interval Selection' window to plot other data files"),
              std::string::npos);
    // The refusal comes before the file dialog, so the user isn't asked for a file that would then
    // be turned down.
    EXPECT_TRUE(m_ui.RecordsOf(ScriptedUiServices::Kind::OpenFile).empty());
}

TEST_F(PlotDataCommandTest, StartUpAndParametersFillTheTimePlotState) {
    // No file has been plotted in this test, so this flag is set by start-up alone.
    EXPECT_EQ(m_app->logs.TimeAxis().loaded, 1);
    EXPECT_FALSE(m_app->view.StationHighlight().on);
    EXPECT_EQ(m_app->logs.TimeAxis().markColors[0], 0x0000ffu);
    EXPECT_EQ(m_app->logs.TimeAxis().markColors[1], 0xff0000u);
    EXPECT_EQ(m_app->logs.TimeAxis().markColors[2], 0x00ff00u);
    m_app->context.m_parameters[PARAM_LEFT_CURVE_THICKNESS].m_intValue = 3;
    m_app->context.m_parameters[PARAM_RIGHT_CURVE_THICKNESS].m_intValue = 4;
    // Changing the table has no effect on the plot until this call. The single right thickness
    // goes to both right-hand entries.
    m_app->ApplyParameters();
    EXPECT_EQ(m_app->logs.TimeAxis().leftCurveWidth, 3);
    EXPECT_EQ(m_app->logs.TimeAxis().rightCurveWidth[0], 4);
    EXPECT_EQ(m_app->logs.TimeAxis().rightCurveWidth[1], 4);
}

// A DALK job with the job header shown, in the main window at a laptop's
// 1000x650 and at a screen's full size: the header band leaves the time plot
// half its pane, and the legend's rows still tell the sixteen channels apart.
TEST_F(PlotDataCommandTest, TheTimePaneKeepsItsPlotAndLegendReadableAtLaptopSize) {
    const std::string path = m_folder.File("JOB1_DALK.las");
    apptest::WriteBytes(path, timedata::DalkJobLas(61));
    m_ui.QueuePath(path);
    PlotData();
    ASSERT_EQ(m_app->logs.Time().channelCount, 16);
    // Filled after plotting, because loading a file writes to the job header as well, its start
    // date for one.
    jobheadertest::Fill(m_app->m_jobHeader);
    m_app->m_jobHeader.m_showHeader = true;
    CMainFrame& frame = *m_app->MainFrame();
    CVardexView& view = *frame.TimeView();
    frame.resize(1000, 650);
    frame.show();
    for (const bool maximised : {false, true}) {
        // Maximised: the whole of a screen larger than the laptop's, or a
        // laptop screen's size where the screen is smaller (the offscreen
        // platform's).
        const QRect screen = frame.screen()->availableGeometry();
        if (!maximised)
            frame.resize(1000, 650);
        else if (screen.width() > 1000 && screen.height() > 650)
            frame.setGeometry(screen);
        else
            frame.resize(1366, 740);
        // Lets the pending resize and layout events run, so that painting and measuring use the
        // new size.
        QApplication::processEvents();
        const std::string what = maximised ? "maximised" : "1000x650";
        SCOPED_TRACE(what + " " + std::to_string(frame.width()) + "x" + std::to_string(frame.height()));
        const plotpaint::TextBoxes boxes = plottexts::Paint(view);
        // Doubling the plot height avoids a division: in a view 400 high the plot must be at least
        // 200.
        EXPECT_GE(view.m_plotRect.height() * 2, view.height()) << "a pane " << view.height() << " high";
        const std::vector<QString> legend = plottexts::Of(boxes, plotpaint::TextRole::Legend);
        // One legend text for each of the sixteen channels, checked before their contents are
        // compared.
        ASSERT_EQ(legend.size(), 16u);
        const QString faults = legendchecks::Faults(legend, m_app->logs.TimeAxis(), m_app->units);
        EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
        screenshots::Keep(frame.grab(), "time_pane_dalk_header_" + what + ".png");
    }
    frame.hide();
}

} // namespace
