// The VORN-M programming dialog: its job configuration bytes and read-outs,
// and its handlers against the simulated VORN-M in virtual time - clock,
// jobs, the VIDU-M, the turn device and the calibration transfer.
#include "RecordingSink.h"
#include "SimPort.h"
#include "ToolTestSupport.h"
#include "VornMTool.h"

#include "link/ConnectedTool.h"
#include "link/LinkSenders.h"
#include "online/VORNM_Program.h"
#include "online/VornJobConfiguration.h"
#include "online/VornMProgramHost.h"
#include "online/VornMSctWriter.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/ScriptedUiServices.h"
#include "res/StringIds.h"
#include "tests/platform/TempDir.h"
#include "tests/support/Screenshots.h"
#include "tests/toolmodel/TestProgramContext.h"
#include "toolmodel/VornMSupply.h"
#include "toolmodel/xVORNM.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <tuple>

namespace {

using Bytes = std::vector<uint8_t>;
using toolsim::VornMTool;
namespace text = vornm_program_text;

// Keeps what is posted and answers the questions as told.
class AnsweringSink : public RecordingSink {
public:
    // The base class records the message first, so the question itself is in entries when a test
    // looks at them. The return value is 1 only for a question while answerYes is set; other kinds
    // of message get 0.
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool listed,
                   bool logged, bool showBox, const std::string& caption) override {
        RecordingSink::AddMessage(code, kind, stringId, extraText, listed, logged, showBox, caption);
        if (kind == MessageKind::QUESTION)
            ++questions;
        return kind == MessageKind::QUESTION && answerYes ? 1 : 0;
    }
    bool answerYes = true;
    int questions = 0;
};

// Gives the dialog everything it asks its host for: a recording sink, a context, a connected tool,
// and a simulated VORN-M behind a simulated port. The port, the senders and the tests share one
// virtual clock, so waits cost no real time and can be measured exactly.
class ProgramTestHost : public VornMProgramHost {
public:
    // Members are built in the order they are declared, so clock and tool exist by the time the
    // port takes them.
    ProgramTestHost()
        : tool(std::make_shared<VornMTool>()), port(toolsim::BoxKind::VornM, tool, clock, 100) {}
    // The fields below alias this host's own context and connected tool.
    ProgramTestHost(const ProgramTestHost&) = delete;
    // A copied reference would still point into the host it was copied from, and a test would then
    // set the jobs or folders of the wrong object.
    ProgramTestHost& operator=(const ProgramTestHost&) = delete;

    MessageSink& Messages() override { return sink; }
    ProgramContext& Context() override { return context; }
    ConnectedTool& Tool() override { return connected; }
    // A fixed wall time, so that the bytes and the text of a clock set can be compared exactly.
    CTime Now() const override { return CTime(2026, 12, 16, 13, 45, 30); }
    Port& LinkPort() override { return port; }
    Clock& GetClock() override { return clock; }
    LinkSenders& Senders() override { return senders; }

    AnsweringSink sink;
    TestProgramContext context;
    // Bound to the context above, so it has to be declared after it.
    UserModeFlag unlisted{context, USER_UNLISTED};
    ConnectedTool connected;
    // This reference and those below are short names for fields of the connected tool and the
    // context. Setting them changes what the dialog reads through Tool() and Context().
    uint8_t& jobs = connected.m_jobCount;
    std::array<uint8_t, ConnectedTool::kJobDirectoryBytes>& directory = connected.m_jobDirectory;
    std::string& outputFolder = context.m_outputFolder;
    std::string& calibrationsFolder = context.m_calibrationsFolder;
    VirtualClock clock;
    std::shared_ptr<VornMTool> tool;
    toolsim::SimPort port;
    LinkSenders senders{port, clock};
};

// Splitting at white space makes files with different line ends compare equal. A file that can't
// be opened gives an empty list.
std::vector<std::string> Tokens(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> tokens;
    std::string t;
    while (in >> t)
        tokens.push_back(t);
    return tokens;
}

std::string ReadAll(const std::string& path) {
    // Opened in binary so that carriage returns survive for the tests that look for them. A
    // missing file gives an empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A calibration file with the given correction rows: accelerometer offset,
// gyro offset and g-sensitivity (the other tables empty).
std::string SizedSct(int acelRows, int gyroRows, int gravityRows, const char* date = "3/05/23") {
    // The file yields 47 values plus 6 for each accelerometer row, 5 for each gyro row and 16 for
    // each g-sensitivity row. The tests use this to land on a chosen size.
    std::string s =
        std::string("&CALIBRATIONPARAMETERS_VORNM\n3.0\n5678\n") + date + "\n400.0\n31\n32\n91\n92\n";
    s += "&STATICCOEFICIENTS_VORNM\n";
    // The ones fall at 15, 19, 23 and at 24, 28, 32, the diagonals of two 3 by 3 blocks that start
    // at 15 and 24.
    for (int i = 0; i < 34; ++i)
        s += i == 15 || i == 19 || i == 23 || i == 24 || i == 28 || i == 32 ? "1\n" : "0\n";
    // A table is its tag, its row count and then its values, one to a line. The first value of a
    // row rises by 10 from row to row and the others are 0.5; zero rows leave only the tag and
    // "0".
    auto table = [&s](const char* tag, int rows, int width) {
        s += std::string(tag) + "\n" + std::to_string(rows) + "\n";
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < width; ++i)
                s += i == 0 ? std::to_string(10 * r) + "\n" : "0.5\n";
    };
    table("&ACCELOFFSETCORRECTION_VORNM", acelRows, 6);
    table("&GYROOFFSETCORRECTION_VORNM", gyroRows, 5);
    table("&GYROGRAVITYCORRECTION_VORNM", gravityRows, 16);
    s += "&END\n";
    return s;
}

// The tool's image of a calibration file.
Bytes ImageBytes(const std::string& path) {
    // Takes the dialog's own route from file to tool: the text is parsed into m_calBlock, and the
    // block is cut into pages. EXPECT is used because ASSERT can't stand in a function that
    // returns a value.
    auto tool = std::make_unique<xVORNM>();
    EXPECT_TRUE(tool->ReadCalibrationText(ReadAll(path)).Ok());
    VornCalibrationImage image;
    EXPECT_TRUE(image.SetBlock(tool->m_calBlock));
    Bytes bytes;
    // Whole pages are appended, so the result includes the length bytes at the front and the
    // filler at the end.
    for (int p = 0; p < image.PageCount(); ++p)
        bytes.insert(bytes.end(), image.Page(p), image.Page(p) + VornCalibrationImage::kPageBytes);
    return bytes;
}

// Holds one dialog against one simulated tool. Handlers only start their work and the rest runs
// from timers, so a test calls a handler and then Run or Ticks to carry it to its end. Open and
// TurnOn bring the dialog to a known state and empty the logs, so that later checks see only what
// the test itself caused.
class ProgramTest : public ::testing::Test {
protected:
    // The dialog member already exists when this body runs, but it reads the tool only after it is
    // opened, so the settings made here are in time. The supply counts come out as 19.0 V and 10.0
    // mA, and the rotor positions 100 and 1100 as the two turn references.
    ProgramTest() {
        host.tool->SetConfigBytes(0x00, {42});
        host.tool->SetSupply({{29217, 0, 0, 2000}});
        host.tool->SetVidu(5, 123, std::chrono::milliseconds(300));
        host.tool->SetViduAnnounce(0x55);
        host.tool->SetRotor(100, 1100, std::chrono::milliseconds(3500));
        host.outputFolder = dir.Path();
        host.calibrationsFolder = dir.Path();
    }

