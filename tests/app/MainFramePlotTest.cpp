// The plot commands the frame routes to a pane: the depth plot when it has
// the focus, the time plot otherwise.
#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

TEST(MainFramePlotTest, ShowSamplePointsGoesToTheFocusedPlot) {
    apptest::EnsureQtApplication();
    ScopedScriptedUi ui;
    apptest::TempFolder folder;
    // The program folder is shared by the whole process, so it is set before the application is
    // built and set back at the end for the tests that follow.
    programfolder::SetPathForTesting(folder.File("program"));
    auto app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(folder.File("settings.ini")));
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->MainFrame();
    QAction* samplePoints = frame.Commands().Action(ID_SHOW_SAMPLE_POINTS);
    ASSERT_NE(samplePoints, nullptr);
    EXPECT_TRUE(samplePoints->isEnabled());
    EXPECT_TRUE(frame.Commands().Action(ID_FILE_PRINT)->isEnabled());
    EXPECT_TRUE(frame.Commands().Action(ID_FILE_PRINT_PREVIEW)->isEnabled());

    samplePoints->trigger();
    // With the focus not on the depth plot, the command turns on the time plot's flag alone.
    EXPECT_TRUE(app->MainFrame()->TimeView()->m_showSamplePoints);
    EXPECT_FALSE(app->MainFrame()->DepthView()->m_showSamplePoints);

    // Qt has a focus widget only while a window is active, so the frame is shown and activated and
    // its events are run before the focus is checked.
    frame.show();
    frame.activateWindow();
    app->MainFrame()->DepthView()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), app->MainFrame()->DepthView());
    samplePoints->trigger();
    // Still true from the first trigger: had the command gone to both plots, this flag would have
    // been switched back off.
    EXPECT_TRUE(app->MainFrame()->TimeView()->m_showSamplePoints);
    EXPECT_TRUE(app->MainFrame()->DepthView()->m_showSamplePoints);
    frame.hide();
    app->ExitInstance();
    app.reset();
    programfolder::SetPathForTesting("");
}

} // namespace
