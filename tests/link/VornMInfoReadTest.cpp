/*
 * Reads a whole simulated VORN-M through VornMInfoRead and checks the gathered VornMInfo, the
 * report, the posted messages and the order of commands. ScriptTool gives the tool its contents, a
 * test then changes or drops something, and Rig::Read runs one full read over the virtual clock.
 * The helpers for version, job directory and last status are also tested alone with tables.
 * Battery readings may be lost without ending the read, while the other exchanges dropped here end
 * it.
 */
#include "link/VornMInfoRead.h"
#include "FakePort.h"
#include "FakeToolBox.h"
#include "RecordingSink.h"
#include "VornMTool.h"
#include "link/LinkSenders.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vornminforeadtest {

namespace {

using Bytes = std::vector<uint8_t>;
using toolsim::Command;
using toolsim::VornMTool;

constexpr std::array<uint8_t, 3> kProgramVersion{3, 0, 2};

// The members are built in the order they are declared, so clock has to come before port, and port
// before box and senders. The progress callbacks capture this, so a Rig must stay where it was
// made: a copy would still report to the first one.
struct Rig {
    Rig() : box(port, tool, true, true) {
        progress.setLabel = [this](const std::string& label) { labels.push_back(label); };
        progress.close = [this] { ++closes; };
        progress.step = [this] { ++steps; };
    }
    bool Read() {
        VornMInfoRead reader(senders, port, clock, sink, progress);
        return reader.Read(kProgramVersion, &info);
    }