    // Fires the dialog's timers as they fall due until none is armed (or
    // ms of virtual time have passed).
    void Run(int ms = 120000) {
        // The limit is a fixed end time. A timer due after it stays armed, so a test can stop part
        // way, change something and call Run again to go on.
        const int64_t end = host.clock.NowMs() + ms;
        while (auto next = dialog->NextTimer()) {
            if (next->second > end)
                break;
            // A handler may itself use up virtual time, so the next timer can already be overdue.
            // It then fires at once, as the clock must not be moved backwards.
            if (next->second > host.clock.NowMs())
                host.clock.Advance(next->second - host.clock.NowMs());
            dialog->OnTimer(next->first);
        }
    }
    // A handler and then its steps, tick by tick: the pause before each
    // tick, how long the tick kept the window waiting and what it sent.
    struct Tick {
        // Counted from the end of the previous tick, so the time that tick took is not part of it.
        int64_t pauseMs;
        // Virtual time spent inside the call, during which a real window would not respond.
        int64_t tookMs;
        Bytes codes;
        bool operator==(const Tick&) const = default;
    };
    // Runs the handler as the first tick, with a pause of 0, and then fires timers until none is
    // armed. Unlike Run it has no time limit, so it suits only work that comes to an end by
    // itself.
    std::vector<Tick> Ticks(const std::function<void()>& handler) {
        std::vector<Tick> ticks;
        // Commands received earlier are skipped, and each tick reports only what arrived since the
        // one before. The tool's list must not be cleared while the ticks are being recorded.
        size_t seen = host.tool->ReceivedCommands().size();
        int64_t lastEnd = host.clock.NowMs();
        auto record = [&](int64_t pause, const std::function<void()>& call) {
            const int64_t start = host.clock.NowMs();
            call();
            const auto received = host.tool->ReceivedCommands();
            Bytes codes;
            for (size_t i = seen; i < received.size(); ++i)
                codes.push_back(received[i].code);
            seen = received.size();
            lastEnd = host.clock.NowMs();
            ticks.push_back({pause, lastEnd - start, codes});
        };
        record(0, handler);
        while (auto next = dialog->NextTimer()) {
            // An overdue timer gives a negative difference, which is held to 0.
            host.clock.Advance(std::max<int64_t>(0, next->second - host.clock.NowMs()));
            record(host.clock.NowMs() - lastEnd, [&] { dialog->OnTimer(next->first); });
        }
        return ticks;
    }
    // Runs the opening read-out to its end and then drops its commands and messages. A test that
    // wants to see the opening itself calls dialog->Open() instead.
    void Open() {
        dialog->Open();
        Run();
        host.tool->ClearReceived();
        host.sink.entries.clear();
    }
    std::vector<uint8_t> Codes() {
        std::vector<uint8_t> codes;
        for (const auto& r : host.tool->ReceivedCommands())
            codes.push_back(r.code);
        return codes;
    }
    // Code 106 is the page write. Its data is the page number followed by the 32 page bytes, so
    // byte n of a page stands at index n + 1.
    std::vector<Bytes> PageWrites() {
        std::vector<Bytes> pages;
        for (const auto& r : host.tool->ReceivedCommands())
            if (r.code == 106)
                pages.push_back(r.data);
        return pages;
    }
    void TurnOn() {
        dialog->OnTurnOn();
        Run();
        // A failed ASSERT leaves only this helper. The test that called it is marked as failed but
        // goes on.
        ASSERT_TRUE(dialog->m_bViduPowered);
        host.tool->ClearReceived();
        host.sink.entries.clear();
    }
    void WriteCal(const std::string& path) {
        // The path is queued first because the handler asks for a file as soon as it is called.
        ui.QueuePath(path);
        dialog->OnWriteCalibration();
        Run();
    }

    // The dialog is declared last and so destroyed first, while the host it refers to and the
    // scripted services still exist.
    TempDir dir;
    ProgramTestHost host;
    ScopedScriptedUi ui;
    std::unique_ptr<CVORNM_Program> dialog = std::make_unique<CVORNM_Program>(host);
};

// --- The configuration bytes ---

