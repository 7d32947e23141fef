// Tool Connection as the operator runs it: the command against simulated
// boxes on a pseudo-terminal, through the real port code, up to the tool
// string, the report dialog and the session log.
#include "AppTestSupport.h"

#include "DalkHeadTool.h"
#include "ToolSim.h"
#include "VornMTool.h"
#include "app/CommandIds.h"
#include "app/ConnectionCommand.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/MessageSink.h"
#include "platform/ScriptedUiServices.h"
#include "toolmodel/xTOOL.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

} // namespace

namespace {

// Runs the whole application against one simulated box. SetUp only builds the application; the
// start itself waits for Connect, because the box has to be in the environment first. Connect
// leaves behind the titles of the modal windows it closed and the texts of their edit fields,
// which the tests then compare with the state of the application and the session log.
class ConnectionCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
    }
    // The application is shut down and destroyed while its box entry and program folder still
    // stand. The environment and the folder path belong to the whole process, so both are cleared
    // for the tests that follow.
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
        unsetenv("VARDEX_BOXES");
        programfolder::SetPathForTesting("");
    }

    // Starts the program with the simulated box as its only box and runs
    // Tool Connection from its menu; every modal window that comes up is
    // read and closed as an operator would close it.
    void Connect(const toolsim::ToolSim* sim) {
        // Set before InitInstance so that the start already finds it. A null sim gives an empty
        // entry, a start with no box. The last argument replaces a value left from before.
        setenv("VARDEX_BOXES", sim ? sim->BoxesEntry().c_str() : "", 1);
        // A failed ASSERT leaves Connect alone, not the calling test, which then goes on with its
        // own checks.
        ASSERT_TRUE(m_app->InitInstance());
        QAction* command = m_app->MainFrame()->Commands().Action(ID_TOOL_CONNECTION);
        ASSERT_TRUE(command->isEnabled());
        EXPECT_TRUE(m_app->MainFrame()->Commands().Action(ID_TOOLBAR_TOOL_CONNECTION)->isEnabled());
        QTimer closer;
        // The command blocks while a modal window runs its own event loop, but the timer still
        // fires inside that loop. Each tick handles at most one window, and a tick that finds none
        // returns and waits for the next.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_shown.push_back(dialog->windowTitle().toStdString());
            // The fields are read before the window is accepted, while they still exist. They are
            // kept by object name, so a later window with a field of the same name overwrites the
            // earlier text.
            for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
                m_fields[field->objectName().toStdString()] = field->text().toStdString();
            dialog->accept();
        });
        closer.start(20);
        command->trigger();
        closer.stop();
    }

    // Joins the session logs of this test's program folder; rfind with position 0 tests for a name
    // that starts with the prefix. The order of the files is not defined, so callers search for
    // one whole message instead of comparing the complete text.
    std::string Log() {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.File("program")))
            if (entry.path().filename().string().rfind("VardexQDX_SessionLog_", 0) == 0)
                text += apptest::ReadBytes(entry.path().string());
        // The log is written with CR LF line ends.
        std::erase(text, '\r');
        return text;
    }
    // A report as the session log holds it: later lines indented under the time.
    static std::string Logged(const std::string& report) {
        // The indent follows each line end, the last one included: "a\nb\n" becomes the heading
        // with "a", then 30 spaces and "b", then 30 spaces again. A report that ends in a line end
        // therefore matches only if the log continues with that indent.
        std::string line = " MESSAGE    : ";
        for (char c : report) {
            line += c;
            if (c == '\n')
                line += std::string(30, ' ');
        }
        return line;
    }

    // Members go in reverse order, so an application still alive would be destroyed before its
    // folder and the scripted boxes.
    ScopedScriptedUi m_ui;
    apptest::TempFolder m_folder;
    std::unique_ptr<CVardexApp> m_app;
    std::vector<std::string> m_shown;
    std::map<std::string, std::string> m_fields;
};

} // namespace

