// The low-level link commands as the operator runs them from the main frame:
// each against a simulated box on a pseudo-terminal through the real port
// code, with the exchange, the application state and what the operator is
// shown; and which of them each user mode leaves enabled.
#include "AppTestSupport.h"

#include "DalkHeadTool.h"
#include "ToolSim.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "link/ScriptRunner.h"
#include "platform/Clock.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = ScriptedUiServices::Kind;

// The waits of a command in virtual time; `onWait` sees each wait's number.
class CountingClock : public Clock {
public:
    int64_t NowMs() const override { return m_now; }
    void WaitMs(int ms) override {
        // Only the virtual time moves and nothing sleeps, so a wait of seconds costs a test no
        // real time.
        m_now += ms;
        if (onWait)
            onWait(++waits);
    }
    std::function<void(int)> onWait;
    int waits = 0;

private:
    int64_t m_now = 0;
};

// Runs menu commands of a whole application against a simulated box. A test scripts the simulator,
// calls Start, then Run for each command, and compares the boxes shown, the application's state
// and the commands the simulator received.
class LinkCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        // The application keeps a plain pointer to the fixture's clock, so m_clock has to outlive
        // m_app; TearDown destroys the application first.
        m_app->link.m_commandClock = &m_clock;
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
        // The environment belongs to the whole process, so the entry is removed before another
        // test starts its own application.
        unsetenv("VARDEX_BOXES");
        programfolder::SetPathForTesting("");
    }

    // Starts the program with the simulated box as its only box, every
    // command open to the operator.
    void Start(const toolsim::ToolSim* sim) {
        // Set before InitInstance so that the entry is in place when the application starts. A
        // null sim stands for a start without a box.
        setenv("VARDEX_BOXES", sim ? sim->BoxesEntry().c_str() : "", 1);
        ASSERT_TRUE(m_app->InitInstance());
        m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
        // The mode change reaches the menu actions through this call; Run requires its action to
        // be enabled.
        m_app->MainFrame()->UpdateCommands();
    }
    // Runs a command from its menu item; every modal window that comes up is
    // noted and closed as an operator would close it.
    void Run(int id) {
        QAction* command = m_app->MainFrame()->Commands().Action(id);
        // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
        ASSERT_TRUE(command->isEnabled()) << id;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                m_shown.push_back(dialog->windowTitle().toStdString());
                dialog->reject();
            }
        });
        // Started before trigger(), which returns only when the command is done. While a modal
        // window runs its event loop the timer keeps firing, so windows that open one after
        // another, or one above another, are each rejected in turn. Their titles add up in m_shown
        // until a test clears it.
        closer.start(20);
        command->trigger();
        closer.stop();
    }
    // The message boxes shown, as "caption: text".
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const auto& r : m_ui.RecordsOf(Kind::Message))
            boxes.push_back(r.caption + ": " + r.text);
        return boxes;
    }
    // Joins the text of every session log in the program folder and drops the carriage returns.
    // The directory order is not fixed, so with several logs a test can search for a line but not
    // rely on which log comes first.
    std::string Log() {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.File("program")))
            if (entry.path().filename().string().rfind("VardexQDX_SessionLog_", 0) == 0)
                text += apptest::ReadBytes(entry.path().string());
        std::erase(text, '\r');
        return text;
    }
    static std::vector<int> Codes(const std::vector<toolsim::Command>& commands) {
        std::vector<int> codes;
        for (const auto& c : commands)
            codes.push_back(c.code);
        return codes;
    }

    ScopedScriptedUi m_ui;
    apptest::TempFolder m_folder;
    CountingClock m_clock;
    std::unique_ptr<CVardexApp> m_app;
    std::vector<std::string> m_shown;
};

} // namespace

