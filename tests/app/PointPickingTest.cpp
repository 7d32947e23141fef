// Points picked with the mouse on the two plots reach the Data Points
// Collection: its cursor commands start the plots' cursor lines, moves show
// the time under the pointer, clicks add snapped points to its table.
#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/Grid.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "views/AsciiView.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both plots show 0 .. 30 s across 300 pixels: ten pixels a second.
const QRect kPlot(QPoint(0, 120), QPoint(300, 300));

class PointPickingTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
        m_app->m_messages.m_runModal = nullptr;
        m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
        m_app->MainFrame()->UpdateCommands();

        m_app->MainFrame()->TimeView()->m_plotRect = kPlot;
        m_app->MainFrame()->DepthView()->m_plotRect = kPlot;
        apptest::PlaceCollectionLogs(m_app->logs);
        m_app->view.ShowWindow(0.0f, 30.0f, false);
    }
    void TearDown() override {
        m_app->m_dataCollection.DestroyWindow();
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    void Run(int id) {
        m_app->MainFrame()->Commands().Action(id)->trigger();
        QCoreApplication::processEvents();
    }
    CDataCollectionDlg& Dialog() { return m_app->m_dataCollection; }
    // Opens the collection through its command and turns Collect Point on.
    void StartCollecting(int command) {
        Run(command);
        ASSERT_TRUE(Dialog().HasWindow());
        Dialog().Window()->findChild<QPushButton*>("collectPoint")->click();
        QCoreApplication::processEvents();
    }
    static void Send(QWidget& view, QEvent::Type type, int x) {
        const QPointF at(x, 200);
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }
    static void Click(QWidget& view, int x) {
        Send(view, QEvent::MouseButtonPress, x);
        Send(view, QEvent::MouseButtonRelease, x);
    }

    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    std::unique_ptr<CVardexApp> m_app;
};

TEST_F(PointPickingTest, TimePlotClicksFillAStationRowWithSnappedTimes) {
    CVardexView& time = *m_app->MainFrame()->TimeView();
    CVardexDepthView& depth = *m_app->MainFrame()->DepthView();
    // Without a collection the cursor line alone follows the pointer.
    Run(ID_CURSOR_START);
    ASSERT_TRUE(time.m_cursorMode);
    Click(time, 170);
    EXPECT_EQ(Dialog().m_cursorTime, 0.0);
    Run(ID_CURSOR_STOP);
    EXPECT_FALSE(time.m_cursorMode);

    StartCollecting(ID_STATION_INTERVAL_SELECTION);
    EXPECT_TRUE(time.m_cursorMode);
    EXPECT_TRUE(depth.m_cursorMode);

    Send(time, QEvent::MouseMove, 125);
    EXPECT_EQ(time.m_cursorX, 125);
    EXPECT_FLOAT_EQ(float(Dialog().m_cursorTime), 12.5f);
    // 4 s snaps to the sample at 0, 17 s to the one at 20.
    Click(time, 40);
    Click(time, 170);
    CMSFlexGrid& grid = *Dialog().Grid();
    EXPECT_EQ(grid.GetRows(), 3);
    EXPECT_EQ(grid.GetTextMatrix(1, 0), "       0.00");
    EXPECT_EQ(grid.GetTextMatrix(1, 1), "      20.00");

    // Stop Collecting takes the cursor lines away again.
    Dialog().Window()->findChild<QPushButton*>("collectPoint")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(time.m_cursorMode);
    EXPECT_FALSE(depth.m_cursorMode);
}

TEST_F(PointPickingTest, DepthPlotClickFillsTimeAndDepthOfAPassInterval) {
    StartCollecting(ID_MERGE_INTERVAL_SELECTION);
    CVardexDepthView& depth = *m_app->MainFrame()->DepthView();
    ASSERT_TRUE(depth.m_cursorMode);
    Send(depth, QEvent::MouseMove, 220);
    EXPECT_EQ(depth.m_cursorX, 220);
    EXPECT_FLOAT_EQ(float(Dialog().m_cursorTime), 22.0f);
    // 9 s snaps to the sample at 10 s, 60 m deep.
    Click(depth, 90);
    CMSFlexGrid& grid = *Dialog().Grid();
    EXPECT_EQ(grid.GetTextMatrix(1, 0), "      10.00");
    EXPECT_EQ(grid.GetTextMatrix(1, 1), "    60.000");

    // Plot Depth and Plot Data are refused while points are collected.
    m_ui.Clear();
    depth.OnPlotDepth();
    m_app->MainFrame()->TimeView()->OnPlotData();
    const auto boxes = m_ui.RecordsOf(ScriptedUiServices::Kind::Message);
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes)
        EXPECT_EQ(box.text, "Close de Data 'Points Collection' window");
    EXPECT_TRUE(m_ui.RecordsOf(ScriptedUiServices::Kind::OpenFile).empty());
}

TEST_F(PointPickingTest, ThePicksMarksGoWithTheWindow) {
    CVardexView& time = *m_app->MainFrame()->TimeView();
    CVardexDepthView& depth = *m_app->MainFrame()->DepthView();
    // The operator's own text cursor at 5 s: both plots mark its values.
    Click(time, 50);
    ASSERT_FLOAT_EQ(float(m_app->view.CursorTime()), 5.0f);
    const int source = m_app->view.CursorSource();

    StartCollecting(ID_STATION_INTERVAL_SELECTION);
    Click(time, 170);
    Click(depth, 250);
    // Each pick moved the marks to itself.
    EXPECT_FLOAT_EQ(float(m_app->view.CursorTime()), 25.0f);

    // Exit, confirming that the table's values go.
    m_ui.QueueAnswer(UiServices::Yes);
    Dialog().Window()->findChild<QPushButton*>("exit")->click();
    QCoreApplication::processEvents();
    ASSERT_FALSE(Dialog().HasWindow());
    EXPECT_FLOAT_EQ(float(m_app->view.CursorTime()), 5.0f);
    EXPECT_EQ(m_app->view.CursorSource(), source);
    EXPECT_FALSE(time.m_cursorMode);
    EXPECT_FALSE(depth.m_cursorMode);

    // The next mode opens without the last one's picks, and closing it
    // unpicked leaves the operator's cursor alone.
    Run(ID_SYNCHRONIZE_FILES);
    ASSERT_TRUE(Dialog().HasWindow());
    EXPECT_FLOAT_EQ(float(m_app->view.CursorTime()), 5.0f);
    Dialog().Window()->findChild<QPushButton*>("exit")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Dialog().HasWindow());
    EXPECT_FLOAT_EQ(float(m_app->view.CursorTime()), 5.0f);
}

} // namespace
