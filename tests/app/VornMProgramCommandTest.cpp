// Tool/Program and its toolbar button with a VORN-M box and with the other
// boxes, and the Advanced command that offers the VIDU-M calibration buttons.
#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "link/Serial.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Drives the program command of a fully started application through its real modal dialogs. SetUp
// starts the application on a settings file and program folder inside a temporary folder, and each
// test then sets the interface mode by hand. RunCommand triggers an action, inspects the dialog
// from a timer and returns its title. One test compares titles across modes, the other follows the
// calibration flag over several runs of the dialog.
class VornMProgramCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
        m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    // Runs the command; `inside` sees the modal window that comes up (its
    // title is kept) and the window is closed with Cancel unless `inside`
    // closed it.
    std::string RunCommand(int id, const std::function<void(QDialog&)>& inside = {}) {
        std::string title;
        // Queued before the trigger, because trigger() does not return while a modal dialog runs;
        // the dialog's own event loop fires the timer. The lambda refers to locals of RunCommand,
        // so the command must open a modal window before it returns.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A fatal assertion here leaves only the lambda, so RunCommand still returns, with an
            // empty title.
            ASSERT_NE(window, nullptr);
            title = window->windowTitle().toStdString();
            if (inside)
                inside(*window);
            if (window->isVisible())
                window->reject();
        });
        QAction* action = m_app->MainFrame()->Commands().Action(id);
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        return title;
    }

    ScopedScriptedUi m_ui;
    apptest::TempFolder m_folder;
    // Declared last and so destroyed first, while the temporary folder holding its settings file
    // still exists.
    std::unique_ptr<CVardexApp> m_app;
};

TEST_F(VornMProgramCommandTest, ProgramRunsTheVornMDialogOnlyWithAVornMBox) {
    struct Case {
        uint8_t mode;
        const char* title;
    };
    // Two commands in three modes give six runs; only the two with BOX_VORNM expect "VORN-M
    // Program".
    for (int command : {int(ID_PROGRAM), int(ID_TOOLBAR_PROGRAM)}) {
        for (const Case& c : {Case{BOX_VORNM, "VORN-M Program"}, Case{0, "Tool Programming"},
                              Case{BOX_DALKC, "Tool Programming"}}) {
            SCOPED_TRACE(std::to_string(command) + " in mode " + std::to_string(c.mode));
            m_app->tool.m_interfaceMode = c.mode;
            EXPECT_EQ(RunCommand(command), c.title);
        }
    }
}

TEST_F(VornMProgramCommandTest, EnableCalCommandsShowsTheCalButtonsUntilExit) {
    m_app->tool.m_interfaceMode = BOX_VORNM;
    auto calButtonsShown = [this] {
        // Stays false if a button is not found, since the assertions below leave the inner lambda
        // early.
        bool shown = false;
        RunCommand(ID_PROGRAM, [&shown](QDialog& window) {
            auto* readCal = window.findChild<QPushButton*>("readCal");
            auto* writeCal = window.findChild<QPushButton*>("writeCal");
            ASSERT_NE(readCal, nullptr);
            ASSERT_NE(writeCal, nullptr);
            shown = !readCal->isHidden() && !writeCal->isHidden();
        });
        return shown;
    };
    EXPECT_FALSE(m_app->m_vornMProgram.m_bCalCommandsEnabled);
    EXPECT_FALSE(calButtonsShown());

    // Triggered directly, as RunCommand would fail without a modal window.
    m_app->MainFrame()->Commands().Action(ID_ENABLE_CAL_COMMANDS)->trigger();
    EXPECT_TRUE(m_app->m_vornMProgram.m_bCalCommandsEnabled);
    // Cancel keeps them for the next run; Exit hides them again.
    EXPECT_TRUE(calButtonsShown());
    EXPECT_TRUE(m_app->m_vornMProgram.m_bCalCommandsEnabled);
    RunCommand(ID_TOOLBAR_PROGRAM, [](QDialog& window) {
        EXPECT_FALSE(window.findChild<QPushButton*>("writeCal")->isHidden());
        // Once this click has closed the window, RunCommand skips its reject().
        window.findChild<QPushButton*>("exit")->click();
    });
    EXPECT_FALSE(m_app->m_vornMProgram.m_bCalCommandsEnabled);
    EXPECT_FALSE(calButtonsShown());
}

} // namespace