TEST(VornJobConfigurationTest, TextsBecomeBytesHeldToWhatTheyCarry) {
    struct Case {
        const char* delay;
        const char* hours;
        const char* station;
        const char* wait;
        // The wait is stored in units of 4 s, rounded down and held to 255: "10" gives 2, "1020"
        // gives 255 and "2000" gives 255 as well.
        int delayOut, minutesOut, stationOut, waitUnits;
    };
    // The limits are 60 to 65535 for the delay, 0 to 1050 minutes for the job time and 15 to 255
    // for the station time. Fractions of a station second are dropped, so "15.9" is 15, and blanks
    // around a number are allowed.
    const Case cases[] = {
        {"30", "20", "10", "10", 60, 1050, 15, 2},          // the lows raised, the job time capped at 17.5 h
        {"65", "1.5", "300", "0", 65, 90, 255, 0},          // 1.5 h is 90 min; 300 s station held to 255
        {"70000", "-3", "200", "2000", 65535, 0, 200, 255}, // no value wraps in its bytes
        {"-5", "17.5", "15.9", "-8", 60, 1050, 15, 0},
        {" 120 ", "1.1", "255", "1020", 120, 66, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        std::string refused;
        const auto config =
            VornJobConfiguration::FromTexts({c.delay, c.hours, c.station, c.wait}, {}, &refused);
        ASSERT_TRUE(config) << refused;
        EXPECT_EQ(config->initialDelay, c.delayOut);
        EXPECT_EQ(config->maxJobMinutes, c.minutesOut);
        EXPECT_EQ(config->stationTime, c.stationOut);
        EXPECT_EQ(config->moveWaitUnits, c.waitUnits);
    }
    // The total is twice the station time plus 10: 2 * 15 + 10 = 40 and 2 * 255 + 10 = 520.
    EXPECT_EQ(VornJobConfiguration::TotalStationTime(15), 40);
    EXPECT_EQ(VornJobConfiguration::TotalStationTime(255), 520);

    // A text has to be a finite number from end to end. An empty field, a trailing letter and
    // "nan" are each refused, and the refusal carries a text for the operator.
    for (const VornJobConfiguration::Texts& bad : {VornJobConfiguration::Texts{"abc", "1", "20", "8"},
                                                   {"60", "", "20", "8"},
                                                   {"60", "1", "1x", "8"},
                                                   {"60", "1", "20", "nan"}}) {
        std::string refused;
        EXPECT_FALSE(VornJobConfiguration::FromTexts(bad, {}, &refused));
        EXPECT_NE(refused.find("Please enter"), std::string::npos);
    }
}

// The mask works in reverse: a flag that is set leaves its bits clear. All four flags give 0 and
// none gives 0x06C5; with only lowBattery off, bit 0 alone is set.
TEST(VornJobConfigurationTest, ErrorStopMaskBothWays) {
    EXPECT_EQ(VornJobConfiguration::MaskOf({true, true, true, true}), 0);
    EXPECT_EQ(VornJobConfiguration::MaskOf({}), 0x06C5);
    EXPECT_EQ(VornJobConfiguration::MaskOf({false, true, true, true}), 0x0001);
    // Runs through all sixteen combinations, so a bit shared by two flags or missing from one
    // direction would break the round trip.
    for (int bits = 0; bits < 16; ++bits) {
        const VornJobConfiguration::Flags f{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
        const VornJobConfiguration::Flags back =
            VornJobConfiguration::FlagsOf(VornJobConfiguration::MaskOf(f));
        EXPECT_EQ(back.lowBattery, f.lowBattery);
        EXPECT_EQ(back.rotorFail, f.rotorFail);
        EXPECT_EQ(back.accelError, f.accelError);
        EXPECT_EQ(back.gyroError, f.gyroError);
    }
    VornJobConfiguration c;
    c.initialDelay = 65;
    // The two different bytes show the order: 0x12 goes to address 34 and 0x04 to 35, the low byte
    // first. The station time goes to both 48 and 49.
    c.maxJobMinutes = 0x0412;
    c.stationTime = 20;
    c.moveWaitUnits = 2;
    c.errorMask = 0x06C5;
    const auto writes = c.Writes();
    // The order of the writes counts as well as their values, and SendToTool is checked against
    // the same order of addresses. The four zeros at 38 to 41 are the same addresses a job reset
    // clears.
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {32, 65},   {33, 0},    {34, 0x12}, {35, 0x04}, {48, 20}, {49, 20}, {50, 2},
        {44, 0xC5}, {45, 0x06}, {38, 0},    {39, 0},    {40, 0},  {41, 0}};
    using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
    EXPECT_EQ(Writes(writes.begin(), writes.end()), expected);
}

// --- The read-outs ---

uint16_t BatteryCount(double volts) {
    // Turns volts back into a supply count by dividing by the volts of one count, rounded to the
    // nearest whole count. This lets the tests below name voltages instead of raw counts.
    return uint16_t(std::lround(volts / vornm_supply::BatteryVolts(1.0)));
}

TEST(VornProgramTextTest, BatteryAndJobs) {
    const std::pair<uint16_t, uint16_t> nineteen[] = {{29217, 2000}};
    const text::Battery b = text::BatteryTexts(nineteen);
    EXPECT_EQ(b.battery, "Battery: 19.0 V   ( 73 % )");
    EXPECT_EQ(b.current, "Current: 10.0 mA");
    EXPECT_EQ(b.remaining, "Remaining Time: 10.0 hr");
    // The remaining time has to stay finite when the current count is 0.
    const std::pair<uint16_t, uint16_t> low[] = {{BatteryCount(16.2), 0}};
    EXPECT_EQ(text::BatteryTexts(low).battery, "Battery: 16.2 V   ( 22 % )");
    EXPECT_EQ(text::BatteryTexts(low).remaining, "Remaining Time: 0.6 hr");
    const std::pair<uint16_t, uint16_t> flat[] = {{BatteryCount(14.0), 0}};
    EXPECT_EQ(text::BatteryTexts(flat).battery, "Battery: 14.0 V   ( 0 % )");
    EXPECT_EQ(text::BatteryTexts(flat).remaining, "Remaining Time: 0.0 hr");
    // With no samples there is nothing to average, and the text is a dash instead of 0 V.
    EXPECT_EQ(text::BatteryTexts({}).battery, "-");

    // A job takes 15 of the 150 bytes, which leaves room for ten. Bytes 15 to 17 hold the end of
    // the second job, low byte first, so a 1 in byte 17 means 65536.
    std::array<uint8_t, 150> directory{};
    directory[15] = 0x00;
    directory[16] = 0x00;
    directory[17] = 0x01; // the second job ends at 65536
    text::Jobs j = text::JobTexts(2, directory);
    EXPECT_EQ(j.jobs, " 2 Jobs Recorded");
    // 65536 is half of the 131072 bytes the percentage is taken from, and half of 17.5 hours is
    // 8.75, shown as 8.8.
    EXPECT_EQ(j.memory, "50.0 % Mem Available");
    EXPECT_EQ(j.hours, "8.8 hr remaining");
    EXPECT_EQ(text::JobTexts(1, directory).jobs, " 1 Job Recorded");
    EXPECT_EQ(text::JobTexts(1, directory).memory, "100.0 % Mem Available");
    // With no jobs the directory is not consulted, although it still holds an end address, and the
    // memory text has no decimal.
    j = text::JobTexts(0, directory);
    EXPECT_EQ(j.jobs, " 0 Jobs Recorded");
    EXPECT_EQ(j.memory, "100% Mem Available");
    EXPECT_EQ(j.hours, "17.5 hr remaining");
    // A job ending past the memory's end leaves nothing, not less than nothing;
    // a count beyond the directory reads no further than it.
    directory[17] = 0x03;
    EXPECT_EQ(text::JobTexts(2, directory).memory, "0.0 % Mem Available");
    EXPECT_EQ(text::JobTexts(200, directory).jobs, " 10 Jobs Recorded");
}

// --- Against the simulated tool ---

TEST_F(ProgramTest, OpeningShowsTheToolAndItsJobs) {
    // Two jobs with the second ending at 65536, the same case as in the text test, so the dialog
    // should show 8.8 hr remaining.
    host.jobs = 2;
    host.directory[17] = 0x01;
    host.tool->SetConfigWord(32, 120);
    // The job time is stored in minutes, and 90 appears as "1.5" hours. In the same way the 2 at
    // address 50 appears as a wait of 8.
    host.tool->SetConfigWord(34, 90);
    host.tool->SetConfigBytes(48, {20});
    host.tool->SetConfigBytes(50, {2});
    // Bit 0x0080 belongs to the rotor flag. Since a set bit means the flag is off, low battery
    // comes out true and rotor fail false.
    host.tool->SetConfigWord(44, 0x0080);
    dialog->m_bCalCommandsEnabled = true;
    dialog->Open();
    EXPECT_FALSE(dialog->IsEnabled(CVORNM_Program::kTurnOnButton));
    // Until the opening read-out is done the handlers wait for it.
    dialog->OnRefresh();
    dialog->OnSynchronize();
    // Open only arms the first timer and sends nothing itself, and the two handlers returned
    // without sending, so the list is still empty.
    EXPECT_TRUE(host.tool->ReceivedCommands().empty());
    EXPECT_FALSE(dialog->IsEnabled(CVORNM_Program::kTurnOnButton));
    Run();
    EXPECT_EQ(dialog->Text(CVORNM_Program::kSerialText), " VORNM SN: 042");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kClockText), "12:00:00  01/01/2026 ");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kBatteryText), "Battery: 19.0 V   ( 73 % )");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kJobsText), " 2 Jobs Recorded");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kHoursText), "8.8 hr remaining");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kInitialDelayEdit), "120");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kMaxJobTimeEdit), "1.5");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kStationTimeEdit), "20");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kTotalStationText), "50");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kMoveWaitEdit), "8");
    EXPECT_TRUE(dialog->m_bLowBattery);
    EXPECT_FALSE(dialog->m_bRotorFail);
    EXPECT_EQ(dialog->m_pos0Reference, 100);
    EXPECT_EQ(dialog->m_pos180Reference, 1100);
    EXPECT_TRUE(dialog->IsShown(CVORNM_Program::kReadCalButton));
    // Being shown and being enabled are separate: the CAL setting shows the button, but it can't
    // be used until a VIDU-M has been detected.
    EXPECT_FALSE(dialog->IsEnabled(CVORNM_Program::kReadCalButton));
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kSendToToolButton));
    ASSERT_NE(dialog->m_tools.m_vornM, nullptr);
    // Exit hides the CAL commands for the next run; Cancel would keep them.
    dialog->OnOK();
    EXPECT_FALSE(dialog->m_bCalCommandsEnabled);
}

