/*
 * Drives the DALK command console from a selected row and typed arguments through to what leaves
 * and comes back: the frames a simulated head receives, the response text, the acknowledge flag
 * and the posted log entries. The head variant, 1 or 2, decides which rows are offered and how
 * some values are addressed and scaled. A row has to be selected before its arguments are typed,
 * because selecting clears them. Connecting is tested apart from sending, on a rig with no variant
 * preset, and the last test repeats one write through the Qt controls.
 */
#include "link/LowLevelCommand.h"
#include "LinkTestSupport.h"
#include "link/Serial.h"
#include "tests/support/TextsShown.h"
#include "toolmodel/ToolTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace lowlevelcommandtest {

using namespace linktest;

namespace {

// A console made ready without Connect. The port, host, senders and sink live in the base, so they
// are built before the console that is handed them and destroyed after it.
struct ConsoleRig : LinkRig {
    LowLevelCommand console{g_dalkCommands, host, port, senders, sink};

    explicit ConsoleRig(int headVariant = 2) {
        host.mode = 2;
        // The map must match the variant. Entry 12 becomes 0x0D for variant 2 and 0x07 for 1, the
        // addresses the HC threshold cases expect in their frames.
        host.UseAddressMap(headVariant);
        console.m_headVariant = headVariant;
        // Must follow the variant, since the list is built for it: 8 entries for variant 1, 16 for
        // variant 2.
        console.FillCommandList();
    }
    // Takes a row number of the command table and turns it into a position in the list, which is
    // what SelectEntry wants. On variant 1 the two drift apart: row 9 sits at position 5.
    void Select(int row) {
        auto it = std::find(console.m_commandIndex.begin(), console.m_commandIndex.end(), row);
        ASSERT_NE(it, console.m_commandIndex.end());
        console.SelectEntry(int(it - console.m_commandIndex.begin()));
    }
    // Selects the row, types the arguments and sends.
    void Send(int row, const std::string& arguments) {
        // Selecting comes first, because it empties the arguments; typed earlier, they would be
        // lost before the send.
        Select(row);
        console.m_arguments = arguments;
        console.OnSendCommand();
    }
};

using Frame = std::tuple<FakeTool::Framing, uint8_t, Bytes>;

// Builds an expected frame in the form the simulated tool records, without length or checksum
// bytes, so that whole frames compare with one equality.
Frame Dalk(uint8_t command, Bytes data) {
    return {FakeTool::Framing::Dalk, command, std::move(data)};
}

} // namespace

TEST(DalkConsole, OffersTheRowsOfTheHead) {
    ConsoleRig dalkB(1);
    EXPECT_EQ(
        dalkB.console.Entries(),
        (std::vector<std::string>{"NO COMMAND", "PING", "READ EEPROM", "WRITE EEPROM", "READ HC_THRESHOLD",
                                  "WRITE HC_TDRESHOLD", "READ DALK SN", "WRITE DALK SN"}));
    // Rows 5 to 8 and 10 to 13 are missing on variant 1, so list positions from 5 onward no longer
    // equal row numbers.
    EXPECT_EQ(dalkB.console.m_commandIndex, (std::vector<int>{0, 1, 2, 3, 4, 9, 14, 15}));
    ConsoleRig dalkC(2);
    ASSERT_EQ(dalkC.console.Entries().size(), 16u);
    EXPECT_EQ(dalkC.console.Entries()[12], "WRITE HVDRIFT_THRESHOLD");
}

TEST(DalkConsole, SelectingARowShowsItsHelpAndClearsTheTexts) {
    ConsoleRig rig;
    // Stale values are planted in three fields, so the checks below can tell a field that was
    // cleared from one that was never set.
    rig.console.m_arguments = "12";
    rig.console.m_response = "old";
    rig.console.m_ackReceived = 1;
    rig.Select(LowLevelCommand::READ_LV_THRESHOLD);
    // Column 1 of the command table holds the help text, and row 5 is READ LV_THRESHOLD.
    EXPECT_EQ(rig.console.m_details, g_dalkCommands[5][1]);
    EXPECT_TRUE(rig.console.m_arguments.empty());
    EXPECT_TRUE(rig.console.m_response.empty());
    EXPECT_EQ(rig.console.m_ackReceived, 1); // a read row leaves it
    rig.Select(LowLevelCommand::WRITE_DALK_SN);
    EXPECT_EQ(rig.console.m_ackReceived, 0);
}

