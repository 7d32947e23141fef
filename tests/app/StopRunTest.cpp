// The session ended from outside (SIGTERM) while a box or a dialog is open:
// the run ends with status 0, its session log gets the stop line, and
// nothing that runs while it stops opens a prompt or loads a file. Each case
// runs the program's own run (RunProgram, as the entry point runs it) in a
// process of its own, the signal sent to that process from inside the open
// box or dialog; a run that does not end is ended by an alarm and fails.
#include "AppTestSupport.h"
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/survey/FakeSurveyHost.h"
#include "tests/survey/SyntheticSurvey.h"
#include "tests/survey/VornLogWriter.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/ProgramRun.h"
#include "app/VardexApp.h"
#include "res/StringIds.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

namespace fs = std::filesystem;

constexpr unsigned kRunLimitSeconds = 60;

// The month's session log of the run's program folder.
std::string SessionLog(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("VardexQDX_SessionLog_", 0) == 0)
            return apptest::ReadBytes(entry.path().string());
    return {};
}

void StopFromInside() {
    ::kill(::getpid(), SIGTERM);
}

// Runs the program with `inLoop` queued for its event loop; the process
// exits 0 only when the run returned 0 and `ended` then finds all as it
// should be.
template <typename InLoop, typename Ended>
void RunAndExit(const apptest::TempFolder& folder, CVardexApp& app, InLoop inLoop, Ended ended) {
    ::alarm(kRunLimitSeconds);
    QTimer::singleShot(0, inLoop);
    const int status = RunProgram(app, {});
    const std::string log = SessionLog(folder.File("program"));
    bool ok = status == 0;
    if (log.find("---------- Session Stop:") == std::string::npos) {
        std::fprintf(stderr, "no stop line in the session log:\n%s\n", log.c_str());
        ok = false;
    }
    ok = ended() && ok;
    std::error_code ec;
    fs::remove_all(folder.Path(), ec);
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

class StopRunTest : public ::testing::Test {
protected:
    // The run gets a process of its own, started afresh.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StopRunTest, SigtermWithAMessageBoxOpenEndsTheRunInOrder) {
    EXPECT_EXIT(
        {
            apptest::EnsureQtApplication();
            apptest::TempFolder folder;
            programfolder::SetPathForTesting(folder.File("program"));
            CVardexApp app(std::make_unique<SettingsStore>(folder.File("settings.ini")));
            bool boxReturned = false;
            RunAndExit(
                folder, app,
                [&] {
                    // The operator's real box, as a station file announces itself.
                    QTimer::singleShot(300, StopFromInside);
                    app.m_messages.LogAndShowMessage(505, kBlankText,
                                                     "/w/JOB1_ST.LAS:\nStation File completed !", "Message");
                    boxReturned = true;
                    // Nothing opens once the program stops.
                    app.m_messages.LogAndShowMessage(505, kBlankText, "a second box", "Message");
                },
                [&] { return boxReturned; });
        },
        ::testing::ExitedWithCode(0), "");
}

// The VORN-M survey open after its continuous-mode file was written: closing
// it would plot that file and ask for its depth date. Stopping closes it
// without either.
TEST_F(StopRunTest, SigtermWithTheSurveyOpenAfterContinuousModeLoadsNothing) {
    EXPECT_EXIT(
        {
            apptest::EnsureQtApplication();
            apptest::TempFolder folder;
            programfolder::SetPathForTesting(folder.File("program"));
            ScopedScriptedUi ui;
            CVardexApp app(std::make_unique<SettingsStore>(folder.File("settings.ini")));
            const std::string log = folder.File("M.BIN");
            const std::string las = folder.File("CM.LAS");
            bool opened = false;
            RunAndExit(
                folder, app,
                [&] {
                    const synthsurvey::SyntheticSurvey survey =
                        synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(4));
                    bingen::WriteFile(log, vornlog::Write(synthsurvey::VornMLog(survey)));
                    apptest::WriteBytes(las, timedata::LasFile());
                    app.m_messages.m_runModal = nullptr;
                    // A session that has logged something gets a stop line.
                    app.m_messages.LogMessage(0, kBlankText, "VORN-M survey of M.BIN");
                    // The search settings the synthetic surveys are planned for.
                    for (const auto& [index, value] :
                         {std::pair{13, 10.0}, {14, 20.0}, {15, 10.0}, {16, 1.5}, {24, 5.0}})
                        app.context.m_parameters[size_t(index)].m_realValue = value;
                    auto prompts = std::make_unique<ScriptedSurveyPrompts>();
                    prompts->initialAzimuth = 30.0;
                    app.Survey().SetPrompts(std::move(prompts));
                    ui.QueuePath(log);
                    ui.QueuePath("");
                    app.MainFrame()->Commands().Action(ID_VORN_DATA_PROCESS)->trigger();
                    CVornMProcess& dialog = app.m_vornMProcess;
                    opened = dialog.HasWindow();
                    dialog.Survey().m_continuous.lasWritten = 1;
                    dialog.Survey().m_continuous.lasPath = las;
                    StopFromInside();
                },
                [&] {
                    if (!opened)
                        std::fprintf(stderr, "the survey did not open\n");
                    if (app.logs.Time().title == "CM.LAS")
                        std::fprintf(stderr, "the continuous-mode file was loaded while stopping\n");
                    return opened && app.logs.Time().title != "CM.LAS";
                });
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
