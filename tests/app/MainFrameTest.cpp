/*
 * Runs the application's real main window on a temporary program folder and settings file, and
 * checks its menus, toolbar, panes and the commands behind them. The fixture builds the
 * application and Start() initialises it, so a setting that start-up is to find has to be written
 * between the two. Commands are then sent either through their QAction, as a click would, or by
 * number through Dispatch(). Their effect is read from the widgets, from the boxes and file
 * dialogs the scripted UI recorded, or from the session log.
 */
#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "views/VardexView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Holds one application per test. A test may call TearDown() and SetUp() itself to begin a second
// run; the temporary folder stays the same, so settings and logs of the first run are still there.
// The two must be called as a pair, because the framework's own TearDown() at the end needs an
// application to close.
class MainFrameTest : public ::testing::Test {
protected:
    // Builds the application without initialising it, which leaves a test room to change the
    // settings before Start().
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    CMainFrame& Start() {
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value; a
        // failed start is reported but does not end the test.
        EXPECT_TRUE(m_app->InitInstance());
        return *m_app->MainFrame();
    }
    // Goes through the main frame, so it is meant for use after Start().
    QAction* Action(int id) { return m_app->MainFrame()->Commands().Action(id); }
    // Joins the contents of the session logs in the program folder, found by the start of their
    // names because the rest depends on the date. With no log there the result is empty, so a
    // search for a line that must be absent passes then too. The folder itself has to exist, or
    // the directory iterator throws.
    std::string Log() {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.File("program")))
            if (entry.path().filename().string().rfind("VardexQDX_SessionLog_", 0) == 0)
                text += apptest::ReadBytes(entry.path().string());
        return text;
    }

    // Members are destroyed in reverse order, so an application still alive at that point goes
    // before the folder and the scripted UI it uses.
    ScopedScriptedUi m_ui;
    apptest::TempFolder m_folder;
    std::unique_ptr<CVardexApp> m_app;
};

// "Menu/Submenu/Label=id" for every item, separators left out.
void ListMenu(QMenu* menu, const std::string& path, std::vector<std::string>& out) {
    // Walks the menu depth first in display order. A submenu adds no entry of its own, just its
    // label to the path of its items: "&Tool", "Low Level Commands" and "GO" give "&Tool/Low Level
    // Commands/GO=32783". An item without a number in its data would show as "=0".
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const std::string label = path + "/" + action->text().toStdString();
        if (action->menu())
            ListMenu(action->menu(), label, out);
        else
            out.push_back(label + "=" + std::to_string(action->data().toInt()));
    }
}

