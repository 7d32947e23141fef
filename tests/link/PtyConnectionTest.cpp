// The tool reads and the radio modem exchanges through the real port code
// against the simulated boxes and tools, in real time with the real limits.
#include "DalkHeadTool.h"
#include "RecordingSink.h"
#include "ToolSim.h"
#include "VornMTool.h"
#include "link/DalkHeadRead.h"
#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "link/VornMInfoRead.h"
#include "link/XbeeRadio.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ptyconnectiontest {

namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using toolsim::BoxKind;
using toolsim::DalkHeadTool;
using toolsim::ToolSim;
using toolsim::VornMTool;

// Slots 0 and 1 hold the initial delay, 2 and 3 the sampling time, 4 the subsample and 6 the first
// CAN error count, as ScriptedHead and the expected results show.
constexpr std::array<uint8_t, 13> kDalkBMap{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xB0,
                                            0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x07};
// From slot 6 on the addresses differ from the DALK-B ones. 0x06 is left out because ScriptedHead
// keeps the serial in that register.
constexpr std::array<uint8_t, 13> kDalkCMap{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07,
                                            0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
constexpr std::array<uint8_t, 3> kProgramVersion{3, 0, 2};

// Sets the variable for the whole process and clears it at the end of the scope without restoring
// an earlier value, so two of these must not overlap.
class NamedBoxes {
public:
    explicit NamedBoxes(const std::string& list) { setenv("VARDEX_BOXES", list.c_str(), 1); }
    ~NamedBoxes() { unsetenv("VARDEX_BOXES"); }
};

// One simulated box with its tool, found and opened as the tool connection
// finds it.
struct Connection {
    // The order of the members matters: sim must exist before boxes can ask it for its entry, and
    // the variable must be set before link enumerates. A failed open is kept in opened for the
    // test to check, as a constructor cannot use ASSERT.
    Connection(BoxKind kind, std::shared_ptr<toolsim::Tool> tool)
        : sim(kind, std::move(tool)), boxes(sim.BoxesEntry()) {
        link.EnumerateDevices();
        opened = link.OpenByIndex(19200, 0);
        // The wireless box is given mode 3; for the other kinds the box type itself serves as the
        // mode.
        interfaceMode = link.m_boxType == BOX_VORNM_WIRELESS ? 3 : link.m_boxType;
    }
    // Every byte of a missing answer costs one second, not two.
    bool Reopen(uint32_t baud) {
        // The time-outs are applied after the open because opening puts the longer default back.
        bool ok = link.OpenByIndex(baud, 0);
        link.ApplyTimeouts();
        return ok;
    }

    ToolSim sim;
    NamedBoxes boxes;
    Serial link;
    bool opened = false;
    int interfaceMode = 0;
    LinkSenders senders{link, Clock::System(),
                        LinkSenders::Context{[this] { return interfaceMode; }, {}, {}}};
    RecordingSink sink;
};

// Registers are set through the map of the box kind, so one script serves both heads. Two-byte
// values are stored low byte first: 0x2C and 0x01 make 0x012C = 300 for the initial delay, 0x20
// and 0x1C make 0x1C20 = 7200 for the sampling time.
std::shared_ptr<DalkHeadTool> ScriptedHead(bool dalkC) {
    auto head = std::make_shared<DalkHeadTool>(dalkC ? 112 : 48);
    const std::array<uint8_t, 13>& map = dalkC ? kDalkCMap : kDalkBMap;
    // 0x21 shows up as version 33 in the report, which prints it in decimal.
    head->SetFirmware(0x21);
    head->SetRegister(0x06, 17); // the DALK-C serial
    head->SetModules({{0xE8, 16}, {0xD2, 5}});
    head->SetRegister(map[0], 0x2C);
    head->SetRegister(map[1], 0x01);
    head->SetRegister(map[2], 0x20);
    head->SetRegister(map[3], 0x1C);
    head->SetRegister(map[4], 15);
    head->SetRegister(map[6], 5);
    head->SetRegister(map[7], 0);
    head->SetRegister(map[8], 0);
    head->SetClock({11, 22, 33, 14, 2, 26});
    head->SetJob(0, 40, {8, 30, 0, 14, 2, 26});
    return head;
}

// HURB and FENQ below the head, as the tool model would make it.
DalkToolString HurbFenq(const std::array<uint8_t, 32>& map) {
    // A map other than the scripted one gets an empty string, so a misread map shows up in the
    // tool count and the sample figure.
    if (map != DalkHeadTool::ModuleMap({{0xE8, 16}, {0xD2, 5}}))
        return {};
    // 25 is the record size in bytes, 16 + 5 + 4.
    return {{{0xE8, 16}, {0xD2, 5}, {0xFF, 4}}, 4, 25};
}

// ExpectVornMRead holds the values that follow from this script, and both the wired and the
// wireless test use the pair, so change the two together.
std::shared_ptr<VornMTool> ScriptedVornM() {
    auto tool = std::make_shared<VornMTool>();
    // Read back as 4 * 1000 + 31, "4031", while the report prints just the 31, padded to "031".
    tool->SetSerial(31, 4);
    tool->SetFirmware(0x0203);
    tool->SetConfigWord(10, 0x2030);
    tool->SetConfigWord(32, 600);
    // Stored in minutes: 90 * 60 gives the 5400 seconds expected in totalSamplingTime.
    tool->SetConfigWord(34, 90);
    // The first eight of these sixteen bytes come back as axisRecordA and the last eight as
    // axisRecordB.
    tool->SetConfigBytes(
        64, {0x0A, 0x00, 0x10, 0x27, 0x34, 0x12, 0x78, 0x56, 0x0B, 0x00, 0x20, 0x4E, 0, 0, 0, 0});
    tool->SetConfigWord(38, 0);
    tool->SetConfigWord(40, 0);
    tool->SetClock({5, 4, 3, 2, 1, 26});
    tool->SetJob(0, 13107);
    // The reader takes five readings from these two, three of 21000 and two of 21010, so the mean
    // is 105020 / 5 = 21004.
    tool->SetSupply({{21000, 0, 0, 0}, {21010, 0, 0, 0}});
    return tool;
}

// Uses EXPECT throughout, so one run reports every field that differs instead of stopping at the
// first.
void ExpectVornMRead(const VornMInfo& info) {
    EXPECT_TRUE(info.connected);
    EXPECT_EQ(info.serialText, "4031");
    EXPECT_EQ(info.toolFirmware, 0x0203);
    EXPECT_EQ(info.initialDelay, 600);
    EXPECT_EQ(info.totalSamplingTime, 5400);
    EXPECT_EQ(info.toolClock, (std::array<uint8_t, 6>{5, 4, 3, 2, 1, 26}));
    EXPECT_EQ(info.jobCount, 1);
    EXPECT_EQ(info.memoryUsage, "10.0");
    EXPECT_EQ(info.batteryReadings, 5);
    EXPECT_DOUBLE_EQ(info.batteryCount, (3 * 21000 + 2 * 21010) / 5.0);
    EXPECT_EQ(info.axisRecordA, (std::array<uint8_t, 8>{0x0A, 0x00, 0x10, 0x27, 0x34, 0x12, 0x78, 0x56}));
    EXPECT_EQ(info.axisRecordB, (std::array<uint8_t, 8>{0x0B, 0x00, 0x20, 0x4E, 0, 0, 0, 0}));
    EXPECT_EQ(info.reportText, "VORN-M SN: 031\nVORN-M FirmwareVersion: 515\nInitial Delay: 600\n"
                               "Total Sampling Time: 5400\n# Jobs: 1\n");
}

} // namespace