TEST_F(LinkCommandsTest, TestInterfaceNamesEachDalkBox) {
    struct Case {
        toolsim::BoxKind box;
        std::string shown;
        int mode;
        bool pinged;
    };
    const Case cases[] = {
        {toolsim::BoxKind::DalkC, "Message: USB Interface for DALK-C found.", 2, true},
        // The DALK-B box has no box commands: nothing is sent to it.
        {toolsim::BoxKind::DalkB, "Message: USB Interface for DALK-B found.", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toolsim::NameOf(c.box));
        // The framework has already run SetUp once for this test, so each case first takes that
        // application down and then builds a fresh one. The application of the last case is left
        // to the framework's own TearDown.
        TearDown();
        SetUp();
        // SetUp does not rebuild m_ui, so the boxes of the previous case would still be on record.
        m_ui.Clear();
        toolsim::ToolSim sim(c.box);
        Start(&sim);
        // Set to 1 beforehand so that the 0 expected below can only come from the command.
        m_app->tool.m_vornMConnected = 1;
        Run(ID_TEST_INTERFACE);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.shown});
        EXPECT_EQ(m_app->tool.m_interfaceMode, c.mode);
        EXPECT_EQ(m_app->tool.m_vornMConnected, 0);
        EXPECT_EQ(sim.Pings() > 0, c.pinged);
        if (!c.pinged) {
            EXPECT_TRUE(sim.Received().empty());
        }
        EXPECT_TRUE(m_app->link.m_link.m_isOpen);
        EXPECT_NE(Log().find(" MESSAGE    : Ping DALK"), std::string::npos);
    }
}

TEST_F(LinkCommandsTest, PingToolReadsTheDalkCHeadThenGoStopAndCommand9Report) {
    using toolsim::Framing;
    toolsim::ToolSim sim(toolsim::BoxKind::DalkC);
    toolsim::ScriptedTool& head = *sim.Script();
    // The replies are scripted before Start, so they are in place for the first exchange. This one
    // must come out as serial number 0, not 255.
    head.SetReply(Framing::Dalk, 0x8B, {0xFF}); // no serial number
    head.SetReply(Framing::Dalk, 0x82, {0x21});
    head.SetReply(Framing::Dalk, 3, {0xBA});
    head.SetReply(Framing::Dalk, 4, {0x55});
    head.SetSilent(Framing::Dalk, 9);
    Start(&sim);
    Run(ID_PING_TOOL);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Message: DALK found\nFirmware Version: 0x21"});
    EXPECT_EQ(m_app->tool.m_interfaceMode, 2);
    EXPECT_EQ(m_app->tool.m_toolSerial, 0);
    EXPECT_EQ(m_app->tool.m_toolFirmware, 0x21);
    EXPECT_EQ(m_app->tool.m_jobDirectorySize, 112);
    EXPECT_EQ(m_app->tool.m_jobSlotBytes, 56);
    EXPECT_EQ(m_app->tool.m_boxAddressMap[6], 0x07) << "the DALK-C box's map";
    // The first two codes also go out when the command window opens; 0x8B and 0x82 are the two
    // reads whose replies are scripted above.
    EXPECT_EQ(Codes(sim.Commands()), (std::vector<int>{0x20, 7, 0x8B, 0x82}));
    EXPECT_EQ(sim.LineBaud(), 250000u);

    // The head acknowledges GO, refuses STOP and leaves command 9 unanswered.
    m_ui.Clear();
    Run(ID_GO);
    Run(ID_STOP);
    Run(ID_DALK_COMMAND9);
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{"Message: GO command OK",
                                        "Connection Error: Timeout while waiting for the device's answer"}));
    const std::vector<int> codes = Codes(sim.Commands());
    // The simulator still holds the four commands of the ping, so only the tail is compared. It
    // must be exactly 3, 4, 9, which also shows that nothing else is sent between them.
    EXPECT_EQ(std::vector<int>(codes.end() - 3, codes.end()), (std::vector<int>{3, 4, 9}));
    // Typed messages are kept apart from the message boxes: the three commands give two boxes and
    // this one entry.
    EXPECT_EQ(m_app->m_messages.m_types, std::vector<std::string>{"ERROR113"});
    EXPECT_EQ(m_app->m_messages.m_texts.back(),
              "The command could not be received by the device !.\nYou may need "
              "to disconnect and connect again the USB interface");
}

