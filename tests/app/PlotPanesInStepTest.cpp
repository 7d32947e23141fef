// The time pane and the depth pane share one time axis: a synchronisation
// moves the depth data on that axis, and every pane that shows them follows
// at once, before and after the synchronised file is saved and reloaded.
#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "datafiles/DepthFileReader.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "tests/support/TimeDataFixtures.h"
#include "views/AsciiView.h"
#include "views/PlotInteraction.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A depth record of 0 .. 600 s whose start date is far from the time data's:
// it is placed at offset 0 on their clock.
std::string DepthDtr() {
    std::string text =
        "Job start time: 15/03/2021 02:30:00 PM\r\n\r\nTime Depth Speed\r\nsec m m/min\r\n--\r\n";
    for (int i = 0; i <= 600; i += 2)
        text += std::to_string(i) + " " + std::to_string(100.0 + 0.5 * i) + " 30\r\n";
    return text;
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class PlotPanesInStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
        m_app->m_messages.m_runModal = nullptr;

        CVardexView& time = *m_app->MainFrame()->TimeView();
        time.m_filePath = m_folder.File("run.las");
        apptest::WriteBytes(time.m_filePath, timedata::LasFile());
        time.m_fileTitle = "run.las";
        time.m_textFormat = false;
        ASSERT_TRUE(time.LoadDataFile());
        time.m_plotted = 1;

        CVardexDepthView& depth = *m_app->MainFrame()->DepthView();
        m_app->m_viewHost.m_runDatePicker = [](CDatePickerDlg&) { return int(DialogObject::IdCancel); };
        m_app->context.m_depthFileType = DEPTH_FILE_DTR;
        const std::string path = m_folder.File("run.dtr");
        apptest::WriteBytes(path, DepthDtr());
        ASSERT_TRUE(depth.LoadDepthFile(path, "run.dtr", true));
        depth.m_plotted = 1;
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    // Both panes draw the one window the view state holds, on the same
    // pixel columns.
    void ExpectOneAxis(const char* when) { ExpectSameTimeAtEveryPixel(when); }
    // As Synchronize does: the depth data move on the time data's clock.
    void Synchronize(float shift) { m_app->logs.MoveDepthOnClock(shift); }

    void Run(int id) {
        m_app->MainFrame()->Commands().Action(id)->trigger();
        QCoreApplication::processEvents();
    }
    // Lets both panes paint as the user sees them, then reads the time under
    // each pixel column of the two plots: one axis means one time per pixel.
    void ExpectSameTimeAtEveryPixel(const char* when) {
        CVardexView& time = *m_app->MainFrame()->TimeView();
        CVardexDepthView& depth = *m_app->MainFrame()->DepthView();
        QCoreApplication::processEvents();
        ASSERT_FALSE(time.m_plotRect.isNull()) << when;
        ASSERT_FALSE(depth.m_plotRect.isNull()) << when;
        const QRect& plot = time.m_plotRect;
        for (int x = plot.left(); x <= plot.right(); x += std::max(1, plot.width() / 8))
            EXPECT_NEAR(plotinteraction::TimeAtX(m_app->view.Window(), time.m_plotRect, x),
                        plotinteraction::TimeAtX(m_app->view.Window(), depth.m_plotRect, x), 0.01)
                << when << " at pixel " << x;
    }

    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    std::unique_ptr<CVardexApp> m_app;
};

