/*
 * Drives the tool programming dialog through the main frame's real commands, with a session file
 * prepared on disk and no tool connected. The fixture builds an application in a temporary folder
 * and stores a three-tool string in its session. RunCommand then opens the modal dialog and runs a
 * test's callback inside the dialog's own event loop. Checks inside the callback read the widgets,
 * and checks after it read what m_programDlg still holds once the window has closed.
 */
#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/ProgramFolder.h"
#include "platform/TaggedSections.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ProgramDlgTest : public ::testing::Test {
protected:
    // The program folder is redirected before the application is constructed, and the session
    // section is written after InitInstance because its path comes from the application's context.
    // The six strings are name and number pairs, so the dialog lists three tools.
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_EQ(tagged::SaveSessionSection(m_app->context.SessionFilePath(), "&STARTTS", "&ENDTS",
                                             {"DALK", "3", "VORN-C", "5", "HURB", "0"}),
                  0);
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    // Runs the command with `inside` called on the dialog's window once it is up.
    void RunCommand(int id, std::function<void(QDialog&)> inside) {
        // The timer is queued before the command because trigger() does not return while the modal
        // dialog is up; the zero-delay callback fires from the dialog's event loop. A failed
        // ASSERT leaves only the lambda, so reached stays false and the last check reports it.
        bool reached = false;
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            reached = true;
            inside(*window);
            // A callback that leaves the dialog open would keep trigger() from returning, so it is
            // rejected here.
            if (window->isVisible())
                window->reject();
        });
        m_app->MainFrame()->Commands().Action(id)->trigger();
        EXPECT_TRUE(reached);
    }

    // Members are destroyed in reverse order, so the scripted UI and the folder outlast the
    // application.
    ScopedScriptedUi m_ui;
    apptest::TempFolder m_folder;
    std::unique_ptr<CVardexApp> m_app;
};

TEST_F(ProgramDlgTest, ProgramCommandOpensTheDialogOfflineWithTheSessionsToolString) {
    EXPECT_TRUE(m_app->MainFrame()->Commands().Action(ID_PROGRAM)->isEnabled());
    RunCommand(ID_PROGRAM, [](QDialog& window) {
        EXPECT_EQ(window.windowTitle().toStdString(), "Tool Programming");
        auto* list = window.findChild<QListWidget*>("toolString");
        ASSERT_NE(list, nullptr);
        // Fatal, because item() returns null past the end and the next lines dereference it.
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(1)->text().toStdString(), "VORN-C");
        EXPECT_EQ(list->item(2)->text().toStdString(), "HURB");
        // Offline: the head's buttons are off; a VORN-C offers its setup.
        EXPECT_FALSE(window.findChild<QPushButton*>("readFromTool")->isEnabled());
        EXPECT_FALSE(window.findChild<QPushButton*>("sendToTool")->isEnabled());
        EXPECT_FALSE(window.findChild<QPushButton*>("synchronize")->isEnabled());
        EXPECT_FALSE(window.findChild<QPushButton*>("vornCSetup")->isHidden());
        EXPECT_EQ(window.findChild<QLineEdit*>("initialDelay")->text().toStdString(), "60");
        EXPECT_EQ(window.findChild<QLineEdit*>("totalSamplingHours")->text().toStdString(), "18.2");
        EXPECT_EQ(window.findChild<QComboBox*>("subsample")->currentText().toStdString(), "0.067");
        EXPECT_EQ(window.findChild<QComboBox*>("subsample")->count(), 6);
        window.findChild<QPushButton*>("exit")->click();
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(m_app->m_programDlg.m_connected, 0);
    EXPECT_EQ(m_app->m_programDlg.m_toolStringList, (std::vector<std::string>{"DALK", "VORN-C", "HURB"}));
}

TEST_F(ProgramDlgTest, EditsAreClampedWhenLeftAndEnterEndsLikeExit) {
    RunCommand(ID_TOOLBAR_PROGRAM, [](QDialog& window) {
        auto* delay = window.findChild<QLineEdit*>("initialDelay");
        delay->setText("30");
        // setText() does not emit editingFinished, so the signal is raised by hand to stand for
        // leaving the field: 30 becomes 60, and below 20 becomes 18.2.
        emit delay->editingFinished();
        EXPECT_EQ(delay->text().toStdString(), "60");
        auto* hours = window.findChild<QLineEdit*>("totalSamplingHours");
        hours->setText("20");
        emit hours->editingFinished();
        EXPECT_EQ(hours->text().toStdString(), "18.2");
        window.findChild<QCheckBox*>("ignoreRtcError")->setChecked(true);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(m_app->m_programDlg.m_initialDelaySec, 60u);
    EXPECT_DOUBLE_EQ(m_app->m_programDlg.m_totalSamplingHours, 18.2);

    // The three error boxes survive to the next opening.
    RunCommand(ID_PROGRAM, [](QDialog& window) {
        // The tick set before Enter is expected to be gone here; the one set next, followed by
        // editingFinished from the delay field, is expected at the third opening.
        EXPECT_FALSE(window.findChild<QCheckBox*>("ignoreRtcError")->isChecked());
        window.findChild<QCheckBox*>("ignoreRtcError")->setChecked(true);
        emit window.findChild<QLineEdit*>("initialDelay")->editingFinished();
    });
    RunCommand(ID_PROGRAM, [](QDialog& window) {
        EXPECT_TRUE(window.findChild<QCheckBox*>("ignoreRtcError")->isChecked());
    });
}

} // namespace