TEST_F(ProgramTest, UnlistedUserModeKeepsSendToToolOff) {
    // Set before the opening, so that the buttons are already right when the read-out ends.
    host.unlisted = true;
    Open();
    EXPECT_FALSE(dialog->IsEnabled(CVORNM_Program::kSendToToolButton));
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kResetJobsButton));
    EXPECT_FALSE(dialog->IsShown(CVORNM_Program::kWriteCalButton));
}

TEST_F(ProgramTest, SilentToolShowsDashes) {
    // Code 54 is the clock read, the same one that follows a clock set in the synchronize test.
    host.tool->SetSilent(54);
    host.tool->SetSilent(49);
    Open();
    EXPECT_EQ(dialog->Text(CVORNM_Program::kClockText), "-");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kBatteryText), "-");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kCurrentText), "-");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kRemainingText), "-");
}

// A tool that answers nothing: the opening gives up at the first unanswered
// read instead of waiting out every one of them.
TEST_F(ProgramTest, OpeningAgainstASilentToolEndsAtTheFirstUnansweredRead) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int code = 0; code < 256; ++code)
        host.tool->SetSilent(uint8_t(code));
    const int64_t start = host.clock.NowMs();
    dialog->Open();
    Run();
    EXPECT_FALSE(dialog->Busy());
    EXPECT_LT(host.clock.NowMs() - start, 5000) << "the dialog is usable within a few seconds";
    // One error covers the whole opening. The fields not read show a dash, so no further message
    // is needed for each of them.
    ASSERT_EQ(host.sink.entries.size(), 1u);
    EXPECT_EQ(host.sink.entries[0].code, 103);
    EXPECT_EQ(host.sink.entries[0].kind, MessageKind::ERROR);
    EXPECT_EQ(host.sink.entries[0].text, LoadString(kReplyTimeout));
    for (int field :
         {CVORNM_Program::kClockText, CVORNM_Program::kBatteryText, CVORNM_Program::kInitialDelayEdit,
          CVORNM_Program::kMaxJobTimeEdit, CVORNM_Program::kStationTimeEdit,
          CVORNM_Program::kTotalStationText, CVORNM_Program::kMoveWaitEdit})
        EXPECT_EQ(dialog->Text(field), "-") << field;
    // A failed opening must not lock the operator out: the buttons work again and the tool object
    // exists, so a refresh can be tried.
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kTurnOnButton));
    ASSERT_NE(dialog->m_tools.m_vornM, nullptr);
}

// A tool that falls silent part way through the read-out: what was read
// stays, the rest shows "-", and one error says so.
TEST_F(ProgramTest, ReadOutStopsWhereTheToolFallsSilent) {
    // The opening puts "120" in the delay field. The dash expected after the refresh therefore
    // shows that an old value is not left standing.
    host.tool->SetConfigWord(32, 120);
    Open();
    // Made silent only after the opening, which needs these reads to succeed.
    host.tool->SetSilent(161); // configuration reads
    dialog->OnRefresh();
    Run();
    EXPECT_NE(dialog->Text(CVORNM_Program::kClockText), "-");
    EXPECT_NE(dialog->Text(CVORNM_Program::kBatteryText), "-");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kInitialDelayEdit), "-");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kMoveWaitEdit), "-");
    ASSERT_EQ(host.sink.entries.size(), 1u);
    EXPECT_EQ(host.sink.entries[0].code, 103);
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kTurnOnButton));
}

// Follows a whole programming run tick by tick. The texts are chosen so that three of them are
// changed on the way: 30 becomes 60, 300 becomes 255 and a wait of 10 becomes 2 units, read back
// as 8.
TEST_F(ProgramTest, SendToToolWritesTheConfigurationAndReadsItBack) {
    Open();
    dialog->m_strInitialDelay = "30";
    dialog->m_strMaxJobTime = "1.5";
    dialog->m_strStationTime = "300";
    dialog->m_strMoveWait = "10";
    // With all four flags off the mask is 0x06C5, which appears below as 0xC5 at address 44 and
    // 0x06 at 45.
    dialog->m_bLowBattery = dialog->m_bRotorFail = dialog->m_bAccelError = dialog->m_bGyroError = false;
    bool heldWhileWriting = false;
    // The reset is called while the programming is under way and must do nothing. If it ran, its
    // own commands would appear among the ticks.
    const std::vector<Tick> ticks = Ticks([this, &heldWhileWriting] {
        dialog->OnSendToTool();
        dialog->OnResetJobs(); // waits for the programming
        heldWhileWriting = dialog->Busy() && !dialog->IsEnabled(CVORNM_Program::kResetJobsButton);
    });
    EXPECT_TRUE(heldWhileWriting);
    // One write a tick, 20 ms apart and in the tool's order; the end of
    // programming; the read-back once the tool has settled.
    ASSERT_EQ(ticks.size(), 19u);
    // 163 enables a single memory write and 162 carries it out, so the pair is repeated for each
    // of the 13 bytes.
    for (size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(ticks[i].codes, (Bytes{163, 162})) << i;
        EXPECT_EQ(ticks[i].pauseMs, i == 0 ? 0 : 20) << i;
    }
    EXPECT_EQ(ticks[13].codes, Bytes{3});
    EXPECT_EQ(ticks[13].pauseMs, 20);
    // The tool gets 300 ms after the end of programming before the first read. The four reads that
    // follow need no such pause and come 1 ms apart.
    for (size_t i = 14; i < 19; ++i) {
        EXPECT_EQ(ticks[i].codes, Bytes{161}) << i;
        EXPECT_EQ(ticks[i].pauseMs, i == 14 ? 300 : 1) << i;
    }
    // Bounds the time the window is held up by one step, which is the reason for spreading the
    // writes over ticks.
    for (const Tick& t : ticks)
        EXPECT_LE(t.tookMs, 60);
    Bytes addresses;
    for (const auto& r : host.tool->ReceivedCommands())
        if (r.code == 162)
            addresses.push_back(r.data[0]);
    EXPECT_EQ(addresses, (Bytes{32, 33, 34, 35, 48, 49, 50, 44, 45, 38, 39, 40, 41}));
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kResetJobsButton));
    // Nineteen bytes from address 32 to 50. The 0xFF pairs at 36, 42 and 46 were never written,
    // while the two 255 at 48 and 49 are the station time.
    EXPECT_EQ(host.tool->ConfigBytes(32, 19),
              (Bytes{60, 0, 90, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xC5, 0x06, 0xFF, 0xFF, 255, 255, 2}));
    ASSERT_EQ(host.sink.entries.size(), 1u);
    EXPECT_EQ(host.sink.entries[0].code, 1);
    EXPECT_EQ(host.sink.entries[0].text, " VORN-M Programmed");
    EXPECT_TRUE(host.sink.entries[0].logged);
    EXPECT_FALSE(host.sink.entries[0].showBox);
    // The fields are filled from the read-back, so they show the values the tool holds and not
    // what was typed.
    EXPECT_EQ(dialog->Text(CVORNM_Program::kInitialDelayEdit), "60");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kMaxJobTimeEdit), "1.5");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kStationTimeEdit), "255");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kTotalStationText), "520");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kMoveWaitEdit), "8");
    EXPECT_FALSE(dialog->m_bGyroError);
}