TEST_F(PlotPanesInStepTest, SavedSynchronisedFileReloadsOnTheSharedAxis) {
    ASSERT_FLOAT_EQ(m_app->logs.Depth().record.timeOffset, 0.0f);
    ExpectOneAxis("loaded");
    EXPECT_FLOAT_EQ(m_app->view.WindowStart(), 0.0f);
    EXPECT_FLOAT_EQ(m_app->view.WindowEnd(), 600.0f);

    Synchronize(-40.0f);
    m_ui.QueuePath(m_folder.File("run_Synch.LAS"));
    ASSERT_TRUE(m_app->Transfer().WriteSynchronizedDepthFile());
    EXPECT_EQ(m_app->logs.Depth().synchronizedFile, 1);
    ExpectOneAxis("reloaded");
    // The window holds both: the depth data now at -40 .. 560 s, the time
    // data at 0 .. 60 s.
    EXPECT_FLOAT_EQ(m_app->view.WindowStart(), -40.0f);
    EXPECT_FLOAT_EQ(m_app->view.WindowEnd(), 560.0f);
    // A time read in either pane is the same time.
    EXPECT_FLOAT_EQ(m_app->logs.DepthAtTime(100.0f), 100.0f + 0.5f * 140.0f);

    // Back to the full view from either pane: still one axis.
    m_app->view.ShowWindow(m_app->view.WindowStart(), m_app->view.WindowEnd(), false);
    m_app->MainFrame()->DepthView()->OnRButtonDblClk();
    ExpectOneAxis("depth pane full view");
    m_app->view.ShowWindow(m_app->view.WindowStart(), m_app->view.WindowEnd(), false);
    m_app->MainFrame()->TimeView()->OnRButtonDblClk();
    ExpectOneAxis("time pane full view");
    EXPECT_FLOAT_EQ(m_app->view.WindowStart(), -40.0f);
    EXPECT_FLOAT_EQ(m_app->view.WindowEnd(), 560.0f);
}

TEST_F(PlotPanesInStepTest, SynchronizeRepaintsEveryPaneThatShowsTheDepthData) {
    m_app->MainFrame()->show();
    QCoreApplication::processEvents();
    PaintCounter pane;
    m_app->MainFrame()->TextPane()->installEventFilter(&pane);
    Synchronize(-40.0f);
    QCoreApplication::processEvents();
    EXPECT_GT(pane.paints, 0) << "the text pane's depth rows follow the shift at once";
    ExpectOneAxis("synchronised");
    m_app->MainFrame()->TextPane()->removeEventFilter(&pane);
}

// The road a field engineer walks: the Synchronize window's two reference
// times, Synchronize, Save Synch Depth File, then the next collection with
// picks in both panes. At every step a pixel column is one time in both
// panes, the text pane's depth row is the shifted one, and the full view of
// either pane holds the shifted depth data.
TEST_F(PlotPanesInStepTest, SynchronizeSaveAndNextCollectionKeepOneTimePerPixel) {
    m_app->MainFrame()->resize(1600, 1000);
    m_app->MainFrame()->show();
    CAsciiView& text = *m_app->MainFrame()->TextPane();
    m_app->view.SetCursor(100.0, 1);
    QCoreApplication::processEvents();
    ExpectSameTimeAtEveryPixel("loaded");
    ASSERT_TRUE(text.HasDepthRow());
    EXPECT_NEAR(text.m_depthRowValues[0], 150.0f, 0.01f);

    m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
    m_app->MainFrame()->UpdateCommands();
    Run(ID_SYNCHRONIZE_FILES);
    CDataCollectionDlg& dialog = m_app->m_dataCollection;
    ASSERT_TRUE(dialog.HasWindow());
    // The event seen at 20 s in the time data is at 60 s in the depth data.
    dialog.m_table.SetCell(1, 0, "      20.00");
    dialog.m_table.SetCell(1, 1, "      60.00");
    dialog.OnMergeFiles();
    ASSERT_FLOAT_EQ(m_app->logs.Depth().record.timeOffset, -40.0f);
    QCoreApplication::processEvents();
    ExpectOneAxis("synchronised");
    ExpectSameTimeAtEveryPixel("synchronised");
    // The text pane's depth row at the same cursor time is the shifted one,
    // without a click.
    EXPECT_NEAR(text.m_depthRowTime, 100.0f, 0.01f);
    EXPECT_NEAR(text.m_depthRowValues[0], 170.0f, 0.01f);

    // Full view from either pane, before saving: the shifted data are in it.
    m_app->view.ShowWindow(m_app->view.WindowStart(), m_app->view.WindowEnd(), false);
    m_app->MainFrame()->DepthView()->OnRButtonDblClk();
    ExpectOneAxis("synchronised, depth pane full view");
    EXPECT_FLOAT_EQ(m_app->view.WindowStart(), -40.0f);
    EXPECT_FLOAT_EQ(m_app->view.WindowEnd(), 560.0f);
    m_app->view.ShowWindow(m_app->view.WindowStart(), m_app->view.WindowEnd(), false);
    m_app->MainFrame()->TimeView()->OnRButtonDblClk();
    ExpectOneAxis("synchronised, time pane full view");
    EXPECT_FLOAT_EQ(m_app->view.WindowStart(), -40.0f);
    EXPECT_FLOAT_EQ(m_app->view.WindowEnd(), 560.0f);
    ExpectSameTimeAtEveryPixel("synchronised, full view");

    m_ui.QueuePath(m_folder.File("run_Synch.LAS"));
    dialog.OnSaveSynchDepthFile();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_app->logs.Depth().synchronizedFile, 1);
    EXPECT_FALSE(dialog.HasWindow());
    ExpectOneAxis("reloaded");
    ExpectSameTimeAtEveryPixel("reloaded");
    EXPECT_NEAR(text.m_depthRowValues[0], 170.0f, 0.01f);

    Run(ID_STATION_INTERVAL_SELECTION);
    ASSERT_TRUE(dialog.HasWindow());
    QCoreApplication::processEvents();
    ExpectOneAxis("next collection");
    ExpectSameTimeAtEveryPixel("next collection");
    dialog.DestroyWindow();
}