TEST_F(MainFrameTest, MenusCarryTheirLabelsAndCommandIds) {
    CMainFrame& frame = Start();
    std::vector<std::string> items;
    for (QAction* top : frame.menuBar()->actions())
        ListMenu(top->menu(), top->text().toStdString(), items);

    const std::vector<std::string> expected = {
        "&File/&Open...=57601",
        "&File/&Print...=57607",
        "&File/Print Pre&view=57609",
        "&File/P&rint Setup...=57606",
        "&File/Recent File=57616",
        "&File/Recent File=57617",
        "&File/Recent File=57618",
        "&File/Recent File=57619",
        "&File/E&xit=57665",
        "&Tool/Tool Connection=32809",
        "&Tool/&Program=32773",
        "&Tool/&Download Data=32772",
        "&Tool/Low Level Commands/Test Interface=32841",
        "&Tool/Low Level Commands/Ping TOOL=32775",
        "&Tool/Low Level Commands/GO=32783",
        "&Tool/Low Level Commands/DALK Command Window=32838",
        "&Tool/Low Level Commands/Script File=32854",
        "&View/&Toolbar=59392",
        "&View/&Status Bar=59393",
        "&View/&Configuration=32789",
        "&View/P&arameters=32839",
        "&View/&Error LOG=32836",
        "&View/&Clear Plots=32822",
        "&Data/Station &Interval Selection=32827",
        "&Data/&Merge Interval Selection=32813",
        "&Data/&Synchronize Files=32828",
        "&Data/&Collect Gradient Points=32840",
        "&Data/Sensor &Offset Shift=32832",
        "&Data/VORN-M/&VORN Data Process=32831",
        "&Data/VORN-M/VOR&N-M Online=32844",
        "&Data/VORN-M/Advanced/VIDU-M: Enable CAL commands=32846",
        "&Data/VORN-M/Advanced/VORN-M: Enable REF Stations=32849",
        "&Data/VORN-M/Advanced/VORN-M: Check JOB in progress=32852",
        "&Data/&Validate File=32847",
        "&Help/VORN-M &Basics=32856",
        "&Help/&About Vardex...=57664",
    };
    // The vectors are compared element by element, so an item that is moved, renamed, added or
    // dropped fails here, and so does a changed mnemonic.
    EXPECT_EQ(items, expected);

    EXPECT_EQ(Action(ID_FILE_OPEN)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(Action(ID_FILE_PRINT)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(Action(ID_NEXT_PANE)->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(Action(ID_PREV_PANE)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F6));
}

TEST_F(MainFrameTest, ToolbarButtonsStandInOrderWithTheirImagesAndPrompts) {
    CMainFrame& frame = Start();
    std::vector<int> ids;
    for (QAction* action : frame.m_toolBar->actions()) {
        // A separator is recorded as 0, which makes the grouping of the buttons part of the
        // comparison below.
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
        if (!action->isSeparator()) {
            const QList<QSize> sizes = action->icon().availableSizes();
            // Must stop the test here, since first() may not be called on an empty list.
            ASSERT_FALSE(sizes.isEmpty()) << ids.back();
            EXPECT_EQ(sizes.first(), QSize(16, 15)) << ids.back();
        }
    }
    const std::vector<int> expected = {57601, 57607, 0,     32799, 32792, 32793, 0, 32804,
                                       32797, 32826, 32819, 0,     32842, 32855, 0, 57664};
    EXPECT_EQ(ids, expected);
    EXPECT_FALSE(frame.m_toolBar->isMovable());
    EXPECT_FALSE(frame.m_toolBar->isFloatable());

    // Prompt and tooltip from the string table.
    EXPECT_EQ(Action(ID_TOOLBAR_TOOL_CONNECTION)->statusTip().toStdString(),
              "Connecting with tool and get ready to download or programming");
    // The comparison is exact, and the blank at the end belongs to the expected text.
    EXPECT_EQ(Action(ID_TOOLBAR_TOOL_CONNECTION)->toolTip().toStdString(), "Tool Connection ");
    EXPECT_EQ(Action(ID_FILE_OPEN)->toolTip().toStdString(), "BIN to ASCII");
    EXPECT_EQ(Action(ID_PLOT_DATA)->statusTip().toStdString(), "Plots the data recovered from the tool");
}

TEST_F(MainFrameTest, StatusBarHasThePromptPaneAndThreeKeyIndicators) {
    CMainFrame& frame = Start();
    ASSERT_NE(frame.m_statusBar, nullptr);
    EXPECT_EQ(frame.statusBar(), frame.m_statusBar);
    // findChildren() searches the whole bar, nested widgets included, so the four are the prompt
    // pane and three indicators; another label anywhere inside the bar would fail this.
    EXPECT_EQ(frame.m_statusBar->findChildren<QLabel*>().size(), 4);
}

TEST_F(MainFrameTest, UserModeLocksItsCommands) {
    // The commands locked in Basic mode, and also the whole set examined for the other modes. A
    // lock on a command outside this list would go unnoticed, so a newly locked command has to be
    // added here.
    const std::vector<int> basic = {32785, 32783, 32854, 32806, 32838, 32846, 32849, 32827, 32840, 32832};
    struct Case {
        // The stored value goes into the settings; the mode is what the application is expected to
        // make of it, and they differ for the unknown value 7.
        int stored;
        int mode;
        std::set<int> disabled;
    } cases[] = {
        {USER_BASIC, USER_BASIC, {basic.begin(), basic.end()}},
        {USER_NORMAL, USER_NORMAL, {32854, 32849}},
        {USER_ADVANCED, USER_ADVANCED, {}},
        {USER_UNLISTED, USER_UNLISTED, {}},
        // A stored mode the program does not know counts as Basic.
        {7, USER_BASIC, {basic.begin(), basic.end()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Gives each case its own application: the first pass closes the one the framework set up,
        // and the last one made is left for the framework to close.
        TearDown();
        SetUp();
        m_app->Settings().SetInt("Program Parameters", "General - UserMode", c.stored);
        CMainFrame& frame = Start();
        EXPECT_EQ(m_app->context.m_userMode, c.mode);

        // Once their features are there, the lock alone decides.
        int runs = 0;
        // A handler is wired for each command so that a missing one cannot be the cause of a
        // disabled action.
        for (int id : basic)
            frame.SetCommandHandler(id, [&runs] { ++runs; });
        frame.UpdateCommands();
        std::set<int> disabled;
        for (int id : basic)
            if (!Action(id)->isEnabled())
                disabled.insert(id);
        EXPECT_EQ(disabled, c.disabled);

        // A locked command does not run however it is sent.
        for (int id : basic)
            frame.Commands().Dispatch(id);
        // Dispatch() does not pass through the QAction, so the lock has to hold there as well. Of
        // the 10 commands none runs in Basic mode, 10 - 2 = 8 run in Normal mode and all 10 in
        // Advanced mode.
        EXPECT_EQ(runs, static_cast<int>(basic.size() - c.disabled.size()));
    }
}

TEST_F(MainFrameTest, LockFollowsAChangedUserMode) {
    CMainFrame& frame = Start();
    // Both commands get a handler, so whether they are enabled depends on the user mode from here
    // on.
    frame.SetCommandHandler(ID_SCRIPT_FILE, [] {});
    frame.SetCommandHandler(ID_GO, [] {});
    EXPECT_FALSE(Action(ID_SCRIPT_FILE)->isEnabled());

    // A mode change takes two steps, applying the lock and storing the mode it returns; the
    // actions are then refreshed by UpdateCommands().
    m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_NORMAL);
    frame.UpdateCommands();
    EXPECT_FALSE(Action(ID_SCRIPT_FILE)->isEnabled());
    EXPECT_TRUE(Action(ID_GO)->isEnabled());

    // A menu brings its items up to date when it opens.
    m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
    // The menu is reached through the objects the action was added to. Neither an empty list nor a
    // first object that is no menu gives a pointer, and the check below catches both.
    QMenu* lowLevel = Action(ID_SCRIPT_FILE)->associatedObjects().isEmpty()
                          ? nullptr
                          : qobject_cast<QMenu*>(Action(ID_SCRIPT_FILE)->associatedObjects().first());
    ASSERT_NE(lowLevel, nullptr);
    // The signal is sent by hand, without opening the menu. UpdateCommands() is deliberately not
    // called after this mode change, so the refresh can come from the signal alone.
    emit lowLevel->aboutToShow();
    EXPECT_TRUE(Action(ID_SCRIPT_FILE)->isEnabled());
}

TEST_F(MainFrameTest, FileOpenAndRecentFilesHandTheFileToTheConversion) {
    CMainFrame& frame = Start();
    std::vector<int> posted;
    // Replaces the posting of commands with a recorder, so the test sees which command the
    // document asks for without the conversion being run.
    m_app->m_document.m_postCommand = [&posted](int id) { posted.push_back(id); };
    EXPECT_FALSE(Action(ID_FILE_MRU_FILE1)->isEnabled());
    EXPECT_TRUE(Action(ID_ASCII_GENERATOR) != nullptr && frame.IsCommandWired(ID_ASCII_GENERATOR));

    const std::string path = m_folder.File("JOB.BIN");
    apptest::WriteBytes(path, std::string(320, '\0'));
    // Queued in advance as the answer to the file dialog that the open command brings up.
    m_ui.QueuePath(path);
    EXPECT_TRUE(frame.Commands().Dispatch(ID_FILE_OPEN));
    EXPECT_EQ(posted, std::vector<int>{ID_ASCII_GENERATOR});
    EXPECT_EQ(m_app->m_document.m_asciiGenDlg.m_binPath, path);

    // The recent-file entry opens the same file without the dialog.
    frame.UpdateCommands();
    EXPECT_TRUE(Action(ID_FILE_MRU_FILE1)->isEnabled());
    // The entry's number comes first as its mnemonic, followed by the full path.
    EXPECT_EQ(Action(ID_FILE_MRU_FILE1)->text().toStdString(), "&1 " + path);
    EXPECT_FALSE(Action(ID_FILE_MRU_FILE2)->isVisible());
    EXPECT_TRUE(frame.Commands().Dispatch(ID_FILE_MRU_FILE1));
    EXPECT_EQ(posted.size(), 2u);
    // Still one dialog after two openings, which shows that the recent-file entry did not ask
    // again.
    EXPECT_EQ(m_ui.RecordsOf(ScriptedUiServices::Kind::OpenFile).size(), 1u);
}

TEST_F(MainFrameTest, WiredCommandsAreEnabledAndRunTheirHandler) {
    CMainFrame& frame = Start();
    for (int id : {ID_APP_EXIT, ID_ERROR_LOG, ID_PARAMETERS, ID_HELP_VORNM_BASICS, ID_VIEW_TOOLBAR,
                   ID_VORN_DATA_PROCESS, ID_TOOLBAR_VORN_DATA_PROCESS})
        EXPECT_TRUE(Action(id)->isEnabled()) << id;

    // A handler wired again replaces the frame's own.
    bool ran = false;
    // The command already has a handler from start-up, as the loop above has just shown by finding
    // it enabled.
    frame.SetCommandHandler(ID_VORN_DATA_PROCESS, [&ran] { ran = true; });
    EXPECT_TRUE(Action(ID_VORN_DATA_PROCESS)->isEnabled());
    Action(ID_VORN_DATA_PROCESS)->trigger();
    EXPECT_TRUE(ran);
}

TEST_F(MainFrameTest, ViewCommandsToggleTheBars) {
    CMainFrame& frame = Start();
    EXPECT_TRUE(Action(ID_VIEW_TOOLBAR)->isChecked());
    Action(ID_VIEW_TOOLBAR)->trigger();
    // isHidden() tells whether the bar itself was hidden, while isVisible() would also be false
    // for as long as the frame is not shown.
    EXPECT_TRUE(frame.m_toolBar->isHidden());
    EXPECT_FALSE(Action(ID_VIEW_TOOLBAR)->isChecked());
    Action(ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_TRUE(frame.m_statusBar->isHidden());
    Action(ID_VIEW_TOOLBAR)->trigger();
    EXPECT_FALSE(frame.m_toolBar->isHidden());
    EXPECT_TRUE(Action(ID_VIEW_TOOLBAR)->isChecked());
}

TEST_F(MainFrameTest, ErrorLogCommandRunsTheMessagesWindow) {
    Start();
    // The three lists run in parallel: the entries at one index make up one message, so they are
    // filled to the same length.
    m_app->m_messages.m_times = {"08:00:00"};
    m_app->m_messages.m_types = {"ERROR"};
    m_app->m_messages.m_texts = {"an error"};
    std::string title;
    // The trigger below does not return while the modal window is open. The timer is therefore set
    // first; it fires inside the window's own event loop, reads the title and closes the window.
    QTimer::singleShot(0, [&title] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        title = window->windowTitle().toStdString();
        static_cast<QDialog*>(window)->reject();
    });
    Action(ID_ERROR_LOG)->trigger();
    EXPECT_EQ(title, "Messages");
}

TEST_F(MainFrameTest, HeaderCommandRunsTheJobHeaderOfTheApplication) {
    Start();
    m_app->m_jobHeader.m_client = "Orvan Oil";
    std::string title, client;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        title = window->windowTitle().toStdString();
        // The field is found by its object name. If it is not there the text stays empty and the
        // comparison at the end fails.
        if (auto* edit = window->findChild<QLineEdit*>("client"))
            client = edit->text().toStdString();
        window->reject();
    });
    // Triggering a disabled action does nothing, so this is checked first to tell a disabled
    // command from one that opens the wrong window.
    ASSERT_TRUE(Action(ID_HEADER)->isEnabled());
    Action(ID_HEADER)->trigger();
    EXPECT_EQ(title, "Header Information");
    EXPECT_EQ(client, "Orvan Oil");
}

TEST_F(MainFrameTest, CommandsOfTheCommonDialogsReachThem) {
    Start();
    // About runs its box.
    bool aboutShown = false;
    QTimer::singleShot(0, [&aboutShown] {
        if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Set from inside the modal loop, so it stays false if the command opens no dialog.
            aboutShown = true;
            window->reject();
        }
    });
    Action(ID_APP_ABOUT)->trigger();
    EXPECT_TRUE(aboutShown);

    // Print Setup runs the page set-up of the program's printer.
    bool setupShown = false;
    QTimer::singleShot(0, [&setupShown] {
        if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            setupShown = true;
            window->reject();
        }
    });
    Action(ID_FILE_PRINT_SETUP)->trigger();
    EXPECT_TRUE(setupShown);

    // Validate File asks for the file (cancelled here).
    Action(ID_VALIDATE_FILE)->trigger();
    EXPECT_EQ(m_ui.RecordsOf(ScriptedUiServices::Kind::OpenFile).size(), 1u);

    // Configuration is refused while a survey dialog holds the plot view.
    m_app->logs.SetSurveyHoldsTimeView(true);
    // No timer is needed to close anything here: the refusal is a message box, which the scripted
    // UI records.
    Action(ID_CONFIGURATION)->trigger();
    const auto boxes = m_ui.RecordsOf(ScriptedUiServices::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Close the 'Vorn Interval Selection' window to be able to change Program Options");
}

