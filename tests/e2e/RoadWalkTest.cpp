// The road a field engineer walks without a tool: the program in process
// with its main frame, offscreen, the tool simulator on a pseudo-terminal,
// every dialog answered by a scripted operator, and every step started from
// the main frame's own commands. After each step the walk checks what the
// engineer would see: the files written, the messages posted, no window
// left open, and the plot panes on one time axis.
#include "tests/app/AppTestSupport.h"
#include "tests/support/GridClicks.h"
#include "tests/support/LasJsCheck.h"

#include "DalkHeadTool.h"
#include "DalkRecording.h"
#include "StandardTools.h"
#include "ToolSim.h"
#include "VornMTool.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "online/OnlineReport.h"
#include "online/VORNM_Online.h"
#include "platform/Grid.h"
#include "platform/Numbers.h"
#include "platform/VerificationCode.h"
#include "survey/SurveyDialog.h"
#include "survey/VornMProcess.h"
#include "transfer/DataCollectionDlg.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using Kind = ScriptedUiServices::Kind;
using std::chrono::milliseconds;

// What the operator does with one modal window: called on every tick while
// the window is the active modal one, until it returns true (done with it).
struct OperatorReply {
    std::string title;
    // Shared, so that a reply's own state (its phase) lives across its calls.
    std::shared_ptr<std::function<bool(QDialog&)>> act;
    int id = 0;
    bool running = false;
};

// A line of the session log that carries a kind and a code.
struct LoggedPost {
    std::string type; // "MESSAGE", "WARNING", "ERROR", "QUESTION"
    std::string code; // three digits, or empty for none
    std::string text;
};

