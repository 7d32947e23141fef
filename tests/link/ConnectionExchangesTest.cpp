// The tool connection on the fake port in virtual time: each box kind's road
// to its reader, every failure step's message and the time a silent box or
// modem costs.
#include "link/ConnectionExchanges.h"
#include "DalkHeadTool.h"
#include "FakePort.h"
#include "FakeToolBox.h"
#include "RecordingSink.h"
#include "VornMTool.h"
#include "link/LinkSenders.h"
#include "link/Serial.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace toolconnectiontest {

namespace {

using Bytes = std::vector<uint8_t>;
using toolsim::DalkHeadTool;
using toolsim::VornMTool;

// The position in a map is the role and the value is the register that plays it. The two maps
// agree in their first six entries and differ from index 6 on: the CAN error count, entry 6, sits
// in register 0xB0 on a DALK-B and in 0x07 on a DALK-C.
constexpr std::array<uint8_t, 13> kDalkBMap{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xB0,
                                            0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x07};
constexpr std::array<uint8_t, 13> kDalkCMap{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07,
                                            0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};

// The tool model's part: HURB and FENQ below the head, the head last.
DalkToolString HurbFenq(const std::array<uint8_t, 32>& map) {
    // Only the exact map that ScriptedHead sets up is recognised. Any other gives an empty string
    // with its last field false, which is how a builder says that the modules fit no string.
    if (map != DalkHeadTool::ModuleMap({{0xE8, 16}, {0xD2, 5}}))
        return {{}, 0, 0, false};
    // The lengths add up to the record size: 16 + 5 + 4 = 25 for three modules.
    return {{{0xE8, 16}, {0xD2, 5}, {0xFF, 4}}, 3, 25};
}

std::shared_ptr<DalkHeadTool> ScriptedHead(bool dalkC) {
    // This is the directory size that the head's own read reports. For a DALK-C it differs from
    // the 128 that the box settings give first.
    auto head = std::make_shared<DalkHeadTool>(dalkC ? 112 : 48);
    const std::array<uint8_t, 13>& map = dalkC ? kDalkCMap : kDalkBMap;
    // Firmware 0x21 shows as 33 in the report, beside serial 17, and both lines appear for a
    // DALK-C only.
    head->SetFirmware(0x21);
    head->SetRegister(0x06, 17);
    head->SetModules({{0xE8, 16}, {0xD2, 5}});
    // Two-byte values lie low byte first: 0x2C and 0x01 make 0x012C = 300, the initial delay, and
    // 0x20 and 0x1C make 0x1C20 = 7200, the total sampling time. Going through the map puts them
    // in the right registers for either head.
    head->SetRegister(map[0], 0x2C);
    head->SetRegister(map[1], 0x01);
    head->SetRegister(map[2], 0x20);
    head->SetRegister(map[3], 0x1C);
    head->SetRegister(map[4], 15);
    head->SetRegister(map[6], 5);
    head->SetClock({11, 22, 33, 14, 2, 26});
    head->SetJob(0, 40, {8, 30, 0, 14, 2, 26});
    return head;
}

std::shared_ptr<VornMTool> ScriptedVornM() {
    auto tool = std::make_shared<VornMTool>();
    // The serial text puts the second number first and pads the first to three digits: 31 and 4
    // give "4031".
    tool->SetSerial(31, 4);
    tool->SetFirmware(0x0203);
    tool->SetConfigWord(10, 0xFFFF);
    tool->SetConfigWord(32, 600);
    // Word 32 is reported as it stands, 600, while word 34 is multiplied by 60: 90 gives a total
    // sampling time of 5400.
    tool->SetConfigWord(34, 90);
    tool->SetConfigBytes(64, Bytes(16, 0x11));
    tool->SetConfigWord(38, 0);
    tool->SetConfigWord(40, 0);
    tool->SetJob(0, 13107);
    tool->SetSupply({{21000, 0, 0, 0}});
    return tool;
}

// A box of the given kind on the fake port with its tool behind it, and the
// radio modem of the wireless box in front of it.
struct Rig {
    // The box gets *this->tool and not the parameter, which has been moved from by then. A kind
    // from BOX_VORNM upwards is built as a VORN-M box, and a DALK-B box never echoes, whatever the
    // caller asks for.
    Rig(int type, std::shared_ptr<toolsim::Tool> tool, bool echoes = true)
        : boxType(type), tool(std::move(tool)),
          box(port, *this->tool, type >= BOX_VORNM, echoes && type != BOX_DALKB) {
        // These callbacks hold the address of this Rig, so a Rig must stay where it was built and
        // not be copied or moved.
        progress.setLabel = [this](const std::string& label) { labels.push_back(label); };
        progress.close = [this] { ++closes; };
        setup.dalkBMap = kDalkBMap;
        setup.dalkCMap = kDalkCMap;
        // The driver name is looked up when the connection asks, so a test can change it after the
        // Rig has been built.
        setup.driverService = [this](int) { return driver; };
        setup.programVersion = {3, 0, 2};
        setup.boxSettled = [this](const ToolConnectionResult& r) { settled.push_back(r.interfaceMode); };
        setup.toolString = {HurbFenq, {}};
        if (type == BOX_VORNM_WIRELESS)
            AddModem();
    }

