/*
 * Runs DalkHeadRead against a simulated DALK head and checks the filled info, the messages posted
 * and the frames sent. A Rig ties the reader to a FakePort, where a FakeToolBox hands each command
 * to a DalkHeadTool and queues the answer at once. A test scripts the head's registers, clock and
 * job directory first, then calls Rig::Read, then looks at what the rig collected. Time is
 * virtual, so a head that stays silent costs no real waiting.
 */
#include "link/DalkHeadRead.h"
#include "DalkHeadTool.h"
#include "FakePort.h"
#include "FakeToolBox.h"
#include "RecordingSink.h"
#include "link/LinkSenders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using toolsim::Command;
using toolsim::DalkHeadTool;

// The index says what a value means to the reader, the byte is the register holding it. In these
// tests entries 0 to 4 are the delay, the sampling time and the subsample, 6 and 7 the CAN errors,
// 8 and 9 the last status and its detail.
constexpr std::array<uint8_t, 13> kDalkBMap{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xB0,
                                            0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x07};
// The first six entries agree with the DALK-B map, the later ones do not: the low CAN byte, entry
// 6, is register 0xB0 there and 0x07 here.
constexpr std::array<uint8_t, 13> kDalkCMap{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07,
                                            0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};

// What the container makes of a map of VORN-B (E0..E2) and FENQ (D2), the
// head appended: the test's stand-in for the tool model.
DalkToolString VornBFenqString(const std::array<uint8_t, 32>& map) {
    DalkToolString s;
    const std::array<uint8_t, 32> expected = DalkHeadTool::ModuleMap({{0xE0, 24}, {0xD2, 5}});
    // A map that arrives garbled yields the head alone, so the tool count of 3 in the report
    // cannot come out right by accident.
    if (map != expected)
        return {{{0xFF, 4}}, 0, 4};
    // The record is 24 + 5 + 4 = 33 bytes. The four slots match the four map blocks, three of 8
    // bytes at E0..E2 and one of 5 at D2.
    s.modules = {{0xE0, 24}, {0xD2, 5}, {0xFF, 4}};
    s.slotCount = 4;
    s.recordSize = 33;
    return s;
}

// Members are built in the order they are declared: the clock before the port, the port and the
// tool before the box and the senders that are built on them. Moving one up would hand out
// something not yet constructed.
struct Rig {
    // Mode 2 is the DALK-C box, which echoes what it is sent, so the reader has to get past its
    // own bytes before it finds the answer.
    explicit Rig(int interfaceMode, int directoryBytes)
        : mode(interfaceMode), tool(directoryBytes), box(port, tool, false, interfaceMode == 2) {
        progress.setLabel = [this](const std::string& label) { labels.push_back(label); };
        progress.close = [this] { ++closes; };
        // Keeps a copy of each map passed in, so a test can tell how often the tool string was
        // built and from what.
        hooks.buildToolString = [this](const std::array<uint8_t, 32>& map) {
            maps.push_back(map);
            return VornBFenqString(map);
        };
        // Only 0xE3 has a name here. Other addresses give an empty string, which leads to the ID
        // text in the status messages.
        hooks.moduleName = [](uint8_t address) {
            return address == 0xE3 ? std::string("VORN-C") : std::string();
        };
    }
    // Each call makes a new reader, but info, sink and labels belong to the rig and are not
    // cleared here, so the tests use a new rig for each read.
    bool Read() {
        DalkHeadRead reader(senders, port, sink, progress, hooks);
        return reader.Read(mode, mode == 2 ? kDalkCMap : kDalkBMap, &info);
    }
    // Registers by address-map entry of this box.
    void SetEntry(int entry, uint8_t value) {
        // Entry 8 lands on 0xB2 in mode 1 and on 0x09 in mode 2, which lets one script serve both
        // boxes.
        tool.SetRegister((mode == 2 ? kDalkCMap : kDalkBMap)[entry], value);
    }

