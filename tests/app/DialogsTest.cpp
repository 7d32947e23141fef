/*
 * Exercises two dialogs with nobody at the screen. The about window is read and accepted by a
 * callback that runs inside DoModal, and a refused value is read back from the records the
 * scripted UI keeps of message boxes. Each test builds its own application over a settings file in
 * a temporary folder, and the fixture redirects the program folder there for as long as the test
 * runs.
 */
#include "AppTestSupport.h"

#include "app/AboutDlg.h"
#include "app/VardexApp.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "platform/SingleValueInput.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
    }
    void TearDown() override { programfolder::SetPathForTesting(""); }

    // Runs `person` once the dialog's window is up, as a person would act on it.
    static void WhenOpen(std::function<void()> person) { QTimer::singleShot(0, std::move(person)); }

    static QPushButton* Button(QDialog* window, const QString& text) {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
};

using Kind = ScriptedUiServices::Kind;

TEST_F(DialogsTest, AboutShowsTheVersionsOfTheApplication) {
    CVardexApp app(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
    app.context.m_versionText = "VARDEX QDX V3.0.3";
    app.titles.m_revisionText = "Rev 2026.V.4.1";
    app.titles.m_libraryVersion = 1.34f;

    CAboutDlg about(app);
    EXPECT_EQ(about.Title(), "About Vardex");
    QStringList texts;
    // Has to be queued before DoModal, which returns only after the window closes. The callback
    // runs in the dialog's own event loop, and its accept() is what ends that loop with IdOk.
    WhenOpen([&] {
        for (QLabel* label : about.Window()->findChildren<QLabel*>())
            texts << label->text();
        about.Window()->accept();
    });
    EXPECT_EQ(about.DoModal(), DialogObject::IdOk);
    EXPECT_TRUE(texts.contains("Rev 2026.V.4.1"));
    EXPECT_TRUE(texts.contains("DLL v1.34"));
    EXPECT_TRUE(texts.contains("VARDEX QDX V3.0.3"));
}

TEST_F(DialogsTest, SingleValueInputRefusalReachesTheOperatorThroughTheMessagesWindow) {
    CVardexApp app(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
    SingleValueInput box(app.m_messages);
    box.m_mode = SingleValueInput::ModeInteger;
    box.m_minimum = 1;
    box.m_maximum = 99;
    // One above the maximum of 99, so the upper bound itself decides the refusal.
    box.m_valueText = "100";
    EXPECT_FALSE(box.Validate());
    const auto shown = m_ui.RecordsOf(Kind::Message);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ATTENTION");
    EXPECT_EQ(shown[0].text, " The range of the input value must be between 1 and 99");
    // The refusal shows as a message box but leaves no typed entry in the messages window.
    EXPECT_TRUE(app.m_messages.m_types.empty());
}

} // namespace