    ToolConnection::Box Box() {
        ToolConnection::Box b;
        b.isOpen = [this] { return open; };
        b.close = [this] {
            open = false;
            ++linkCloses;
        };
        b.enumerate = [this] { return boxes; };
        // Each attempt is noted, even one that fails, so opens lists the speeds asked for. With
        // opensLeft at 1 the first open succeeds and the second fails; at 0 the first fails
        // already.
        b.openFirst = [this](uint32_t baud) {
            opens.push_back(baud);
            open = opensLeft-- > 0;
            return open;
        };
        b.boxType = [this] { return boxType; };
        return b;
    }

    bool Run() {
        // The connection is built here and not in the constructor, so that it starts from whatever
        // the test has changed in setup and the other members.
        ToolConnection connection(Box(), port, senders, clock, sink, progress, setup);
        // This is virtual time: elapsedMs adds up the simulated waits and does not depend on how
        // fast the machine runs the test.
        const int64_t start = clock.NowMs();
        const bool ok = connection.Run(&result);
        elapsedMs = clock.NowMs() - start;
        return ok;
    }

    // "+++" is answered after the modem's guard time, a query with its value
    // and every other AT line with OK; the rest goes through to the box.
    void AddModem() {
        // Keeps the handler that the box has put on the port and sets the modem in front of it.
        // The box must therefore be attached already, which holds in the constructor's body.
        auto toBox = port.onWrite;
        port.onWrite = [this, toBox](const Bytes& piece) {
            const std::string text(piece.begin(), piece.end());
            // A piece counts as a modem line only if one write holds all of it, from AT to the
            // carriage return. Anything else, apart from "+++", reaches the box unchanged.
            const bool atLine = text.size() > 2 && text.rfind("AT", 0) == 0 && text.back() == '\r';
            if (text != "+++" && !atLine) {
                toBox(piece);
                return;
            }
            // The line is noted before the silence check, so a test can see what was sent to a
            // modem that does not answer. The carriage return is cut off.
            modemLines.push_back(atLine ? text.substr(0, text.size() - 1) : text);
            if (modemSilent)
                return;
            if (text == "+++")
                port.Arrive({'O', 'K', '\r'}, 1000);
            else if (text == "ATID\r" || text == "ATCH\r" || text == "ATMY\r" || text == "ATDH\r" ||
                     text == "ATDL\r")
                port.Arrive({'1', '0', '\r'});
            else
                port.Arrive({'O', 'K', '\r'});
        };
    }

    // Members are initialised in this order, not in that of the constructor's list: the clock has
    // to precede the port, and tool and port have to precede the box, which is built from them.
    int boxType;
    std::shared_ptr<toolsim::Tool> tool;
    VirtualClock clock;
    FakePort port{clock};
    FakeToolBox box;
    ToolConnectionResult result;
    // The mode comes through a function because result receives it only during Run; a value taken
    // here would be the one from before the connection.
    LinkSenders senders{port, clock, LinkSenders::Context{[this] { return result.interfaceMode; }, {}, {}}};
    RecordingSink sink;
    ConnectionProgress progress;
    ToolConnection::Setup setup;
    std::string driver = "SIUSBXP";
    int boxes = 1;
    int opensLeft = 10;
    bool open = true; // a link left open by an earlier command
    int linkCloses = 0;
    std::vector<uint32_t> opens;
    std::vector<std::string> labels;
    std::vector<std::string> modemLines;
    std::vector<int> settled;
    bool modemSilent = false;
    int closes = 0;
    int64_t elapsedMs = 0;
};

// Returns the commands that come before the first one with firstReadCode. If that code does not
// occur, the whole list comes back.
std::vector<toolsim::Command> Without(const std::vector<toolsim::Command>& commands, uint8_t firstReadCode) {
    std::vector<toolsim::Command> before;
    for (const auto& c : commands) {
        if (c.code == firstReadCode)
            break;
        before.push_back(c);
    }
    return before;
}

} // namespace