TEST_F(LinkCommandsTest, CheckJobInProgressListensOnlyOnTheWirelessBox) {
    {
        toolsim::ToolSim sim(toolsim::BoxKind::DalkC);
        Start(&sim);
        Run(ID_CHECK_JOB_IN_PROGRESS);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Warning:  Only available with wireless Interface"});
        EXPECT_EQ(m_clock.waits, 0);
    }
    // The first simulator is already gone with its block, and a new application is needed because
    // the next Start names another kind of box.
    TearDown();
    SetUp();
    m_ui.Clear();
    toolsim::ToolSim sim(toolsim::BoxKind::VornMWireless);
    Start(&sim);
    // The tool's log signal comes in the fifth second.
    m_clock.onWait = [&sim](int wait) {
        if (wait == 5) {
            // The bytes are put on the line during the fifth wait. Virtual waits give the box's
            // thread no real time, so WaitSent holds the command for up to 2 s until the bytes are
            // out; without it the command could look before they arrive.
            sim.Inject({0xD0, 0xD0});
            sim.WaitSent(std::chrono::seconds(2));
        }
    };
    Run(ID_CHECK_JOB_IN_PROGRESS);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Warning:  RF LOG signal found"});
    // The listening ends with the wait in which the signal came and does not run on.
    EXPECT_EQ(m_clock.waits, 5);
    EXPECT_FALSE(m_app->m_progressDlg.HasWindow());
}

TEST_F(LinkCommandsTest, DalkCommandWindowOpensOnAnAnsweringHeadOnly) {
    toolsim::ToolSim sim(toolsim::BoxKind::DalkC);
    Start(&sim);
    Run(ID_DALK_COMMAND_WINDOW);
    EXPECT_EQ(m_shown, std::vector<std::string>{"DALK-C Commands"});
    EXPECT_EQ(Codes(sim.Commands()), (std::vector<int>{0x20, 7}));
    EXPECT_EQ(m_app->tool.m_interfaceMode, 2);
    EXPECT_NE(Log().find(" MESSAGE    : Interface Model: DALK-C"), std::string::npos);

    // With a VORN-M connected the console does not open and nothing is sent.
    m_shown.clear();
    // Only the stored mode changes and the simulated box stays a DALK-C, so the refusal rests on
    // m_interfaceMode alone.
    m_app->tool.m_interfaceMode = 3;
    Run(ID_DALK_COMMAND_WINDOW);
    EXPECT_TRUE(m_shown.empty());
    // The records were not cleared after the first run, so this also shows that the successful
    // opening put up no box.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Message:  Not Available for VORN-M"});
    // Still the two commands of the first opening.
    EXPECT_EQ(sim.Commands().size(), 2u);
}

TEST_F(LinkCommandsTest, ARefusedConsoleArgumentShowsABox) {
    toolsim::ToolSim sim(toolsim::BoxKind::DalkC);
    Start(&sim);
    m_app->m_messages.m_runModal = nullptr;
    // The operator picks WRITE DALK SN, types letters and sends.
    QTimer typist;
    bool sent = false;
    QObject::connect(&typist, &QTimer::timeout, [&sent] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The timer keeps ticking until it is stopped, so it must pass over ticks before the
        // window is up and those after the one send.
        if (!dialog || sent)
            return;
        auto* combo = dialog->findChild<QComboBox*>("command");
        const int row = combo ? combo->findText("WRITE DALK SN") : -1;
        // The active window is not the console, or does not offer the command yet; the next tick
        // tries again.
        if (row < 0)
            return;
        // Set before the click, because a box opened by the send can run an event loop in which
        // this timer fires again.
        sent = true;
        combo->setCurrentIndex(row);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
        // emitted by hand to let the dialog react as it would to the operator.
        emit combo->activated(row);
        dialog->findChild<QLineEdit*>("arguments")->setText("sn");
        dialog->findChild<QPushButton*>("send")->click();
    });
    // Runs at 5 ms against the 20 ms of the closer in Run, so that the typing is done before the
    // window is rejected.
    typist.start(5);
    Run(ID_DALK_COMMAND_WINDOW);
    typist.stop();
    // Without this check, a console that never opened would show up only as a missing box.
    ASSERT_TRUE(sent);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error: " + std::string(LoadString(kBlankText)) +
                                                "Incorrect Arguments"});
    EXPECT_NE(Log().find(" ERROR      : " + std::string(LoadString(kBlankText)) + "Incorrect Arguments"),
              std::string::npos);
    EXPECT_EQ(Codes(sim.Commands()), (std::vector<int>{0x20, 7})) << "nothing sent";
}