// The other three texts are valid, so the refusal has to name the job time. All texts are checked
// before the first write, which keeps the tool from being left half programmed.
TEST_F(ProgramTest, SendToToolRefusesANonNumberAndWritesNothing) {
    Open();
    dialog->m_strInitialDelay = "60";
    dialog->m_strMaxJobTime = "one";
    dialog->m_strStationTime = "20";
    dialog->m_strMoveWait = "8";
    dialog->OnSendToTool();
    EXPECT_TRUE(host.tool->ReceivedCommands().empty());
    // The refusal is a box shown to the operator and not a posted message, so the sink stays
    // empty.
    ASSERT_EQ(ui.Records().size(), 1u);
    EXPECT_NE(ui.Records()[0].text.find("Max Job Time"), std::string::npos);
    EXPECT_TRUE(host.sink.entries.empty());
}

TEST_F(ProgramTest, WritesTheToolDoesNotAnswerPostNoAnswerInPlaceOfDone) {
    Open();
    dialog->m_strInitialDelay = dialog->m_strMaxJobTime = dialog->m_strStationTime = dialog->m_strMoveWait =
        "60";
    // The enable is still answered, so the failure falls on the write itself. The simulated tool
    // leaves a silenced command out of its list, which is why 162 is missing from the codes below.
    host.tool->SetSilent(162);
    dialog->OnSendToTool();
    Run();
    // The first write not taken ends the programming; the read-back shows
    // what the tool holds.
    EXPECT_EQ(Codes(), (Bytes{163, 161, 161, 161, 161, 161}));
    EXPECT_FALSE(dialog->Busy());
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kSendToToolButton));
    ASSERT_FALSE(host.sink.entries.empty());
    EXPECT_EQ(host.sink.entries[0].code, 103);
    EXPECT_EQ(host.sink.entries[0].kind, MessageKind::ERROR);
    for (const auto& e : host.sink.entries)
        EXPECT_EQ(e.text.find("Programmed"), std::string::npos);
}

// Leaving the field corrects the text at once and recomputes the total from the corrected value:
// 10 is raised to 15, and 2 * 15 + 10 gives 40.
TEST_F(ProgramTest, StationTimeLosingFocusIsHeldToItsRange) {
    Open();
    for (auto [typed, shown, total] :
         {std::tuple{"10", "15", "40"}, {"300", "255", "520"}, {"60", "60", "130"}}) {
        dialog->m_strStationTime = typed;
        dialog->OnKillFocusStationTime();
        EXPECT_EQ(dialog->m_strStationTime, shown);
        EXPECT_EQ(dialog->m_strTotalStation, total);
    }
}

TEST_F(ProgramTest, SynchronizeSetsTheToolClockToTheWallTime) {
    Open();
    // The set goes out in the handler itself, and the clock is read back 200 ms later, so the text
    // shows the tool's own time and proves the set was taken.
    const std::vector<Tick> ticks = Ticks([this] { dialog->OnSynchronize(); });
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].codes, Bytes{55});
    EXPECT_EQ(ticks[1].codes, Bytes{54});
    EXPECT_EQ(ticks[1].pauseMs, 200);
    const auto received = host.tool->ReceivedCommands();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].code, 55);
    // Seconds, minutes, hours, day, month and the year within its century, for 13:45:30 on 16
    // December 2026.
    EXPECT_EQ(received[0].data, (Bytes{30, 45, 13, 16, 12, 26}));
    EXPECT_EQ(received.back().code, 54);
    EXPECT_EQ(dialog->Text(CVORNM_Program::kClockText), "13:45:30  16/12/2026 ");
    ASSERT_EQ(host.sink.entries.size(), 1u);
    EXPECT_EQ(host.sink.entries[0].text, " VORN-M RTC synchronized");
}

// Goes through three resets: one with no jobs, which asks nothing, one the operator declines, and
// one that is confirmed. Only a confirmed or unasked reset may send anything to the tool.
TEST_F(ProgramTest, ResetJobsAsksOnlyWithJobsRecorded) {
    Open();
    bool held = false;
    // The state is sampled inside the handler's own tick, because the dialog is free again once
    // Ticks returns.
    const std::vector<Tick> ticks = Ticks([this, &held] {
        dialog->OnResetJobs();
        held = dialog->Busy() && !dialog->IsEnabled(CVORNM_Program::kSynchronizeButton);
    });
    EXPECT_TRUE(held);
    EXPECT_EQ(host.sink.questions, 0);
    // The clock set and read back, the erase, the end of programming and the
    // four clears, each followed by the pause the tool needs.
    const std::vector<std::pair<int64_t, Bytes>> expected = {
        {0, {55}},        {200, {54, 113}}, {200, {3}},       {50, {163, 162}},
        {50, {163, 162}}, {50, {163, 162}}, {50, {163, 162}}, {50, {}}};
    ASSERT_EQ(ticks.size(), expected.size());
    // The last tick sends nothing. It waits out the 50 ms after the fourth clear before the reset
    // counts as finished.
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].pauseMs, expected[i].first) << i;
        EXPECT_EQ(ticks[i].codes, expected[i].second) << i;
        EXPECT_LE(ticks[i].tookMs, 60) << i;
    }
    Bytes cleared;
    for (const auto& r : host.tool->ReceivedCommands())
        if (r.code == 162)
            cleared.push_back(r.data[0]);
    EXPECT_EQ(cleared, (Bytes{38, 39, 40, 41}));
    EXPECT_EQ(host.sink.Texts(), (std::vector<std::string>{" VORN-M RTC synchronized", " VORN-M Reset FAT"}));
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kSynchronizeButton));

    // The simulated tool and the connected tool keep separate job counts. Both are set here, and
    // both have to be 0 after the confirmed reset.
    host.tool->SetJob(0, 1000);
    host.jobs = 1;
    host.tool->ClearReceived();
    host.sink.answerYes = false;
    dialog->OnResetJobs();
    Run();
    EXPECT_EQ(host.sink.questions, 1);
    EXPECT_EQ(host.sink.entries.back().code, 211);
    EXPECT_EQ(host.sink.entries.back().caption, "Warning");
    // Declining leaves everything alone: even the clock set that normally opens the reset is not
    // sent.
    EXPECT_TRUE(host.tool->ReceivedCommands().empty());
    EXPECT_EQ(host.jobs, 1);

    // The same job is still recorded, so the question comes again and this time the reset goes
    // through.
    host.sink.answerYes = true;
    dialog->OnResetJobs();
    Run();
    EXPECT_EQ(host.tool->JobCount(), 0);
    EXPECT_EQ(host.jobs, 0);
    EXPECT_EQ(dialog->Text(CVORNM_Program::kJobsText), " 0 Jobs Recorded");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kMemoryText), "100% Mem Available");
}

