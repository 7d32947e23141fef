#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "platform/TaggedSections.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::string FixturePath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "depthshift" / name)
        .string();
}

class SensorOffsetShiftCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
        // Listed entries stay in the lists instead of opening the window.
        m_app->m_messages.m_runModal = nullptr;
        m_app->context.m_outputFolder = m_folder.Path();
        // Basic users do not have the command.
        m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
        m_app->MainFrame()->UpdateCommands();
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    // Runs the command; every modal window it opens is noted and closed, the
    // ToolString Manager with OK when told.
    std::vector<std::string> Run(bool confirmManager = false) {
        std::vector<std::string> titles;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&titles, confirmManager] {
            if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                titles.push_back(window->windowTitle().toStdString());
                if (confirmManager && titles.back() == "ToolString Manager")
                    window->accept();
                else
                    window->reject();
            }
        });
        closer.start(10);
        m_app->MainFrame()->Commands().Action(ID_SENSOR_OFFSET_SHIFT)->trigger();
        return titles;
    }

    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    std::unique_ptr<CVardexApp> m_app;
};

TEST_F(SensorOffsetShiftCommandTest, RefusesFilesItCannotReadAndListsWhy) {
    m_ui.QueuePath("");
    EXPECT_TRUE(Run().empty());
    EXPECT_TRUE(m_app->m_messages.m_types.empty());

    m_ui.QueuePath(m_folder.File("gone.las"));
    EXPECT_TRUE(Run().empty());
    apptest::WriteBytes(m_folder.File("time.las"), "~A  TIME  PRES\r\n0.0 1.0\r\n");
    m_ui.QueuePath(m_folder.File("time.las"));
    EXPECT_TRUE(Run().empty());
    ASSERT_EQ(m_app->m_messages.m_types, (std::vector<std::string>{"ERROR158", "ERROR159"}));
    EXPECT_EQ(m_app->m_messages.m_texts[1], "The requested file is not a valid LAS File");
}

TEST_F(SensorOffsetShiftCommandTest, OpensTheManagerThenTheDialogWithTheFilesModules) {
    const std::string input = m_folder.File("data/Pass12.LAS");
    std::filesystem::create_directories(m_folder.File("data"));
    std::filesystem::copy_file(FixturePath("Pass12.LAS"), input);
    m_ui.QueuePath(input);
    EXPECT_EQ(Run(), (std::vector<std::string>{"ToolString Manager", "Sensor Offset Shift"}));
    // No session string: the file's own modules, HURB and FENQ, make it.
    EXPECT_EQ(m_app->m_messages.m_types, (std::vector<std::string>{"WARNING160"}));
    EXPECT_EQ(m_app->m_depthShifter.m_toolManager.m_toolNames, (std::vector<std::string>{"HURB", "FENQ"}));
    EXPECT_EQ(m_app->m_depthShifter.m_standalone, 1);
    EXPECT_EQ(m_app->context.m_outputFolder, m_folder.File("data"));
    EXPECT_EQ(m_app->m_depthShifter.m_gridDepths.size(), 3u);

    // The session's string holds both: no warning.
    m_app->m_messages.ClearLists();
    tagged::SaveSessionSection(m_app->context.SessionFilePath(), "&STARTTS", "&ENDTS",
                               {"DALK", "1", "HURB", "2", "FENQ", "3"});
    m_app->m_depthShifter.m_toolManager.m_toolNames.clear();
    m_ui.QueuePath(input);
    EXPECT_EQ(Run().size(), 2u);
    EXPECT_TRUE(m_app->m_messages.m_types.empty());
    EXPECT_EQ(m_app->m_depthShifter.m_toolManager.m_toolNames,
              (std::vector<std::string>{"DALK", "HURB", "FENQ"}));
}

// What the operator confirms in the manager is the session's string from
// then on: the next command that shows a tool string starts from it.
TEST_F(SensorOffsetShiftCommandTest, AStringConfirmedInTheManagerBecomesTheSessionString) {
    const std::string input = m_folder.File("data/Pass12.LAS");
    std::filesystem::create_directories(m_folder.File("data"));
    std::filesystem::copy_file(FixturePath("Pass12.LAS"), input);

    // No session string: the file's modules make one, and OK keeps it.
    m_ui.QueuePath(input);
    EXPECT_EQ(Run(true).size(), 2u);
    std::vector<std::string> session;
    ASSERT_EQ(tagged::ReadSection(m_app->context.SessionFilePath(), "&STARTTS", "&ENDTS", session), 0);
    EXPECT_EQ(session, (std::vector<std::string>{"HURB", "0", "FENQ", "0"}));

    // Cancelled: the session keeps what it has, and the command started
    // from it rather than from what the manager held before.
    tagged::SaveSessionSection(m_app->context.SessionFilePath(), "&STARTTS", "&ENDTS",
                               {"DALK", "1", "HURB", "2", "FENQ", "3"});
    m_ui.QueuePath(input);
    EXPECT_EQ(Run().size(), 2u);
    ASSERT_EQ(tagged::ReadSection(m_app->context.SessionFilePath(), "&STARTTS", "&ENDTS", session), 0);
    EXPECT_EQ(session, (std::vector<std::string>{"DALK", "1", "HURB", "2", "FENQ", "3"}));
    EXPECT_EQ(m_app->m_depthShifter.m_toolManager.m_toolNames,
              (std::vector<std::string>{"DALK", "HURB", "FENQ"}));
}

} // namespace