TEST(PtyConnection, DalkHeadsAreReadThroughTheirBoxes) {
    for (bool dalkC : {false, true}) {
        SCOPED_TRACE(dalkC ? "DALK-C" : "DALK-B");
        Connection c(dalkC ? BoxKind::DalkC : BoxKind::DalkB, ScriptedHead(dalkC));
        ASSERT_TRUE(c.opened);
        // The DALK-C box is pinged and sent its mode byte while the link is still at 19200; the
        // DALK-B box goes straight to the tool speed.
        if (dalkC) {
            ASSERT_TRUE(c.senders.PingInterface());
            const uint8_t toolLink = 0x00;
            c.senders.SendDalkCommand(0x20, 1, &toolLink, 0, nullptr);
        }
        ASSERT_TRUE(c.Reopen(250000));
        // Drops what the exchanges at the old speed may have left, since a leftover byte would be
        // taken for the start of the first reply.
        c.link.Purge();

        DalkHeadRead reader(c.senders, c.link, c.sink, {}, {HurbFenq, {}});
        DalkHeadInfo info;
        ASSERT_TRUE(reader.Read(c.interfaceMode, dalkC ? kDalkCMap : kDalkBMap, &info));
        EXPECT_TRUE(c.sink.entries.empty());
        // The script sets the serial register for both heads, but on a DALK-B the reader leaves
        // the serial at 0, and the report then has no serial or firmware line.
        EXPECT_EQ(info.toolSerial, dalkC ? 17 : 0);
        EXPECT_EQ(info.jobDirectorySize, dalkC ? 112 : 48);
        EXPECT_EQ(info.moduleMap, DalkHeadTool::ModuleMap({{0xE8, 16}, {0xD2, 5}}));
        EXPECT_EQ(info.initialDelay, 300);
        EXPECT_EQ(info.totalSamplingTime, 7200);
        EXPECT_EQ(info.subsample, 15);
        EXPECT_EQ(info.canErrors, 5);
        EXPECT_EQ(info.toolClock, (std::array<uint8_t, 6>{11, 22, 33, 14, 2, 26}));
        EXPECT_EQ(info.jobCount, 1);
        EXPECT_EQ(info.allocatedSamplesText, "1680"); // 40 blocks of 1056 / 25 = 42 records
        EXPECT_EQ(info.reportText,
                  std::string(dalkC ? "DALK-C SN: 17\nDALK-C FirmwareVersion: 33\n" : "") +
                      "# Tools Programmed: 3 \nInitial Delay: 300\nTotal Sampling Time: 7200\n"
                      "Subsample: 15\nCAN Errors: 5\n# Jobs: 1\n");
        // An empty queue shows that the reader took each reply whole and asked for no less than
        // the head sent.
        EXPECT_EQ(c.link.BytesInQueue(), 0);
        EXPECT_EQ(c.sim.BadFrames(), 0);
    }
}

