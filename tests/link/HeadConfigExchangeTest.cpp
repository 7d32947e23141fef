/*
 * Runs HeadConfigExchange against a simulated DALK head and checks the exact frames of Read, Send
 * and Synchronize, the settings and report they leave, and the messages they post. A Rig joins a
 * StubHost, which has the port, clock, sink and session values, to a FakeToolBox and a
 * DalkHeadTool. Tests script the head or fill in ProgramSettings, run one exchange, and compare
 * the commands the box recorded with lists built by ReadFrames or SendFrames. Later tests break
 * one step at a time and, last, drive the same exchange through CProgramDlg.
 */
#include "toolmodel/HeadConfigExchange.h"

#include "../toolmodel/ProgramTestSupport.h"
#include "../toolmodel/ToolStringTestSupport.h"
#include "DalkHeadTool.h"
#include "FakeToolBox.h"
#include "platform/TaggedSections.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramDlg.h"
#include "toolmodel/xTOOL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace headconfigexchangetest {

namespace {

using Bytes = std::vector<uint8_t>;
using programtest::StubHost;
using toolsim::DalkHeadTool;

// One exchange as the head took it.
struct Frame {
    // Holds the command code and its data without the framing, so expected lists can be written by
    // hand and compared as whole vectors.
    uint8_t code;
    Bytes data;
    bool operator==(const Frame&) const = default;
};

// GoogleTest finds this overload by argument lookup and uses it when a comparison fails, so a
// frame shows as its code and bytes in hex.
void PrintTo(const Frame& f, std::ostream* os) {
    *os << std::hex << "{0x" << int(f.code) << ":";
    for (uint8_t b : f.data)
        *os << " " << int(b);
    *os << "}";
}

// A read carries one byte, the register address.
constexpr uint8_t kRead = 0x8B;
// A write carries two bytes, the register address and the new value.
constexpr uint8_t kWrite = 0x1C;

// A DALK head behind a DALK-B (mode 1) or DALK-C box (mode 2, echoing, head
// firmware 0x21) on the fake port, in virtual time.
struct Rig {
    // The host is declared first because the box hooks into its port. In mode 2 the firmware is
    // set twice, once as what the session knows and once as what the head would answer; the two
    // must agree.
    explicit Rig(int mode)
        : host("/nonexistent", mode), head(mode == 2 ? 112 : 48), box(host.port, head, false, mode == 2) {
        if (mode == 2) {
            host.firmware = 0x21;
            head.SetFirmware(0x21);
        }
    }
    // Turns a map index into the register address of the current box. Going through the host's map
    // keeps the scripts and expected frames the same for both modes.
    uint8_t Cell(int index) const { return host.addressMap[size_t(index)]; }
    void SetCell(int index, uint8_t value) { head.SetRegister(Cell(index), value); }
    // Lists the commands in the order the box received them, including those the head left
    // unanswered.
    std::vector<Frame> Frames() const {
        std::vector<Frame> frames;
        for (const toolsim::Command& c : box.commands)
            frames.push_back({c.code, c.data});
        return frames;
    }
    // A head programmed for a run: VORN-C and FENQ below it.
    void ScriptHead() {
        head.SetModules({{0xE3, 24}, {0xD2, 5}});
        SetCell(0, 0x02);
        // The registers hold 0x0102 = 258, one minute less than the delay in the settings: 258 +
        // 60 = 318.
        SetCell(1, 0x01); // 318 s
        // This is a code, not the index the settings use: 15 belongs to index 3, and index 0 to
        // code 1.
        SetCell(4, 15);
        SetCell(2, 0x10);
        SetCell(3, 0x0E); // 3600 s
        SetCell(10, 0xA5);
        // Three bits of the error flags, 0x10, 0x02 and 0x01. They come back as the three ignore
        // settings being true.
        SetCell(11, 0x13);
        head.SetRegister(0xF6, 0x33);
        const uint8_t params[7] = {20, 20, 0, 0, 150, 0, 0};
        for (int i = 0; i < 7; ++i)
            head.SetRegister(HeadConfigExchange::kDalkRegAddresses[size_t(i)], params[i]);
        // The order is hour, minute, second, day, month and year, read back as 14:05:09
        // 15/12/2026.
        head.SetClock({14, 5, 9, 15, 12, 26});
    }
    // These settings describe the same run as ScriptHead, so sending them must write the register
    // values that ScriptHead sets by hand, apart from the error flags and map cell 10.
    ProgramSettings Programmed() const {
        ProgramSettings s;
        s.SetOpeningDefaults();
        s.m_initialDelaySec = 318;
        s.m_subsampleIndex = 3;
        s.m_totalSamplingHours = 1.0;
        s.m_toolStringList = {"DALK", "VORN-C", "FENQ"};
        s.m_vornCInString = true;
        s.m_ignoreLowHeadVoltage = s.m_ignoreRtcError = s.m_ignoreHeadVoltageDrift = true;
        s.m_errorDisableFlags = 0x40; // a bit the boxes do not own is carried through
        s.m_vornCErrorFlags = 0x33;
        return s;
    }