// After Synchronize a right double-click in either pane brings both panes
// back to one full window over both files' data where they now lie: the
// synchronisation changed what the full view is, in the time pane as much as
// in the depth pane.
TEST_F(PlotPanesInStepTest, RightDoubleClickAfterSynchronizeShowsBothFilesFromEitherPane) {
    m_app->MainFrame()->resize(1600, 1000);
    m_app->MainFrame()->show();
    QCoreApplication::processEvents();
    m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
    m_app->MainFrame()->UpdateCommands();
    CDataCollectionDlg& dialog = m_app->m_dataCollection;
    CVardexView& time = *m_app->MainFrame()->TimeView();
    CVardexDepthView& depth = *m_app->MainFrame()->DepthView();
    struct Case {
        const char* pane;
        CPlotView* view;
        float start, end; // the depth data (0 .. 600 s as loaded) after the shifts so far
    };
    const Case cases[] = {{"time pane", &time, -40.0f, 560.0f}, {"depth pane", &depth, -80.0f, 520.0f}};
    Run(ID_SYNCHRONIZE_FILES);
    ASSERT_TRUE(dialog.HasWindow());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        // The event seen at 20 s in the time data is at 60 s in the depth data.
        dialog.m_table.SetCell(1, 0, "      20.00");
        dialog.m_table.SetCell(1, 1, "      60.00");
        dialog.OnMergeFiles();
        ASSERT_FLOAT_EQ(m_app->logs.Depth().record.timeOffset, c.start);
        QCoreApplication::processEvents();

        const QPoint at = c.view->m_plotRect.center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::RightButton);
            QMouseEvent event(type, at, c.view->mapToGlobal(at), Qt::RightButton, held, Qt::NoModifier);
            QApplication::sendEvent(c.view, &event);
        }
        // The time data (0 .. 60 s) lie inside the shifted depth data.
        EXPECT_FLOAT_EQ(m_app->view.WindowStart(), c.start);
        EXPECT_FLOAT_EQ(m_app->view.WindowEnd(), c.end);
        ExpectOneAxis(c.pane);
        EXPECT_FALSE(m_app->view.Zoomed());
        ExpectSameTimeAtEveryPixel(c.pane);
    }
    dialog.DestroyWindow();
}

// The depth pane lines its plot up under the time pane's at every size, in
// whatever order the two panes paint.
TEST_F(PlotPanesInStepTest, AResizedWindowKeepsOneTimePerPixel) {
    m_app->MainFrame()->show();
    for (int width : {1600, 1200, 900, 1500, 700}) {
        m_app->MainFrame()->resize(width, 900);
        const std::string when = "window " + std::to_string(width) + " wide";
        ExpectSameTimeAtEveryPixel(when.c_str());
    }
}

} // namespace