TEST(PtyConnection, VornMToolIsReadThroughItsBox) {
    Connection c(BoxKind::VornM, ScriptedVornM());
    ASSERT_TRUE(c.opened);
    ASSERT_TRUE(c.senders.PingInterface());
    // The sample stream is stopped on both sides of the speed change, because samples arriving in
    // between would mix with the replies.
    c.senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    const uint8_t mode = 0x07;
    // The mode goes out at 19200, before the reopen; a result of 1 means the whole exchange
    // succeeded.
    EXPECT_EQ(c.senders.SendVornCommand(0x20, 1, &mode, 0, nullptr), 1);
    ASSERT_TRUE(c.Reopen(250000));
    c.link.Purge();
    c.senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    const uint8_t wake = 0x01;
    // The tool is woken at the new speed, after the purge and before the first read.
    EXPECT_EQ(c.senders.SendVornCommand(0xB3, 1, &wake, 0, nullptr), 1);

    VornMInfoRead reader(c.senders, c.link, Clock::System(), c.sink);
    VornMInfo info;
    ASSERT_TRUE(reader.Read(kProgramVersion, &info));
    ExpectVornMRead(info);
    EXPECT_TRUE(c.sink.entries.empty());
    EXPECT_EQ(c.sim.BadFrames(), 0);
}