TEST_F(ConnectionCommandTest, DalkCHeadFillsTheApplicationAndItsReport) {
    // The 112 comes back below as the size of the job directory, in slots of 56 bytes.
    auto head = std::make_shared<toolsim::DalkHeadTool>(112);
    head->SetFirmware(0x21);
    head->SetRegister(0x06, 17);
    head->SetModules({{0xE8, 16}, {0xD2, 5}});
    // Words lie low byte first: 0x2C and 0x01 make 0x012C, the initial delay of 300, and 0x20 and
    // 0x1C make 0x1C20, the total sampling time of 7200. Address 4 holds the subsample of 15 and
    // address 7 the 5 CAN errors.
    for (const auto& [address, value] : std::map<uint8_t, uint8_t>{
             {0x00, 0x2C}, {0x01, 0x01}, {0x02, 0x20}, {0x03, 0x1C}, {0x04, 15}, {0x07, 5}, {0x08, 0}})
        head->SetRegister(address, value);
    head->SetClock({11, 22, 33, 14, 2, 26});
    // The connection doesn't keep these bytes as they are: in the directory checked below, 0x12
    // has become 0x02 and 0xFF has become 1, and the 40 pages take two bytes, low byte first.
    head->SetJob(0, 40, {8, 30, 0, 14, 0x12, 0xFF});
    toolsim::ToolSim sim(toolsim::BoxKind::DalkC, head);
    Connect(&sim);

    const CVardexApp& app = *m_app;
    // Exactly one window: a message window before or after the report would add a second title.
    EXPECT_EQ(m_shown, std::vector<std::string>{"Connection"});
    EXPECT_EQ(m_fields["recordedJobs"], "1");
    // The division is made for each page and its remainder dropped: 42 whole records of 25 bytes
    // fit in 1056 bytes, and 40 times 42 is 1680. Dividing all 42240 bytes at once would give
    // 1689.
    EXPECT_EQ(m_fields["allocatedSamples"], "1680"); // 40 pages of 1056 / 25 = 42 records
    EXPECT_EQ(m_fields["telemetryErrors"], "0.10582");
    EXPECT_FALSE(app.m_progressDlg.HasWindow());

    EXPECT_EQ(app.tool.m_interfaceMode, 2);
    // Thirteen addresses, with 0x06 left out of the run.
    EXPECT_EQ(Bytes(app.tool.m_boxAddressMap.begin(), app.tool.m_boxAddressMap.begin() + 13),
              (Bytes{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(app.tool.m_toolSerial, 17);
    EXPECT_EQ(app.tool.m_toolFirmware, 0x21);
    EXPECT_EQ(app.tool.m_jobDirectorySize, 112);
    EXPECT_EQ(app.tool.m_jobSlotBytes, 56);
    EXPECT_EQ(app.tool.m_initialDelay, 300);
    EXPECT_EQ(app.tool.m_totalSamplingTime, 7200);
    EXPECT_EQ(app.tool.m_canErrors, 5);
    EXPECT_EQ(Bytes(app.tool.m_toolClock.begin(), app.tool.m_toolClock.begin() + 6),
              (Bytes{11, 22, 33, 14, 2, 26}));
    EXPECT_EQ(app.tool.m_toolInfoLength, 39);
    Bytes info(39, 0);
    // The third pair, 0xFF with 4, was not among the modules given to the simulator. It stands for
    // the head itself, which closes the string below as DALK.
    const Bytes modules{0xE8, 16, 0xD2, 5, 0xFF, 4};
    const Bytes registers{0x2C, 0x01, 0x20, 0x1C, 15, 5, 0};
    std::copy(modules.begin(), modules.end(), info.begin());
    // The registers start at byte 32 in the order of their addresses, and the seven of them end
    // the block at 39 bytes. The bytes between the modules and the registers must stay zero.
    std::copy(registers.begin(), registers.end(), info.begin() + 32);
    EXPECT_EQ(Bytes(app.tool.m_toolInfo.begin(), app.tool.m_toolInfo.begin() + 39), info);
    EXPECT_EQ(app.tool.m_jobCount, 1);
    EXPECT_EQ(Bytes(app.tool.m_jobDirectory.begin(), app.tool.m_jobDirectory.begin() + 8),
              (Bytes{40, 0, 8, 30, 0, 14, 0x02, 1}));
    std::vector<std::string> names;
    for (int e = 0; e < app.m_tools.m_stringToolCount; ++e)
        names.push_back(app.m_tools.m_stringTools[size_t(e)]->m_name);
    EXPECT_EQ(names, (std::vector<std::string>{"HURB", "FENQ", "DALK"}));
    EXPECT_EQ(app.m_tools.m_stringSlotCount, 3);
    // The record is the sum of the three lengths in the tool information: 16 + 5 + 4 = 25.
    EXPECT_EQ(app.m_tools.m_recordSize, 25);
    EXPECT_EQ(app.m_tools.m_jobInitialDelay, 300);
    EXPECT_EQ(app.m_tools.m_subsample, 15);
    EXPECT_EQ(app.tool.m_vornMConnected, 0);
    EXPECT_TRUE(app.m_messages.m_types.empty()) << "nothing listed";

    const std::string log = Log();
    // The report prints the firmware in decimal, so 0x21 appears as 33.
    EXPECT_NE(
        log.find(Logged(
            "Successful Connection:   \nDALK-C SN: 17\nDALK-C FirmwareVersion: 33\n# Tools Programmed: 3 \n"
            "Initial Delay: 300\nTotal Sampling Time: 7200\nSubsample: 15\nCAN Errors: 5\n"
            "# Jobs: 1\n")),
        std::string::npos)
        << log;
}

TEST_F(ConnectionCommandTest, VornMFillsTheApplicationAndItsReport) {
    auto tool = std::make_shared<toolsim::VornMTool>();
    // The report joins the two numbers, the second one first and the serial padded to three
    // digits: 4 and 31 give "4031". The tool state and the log keep only the 31.
    tool->SetSerial(31, 4);
    tool->SetFirmware(0x0203);
    tool->SetConfigWord(32, 600);
    // This word is multiplied by 60 on its way to the total sampling time: 90 becomes 5400. The
    // delay word before it is taken as it is.
    tool->SetConfigWord(34, 90);
    // One block of sixteen bytes, split in the middle: the first eight go to m_axisRecordA and the
    // last eight to m_axisRecordB.
    tool->SetConfigBytes(64, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    tool->SetConfigWord(38, 0);
    tool->SetConfigWord(40, 0);
    tool->SetClock({5, 4, 3, 2, 1, 26});
    // 13107 is 0x3333, which is why the directory entry below reads 0x33, 0x33, 0x00.
    tool->SetJob(0, 13107);
    tool->SetSupply({{30755, 0, 0, 0}});
    toolsim::ToolSim sim(toolsim::BoxKind::VornM, tool);
    Connect(&sim);

    const CVardexApp& app = *m_app;
    EXPECT_EQ(m_shown, std::vector<std::string>{"Connection Report"});
    // The whole map is compared, so an extra edit field in the report fails the test as well as a
    // wrong or absent one.
    EXPECT_EQ(m_fields, (std::map<std::string, std::string>{{"vornMSerialText", "4031"},
                                                            {"recordedJobs", "1"},
                                                            {"memoryUsage", "10.0"},
                                                            {"memoryRemaining", "15.8"},
                                                            {"batteryLevel", "90.9"},
                                                            {"batteryRemaining", "14.5"}}));
    EXPECT_EQ(app.tool.m_interfaceMode, 3);
    EXPECT_EQ(app.tool.m_vornMConnected, 1);
    EXPECT_EQ(app.tool.m_toolSerial, 31);
    EXPECT_EQ(app.tool.m_toolFirmware, 0x0203);
    EXPECT_EQ(app.tool.m_initialDelay, 600);
    EXPECT_EQ(app.m_tools.m_jobInitialDelay, 600);
    EXPECT_EQ(app.tool.m_totalSamplingTime, 5400);
    EXPECT_EQ(Bytes(app.tool.m_toolClock.begin(), app.tool.m_toolClock.begin() + 6),
              (Bytes{5, 4, 3, 2, 1, 26}));
    EXPECT_EQ(app.tool.m_jobDirectorySize, 150);
    EXPECT_EQ(app.tool.m_jobCount, 1);
    EXPECT_EQ(Bytes(app.tool.m_jobDirectory.begin(), app.tool.m_jobDirectory.begin() + 3),
              (Bytes{0x33, 0x33, 0x00}));
    EXPECT_EQ(Bytes(app.tool.m_axisRecordA.begin(), app.tool.m_axisRecordA.begin() + 8),
              (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Bytes(app.tool.m_axisRecordB.begin(), app.tool.m_axisRecordB.begin() + 8),
              (Bytes{9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_NE(
        Log().find(Logged(
            "Successful Connection:   \nVORN-M SN: 031\nVORN-M FirmwareVersion: 515\nInitial Delay: 600\n"
            "Total Sampling Time: 5400\n# Jobs: 1\n")),
        std::string::npos);
}

TEST_F(ConnectionCommandTest, OnlineAfterALostLinkOffersToolConnection) {
    auto tool = std::make_shared<toolsim::VornMTool>();
    tool->SetSerial(31, 4);
    tool->SetFirmware(0x0203);
    tool->SetSupply({{30755, 0, 0, 0}});
    toolsim::ToolSim sim(toolsim::BoxKind::VornM, tool);
    Connect(&sim);
    // The rest of the test means nothing without a connection to lose, so it stops here if there
    // is none.
    ASSERT_EQ(m_app->tool.m_vornMConnected, 1);
    // What an online session reports when it ends on a pulled cable.
    m_app->Online().Tool().LinkLost();
    EXPECT_EQ(m_app->tool.m_vornMConnected, 0);

    // Declined: nothing opens and nothing goes to the tool.
    m_shown.clear();
    // The simulator's count of received commands is the proof that a declined question sends
    // nothing over the line.
    const size_t commands = sim.Commands().size();
    m_ui.QueueAnswer(UiServices::No);
    // Dispatch returns true for a declined command too: it was handled, though nothing opened.
    EXPECT_TRUE(m_app->MainFrame()->Commands().Dispatch(ID_VORNM_ONLINE));
    const auto questions = m_ui.RecordsOf(ScriptedUiServices::Kind::YesNo);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "VORN-M Online");
    EXPECT_NE(questions[0].text.find("must be connected again (Tool Connection)"), std::string::npos);
    EXPECT_TRUE(m_ui.RecordsOf(ScriptedUiServices::Kind::Message).empty());
    EXPECT_TRUE(m_shown.empty());
    EXPECT_EQ(sim.Commands().size(), commands);

    // Accepted: Tool Connection reads the tool again, then the session opens.
    m_ui.QueueAnswer(UiServices::Yes);
    // The timer in Connect ended with that call, so this run needs its own. It also accepts the
    // online window, without which Dispatch would not return.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [this] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            m_shown.push_back(dialog->windowTitle().toStdString());
            dialog->accept();
        }
    });
    closer.start(20);
    EXPECT_TRUE(m_app->MainFrame()->Commands().Dispatch(ID_VORNM_ONLINE));
    closer.stop();
    // Two titles must be there before the iterators step back by two. Only the last two are
    // compared, which leaves room for windows shown ahead of them.
    ASSERT_GE(m_shown.size(), 2u) << ::testing::PrintToString(m_app->m_messages.m_texts);
    EXPECT_EQ(std::vector<std::string>(m_shown.end() - 2, m_shown.end()),
              (std::vector<std::string>{"Connection Report", "VORNM Online"}))
        << ::testing::PrintToString(m_app->m_messages.m_texts);
    EXPECT_EQ(m_app->tool.m_vornMConnected, 1);
    EXPECT_FALSE(m_app->tool.m_vornMLinkLost);
}

TEST_F(ConnectionCommandTest, NoBoxIsOneErrorAndNoProgressWindowStays) {
    // With no box the start still succeeds and the command stays enabled; the failure comes only
    // when the command runs, as one message in the Messages window.
    Connect(nullptr);
    EXPECT_EQ(m_app->m_messages.m_types, std::vector<std::string>{"ERROR102"});
    EXPECT_EQ(m_shown, std::vector<std::string>{"Messages"});
    EXPECT_FALSE(m_app->m_progressDlg.HasWindow());
    EXPECT_EQ(m_app->tool.m_vornMConnected, 0);
}