    StubHost host;
    DalkHeadTool head;
    FakeToolBox box;
};

// The order of the list is part of the check. A DALK-C head is also asked for its tool command,
// with 0x95, and a VORN-C in the string adds its error flags at 0xF6 and then seven parameters.
std::vector<Frame> ReadFrames(const Rig& rig, bool dalkC, bool vornC) {
    std::vector<Frame> f = {{kRead, {rig.Cell(0)}},
                            {kRead, {rig.Cell(1)}},
                            {kRead, {rig.Cell(4)}},
                            {kRead, {rig.Cell(2)}},
                            {kRead, {rig.Cell(3)}},
                            {0x86, {}},
                            {0x8A, {}}};
    if (dalkC)
        f.push_back({0x95, {}});
    f.push_back({kRead, {rig.Cell(10)}});
    f.push_back({kRead, {rig.Cell(11)}});
    if (vornC) {
        f.push_back({kRead, {0xF6}});
        // The parameter registers are not in ascending order, so the sequence has to be spelled
        // out.
        for (uint8_t cell : {0xF0, 0xF1, 0xF8, 0xF9, 0xF2, 0xF3, 0xFA})
            f.push_back({kRead, {cell}});
    }
    return f;
}

TEST(HeadConfigExchange, ReadTakesTheHeadsConfigurationWithItsFramesAndReport) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Rig rig(mode);
        rig.ScriptHead();
        const Bytes frame{2, 0xE8, 1};
        // The DALK-C head keeps a tool command; written here the way Send does.
        rig.head.Answer({toolsim::Framing::Dalk, 0x23, {2, 0xE8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
        std::vector<std::string> reconciled;
        // The second callback gets the module names found in the head, without the head itself.
        HeadConfigExchange exchange(rig.host,
                                    {{}, [&](const std::vector<std::string>& names) { reconciled = names; }});
        ProgramSettings s;
        s.SetOpeningDefaults();

        ASSERT_TRUE(exchange.Read(s));
        // The tool command above was given straight to the head and never passed the box, so it
        // does not show up among these frames.
        EXPECT_EQ(rig.Frames(), ReadFrames(rig, mode == 2, true));
        EXPECT_EQ(s.m_initialDelaySec, 318u);
        EXPECT_EQ(rig.host.initialDelay, 318);
        EXPECT_EQ(s.m_subsampleIndex, 3);
        EXPECT_EQ(rig.host.subsampleCode, 15);
        EXPECT_EQ(s.m_totalSamplingSec, 3600u);
        EXPECT_DOUBLE_EQ(s.m_totalSamplingHours, 1.0);
        // The settings list the head first, while the host's string tools further down have it
        // last, at index 2 of 3.
        EXPECT_EQ(s.m_toolStringList, (std::vector<std::string>{"DALK", "VORN-C", "FENQ"}));
        EXPECT_EQ(reconciled, (std::vector<std::string>{"VORN-C", "FENQ"}));
        EXPECT_TRUE(s.m_vornCInString);
        EXPECT_EQ(s.m_timeText, "Time: 14:05:09  15/12/2026 ");
        EXPECT_EQ(s.m_errorDisableFlags, 0x13);
        EXPECT_TRUE(s.m_ignoreLowHeadVoltage && s.m_ignoreRtcError && s.m_ignoreHeadVoltageDrift);
        EXPECT_EQ(s.m_vornCErrorFlags, 0x33);
        EXPECT_EQ(s.m_vornCParams, (std::array<uint8_t, 7>{20, 20, 0, 0, 150, 0, 0}));
        ASSERT_EQ(rig.host.tools.m_stringToolCount, 3);
        EXPECT_EQ(rig.host.tools.m_stringTools[2]->m_name, "DALK");

        // The report prints register values in decimal: 0x13 is 19, 0x33 is 51 and 0xE8 is 232.
        // The command table line goes between the time and the error flags, and only in mode 2.
        std::string report = "Initial Delay: 318\nSubsample: 15\nTotal Sampling Time: 3600\n"
                             "ToolString: DALK - VORN-C - FENQ\nTime: 14:05:09  15/12/2026 \n";
        if (mode == 2) {
            report += "Command Table: 2 232 1 0 0 0 0 0 0 0 0 0 0 0 0 0 \n";
            EXPECT_EQ(s.m_commandFrame[1], 0xE8);
        }
        report += "Disable Error Flags: 19\nVORN-C Disable Error Flags: 51\nVorn-C Parameters:  20  20  0  0 "
                  " 150  0 "
                  " 0 \n";
        EXPECT_EQ(exchange.Report(), report);

        const auto& posted = rig.host.sink.entries;
        // The first entry is a warning and does not stop the read. The second carries the whole
        // report and goes to the log alone, with no window text or box.
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(posted[0].code, 208);
        EXPECT_EQ(posted[0].kind, MessageKind::WARNING);
        EXPECT_EQ(posted[1].code, 210);
        EXPECT_EQ(posted[1].stringId, kConfigurationRead);
        EXPECT_EQ(posted[1].extra, report);
        EXPECT_FALSE(posted[1].toWindow || posted[1].showBox);
        EXPECT_TRUE(posted[1].toLog);
    }
}

TEST(HeadConfigExchange, ReadClampsRegisterSumsAndKeepsTheSubsampleForAnUnknownCode) {
    Rig rig(1);
    rig.SetCell(0, 0xFF);
    rig.SetCell(1, 0xFF);
    rig.SetCell(4, 7);
    // 0xF0 + 0xFF x 256 = 65520 seconds, which is exactly 18.2 hours.
    rig.SetCell(2, 0xF0);
    rig.SetCell(3, 0xFF);
    HeadConfigExchange exchange(rig.host);
    ProgramSettings s;
    s.SetOpeningDefaults();
    s.m_subsampleIndex = 4;
    ASSERT_TRUE(exchange.Read(s));
    // 255 + 60 + 255 x 256 does not fit the 16-bit setting.
    EXPECT_EQ(s.m_initialDelaySec, 65535u);
    EXPECT_EQ(rig.host.initialDelay, 65535);
    // Code 7 belongs to no index, so the setting keeps its old 4, while the host and the report
    // still show the raw 7.
    EXPECT_EQ(s.m_subsampleIndex, 4);
    EXPECT_EQ(rig.host.subsampleCode, 7);
    EXPECT_NE(exchange.Report().find("Subsample: 7\n"), std::string::npos);
    EXPECT_DOUBLE_EQ(s.m_totalSamplingHours, 18.2);
    EXPECT_EQ(s.m_toolStringList, std::vector<std::string>{"DALK"});
    EXPECT_FALSE(s.m_vornCInString);
}

TEST(HeadConfigExchange, ReadStopsAtABadModuleMapBeforeTheSessionIsTouched) {
    Rig rig(1);
    // No module has address 0x10, so the map cannot be turned into a tool string.
    rig.head.SetModules({{0x10, 8}});
    bool reconciled = false;
    HeadConfigExchange exchange(rig.host, {{}, [&](const std::vector<std::string>&) { reconciled = true; }});
    ProgramSettings s;
    s.m_toolStringList = {"DALK", "HURB"};
    EXPECT_FALSE(exchange.Read(s));
    EXPECT_FALSE(reconciled);
    // The module map is the last thing asked: the clock and the registers after it are never
    // requested, and the tool string in the settings stays as it was.
    EXPECT_EQ(rig.Frames().back().code, 0x86);
    EXPECT_EQ(s.m_toolStringList, (std::vector<std::string>{"DALK", "HURB"}));
    EXPECT_EQ(rig.host.sink.Codes(), std::vector<int>{CTOOLS::MapUnknownModule});
}

// Builds the frames for a delay of 318 s and a sampling time of 3600 s. The delay goes out one
// minute short, 318 - 60 = 258 = 0x0102, low byte first, and the sampling time as 0x0E10.
std::vector<Frame> SendFrames(const Rig& rig, const Bytes& map, const Bytes& addresses, uint8_t subsample,
                              uint8_t flags, const std::optional<Bytes>& command, bool vornC) {
    std::vector<Frame> f = {{kWrite, {rig.Cell(0), 0x02}},      {kWrite, {rig.Cell(1), 0x01}},
                            {kWrite, {rig.Cell(4), subsample}}, {kWrite, {rig.Cell(2), 0x10}},
                            {kWrite, {rig.Cell(3), 0x0E}},      {0x18, map}};
    // The tool command goes between the module map and the address list, and is left out when the
    // test passes none.
    if (command)
        f.push_back({0x23, *command});
    // Everything from here on goes to either head. Map cells 10, 8 and 9 are written as 0 before
    // commands 0x09 and 0x03, and the error flags follow once those are acknowledged.
    f.insert(f.end(), {{0x17, addresses},
                       {0x1B, {}},
                       {kWrite, {rig.Cell(10), 0}},
                       {kWrite, {rig.Cell(8), 0}},
                       {kWrite, {rig.Cell(9), 0}},
                       {0x09, {}},
                       {0x03, {}},
                       {kWrite, {rig.Cell(11), flags}}});
    if (vornC) {
        const uint8_t p[7] = {20, 20, 0, 0, 150, 0, 0};
        for (int i = 0; i < 7; ++i)
            f.push_back({kWrite, {HeadConfigExchange::kDalkRegAddresses[size_t(i)], p[i]}});
        // On sending, the VORN-C error flags come after the seven parameters; on reading they come
        // before them.
        f.push_back({kWrite, {0xF6, 0x33}});
    }
    return f;
}

TEST(HeadConfigExchange, SendProgramsTheDalkBHeadAndReportsWhatItWrote) {
    Rig rig(1);
    HeadConfigExchange exchange(rig.host);
    ProgramSettings s = rig.Programmed();
    ASSERT_TRUE(exchange.Send(s));

    // The map splits 24 bytes at 0xE3 into blocks at 0xE3, 0xE4 and 0xE5. The address list has one
    // entry per block too, but repeats the address of the module the block belongs to: 0xE3 three
    // times, then 0xD2.
    EXPECT_EQ(rig.Frames(), SendFrames(rig, {0xE3, 8, 0xE4, 8, 0xE5, 8, 0xD2, 5}, {0xE3, 0xE3, 0xE3, 0xD2},
                                       15, 0x53, std::nullopt, true));
    EXPECT_EQ(exchange.Report(),
              "Initial Delay: 318\nSubsample: 15\nTotal Sampling Time: 3600\n"
              "ToolString: DALK - VORN-C - FENQ\nError Disable Flag: 83\n"
              "VORN-C Parameters:  20  20  0  0  150  0  0 \nVorn-C Disable Errors Flag: 51\n");
    EXPECT_EQ(s.m_totalSamplingSec, 3600u);
    // The three ignore settings give 0x13, and the 0x40 that was there before stays: 0x53, or 83
    // in the report.
    EXPECT_EQ(s.m_errorDisableFlags, 0x53);
    const auto& posted = rig.host.sink.entries;
    ASSERT_EQ(posted.size(), 2u);
    // The result is posted twice: once as a box for the user, once with the report attached.
    EXPECT_EQ(posted[0].code, 241);
    EXPECT_TRUE(posted[0].showBox && posted[0].toLog);
    EXPECT_EQ(posted[1].code, 0);
    EXPECT_EQ(posted[1].stringId, kConfigurationWrite);
    EXPECT_EQ(posted[1].extra, exchange.Report());

    // What the head now holds reads back as what was programmed.
    rig.box.commands.clear();
    rig.host.sink.entries.clear();
    // Starts from the opening defaults, so the values checked below can only have come from the
    // head.
    ProgramSettings back;
    back.SetOpeningDefaults();
    ASSERT_TRUE(exchange.Read(back));
    EXPECT_EQ(back.m_initialDelaySec, 318u);
    EXPECT_EQ(back.m_subsampleIndex, 3);
    EXPECT_EQ(back.m_totalSamplingSec, 3600u);
    EXPECT_EQ(back.m_toolStringList, s.m_toolStringList);
    EXPECT_EQ(back.m_errorDisableFlags, 0x53);
    EXPECT_EQ(back.m_vornCParams, s.m_vornCParams);
    EXPECT_EQ(back.m_vornCErrorFlags, 0x33);
}

TEST(HeadConfigExchange, SendToADalkCHeadConfirmsAndWritesTheToolCommand) {
    Rig rig(2);
    // A HURB below the head, its gain command programmed.
    CTOOLS decoder;
    // A separate tool set encodes the command, so the host's own tools are left for the exchange
    // to use.
    decoder.CreateTools();
    ProgramSettings s = rig.Programmed();
    s.m_toolStringList = {"DALK", "HURB"};
    s.m_vornCInString = false;
    s.m_subsampleIndex = 0;
    // The call returns 3, and the frame starts with the three bytes 2, 0xE8 and 2, the last being
    // the argument. The rest of the 16 bytes stays zero.
    ASSERT_EQ(decoder.m_toolByType[TOOL_HURB]->EncodeCommand(0, "2", s.m_commandFrame.data()), 3);
    HeadConfigExchange exchange(rig.host);
    ASSERT_TRUE(exchange.Send(s));

    const Bytes command(s.m_commandFrame.begin(), s.m_commandFrame.end());
    EXPECT_EQ(rig.Frames(), SendFrames(rig, {0xE8, 8, 0xE9, 8}, {0xE8, 0xE8}, 1, 0x53, command, false));
    // The question names the command about to be programmed, looked up from the address and index
    // in the frame. The test sets no answer for it, and the send goes on.
    const auto* question = rig.host.sink.Find(264, MessageKind::QUESTION);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->extra, rig.host.tools.m_toolByType[TOOL_HURB]->m_commandNames[0]);
    EXPECT_EQ(question->caption, "Warning");
    EXPECT_NE(exchange.Report().find("Command Table: 2 232 2 0 0 0 0 0 0 0 0 0 0 0 0 0 \n"),
              std::string::npos);
    // Asks the head itself, which shows that the argument arrived and not merely that a frame was
    // sent.
    EXPECT_EQ(rig.head.CommandFrame()[2], 2);
}

TEST(HeadConfigExchange, SendAsksBeforeErasingRecordedDataAndClearsNoMoreThanTheDirectory) {
    Rig rig(1);
    // A box's directory block (one byte) always fits the directory, whose
    // bytes past the block must stay.
    rig.host.jobDirectory.fill(0x11);
    rig.host.transferBlockSize = 64;
    HeadConfigExchange exchange(rig.host);
    ProgramSettings s = rig.Programmed();
    // An answer of 0 refuses. The send then fails without one command reaching the box.
    rig.host.sink.answers[211] = 0;
    EXPECT_FALSE(exchange.Send(s));
    EXPECT_TRUE(rig.box.commands.empty());

    rig.host.sink.answers[211] = 1;
    ASSERT_TRUE(exchange.Send(s));
    // After consent only the first transferBlockSize bytes, 64 here, are cleared. Byte 64 is the
    // first one past the block and must keep its 0x11.
    EXPECT_EQ(Bytes(rig.host.jobDirectory.begin(), rig.host.jobDirectory.begin() + 64), Bytes(64, 0));
    EXPECT_EQ(rig.host.jobDirectory[64], 0x11);
}

TEST(HeadConfigExchange, SendOffersTheFastestSubsampleWithAHurbAndNamesAnUnknownCommand) {
    Rig rig(1);
    HeadConfigExchange exchange(rig.host);
    ProgramSettings s = rig.Programmed();
    s.m_toolStringList = {"DALK", "HURB"};
    s.m_vornCInString = false;
    // A command for an address no module has.
    s.m_commandFrame = {2, 0x33, 9};
    // Refusing the question ends the send before any frame, yet the subsample index has already
    // moved from 3 to 0, the fastest.
    rig.host.sink.answers[264] = 0;
    EXPECT_FALSE(exchange.Send(s));
    EXPECT_EQ(s.m_subsampleIndex, 0);
    const auto* question = rig.host.sink.Find(264, MessageKind::QUESTION);
    ASSERT_NE(question, nullptr);
    // 0x33 is 51 in decimal. With no module to name, the question falls back to the address.
    EXPECT_EQ(question->extra, "Unknown command (module address 51)");
    EXPECT_TRUE(rig.box.commands.empty());

    // A command index the module does not have.
    s.m_commandFrame = {2, 0xE8, 9};
    rig.host.sink.entries.clear();
    EXPECT_FALSE(exchange.Send(s));
    EXPECT_EQ(rig.host.sink.Find(264, MessageKind::QUESTION)->extra, "Unknown command (module address 232)");
}

// Each row breaks one limit in settings that would otherwise go through. The delay must be at
// least 60 s because a minute is taken off before it is written, and both times have to fit 16
// bits, at most 65535.
TEST(HeadConfigExchange, SendRefusesWhatTheHeadCannotTakeBeforeWritingAnything) {
    struct Case {
        const char* what;
        std::function<void(ProgramSettings&)> change;
    };
    const Case cases[] = {
        {"delay below a minute", [](ProgramSettings& s) { s.m_initialDelaySec = 30; }},
        {"delay past 16 bits", [](ProgramSettings& s) { s.m_initialDelaySec = 70000; }},
        {"no subsample", [](ProgramSettings& s) { s.m_subsampleIndex = -1; }},
        {"sampling past 16 bits", [](ProgramSettings& s) { s.m_totalSamplingHours = 70000.0 / 3600.0; }},
        {"15 map blocks",
         [](ProgramSettings& s) {
             // Four VORN-C of 3 blocks, a HURB of 2 and a FENQ of 1 make 15 blocks, one more than
             // the head takes.
             s.m_toolStringList = {"DALK", "VORN-C", "VORN-C", "VORN-C", "VORN-C", "HURB", "FENQ"};
         }},
        {"9 modules below the head",
         [](ProgramSettings& s) {
             // Nine FENQ need only nine blocks, so this row meets the limit on modules and not the
             // one on blocks.
             s.m_toolStringList = {"DALK", "FENQ", "FENQ", "FENQ", "FENQ",
                                   "FENQ", "FENQ", "FENQ", "FENQ", "FENQ"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(1);
        // The directory is filled as if jobs had been recorded. One entry is expected, and it is
        // an error, so the settings are refused before the question about erasing is asked.
        std::fill_n(rig.host.jobDirectory.begin(), 64, 0x11);
        HeadConfigExchange exchange(rig.host);
        ProgramSettings s = rig.Programmed();
        c.change(s);
        EXPECT_FALSE(exchange.Send(s));
        EXPECT_TRUE(rig.box.commands.empty());
        ASSERT_EQ(rig.host.sink.entries.size(), 1u);
        EXPECT_EQ(rig.host.sink.entries[0].kind, MessageKind::ERROR);
    }
    // Fourteen blocks go.
    Rig rig(1);
    HeadConfigExchange exchange(rig.host);
    ProgramSettings s = rig.Programmed();
    s.m_toolStringList = {"DALK", "VORN-C", "VORN-C", "VORN-C", "VORN-C", "HURB"};
    EXPECT_TRUE(exchange.Send(s));
    // 4 x 3 + 2 = 14 blocks take 28 bytes. Byte 27 is the length of the last one, so a map cut
    // short would fail here.
    EXPECT_EQ(rig.head.WrittenModuleMap()->at(27), 8);
}

TEST(HeadConfigExchange, SynchronizeSetsTheHeadClockToLocalTimeAndReadsItBack) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Rig rig(mode);
        HeadConfigExchange exchange(rig.host);
        ProgramSettings s;
        ASSERT_TRUE(exchange.Synchronize(s));
        // The head's clock is not scripted in this test, so the time text below can only be right
        // if the write of 0x1A took effect before the clock was read.
        EXPECT_EQ(rig.Frames(), (std::vector<Frame>{{0x1A, {14, 5, 9, 15, 12, 26}}, {0x8A, {}}, {0x8A, {}}}));
        EXPECT_EQ(s.m_timeText, "Time: 14:05:09  15/12/2026 ");
        EXPECT_EQ(rig.host.sink.Codes(), std::vector<int>{244});
        EXPECT_TRUE(rig.host.sink.entries[0].showBox);
    }
}

// Every failure of the three exchanges: a head that stays silent, or answers
// wrongly, at that step. The run stops there with its code.
TEST(HeadConfigExchange, EachStepsFailureIsPostedWithItsCodeAndEndsTheRun) {
    enum class Op { Read, Send, Sync };
    struct Case {
        Op op;
        int mode;
        uint8_t command;
        int cell; // -1: any; else a map index (0..12) or, above 0xEF, the cell itself
        // False leaves the command unanswered, true gives an answer the exchange does not accept.
        // The two have separate codes and texts for the same write.
        bool wrong;
        int code;
        unsigned stringId;
    };
    // The rows follow the order of the frames in each exchange. Most steps of Send appear twice,
    // such as 213 for silence and 214 for a wrong answer at map cell 0. Some rows use mode 2, and
    // those for 0x95 and 0x23 need it, as only a DALK-C head is sent these commands.
    const Case cases[] = {
        {Op::Read, 1, kRead, 0, false, 201, kNoReplyFromInterface},
        {Op::Read, 1, kRead, 1, false, 202, kNoReplyFromInterface},
        {Op::Read, 2, kRead, 4, false, 203, kNoReplyFromInterface},
        {Op::Read, 1, kRead, 2, false, 204, kNoReplyFromInterface},
        {Op::Read, 1, kRead, 3, false, 205, kNoReplyFromInterface},
        {Op::Read, 2, 0x86, -1, false, 206, kReplyTimeout},
        {Op::Read, 1, 0x8A, -1, false, 456, kReplyTimeout},
        {Op::Read, 2, 0x95, -1, false, 250, kReplyTimeout},
        {Op::Read, 2, kRead, 10, false, 207, kNoReplyFromInterface},
        {Op::Read, 1, kRead, 11, false, 209, kNoReplyFromInterface},
        {Op::Read, 1, kRead, 0xF6, false, 265, kNoReplyFromInterface},
        {Op::Read, 1, kRead, 0xF9, false, 252, kNoReplyFromInterface},
        {Op::Send, 1, kWrite, 0, false, 213, kNoReplyFromInterface},
        {Op::Send, 1, kWrite, 0, true, 214, kNoAcknowledgeFromDalk},
        {Op::Send, 2, kWrite, 1, false, 215, kNoReplyFromInterface},
        {Op::Send, 1, kWrite, 1, true, 216, kNoAcknowledgeFromDalk},
        {Op::Send, 1, kWrite, 4, false, 217, kNoReplyFromInterface},
        {Op::Send, 1, kWrite, 4, true, 218, kNoAcknowledgeFromDalk},
        {Op::Send, 1, kWrite, 2, false, 219, kNoReplyFromInterface},
        {Op::Send, 1, kWrite, 2, true, 220, kNoAcknowledgeFromDalk},
        {Op::Send, 1, kWrite, 3, false, 221, kNoReplyFromInterface},
        {Op::Send, 1, kWrite, 3, true, 222, kNoAcknowledgeFromDalk},
        {Op::Send, 1, 0x18, -1, false, 1223, kNoReplyFromInterface},
        {Op::Send, 1, 0x18, -1, true, 224, kNoAcknowledgeFromDalk},
        {Op::Send, 2, 0x23, -1, false, 2223, kNoReplyFromInterface},
        {Op::Send, 2, 0x23, -1, true, 251, kNoAcknowledgeFromDalk},
        {Op::Send, 1, 0x17, -1, false, 225, kNoReplyFromInterface},
        {Op::Send, 1, 0x17, -1, true, 226, kNoAcknowledgeFromDalk},
        {Op::Send, 1, 0x1B, -1, false, 227, kNoReplyFromInterface},
        {Op::Send, 1, 0x1B, -1, true, 228, kNoAcknowledgeFromDalk},
        {Op::Send, 2, kWrite, 10, false, 229, kNoReplyFromInterface},
        {Op::Send, 1, kWrite, 10, true, 230, kNoAcknowledgeFromDalk},
        {Op::Send, 1, kWrite, 8, false, 231, kNoReplyFromInterface},
        {Op::Send, 1, kWrite, 8, true, 232, kNoAcknowledgeFromDalk},
        {Op::Send, 1, kWrite, 9, false, 233, kNoReplyFromInterface},
        {Op::Send, 2, kWrite, 9, true, 234, kNoAcknowledgeFromDalk},
        {Op::Send, 1, 0x09, -1, false, 235, kNoReplyFromInterface},
        {Op::Send, 1, 0x09, -1, true, 236, kNoAcknowledgeFromDalk},
        {Op::Send, 1, 0x03, -1, false, 237, kNoReplyFromInterface},
        {Op::Send, 1, 0x03, -1, true, 238, kNoAcknowledgeFromDalk},
        {Op::Send, 1, kWrite, 11, false, 239, kNoReplyFromInterface},
        {Op::Send, 2, kWrite, 11, true, 240, kNoAcknowledgeFromDalk},
        {Op::Send, 1, kWrite, 0xF2, false, 256, kNoReplyFromInterface},
        {Op::Send, 1, kWrite, 0xF0, true, 257, kNoAcknowledgeFromDalk},
        {Op::Send, 1, kWrite, 0xF6, false, 266, kNoReplyFromInterface},
        {Op::Send, 2, kWrite, 0xF6, true, 267, kNoAcknowledgeFromDalk},
        {Op::Sync, 1, 0x1A, -1, false, 242, kNoReplyFromInterface},
        {Op::Sync, 2, 0x1A, -1, true, 243, kNoAcknowledgeFromDalk},
        {Op::Sync, 2, 0x8A, -1, false, 456, kReplyTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Rig rig(c.mode);
        rig.ScriptHead();
        // Map indexes are translated for the mode of the row, so cell 4 becomes rig.Cell(4), while
        // 0xF6 is already an address and stays. Without a cell the fault applies to the command
        // whatever its data.
        const std::optional<uint8_t> cell =
            c.cell < 0 ? std::nullopt
                       : std::optional<uint8_t>(c.cell > 0xEF ? uint8_t(c.cell) : rig.Cell(c.cell));
        if (c.wrong)
            rig.head.SetWrongAnswer(c.command, cell);
        else if (cell)
            rig.head.SetSilent(c.command, *cell);
        else
            rig.head.SetSilent(c.command);

        HeadConfigExchange exchange(rig.host);
        // Read rows get these settings as well. Send needs the VORN-C in them to reach the writes
        // at 0xF0, 0xF2 and 0xF6.
        ProgramSettings s = rig.Programmed();
        const int64_t start = rig.host.clock.NowMs();
        const bool done = c.op == Op::Read   ? exchange.Read(s)
                          : c.op == Op::Send ? exchange.Send(s)
                                             : exchange.Synchronize(s);
        EXPECT_FALSE(done);
        const auto& posted = rig.host.sink.entries;
        ASSERT_FALSE(posted.empty());
        // Looks at the last entry only, because warnings and questions may be posted before the
        // failing step.
        EXPECT_EQ(posted.back().code, c.code);
        EXPECT_EQ(posted.back().kind, MessageKind::ERROR);
        EXPECT_EQ(posted.back().stringId, c.stringId);
        EXPECT_TRUE(posted.back().toWindow && posted.back().toLog && !posted.back().showBox);
        // Nothing goes out after the failing step, and no wait outlasts the link's time-outs.
        ASSERT_FALSE(rig.box.commands.empty());
        const toolsim::Command& last = rig.box.commands.back();
        EXPECT_EQ(last.code, c.command);
        // Reads and writes share one code across many registers, so the code alone would not show
        // that the exchange stopped at the right one.
        if (cell) {
            EXPECT_EQ(last.data.at(0), *cell);
        }
        // Virtual milliseconds since the exchange began; a step that kept retrying against a
        // silent head would go past this.
        EXPECT_LT(rig.host.clock.NowMs() - start, 10000);
    }
}

// The dialog opened with the link up: the head is read at once, the session
// string follows it, and Send programs the head and reads it back.
TEST(HeadConfigExchange, ConnectedDialogReadsTheHeadAndSendReadsItBack) {
    toolstringtest::TempFolder folder;
    programtest::CopyShippedToolList(folder.Path());
    const std::string sessionPath = tagged::SessionFilePath(folder.Path());
    // The saved string differs from the one in the head: it has no VORN-C and its numbers are 17
    // and 5. That makes it visible which of the two the dialog ends up with.
    ASSERT_EQ(tagged::SaveSessionSection(sessionPath, "&STARTTS", "&ENDTS", {"DALK", "17", "FENQ", "5"}), 0);
    Rig rig(2);
    rig.host.programFolder = folder.Path();
    rig.ScriptHead();
    CProgramDlg dialog(rig.host);
    // Has to be set before PrepareOpening, which reads the head as part of opening when the link
    // is up.
    dialog.m_connected = 1;
    dialog.PrepareOpening();
    EXPECT_EQ(dialog.m_toolStringList, (std::vector<std::string>{"DALK", "VORN-C", "FENQ"}));
    // Entries are pairs of a name and a number. The head's string has replaced the saved one, with
    // each number at 0.
    EXPECT_EQ(dialog.m_toolManager.ToolStringEntries(),
              (std::vector<std::string>{"DALK", "0", "VORN-C", "0", "FENQ", "0"}));
    std::vector<std::string> session;
    ASSERT_EQ(dialog.LoadSessionToolString(&session), 0);
    // The session file was rewritten too, so a later load gives the head's string and not the one
    // saved above.
    EXPECT_EQ(session, dialog.m_toolManager.ToolStringEntries());

    dialog.m_initialDelaySec = 600;
    dialog.m_totalSamplingHours = 2.0;
    // Forgets the frames of the opening read, leaving those of the send and the read that follows
    // it.
    rig.box.commands.clear();
    dialog.OnSendToTool();
    EXPECT_EQ(rig.host.sink.entries.back().code, 210);
    // 600 - 60 = 540 = 0x021C, so the low register holds 0x1C and the high one 0x02. Reading back
    // adds the minute again and gives 600.
    EXPECT_EQ(rig.head.Register(rig.Cell(0)), 540 & 0xFF);
    EXPECT_EQ(rig.head.Register(rig.Cell(1)), 540 >> 8);
    EXPECT_EQ(dialog.m_initialDelaySec, 600u);
    EXPECT_EQ(dialog.m_totalSamplingSec, 7200u);
    // 0xFA is the last VORN-C parameter a read asks for, so the read after the send ran to its
    // end.
    EXPECT_EQ(rig.Frames().back(), (Frame{kRead, {0xFA}}));
}

} // namespace

} // namespace headconfigexchangetest
