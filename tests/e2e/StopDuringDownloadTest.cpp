// The session ended from outside (SIGTERM) while a job comes in from the
// tool simulator: the run ends with status 0 within two seconds of the
// signal, its session log says that the download was stopped and which
// earlier files stand, and those files are byte for byte as they were, with
// no temporary left beside them. Each case runs the program's own run
// (RunProgram, as the entry point runs it) in a process of its own with the
// simulator on a pseudo-terminal, a scripted operator at the windows, and the
// signal sent from another thread while the download runs, as a desktop's
// log-out sends it. A head that has fallen silent holds the link in its
// longest waits: the stop must cut those short too.
#include "tests/app/AppTestSupport.h"

#include "DalkHeadTool.h"
#include "DalkRecording.h"
#include "StandardTools.h"
#include "ToolSim.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/ProgramRun.h"
#include "app/VardexApp.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr unsigned kRunLimitSeconds = 60;
constexpr auto kStopLimit = milliseconds(2000);

std::string SessionLog(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("VardexQDX_SessionLog_", 0) == 0) {
            std::string text = apptest::ReadBytes(entry.path().string());
            std::erase(text, '\r');
            return text;
        }
    return {};
}

// What a folder holds: each file's bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::directory_iterator(folder))
        seen[entry.path().filename().string()] = apptest::ReadBytes(entry.path().string());
    return seen;
}

// The operator: answers each modal window by its title, on every tick
// while it is the active one, until the answer says it is done with it.
class Operator {
public:
    using Act = std::function<bool(QDialog&)>;
    Operator() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(10);
    }
    void On(const std::string& title, Act act) { m_acts[title] = std::move(act); }

private:
    void Tick() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || m_busy)
            return;
        const auto found = m_acts.find(dialog->windowTitle().toStdString());
        if (found == m_acts.end()) {
            std::fprintf(stderr, "unexpected window \"%s\", closed\n",
                         dialog->windowTitle().toStdString().c_str());
            dialog->reject();
            return;
        }
        // Out of the timer's call: an answer may open a nested window.
        m_busy = true;
        QMetaObject::invokeMethod(
            qApp,
            [this, dialog = QPointer<QDialog>(dialog), title = found->first] {
                m_busy = false;
                if (dialog && QApplication::activeModalWidget() == dialog && m_acts[title](*dialog))
                    m_acts.erase(title);
            },
            Qt::QueuedConnection);
    }
    QTimer m_timer;
    std::map<std::string, Act> m_acts;
    bool m_busy = false;
};

// The signal as it comes from outside: from another thread, at once or
// as soon as `when` holds (polled, within a bound), whatever the program's
// own thread is doing then.
struct OutsideStop {
    std::atomic<bool> sent{false};
    steady_clock::time_point at;
    std::thread thread;
    void Send(std::function<bool()> when = [] { return true; }) {
        if (sent.exchange(true))
            return;
        thread = std::thread([this, when = std::move(when)] {
            const auto limit = steady_clock::now() + std::chrono::seconds(20);
            while (!when() && steady_clock::now() < limit)
                std::this_thread::sleep_for(milliseconds(2));
            at = steady_clock::now();
            ::kill(::getpid(), SIGTERM);
        });
    }
    ~OutsideStop() {
        if (thread.joinable())
            thread.join();
    }
};

struct StopCase {
    const char* name;
    bool vornM;
    // DALK: the job's block at which the head misbehaves (-1: never), and
    // how: it falls silent for good, or leaves the block's first read
    // unanswered (the link waits its time-out, then the block comes).
    int faultAfterBlocks;
    bool silent;
};

