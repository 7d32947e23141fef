/*
 * Drives the four data collection commands through the main frame's actions, as the menu does,
 * over a small time file and depth file placed in memory. The first test breaks one precondition
 * at a time and expects a message box and no window, the second opens each mode in turn and looks
 * at its controls, and the third picks an interval and leaves. The one dialog belongs to the
 * application and serves all modes, so a mode has to be closed before the next can open. Commands
 * sent to the two plot views are caught in a list instead of reaching them.
 */
#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/Grid.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "tests/support/QuietLogSetUp.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Holds a started application with the logs loaded, the scripted boxes that record what it asks,
// and the commands it sends to the views. Tests change the logs through QuietLogSetUp and reach
// the dialog through Dialog().
class DataCollectionCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
        // No timer closes modal windows in these tests, so the message list must not be able to
        // open one and wait for an operator.
        m_app->m_messages.m_runModal = nullptr;
        // The mode is set after the start and the commands are brought up to date after the mode.
        // A QAction that is disabled ignores trigger(), and Run would then test nothing.
        m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
        m_app->MainFrame()->UpdateCommands();
        // The cursor commands the collection posts; the text pane's marks,
        // posted whenever it paints, are not the collection's.
        m_app->MainFrame()->m_timeViewCommand = [this](int command) {
            if (command != ID_TEXT_CURSOR_MARKS)
                m_viewCommands.push_back("time " + std::to_string(command));
        };
        m_app->MainFrame()->m_depthViewCommand = [this](int command) {
            if (command != ID_DEPTH_CURSOR_MARKS)
                m_viewCommands.push_back("depth " + std::to_string(command));
        };
        LoadPlots();
    }
    void TearDown() override {
        // A test that stopped early may leave the collection window open, so it goes before the
        // application it works on.
        m_app->m_dataCollection.DestroyWindow();
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    // A text time file with pressure and temperature and a depth file.
    void LoadPlots() { apptest::PlaceCollectionLogs(m_app->logs); }

    void Run(int id) {
        // The slots run inside trigger(); processEvents then delivers what they posted, so the
        // caller sees the finished state.
        m_app->MainFrame()->Commands().Action(id)->trigger();
        QCoreApplication::processEvents();
    }
    CDataCollectionDlg& Dialog() { return m_app->m_dataCollection; }
    // The text of the newest message box, or an empty string when there was none, which matches no
    // expected text in the cases below.
    std::string LastBox() const {
        const auto boxes = m_ui.RecordsOf(ScriptedUiServices::Kind::Message);
        return boxes.empty() ? std::string() : boxes.back().text;
    }

    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    std::unique_ptr<CVardexApp> m_app;
    std::vector<std::string> m_viewCommands;
};

TEST_F(DataCollectionCommandTest, EachCheckRefusesWithItsMessage) {
    struct Case {
        int command;
        std::function<void(QuietLogSetUp&)> setup;
        std::string text;
    };
    // Each case starts from valid logs and spoils a single thing, so the message can only come
    // from that check. The texts are compared to the letter, the double space in the last one
    // included.
    const std::vector<Case> cases = {
        {ID_STATION_INTERVAL_SELECTION, [](QuietLogSetUp& edit) { edit.Time().loaded = 0; },
         "Requires a Data file"},
        {ID_STATION_INTERVAL_SELECTION, [](QuietLogSetUp& edit) { edit.Time().title = "run.BIN"; },
         "Requires LAS or TXT Data File"},
        {ID_MERGE_INTERVAL_SELECTION, [](QuietLogSetUp& edit) { edit.Depth().loaded = 0; },
         "Requires Data and Depth files"},
        {ID_MERGE_INTERVAL_SELECTION, [](QuietLogSetUp& edit) { edit.Time().fromSurvey = 1; },
         "Requires LAS Data file"},
        {ID_MERGE_INTERVAL_SELECTION, [](QuietLogSetUp& edit) { edit.Depth().depthTrack = -1; },
         "No Depth Channel found in Depth File."},
        {ID_SYNCHRONIZE_FILES, [](QuietLogSetUp& edit) { edit.Time().loaded = 0; },
         "Requires Data and Depth files"},
        {ID_SYNCHRONIZE_FILES, [](QuietLogSetUp& edit) { edit.Depth().depthTrack = -1; },
         "No Depth Channel found in Depth File."},
        {ID_COLLECT_GRADIENT_POINTS, [](QuietLogSetUp& edit) { edit.Depth().loaded = 0; },
         "Requires Data and Depth files"},
        {ID_COLLECT_GRADIENT_POINTS, [](QuietLogSetUp& edit) { edit.Time().temperatureChannel = -1; },
         "Requires Pressure and Temperature  Data Channels"},
    };
    for (const Case& c : cases) {
        // Placing the logs again restores the titles, channels and loaded flags that the previous
        // case changed. Clearing the boxes keeps LastBox from returning the previous case's
        // message.
        LoadPlots();
        m_ui.Clear();
        {
            QuietLogSetUp edit(m_app->logs);
            // PlaceCollectionLogs doesn't touch this flag, so the case that sets it would
            // otherwise spoil the ones after it.
            edit.Time().fromSurvey = 0;
            // The edit is closed at the end of this block, before the command reads the logs.
            c.setup(edit);
        }
        Run(c.command);
        EXPECT_EQ(LastBox(), c.text) << c.command;
        EXPECT_FALSE(Dialog().HasWindow()) << c.text;
        EXPECT_EQ(Dialog().m_collecting, 0);
    }
}