class RoadWalk : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_work = m_folder.File("work");
        std::filesystem::create_directories(m_work);
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        QObject::connect(&m_operatorTimer, &QTimer::timeout, [this] { OperatorTick(); });
        m_operatorTimer.start(10);
    }
    void TearDown() override {
        m_operatorTimer.stop();
        if (m_app->MainFrame()) {
            m_app->m_dataCollection.DestroyWindow();
            m_app->m_vornMProcess.DestroyWindow();
            m_app->m_vornDataDlg.DestroyWindow();
            m_app->ExitInstance();
        }
        m_app.reset();
        unsetenv("VARDEX_BOXES");
        programfolder::SetPathForTesting("");
    }

    // --- The operator at the screen ---

    // The next modal window expected, and what to do with it.
    void Expect(const std::string& title, std::function<bool(QDialog&)> act) {
        m_replies.push_back(
            {title, std::make_shared<std::function<bool(QDialog&)>>(std::move(act)), ++m_replyIds, false});
    }
    void ExpectAccept(const std::string& title) {
        Expect(title, [](QDialog& d) {
            d.accept();
            return true;
        });
    }

    // A reply may itself open a modal window (a button that asks for a file,
    // a sub-dialog): the nested window is answered by its own reply while
    // the outer one is still running.
    void OperatorTick() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const std::string title = dialog->windowTitle().toStdString();
        if (dialog != m_lastWindow) {
            // The walk's own trace: where a walk that hangs stood.
            std::fprintf(stderr, "[walk]   window \"%s\"\n", title.c_str());
            m_lastWindow = dialog;
        }
        auto reply = std::find_if(m_replies.begin(), m_replies.end(),
                                  [&](const OperatorReply& r) { return r.title == title && !r.running; });
        if (reply == m_replies.end()) {
            if (std::none_of(m_replies.begin(), m_replies.end(),
                             [&](const OperatorReply& r) { return r.title == title; })) {
                std::fprintf(stderr, "[walk]   unexpected, closed\n");
                m_unexpected.push_back(title);
                dialog->reject();
            }
            return;
        }
        const int id = reply->id;
        reply->running = true;
        // Out of the timer's own call: a timer does not fire again while its
        // handler runs, and a nested window needs the next tick.
        QPointer<QDialog> window = dialog;
        QMetaObject::invokeMethod(
            qApp,
            [this, id, window, act = reply->act] {
                auto at = [&] {
                    return std::find_if(m_replies.begin(), m_replies.end(),
                                        [&](const OperatorReply& r) { return r.id == id; });
                };
                const bool done = window && QApplication::activeModalWidget() == window && (*act)(*window);
                if (at() == m_replies.end())
                    return;
                at()->running = false;
                if (done)
                    m_replies.erase(at());
            },
            Qt::QueuedConnection);
    }

    // Runs the event loop until done holds (true) or the limit passes.
    static bool SpinUntil(const std::function<bool()>& done, milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // A command of the main frame, as a click in its menu.
    void Run(int id) {
        QAction* action = m_app->MainFrame()->Commands().Action(id);
        ASSERT_NE(action, nullptr) << id;
        m_app->MainFrame()->UpdateCommands();
        ASSERT_TRUE(action->isEnabled()) << "command " << id << " greyed";
        action->trigger();
        QCoreApplication::processEvents();
    }

    // --- What the engineer sees ---

    std::string SessionLog() const {
        std::string text;
        const std::string folder = m_folder.File("program");
        if (!std::filesystem::exists(folder))
            return text;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("VardexQDX_SessionLog_", 0) == 0)
                text += apptest::ReadBytes(entry.path().string());
        std::erase(text, '\r');
        return text;
    }
    // The posts the log gained since `from` (an offset into SessionLog()).
    static std::vector<LoggedPost> PostsIn(const std::string& log, size_t from) {
        static const std::regex line(
            R"(^ *\d\d:\d\d:\d\d : +(MESSAGE|WARNING|ERROR|QUESTION)(\d{3})? *: ?(.*)$)");
        std::vector<LoggedPost> posts;
        size_t at = from;
        while (at < log.size()) {
            size_t end = log.find('\n', at);
            if (end == std::string::npos)
                end = log.size();
            std::smatch m;
            const std::string text = log.substr(at, end - at);
            if (std::regex_match(text, m, line))
                posts.push_back({m[1].str(), m[2].str(), m[3].str()});
            at = end + 1;
        }
        return posts;
    }
    static std::vector<std::string> CodesOf(const std::vector<LoggedPost>& posts) {
        std::vector<std::string> codes;
        for (const LoggedPost& post : posts)
            if (!post.code.empty())
                codes.push_back(post.type + post.code);
        return codes;
    }

    // One step of the walk: runs it, then checks what every step leaves:
    // the codes the log gained are the expected ones, no post, box or listed
    // entry without text, every window the operator expected came, nothing
    // else came, and none is left open.
    void Step(const std::string& name, const std::vector<std::string>& expectedCodes,
              const std::function<void()>& body) {
        if (m_stopped)
            return;
        SCOPED_TRACE("step \"" + name + "\"");
        std::fprintf(stderr, "[walk] step \"%s\"\n", name.c_str());
        m_ui.Clear();
        m_unexpected.clear();
        const size_t listedBefore = m_app->m_messages.m_types.size();
        const size_t logBefore = SessionLog().size();
        body();
        QCoreApplication::processEvents();
        if (HasFatalFailure()) {
            // A broken road ends the walk; the steps after it would only echo it.
            m_stopped = true;
            return;
        }

        const std::vector<LoggedPost> posts = PostsIn(SessionLog(), logBefore);
        EXPECT_EQ(CodesOf(posts), expectedCodes) << "codes posted";
        for (const LoggedPost& post : posts)
            EXPECT_FALSE(post.text.empty()) << post.type << post.code << " logged without text";
        const auto& types = m_app->m_messages.m_types;
        const auto& texts = m_app->m_messages.m_texts;
        for (size_t i = listedBefore; i < types.size() && i < texts.size(); ++i)
            EXPECT_FALSE(texts[i].empty()) << types[i] << " listed without text";
        for (const auto& record : m_ui.RecordsOf(Kind::Message))
            EXPECT_FALSE(record.text.empty()) << "box \"" << record.caption << "\" without text";
        EXPECT_TRUE(m_replies.empty()) << "expected window never came: " << m_replies.front().title;
        m_replies.clear();
        EXPECT_TRUE(m_unexpected.empty()) << "unexpected window: " << m_unexpected.front();
        EXPECT_EQ(m_ui.UnusedAnswers(), 0u) << "an answer the step never asked for";
        // An operator answers every question and file dialog; one the script
        // left to the declining default walks a road nobody takes.
        for (const auto& record : m_ui.Records())
            EXPECT_FALSE(record.defaulted) << "\"" << record.caption << "\" went unanswered: " << record.text;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a modal window stays open";
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top) && top->isVisible() &&
                !m_staysOpen.count(top->windowTitle().toStdString()))
                ADD_FAILURE() << "window \"" << top->windowTitle().toStdString() << "\" left open";
    }

    // The two plot panes show one time axis: the view state's one window,
    // painted on the same pixel columns.
    void ExpectPanesOnOneTimeAxis() {
        QCoreApplication::processEvents();
        const CVardexView& time = *m_app->MainFrame()->TimeView();
        const CVardexDepthView& depth = *m_app->MainFrame()->DepthView();
        ASSERT_TRUE(time.m_plotted && depth.m_plotted) << "a pane plots nothing";
        EXPECT_EQ(time.m_plotRect.left(), depth.m_plotRect.left()) << "time pane and depth pane start apart";
        EXPECT_EQ(time.m_plotRect.right(), depth.m_plotRect.right()) << "time pane and depth pane end apart";
        EXPECT_FLOAT_EQ(time.m_pixelsPerSecond, depth.m_pixelsPerSecond)
            << "time pane and depth pane scale apart";
    }

    // --- The simulated tools ---

    // The program with the simulator's box as its only box.
    void PlugIn(const toolsim::ToolSim& sim) { setenv("VARDEX_BOXES", sim.BoxesEntry().c_str(), 1); }

    // A DALK-C box with a head that has recorded several jobs below its
    // FENQ and HURB.
    std::unique_ptr<toolsim::ToolSim> NewDalkSim() {
        m_head = toolsim::StandardHead(toolsim::BoxKind::DalkC);
        return std::make_unique<toolsim::ToolSim>(toolsim::BoxKind::DalkC, m_head);
    }

    // Every value las-js reads in the time data file's channel, at the rows
    // the walk chose, against what the head recorded at that time.
    void ExpectRecordedValues(const std::string& path, int job, double timeShift = 0.0) {
        const lasjs::Reading las = lasjs::Read(path);
        ASSERT_TRUE(las.ok) << path << ": " << las.error;
        ASSERT_GE(las.rows.size(), 20u) << path;
        int compared = 0;
        for (size_t c = 1; c < las.curves.size(); ++c)
            for (size_t r : {size_t(5), las.rows.size() / 2, las.rows.size() - 5})
                ExpectRecorded(path, las.curves[c].mnemonic, las.rows[r][c], job, TimeOf(las, r) + timeShift,
                               compared);
        EXPECT_GE(compared, 9) << path << ": the recorded channels were not found in the file";
    }
    // Seconds of the time axis of a LAS row (the first curve).
    static double TimeOf(const lasjs::Reading& las, size_t row) { return las.rows[row][0]; }
    // The simulator's channel of a LAS curve, and the factor from the
    // simulator's unit to the file's (the pressure is shown in psia).
    struct ChannelOfCurve {
        std::string channel;
        double factor = 1.0;
    };
    static ChannelOfCurve ChannelOf(const std::string& mnemonic) {
        static const std::map<std::string, ChannelOfCurve> curves = {
            {"GR", {"FENQ - GR"}},
            {"GRTemp", {"FENQ - Temp"}},
            {"GR-DVOL", {"FENQ - 5V"}},
            {"TEMP", {"HURB - PT100"}},
            {"PTEMP", {"HURB - PTemp"}},
            {"PRESS", {"HURB - Pressure", 14.5037738}},
            {"HU-DVOL", {"HURB - 5V"}},
            {"CCL1", {"HURB - CCL1"}},
            {"CCL2", {"HURB - CCL2"}},
            {"CCL3", {"HURB - CCL3"}},
            {"CCL4", {"HURB - CCL4"}},
            {"CCL", {"HURB - CCL"}},
            {"HVolt", {"DALK - HVolt"}},
            {"HCurr", {"DALK - HCurr"}},
            {"CTEMP", {"DALK - Temp"}},
            {"BVolt", {"DALK - BVolt"}},
            // The merged file names its columns as the tool string does.
            {"GR-5V", {"FENQ - 5V"}},
            {"PT100", {"HURB - PT100"}},
            {"PTemp", {"HURB - PTemp"}},
            {"Press", {"HURB - Pressure", 14.5037738}},
            {"HU-5V", {"HURB - 5V"}},
            {"Temp", {"DALK - Temp"}},
        };
        const auto found = curves.find(mnemonic);
        return found == curves.end() ? ChannelOfCurve{} : found->second;
    }
    // How far above the depth reference the merge put a channel's sensor:
    // its rows are moved by whole depth steps.
    double SensorAbove(const std::string& mnemonic, double step) {
        for (const CDepthShifter::Channel& channel : Collection().m_shifter.m_channels)
            if (channel.name == mnemonic)
                return -channel.shiftRows * step;
        return 0.0;
    }
    // A value of the file against what the head recorded at that time.
    void ExpectRecorded(const std::string& where, const std::string& mnemonic, double value, int job,
                        double seconds, int& compared) {
        const ChannelOfCurve curve = ChannelOf(mnemonic);
        const std::optional<double> expected = m_recording.Value(job, curve.channel, seconds);
        if (!expected)
            return;
        ++compared;
        EXPECT_NEAR(value, *expected * curve.factor,
                    toolsim::DalkRecording::Tolerance(curve.channel) * curve.factor)
            << where << ": " << mnemonic << " at " << seconds << " s";
    }

    // A VORN-M with a valid calibration and a recorded survey job, at rest
    // at the standard attitude for the live samples.
    std::unique_ptr<toolsim::ToolSim> NewVornMSim() {
        m_vornM = toolsim::MakeStandardVornM();
        return std::make_unique<toolsim::ToolSim>(toolsim::BoxKind::VornM, m_vornM.tool);
    }

    // --- The steps ---

    void StartProgram() {
        ASSERT_TRUE(m_app->InitInstance());
        m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
        // The station search as the engineer set it for this survey's stops
        // (minimum and maximum station seconds, rotor and motion limits).
        for (const auto& [index, value] : {std::pair{13, 10.0}, {14, 20.0}, {15, 10.0}, {16, 1.5}, {24, 5.0}})
            m_app->context.m_parameters[size_t(index)].m_realValue = value;
        m_app->MainFrame()->UpdateCommands();
        m_app->MainFrame()->show();
    }

    // Tool Connection: the report window is read and closed.
    void ConnectTool(const std::string& reportTitle) {
        m_report.clear();
        Expect(reportTitle, [this](QDialog& d) {
            for (QLineEdit* field : d.findChildren<QLineEdit*>())
                m_report[field->objectName().toStdString()] = field->text().toStdString();
            d.accept();
            return true;
        });
        Run(ID_TOOL_CONNECTION);
    }

    // Download Data of one job: the gauge's .cal file for the HURB, the
    // FENQ's calibration as offered, then the job chosen in the download
    // window, every channel, and the file name typed.
    void DownloadJob(int job, const std::string& dataPath, const std::string& calPath) {
        if (!calPath.empty())
            m_ui.QueuePath(calPath);
        if (!calPath.empty())
            ExpectAccept("FENQ Calibration");
        ExpectAllChannels();
        m_ui.QueuePath(dataPath);
        m_downloadStatus.clear();
        Expect("Data Downloading", [this, job, phase = 0](QDialog& d) mutable {
            auto* jobs = d.findChild<QComboBox*>("jobList");
            auto* download = d.findChild<QPushButton*>("download");
            if (phase == 0) {
                jobs->setCurrentIndex(job);
                emit jobs->activated(job);
                phase = 1;
                download->click();
                return false;
            }
            if (download->text() != "Download...")
                return false;
            m_downloadStatus = d.findChild<QLabel*>("status")->text().toStdString();
            auto* bar = d.findChild<QProgressBar*>();
            m_downloadBarAtEnd = bar->value() == bar->maximum();
            d.findChild<QPushButton*>("exit")->click();
            return true;
        });
        Run(ID_DOWNLOAD_DATA);
        // The download runs on the window's timer; the operator closes the
        // window once it is done.
        EXPECT_TRUE(SpinUntil([this] { return m_replies.empty(); }, milliseconds(120000)))
            << "the download never ended: " << m_downloadStatus;
    }
    // The channel choice: every channel on.
    void ExpectAllChannels() {
        Expect("Channel Selection", [](QDialog& d) {
            d.findChild<QPushButton*>("moveAllOn")->click();
            d.accept();
            return true;
        });
    }

    // File/Open of a .BIN: the conversion window comes up by itself; Create
    // ASCII with every channel into the typed name, then Exit.
    void OpenBinAndCreateAscii(const std::string& binPath, const std::string& lasPath) {
        m_ui.QueuePath(binPath);
        ExpectAllChannels();
        m_ui.QueuePath(lasPath);
        Expect("ASCII Generator", [](QDialog& d) {
            d.findChild<QPushButton*>("createAscii")->click();
            d.findChild<QPushButton*>("exit")->click();
            return true;
        });
        Run(ID_FILE_OPEN);
        // The conversion is a command the open posts to the frame.
        EXPECT_TRUE(SpinUntil([this] { return m_replies.empty(); }, milliseconds(20000)));
    }

    void PlotData(const std::string& path) {
        m_ui.QueuePath(path);
        Run(ID_PLOT_DATA);
        EXPECT_EQ(m_app->logs.Time().loaded, 1);
        EXPECT_EQ(m_app->logs.Time().filePath, path);
        EXPECT_GT(m_app->logs.Time().record.rowCount, 20);
    }

    // The Data Points Collection window of a command: its grid, its buttons.
    CDataCollectionDlg& Collection() { return m_app->m_dataCollection; }
    void Click(const char* button) {
        ASSERT_TRUE(Collection().HasWindow()) << button;
        auto* b = Collection().Window()->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
        QCoreApplication::processEvents();
    }

    // A depth recorder's export for a job: started with the job, a row
    // every 5 s, the tool lowered from 100 m at 0.2 m/s. The recorder's
    // clock runs kDepthClockLag s behind the tool's, which the
    // synchronisation mends.
    static constexpr double kDepthClockLag = 30.0;
    static double DepthAt(double depthSeconds) { return 100.0 + 0.2 * depthSeconds; }
    std::string WriteDepthFile(int job, double lastSecond) {
        const std::array<uint8_t, 6>& t = m_recording.JobAt(job).stamp;
        const std::string path = m_work + "/RUN1.dtr";
        std::string text = "Depth recorder export\r\n" +
                           numbers::Format("Job start time: %02d/%02d/%04d %02d:%02d:%02d\r\n", t[3], t[4],
                                           2000 + t[5], t[0], t[1], t[2]) +
                           "\r\nTime Depth Speed Tension\r\nmin m m/min lbs\r\n---- ---- ---- ----\r\n";
        for (double seconds = 0.0; seconds <= lastSecond; seconds += 5.0)
            text += numbers::Format("%.4f %.2f 12.0 %d\r\n", seconds / 60.0, DepthAt(seconds),
                                    500 + int(seconds) / 10);
        apptest::WriteBytes(path, text);
        return path;
    }

    void PlotDepth(const std::string& path) {
        m_ui.QueuePath(path);
        Run(ID_PLOT_DEPTH);
        EXPECT_EQ(m_app->logs.Depth().loaded, 1);
        EXPECT_EQ(m_app->logs.Depth().filePath, path);
        EXPECT_GE(m_app->logs.Depth().depthTrack, 0);
    }

    // Download Data from the VORN-M: its one job into the typed name, the
    // well's latitude confirmed as the tool offers it.
    void DownloadVornMJob(const std::string& binPath) {
        m_ui.QueuePath(binPath);
        // The well's latitude typed as the tool was set up.
        Expect("Well Latitude", [](QDialog& d) {
            for (const auto& [field, text] :
                 {std::pair{"degrees", "48"}, {"minutes", "0"}, {"seconds", "0"}, {"decimal", "48.0000"}})
                d.findChild<QLineEdit*>(field)->setText(text);
            d.findChild<QRadioButton*>("positive")->setChecked(true);
            d.accept();
            return true;
        });
        m_downloadStatus.clear();
        Expect("Data Downloading", [this, phase = 0](QDialog& d) mutable {
            auto* download = d.findChild<QPushButton*>("download");
            if (phase == 0) {
                phase = 1;
                download->click();
                return false;
            }
            if (download->text() != "Download...")
                return false;
            m_downloadStatus = d.findChild<QLabel*>("status")->text().toStdString();
            auto* bar = d.findChild<QProgressBar*>();
            m_downloadBarAtEnd = bar->value() == bar->maximum();
            d.findChild<QPushButton*>("exit")->click();
            return true;
        });
        Run(ID_DOWNLOAD_DATA);
        EXPECT_TRUE(SpinUntil([this] { return m_replies.empty(); }, milliseconds(120000)))
            << "the download never ended: " << m_downloadStatus;
    }

    // The survey window of the VORN-M log and the depth the operator types
    // into each station found.
    CVornMProcess& Survey() { return m_app->m_vornMProcess; }
    void TypeStationDepth(int row, double depth) {
        CMSFlexGrid* grid = Survey().Grid();
        gridclicks::ClickCell(grid, row, VornStationTable::kColDepth);
        QLineEdit* edit = Survey().Window()->findChild<QLineEdit*>("edit1001");
        ASSERT_NE(edit, nullptr) << "no cell editor on row " << row;
        edit->setText(QString::fromStdString(numbers::Format("%.2f", depth)));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QCoreApplication::processEvents();
    }

    // VORN-M Online: the session opens, samples, takes one station with a
    // short acquisition and is left with Exit.
    void OnlineStation() {
        VORNM_Online& online = m_app->m_vornMOnline;
        m_stationRows = 0;
        Expect("VORNM Online", [this, &online, started = false](QDialog& d) mutable {
            if (!started) {
                if (!online.Sampling() || online.Text(VORNM_Online::kRotorText) == "-")
                    return false;
                online.m_station.m_acquireTicks = 2;
                started = true;
                online.OnStation();
                return false;
            }
            if (online.m_station.m_stationState != 0)
                return false;
            m_stationRows = online.GridRows();
            if (m_stationRows > VORNM_Online::kGridHeadingRows)
                m_stationRow = online.GridRowTexts(VORNM_Online::kGridHeadingRows);
            m_stationStatus = online.Text(VORNM_Online::kStationStatusText);
            d.findChild<QPushButton*>("exit")->click();
            return true;
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&online] { online.OnOK(); });
        guard.start(120000);
        Run(ID_VORNM_ONLINE);
        EXPECT_TRUE(guard.isActive()) << "the station never ended: " << m_stationStatus;
    }

    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    std::unique_ptr<CVardexApp> m_app;
    std::string m_work;
    QTimer m_operatorTimer;
    std::deque<OperatorReply> m_replies;
    std::vector<std::string> m_unexpected;
    int m_replyIds = 0;
    // Modeless windows the walk keeps open from one step to the next.
    std::set<std::string> m_staysOpen;
    QPointer<QDialog> m_lastWindow;
    bool m_stopped = false;
    std::map<std::string, std::string> m_report;
    toolsim::DalkRecording m_recording = toolsim::DalkRecording::Standard();
    std::shared_ptr<toolsim::DalkHeadTool> m_head;
    toolsim::StandardVornM m_vornM;
    int m_stationRows = 0;
    std::string m_downloadStatus;
    bool m_downloadBarAtEnd = false;
    std::string m_stationStatus;
    online_report::GridRow m_stationRow{};
};