TEST(ToolConnection, DalkBoxesSwitchToTheToolSpeedAndReadTheHead) {
    for (int type : {int(BOX_DALKB), int(BOX_DALKC)}) {
        const bool dalkC = type == BOX_DALKC;
        SCOPED_TRACE(dalkC ? "DALK-C" : "DALK-B");
        Rig rig(type, ScriptedHead(dalkC));
        ASSERT_TRUE(rig.Run());
        // The Rig starts with its link open, and the connection has to close it before opening its
        // own.
        EXPECT_EQ(rig.linkCloses, 1);
        // The box is first addressed at 19200 and the link is then opened again at the tool speed.
        EXPECT_EQ(rig.opens, (std::vector<uint32_t>{19200, 250000}));
        EXPECT_EQ(rig.settled, std::vector<int>{type});
        const ToolConnectionResult& r = rig.result;
        EXPECT_EQ(r.boxType, type);
        EXPECT_EQ(r.interfaceMode, type);
        EXPECT_TRUE(r.dalkBox);
        EXPECT_EQ(r.addressMap, dalkC ? kDalkCMap : kDalkBMap);
        EXPECT_EQ(r.jobDirectorySize, dalkC ? 128 : 48); // the box's; the firmware read changes it
        EXPECT_EQ(r.road, ToolConnectionResult::Road::Dalk);
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.dalk.jobDirectorySize, dalkC ? 112 : 48);
        EXPECT_EQ(r.dalk.toolString.recordSize, 25);
        EXPECT_EQ(r.dalk.reportText,
                  std::string(dalkC ? "DALK-C SN: 17\nDALK-C FirmwareVersion: 33\n" : "") +
                      "# Tools Programmed: 3 \nInitial Delay: 300\nTotal Sampling Time: 7200\n"
                      "Subsample: 15\nCAN Errors: 5\n# Jobs: 1\n");
        // Only the box command before the head's ping, and only on the DALK-C box.
        const auto boxCommands = Without(rig.box.commands, 7);
        if (dalkC) {
            ASSERT_EQ(boxCommands.size(), 1u);
            EXPECT_EQ(boxCommands[0].code, 0x20);
            EXPECT_EQ(boxCommands[0].data, Bytes{0x00});
            EXPECT_EQ(rig.port.writes.front(), (Bytes{0xAB, 0xCD, 0xEF}));
        } else {
            EXPECT_TRUE(boxCommands.empty());
            // The three opening bytes belong to the DALK-C road and must not reach a DALK-B box.
            EXPECT_NE(rig.port.writes.front(), (Bytes{0xAB, 0xCD, 0xEF}));
        }
        ASSERT_EQ(rig.sink.entries.size(), 1u);
        EXPECT_EQ(rig.sink.entries[0].stringId, 236u); // "Ping DALK", logged only
        EXPECT_FALSE(rig.sink.entries[0].toWindow);
        EXPECT_TRUE(rig.sink.entries[0].toLog);
        EXPECT_EQ(rig.labels,
                  (std::vector<std::string>{"Connecting to Interface...", "Reading Tool String...",
                                            "Reading Job Information..."}));
        EXPECT_EQ(rig.closes, 1);
    }
}

TEST(ToolConnection, VornMBoxSetsItsToolLinkAndWakesTheTool) {
    Rig rig(BOX_VORNM, ScriptedVornM());
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.opens, (std::vector<uint32_t>{19200, 250000}));
    const ToolConnectionResult& r = rig.result;
    EXPECT_EQ(r.interfaceMode, 3);
    EXPECT_FALSE(r.dalkBox);
    EXPECT_EQ(r.road, ToolConnectionResult::Road::VornM);
    EXPECT_TRUE(r.vornM.connected);
    EXPECT_EQ(r.vornM.serialText, "4031");
    EXPECT_EQ(r.vornM.reportText, "VORN-M SN: 031\nVORN-M FirmwareVersion: 515\nInitial Delay: 600\n"
                                  "Total Sampling Time: 5400\n# Jobs: 1\n");
    const auto boxCommands = Without(rig.box.commands, 7);
    // The mode command 0x20 carries 0x07 here, against 0x00 for a DALK-C and 0x0F for the wireless
    // box. The command 0xB3 that follows is sent to the wired box and not to the wireless one.
    ASSERT_EQ(boxCommands.size(), 2u);
    EXPECT_EQ(boxCommands[0].code, 0x20);
    EXPECT_EQ(boxCommands[0].data, Bytes{0x07});
    EXPECT_EQ(boxCommands[1].code, 0xB3);
    EXPECT_EQ(boxCommands[1].data, Bytes{0x01});
    // The stream is stopped before each box command, three stops with 20 ms after each.
    int stops = 0;
    for (const Bytes& w : rig.port.writes)
        stops += w == Bytes{0xFF, 0x33, 0xCC} ? 1 : 0;
    // Three rounds of three stops make nine.
    EXPECT_EQ(stops, 9); // twice here, once more by the tool read
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.closes, 1);
}