TEST_F(MainFrameTest, ClosingWritesTheStopLineOnlyAfterSomethingWasLogged) {
    CMainFrame& frame = Start();
    frame.close();
    // Nothing was logged in this run, so neither the header nor the stop line may appear.
    EXPECT_EQ(Log().find("Session Start"), std::string::npos);
    EXPECT_EQ(Log().find("Session Stop"), std::string::npos);

    // The second run uses the same folder, so anything the first had written would still be in the
    // text that Log() returns.
    TearDown();
    SetUp();
    CMainFrame& second = Start();
    // The flags ask for a log line alone, with no entry in the window and no box.
    m_app->m_messages.AddMessage(5, MessageKind::MESSAGE, 0, "logged", false, true, false, "Message");
    Action(ID_APP_EXIT)->trigger();
    EXPECT_FALSE(second.isVisible());
    // Leaving the program after the close adds no second stop line.
    m_app->ExitInstance();
    const std::string log = Log();
    const size_t start = log.find("---------- Session Start: ");
    const size_t stop = log.find("---------- Session Stop:  ");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(stop, std::string::npos);
    EXPECT_LT(start, log.find("logged"));
    EXPECT_LT(log.find("logged"), stop);
    // The match begins with ten dashes and a blank, so its own "Session Stop" starts at stop + 11.
    // Searching from stop + 20 begins inside that word pair and can find only a further one.
    EXPECT_EQ(log.find("Session Stop", stop + 20), std::string::npos);
}