    VirtualClock clock;
    FakePort port{clock};
    VornMTool tool;
    FakeToolBox box;
    LinkSenders senders{port, clock, LinkSenders::Context{[] { return 3; }, [] { return false; }, {}}};
    RecordingSink sink;
    ConnectionProgress progress;
    std::vector<std::string> labels;
    int closes = 0;
    int steps = 0;
    VornMInfo info;
};

// A tool as a field engineer meets it: two jobs recorded, a healthy battery.
void ScriptTool(VornMTool& tool) {
    // The two bytes come back as serial 7 and as the text 2007: the second byte in front, then the
    // first padded to three digits.
    tool.SetSerial(0x07, 0x02);
    tool.SetFirmware(0x0105);
    tool.SetConfigWord(10, 0x1030);
    tool.SetConfigWord(32, 300);
    // Counted in minutes: 2000 times 60 is 120000 s, which loses 65536 in a 16-bit field and is
    // reported as 54464.
    tool.SetConfigWord(34, 2000);
    tool.SetConfigBytes(64, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    tool.SetConfigWord(38, 0);
    tool.SetConfigWord(40, 0);
    tool.SetClock({10, 20, 30, 15, 3, 26});
    tool.SetJob(0, 1000);
    // Of 131072 pages, a last page of 32768 makes 25.0 percent used. The remaining three quarters
    // of 17.5 hours are 13.125, shown as 13.1.
    tool.SetJob(1, 32768);
    tool.SetSupply({{20000, 1, 2, 3}, {20010, 1, 2, 3}, {19990, 1, 2, 3}});
}

} // namespace

TEST(VornMInfoRead, ReadsTheToolAndWritesTheReport) {
    Rig rig;
    ScriptTool(rig.tool);
    ASSERT_TRUE(rig.Read());
    const VornMInfo& info = rig.info;
    EXPECT_TRUE(info.connected);
    EXPECT_EQ(info.toolSerial, 7);
    EXPECT_EQ(info.serialText, "2007");
    EXPECT_EQ(info.toolFirmware, 0x0105);
    EXPECT_FALSE(info.newerProgramNeeded);
    EXPECT_EQ(info.initialDelay, 300);
    EXPECT_EQ(info.totalSamplingTime, 54464); // 120000 s kept to 16 bits
    EXPECT_EQ(info.toolClock, (std::array<uint8_t, 6>{10, 20, 30, 15, 3, 26}));
    EXPECT_EQ(info.jobDirectorySize, 150);
    EXPECT_EQ(info.jobCount, 2);
    EXPECT_EQ(info.recordedJobs, "2");
    EXPECT_EQ(info.memoryUsage, "25.0");
    EXPECT_EQ(info.memoryRemaining, "13.1");
    // Five readings, taken in turn from the three the tool gives.
    EXPECT_EQ(info.batteryReadings, 5);
    EXPECT_DOUBLE_EQ(info.batteryCount, (20000 + 20010 + 19990 + 20000 + 20010) / 5.0);
    EXPECT_EQ(info.axisRecordA, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(info.axisRecordB, (std::array<uint8_t, 8>{9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(info.reportText, "VORN-M SN: 007\nVORN-M FirmwareVersion: 261\nInitial Delay: 300\n"
                               "Total Sampling Time: 54464\n# Jobs: 2\n");
    EXPECT_TRUE(rig.sink.entries.empty());
    EXPECT_EQ(rig.labels,
              (std::vector<std::string>{"Reading Tool Information...", "Reading Job Information..."}));
    EXPECT_EQ(rig.closes, 1);
    EXPECT_EQ(rig.steps, 6 + 150);

    // The stream is stopped before anything else, then the exchanges in order.
    ASSERT_GE(rig.port.writes.size(), 3u);
    EXPECT_EQ(rig.port.writes[0], (Bytes{0xFF, 0x33, 0xCC}));
    std::vector<uint8_t> codes;
    for (const Command& c : rig.box.commands)
        codes.push_back(c.code);
    // Repeated codes are told apart by position: the first three 0xA1 fetch words 10, 32 and 34,
    // the five 0x31 are the battery readings, and the last three 0xA1 fetch the axis records at 64
    // and then the status words 38 and 40.
    EXPECT_EQ(codes, (std::vector<uint8_t>{7, 0xF2, 0xF3, 0xA1, 0xA1, 0xA1, 0x36, 0x70, 0x31, 0x31, 0x31,
                                           0x31, 0x31, 0xA1, 0xA1, 0xA1}));
    EXPECT_EQ(rig.box.commands[13].data, (Bytes{64, 0, 16}));
}

// Each row silences one command and checks that the read stops right there. The command count
// includes the one left unanswered, so a lost clock gives 7. The count jumps from 8 to 14 because
// the five battery readings in between cannot fail the read.
TEST(VornMInfoRead, ExchangeFailuresEndTheReadWithTheirMessage) {
    struct Case {
        const char* what;
        std::function<bool(const Command&)> drop;
        int code;
        unsigned stringId;
        // False for the steps after the directory, when the window is already closed. The close
        // count must be 1 either way, so a failure there may not close it a second time.
        bool progressClosed;
        size_t commands;
    };
    // The inner lambda takes code by copy, since it is called after the outer one has returned.
    auto dropCode = [](uint8_t code) { return [code](const Command& c) { return c.code == code; }; };
    // The code is tested before data[0], so the address is looked up only in a configuration read
    // and not in a command that may carry no data.
    auto dropConfig = [](uint8_t address) {
        return [address](const Command& c) { return c.code == 0xA1 && c.data[0] == address; };
    };
    const Case cases[] = {
        {"no ping answer", dropCode(7), 103, 134, true, 1},
        {"no serial", dropCode(0xF2), 165, 139, true, 2},
        {"no firmware", dropCode(0xF3), 166, 139, true, 3},
        {"no version word", dropConfig(10), 126, 139, true, 4},
        {"no initial delay", dropConfig(32), 126, 139, true, 5},
        {"no sampling time", dropConfig(34), 126, 139, true, 6},
        {"no clock", dropCode(0x36), 126, 139, true, 7},
        {"no directory", dropCode(0x70), 134, 134, true, 8},
        {"no axis records", dropConfig(64), 126, 139, false, 14},
        {"no status", dropConfig(38), 126, 139, false, 15},
        {"no status detail", dropConfig(40), 126, 139, false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ScriptTool(rig.tool);
        rig.box.drop = c.drop;
        EXPECT_FALSE(rig.Read());
        EXPECT_FALSE(rig.info.connected);
        ASSERT_EQ(rig.sink.entries.size(), 1u);
        EXPECT_EQ(rig.sink.entries[0].code, c.code);
        EXPECT_EQ(rig.sink.entries[0].kind, MessageKind::ERROR);
        EXPECT_EQ(rig.sink.entries[0].stringId, c.stringId);
        EXPECT_EQ(rig.closes, 1);
        if (!c.progressClosed) { // closed already, after the directory
            EXPECT_EQ(rig.labels.size(), 2u);
        }
        EXPECT_EQ(rig.box.commands.size(), c.commands);
        // A silent tool costs a few read time-outs, never a hang.
        EXPECT_LT(rig.clock.NowMs(), 8000);
    }
}

TEST(VornMInfoRead, AnythingButTheToolsPingAnswerIsNoVornM) {
    Rig rig;
    toolsim::ScriptedTool other;
    other.SetReply(toolsim::Framing::Vorn, 7, {0x55});
    // A second box on the same port, so that other answers in place of the rig's own tool. The
    // ping is the one command it sees.
    FakeToolBox box(rig.port, other, true, true);
    EXPECT_FALSE(rig.Read());
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.sink.entries[0].code, 105);
    EXPECT_EQ(rig.sink.entries[0].stringId, 279u);
    EXPECT_EQ(box.commands.size(), 1u);
}

TEST(VornMInfoRead, BatteryIsTheMeanOfTheReadingsThatCame) {
    struct Case {
        std::vector<int> dropped; // which of the five readings are lost
        int readings;
        double count;
    };
    // Losing readings 1 and 3 leaves three of 20000, whose mean is still 20000; dividing by five
    // would give 12000. With all five lost the count is 0 and the read still succeeds.
    const Case cases[] = {{{}, 5, 20000.0}, {{1, 3}, 3, 20000.0}, {{0, 1, 2, 3, 4}, 0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readings);
        Rig rig;
        ScriptTool(rig.tool);
        rig.tool.SetSupply({{20000, 0, 0, 0}});
        int seen = 0;
        rig.box.drop = [&](const Command& command) {
            // Other commands pass without being counted, so index is the number of the battery
            // reading and not of the command.
            if (command.code != 0x31)
                return false;
            int index = seen++;
            return std::find(c.dropped.begin(), c.dropped.end(), index) != c.dropped.end();
        };
        EXPECT_TRUE(rig.Read());
        EXPECT_EQ(rig.info.batteryReadings, c.readings);
        EXPECT_DOUBLE_EQ(rig.info.batteryCount, c.count);
        EXPECT_TRUE(rig.sink.entries.empty());
    }
}

TEST(VornMInfoRead, VersionRequirementWarnsOnlyWhenTheProgramIsOlder) {
    struct Case {
        uint16_t word;
        bool newer;
        std::array<int, 3> needed;
    };
    // The low byte holds the first two numbers and the top hex digit the third: 0x3031 is 3.1.3.
    // The first number weighs most, so 0x0040, or 4.0.0, is newer than 3.0.2 although its last
    // number is smaller. An equal version, 0x2030, needs nothing, and 0xFFFF stands for no
    // requirement.
    const Case cases[] = {
        {0xFFFF, false, {0, 0, 0}}, {0x1030, false, {3, 0, 1}}, {0x2030, false, {3, 0, 2}},
        {0x3031, true, {3, 1, 3}},  {0x3030, true, {3, 0, 3}},  {0x0040, true, {4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::array<int, 3> needed{};
        EXPECT_EQ(VornMInfoRead::NeedsNewerProgram(c.word, kProgramVersion, &needed), c.newer);
        if (c.word != 0xFFFF) {
            EXPECT_EQ(needed, c.needed);
        }
    }

    Rig rig;
    ScriptTool(rig.tool);
    rig.tool.SetConfigWord(10, 0x3031);
    EXPECT_TRUE(rig.Read());
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    const RecordingSink::Entry& e = rig.sink.entries[0];
    EXPECT_EQ(e.code, 723);
    EXPECT_EQ(e.kind, MessageKind::WARNING);
    EXPECT_EQ(e.stringId, 297u);
    EXPECT_EQ(e.extraText, "\n(At least Version 3.1.3)");
    EXPECT_TRUE(e.toWindow && e.toLog && e.showBox);
    EXPECT_EQ(e.caption, "Message");
}

TEST(VornMInfoRead, JobDirectoryGivesJobsAndMemoryUse) {
    struct Case {
        std::vector<uint32_t> lastPages;
        int jobs;
        const char* usage;
        const char* remaining;
    };
    // The last job's page over 131072 gives the use: in the bottom row 65536 makes 50.0 percent,
    // and half of 17.5 hours is 8.75, shown as 8.8. With no job the use is 0.
    const Case cases[] = {
        {{}, 0, "0.0", "17.5"},
        {{131072}, 1, "100.0", "0.0"},
        // A page past the memory's end is a damaged entry: never more than full.
        {{0xFFFFFE}, 1, "100.0", "0.0"},
        {{10, 20, 30, 40, 50, 60, 70, 80, 90, 65536}, 10, "50.0", "8.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobs);
        std::array<uint8_t, VornMInfo::kJobDirectoryBytes> directory;
        // Entries left at 0xFF count as unused, so the number of jobs is the number of entries
        // overwritten below.
        directory.fill(0xFF);
        for (size_t i = 0; i < c.lastPages.size(); ++i) {
            uint8_t* entry = directory.data() + i * VornMInfo::kJobEntryBytes;
            std::fill(entry, entry + VornMInfo::kJobEntryBytes, 0);
            // The page number goes in low byte first over three bytes, so 65536 becomes 0, 0, 1.
            entry[0] = uint8_t(c.lastPages[i]);
            entry[1] = uint8_t(c.lastPages[i] >> 8);
            entry[2] = uint8_t(c.lastPages[i] >> 16);
        }
        const int jobs = VornMInfoRead::CountJobs(directory);
        EXPECT_EQ(jobs, c.jobs);
        const float used = VornMInfoRead::UsedFraction(directory, jobs);
        EXPECT_EQ(numbers::Format("%0.1f", double(used * 100.0f)), c.usage);
        EXPECT_EQ(numbers::Format("%0.1f", double((1.0f - used) * VornMInfoRead::kMemoryHours)), c.remaining);
    }
}

TEST(VornMInfoRead, LastConnectionStatusMessages) {
    struct Case {
        uint16_t status;
        uint16_t detail;
        MessageKind kind;
        int code;
        unsigned stringId;
        const char* extra;
    };
    // Statuses 4, 5 and 6 share code 139 and differ only in the string id. Statuses 133 to 135 add
    // the detail in decimal, so 12 stays 12, while an unlisted status becomes a warning with the
    // status itself in upper-case hex, 0x1A2B as 1A2B.
    const Case cases[] = {
        {1, 0, MessageKind::ERROR, 136, 159, ""},    {2, 0, MessageKind::ERROR, 137, 158, ""},
        {3, 0, MessageKind::ERROR, 138, 157, ""},    {4, 0, MessageKind::ERROR, 139, 156, ""},
        {5, 0, MessageKind::ERROR, 139, 281, ""},    {6, 0, MessageKind::ERROR, 139, 280, ""},
        {133, 7, MessageKind::ERROR, 162, 283, "7"}, {134, 12, MessageKind::ERROR, 161, 250, "12"},
        {135, 3, MessageKind::ERROR, 269, 284, "3"}, {136, 0, MessageKind::ERROR, 148, 282, ""},
        {9, 0, MessageKind::WARNING, 147, 258, "9"}, {0x1A2B, 0, MessageKind::WARNING, 147, 258, "1A2B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        RecordingSink sink;
        VornMInfoRead::PostLastStatus(sink, c.status, c.detail);
        ASSERT_EQ(sink.entries.size(), 1u);
        EXPECT_EQ(sink.entries[0].kind, c.kind);
        EXPECT_EQ(sink.entries[0].code, c.code);
        EXPECT_EQ(sink.entries[0].stringId, c.stringId);
        EXPECT_EQ(sink.entries[0].extraText, c.extra);
        EXPECT_TRUE(sink.entries[0].toWindow && sink.entries[0].toLog);
    }
    RecordingSink none;
    // Status 0 posts nothing, and the detail is then ignored, even when it is 55.
    VornMInfoRead::PostLastStatus(none, 0, 55);
    EXPECT_TRUE(none.entries.empty());

    // The status goes on to the end of the read: it does not stop it.
    Rig rig;
    ScriptTool(rig.tool);
    rig.tool.SetConfigWord(38, 134);
    rig.tool.SetConfigWord(40, 2);
    EXPECT_TRUE(rig.Read());
    EXPECT_TRUE(rig.info.connected);
    EXPECT_EQ(rig.info.lastStatus, 134);
    EXPECT_EQ(rig.info.statusDetail, 2);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.sink.entries[0].code, 161);
}

} // namespace vornminforeadtest