// Runs the program, connects to the simulated tool, starts the download of
// its last job over earlier files of the same names and sends the stop
// while it runs. The process exits 0 only when all is as it should be.
void RunStoppedDownload(const StopCase& c) {
    ::alarm(kRunLimitSeconds);
    apptest::EnsureQtApplication();
    apptest::TempFolder folder;
    programfolder::SetPathForTesting(folder.File("program"));
    const std::string work = folder.File("work");
    fs::create_directories(work);
    ScopedScriptedUi ui;

    std::shared_ptr<toolsim::DalkHeadTool> head;
    toolsim::StandardVornM vornM;
    std::unique_ptr<toolsim::ToolSim> sim;
    const toolsim::DalkRecording recording = toolsim::DalkRecording::Standard();
    int faultBlock = -1;
    if (c.vornM) {
        vornM = toolsim::MakeStandardVornM();
        sim = std::make_unique<toolsim::ToolSim>(toolsim::BoxKind::VornM, vornM.tool);
    } else {
        head = toolsim::StandardHead(toolsim::BoxKind::DalkC);
        sim = std::make_unique<toolsim::ToolSim>(toolsim::BoxKind::DalkC, head);
        const int job = recording.JobCount() - 1;
        if (c.faultAfterBlocks >= 0) {
            toolsim::DalkHeadTool::DownloadFaults faults;
            faultBlock = recording.FirstBlock(job) + c.faultAfterBlocks;
            (c.silent ? faults.silentFromBlock : faults.loseBlock) = faultBlock;
            head->SetDownloadFaults(faults);
        }
    }
    setenv("VARDEX_BOXES", sim->BoxesEntry().c_str(), 1);

    // The earlier download of the same job, to be kept as it is.
    const std::string binPath = work + (c.vornM ? "/SURVEY.BIN" : "/JOB.BIN");
    const std::string lasPath = work + "/JOB.las";
    apptest::WriteBytes(binPath, std::string("earlier .BIN\0\x01\x02", 15));
    const std::string calPath = work + "/GAUGE.cal";
    if (!c.vornM) {
        apptest::WriteBytes(lasPath, "~Version\r\nearlier data file\r\n");
        apptest::WriteBytes(calPath, toolsim::DalkRecording::PressureCalibrationText());
    }
    const std::map<std::string, std::string> before = Contents(work);

    CVardexApp app(std::make_unique<SettingsStore>(folder.File("settings.ini")));
    Operator op;
    OutsideStop stop;
    op.On(c.vornM ? "Connection Report" : "Connection", [](QDialog& d) {
        d.accept();
        return true;
    });
    if (c.vornM) {
        ui.QueuePath(binPath);
        // The save dialog asks before it replaces the earlier .bin.
        ui.QueueAnswer(UiServices::Yes);
        op.On("Well Latitude", [](QDialog& d) {
            for (const auto& [field, text] :
                 {std::pair{"degrees", "48"}, {"minutes", "0"}, {"seconds", "0"}, {"decimal", "48.0000"}})
                d.findChild<QLineEdit*>(field)->setText(text);
            d.findChild<QRadioButton*>("positive")->setChecked(true);
            d.accept();
            return true;
        });
    } else {
        ui.QueuePath(calPath);
        ui.QueuePath(lasPath);
        // The save dialog asks before it replaces the earlier data file, and
        // the .BIN beside it is replaced too.
        ui.QueueAnswer(UiServices::Yes);
        ui.QueueAnswer(UiServices::Yes);
        op.On("FENQ Calibration", [](QDialog& d) {
            d.accept();
            return true;
        });
        op.On("Channel Selection", [](QDialog& d) {
            d.findChild<QPushButton*>("moveAllOn")->click();
            d.accept();
            return true;
        });
    }
    op.On("Data Downloading", [&, phase = 0](QDialog& d) mutable {
        auto* download = d.findChild<QPushButton*>("download");
        if (phase == 0) {
            phase = 1;
            download->click();
            // Stopped while the link waits for the block the head holds back.
            if (head && c.faultAfterBlocks >= 0)
                stop.Send([&] { return head->SelectedBlock() >= faultBlock; });
            return false;
        }
        // Stopped while the job comes in.
        if (download->text() == "Cancel")
            stop.Send();
        return false;
    });

    QTimer::singleShot(0, [&] {
        app.context.m_userMode = app.ApplyUserModeLock(USER_ADVANCED);
        // A session that has logged something gets a stop line.
        app.m_messages.LogMessage(0, kBlankText, "stop during a download");
        QAction* connect = app.MainFrame()->Commands().Action(ID_TOOL_CONNECTION);
        app.MainFrame()->UpdateCommands();
        connect->trigger();
        app.MainFrame()->UpdateCommands();
        app.MainFrame()->Commands().Action(ID_DOWNLOAD_DATA)->trigger();
    });
    const int status = RunProgram(app, {});
    const auto ended = steady_clock::now();
    if (stop.thread.joinable())
        stop.thread.join();
    const auto took = std::chrono::duration_cast<milliseconds>(ended - stop.at);
    std::fprintf(stderr, "ended %lld ms after the signal\n", static_cast<long long>(took.count()));

    bool ok = true;
    const auto fail = [&ok](const std::string& what) {
        std::fprintf(stderr, "%s\n", what.c_str());
        ok = false;
    };
    if (!stop.sent)
        fail("the download never ran");
    if (status != 0)
        fail("the run ended with " + std::to_string(status));
    if (stop.sent && took > kStopLimit)
        fail("the run ended " + std::to_string(took.count()) + " ms after the signal");
    const std::string log = SessionLog(folder.File("program"));
    const std::string stopped = LoadString(kDownloadStopped);
    const size_t said = log.find(stopped);
    const size_t stopLine = log.find("---------- Session Stop:");
    if (said == std::string::npos || stopLine == std::string::npos || said > stopLine)
        fail("the log does not say the download was stopped before the session stop:\n" + log);
    else {
        const std::string line = log.substr(said, stopLine - said);
        for (const std::string& path : c.vornM ? std::vector{binPath} : std::vector{binPath, lasPath})
            if (line.find(path) == std::string::npos)
                fail("the stop does not name the earlier file " + path + ":\n" + line);
        if (line.find("Job #: ") == std::string::npos)
            fail("the stop does not name the job:\n" + line);
    }
    if (log.find("ERROR") != std::string::npos)
        fail("the stop was logged as a failure:\n" + log);
    if (Contents(work) != before) {
        std::string seen;
        for (const auto& [name, bytes] : Contents(work))
            seen += name + " (" + std::to_string(bytes.size()) + " bytes)\n";
        fail("the folder is not as it was:\n" + seen);
    }
    sim.reset();
    std::error_code ec;
    fs::remove_all(folder.Path(), ec);
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

class StopDuringDownload : public ::testing::TestWithParam<StopCase> {
protected:
    // The run gets a process of its own, started afresh.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(StopDuringDownload, EndsWithinTwoSecondsSaysSoAndKeepsTheEarlierFiles) {
    EXPECT_EXIT(RunStoppedDownload(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Roads, StopDuringDownload,
                         ::testing::Values(StopCase{"VornM", true, -1, false},
                                           StopCase{"DalkBlockLate", false, 2, false},
                                           StopCase{"DalkHeadSilent", false, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