TEST(ToolConnection, WirelessBoxSetsUpItsModemFirst) {
    Rig rig(BOX_VORNM_WIRELESS, ScriptedVornM());
    ASSERT_TRUE(rig.Run());
    // The tool speed is 256000 here, not the 250000 of the wired boxes. Both opens at that speed
    // come before the box's ping, as the "wireless ping" failure case shows.
    EXPECT_EQ(rig.opens, (std::vector<uint32_t>{19200, 256000, 256000}));
    // Two command-mode sessions, each begun by "+++" and ended by ATCN: the first asks for five
    // settings, the second writes three.
    EXPECT_EQ(rig.modemLines, (std::vector<std::string>{"+++", "ATID", "ATCH", "ATMY", "ATDH", "ATDL", "ATCN",
                                                        "+++", "ATCH10", "ATMYFFE0", "ATDLFFF0", "ATCN"}));
    EXPECT_EQ(rig.labels.at(1), "Configuring RF link...");
    const auto boxCommands = Without(rig.box.commands, 7);
    ASSERT_EQ(boxCommands.size(), 1u);
    EXPECT_EQ(boxCommands[0].code, 0x20);
    EXPECT_EQ(boxCommands[0].data, Bytes{0x0F});
    EXPECT_TRUE(rig.result.vornM.connected);
    EXPECT_EQ(rig.sink.entries.size(), 1u);
}

TEST(ToolConnection, SilentModemIsReportedAndTheConnectionGoesOnInBoundedTime) {
    Rig rig(BOX_VORNM_WIRELESS, ScriptedVornM());
    rig.modemSilent = true;
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.sink.entries.size(), 3u);
    // Entry 0 is the logged ping; the two after it are the complaints, one for each session.
    for (int i : {1, 2}) {
        EXPECT_EQ(rig.sink.entries[size_t(i)].code, 102);
        EXPECT_EQ(rig.sink.entries[size_t(i)].stringId, 129u);
        EXPECT_EQ(rig.sink.entries[size_t(i)].extraText, "Xbee init ERROR");
    }
    // Without an answer to "+++" no AT line may follow, so each session leaves just that one line.
    EXPECT_EQ(rig.modemLines, (std::vector<std::string>{"+++", "+++"}));
    // Two command-mode time limits of 5 s, the modem's 2 s, then the tool read.
    EXPECT_LT(rig.elapsedMs, 15000);
    EXPECT_TRUE(rig.result.vornM.connected);
}

