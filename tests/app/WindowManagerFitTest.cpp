// Windows as a window manager frames them, on a real X server: the time
// picker opened from the survey table at the right edge of the screen has
// its whole frame on the screen, and the FENQ gain prompt is wide enough for
// its title beside the icon and buttons of its title bar. The test starts
// its own Xvfb on a free display with openbox, and runs the program's real
// windows on the xcb platform in a process of its own; without an X server
// or the window manager it is skipped, saying why.
#include "AppTestSupport.h"
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/support/GridClicks.h"
#include "tests/survey/FakeSurveyHost.h"
#include "tests/survey/SyntheticSurvey.h"
#include "tests/survey/VornLogWriter.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/ControlFit.h"
#include "platform/Grid.h"
#include "platform/MessageSink.h"
#include "survey/VornMProcess.h"
#include "survey/VornStationTable.h"
#include "transfer/FENQCalDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool Spawn(pid_t& pid, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int r = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return r == 0;
}

bool WaitFor(const std::function<bool()>& done, milliseconds limit) {
    const auto end = steady_clock::now() + limit;
    while (!done()) {
        if (steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

// Xvfb on the first free display at 1000x650, with openbox managing it.
class FramedDisplay {
public:
    ~FramedDisplay() {
        for (pid_t pid : {m_wm, m_server})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
    }
    // Empty when the display is up and managed; else why not.
    std::string Start(const std::string& folder) {
        int fds[2];
        if (::pipe(fds) != 0)
            return "no pipe";
        std::vector<std::string> args = {
            "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1000x650x24", "-nolisten", "tcp"};
        // The descriptor Xvfb writes the display number into.
        const int flags = ::fcntl(fds[1], F_GETFD);
        ::fcntl(fds[1], F_SETFD, flags & ~FD_CLOEXEC);
        const bool spawned = Spawn(m_server, args, {});
        ::close(fds[1]);
        if (!spawned) {
            ::close(fds[0]);
            return "Xvfb could not be started (scripts/install-deps.sh installs it)";
        }
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            return "Xvfb did not start a display";
        m_display = ":" + number;
        // The window manager as a desktop has it: the stock configuration
        // (its theme, title font and title layout), which the program never
        // learns; no configuration of the user's in the way.
        const std::string config = folder + "/config";
        fs::create_directories(config);
        if (!Spawn(m_wm, {"openbox", "--sm-disable"}, {"DISPLAY=" + m_display, "XDG_CONFIG_HOME=" + config}))
            return "openbox could not be started (scripts/install-deps.sh installs it)";
        // Managed once the window manager has announced itself on the root.
        const bool managed = WaitFor(
            [&] {
                const std::string probe = folder + "/wm.txt";
                const std::string command = "DISPLAY=" + m_display +
                                            " xprop -root _NET_SUPPORTING_WM_CHECK >" + probe +
                                            " 2>/dev/null";
                if (std::system(command.c_str()) != 0)
                    return false;
                std::ifstream in(probe);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                return text.find("window id") != std::string::npos;
            },
            milliseconds(10000));
        return managed ? std::string() : "openbox did not take the display (xprop from x11-utils needed)";
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_server = -1;
    pid_t m_wm = -1;
    std::string m_display;
};

// Runs the event loop until done holds or the limit passes.
bool SpinUntil(const std::function<bool()>& done, milliseconds limit) {
    const auto end = steady_clock::now() + limit;
    while (!done()) {
        if (steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A window that the window manager has framed, and whose frame has stood
// still for a few rounds of the event loop.
bool SettledInFrame(QWidget& window) {
    QRect last;
    int still = 0;
    return SpinUntil(
        [&] {
            if (!window.isVisible() || window.frameGeometry() == window.geometry())
                return false;
            still = window.frameGeometry() == last ? still + 1 : 0;
            last = window.frameGeometry();
            return still >= 10;
        },
        milliseconds(10000));
}

std::string Rect(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class NullSink : public MessageSink {
public:
    int AddMessage(int, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        return 0;
    }
};

bool g_ok = true;
void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    g_ok = false;
}

// The bright pixels of the title bar the window manager drew over
// `window`: the glyphs of its title (and its buttons' signs).
int TitleInk(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect bar(frame.left(), frame.top(), frame.width(), window.geometry().top() - frame.top());
    const QImage image =
        window.screen()->grabWindow(0, bar.x(), bar.y(), bar.width(), bar.height()).toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) > 230;
    return ink;
}

// The FENQ gain prompt: its title whole in the title bar as the window
// manager draws it. A title cut short shows fewer glyphs than it does in a
// wider window; a whole one shows them all already.
void CheckPromptTitle() {
    NullSink sink;
    CFENQCalDialog prompt(sink);
    prompt.m_gain = 1.0;
    QTimer::singleShot(0, [&] {
        QDialog* window = prompt.Window();
        if (!window || !SettledInFrame(*window)) {
            Fail("the FENQ prompt was not framed");
        } else {
            // Whatever fit the prompt makes once framed has been made when
            // its width has stood still a while and its bar is drawn.
            int lastWidth = -1;
            auto since = steady_clock::now();
            SpinUntil(
                [&] {
                    if (window->width() != lastWidth) {
                        lastWidth = window->width();
                        since = steady_clock::now();
                    }
                    return steady_clock::now() - since > milliseconds(300) && TitleInk(*window) > 0;
                },
                milliseconds(5000));
            const int width = window->width();
            const int ink = TitleInk(*window);
            window->setMinimumWidth(width + 150);
            window->resize(width + 150, window->height());
            SettledInFrame(*window);
            int wider = ink;
            SpinUntil(
                [&] {
                    wider = TitleInk(*window);
                    return window->frameGeometry().width() >= width + 150 && wider > ink;
                },
                milliseconds(1500));
            if (wider > ink + ink / 50)
                Fail("the FENQ prompt's title \"" + window->windowTitle().toStdString() + "\" is cut at " +
                     std::to_string(width) + " px: its bar shows " + std::to_string(ink) +
                     " bright pixels, at " + std::to_string(width + 150) + " px " + std::to_string(wider));
        }
        prompt.EndDialog(DialogObject::IdCancel);
    });
    prompt.DoModal();
}

// The time picker from the survey's station table, the survey window
// against the right edge of the screen.
void CheckPickerFromTheSurveyTable(const apptest::TempFolder& folder) {
    ScopedScriptedUi ui;
    CVardexApp app(std::make_unique<SettingsStore>(folder.File("settings.ini")));
    if (!app.InitInstance({})) {
        Fail("the program did not start");
        return;
    }
    const std::string log = folder.File("M.BIN");
    bingen::WriteFile(
        log, vornlog::Write(synthsurvey::VornMLog(synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(4)))));
    for (const auto& [index, value] : {std::pair{13, 10.0}, {14, 20.0}, {15, 10.0}, {16, 1.5}, {24, 5.0}})
        app.context.m_parameters[size_t(index)].m_realValue = value;
    auto prompts = std::make_unique<ScriptedSurveyPrompts>();
    prompts->initialAzimuth = 30.0;
    app.Survey().SetPrompts(std::move(prompts));
    ui.QueuePath(log);
    ui.QueuePath("");
    app.MainFrame()->Commands().Action(ID_VORN_DATA_PROCESS)->trigger();
    CVornMProcess& survey = app.m_vornMProcess;
    QDialog* window = survey.Window();
    if (!window || !SettledInFrame(*window)) {
        Fail("the survey window did not open framed");
        app.ExitInstance();
        return;
    }
    // Against the right edge of the screen, as far up as it goes.
    const QRect available = window->screen()->availableGeometry();
    window->move(available.right() + 1 - window->frameGeometry().width(), available.top());
    SettledInFrame(*window);
    // The times in hours, minutes and seconds: the picker's units label
    // takes that text, and the picker grows for it as it opens.
    for (QCheckBox* check : window->findChildren<QCheckBox*>())
        if (check->text() == "Time Format: HH:MM:SS" && !check->isChecked())
            check->click();
    CMSFlexGrid* grid = survey.Grid();
    gridclicks::ClickCell(grid, 2, VornStationTable::kColStart);
    QWidget* picker = nullptr;
    SpinUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == "Time Selection")
                    picker = w;
            return picker != nullptr;
        },
        milliseconds(10000));
    // Kept inside the screen once the window manager has framed it: it may
    // take a moment to move there.
    if (!picker || !SettledInFrame(*picker))
        Fail("the time picker did not open framed");
    else if (!SpinUntil([&] { return available.contains(picker->frameGeometry()); }, milliseconds(5000)))
        Fail("the time picker's frame " + Rect(picker->frameGeometry()) + " is not inside the screen's " +
             Rect(available) + " (the survey window's frame " + Rect(window->frameGeometry()) + ")");
    survey.DestroyWindow();
    app.ExitInstance();
}

} // namespace

TEST(WindowManagerFit, PickerAtTheScreenEdgeAndPromptTitleWholeInTheirFrames) {
    // The run of the windows is this test started again in a process of its
    // own: it finds the display the first run started in its environment.
    const char* const kDisplayVariable = "VARDEX_TEST_FRAMED_DISPLAY";
    apptest::TempFolder folder;
    FramedDisplay display;
    std::string name = std::getenv(kDisplayVariable) ? std::getenv(kDisplayVariable) : "";
    if (name.empty()) {
        if (const std::string why = display.Start(folder.Path()); !why.empty())
            GTEST_SKIP() << "no X server with a window manager: " << why;
        name = display.Display();
        setenv(kDisplayVariable, name.c_str(), 1);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(60);
            setenv("DISPLAY", name.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            apptest::EnsureQtApplication();
            programfolder::SetPathForTesting(folder.File("program"));
            CheckPromptTitle();
            CheckPickerFromTheSurveyTable(folder);
            std::fflush(stderr);
            std::_Exit(g_ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv(kDisplayVariable);
}