    int mode;
    VirtualClock clock;
    FakePort port{clock};
    DalkHeadTool tool;
    FakeToolBox box;
    LinkSenders senders{port, clock, LinkSenders::Context{[this] { return mode; }, {}, {}}};
    RecordingSink sink;
    ConnectionProgress progress;
    DalkHeadRead::Hooks hooks;
    std::vector<std::string> labels;
    std::vector<std::array<uint8_t, 32>> maps;
    int closes = 0;
    DalkHeadInfo info;
};

// Both 16-bit values go low byte first: 0x02 + 0x01 x 256 = 258 and 0x10 + 0x0E x 256 = 3600.
// Tests call this before their own settings, which then replace single registers or jobs.
void ScriptHead(Rig& rig) {
    rig.tool.SetModules({{0xE0, 24}, {0xD2, 5}});
    rig.SetEntry(0, 0x02);
    rig.SetEntry(1, 0x01); // 258 s
    rig.SetEntry(2, 0x10);
    rig.SetEntry(3, 0x0E); // 3600 s
    rig.SetEntry(4, 3);
    rig.SetEntry(6, 16);
    rig.SetEntry(7, 0);
    rig.tool.SetClock({9, 8, 7, 6, 5, 26});
    // The month byte carries flags; an unset byte reads 0xFF.
    rig.tool.SetJob(0, 10, {1, 2, 3, 4, 0x15, 0xFF});
    // A directory entry is a block number, low byte first, and six time bytes. The month 0x15
    // above is expected back as 0x05 and an unset 0xFF as 1. Block 100 of this last job decides
    // the allocated samples.
    rig.tool.SetJob(1, 100, {0xFF, 5, 6, 7, 0xFF, 26});
}

} // namespace

TEST(DalkHeadRead, DalkCHeadIsReadIntoTheReport) {
    Rig rig(2, 112);
    ScriptHead(rig);
    rig.tool.SetRegister(0x06, 42);
    // Firmware 0x21 goes with the 112-byte directory the rig was built with. The report prints it
    // in decimal, as 33.
    rig.tool.SetFirmware(0x21);
    ASSERT_TRUE(rig.Read());
    const DalkHeadInfo& info = rig.info;
    EXPECT_TRUE(info.complete);
    EXPECT_EQ(info.toolSerial, 42);
    EXPECT_EQ(info.toolFirmware, 0x21);
    EXPECT_EQ(info.jobDirectorySize, 112);
    EXPECT_EQ(info.jobSlotBytes, 56);
    ASSERT_EQ(rig.maps.size(), 1u);
    EXPECT_EQ(info.moduleMap, DalkHeadTool::ModuleMap({{0xE0, 24}, {0xD2, 5}}));
    EXPECT_EQ(info.initialDelay, 258);
    EXPECT_EQ(info.totalSamplingTime, 3600);
    EXPECT_EQ(info.subsample, 3);
    EXPECT_EQ(info.canErrors, 16);
    EXPECT_EQ(info.toolClock, (std::array<uint8_t, 6>{9, 8, 7, 6, 5, 26}));
    // 32 bytes of tool string and 7 registers make 39. The string part holds address and length
    // pairs with the head's 0xFF, 4 last, then zeros up to offset 32.
    EXPECT_EQ(info.toolInfoLength, 39);
    Bytes toolInfo(info.toolInfo.begin(), info.toolInfo.begin() + 39);
    Bytes expectedInfo(39, 0);
    const Bytes modules{0xE0, 24, 0xD2, 5, 0xFF, 4};
    std::copy(modules.begin(), modules.end(), expectedInfo.begin());
    const Bytes registers{0x02, 0x01, 0x10, 0x0E, 3, 16, 0};
    std::copy(registers.begin(), registers.end(), expectedInfo.begin() + 32);
    EXPECT_EQ(toolInfo, expectedInfo);

    ASSERT_EQ(info.jobDirectory.size(), 112u);
    EXPECT_EQ(info.jobCount, 2);
    EXPECT_EQ(Bytes(info.jobDirectory.begin(), info.jobDirectory.begin() + 16),
              (Bytes{10, 0, 1, 2, 3, 4, 0x05, 1, 100, 0, 1, 5, 6, 7, 1, 26}));
    EXPECT_EQ(info.recordedJobs, "2");
    // 1056 / 33 = 32 records a page, 100 blocks: 3200 samples.
    EXPECT_EQ(info.allocatedSamples, 3200);
    EXPECT_EQ(info.allocatedSamplesText, "3200");
    // 16 errors over 4 slots x 3 subsample x 100 blocks x 32 records = 38400, times 100 and 16,
    // give about 0.667 percent.
    EXPECT_NEAR(info.telemetryErrors, 16.0 / (4 * 3 * 100 * 32) * 100 * 16, 1e-4);
    EXPECT_EQ(info.reportText, "DALK-C SN: 42\nDALK-C FirmwareVersion: 33\n# Tools Programmed: 3 \n"
                               "Initial Delay: 258\nTotal Sampling Time: 3600\nSubsample: 3\nCAN Errors: 16\n"
                               "# Jobs: 2\n");
    EXPECT_TRUE(rig.sink.entries.empty());
    EXPECT_EQ(rig.labels, (std::vector<std::string>{"Reading Tool String...", "Reading Job Information..."}));
    EXPECT_EQ(rig.closes, 1);
}