// Typed values become one byte on the wire, and the byte is turned back into text. A write shows
// the value of the byte sent, not what was typed: "100" on variant 2 goes out as 30 and shows as
// "100.2 mA".
TEST(DalkConsole, ConvertsEachRowBothWays) {
    struct Case {
        const char* name;
        int head;
        int row;
        std::string arguments;
        Frame sent;
        // No value means the head stays silent; the response then stays empty, even for a write.
        std::optional<Bytes> reply;
        std::string response;
        // Becomes 1 when a ping or a write is answered with 0xBA. Reads expect 0 even when
        // answered, because they leave the flag alone.
        int ack;
    };
    using LC = LowLevelCommand;
    // Finite values outside the range are clamped, not refused: 5000 mA goes out as 255 and shows
    // "851.7 mA", 45 sec becomes 30, and serial number 150 becomes 99. A write answered with
    // another byte still shows its value, but with the flag at 0.
    const Case cases[] = {
        {"ping", 2, LC::PING, "", Dalk(7, {}), Bytes{0xBA}, "186", 1},
        {"ping silent", 2, LC::PING, "", Dalk(7, {}), std::nullopt, "", 0},
        {"read eeprom hex", 2, LC::READ_EEPROM, "0x10", Dalk(0x8B, {0x10}), Bytes{77}, "77", 0},
        {"write eeprom", 2, LC::WRITE_EEPROM, "5,200", Dalk(0x1C, {5, 200}), Bytes{0xBA}, "186", 1},
        {"write eeprom nak", 2, LC::WRITE_EEPROM, "5,200", Dalk(0x1C, {5, 200}), Bytes{0x01}, "1", 0},
        {"read hc C", 2, LC::READ_HC_THRESHOLD, "", Dalk(0x8B, {0x0D}), Bytes{30}, "100.2 mA", 0},
        {"read hc B", 1, LC::READ_HC_THRESHOLD, "", Dalk(0x8B, {0x07}), Bytes{10}, "37.5 mA", 0},
        {"read lv", 2, LC::READ_LV_THRESHOLD, "", Dalk(0x8B, {14}), Bytes{100}, "33.1 V", 0},
        {"read offset", 2, LC::READ_CURRENT_OFFSET, "", Dalk(0x8B, {15}), Bytes{10}, "8.3 mA", 0},
        {"read drift", 2, LC::READ_HVDRIFT_THRESHOLD, "", Dalk(0x8B, {247}), Bytes{200}, "16.6 V", 0},
        {"read tstab", 2, LC::READ_TSTABILIZATION, "", Dalk(0x8B, {251}), Bytes{12}, "12 sec", 0},
        {"read tstab silent", 2, LC::READ_TSTABILIZATION, "", Dalk(0x8B, {251}), std::nullopt, "", 0},
        {"read sn", 2, LC::READ_DALK_SN, "", Dalk(0x8B, {6}), Bytes{42}, "DALK SN: 42", 0},
        {"write hc C", 2, LC::WRITE_HC_THRESHOLD, "100", Dalk(0x1C, {0x0D, 30}), Bytes{0xBA}, "100.2 mA", 1},
        {"write hc B", 1, LC::WRITE_HC_THRESHOLD, "100", Dalk(0x1C, {0x07, 27}), Bytes{0xBA}, "101.2 mA", 1},
        {"write hc negative", 2, LC::WRITE_HC_THRESHOLD, "-5", Dalk(0x1C, {0x0D, 0}), Bytes{0xBA}, "0.0 mA",
         1},
        {"write hc huge", 2, LC::WRITE_HC_THRESHOLD, "5000", Dalk(0x1C, {0x0D, 255}), Bytes{0xBA}, "851.7 mA",
         1},
        {"write hc overflow", 2, LC::WRITE_HC_THRESHOLD, "1e30", Dalk(0x1C, {0x0D, 255}), Bytes{0xBA},
         "851.7 mA", 1},
        {"write tstab overflow", 2, LC::WRITE_TSTABILIZATION, "-1e30", Dalk(0x1C, {251, 0}), Bytes{0xBA},
         "0 sec", 1},
        {"write lv", 2, LC::WRITE_LV_THRESHOLD, "200", Dalk(0x1C, {14, 255}), Bytes{0xBA}, "84.4 V", 1},
        {"write offset", 2, LC::WRITE_CURRENT_OFFSET, "10", Dalk(0x1C, {15, 12}), Bytes{0xBA}, "10.0 mA", 1},
        {"write drift", 2, LC::WRITE_HVDRIFT_THRESHOLD, "1.0", Dalk(0x1C, {247, 12}), Bytes{0x00}, "1.0 V",
         0},
        {"write drift silent", 2, LC::WRITE_HVDRIFT_THRESHOLD, "1.0", Dalk(0x1C, {247, 12}), std::nullopt, "",
         0},
        {"write tstab high", 2, LC::WRITE_TSTABILIZATION, "45", Dalk(0x1C, {251, 30}), Bytes{0xBA}, "30 sec",
         1},
        {"write tstab low", 2, LC::WRITE_TSTABILIZATION, "-3", Dalk(0x1C, {251, 0}), Bytes{0xBA}, "0 sec", 1},
        {"write tstab half", 2, LC::WRITE_TSTABILIZATION, "2.5", Dalk(0x1C, {251, 3}), Bytes{0xBA}, "3 sec",
         1},
        {"write sn", 2, LC::WRITE_DALK_SN, "150", Dalk(0x1C, {6, 99}), Bytes{0xBA}, "DALK SN: 99", 1},
        {"write sn small", 1, LC::WRITE_DALK_SN, "12", Dalk(0x1C, {6, 12}), Bytes{0xBA}, "DALK SN: 12", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRig rig(c.head);
        // The answer ignores the command, so the reply arrives whatever frame was sent; the frame
        // itself is checked separately below.
        rig.tool.answer = [&](FakeTool::Framing, uint8_t, const Bytes&) { return c.reply; };
        rig.Send(c.row, c.arguments);
        ASSERT_EQ(rig.tool.frames.size(), 1u);
        EXPECT_EQ(rig.tool.frames[0], c.sent);
        EXPECT_EQ(rig.console.m_response, c.response);
        EXPECT_EQ(rig.console.m_ackReceived, c.ack);
        EXPECT_EQ(rig.port.purges, 1);
        // A send that goes through posts its log entry and nothing else, even when the head is
        // silent.
        ASSERT_EQ(rig.sink.posted.size(), 1u);
        EXPECT_EQ(rig.sink.posted[0].stringId, 261u);
    }
}

TEST(DalkConsole, LogsEveryExchange) {
    ConsoleRig rig;
    rig.tool.answer = [](FakeTool::Framing, uint8_t, const Bytes&) {
        return std::optional<Bytes>(Bytes{0xBA});
    };
    rig.Send(LowLevelCommand::WRITE_DALK_SN, "15");
    // This reference lasts only until the next post, which may move the vector's storage. The
    // check after the second send therefore calls back() again.
    const Posted& log = rig.sink.posted.back();
    EXPECT_EQ(log.code, 232);
    EXPECT_EQ(log.kind, MessageKind::MESSAGE);
    EXPECT_FALSE(log.toWindow);
    EXPECT_TRUE(log.toLog);
    EXPECT_FALSE(log.showBox);
    EXPECT_EQ(log.text, " Command #:15 \nArguments:\n   15\nResponse:\n   DALK SN: 15\nACK received\n");

    rig.Send(LowLevelCommand::NO_COMMAND, "");
    EXPECT_EQ(rig.tool.frames.size(), 1u);
    // NO COMMAND sends nothing and leaves the acknowledgement as it was.
    EXPECT_EQ(rig.sink.posted.back().text, " Command #:0 \nArguments:\n   \nResponse:\n   \nACK received\n");
}

TEST(DalkConsole, RefusesArgumentsItCannotSend) {
    struct Case {
        int row;
        std::string arguments;
    };
    using LC = LowLevelCommand;
    // Covers missing, non-numeric, out-of-byte and wrongly separated arguments. Infinity and NaN
    // are refused although 1e30 is clamped, and serial number 300 is refused although 150 is
    // clamped to 99.
    const Case cases[] = {
        {LC::READ_EEPROM, ""},
        {LC::READ_EEPROM, "abc"},
        {LC::READ_EEPROM, "256"},
        {LC::READ_EEPROM, "-1"},
        {LC::WRITE_EEPROM, "5"},
        {LC::WRITE_EEPROM, "5,"},
        {LC::WRITE_EEPROM, "5;3"},
        {LC::WRITE_EEPROM, "300,1"},
        {LC::WRITE_EEPROM, "1,256"},
        {LC::WRITE_HC_THRESHOLD, "x"},
        {LC::WRITE_LV_THRESHOLD, ""},
        {LC::WRITE_CURRENT_OFFSET, "nan"},
        {LC::WRITE_TSTABILIZATION, ""},
        {LC::WRITE_DALK_SN, "-1"},
        {LC::WRITE_DALK_SN, "300"},
        {LC::WRITE_DALK_SN, "sn"},
        {LC::WRITE_HVDRIFT_THRESHOLD, "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ConsoleRig rig;
        // Starts as acknowledged, so the log shows whether selecting the row cleared it: write
        // rows do, READ EEPROM does not.
        rig.console.m_ackReceived = 1;
        rig.Send(c.row, c.arguments);
        EXPECT_TRUE(rig.port.writes.empty());
        EXPECT_TRUE(rig.console.m_response.empty());
        // The error box is posted first, then the usual log entry, which still quotes the
        // arguments as typed.
        ASSERT_EQ(rig.sink.posted.size(), 2u);
        EXPECT_EQ(rig.sink.posted[0].text, "Incorrect Arguments");
        EXPECT_TRUE(rig.sink.posted[0].showBox);
        EXPECT_EQ(rig.sink.posted[0].caption, "Error");
        EXPECT_EQ(rig.sink.posted[1].stringId, 261u);
        EXPECT_NE(rig.sink.posted[1].text.find("Arguments:\n   " + c.arguments + "\n"), std::string::npos);
        // A refused write is never shown as acknowledged.
        const char* ack = LowLevelCommand::HasAcknowledge(c.row) ? "NO ACK\n" : "ACK received\n";
        EXPECT_NE(rig.sink.posted[1].text.find(ack), std::string::npos);
    }
}

// Halves go toward positive infinity, so -2.5 gives -2, where std::round would give -3.
TEST(DalkConsole, RoundToNearestRoundsHalvesUp) {
    const std::pair<float, int> cases[] = {{2.5f, 3},   {2.49f, 2}, {-2.5f, -2},
                                           {-2.6f, -3}, {3.0f, 3},  {29.94f, 30}};
    for (auto [x, n] : cases)
        EXPECT_EQ(LowLevelCommand::RoundToNearest(x), n) << x;
}

TEST(DalkConsoleConnect, OpensOnlyOnADalkHead) {
    using Opened = LinkHost::Opened;
    struct Case {
        const char* name;
        int mode;
        Opened bySerial, byIndex;
        bool comConfigures;
        std::optional<Bytes> ping;
        bool ok;
        int code;
        unsigned stringId;
        // Stays at 1 unless a DALK-C box was opened. The two failed pings expect 2, so the variant
        // is set before the ping is judged.
        int headVariant;
    };
    const Opened none{};
    const Opened dalkC{true, true, BOX_DALKC};
    const Opened vornM{true, true, BOX_VORNM};
    // Opened, but not as a box. Here ConfigureConsoleComPort decides: if it fails, the connect
    // ends with code 101.
    const Opened com{true, false, 0};
    const Case cases[] = {
        {"DALK-C", 0, dalkC, dalkC, true, Bytes{0xBA}, true, 0, 0, 2},
        {"DALK-B", 0, Opened{true, true, BOX_DALKB}, Opened{true, true, BOX_DALKB}, true, Bytes{0xBA}, true,
         0, 0, 1},
        {"COM port", 0, com, com, true, Bytes{0xBA}, true, 0, 0, 1},
        {"COM port refused", 0, com, com, false, Bytes{0xBA}, false, 101, 166, 1},
        {"VORN-M connected", 3, dalkC, dalkC, true, Bytes{0xBA}, false, 0, 129, 1},
        {"box 0 is a VORN-M", 0, vornM, vornM, true, Bytes{0xBA}, false, 0, 129, 1},
        {"nothing", 0, none, none, true, Bytes{0xBA}, false, 102, 165, 1},
        {"silent head", 0, dalkC, dalkC, true, std::nullopt, false, 103, 134, 2},
        {"not a DALK", 0, dalkC, dalkC, true, Bytes{0x00}, false, 105, 168, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain rig is used because ConsoleRig presets the variant that Connect has to find
        // out.
        LinkRig rig;
        rig.host.mode = c.mode;
        rig.host.consoleBySerial = c.bySerial;
        rig.host.consoleByIndex = c.byIndex;
        rig.host.comConfigures = c.comConfigures;
        rig.tool.echoes = c.bySerial.boxType == BOX_DALKC;
        // Only command 7, the ping, gets the reply under test; other commands get an answer with
        // no bytes.
        rig.tool.answer = [&](FakeTool::Framing, uint8_t command, const Bytes&) {
            return command == 7 ? c.ping : std::optional<Bytes>(Bytes{});
        };
        LowLevelCommand console(g_dalkCommands, rig.host, rig.port, rig.senders, rig.sink);
        const LinkOutcome outcome = console.Connect();
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(console.m_headVariant, c.headVariant);
        if (!c.ok) {
            EXPECT_EQ(rig.sink.posted.back().code, c.code);
            EXPECT_EQ(rig.sink.posted.back().stringId, c.stringId);
        }
        if (c.stringId == 129) {
            EXPECT_EQ(rig.sink.posted.back().text, "Not Available for VORN-M");
            // Not one DALK frame went to a VORN-M box.
            EXPECT_TRUE(rig.port.writes.empty());
        }
        // Both boxes offered in this case are DALK-C, so the refusal comes from mode 3 alone,
        // before anything is opened.
        if (c.mode == 3) {
            EXPECT_TRUE(rig.host.consoleOpens.empty());
        }
        // On a DALK-C, message 237 and the 0x20 frame come ahead of the ping, so they are expected
        // even when the ping then fails.
        if (c.headVariant == 2) {
            EXPECT_EQ(rig.sink.posted.front().stringId, 237u);
            EXPECT_EQ(rig.tool.frames.front(), Dalk(0x20, {0x00}));
        }
    }
}

TEST(DalkConsoleWindow, SendsFromTheControls) {
    // Has to be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin. A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so these locals must outlive it.
    int argc = 1;
    char name[11] = "link_tests";
    char* argv[2] = {name, nullptr};
    QApplication app(argc, argv);
    {
        // The inner block ends the rig, and any window it still holds, while the QApplication
        // exists; widgets must not outlive it.
        ConsoleRig rig;
        rig.tool.answer = [](FakeTool::Framing, uint8_t, const Bytes&) {
            return std::optional<Bytes>(Bytes{0xBA});
        };
        ASSERT_TRUE(rig.console.Create());
        QDialog* window = rig.console.Window();
        EXPECT_EQ(window->windowTitle(), "DALK-C Commands");
        const QStringList cut = textsshown::CutTexts(*window);
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        auto* combo = window->findChild<QComboBox*>("command");
        ASSERT_EQ(combo->count(), 16);
        combo->setCurrentIndex(13); // WRITE TSTABILIZATION
        // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the
        // test emits it by hand.
        emit combo->activated(13);
        // isVisibleTo asks whether the box would show if the window did, so the window need not be
        // on screen.
        EXPECT_TRUE(window->findChild<QCheckBox*>("ack")->isVisibleTo(window));
        window->findChild<QLineEdit*>("arguments")->setText("45");
        // click() runs the connected slots before it returns, so the response can be read at once.
        // 45 is clamped to 30, as in the conversion table.
        window->findChild<QPushButton*>("send")->click();
        EXPECT_EQ(window->findChild<QLineEdit*>("response")->text(), "30 sec");
        EXPECT_TRUE(window->findChild<QCheckBox*>("ack")->isChecked());
        EXPECT_EQ(rig.tool.frames.back(), Dalk(0x1C, {251, 30}));
        rig.console.DestroyWindow();
    }
}

} // namespace lowlevelcommandtest