TEST_F(DataCollectionCommandTest, EachModeOpensWithItsTitleColumnsAndControls) {
    struct Case {
        int command;
        std::string title;
        std::string firstColumn;
        std::string button;
    };
    // Set without a call to UpdateCommands, so the actions stay enabled as they were for the
    // advanced user and only the dialog sees the change.
    m_app->context.m_userMode = USER_BASIC;
    for (const Case& c :
         {Case{ID_STATION_INTERVAL_SELECTION, "Station Interval Selection", "Start Time", "Generate Files"},
          Case{ID_MERGE_INTERVAL_SELECTION, "Merge Files Intervals Selection", "Start Time", "Merge Files"},
          Case{ID_SYNCHRONIZE_FILES, "Synchronize Files Points Selection", "Data Ref Time", "Synchronize"},
          Case{ID_COLLECT_GRADIENT_POINTS, "Gradient Data Collection", "Time", "Export ASCII"}}) {
        Run(c.command);
        ASSERT_TRUE(Dialog().HasWindow()) << c.title;
        QDialog& window = *Dialog().Window();
        EXPECT_EQ(window.windowTitle().toStdString(), c.title);
        // Only the start of the header is compared; more text may follow it.
        EXPECT_EQ(Dialog().Grid()->GetTextMatrix(0, 0).rfind(c.firstColumn, 0), 0u) << c.title;
        EXPECT_EQ(window.findChild<QPushButton*>("mergeFiles")->text().toStdString(), c.button);
        EXPECT_EQ(window.findChild<QPushButton*>("autoSynch")->isVisible(),
                  c.command == ID_SYNCHRONIZE_FILES);
        auto* step = window.findChild<QComboBox*>("step");
        EXPECT_EQ(step->isVisible(), c.command == ID_MERGE_INTERVAL_SELECTION);
        if (c.command == ID_MERGE_INTERVAL_SELECTION) {
            // A Basic user merges at the fixed step.
            EXPECT_EQ(step->currentText(), "0.20");
            EXPECT_FALSE(step->isEnabled());
        }
        // Its right edge meets the frame's.
        EXPECT_EQ(window.frameGeometry().right(), m_app->MainFrame()->frameGeometry().right()) << c.title;

        // Any collection command while one is open does nothing.
        m_ui.Clear();
        // In the last round this is the very command that opened the window, which must have no
        // effect either.
        Run(ID_COLLECT_GRADIENT_POINTS);
        EXPECT_EQ(window.windowTitle().toStdString(), c.title);
        EXPECT_TRUE(m_ui.Records().empty());

        // Exit with nothing picked closes without a question.
        window.findChild<QPushButton*>("exit")->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Dialog().HasWindow());
        EXPECT_EQ(Dialog().m_collecting, 0);
        EXPECT_TRUE(m_ui.Records().empty());
    }
}

TEST_F(DataCollectionCommandTest, PicksFromThePlotsAndExitKeepsThemOnNo) {
    Run(ID_STATION_INTERVAL_SELECTION);
    ASSERT_TRUE(Dialog().HasWindow());
    QDialog& window = *Dialog().Window();
    window.findChild<QPushButton*>("collectPoint")->click();
    QCoreApplication::processEvents();
    // Starting to collect sends 112 to both views, the depth view first; leaving sends 113 in the
    // same order.
    EXPECT_EQ(m_viewCommands, (std::vector<std::string>{"depth 112", "time 112"}));
    EXPECT_EQ(window.findChild<QPushButton*>("collectPoint")->text(), "Stop Collecting");
    // The output button is locked while points are being collected.
    EXPECT_FALSE(window.findChild<QPushButton*>("mergeFiles")->isEnabled());

    // What the views' hooks do on a move and a click.
    Dialog().OnViewCursorMove(12.0);
    Dialog().OnViewPick(false);
    Dialog().OnViewCursorMove(24.0);
    Dialog().OnViewPick(true);
    CMSFlexGrid& grid = *Dialog().Grid();
    // Three rows for one interval: the header, the interval and a further row below it.
    EXPECT_EQ(grid.GetRows(), 3);
    EXPECT_EQ(grid.GetTextMatrix(1, 0), "      10.00");
    EXPECT_EQ(grid.GetTextMatrix(1, 1), "      20.00");

    window.findChild<QPushButton*>("exit")->click(); // answered No
    QCoreApplication::processEvents();
    ASSERT_EQ(m_ui.RecordsOf(ScriptedUiServices::Kind::YesNo).size(), 1u);
    EXPECT_EQ(m_ui.RecordsOf(ScriptedUiServices::Kind::YesNo)[0].text,
              "Table's values will be erased.\nDo you want to exit ?");
    EXPECT_TRUE(Dialog().HasWindow());
    // The grid reference taken above is still good here because the window stayed open; after the
    // second exit it must not be used.
    EXPECT_EQ(grid.GetTextMatrix(1, 1), "      20.00");

    m_ui.QueueAnswer(UiServices::Yes);
    // Emptied so that the last check sees only what the exit sends.
    m_viewCommands.clear();
    window.findChild<QPushButton*>("exit")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Dialog().HasWindow());
    EXPECT_EQ(Dialog().m_collecting, 0);
    EXPECT_EQ(m_viewCommands, (std::vector<std::string>{"depth 113", "time 113"}));
}

} // namespace