TEST(DalkHeadRead, DalkBHeadHasNoSerialOrFirmwareAndItsOwnRegisters) {
    Rig rig(1, 48);
    ScriptHead(rig);
    rig.tool.SetRegister(0x06, 42); // a DALK-C serial register: never asked here
    ASSERT_TRUE(rig.Read());
    EXPECT_EQ(rig.info.toolSerial, 0);
    EXPECT_EQ(rig.info.toolFirmware, 0);
    EXPECT_EQ(rig.info.jobDirectorySize, 48);
    EXPECT_EQ(rig.info.jobSlotBytes, 24);
    EXPECT_EQ(rig.info.initialDelay, 258);
    EXPECT_EQ(rig.info.canErrors, 16);
    // A find at position 0 means the report starts with the tool count, with no serial or firmware
    // line before it.
    EXPECT_EQ(rig.info.reportText.rfind("# Tools Programmed: 3 \n", 0), 0u);
    for (const Command& c : rig.box.commands) {
        EXPECT_NE(c.code, 0x82);
        if (c.code == 0x8B) {
            EXPECT_NE(c.data[0], 0x06);
        }
    }
}

// Serials 0 and 0xFF both count as no serial: 0 is stored and the report leaves the line out. The
// rows with firmware 0x20 expect a directory of 128 bytes, those with 0x21 and 0x30 one of 112,
// and a job slot is half of it.
TEST(DalkHeadRead, DalkCSerialAndFirmwareSetTheDirectory) {
    struct Case {
        uint8_t serial;
        uint8_t firmware;
        int serialStored;
        int directory;
        int slotBytes;
        bool serialLine;
    };
    const Case cases[] = {
        {0xFF, 0x20, 0, 128, 64, false},
        {0, 0x20, 0, 128, 64, false},
        {1, 0x21, 1, 112, 56, true},
        {254, 0x30, 254, 112, 56, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.serial));
        Rig rig(2, c.directory);
        ScriptHead(rig);
        rig.tool.SetRegister(0x06, c.serial);
        rig.tool.SetFirmware(c.firmware);
        ASSERT_TRUE(rig.Read());
        EXPECT_EQ(rig.info.toolSerial, c.serialStored);
        EXPECT_EQ(rig.info.jobDirectorySize, c.directory);
        EXPECT_EQ(rig.info.jobSlotBytes, c.slotBytes);
        EXPECT_EQ(rig.info.reportText.find("DALK-C SN:") != std::string::npos, c.serialLine);
    }
}