// Silences one command of the reset at a time. A failed clock set is reported and passed over, but
// after a failed erase or clear the dialog stops, and it must not show 0 jobs for a tool that may
// still hold them.
TEST_F(ProgramTest, ResetJobsTheToolDoesNotTakePostsNoAnswerInPlaceOfDone) {
    struct Case {
        // The silenced command itself does not appear in codes, since the simulated tool lists
        // only what it takes.
        uint8_t silent;
        Bytes codes;
        std::vector<std::string> texts;
        int jobsAfter;
    };
    const std::string noAnswer = LoadString(int(kReplyTimeout));
    const Case cases[] = {
        // A clock not set is reported; the reset itself still goes through.
        {55, {54, 113, 3, 163, 162, 163, 162, 163, 162, 163, 162}, {noAnswer, " VORN-M Reset FAT"}, 0},
        // An erase or a clear not taken leaves the jobs counted.
        {113, {55, 54}, {" VORN-M RTC synchronized", noAnswer}, 1},
        {162, {55, 54, 113, 3, 163}, {" VORN-M RTC synchronized", noAnswer}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.silent));
        // A fresh host and dialog for each case, as a silence set on the fixture's tool would
        // carry over into the next one. The host is declared first so that it outlives the dialog.
        ProgramTestHost h;
        h.jobs = 1;
        h.tool->SetSilent(c.silent);
        CVORNM_Program d(h);
        d.OnResetJobs();
        while (auto next = d.NextTimer()) {
            h.clock.Advance(std::max<int64_t>(0, next->second - h.clock.NowMs()));
            d.OnTimer(next->first);
        }
        Bytes codes;
        for (const auto& r : h.tool->ReceivedCommands())
            codes.push_back(r.code);
        EXPECT_EQ(codes, c.codes);
        std::vector<std::string> texts;
        // The question asked because of the recorded job is left out, as it is the same in all
        // three cases.
        for (const auto& e : h.sink.entries)
            if (e.kind != MessageKind::QUESTION)
                texts.push_back(e.text);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(h.jobs, c.jobsAfter);
        EXPECT_FALSE(d.Busy());
        EXPECT_TRUE(d.IsEnabled(CVORNM_Program::kResetJobsButton));
    }
}

// One handler serves both directions: it switches the VIDU-M on when it is off and off when it is
// on, and the button's caption tells which comes next.
TEST_F(ProgramTest, TurnOnDetectsTheViduAndTurnOffSwitchesItOff) {
    Open();
    dialog->OnTurnOn();
    // The text changes within the handler, before a timer has run, so the operator sees at once
    // that something is happening.
    EXPECT_EQ(dialog->Text(CVORNM_Program::kViduText), "Powering...");
    EXPECT_FALSE(dialog->IsEnabled(CVORNM_Program::kCheckPos0Button));
    Run();
    EXPECT_EQ(dialog->Text(CVORNM_Program::kViduText), "VIDU-M SN: 5123");
    EXPECT_EQ(dialog->Caption(CVORNM_Program::kTurnOnButton), "Turn OFF");
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kWriteCalButton));
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kCheckPos0Button));

    dialog->OnTurnOn();
    Run();
    EXPECT_FALSE(dialog->m_bViduPowered);
    EXPECT_EQ(dialog->Text(CVORNM_Program::kViduText), "-");
    EXPECT_EQ(dialog->Caption(CVORNM_Program::kTurnOnButton), "Turn ON");
    EXPECT_FALSE(dialog->IsEnabled(CVORNM_Program::kReadCalButton));
}

TEST_F(ProgramTest, AViduAnsweringAllFfIsNotDetected) {
    host.tool->SetViduAnnounce(std::nullopt);
    // 60 seconds is far longer than the dialog waits, so detection has to give up.
    host.tool->SetVidu(5, 123, std::chrono::milliseconds(60000));
    Open();
    const int64_t start = host.clock.NowMs();
    dialog->OnTurnOn();
    Run();
    // Guards the other side of the limit: a slow VIDU-M must be given at least 5 seconds before it
    // is reported as missing.
    EXPECT_GE(host.clock.NowMs() - start, 5000);
    EXPECT_EQ(dialog->Text(CVORNM_Program::kViduText), "VIDU-M not detected");
    EXPECT_FALSE(dialog->m_bViduPowered);
    const Bytes codes = Codes();
    // Makes sure the list is long enough for the two look-ups from its end.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[codes.size() - 2], 102);
    EXPECT_EQ(codes.back(), 30);
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kTurnOnButton));
}

// A miss of 2 counts from the reference still passes and a miss of 3 fails, in both positions.
// With the tool silent on code 80 the check fails even though the rotor misses by nothing.
TEST_F(ProgramTest, CheckPosPassesWithinTwoCounts) {
    struct Case {
        int miss;
        bool silent;
        const char* pos0;
        const char* pos180;
    };
    for (const Case& c :
         {Case{0, false, "Pos 0 OK", "Pos 180 OK"}, Case{2, false, "Pos 0 OK", "Pos 180 OK"},
          Case{3, false, "Pos 0 Fail", "Pos 180 Fail"}, Case{0, true, "Pos 0 Fail", "Pos 180 Fail"}}) {
        SCOPED_TRACE(c.miss);
        ProgramTestHost h;
        h.tool->SetRotor(100, 1100, std::chrono::milliseconds(3500));
        h.tool->SetRotorMiss(c.miss);
        CVORNM_Program d(h);
        // These dialogs are never opened, so the references an opening would have supplied are set
        // by hand.
        d.m_pos0Reference = 100;
        d.m_pos180Reference = 1100;
        if (c.silent)
            h.tool->SetSilent(80);
        auto run = [&] {
            while (auto next = d.NextTimer()) {
                h.clock.Advance(std::max<int64_t>(0, next->second - h.clock.NowMs()));
                d.OnTimer(next->first);
            }
        };
        // Both turns run on the same dialog, which also shows that a failed check does not block
        // the next one.
        d.OnCheckPos180();
        EXPECT_EQ(d.Text(CVORNM_Program::kTurnText), "Turning...");
        run();
        EXPECT_EQ(d.Text(CVORNM_Program::kTurnText), c.pos180);
        // The progress bar ends full whether the check passed or failed.
        EXPECT_EQ(d.ProgressPosition(), CVORNM_Program::kPolls);
        d.OnCheckPos0();
        run();
        EXPECT_EQ(d.Text(CVORNM_Program::kTurnText), c.pos0);
        EXPECT_TRUE(d.IsEnabled(CVORNM_Program::kCheckPos180Button));
    }
}

TEST_F(ProgramTest, GoneDeviceEndsCheckPosAndTheBatteryRequestsAtOnce) {
    Open();
    dialog->OnCheckPos180();
    // Disconnected after the turn has started and before its first timer, so the polling finds the
    // device gone.
    host.port.box().Disconnect();
    Run();
    EXPECT_EQ(dialog->Text(CVORNM_Program::kTurnText), "Pos 180 Fail");
    EXPECT_FALSE(dialog->Busy());

    // Measured again from here, so the time taken by the failed turn is not counted.
    const int64_t start = host.clock.NowMs();
    dialog->OnRefresh();
    Run();
    EXPECT_EQ(dialog->Text(CVORNM_Program::kBatteryText), "-");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kClockText), "-");
    EXPECT_EQ(dialog->Text(CVORNM_Program::kInitialDelayEdit), "-");
    // Twenty requests to a missing device would each wait out the reply.
    EXPECT_LT(host.clock.NowMs() - start, 1000);
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kTurnOnButton));
}

// --- The calibration transfer ---