TEST(ToolConnection, EachFailureStepPostsItsCodeAndClosesTheProgress) {
    struct Case {
        const char* name;
        int boxType;
        // Runs on the finished Rig just before Run, and breaks one step of the connection.
        std::function<void(Rig&)> arrange;
        int code;
        unsigned stringId;
        MessageKind kind;
        bool showBox;
        // The speeds asked for until the failure, which show how far the connection got.
        std::vector<uint32_t> opens;
    };
    // The cases follow the order of the steps: find the box, open it, check its driver, ping it,
    // open again at the tool speed, ping the tool. Removing onWrite silences everything behind the
    // port, while dropping code 7 leaves the box answering and silences only the tool.
    const Case cases[] = {
        {"no box", BOX_DALKC, [](Rig& r) { r.boxes = 0; }, 102, 165, MessageKind::ERROR, false, {}},
        {"box does not open",
         BOX_DALKC,
         [](Rig& r) { r.opensLeft = 0; },
         102,
         165,
         MessageKind::ERROR,
         false,
         {19200}},
        {"DALK-C driver",
         BOX_DALKC,
         [](Rig& r) { r.driver = "usbserial"; },
         723,
         263,
         MessageKind::WARNING,
         true,
         {19200}},
        {"VORN-M driver",
         BOX_VORNM,
         [](Rig& r) { r.driver = "cp210x"; },
         723,
         263,
         MessageKind::WARNING,
         true,
         {19200}},
        {"wireless driver",
         BOX_VORNM_WIRELESS,
         [](Rig& r) { r.driver = ""; },
         723,
         263,
         MessageKind::WARNING,
         true,
         {19200}},
        {"DALK-C ping",
         BOX_DALKC,
         [](Rig& r) { r.port.onWrite = nullptr; },
         102,
         272,
         MessageKind::ERROR,
         false,
         {19200}},
        {"VORN-M ping",
         BOX_VORNM,
         [](Rig& r) { r.port.onWrite = nullptr; },
         102,
         272,
         MessageKind::ERROR,
         false,
         {19200}},
        {"wireless ping",
         BOX_VORNM_WIRELESS,
         [](Rig& r) { r.port.onWrite = nullptr; },
         102,
         272,
         MessageKind::ERROR,
         false,
         {19200, 256000, 256000}},
        {"box gone at the tool speed",
         BOX_DALKB,
         [](Rig& r) { r.opensLeft = 1; },
         102,
         165,
         MessageKind::ERROR,
         false,
         {19200, 250000}},
        {"DALK head silent",
         BOX_DALKC,
         [](Rig& r) { r.box.drop = [](const auto& c) { return c.code == 7; }; },
         123,
         134,
         MessageKind::ERROR,
         false,
         {19200, 250000}},
        {"VORN-M silent",
         BOX_VORNM,
         [](Rig& r) { r.box.drop = [](const auto& c) { return c.code == 7; }; },
         103,
         134,
         MessageKind::ERROR,
         false,
         {19200, 250000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two pointer types have no common type for the conditional operator, so both are
        // converted to the base. The DALK-C head also serves the DALK-B case, which fails before
        // the head is read.
        Rig rig(c.boxType, c.boxType >= BOX_VORNM ? std::shared_ptr<toolsim::Tool>(ScriptedVornM())
                                                  : std::shared_ptr<toolsim::Tool>(ScriptedHead(true)));
        c.arrange(rig);
        EXPECT_FALSE(rig.Run());
        EXPECT_FALSE(rig.result.complete);
        EXPECT_EQ(rig.opens, c.opens);
        EXPECT_GE(rig.closes, 1);
        // Ping DALK, the modem's complaints on the wireless box, then the failure.
        ASSERT_GE(rig.sink.entries.size(), 2u);
        const RecordingSink::Entry& last = rig.sink.entries.back();
        EXPECT_EQ(last.code, c.code);
        EXPECT_EQ(last.stringId, c.stringId);
        EXPECT_EQ(last.kind, c.kind);
        EXPECT_EQ(last.showBox, c.showBox);
        // The warnings are the driver cases: the driver is checked after the first open but before
        // the first write.
        if (c.kind == MessageKind::WARNING) {
            EXPECT_TRUE(rig.port.writes.empty()) << "nothing goes to a box with the wrong driver";
        }
        EXPECT_LT(rig.elapsedMs, 20000);
    }
}

TEST(ToolConnection, AnUnknownBoxKindGetsNothing) {
    Rig rig(0, ScriptedHead(true));
    EXPECT_FALSE(rig.Run());
    EXPECT_TRUE(rig.port.writes.empty());
    // A single entry, while the failures above post at least two: an unknown kind ends the
    // connection without a failure message of its own.
    EXPECT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.closes, 1);
}

TEST(ToolConnection, AModuleMapThatFitsNoStringEndsTheRead) {
    Rig rig(BOX_DALKC, ScriptedHead(true));
    // Takes the place of HurbFenq for this test and posts the reason itself. The connection must
    // add no error after it, which is why the last entry is still 623.
    rig.setup.toolString.buildToolString = [&rig](const std::array<uint8_t, 32>&) {
        rig.sink.PostError(623, 160); // the container says why
        return DalkToolString{{}, 0, 0, false};
    };
    EXPECT_FALSE(rig.Run());
    EXPECT_EQ(rig.sink.entries.back().code, 623);
    EXPECT_EQ(rig.closes, 1);
    ASSERT_FALSE(rig.box.commands.empty());
    EXPECT_EQ(rig.box.commands.back().code, 0x86) << "nothing is asked of the head after its map";
}

TEST(ToolConnection, RepliesDecodeFromBytes) {
    // A DALK-B head: ping, the map, seven registers, the clock, 48 directory bytes, the status.
    Bytes replies{0xBA};
    const auto map = DalkHeadTool::ModuleMap({{0xE8, 16}, {0xD2, 5}});
    // The bytes stand in the order in which the reader asks for them: 1 for the ping, 32 of map, 7
    // registers, 6 of clock, 48 of directory and 1 of status, 95 in all.
    replies.insert(replies.end(), map.begin(), map.end());
    replies.insert(replies.end(), {0x2C, 0x01, 0x20, 0x1C, 15, 5, 0});
    replies.insert(replies.end(), {11, 22, 33, 14, 2, 26});
    Bytes directory(48, 0);
    directory[0] = 40;
    replies.insert(replies.end(), directory.begin(), directory.end());
    replies.push_back(0);
    RecordingSink sink;
    DalkHeadInfo head;
    ASSERT_TRUE(ReadDalkHeadFromReplies(replies, 1, kDalkBMap, {HurbFenq, {}}, sink, &head));
    EXPECT_EQ(head.initialDelay, 300);
    EXPECT_EQ(head.allocatedSamplesText, "1680");
    EXPECT_TRUE(sink.entries.empty());

    // Cut anywhere, or garbage, the read ends in an error and reads nothing outside its buffers.
    for (size_t cut : {size_t(0), size_t(1), size_t(20), replies.size() - 1}) {
        DalkHeadInfo partial;
        EXPECT_FALSE(
            ReadDalkHeadFromReplies({replies.data(), cut}, 2, kDalkCMap, {HurbFenq, {}}, sink, &partial));
    }
    // The fixed seed gives the same noise in each run, so a failure can be repeated. Lengths go
    // from 0 to 49 * 7 = 343 bytes.
    uint32_t seed = 12345;
    for (int round = 0; round < 50; ++round) {
        Bytes noise(size_t(round * 7));
        for (uint8_t& b : noise) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 23, because the low bits of such a generator repeat after a short
            // period.
            b = uint8_t(seed >> 16);
        }
        DalkHeadInfo h;
        // The results are not checked, since noise has no right answer; what counts is that both
        // readers come back.
        ReadDalkHeadFromReplies(noise, 2, kDalkCMap, {HurbFenq, {}}, sink, &h);
        VornMInfo v;
        ReadVornMFromReplies(noise, {3, 0, 2}, sink, &v);
    }

    // A VORN-M: acknowledgement AB before every reply but the ping's.
    Bytes vorn{0xAB, 0xAB, 31, 4, 0xAB, 0x03, 0x02, 0xAB, 0xFF, 0xFF, 0xAB, 0x58,
               0x02, 0xAB, 90, 0, 0xAB, 1,    2,    3,    4,    5,    6};
    // A directory filled with 0xFF holds no job, hence the job count of 0 below.
    Bytes vornDirectory(150, 0xFF);
    vorn.push_back(0xAB);
    vorn.insert(vorn.end(), vornDirectory.begin(), vornDirectory.end());
    // Five battery readings of eight bytes, each after its acknowledgement. 0x08 and 0x52, low
    // byte first, make 0x5208 = 21000, and as all five are equal, the battery count must be that
    // too.
    for (int i = 0; i < 5; ++i)
        vorn.insert(vorn.end(), {0xAB, 0x08, 0x52, 0, 0, 0, 0, 0, 0});
    vorn.push_back(0xAB);
    vorn.insert(vorn.end(), 16, 0x22);
    vorn.insert(vorn.end(), {0xAB, 0, 0, 0xAB, 0, 0});
    VornMInfo tool;
    RecordingSink vornSink;
    ASSERT_TRUE(ReadVornMFromReplies(vorn, {3, 0, 2}, vornSink, &tool));
    EXPECT_EQ(tool.serialText, "4031");
    EXPECT_EQ(tool.initialDelay, 600);
    // The two bytes 90 and 0 give 90, and 90 * 60 = 5400.
    EXPECT_EQ(tool.totalSamplingTime, 5400);
    EXPECT_EQ(tool.jobCount, 0);
    EXPECT_EQ(tool.batteryReadings, 5);
    EXPECT_DOUBLE_EQ(tool.batteryCount, 0x5208);
    EXPECT_TRUE(vornSink.entries.empty());
}

} // namespace toolconnectiontest