TEST(PtyConnection, WirelessBoxSetsUpItsModemThenReadsTheTool) {
    Connection c(BoxKind::VornMWireless, ScriptedVornM());
    ASSERT_TRUE(c.opened);
    toolsim::XbeeModem::Behaviour modem;
    modem.guardTime = milliseconds(200);
    c.sim.SetModemBehaviour(modem);

    // The radio gets a callback to open the link itself. The rig opened it at 19200, so the line
    // speed of 256000 checked below shows that ReadSettings called it.
    XbeeRadio radio(c.link, Clock::System(), [&] { return c.link.OpenByIndex(256000, 0); });
    EXPECT_EQ(radio.ReadSettings(), XbeeRadio::kSettingsRead);
    EXPECT_EQ(c.sim.LineBaud(), 256000u);
    WaitMs(400); // the guard time of silence before the next escape
    EXPECT_EQ(radio.Configure(false), XbeeRadio::kConfigured);
    // The six lines up to the first ATCN are the queries of ReadSettings, the last four come from
    // Configure. There is no write command among them, in line with the unchanged stored settings
    // below.
    EXPECT_EQ(c.sim.ModemLines(), (std::vector<std::string>{"ATID", "ATCH", "ATMY", "ATDH", "ATDL", "ATCN",
                                                            "ATCH10", "ATMYFFE0", "ATDLFFF0", "ATCN"}));
    toolsim::XbeeModem::Settings working;
    working.ch = 0x10;
    working.my = 0xFFE0;
    working.dl = 0xFFF0;
    EXPECT_EQ(c.sim.ModemWorking(), working);
    EXPECT_EQ(c.sim.ModemStored(), toolsim::XbeeModem::Settings{}); // nothing written

    // The speed stays the same here; the reopen is for the shorter time-outs, as the radio's
    // callback opens the link without them.
    ASSERT_TRUE(c.Reopen(256000));
    ASSERT_TRUE(c.senders.PingInterface());
    c.link.Purge();
    c.senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    // The wireless box takes mode 0x0F where the wired one takes 0x07, and it needs neither a
    // speed change nor the wake command afterwards.
    const uint8_t mode = 0x0F;
    EXPECT_EQ(c.senders.SendVornCommand(0x20, 1, &mode, 0, nullptr), 1);
    c.link.Purge();
    c.senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    WaitMs(100);

    VornMInfoRead reader(c.senders, c.link, Clock::System(), c.sink);
    VornMInfo info;
    ASSERT_TRUE(reader.Read(kProgramVersion, &info));
    ExpectVornMRead(info);
    EXPECT_EQ(c.sim.BadFrames(), 0);
}

// The bounds tell a hang from the link's own timeouts; they are wide because
// a loaded machine (CI with every test running at once) stretches real time.
TEST(PtyConnection, SilentToolsAndModemEndInErrorsInBoundedTime) {
    toolsim::Faults silent;
    silent.silent = true;
    {
        SCOPED_TRACE("DALK-C head");
        Connection c(BoxKind::DalkC, ScriptedHead(true));
        ASSERT_TRUE(c.Reopen(250000));
        // Set after the open, so the failure comes from the read and not from finding the box.
        c.sim.SetFaults(silent);
        DalkHeadRead reader(c.senders, c.link, c.sink, {}, {HurbFenq, {}});
        DalkHeadInfo info;
        const auto start = steady_clock::now();
        EXPECT_FALSE(reader.Read(c.interfaceMode, kDalkCMap, &info));
        EXPECT_LT(steady_clock::now() - start, milliseconds(15000));
        ASSERT_EQ(c.sink.entries.size(), 1u);
        // The head failure gives 123 and the VORN-M one below 103. Calling the readers directly
        // leaves this single entry, with no connection message before it.
        EXPECT_EQ(c.sink.entries[0].code, 123);
    }
    {
        SCOPED_TRACE("VORN-M");
        Connection c(BoxKind::VornM, ScriptedVornM());
        ASSERT_TRUE(c.Reopen(250000));
        c.sim.SetFaults(silent);
        VornMInfoRead reader(c.senders, c.link, Clock::System(), c.sink);
        VornMInfo info;
        const auto start = steady_clock::now();
        EXPECT_FALSE(reader.Read(kProgramVersion, &info));
        EXPECT_LT(steady_clock::now() - start, milliseconds(15000));
        ASSERT_EQ(c.sink.entries.size(), 1u);
        EXPECT_EQ(c.sink.entries[0].code, 103);
        EXPECT_FALSE(info.connected);
    }
    {
        SCOPED_TRACE("radio modem");
        Connection c(BoxKind::VornMWireless, ScriptedVornM());
        toolsim::XbeeModem::Behaviour modem;
        modem.guardTime = milliseconds(200);
        // The modem takes the escape but gives no answer, so command mode is not reached.
        modem.silent = true;
        c.sim.SetModemBehaviour(modem);
        XbeeRadio radio(c.link, Clock::System(), [&] { return c.link.OpenByIndex(256000, 0); });
        const auto start = steady_clock::now();
        EXPECT_EQ(radio.ReadSettings(), XbeeRadio::kSettingsNoCommandMode);
        EXPECT_LT(steady_clock::now() - start, milliseconds(30000));
        // No AT line may be sent until command mode is confirmed; otherwise the text would go out
        // over the air as data.
        EXPECT_TRUE(c.sim.ModemLines().empty());
    }
}

} // namespace ptyconnectiontest