TEST_F(ProgramTest, WriteCalSendsTheFileAsImagePages) {
    Open();
    TurnOn();
    WriteCal(ToolDataPath("vornm.sct"));
    const std::vector<Bytes> pages = PageWrites();
    ASSERT_EQ(pages.size(), 11u);
    // The tool gets the pages in order, each with its own number in front of the 32 bytes.
    for (size_t p = 0; p < pages.size(); ++p) {
        ASSERT_EQ(pages[p].size(), 33u);
        EXPECT_EQ(pages[p][0], p);
    }
    // 340 is 0x0154, sent low byte first. Index 0 is the page number, so the length stands at 1
    // and 2 and the values begin at 3.
    EXPECT_EQ(pages[0][1], 0x54); // 340 value bytes
    EXPECT_EQ(pages[0][2], 0x01);
    // 3.0 as a four-byte float is 0x40400000, with its low byte first.
    EXPECT_EQ(Bytes(pages[0].begin() + 3, pages[0].begin() + 7), (Bytes{0x00, 0x00, 0x40, 0x40})); // 3.0
    // Image bytes 342-351 are the last page's bytes 22-31.
    for (int i = 22; i < 32; ++i)
        EXPECT_EQ(pages[10][size_t(1 + i)], 0xFF);
    ASSERT_EQ(host.sink.entries.size(), 1u);
    EXPECT_EQ(host.sink.entries[0].code, 552);
    EXPECT_EQ(host.sink.entries[0].kind, MessageKind::MESSAGE);
    EXPECT_EQ(host.sink.entries[0].text, "Calibration Successfully loaded.");
    EXPECT_TRUE(host.sink.entries[0].showBox);
    // The folder the file came from is remembered for the next time. ToolDataPath("") ends in a
    // separator, which is cut off for the comparison.
    EXPECT_EQ(host.calibrationsFolder, ToolDataPath("").substr(0, ToolDataPath("").size() - 1));
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kWriteCalButton));
}

// Ten refusals are made good by the eleventh attempt, and the transfer goes on to page 10. An
// eleventh refusal ends it, and the message must tell the operator that the tool's calibration is
// incomplete.
TEST_F(ProgramTest, WriteCalRetriesARefusedPageUpToElevenAttempts) {
    for (int refusals : {10, 11}) {
        SCOPED_TRACE(refusals);
        host.tool->RefusePage(4, refusals);
        Open();
        TurnOn();
        // In the failing case pages 0 to 3 and eleven attempts at page 4 make 15 writes, with 14
        // gaps of 100 ms between them.
        const int64_t start = host.clock.NowMs();
        WriteCal(ToolDataPath("vornm.sct"));
        std::vector<int> written;
        for (const Bytes& p : PageWrites())
            written.push_back(p[0]);
        ASSERT_FALSE(host.sink.entries.empty());
        const auto& last = host.sink.entries.back();
        EXPECT_EQ(last.code, 552);
        if (refusals == 10) {
            EXPECT_EQ(std::count(written.begin(), written.end(), 4), 11);
            EXPECT_EQ(written.back(), 10);
            EXPECT_EQ(last.text, "Calibration Successfully loaded.");
        } else {
            EXPECT_EQ(std::count(written.begin(), written.end(), 4), 11);
            // No later page may follow one that was given up.
            EXPECT_EQ(std::count(written.begin(), written.end(), 5), 0);
            EXPECT_EQ(last.kind, MessageKind::ERROR);
            // Searching from position 0 only makes this a test of how the text begins; the rest of
            // it is checked on the next line.
            EXPECT_EQ(last.text.rfind("Error while loading Calibration.", 0), 0u);
            EXPECT_NE(last.text.find("incomplete"), std::string::npos);
            EXPECT_TRUE(last.showBox);
        }
        // The attempts and the pages run 100 ms apart, in steps.
        EXPECT_GE(host.clock.NowMs() - start, 100 * 14);
        EXPECT_FALSE(dialog->Busy());
    }
}

TEST_F(ProgramTest, WriteCalTakesUpTo300Values) {
    Open();
    TurnOn();
    const std::string full = dir.File("full.SCT");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is read. 300 values are 1200 bytes, and with the two length bytes they need 38
    // pages.
    std::ofstream(full) << SizedSct(4, 1, 14); // 47 + 24 + 5 + 224 = 300 values
    WriteCal(full);
    EXPECT_EQ(PageWrites().size(), 38u);
    EXPECT_EQ(host.sink.Texts().back(), "Calibration Successfully loaded.");

    host.tool->ClearReceived();
    host.sink.entries.clear();
    const std::string over = dir.File("over.sct");
    std::ofstream(over) << SizedSct(5, 0, 14); // 301 values
    WriteCal(over);
    // The file is judged before the transfer starts, so a refused one leaves the tool's
    // calibration untouched.
    EXPECT_TRUE(PageWrites().empty());
    ASSERT_FALSE(host.sink.entries.empty());
    EXPECT_EQ(host.sink.entries.back().code, 552);
    EXPECT_EQ(host.sink.entries.back().text,
              "The requested file could not be opened: " + over + " (it holds no gyro correction table)");

    host.sink.entries.clear();
    WriteCal(dir.File("missing.sct"));
    ASSERT_EQ(host.sink.entries.size(), 1u);
    EXPECT_EQ(host.sink.entries[0].code, 552);
    EXPECT_TRUE(PageWrites().empty());
}