TEST_F(RoadWalk, FromConnectionToMergedLasAndSurveyReport) {
    Step("start", {}, [&] { StartProgram(); });

    // --- The DALK road ---
    const auto dalk = NewDalkSim();
    PlugIn(*dalk);
    Step("Tool Connection (DALK-C)", {}, [&] {
        ConnectTool("Connection");
        EXPECT_EQ(m_report["recordedJobs"], std::to_string(m_recording.JobCount()));
        EXPECT_EQ(m_app->tool.m_interfaceMode, 2);
        EXPECT_EQ(m_app->tool.m_toolSerial, 17);
        EXPECT_EQ(m_app->m_tools.m_stringToolCount, 3);
    });

    const int job = 1;
    const std::string calPath = m_work + "/GAUGE.cal";
    apptest::WriteBytes(calPath, toolsim::DalkRecording::PressureCalibrationText());
    const std::string downloaded = m_work + "/JOB2.las";
    const std::string bin = m_work + "/JOB2.BIN";
    Step("Download Data (job 2)", {"MESSAGE362", "MESSAGE363"}, [&] {
        DownloadJob(job, downloaded, calPath);
        EXPECT_TRUE(m_downloadBarAtEnd) << "the bar does not show the end";
        ASSERT_TRUE(std::filesystem::exists(bin));
        lasjs::ExpectLasJsReadsAsWritten(downloaded);
        ExpectRecordedValues(downloaded, job);
        // The save dialog proposed a file in a folder, never at the root.
        const auto saves = m_ui.RecordsOf(Kind::SaveFile);
        ASSERT_FALSE(saves.empty());
        EXPECT_NE(saves[0].text.rfind('/'), 0u) << "proposed " << saves[0].text;
    });

    // The head falls silent in the middle of job 3: the download fails, and
    // the engineer finds the job and the failure's code in the messages
    // window and in the session log, and no half file.
    const int silentJob = 2;
    const std::string failedLas = m_work + "/JOB3.las";
    Step("Download Data (job 3) from a head that falls silent", {"ERROR360"}, [&] {
        toolsim::DalkHeadTool::DownloadFaults faults;
        faults.silentFromBlock = m_recording.FirstBlock(silentJob) + 2;
        ASSERT_LT(faults.silentFromBlock, m_recording.EndBlock(silentJob));
        m_head->SetDownloadFaults(faults);
        std::vector<std::string> shownTypes, shownTexts;
        Expect("Messages", [&](QDialog& d) {
            shownTypes = m_app->m_messages.m_types;
            shownTexts = m_app->m_messages.m_texts;
            d.accept();
            return true;
        });
        const size_t logBefore = SessionLog().size();
        DownloadJob(silentJob, failedLas, calPath);
        m_head->SetDownloadFaults({});
        EXPECT_EQ(m_downloadStatus, "Download Failed");
        EXPECT_FALSE(std::filesystem::exists(failedLas));
        EXPECT_FALSE(std::filesystem::exists(m_work + "/JOB3.BIN"));

        // The time-out box, then the failure listed with its code and job.
        const auto boxes = m_ui.RecordsOf(Kind::Message);
        EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                                [](const auto& box) { return box.caption == "Connection Error"; }));
        ASSERT_FALSE(shownTypes.empty()) << "the messages window listed nothing";
        EXPECT_EQ(shownTypes.back(), "ERROR360");
        EXPECT_EQ(shownTexts.back().rfind("Download failed, Job #: 3 \n", 0), 0u) << shownTexts.back();
        const std::string log = SessionLog().substr(logBefore);
        const auto posts = PostsIn(log, 0);
        const auto failure = std::find_if(posts.begin(), posts.end(),
                                          [](const LoggedPost& post) { return post.code == "360"; });
        ASSERT_NE(failure, posts.end()) << log;
        EXPECT_EQ(failure->text, "Download failed, Job #: 3 ") << log;
        EXPECT_NE(log.find("Job #: 3"), std::string::npos) << log;
        EXPECT_EQ(log.find("Timeout while waiting"), std::string::npos) << log;
    });

    const std::string converted = m_work + "/JOB2_ASCII.LAS";
    Step("File/Open of the .BIN and Create ASCII", {"MESSAGE309", "MESSAGE310"}, [&] {
        OpenBinAndCreateAscii(bin, converted);
        lasjs::ExpectLasJsReadsAsWritten(converted);
        ExpectRecordedValues(converted, job);
    });

    Step("Plot Data", {}, [&] { PlotData(converted); });

    const DataFileRecord& data = m_app->logs.Time().record;
    const double dataEnd = data.lastTime;
    const std::string dtr = WriteDepthFile(job, dataEnd + 120.0);
    Step("Plot Depth", {}, [&] {
        PlotDepth(dtr);
        ExpectPanesOnOneTimeAxis();
    });

    const std::string synch = m_work + "/RUN1_Synch.LAS";
    Step("Synchronize and Save Synch Depth File", {}, [&] {
        Run(ID_SYNCHRONIZE_FILES);
        CDataCollectionDlg& dialog = Collection();
        ASSERT_TRUE(dialog.HasWindow());
        // The same moment on both clocks: the recorder's lags behind.
        const double reference = data.firstTime + 60.0;
        dialog.m_table.SetCell(1, 0, dialog.FormatGridTime(reference));
        dialog.m_table.SetCell(1, 1, dialog.FormatGridTime(reference - kDepthClockLag));
        Click("mergeFiles");
        ExpectPanesOnOneTimeAxis();
        m_ui.QueuePath(synch);
        Click("saveSynch");
        QCoreApplication::processEvents();
        EXPECT_FALSE(dialog.HasWindow());
        ExpectPanesOnOneTimeAxis();
        lasjs::ExpectLasJsReadsAsWritten(synch);
        // The depth at a time of the tool's clock is the recorder's depth
        // kDepthClockLag s earlier on its own.
        const lasjs::Reading las = lasjs::Read(synch);
        ASSERT_TRUE(las.ok) << las.error;
        ASSERT_GE(las.rows.size(), 10u);
        for (size_t r : {size_t(2), las.rows.size() / 2}) {
            const double seconds = TimeOf(las, r);
            EXPECT_NEAR(las.rows[r][1], DepthAt(seconds - kDepthClockLag), 0.05) << "row " << r;
        }
    });

    std::string pass;
    Step("Merge Interval Selection of one pass", {"MESSAGE507", "MESSAGE508"}, [&] {
        // The window starts from the session's tool string and its sensor
        // offsets, each confirmed as it stands.
        ExpectAccept("ToolString Manager");
        // The offsets window takes what stands in its grid as it is closed.
        Expect("Sensor Offset Shift", [](QDialog& d) {
            d.reject();
            return true;
        });
        Run(ID_MERGE_INTERVAL_SELECTION);
        CDataCollectionDlg& dialog = Collection();
        ASSERT_TRUE(dialog.HasWindow());
        const double start = data.firstTime + 30.0;
        const double end = dataEnd - 30.0;
        dialog.m_table.SetCell(1, 0, dialog.FormatGridTime(start));
        dialog.m_table.SetCell(1, 1, numbers::Format("%10.3f", DepthAt(start - kDepthClockLag)));
        dialog.m_table.SetCell(1, 2, dialog.FormatGridTime(end));
        dialog.m_table.SetCell(1, 3, numbers::Format("%10.3f", DepthAt(end - kDepthClockLag)));
        dialog.CompactGrid();
        Click("mergeFiles");
        pass = m_work + "/JOB2_ASCII_PASS_DOWN_1.LAS";
        ASSERT_TRUE(std::filesystem::exists(pass));
        Click("exit");
        EXPECT_FALSE(dialog.HasWindow());

        lasjs::ExpectLasJsReadsAsWritten(pass);
        const lasjs::Reading las = lasjs::Read(pass);
        ASSERT_TRUE(las.ok) << las.error;
        ASSERT_GE(las.rows.size(), 20u);
        EXPECT_EQ(las.curves[0].mnemonic, "DEPT");
        // Each row holds what the head recorded when the channel's sensor
        // passed its depth (the rows at the pass's ends lack the sensors
        // that had not got there yet).
        const double step = las.rows[1][0] - las.rows[0][0];
        int compared = 0;
        for (size_t c = 1; c < las.curves.size(); ++c)
            for (size_t r : {las.rows.size() / 4, las.rows.size() / 2, las.rows.size() * 3 / 4}) {
                const double reference = las.rows[r][0] + SensorAbove(las.curves[c].mnemonic, step);
                ExpectRecorded(pass, las.curves[c].mnemonic, las.rows[r][c], job,
                               (reference - 100.0) / 0.2 + kDepthClockLag, compared);
            }
        EXPECT_GE(compared, 9);
    });

    Step("Validate File on the merged LAS", {}, [&] {
        m_ui.QueuePath(pass);
        Run(ID_VALIDATE_FILE);
        const auto boxes = m_ui.RecordsOf(Kind::Message);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind("Valid File.", 0), 0u) << boxes[0].text;
        EXPECT_EQ(verification::Validate(pass), verification::Validation::Valid);
    });

    // --- The VORN-M road ---
    const auto vornM = NewVornMSim();
    PlugIn(*vornM);
    Step("Tool Connection (VORN-M)", {}, [&] {
        ConnectTool("Connection Report");
        EXPECT_EQ(m_report["vornMSerialText"], "4031");
        EXPECT_EQ(m_app->tool.m_vornMConnected, 1);
    });

    const std::string vornBin = m_work + "/VORNM_JOB1.bin";
    Step("Download Data (VORN-M)", {"MESSAGE362"}, [&] {
        DownloadVornMJob(vornBin);
        EXPECT_TRUE(m_downloadBarAtEnd) << "the bar does not show the end";
        // The file holds the job's pages as the tool's memory has them.
        const std::string bytes = apptest::ReadBytes(vornBin);
        ASSERT_GT(bytes.size(), m_vornM.jobMemory.size());
        const std::string body = bytes.substr(bytes.size() - m_vornM.jobMemory.size());
        EXPECT_TRUE(std::equal(body.begin(), body.end(), m_vornM.jobMemory.begin(), [](char a, uint8_t b) {
            return uint8_t(a) == b;
        })) << "the downloaded pages differ from the tool's memory";
    });

    const std::string report = m_work + "/SURVEY_MultishotReport";
    int stations = 0;
    Step("VORN Data Process of the log", {}, [&] {
        // The DALK run's plots and depth record go: a depth record left
        // loaded would limit the station search to its own times.
        m_ui.QueueAnswer(UiServices::Yes);
        Run(ID_CLEAR_PLOTS);
        EXPECT_EQ(m_app->logs.Time().loaded, 0);
        EXPECT_EQ(m_app->logs.Depth().loaded, 0);
        m_ui.QueuePath(vornBin);
        // No depth recorder ran with the survey: the operator types the
        // station depths and cancels the depth file the program asks for.
        m_ui.QueuePath("");
        Run(ID_VORN_DATA_PROCESS);
        m_staysOpen.insert("VORNM Interval Selection");
        ASSERT_TRUE(Survey().HasWindow());
        const VornStationTable& table = Survey().Survey().m_table;
        EXPECT_EQ(table.StationCount(), 8) << "the stops of the recorded survey";
        stations = table.StationCount();
        ASSERT_GT(stations, 0);
        for (int k = 0; k < stations; ++k)
            TypeStationDepth(2 + 2 * k, 30.0 * (k + 1));
        for (int k = 0; k < stations; ++k)
            EXPECT_EQ(table.Text(2 + 2 * k, VornStationTable::kColDepth),
                      numbers::Format("%.2f", 30.0 * (k + 1)));
    });

    Step("MULTISHOT SURVEY", {}, [&] {
        m_ui.QueuePath(report + ".pdf");
        qobject_cast<QPushButton*>(Survey().Control(SurveyDialog::IDC_MULTISHOT))->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(std::filesystem::exists(report + ".txt"));
        EXPECT_EQ(verification::Validate(report + ".txt"), verification::Validation::Valid);
        const std::string text = apptest::ReadBytes(report + ".txt");
        for (int k = 0; k < stations; ++k)
            EXPECT_NE(text.find(numbers::Format("%.2f", 30.0 * (k + 1))), std::string::npos)
                << "station " << k;
        Survey().Window()->close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Survey().HasWindow());
        m_staysOpen.clear();
    });

    Step("VORN-M Online: one station", {}, [&] {
        OnlineStation();
        ASSERT_EQ(m_stationRows, VORNM_Online::kGridHeadingRows + 1) << m_stationStatus;
        // The station reads the attitude the tool stands at.
        const auto near = [this](double value, double within) {
            for (const std::string& text : m_stationRow)
                if (const auto number = numbers::ParseDoubleStrict(text);
                    number && std::abs(*number - value) < within)
                    return true;
            return false;
        };
        EXPECT_TRUE(near(toolsim::VornMOptions{}.inclination, 0.5)) << online_report::RowLine(m_stationRow);
        EXPECT_TRUE(near(toolsim::VornMOptions{}.azimuth, 3.0)) << online_report::RowLine(m_stationRow);
    });
}

} // namespace