// Drops one command per row. The box still records it but sends no answer, so the read must stop
// there with that step's own code.
TEST(DalkHeadRead, ExchangeFailuresEndTheReadWithTheirMessage) {
    struct Case {
        const char* what;
        int mode;
        std::function<bool(const Command&)> drop;
        int code;
        unsigned stringId;
    };
    // The inner lambda copies the code, because it is called long after the outer one has
    // returned.
    auto dropCode = [](uint8_t code) { return [code](const Command& c) { return c.code == code; }; };
    auto dropRegister = [](uint8_t address) {
        return [address](const Command& c) { return c.code == 0x8B && c.data[0] == address; };
    };
    const Case cases[] = {
        {"no ping answer", 1, dropCode(7), 123, 134},
        {"no serial", 2, dropRegister(0x06), 165, 139},
        {"no firmware", 2, dropCode(0x82), 166, 139},
        {"no module map", 1, dropCode(0x86), 125, 134},
        {"no delay low", 1, dropRegister(0x00), 126, 139},
        {"no delay high", 2, dropRegister(0x01), 127, 139},
        {"no sampling low", 1, dropRegister(0x02), 128, 139},
        {"no sampling high", 1, dropRegister(0x03), 129, 139},
        {"no subsample", 1, dropRegister(0x04), 130, 139},
        {"no CAN low (DALK-B)", 1, dropRegister(0xB0), 131, 139},
        {"no CAN high (DALK-C)", 2, dropRegister(0x08), 132, 139},
        {"no clock", 1, dropCode(0x8A), 133, 134},
        {"no directory", 2, dropCode(0x85), 134, 134},
        {"no status (DALK-B)", 1, dropRegister(0xB2), 135, 139},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.mode, c.mode == 2 ? 128 : 48);
        ScriptHead(rig);
        rig.box.drop = c.drop;
        EXPECT_FALSE(rig.Read());
        EXPECT_FALSE(rig.info.complete);
        ASSERT_EQ(rig.sink.entries.size(), 1u);
        EXPECT_EQ(rig.sink.entries[0].kind, MessageKind::ERROR);
        EXPECT_EQ(rig.sink.entries[0].code, c.code);
        EXPECT_EQ(rig.sink.entries[0].stringId, c.stringId);
        EXPECT_EQ(rig.closes, 1);
        // A port read that finds nothing moves the clock on by 2000 ms, so this leaves room for
        // two full time-outs but not for three.
        EXPECT_LT(rig.clock.NowMs(), 5000);
    }

    Rig wrong(1, 48);
    toolsim::ScriptedTool other;
    other.SetReply(toolsim::Framing::Dalk, 7, {0x42});
    // A second box on the same port takes over its onWrite, so the ping now goes to a tool that
    // answers 0x42. A wrong answer gets code 124 where silence gets 123, and nothing is sent after
    // it.
    FakeToolBox box(wrong.port, other, false, false);
    EXPECT_FALSE(wrong.Read());
    ASSERT_EQ(wrong.sink.entries.size(), 1u);
    EXPECT_EQ(wrong.sink.entries[0].code, 124);
    EXPECT_EQ(wrong.sink.entries[0].stringId, 164u);
    EXPECT_EQ(box.commands.size(), 1u);
}

