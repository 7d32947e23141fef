// The faults start-up finds are said once the main window is up: listed
// together in one messages window, and logged where the log can be written.
#include "AppTestSupport.h"

#include "app/MessagesWindow.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// TMPDIR for one test.
class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const std::string& value) {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        setenv("TMPDIR", value.c_str(), 1);
    }
    ~ScopedTmpdir() {
        if (m_old)
            setenv("TMPDIR", m_old->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

private:
    std::optional<std::string> m_old;
};

TEST(StartupFaults, AreListedTogetherOnceTheMainWindowIsUp) {
    apptest::EnsureQtApplication();
    apptest::TempFolder root;
    // A damaged settings file, a program folder whose path is a file and no
    // temporary folder for the log either.
    apptest::WriteBytes(root.File("settings.ini"), "[Program%20Parameters]\nGeneral%20-%20Units=66642\n[Rec");
    apptest::WriteBytes(root.File("program"), "not a folder");
    apptest::WriteBytes(root.File("tmp"), "not a folder");
    const ScopedTmpdir tmpdir(root.File("tmp"));
    programfolder::SetPathForTesting(root.File("program"));
    ScopedScriptedUi ui;

    auto app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(root.File("settings.ini")));
    ASSERT_TRUE(app->InitInstance());
    int shown = 0;
    app->m_messages.m_runModal = [&] { ++shown; };
    EXPECT_TRUE(app->m_messages.m_texts.empty()) << "nothing is said before the window is up";
    for (int i = 0; i < 100 && shown == 0; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(shown, 1) << "one window for all of them";
    EXPECT_EQ(app->m_messages.m_types, (std::vector<std::string>{"WARNING", "WARNING"}));
    ASSERT_EQ(app->m_messages.m_texts.size(), 2u);
    EXPECT_EQ(app->m_messages.m_texts[0],
              LoadString(kSettingsNotReadWhole) + root.File("settings.ini") + " (it is damaged)");
    EXPECT_EQ(app->m_messages.m_texts[1], LoadString(kProgramFolderNotMade) + root.File("program") +
                                              " (Not a directory). " + LoadString(kNoSessionLog) +
                                              root.File("tmp") + "/vardex-" + std::to_string(::getuid()) +
                                              ": Not a directory");
    EXPECT_TRUE(app->m_messages.m_logPath.empty());
    // Said once: the event loop runs on without saying it again.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(apptest::ReadBytes(root.File("program")), "not a folder");

    app->ExitInstance();
    programfolder::SetPathForTesting("");
}

} // namespace