// A full round trip: the file is written to the simulated tool, read back page by page and saved
// again, and the two files must hold the same tokens.
TEST_F(ProgramTest, ReadCalWritesBackTheFileWrittenByWriteCal) {
    Open();
    TurnOn();
    WriteCal(ToolDataPath("vornm.sct"));
    host.sink.entries.clear();
    const std::string out = dir.File("read.sct");
    // Queued now, although the save dialog appears only after the last page has been read.
    ui.QueuePath(out);
    bool held = false;
    const std::vector<Tick> ticks = Ticks([this, &held] {
        dialog->OnReadCalibration();
        held = dialog->Busy() && !dialog->IsEnabled(CVORNM_Program::kWriteCalButton);
    });
    EXPECT_TRUE(held);
    // One page a tick.
    ASSERT_EQ(ticks.size(), 11u);
    for (const Tick& t : ticks)
        EXPECT_EQ(t.codes, Bytes{105});
    EXPECT_TRUE(dialog->IsEnabled(CVORNM_Program::kWriteCalButton));
    // The text after << is evaluated only when the check fails, so Texts()[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(host.sink.entries.empty()) << host.sink.Texts()[0];
    const auto saves = ui.RecordsOf(ScriptedUiServices::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    // The proposed name is built from the serial number and the date, with underscores between the
    // parts because a file name can't hold slashes.
    EXPECT_NE(saves[0].text.find("PELQM_SN5678_3_05_23"), std::string::npos) << saves[0].text;
    EXPECT_EQ(Tokens(out), Tokens(ToolDataPath("vornm.sct")));
    const std::string written = ReadAll(out);
    // Tokens ignores line ends, so the carriage returns are checked here separately.
    EXPECT_NE(written.find("&CALIBRATIONPARAMETERS_VORNM\r\n3.0\r\n"), std::string::npos);
    EXPECT_EQ(host.outputFolder, dir.Path());
}

TEST_F(ProgramTest, ADateOf2005StaysOneToken) {
    Open();
    TurnOn();
    const std::string in = dir.File("2005.sct");
    std::ofstream(in) << SizedSct(1, 1, 1, "15/3/2005");
    WriteCal(in);
    const std::string out = dir.File("back.sct");
    ui.QueuePath(out);
    dialog->OnReadCalibration();
    Run();
    const std::vector<std::string> tokens = Tokens(out);
    ASSERT_GT(tokens.size(), 8u);
    // The day comes first, the month gets two digits and the year is the bare remainder, 5 for
    // 2005. A blank in front of that 5 would split the date and shift each value after it by one.
    EXPECT_EQ(tokens[3], "15/03/5");
    EXPECT_EQ(tokens[4], "400.0");
    EXPECT_EQ(tokens[5], "31");
    // And it reads back as the same calibration.
    auto again = std::make_unique<xVORNM>();
    ASSERT_TRUE(again->ReadCalibrationText(ReadAll(out)).Ok());
    // The block holds the date as one number, year * 10000 + month * 100 + day: 50000 + 300 + 15.
    EXPECT_EQ(again->m_calBlock[2], 50315.0);
    EXPECT_EQ(again->m_axisAngles[3], 92.0);

    auto empty = std::make_unique<xVORNM>();
    ASSERT_TRUE(empty->ReadCalibrationText(SizedSct(0, 0, 0)).Ok());
    empty->m_calibrationDateText.clear();
    // Without a date text the file still gets one token in that place, so 400.0 stays where a
    // reader expects it.
    EXPECT_NE(VornMSctText(*empty).find("5678\n0/0/0\n400.0\n"), std::string::npos);
}

TEST_F(ProgramTest, ReadCalRefusesWhatIsNoCalibration) {
    struct Case {
        const char* what;
        std::function<void(VornMTool&)> arrange;
    };
    const Case cases[] = {
        {"no calibration",
         [](VornMTool& t) {
             // The first two bytes are the length, and 0xFFFF is the value ReadCalibrationImage
             // reports as no calibration.
             t.SetImage({0xFF, 0xFF});
         }},
        {"too long",
         [](VornMTool& t) {
             // 0xB4, 0x04 is 0x04B4 with the low byte first, just above the limit of 1200.
             t.SetImage({0xB4, 0x04});
         }}, // 1204 value bytes
        {"page lost", [](VornMTool& t) { t.SetSilent(105); }},
        {"refused block",
         [](VornMTool& t) {
             t.SetImage({0x08, 0x00, 0, 0, 0x40, 0x40, 0, 0, 0, 0});
         }},
        {"no number",
         [](VornMTool& t) {
             Bytes image = ImageBytes(ToolDataPath("vornm.sct"));
             // Two length bytes and nine values of four bytes come first, so this is the top byte
             // of value 9. Together with the 0xC0 below it the value starts with 0x7FC0, which is
             // a NaN in the four-byte format.
             image[2 + 4 * 9 + 3] = 0x7F; // a static coefficient becomes NaN
             image[2 + 4 * 9 + 2] = 0xC0;
             t.SetImage(image);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramTest::host.tool->SetImage({});
        c.arrange(*host.tool);
        ui.Clear();
        host.sink.entries.clear();
        dialog->OnReadCalibration();
        Run();
        ASSERT_EQ(host.sink.entries.size(), 1u);
        EXPECT_EQ(host.sink.entries[0].code, 554);
        EXPECT_EQ(host.sink.entries[0].text, "Error while loading Calibration.");
        // The save dialog must not appear, as there is nothing worth saving.
        EXPECT_TRUE(ui.RecordsOf(ScriptedUiServices::Kind::SaveFile).empty());
    }
}

TEST_F(ProgramTest, ReadCalCancelPostsNothingAndAnUnopenableFilePosts135) {
    Open();
    TurnOn();
    WriteCal(ToolDataPath("vornm.sct"));
    host.sink.entries.clear();
    ui.QueuePath("");
    dialog->OnReadCalibration();
    Run();
    // Backing out of the save is the operator's own choice and no error, so nothing is posted.
    EXPECT_TRUE(host.sink.entries.empty());
    // The folder in this path doesn't exist, so the file can't be created although the calibration
    // was read without trouble.
    const std::string out = dir.File("no-such-folder/out.sct");
    ui.QueuePath(out);
    dialog->OnReadCalibration();
    Run();
    ASSERT_EQ(host.sink.entries.size(), 1u);
    EXPECT_EQ(host.sink.entries[0].code, 554);
    // The file and the system's reason are named; the next save is still
    // proposed where the last one went.
    EXPECT_EQ(host.sink.entries[0].text,
              "The requested file could not be opened: " + out + " (No such file or directory)");
    // Only a save that succeeded may change the remembered folder.
    EXPECT_EQ(host.outputFolder, dir.Path());
}

TEST_F(ProgramTest, GoneDeviceEndsWriteCal) {
    Open();
    TurnOn();
    // The refusals keep the transfer busy at page 2, so it is still under way when the device
    // goes.
    host.tool->RefusePage(2, 5);
    ui.QueuePath(ToolDataPath("vornm.sct"));
    dialog->OnWriteCalibration();
    // Stops after 250 ms, which at 100 ms a step is in the middle of the transfer. The armed timer
    // is picked up by the Run that follows the disconnect.
    Run(250);
    host.port.box().Disconnect();
    Run();
    ASSERT_FALSE(host.sink.entries.empty());
    EXPECT_EQ(host.sink.entries.back().code, 552);
    EXPECT_EQ(host.sink.entries.back().kind, MessageKind::ERROR);
    // The dialog must not stay held by a transfer that can no longer finish.
    EXPECT_FALSE(dialog->Busy());
}

// --- The window ---

TEST_F(ProgramTest, WindowAfterRefreshWithTheCalCommands) {
    host.jobs = 2;
    host.directory[17] = 0x01;
    // Set before the window is created, so the CAL buttons are shown from the start.
    dialog->m_bCalCommandsEnabled = true;
    ASSERT_TRUE(dialog->Create());
    Run();
    dialog->OnTurnOn();
    Run();
    // The refresh follows the switching on, so the checks below also show that it leaves the
    // calibration button enabled.
    dialog->OnRefresh();
    Run();
    QDialog* window = dialog->Window();
    // Widgets are found by their object names, so renaming one in the dialog makes this return
    // null.
    auto* jobs = window->findChild<QLabel*>("jobs");
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(jobs->text().toStdString(), " 2 Jobs Recorded");
    auto* readCal = window->findChild<QPushButton*>("readCal");
    ASSERT_NE(readCal, nullptr);
    EXPECT_FALSE(readCal->isHidden());
    EXPECT_TRUE(readCal->isEnabled());
    EXPECT_EQ(window->findChild<QLineEdit*>("stationTime")->text().toStdString(), dialog->m_strStationTime);
    screenshots::Keep(window->grab(), "vornm-program.png");
    // What the operator types is what Send to Tool sends.
    window->findChild<QLineEdit*>("initialDelay")->setText("300");
    window->findChild<QLineEdit*>("maxJobTime")->setText("2");
    window->findChild<QLineEdit*>("stationTime")->setText("30");
    window->findChild<QLineEdit*>("moveWait")->setText("40");
    // The click runs the handler directly, but the writes themselves come from timers, so Run has
    // to follow before the tool's memory is checked.
    window->findChild<QPushButton*>("sendToTool")->click();
    Run();
    // 300 is 0x012C, low byte first, and 2 hours are 120 minutes.
    EXPECT_EQ(host.tool->ConfigBytes(32, 4), (Bytes{0x2C, 0x01, 120, 0}));
    // The station time fills both of its addresses, and a wait of 40 is 10 units of 4.
    EXPECT_EQ(host.tool->ConfigBytes(48, 3), (Bytes{30, 30, 10}));
    dialog->OnOK();
    dialog->DestroyWindow();
}

} // namespace