TEST(DalkHeadRead, LastConnectionStatusMessages) {
    struct Case {
        uint8_t status;
        uint8_t detail;
        MessageKind kind;
        int code;
        unsigned stringId;
        std::string extra;
    };
    // The status is in entry 8 and its detail in entry 9. The detail can pick the message, as with
    // status 5 and details 10 and 3, or fill its text: 0xE3 becomes a name, while 0x99 has none
    // and is shown as 153. Statuses 0x9C and 6 have no message of their own and are printed in
    // hex.
    const Case cases[] = {
        {1, 0, MessageKind::ERROR, 136, 159, ""},
        {4, 0, MessageKind::ERROR, 139, 156, ""},
        {5, 10, MessageKind::WARNING, 164, 253, ""},
        {5, 3, MessageKind::WARNING, 146, 152, ""},
        {0x81, 0xE3, MessageKind::WARNING, 141, 155, "VORN-C"},
        {0x81, 0x99, MessageKind::WARNING, 141, 155, " ID=  153"},
        {0x82, 0xE3, MessageKind::WARNING, 143, 154, "VORN-C"},
        {0x83, 200, MessageKind::WARNING, 145, 153, "65.98 V"},
        {0x84, 2, MessageKind::ERROR, 161, 250, "2"},
        {0x85, 3, MessageKind::ERROR, 162, 251, "3"},
        {0x87, 1, MessageKind::ERROR, 269, 257, "1"},
        {0x88, 0, MessageKind::ERROR, 148, 259, ""},
        {0x89, 100, MessageKind::WARNING, 149, 260, " 8.2 V \n (Batteries may be passivated)"},
        {0x9C, 0, MessageKind::WARNING, 147, 258, "9C"},
        {6, 0, MessageKind::WARNING, 147, 258, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        Rig rig(1, 48);
        ScriptHead(rig);
        rig.SetEntry(8, c.status);
        rig.SetEntry(9, c.detail);
        // The read succeeds even when the message is an error: the status tells of the last
        // connection, not of this one.
        EXPECT_TRUE(rig.Read());
        EXPECT_EQ(rig.info.lastStatus, c.status);
        ASSERT_EQ(rig.sink.entries.size(), 1u);
        EXPECT_EQ(rig.sink.entries[0].kind, c.kind);
        EXPECT_EQ(rig.sink.entries[0].code, c.code);
        EXPECT_EQ(rig.sink.entries[0].stringId, c.stringId);
        EXPECT_EQ(rig.sink.entries[0].extraText, c.extra);
    }

    // Imu and motor frequencies: 6 bits and a sign bit each around 400 Hz.
    Rig freq(2, 128);
    ScriptHead(freq);
    freq.SetEntry(8, 0x86);
    // 0x85 is the sign bit and 5 steps, 0x0A is 10 steps up. At 0.16 Hz a step that is 400 - 0.8 =
    // 399.2 and 400 + 1.6 = 401.6.
    freq.tool.SetRegister(0xF4, 0x85);
    freq.tool.SetRegister(0xF5, 0x0A);
    EXPECT_TRUE(freq.Read());
    ASSERT_EQ(freq.sink.entries.size(), 1u);
    EXPECT_EQ(freq.sink.entries[0].code, 170);
    EXPECT_EQ(freq.sink.entries[0].extraText, "Imu Frequency:399.2 Hz - Motor Frequency:401.6 Hz");

    // A detail that does not come ends the read without the report.
    struct Failing {
        uint8_t status;
        uint8_t address;
        int code;
    };
    // 0xB3 is entry 9 of the DALK-B map; 0xF4 and 0xF5 are fixed addresses outside the map.
    const Failing failing[] = {{5, 0xB3, 163},    {0x81, 0xB3, 140}, {0x82, 0xB3, 142}, {0x83, 0xB3, 144},
                               {0x87, 0xB3, 268}, {0x86, 0xF4, 171}, {0x86, 0xF5, 172}};
    for (const Failing& f : failing) {
        SCOPED_TRACE(int(f.address));
        Rig rig(1, 48);
        ScriptHead(rig);
        rig.SetEntry(8, f.status);
        rig.box.drop = [&](const Command& c) { return c.code == 0x8B && c.data[0] == f.address; };
        EXPECT_FALSE(rig.Read());
        EXPECT_FALSE(rig.info.complete);
        ASSERT_EQ(rig.sink.entries.size(), 1u);
        EXPECT_EQ(rig.sink.entries[0].code, f.code);
        EXPECT_EQ(rig.sink.entries[0].stringId, 139u);
    }
}

TEST(DalkHeadRead, JobsSamplesAndTelemetryErrors) {
    // No job: nothing allocated, no telemetry errors.
    Rig empty(1, 48);
    ScriptHead(empty);
    // Only job 0 is replaced, and job 1 keeps block 100 from ScriptHead. A count of 0 therefore
    // means that counting stops at the first entry with block 0.
    empty.tool.SetJob(0, 0, {0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(empty.Read());
    EXPECT_EQ(empty.info.jobCount, 0);
    EXPECT_EQ(empty.info.recordedJobs, "0");
    EXPECT_EQ(empty.info.allocatedSamplesText, "0");
    EXPECT_EQ(empty.info.telemetryErrors, 0.0f);
    EXPECT_NE(empty.info.reportText.find("# Jobs: 0\n"), std::string::npos);

    // Every entry of a DALK-B directory used: six jobs at most.
    Rig full(1, 48);
    ScriptHead(full);
    // Six entries of 8 bytes fill the 48. The blocks run from 10 to 60, and the last one gives 60
    // x 32 = 1920 samples.
    for (int i = 0; i < 6; ++i)
        full.tool.SetJob(i, uint16_t(10 * (i + 1)), {1, 1, 1, 1, 1, 1});
    EXPECT_TRUE(full.Read());
    EXPECT_EQ(full.info.jobCount, 6);
    EXPECT_EQ(full.info.allocatedSamples, 60 * 32);

    struct Case {
        uint16_t canErrors;
        int tools, jobSlots;
        uint8_t subsample;
        int lastBlock, perPage;
        float percent;
    };
    // The zero rows would otherwise divide by zero. The capped row comes to 60000 / (4 x 1 x 1 x
    // 32) x 1600 = 750000 before the limit, the last one to 12 / 38400 x 1600 = 0.5.
    const Case cases[] = {
        {100, 1, 1, 3, 10, 264, 0.0f},   // the head alone
        {100, 3, 4, 0, 10, 32, 0.0f},    // no subsample: no samples
        {100, 3, 4, 3, 10, 0, 0.0f},     // no record: no samples
        {60000, 3, 4, 1, 1, 32, 100.0f}, // at most 100 %
        {12, 3, 4, 3, 100, 32, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canErrors);
        EXPECT_NEAR(DalkHeadRead::TelemetryErrorPercent(c.canErrors, c.tools, c.jobSlots, c.subsample,
                                                        c.lastBlock, c.perPage),
                    c.percent, 1e-5);
    }
    // An empty record gives 0 rather than a division by zero, and that 0 in turn makes the error
    // percentage 0.
    EXPECT_EQ(DalkHeadRead::RecordsPerPage(0), 0);
    EXPECT_EQ(DalkHeadRead::RecordsPerPage(33), 32);
}

TEST(DalkHeadRead, ModuleMapSpreadsLongRecordsOverEightByteBlocks) {
    EXPECT_EQ(DalkHeadTool::ModuleMap({{0xE0, 24}, {0xD2, 5}}),
              (std::array<uint8_t, 32>{0xE0, 8, 0xE1, 8, 0xE2, 8, 0xD2, 5}));
    EXPECT_EQ(DalkHeadTool::ModuleMap({{0xE8, 16}, {0xE6, 6}, {0xE3, 24}}),
              (std::array<uint8_t, 32>{0xE8, 8, 0xE9, 8, 0xE6, 6, 0xE3, 8, 0xE4, 8, 0xE5, 8}));
    // No more than the 32-byte area holds.
    std::vector<DalkHeadTool::Module> many(10, {0xE0, 24});
    // Ten modules of three blocks need 60 bytes. Five of them fill bytes 0 to 29, so the last pair
    // is the first block of the sixth.
    std::array<uint8_t, 32> map = DalkHeadTool::ModuleMap(many);
    EXPECT_EQ(map[30], 0xE0);
    EXPECT_EQ(map[31], 8);
}
