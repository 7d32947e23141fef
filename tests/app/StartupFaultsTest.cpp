// The faults start-up finds are said once the main window is up: listed
// together in one messages window, and logged where the log can be written.
#include "AppTestSupport.h"

#include "app/MessagesWindow.h"
#include "app/OptionsDlg.h"
#include "platform/OutputFile.h"
#include "platform/OutputFileFaults.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "toolmodel/UnitTables.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// TMPDIR for one test.
class ScopedTmpdir {
public:
    // The old value is copied into m_old before setenv runs, since the pointer getenv returns need
    // not stay valid once the variable is changed.
    explicit ScopedTmpdir(const std::string& value) {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        setenv("TMPDIR", value.c_str(), 1);
    }
    // Runs when a failed ASSERT leaves the test early as well, so later tests in the process get
    // back the TMPDIR they started with. A variable that was unset is unset again rather than set
    // to an empty string.
    ~ScopedTmpdir() {
        if (m_old)
            setenv("TMPDIR", m_old->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // A copy would put the old value back at the end of its own life, while the first object's
    // test still relies on the new one.
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

private:
    // Empty means that TMPDIR was not set, which a plain string could not tell from a TMPDIR set
    // to "".
    std::optional<std::string> m_old;
};

// Three faults make two texts in one window: the settings file has its own, while the program
// folder and the session log share the second, because the log is tried under TMPDIR when the
// program folder cannot be made.
TEST(StartupFaults, AreListedTogetherOnceTheMainWindowIsUp) {
    apptest::EnsureQtApplication();
    apptest::TempFolder root;
    // A damaged settings file, a program folder whose path is a file and no
    // temporary folder for the log either.
    apptest::WriteBytes(root.File("settings.ini"), "[Program%20Parameters]\nGeneral%20-%20Units=66642\n[Rec");
    // A plain file at the folder's path makes the system answer "Not a directory", the reason the
    // second text has to quote.
    apptest::WriteBytes(root.File("program"), "not a folder");
    apptest::WriteBytes(root.File("tmp"), "not a folder");
    // Set before InitInstance, which looks for a place for the log. Being declared after root, it
    // is also undone before the folder it points into goes.
    const ScopedTmpdir tmpdir(root.File("tmp"));
    programfolder::SetPathForTesting(root.File("program"));
    ScopedScriptedUi ui;

    auto app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(root.File("settings.ini")));
    ASSERT_TRUE(app->InitInstance());
    int shown = 0;
    // A counter takes the place of the modal run, so the window cannot block the test. It is in
    // place before any event is processed, because the faults are only said from the event loop.
    app->m_messages.m_runModal = [&] { ++shown; };
    EXPECT_TRUE(app->m_messages.m_texts.empty()) << "nothing is said before the window is up";
    // Waits at most 100 rounds of 10 ms, about a second, and stops as soon as the window has been
    // asked for.
    for (int i = 0; i < 100 && shown == 0; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(shown, 1) << "one window for all of them";
    EXPECT_EQ(app->m_messages.m_types, (std::vector<std::string>{"WARNING", "WARNING"}));
    ASSERT_EQ(app->m_messages.m_texts.size(), 2u);
    EXPECT_EQ(app->m_messages.m_texts[0],
              LoadString(kSettingsNotReadWhole) + root.File("settings.ini") + " (it is damaged)");
    // The log's fallback folder is named after the user id: with id 1000 the text ends in
    // "tmp/vardex-1000: Not a directory".
    EXPECT_EQ(app->m_messages.m_texts[1], LoadString(kProgramFolderNotMade) + root.File("program") +
                                              " (Not a directory). " + LoadString(kNoSessionLog) +
                                              root.File("tmp") + "/vardex-" + std::to_string(::getuid()) +
                                              ": Not a directory");
    // With both places refused there is no log file, and an empty path is how that shows.
    EXPECT_TRUE(app->m_messages.m_logPath.empty());
    // Said once: the event loop runs on without saying it again.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    // Start-up must not delete or overwrite a user's file that happens to stand where its folder
    // should be.
    EXPECT_EQ(apptest::ReadBytes(root.File("program")), "not a folder");

    app->ExitInstance();
    // The path is held outside the application object, so it is reset here; later tests would
    // otherwise start with a folder that root has removed.
    programfolder::SetPathForTesting("");
}

// What start-up says once the main window is up (the boxes are counted, not shown).
std::vector<std::string> SaidAtStartup(CVardexApp& app) {
    int shown = 0;
    app.m_messages.m_runModal = [&] { ++shown; };
    // When start-up has nothing to say, shown stays 0 and all 100 rounds are waited out, so an
    // expected empty list costs about a second.
    for (int i = 0; i < 100 && shown == 0; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more pass gives a second box the chance to turn up, which the check below would then
    // count.
    QCoreApplication::processEvents();
    EXPECT_LE(shown, 1);
    return app.m_messages.m_texts;
}

// The program folder cannot be made, so the log goes to the folder under TMPDIR. That folder
// already exists with mode 0755, and start-up has to narrow it to 0700, use it and say so.
TEST(StartupFaults, ALogFolderOpenToOthersIsClosedToThemAndThatIsSaid) {
    apptest::EnsureQtApplication();
    apptest::TempFolder root;
    apptest::WriteBytes(root.File("program"), "not a folder");
    const std::string logFolder = root.File("vardex-" + std::to_string(::getuid()));
    ASSERT_EQ(::mkdir(logFolder.c_str(), 0700), 0);
    // The mode given to mkdir is cut by the process's umask, but the one given to chmod is not, so
    // this sets exactly 0755 whatever the umask is.
    ASSERT_EQ(::chmod(logFolder.c_str(), 0755), 0);
    const ScopedTmpdir tmpdir(root.Path());
    programfolder::SetPathForTesting(root.File("program"));
    ScopedScriptedUi ui;

    auto app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(root.File("settings.ini")));
    ASSERT_TRUE(app->InitInstance());
    // The list has one entry: both facts are in a single text, and the settings file that does not
    // exist yet is no fault.
    EXPECT_EQ(SaidAtStartup(*app),
              std::vector<std::string>{LoadString(kProgramFolderNotMade) + root.File("program") +
                                       " (Not a directory). " + LoadString(kSessionLogKeptIn) + logFolder +
                                       " (it was open to others and is now this user's alone)"});
    struct stat st {};
    ASSERT_EQ(::stat(logFolder.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits together with set-user-id,
    // set-group-id and sticky, so none of those may be left on either.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(app->m_messages.m_logPath.rfind(logFolder + "/", 0), 0u) << "the log is kept there";
    app->ExitInstance();
    programfolder::SetPathForTesting("");
}

// A download killed between the renames of its pair left the new .BIN
// beside the earlier data file, a kept copy and its journal in the program
// folder: start-up makes the pair whole before it writes there, and leaves
// no hidden copy behind.
TEST(StartupFaults, APairInterruptedBetweenItsRenamesIsMadeWholeAtStartup) {
    apptest::EnsureQtApplication();
    apptest::TempFolder root;
    const std::string program = root.File("program");
    ASSERT_EQ(::mkdir(program.c_str(), 0700), 0);
    const std::string bin = program + "/job.BIN";
    const std::string data = program + "/job.las";
    apptest::WriteBytes(bin, "earlier raw data");
    apptest::WriteBytes(data, "earlier data file");
    // A folder set up by earlier runs: start-up itself writes nothing here.
    apptest::WriteBytes(program + "/ChannelFilters.txt", "");
    // The kill needs a process of its own: it ends the child without any destructor or clean-up,
    // and the test lives on to look at what is left on disk.
    const pid_t pid = ::fork();
    if (pid == 0) {
        OutputFile binFile, dataFile;
        if (!binFile.Open(bin) || !binFile.Write("new raw data") || !dataFile.Open(data, {&binFile}) ||
            !dataFile.Write("new data file"))
            ::_exit(1);
        // The hook is set in the child's memory only, so the start-up tested later in the parent
        // runs without it. It strikes at the rename onto job.las, when job.BIN has already been
        // replaced.
        outputfile::faults::Set([&](outputfile::faults::Step step, const std::string& path) {
            if (step == outputfile::faults::Step::Rename && path == data)
                ::raise(SIGKILL);
            return 0;
        });
        OutputFile* const files[] = {&binFile, &dataFile};
        // Not expected to return. If the hook never strikes, the child leaves with status 2, and a
        // failed preparation above leaves with 1; the signal check in the parent fails for both.
        OutputFile::StoreTogether(files);
        ::_exit(2);
    }
    int status = 0;
    // Waiting for the child's end means that nothing is still writing to the folder when it is
    // read below.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Reads the folder anew at each call, so the same lambda serves before and after start-up.
    const auto hidden = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(program))
            if (entry.path().filename().string().rfind(".vardex-", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    };
    // Without this check, the later one for an empty list could pass with nothing ever having been
    // left to tidy.
    ASSERT_FALSE(hidden().empty()) << "the kill left the kept copy and the journal";
    programfolder::SetPathForTesting(program);
    ScopedScriptedUi ui;

    auto app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(root.File("settings.ini")));
    ASSERT_TRUE(app->InitInstance());
    // Read before any event is processed, so the repair has to be done within InitInstance itself.
    // It goes forward to the new pair, not back to the earlier one.
    EXPECT_EQ(apptest::ReadBytes(bin), "new raw data");
    EXPECT_EQ(apptest::ReadBytes(data), "new data file");
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    EXPECT_EQ(SaidAtStartup(*app), std::vector<std::string>{}) << "a pair made whole needs no word";
    app->ExitInstance();
    programfolder::SetPathForTesting("");
}

// Each case starts the program twice on one file: first with the damaged value, then again after a
// save of the user mode has rewritten the file.
TEST(StartupFaults, DamagedSettingsValuesAreAtTheirDefaultsAndToldUntilTheFileIsClean) {
    using namespace std::string_literals;
    apptest::EnsureQtApplication();
    struct Case {
        const char* name;
        std::string units; // the bytes after "General%20-%20Units="
        // A "%s" in a text stands for the path of the settings file, which differs from case to
        // case.
        std::vector<std::string> said;
        int32_t unitsInUse;
        bool toldAgain; // after a save of another setting
    };
    const std::string notNumber =
        std::string(LoadString(kSettingsNotReadWhole)) + "%s (General - Units holds no valid value)";
    // The s suffix keeps the bytes behind the NUL; a plain literal turned into a string would end
    // at "66" and be a valid number.
    const Case cases[] = {
        {"a NUL and garbage after a number", "66\0garbage\x01\xff"s, {notNumber}, kDefaultUnitsMask, false},
        {"letters", "66abc", {notNumber}, kDefaultUnitsMask, false},
        // psia, minutes and nothing else: the other groups take the default's units.
        {"no temperature, depth or density",
         std::to_string(UNITS_PSIA | UNITS_MINUTES),
         {std::string(LoadString(kUnitsAtDefaults)) + "temperature, depth, density"},
         UNITS_PSIA | UNITS_MINUTES | UNITS_CELSIUS | UNITS_METERS | UNITS_DENSITY_GCC,
         true},
        {"no time or depth",
         std::to_string(UNITS_BAR | UNITS_KELVIN | UNITS_DENSITY_PPG),
         {std::string(LoadString(kUnitsAtDefaults)) + "time, depth"},
         UNITS_BAR | UNITS_KELVIN | UNITS_DENSITY_PPG | UNITS_SECONDS | UNITS_METERS,
         true},
        // Two bits of one group are no fault: the first is read, nothing is said.
        {"two time bits",
         std::to_string(kDefaultUnitsMask | UNITS_HOURS),
         {},
         kDefaultUnitsMask | UNITS_HOURS,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::TempFolder root;
        const std::string ini = root.File("settings.ini");
        // The user mode follows the damaged line, to show that reading goes on past it.
        apptest::WriteBytes(ini, "[Program%20Parameters]\nGeneral%20-%20Units=" + c.units +
                                     "\nGeneral%20-%20UserMode=2\n");
        programfolder::SetPathForTesting(root.File("program"));
        ScopedScriptedUi ui;
        std::vector<std::string> said;
        for (const std::string& text : c.said) {
            // Puts the file's path where the two characters "%s" stand; a text without them is
            // used as it is.
            const size_t at = text.find("%s");
            said.push_back(at == std::string::npos ? text : text.substr(0, at) + ini + text.substr(at + 2));
        }
        {
            // The inner block destroys this application before the file is examined and a second
            // one is started on it.
            auto app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(ini));
            ASSERT_TRUE(app->InitInstance());
            EXPECT_EQ(SaidAtStartup(*app), said);
            EXPECT_EQ(app->units.mask, c.unitsInUse);
            EXPECT_EQ(app->context.m_userMode, USER_NORMAL) << "the values beside it are read";
            // The options show a unit of every group.
            COptionsDlg options(*app);
            options.LoadFromApplication();
            for (const std::string* box : {&options.m_pressure, &options.m_temperature, &options.m_time,
                                           &options.m_depth, &options.m_density})
                EXPECT_FALSE(box->empty());
            // Any save writes the file whole, with no damaged value in it.
            ASSERT_TRUE(app->context.SaveParameter(PARAM_USER_MODE));
            app->ExitInstance();
        }
        const std::string bytes = apptest::ReadBytes(ini);
        EXPECT_EQ(bytes.find("garbage"), std::string::npos) << bytes;
        // std::string searches by its length, so a NUL in the middle of the bytes is found.
        EXPECT_EQ(bytes.find('\0'), std::string::npos);

        auto again = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(ini));
        ASSERT_TRUE(again->InitInstance());
        // A value that was no number has been replaced by the save, so the second start is silent.
        // A number that lacks a group is still reported, while the units in use are the same both
        // times.
        EXPECT_EQ(SaidAtStartup(*again), c.toldAgain ? said : std::vector<std::string>{});
        EXPECT_EQ(again->units.mask, c.unitsInUse);
        again->ExitInstance();
        programfolder::SetPathForTesting("");
    }
}

} // namespace