TEST_F(MainFrameTest, PanesStackWithThePlotsOnTop) {
    CMainFrame& frame = Start();
    ASSERT_NE(frame.m_splitter, nullptr);
    // Has to hold before the panes are read by index below.
    ASSERT_EQ(frame.m_splitter->count(), 3);
    EXPECT_EQ(frame.m_splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(frame.m_splitter->widget(0), m_app->MainFrame()->TimeView());
    const QList<int> sizes = frame.m_splitter->sizes();
    EXPECT_EQ(sizes[0], 200);
    EXPECT_EQ(sizes[1], 200);
    EXPECT_GT(sizes[2], 0);
}

TEST_F(MainFrameTest, HeightTheWindowGainsGoesToThePlots) {
    CMainFrame& frame = Start();
    const QList<int> before = frame.m_splitter->sizes();
    frame.resize(frame.width(), frame.height() + 300);
    // Delivers the events posted by the resize, so that the splitter has its new sizes before they
    // are read.
    QCoreApplication::sendPostedEvents();
    const QList<int> after = frame.m_splitter->sizes();
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[0] + after[1], before[0] + before[1] + 300);
    // One pixel of difference is allowed for a height that does not halve evenly. From 200 and
    // 200, a gain of 300 makes 700, or 350 for each plot.
    EXPECT_LE(std::abs(after[0] - after[1]), 1);
    // The panes still move by hand.
    frame.m_splitter->setSizes({after[0] - 50, after[1], after[2] + 50});
    // The sizes handed over take 50 from the first pane and give 50 to the last, so the total is
    // unchanged and the splitter has no reason to rescale them.
    EXPECT_EQ(frame.m_splitter->sizes()[2], after[2] + 50);
}

} // namespace