TEST_F(LinkCommandsTest, ScriptFileRunsTheChosenScriptIntoItsReport) {
    toolsim::ToolSim sim(toolsim::BoxKind::DalkB);
    Start(&sim);
    // The open dialog is expected to start in this folder, and the report's proposed name is
    // placed in it too.
    m_app->context.m_outputFolder = m_folder.Path();
    ASSERT_EQ(m_app->link.m_link.EnumerateDevices(), 1);

    zsc::ScriptWriter script;
    std::vector<uint8_t> baud;
    // Appends the number to the vector, which then serves as the operand of the reopen record.
    zsc::ScriptWriter::PutLong(baud, 19200);
    script.Record(zsc::OP_REOPEN, baud)
        .Record(zsc::OP_LINK_WRITE, {0x0A, 0x01, 0x07, 0x5C})
        .Text(zsc::OP_MESSAGE, "Tool ready")
        .Text(zsc::OP_REPORT_OPEN, "../elsewhere/proposed.zrp")
        .Record(zsc::OP_REPORT_BLOCK, {1, 2, 3})
        .Record(zsc::OP_REPORT_CLOSE, {})
        .Record(zsc::OP_END, {});
    const std::string path = m_folder.File("check.zsc");
    ASSERT_TRUE(script.Save(path));
    m_ui.QueuePath(path);
    // Paths are taken in the order they are queued: the script for the open dialog, then the
    // report for the save dialog. The name has no extension here, and the file is expected as
    // report.zrp.
    m_ui.QueuePath(m_folder.File("report"));
    Run(ID_SCRIPT_FILE);

    const auto opened = m_ui.RecordsOf(Kind::OpenFile);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, m_folder.Path());
    const auto saved = m_ui.RecordsOf(Kind::SaveFile);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].text, m_folder.File("proposed.zrp")) << "only the name is proposed";
    // The block's three bytes must arrive as they are, with nothing added around them.
    EXPECT_EQ(apptest::ReadBytes(m_folder.File("report.zrp")), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Message:  Tool ready"});
    // The box runs on a thread of its own: what was written reaches it soon.
    for (int i = 0; i < 200 && sim.Received().size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above gives up after 200 pauses of 10 ms, about 2 s, so missing bytes fail here and
    // do not hang the test.
    EXPECT_EQ(sim.Received(), (Bytes{0x0A, 0x01, 0x07, 0x5C}));
    EXPECT_EQ(m_clock.NowMs(), 15000) << "the check display, in virtual time";
    EXPECT_FALSE(m_app->m_progressDlg.HasWindow());
    EXPECT_FALSE(m_app->m_scriptRunner.ScriptOpen());

    // Cancelling the file dialog runs nothing.
    m_ui.Clear();
    // Both queued paths are used up, so the open dialog returns without a file.
    Run(ID_SCRIPT_FILE);
    EXPECT_EQ(m_ui.RecordsOf(Kind::OpenFile).size(), 1u);
    EXPECT_TRUE(Boxes().empty());
    // The same 15000 as before: the cancelled run adds no wait.
    EXPECT_EQ(m_clock.NowMs(), 15000);
}

TEST_F(LinkCommandsTest, UserModesLockTheLowLevelCommands) {
    const std::vector<int> ids = {
        ID_TEST_INTERFACE,        ID_PING_TOOL,           ID_GO,         ID_STOP, ID_DALK_COMMAND9,
        ID_CHECK_JOB_IN_PROGRESS, ID_DALK_COMMAND_WINDOW, ID_SCRIPT_FILE};
    // Lists what each mode must disable; any command of ids not listed for a mode must be enabled.
    // USER_BASIC, for example, locks five of the eight and leaves the interface test, the ping and
    // the job check.
    const std::map<int, std::set<int>> locked = {
        {USER_BASIC, {ID_STOP, ID_GO, ID_SCRIPT_FILE, ID_DALK_COMMAND9, ID_DALK_COMMAND_WINDOW}},
        {USER_NORMAL, {ID_SCRIPT_FILE}},
        {USER_ADVANCED, {}},
        {USER_UNLISTED, {}},
    };
    Start(nullptr);
    for (const auto& [mode, disabled] : locked) {
        SCOPED_TRACE(mode);
        // The modes follow one another on the same application, in the order of the map's keys, so
        // each must also lift locks that the mode before it left behind.
        m_app->context.m_userMode = m_app->ApplyUserModeLock(uint8_t(mode));
        m_app->MainFrame()->UpdateCommands();
        std::set<int> off;
        for (int id : ids)
            if (!m_app->MainFrame()->Commands().Action(id)->isEnabled())
                off.insert(id);
        // Comparing whole sets catches a command locked by mistake as well as one left open.
        EXPECT_EQ(off, disabled);
    }
}
