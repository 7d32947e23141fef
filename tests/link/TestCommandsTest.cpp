/*
 * Runs the interface and tool commands against a simulated tool and checks what they post, send
 * and leave in the host. A test builds a TestRig, chooses the box kind or mode, scripts
 * tool.answer, issues one command and compares the posted entries with an Expected. The host
 * records how the link was opened, the port the written bytes and the tool the frames, so the
 * order of steps can be checked too. In the scripts an empty optional means silence, while empty
 * Bytes is still an answer.
 */
#include "link/TestCommands.h"
#include "LinkTestSupport.h"
#include "link/Serial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A namespace of its own: the batched build puts other link tests, with
// sinks of their own, in the same translation unit.
namespace testcommandstest {
using namespace linktest;

namespace {

// The members of LinkRig are built before commands, which is why they can be handed to its
// initializer here.
struct TestRig : LinkRig {
    TestCommands commands{host, port, senders, clock, sink, progress};

    // Sets the box kind together with whether the line echoes. With a DALK-C and echoes off,
    // TestInterface gets no reply to its ping and reports the box as not responding.
    void UseBox(int box, bool echoes = true) {
        host.boxType = box;
        tool.echoes = echoes;
    }
    // The last entry posted.
    const Posted& Last() const { return sink.posted.back(); }
};

// What a posted entry must look like apart from its text, which the tests that care about it
// compare on their own. The cases fill this by position, so the order of the fields matters.
struct Expected {
    int code;
    MessageKind kind;
    unsigned stringId;
    bool toWindow, toLog, showBox;
    std::string caption;
};

void ExpectPosted(const Posted& p, const Expected& e) {
    EXPECT_EQ(p.code, e.code);
    EXPECT_EQ(p.kind, e.kind);
    EXPECT_EQ(p.stringId, e.stringId);
    EXPECT_EQ(p.toWindow, e.toWindow);
    EXPECT_EQ(p.toLog, e.toLog);
    EXPECT_EQ(p.showBox, e.showBox);
    EXPECT_EQ(p.caption, e.caption);
}

// This and the next one share code 102 and differ only in the string id, so the code alone does
// not tell an absent box from a silent one.
const Expected kNoBox{102, MessageKind::ERROR, 165, true, true, false, "Message"};
const Expected kNotResponding{102, MessageKind::ERROR, 272, true, true, false, "Message"};
const Expected kDriverWarning{723, MessageKind::WARNING, 263, true, true, true, "Message"};

} // namespace

// A DALK-B is reported without a ping, a DALK-C and a VORN-M are pinged, and a wireless box is
// judged by a radio read. A foreign driver replaces the result with a warning, except on the
// VORN-M, where the warning comes first and the result follows.
TEST(TestInterface, ReportsEachBoxKindAndItsDriver) {
    struct Case {
        const char* name;
        int box;
        bool echoes;
        // Driver service names keyed by the box's serial number, such as 1044 for a VORN-M. With
        // an empty map no driver warning is expected.
        std::map<int, std::string> services;
        int mode;
        std::vector<Expected> after; // the entries after "Ping DALK"
        // Compared only when the first entry after the opening one is the driver warning. The two
        // VORN-M kinds name the service in it; the DALK kinds leave the text empty.
        std::string warningText;
        bool pinged;
        int radioReads;
    };
    const Case cases[] = {
        {"DALK-B",
         BOX_DALKB,
         false,
         {},
         1,
         {{102, MessageKind::MESSAGE, 296, false, false, true, "Message"}},
         "",
         false,
         0},
        {"DALK-B foreign driver", BOX_DALKB, false, {{1031, "usbserial"}}, 1, {kDriverWarning}, "", false, 0},
        {"DALK-C",
         BOX_DALKC,
         true,
         {},
         2,
         {{102, MessageKind::MESSAGE, 273, false, false, true, "Message"}},
         "",
         true,
         0},
        {"DALK-C foreign driver", BOX_DALKC, true, {{1032, "cp210x"}}, 2, {kDriverWarning}, "", false, 0},
        {"DALK-C silent", BOX_DALKC, false, {}, 2, {kNotResponding}, "", true, 0},
        // A VORN-M box on a foreign driver is warned about and still pinged.
        {"VORN-M foreign driver",
         BOX_VORNM,
         true,
         {{1044, "cp210x"}},
         3,
         {kDriverWarning, {102, MessageKind::MESSAGE, 276, false, false, true, "Message"}},
         "cp210x",
         true,
         0},
        {"wireless",
         BOX_VORNM_WIRELESS,
         true,
         {},
         3,
         {{102, MessageKind::MESSAGE, 277, false, false, true, "Message"}},
         "",
         false,
         1},
        {"wireless foreign driver",
         BOX_VORNM_WIRELESS,
         true,
         {{1045, "cp210x"}},
         3,
         {kDriverWarning},
         "cp210x",
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        rig.UseBox(c.box, c.echoes);
        rig.host.driverServices = c.services;
        rig.commands.TestInterface();

        ExpectPosted(rig.sink.posted.front(), {0, MessageKind::MESSAGE, 236, false, true, false, {}});
        ASSERT_EQ(rig.sink.posted.size(), c.after.size() + 1);
        for (size_t i = 0; i < c.after.size(); ++i)
            ExpectPosted(rig.sink.posted[i + 1], c.after[i]);
        if (c.after.front().code == 723) {
            EXPECT_EQ(rig.sink.posted[1].text, c.warningText);
        }
        EXPECT_FALSE(rig.host.vornMConnected);
        EXPECT_EQ(rig.host.closes, 1);
        ASSERT_EQ(rig.host.opens.size(), 1u);
        EXPECT_EQ(rig.host.opens[0], std::make_pair(uint32_t(19200), true));
        EXPECT_EQ(rig.host.mode, c.mode);
        // The two sides are opposites: the writes must be empty exactly when no ping is expected,
        // so a DALK-B is reported without a single byte going out.
        EXPECT_EQ(rig.port.writes.empty(), !c.pinged);
        if (c.pinged) {
            EXPECT_EQ(rig.port.writes[0], (Bytes{0xAB, 0xCD, 0xEF}));
        }
        EXPECT_EQ(rig.host.radioReads, c.radioReads);
    }
}

TEST(TestInterface, NoBoxIsAnError) {
    TestRig rig;
    rig.host.boxPresent = false;
    EXPECT_FALSE(rig.commands.TestInterface().ok);
    ExpectPosted(rig.Last(), kNoBox);
    EXPECT_TRUE(rig.port.writes.empty());
}

TEST(PingTool, DalkCHeadReportsSerialAndFirmware) {
    struct Case {
        uint8_t serial, firmware;
        int storedSerial;
        std::string text;
        std::pair<int, int> transfer;
    };
    // Serial bytes 0xFF and 0 both count as no serial number: the SN line is dropped and 0 is
    // stored. Serial 7 is padded to three digits as 007, and the firmware byte is shown in
    // lower-case hex.
    const Case cases[] = {
        {0xFF, 0x21, 0, "\nFirmware Version: 0x21", {112, 56}},
        {7, 0x1f, 7, "\nSN: 007\nFirmware Version: 0x1f", {128, 64}},
        {0, 0x30, 0, "\nFirmware Version: 0x30", {112, 56}},
    };
    for (const Case& c : cases) {
        TestRig rig;
        rig.UseBox(BOX_DALKC);
        rig.tool.answer = [&](FakeTool::Framing, uint8_t command, const Bytes& data) -> std::optional<Bytes> {
            if (command == 7)
                return Bytes{0xBA};
            if (command == 0x8B && data == Bytes{0x06})
                return Bytes{c.serial};
            if (command == 0x82)
                return Bytes{c.firmware};
            // The speed command 0x20 ends up here. The empty Bytes becomes a filled optional, so
            // the tool answers without data instead of staying silent.
            return Bytes{};
        };
        const LinkOutcome outcome = rig.commands.PingTool();
        EXPECT_TRUE(outcome.ok);
        ExpectPosted(rig.Last(), {169, MessageKind::MESSAGE, 169, false, true, true, "Message"});
        EXPECT_EQ(rig.Last().text, c.text);
        EXPECT_EQ(rig.host.toolSerial, c.storedSerial);
        EXPECT_EQ(rig.host.toolFirmware, c.firmware);
        EXPECT_EQ(rig.host.Transfer(), c.transfer);
        EXPECT_EQ(rig.host.mode, 2);
        EXPECT_EQ(rig.host.addressMap, int(BOX_DALKC));
        // The speed command at 19200, then the head at 250000.
        ASSERT_EQ(rig.tool.frames.size(), 4u);
        EXPECT_EQ(rig.tool.frames[0], std::make_tuple(FakeTool::Framing::Dalk, uint8_t(0x20), Bytes{0x00}));
        EXPECT_EQ(std::get<1>(rig.tool.frames[1]), 7);
        ASSERT_EQ(rig.host.opens.size(), 2u);
        EXPECT_EQ(rig.host.opens[1], std::make_pair(uint32_t(250000), false));
    }
}

// Each row breaks one step and scripts good replies for the steps after it, so the posted code
// shows where the command gave up: 103 for a silent ping, 105 for a wrong ping byte, 167 for the
// serial number and 168 for the firmware.
TEST(PingTool, DalkCFailuresStopAtTheirStep) {
    struct Case {
        const char* name;
        std::optional<Bytes> ping, serial, firmware;
        Expected error;
    };
    const Expected timeout{103, MessageKind::ERROR, 134, false, false, true, "Connection Error"};
    const Case cases[] = {
        {"silent head", std::nullopt, Bytes{1}, Bytes{1}, timeout},
        {"not a DALK",
         Bytes{0x00},
         Bytes{1},
         Bytes{1},
         {105, MessageKind::ERROR, 168, true, true, false, "Message"}},
        {"no serial",
         Bytes{0xBA},
         std::nullopt,
         Bytes{1},
         {167, MessageKind::ERROR, 139, true, true, false, "Message"}},
        {"no firmware",
         Bytes{0xBA},
         Bytes{1},
         std::nullopt,
         {168, MessageKind::ERROR, 139, true, true, false, "Message"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        rig.UseBox(BOX_DALKC);
        rig.tool.answer = [&](FakeTool::Framing, uint8_t command, const Bytes&) -> std::optional<Bytes> {
            if (command == 7)
                return c.ping;
            if (command == 0x8B)
                return c.serial;
            if (command == 0x82)
                return c.firmware;
            return Bytes{};
        };
        EXPECT_FALSE(rig.commands.PingTool().ok);
        ExpectPosted(rig.Last(), c.error);
    }
}

TEST(PingTool, DalkBBoxSendsNothing) {
    TestRig rig;
    rig.UseBox(BOX_DALKB, false);
    // Set beforehand so that the last check can show that a DALK-B ping leaves the flag alone.
    rig.host.vornMConnected = true;
    EXPECT_TRUE(rig.commands.PingTool().ok);
    EXPECT_TRUE(rig.port.writes.empty());
    EXPECT_EQ(rig.host.mode, 1);
    EXPECT_EQ(rig.host.Transfer(), std::make_pair(48, 24));
    EXPECT_EQ(rig.host.toolFirmware, 0);
    EXPECT_TRUE(rig.host.vornMConnected);
}

// The byte that answers command 7 decides: 0xAB is the expected tool, another value such as 0x12
// is a different one, and silence is a time-out. The mode becomes 3 in each case, also when the
// ping fails.
TEST(PingTool, VornMBoxesJudgeTheToolReply) {
    struct Case {
        int box;
        std::optional<Bytes> reply;
        Expected posted;
        uint8_t speed;
        uint32_t reopenBaud;
    };
    const Expected found{169, MessageKind::MESSAGE, 278, false, true, true, "Message"};
    const Expected other{105, MessageKind::ERROR, 279, true, true, false, "Message"};
    const Expected timeout{103, MessageKind::ERROR, 134, false, false, true, "Connection Error"};
    // The speed byte and the reopening speed belong together: 0x07 goes with 250000 on a VORN-M
    // box, 0x0F with 256000 on a wireless one. A change to one has to be matched in the other.
    const Case cases[] = {
        {BOX_VORNM, Bytes{0xAB}, found, 0x07, 250000},
        {BOX_VORNM, Bytes{0x12}, other, 0x07, 250000},
        {BOX_VORNM, std::nullopt, timeout, 0x07, 250000},
        {BOX_VORNM_WIRELESS, Bytes{0xAB}, found, 0x0F, 256000},
    };
    for (const Case& c : cases) {
        TestRig rig;
        rig.UseBox(c.box);
        rig.tool.answer = [&](FakeTool::Framing, uint8_t command, const Bytes&) -> std::optional<Bytes> {
            // Only the ping gets the scripted reply. The speed command before it is answered with
            // empty data, so the silent row fails at the ping and not earlier.
            return command == 7 ? c.reply : Bytes{};
        };
        rig.commands.PingTool();
        ExpectPosted(rig.Last(), c.posted);
        EXPECT_EQ(rig.host.mode, 3);
        ASSERT_GE(rig.tool.frames.size(), 2u);
        EXPECT_EQ(rig.tool.frames[0],
                  std::make_tuple(FakeTool::Framing::Vorn, uint8_t(0x20), Bytes{c.speed}));
        ASSERT_EQ(rig.host.opens.size(), 2u);
        EXPECT_EQ(rig.host.opens[1].first, c.reopenBaud);
    }
}

// One reply byte decides: 0xBA means done, another byte is an error in window and log, and silence
// is a connection error box. In mode 3 Stop reports the same codes as Go, 110 and 111, but in the
// DALK modes it uses 112 and 113.
TEST(GoStop, ReplyDecidesTheMessage) {
    struct Case {
        const char* name;
        bool go;
        int mode;
        std::optional<Bytes> reply;
        Expected posted;
    };
    auto box = [](int code, MessageKind kind, unsigned id) {
        return Expected{code, kind, id, false, false, true, "Connection Error"};
    };
    auto error = [](int code) {
        return Expected{code, MessageKind::ERROR, 167, true, true, false, "Message"};
    };
    const Expected goOk{0, MessageKind::MESSAGE, 235, false, true, true, "Message"};
    const Expected stopOk{0, MessageKind::MESSAGE, 246, false, true, true, "Message"};
    const Case cases[] = {
        {"GO VORN ok", true, 3, Bytes{0xBA}, goOk},
        {"GO DALK ok", true, 2, Bytes{0xBA}, goOk},
        {"GO silent", true, 1, std::nullopt, box(110, MessageKind::ERROR, 134)},
        {"GO other", true, 2, Bytes{0x00}, error(111)},
        {"STOP VORN ok", false, 3, Bytes{0xBA}, stopOk},
        {"STOP VORN silent", false, 3, std::nullopt, box(110, MessageKind::ERROR, 134)},
        {"STOP VORN other", false, 3, Bytes{0x01}, error(111)},
        {"STOP DALK ok", false, 2, Bytes{0xBA}, stopOk},
        {"STOP DALK silent", false, 2, std::nullopt, box(112, MessageKind::ERROR, 134)},
        {"STOP DALK other", false, 1, Bytes{0x55}, error(113)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        // No box kind is chosen here: the mode alone picks the framing, 3 for Vorn and 1 or 2 for
        // Dalk.
        rig.host.mode = c.mode;
        rig.tool.echoes = c.mode != 1;
        rig.tool.answer = [&](FakeTool::Framing, uint8_t, const Bytes&) { return c.reply; };
        const LinkOutcome outcome = c.go ? rig.commands.Go() : rig.commands.Stop();
        ASSERT_EQ(rig.sink.posted.size(), 1u);
        ExpectPosted(rig.Last(), c.posted);
        EXPECT_EQ(outcome.ok, c.posted.stringId == 235 || c.posted.stringId == 246);
        EXPECT_EQ(rig.port.purges, 1);
        ASSERT_EQ(rig.tool.frames.size(), 1u);
        EXPECT_EQ(std::get<0>(rig.tool.frames[0]),
                  c.mode == 3 ? FakeTool::Framing::Vorn : FakeTool::Framing::Dalk);
        EXPECT_EQ(std::get<1>(rig.tool.frames[0]), c.go ? 3 : 4);
    }
}

TEST(GoStop, GoOnAVornMSendsTheFrameAndReadsBaAfterTheAck) {
    TestRig rig;
    rig.host.mode = 3;
    rig.tool.answer = [](FakeTool::Framing, uint8_t, const Bytes&) {
        return std::optional<Bytes>(Bytes{0xBA});
    };
    EXPECT_TRUE(rig.commands.Go().ok);
    // The frame may leave in several writes, so they are joined before comparing; only the byte
    // sequence is fixed, not how it is split. The 03 in it is the Go command code.
    Bytes sent;
    for (const Bytes& w : rig.port.writes)
        sent.insert(sent.end(), w.begin(), w.end());
    EXPECT_EQ(sent, (Bytes{0xAA, 0x01, 0xFE, 0x03, 0xFE, 0xBB}));
}

TEST(DalkCommand9, AcknowledgedCommandShowsNothing) {
    struct Case {
        std::optional<Bytes> reply;
        // Empty when nothing may be posted, which is the case for the 0xBA reply. The sink must
        // then stay empty while the outcome is good.
        std::optional<Expected> posted;
    };
    const Case cases[] = {
        {Bytes{0xBA}, std::nullopt},
        {std::nullopt, Expected{119, MessageKind::ERROR, 134, false, false, true, "Connection Error"}},
        {Bytes{0x42}, Expected{120, MessageKind::ERROR, 167, true, true, false, "Message"}},
    };
    for (const Case& c : cases) {
        TestRig rig;
        rig.host.mode = 2;
        rig.tool.answer = [&](FakeTool::Framing, uint8_t, const Bytes&) { return c.reply; };
        const LinkOutcome outcome = rig.commands.DalkCommand9();
        EXPECT_EQ(outcome.ok, !c.posted.has_value());
        ASSERT_EQ(rig.sink.posted.size(), c.posted ? 1u : 0u);
        if (c.posted)
            ExpectPosted(rig.Last(), *c.posted);
        ASSERT_EQ(rig.tool.frames.size(), 1u);
        EXPECT_EQ(rig.tool.frames[0], std::make_tuple(FakeTool::Framing::Dalk, uint8_t(9), Bytes{}));
    }
}

TEST(CheckJobInProgress, EndsEarlyOnTheRadioLogSignal) {
    TestRig rig;
    rig.UseBox(BOX_VORNM_WIRELESS);
    // Noise in the second second must not end it; D0 D0 in the fifth does.
    rig.port.Arrive({0xD0, 0x11}, 1500);
    // Arrives halfway through the fifth second and is noticed at its end: the clock stops at 5000,
    // after five steps of one second. The earlier pair has only its first byte right, so the wait
    // goes on.
    rig.port.Arrive({0xD0, 0xD0}, 4500);
    const LinkOutcome outcome = rig.commands.CheckJobInProgress();
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(rig.clock.NowMs(), 5000);
    EXPECT_EQ(rig.progress.steps, 5);
    EXPECT_FALSE(rig.progress.exists);
    EXPECT_EQ(rig.progress.calls[1], "text Waiting for RF Log Signal...");
    EXPECT_EQ(rig.progress.calls[2], "range 0 32");
    ExpectPosted(rig.Last(), {0, MessageKind::MESSAGE, 129, false, false, true, "Warning"});
    EXPECT_EQ(rig.Last().text, "RF LOG signal found");
    EXPECT_EQ(rig.host.opens[0], std::make_pair(uint32_t(250000), true));
}

TEST(CheckJobInProgress, OtherOutcomes) {
    struct Case {
        int box;
        bool present;
        Bytes arriving;
        std::string text; // empty: the no-box error
        // Time used up on the rig's clock: 32 steps of one second when the signal never comes, and
        // 0 when the box is absent or of the wrong kind, because the command then refuses before
        // it waits.
        int64_t elapsedMs;
    };
    const Case cases[] = {
        {BOX_VORNM_WIRELESS, true, {}, "No LOG was detected", 32000},
        // One byte alone is not read.
        {BOX_VORNM_WIRELESS, true, {0xD0}, "No LOG was detected", 32000},
        {BOX_DALKC, true, {}, "Only available with wireless Interface", 0},
        {BOX_VORNM, true, {}, "Only available with wireless Interface", 0},
        {BOX_VORNM_WIRELESS, false, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestRig rig;
        rig.UseBox(c.box);
        rig.host.boxPresent = c.present;
        rig.port.Arrive(c.arriving, 100);
        EXPECT_FALSE(rig.commands.CheckJobInProgress().ok);
        EXPECT_EQ(rig.clock.NowMs(), c.elapsedMs);
        if (c.text.empty()) {
            ExpectPosted(rig.Last(), kNoBox);
            continue;
        }
        ExpectPosted(rig.Last(), {0, MessageKind::MESSAGE, 129, false, false, true, "Warning"});
        EXPECT_EQ(rig.Last().text, c.text);
        EXPECT_FALSE(rig.progress.exists);
    }
}

// A tool read drives the same progress window as the test commands: its
// first label brings the window up, a new range restarts the bar one step at
// a time, and closing takes away only a window that is there.
TEST(ConnectionProgress, DrivesAProgressWindow) {
    RecordingProgress window;
    const ConnectionProgress progress = ConnectionProgress::Over(window);
    progress.Label("Connecting to Interface...");
    progress.Range(0, 10);
    progress.Step();
    progress.Label("Reading Tool String...");
    progress.Close();
    progress.Close();
    // The first Label gives create and text, Range gives the range, a step size of 1 and position
    // 0, and Step gives stepit. The second Label finds the window there and only changes its text,
    // and the second Close adds nothing after destroy.
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"create", "text Connecting to Interface...", "range 0 10", "step 1",
                                        "pos 0", "stepit", "text Reading Tool String...", "destroy"}));
}

} // namespace testcommandstest