// The fixture can be named out here because the members of an unnamed namespace are visible in the
// rest of the same source file.
TEST_F(MainFrameTest, VornMOnlineNeedsAConnectedVornM) {
    CMainFrame& frame = Start();
    EXPECT_TRUE(frame.IsCommandWired(ID_VORNM_ONLINE));
    m_app->tool.m_vornMConnected = 0;
    // True although no session starts: the command was wired and its handler ran, and the refusal
    // is that handler's own work.
    EXPECT_TRUE(frame.Commands().Dispatch(ID_VORNM_ONLINE));
    const auto boxes = m_ui.RecordsOf(ScriptedUiServices::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Message");
    EXPECT_EQ(boxes[0].text, "Connect to the VORN-M before starting Online session.");
    // A box only: neither listed nor logged.
    EXPECT_TRUE(m_app->m_messages.m_texts.empty());
    EXPECT_EQ(Log().find("Online session"), std::string::npos);

    // The session's station time is the whole seconds of its parameter.
    m_app->context.m_parameters[PARAM_ONLINE_STATION_TIME].m_realValue = 45.7;
    m_app->ApplyParameters();
    // The fraction is cut off: 45.7 gives 45, where rounding would give 46.
    EXPECT_EQ(m_app->m_vornMOnline.m_stationTime, 45);
}
