// The real port code against the tool simulator on a pseudo-terminal, in
// real time with the real time limits.
#include "ToolSim.h"
#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ptylinktest {

namespace {

using Bytes = std::vector<uint8_t>;
using toolsim::BoxKind;
using toolsim::Framing;
using toolsim::ToolSim;

// VARDEX_BOXES for the life of a test.
class NamedBoxes {
public:
    explicit NamedBoxes(const std::string& list) { setenv("VARDEX_BOXES", list.c_str(), 1); }
    ~NamedBoxes() { unsetenv("VARDEX_BOXES"); }
};

// A link opened on one simulated box, with the senders over it.
struct BoxRig {
    // sim comes before boxes because the entry is taken from it, and the variable must be set
    // before link enumerates. The open's result is kept for the test to assert.
    explicit BoxRig(BoxKind kind) : sim(kind), boxes(sim.BoxesEntry()) {
        link.EnumerateDevices();
        opened = link.OpenByIndex(19200, 0);
        interfaceMode = link.m_boxType == BOX_VORNM_WIRELESS ? 3 : link.m_boxType;
        // One second per missing byte keeps the failing exchanges short.
        link.ApplyTimeouts();
    }
    ToolSim sim;
    NamedBoxes boxes;
    Serial link;
    bool opened = false;
    int interfaceMode = 0;
    LinkSenders senders{link, Clock::System(),
                        LinkSenders::Context{[this] { return interfaceMode; }, {}, {}}};
};

// Waits until at least count bytes are queued, looking every 10 ms. The time is counted in nominal
// sleeps, so a loaded machine may take longer than ms.
bool WaitForQueue(Serial& link, int count, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (link.BytesInQueue() >= count)
            return true;
        WaitMs(10);
    }
    // A last look catches bytes that came during the final sleep, and gives a call with ms of 0
    // one check.
    return link.BytesInQueue() >= count;
}

} // namespace

TEST(PtyLink, EveryBoxKindAnswersItsExchanges) {
    struct Case {
        BoxKind kind;
        BoxType type;
        uint32_t toolBaud;
    };
    const Case cases[] = {
        {BoxKind::DalkB, BOX_DALKB, 250000},
        {BoxKind::DalkC, BOX_DALKC, 250000},
        {BoxKind::VornM, BOX_VORNM, 250000},
        {BoxKind::VornMWireless, BOX_VORNM_WIRELESS, 256000},
    };
    // A fresh rig for each kind starts the simulator's counters and command list from zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(toolsim::NameOf(c.kind));
        BoxRig rig(c.kind);
        ASSERT_TRUE(rig.opened);
        EXPECT_EQ(rig.link.m_deviceCount, 1);
        EXPECT_EQ(rig.link.m_boxType, c.type);
        EXPECT_EQ(rig.link.m_isUsb, 1);
        EXPECT_EQ(rig.sim.LineBaud(), 19200u);
        // The DALK-B box has no interface ping, so it is skipped here.
        if (c.kind != BoxKind::DalkB) {
            EXPECT_TRUE(rig.senders.PingInterface());
            EXPECT_EQ(rig.sim.Pings(), 1);
        }

        // Reopening is how the speed changes; the box keeps its kind.
        ASSERT_TRUE(rig.link.OpenByIndex(c.toolBaud, 0));
        EXPECT_EQ(rig.sim.LineBaud(), c.toolBaud);
        EXPECT_EQ(rig.link.m_boxType, c.type);

        uint8_t reply = 0;
        if (toolsim::SpeaksVorn(c.kind)) {
            // The two senders report differently: this one returns 1 for success and 0 for
            // failure, the DALK one below returns the number of reply bytes. Both give 1 here, for
            // different reasons.
            EXPECT_EQ(rig.senders.SendVornCommand(7, 0, nullptr, 1, &reply), 1);
            EXPECT_EQ(reply, 0xAB);
            const uint8_t mode = 0x07;
            EXPECT_EQ(rig.senders.SendVornCommand(0x20, 1, &mode, 0, nullptr), 1);
        } else {
            EXPECT_EQ(rig.senders.SendDalkCommand(7, 0, nullptr, 1, &reply), 1);
            // A DALK tool answers command 7 with 0xBA, a VORN one with 0xAB, so a mix-up of the
            // two framings would show.
            EXPECT_EQ(reply, 0xBA);
        }
        // Echo, acknowledgement and reply all taken: nothing left over.
        EXPECT_EQ(rig.link.BytesInQueue(), 0);
        ASSERT_FALSE(rig.sim.Commands().empty());
        // Command 7 is first in the list although the box was pinged earlier: interface pings are
        // counted apart from commands.
        EXPECT_EQ(rig.sim.Commands()[0].code, 7);
        EXPECT_EQ(rig.sim.BadFrames(), 0);
    }
}

// The senders' frames are only proven by a box that refuses broken ones.
TEST(PtyLink, SimulatedBoxTakesOnlyWellFormedFrames) {
    struct Case {
        const char* what;
        BoxKind kind;
        Bytes line;
        int commands;
        int badFrames;
    };
    // A VORN frame is 0xAA, length, complement of the length, code, data, checksum, 0xBB. Length
    // 0x02 covers code 0x20 and data 0x07, and its complement is 0xFD. A DALK frame is 0x0A,
    // length, code, data, 0x0B, with no checksum, so it has fewer ways to be wrong. In the restart
    // case the second 0xAA ends one bad frame and opens a good one, which gives one of each.
    const Case cases[] = {
        {"VORN frame", BoxKind::VornM, {0xAA, 0x02, 0xFD, 0x20, 0x07, 0xDA, 0xBB}, 1, 0},
        {"VORN length 0", BoxKind::VornM, {0xAA, 0x00}, 0, 1},
        {"VORN length check", BoxKind::VornM, {0xAA, 0x02, 0xFC, 0x20, 0x07, 0xDA, 0xBB}, 0, 1},
        {"VORN start in the length check begins again",
         BoxKind::VornM,
         {0xAA, 0x02, 0xAA, 0x02, 0xFD, 0x20, 0x07, 0xDA, 0xBB},
         1,
         1},
        {"VORN checksum", BoxKind::VornM, {0xAA, 0x02, 0xFD, 0x20, 0x07, 0xDB, 0xBB}, 0, 1},
        {"VORN end byte", BoxKind::VornM, {0xAA, 0x02, 0xFD, 0x20, 0x07, 0xDA, 0xBC}, 0, 1},
        {"DALK frame", BoxKind::DalkB, {0x0A, 0x02, 0x05, 0x07, 0x0B}, 1, 0},
        {"DALK length 0", BoxKind::DalkB, {0x0A, 0x00}, 0, 1},
        {"DALK end byte", BoxKind::DalkB, {0x0A, 0x02, 0x05, 0x07, 0x0C}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxRig rig(c.kind);
        ASSERT_TRUE(rig.opened);
        // Written straight to the port, since the senders would build correct frames.
        rig.link.Write(c.line.data(), int(c.line.size()));
        // Waits for the whole line to arrive, up to about two seconds; the assertion after it
        // tells a slow or lost line from a refused frame.
        for (int waited = 0; rig.sim.Received().size() < c.line.size() && waited < 2000; waited += 10)
            WaitMs(10);
        ASSERT_EQ(rig.sim.Received(), c.line);
        const std::vector<toolsim::Command> commands = rig.sim.Commands();
        ASSERT_EQ(int(commands.size()), c.commands);
        EXPECT_EQ(rig.sim.BadFrames(), c.badFrames);
        if (!commands.empty()) {
            EXPECT_EQ(commands[0].framing, toolsim::SpeaksVorn(c.kind) ? Framing::Vorn : Framing::Dalk);
            EXPECT_EQ(commands[0].code, c.kind == BoxKind::VornM ? 0x20 : 0x05);
            EXPECT_EQ(commands[0].data, Bytes{0x07});
        }
    }
}

TEST(PtyLink, VornFaultsFailTheExchange) {
    struct Case {
        const char* what;
        toolsim::Faults faults;
        // Three data bytes plus start, length, length check, code, checksum and end byte make 9.
        // Without an echo in time the sender gives up with five bytes out and holds back the last
        // four; the other faults strike after the full frame, so the box has all 9.
        size_t bytesSent; // what the box got of the 9-byte frame
    };
    toolsim::Faults dropEcho, lateEcho, wrongAck, shortReply, silent, stray;
    dropEcho.dropEcho = true;
    lateEcho.echoDelayMs = 1000; // ten times the limit: late even on a loaded machine
    wrongAck.wrongAck = true;
    shortReply.shortReplyBy = 1;
    silent.silent = true;
    stray.strayBeforeReply = {0x00};
    const Case cases[] = {
        {"dropped echo", dropEcho, 5},  {"late echo", lateEcho, 5}, {"wrong ack", wrongAck, 9},
        {"short reply", shortReply, 9}, {"silent tool", silent, 9}, {"stray bytes", stray, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxRig rig(BoxKind::VornM);
        ASSERT_TRUE(rig.opened);
        // The scripted reply is correct, so a failure can come only from the fault under test.
        rig.sim.Script()->SetReply(Framing::Vorn, 0xA1, {0x12, 0x34});
        rig.sim.SetFaults(c.faults);
        const Bytes data{0x0A, 0x00, 0x02};
        Bytes reply(2, 0xEE);
        // Whatever the fault, the VORN sender reports plain failure and gives no partial count,
        // unlike the DALK sender.
        EXPECT_EQ(rig.senders.SendVornCommand(0xA1, 3, data.data(), 2, reply.data()), 0);
        EXPECT_EQ(rig.sim.Received().size(), c.bytesSent);
    }
}

// The DALK sender returns how many bytes came, so the caller must compare the count with what it
// asked for and also look at the content. One rig serves all three faults, and each SetFaults
// replaces the one before.
TEST(PtyLink, DalkFaultsGiveShortOrWrongReplies) {
    BoxRig rig(BoxKind::DalkB);
    ASSERT_TRUE(rig.opened);
    rig.sim.Script()->SetReply(Framing::Dalk, 0x8B, {0x11, 0x22});
    const uint8_t address = 6;
    Bytes reply(2, 0xEE);

    toolsim::Faults shortReply;
    shortReply.shortReplyBy = 1;
    rig.sim.SetFaults(shortReply);
    uint8_t got = rig.senders.SendDalkCommand(0x8B, 1, &address, 2, reply.data());
    EXPECT_EQ(got, 1);
    // One byte of the two wanted is not a complete reply, even though the return value is not
    // zero.
    EXPECT_FALSE(LinkSenders::DalkReplyComplete(got, 2));
    // The second byte was 0xEE before the call and is 0x00 after it: the sender clears the reply
    // buffer before reading.
    EXPECT_EQ(reply, (Bytes{0x11, 0x00}));

    toolsim::Faults silent;
    silent.silent = true;
    rig.sim.SetFaults(silent);
    EXPECT_EQ(rig.senders.SendDalkCommand(7, 0, nullptr, 1, reply.data()), 0);

    // A stray byte takes the place of the head's BA: a reply, but not the ping answer.
    toolsim::Faults stray;
    stray.strayBeforeReply = {0x42};
    rig.sim.SetFaults(stray);
    // Removes anything left from the earlier exchanges, so the first byte read is the stray one.
    rig.link.Purge();
    // The count alone looks like success, since one byte was asked for and one came. Only
    // comparing it with 0xBA tells that the head did not answer.
    EXPECT_EQ(rig.senders.SendDalkCommand(7, 0, nullptr, 1, reply.data()), 1);
    EXPECT_EQ(reply[0], 0x42);
}

TEST(PtyLink, DalkCWithoutEchoCannotTellEchoFromReply) {
    BoxRig rig(BoxKind::DalkC);
    ASSERT_TRUE(rig.opened);
    toolsim::Faults dropEcho;
    dropEcho.dropEcho = true;
    rig.sim.SetFaults(dropEcho);
    uint8_t reply = 0xEE;
    // The head's BA is swallowed as the first echo byte; the reply then never comes.
    EXPECT_EQ(rig.senders.SendDalkCommand(7, 0, nullptr, 1, &reply), 0);
    // The buffer is cleared here as well, so a failed exchange leaves 0 and not the caller's old
    // value.
    EXPECT_EQ(reply, 0);
}

TEST(PtyLink, LargeReplyIsCountedAndReadWhole) {
    BoxRig rig(BoxKind::DalkB);
    ASSERT_TRUE(rig.opened);
    Bytes block(20000);
    // i * 31 alone repeats every 256 bytes; adding i / 256 shifts each run by one, so byte 0 is 0
    // and byte 256 is 1. A lost, doubled or swapped run of 256 bytes then fails the comparison.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 31 + i / 256);
    rig.sim.Script()->SetReply(Framing::Dalk, 0x80, block);
    // Zero reply bytes are asked for, so 0 is the expected result, and the block stays in the
    // queue for the reads below.
    EXPECT_EQ(rig.senders.SendDalkCommand(0x80, 0, nullptr, 0, nullptr), 0);
    ASSERT_TRUE(WaitForQueue(rig.link, int(block.size()), 5000));
    EXPECT_EQ(rig.link.BytesInQueue(), int(block.size()));
    Bytes got(block.size());
    EXPECT_EQ(rig.link.Read(got.data(), int(got.size())), int(block.size()));
    EXPECT_EQ(got, block);
    EXPECT_EQ(rig.link.BytesInQueue(), 0);
}

TEST(PtyLink, PurgeEmptiesTheBufferAndTheTerminal) {
    BoxRig rig(BoxKind::DalkB);
    ASSERT_TRUE(rig.opened);
    rig.sim.Inject(Bytes(100, 0x11));
    // Asking for the queue length moves the bytes into the port's buffer. The next 50 are not
    // asked for, so they stay in the terminal and Purge has both places to empty.
    ASSERT_TRUE(WaitForQueue(rig.link, 100, 2000)); // now in the port's own buffer
    rig.sim.Inject(Bytes(50, 0x22));
    ASSERT_TRUE(rig.sim.WaitSent(std::chrono::milliseconds(2000))); // now in the terminal
    WaitMs(20);
    EXPECT_EQ(rig.link.Purge(), 1);
    EXPECT_EQ(rig.link.BytesInQueue(), 0);
    uint8_t byte;
    // Sent after the purge: if the next byte read is 0x33, no 0x11 or 0x22 was left in front of
    // it.
    rig.sim.Inject({0x33});
    EXPECT_TRUE(rig.link.ReadByte(&byte));
    EXPECT_EQ(byte, 0x33);

    EXPECT_TRUE(rig.link.Close());
    EXPECT_EQ(rig.link.m_isOpen, 0);
    // A closed port gives 0 bytes at once instead of failing in some other way, so callers need
    // not check m_isOpen first.
    EXPECT_EQ(rig.link.Read(&byte, 1), 0);
    EXPECT_EQ(rig.link.BytesInQueue(), 0);
}

TEST(PtyLink, UnpluggedBoxFailsAtOnceAndKeepsWhatCameBefore) {
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    // Pulled while a DALK reply is awaited: the read gives up as soon as the
    // terminal hangs up instead of spinning out its time-out.
    {
        BoxRig rig(BoxKind::DalkB);
        ASSERT_TRUE(rig.opened);
        ASSERT_TRUE(rig.link.OpenByIndex(250000, 0)); // back to the 2000 ms time-out
        toolsim::Faults unplug;
        unplug.unplugOnCommand = true;
        rig.sim.SetFaults(unplug);
        const uint8_t address = 6;
        Bytes reply(2, 0xEE);
        const auto start = steady_clock::now();
        EXPECT_EQ(rig.senders.SendDalkCommand(0x8B, 1, &address, 2, reply.data()), 0);
        // Half the 2000 ms time-out, so a read that waited it out would fail here.
        EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
        // The box did get the command, so the failure lies in waiting for the reply and not in
        // sending.
        EXPECT_EQ(rig.sim.Commands().size(), 1u);
    }
    // Pulled between exchanges: what had come is still read, then every call
    // fails without waiting, and the box cannot be opened again.
    {
        BoxRig rig(BoxKind::VornM);
        ASSERT_TRUE(rig.opened);
        ASSERT_TRUE(rig.link.OpenByIndex(250000, 0));
        rig.sim.Inject({1, 2, 3});
        // The three bytes must be in the port's own buffer before the box is pulled, as the
        // terminal's content may go with it.
        ASSERT_TRUE(WaitForQueue(rig.link, 3, 2000));
        rig.sim.Unplug();

        const auto start = steady_clock::now();
        Bytes got(10, 0);
        // Ten bytes are asked for and three returned: a hang-up ends the read but does not discard
        // what was buffered.
        EXPECT_EQ(rig.link.Read(got.data(), 10), 3);
        EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{1, 2, 3}));
        uint8_t byte = 0;
        EXPECT_FALSE(rig.link.ReadByte(&byte));
        EXPECT_EQ(rig.link.Write(&byte, 1), 0);
        EXPECT_FALSE(rig.senders.PingInterface());
        EXPECT_EQ(rig.senders.SendVornCommand(7, 0, nullptr, 1, &byte), 0);
        // Five calls on the dead link fit in less than a single 2000 ms time-out, so none of them
        // waited one out.
        EXPECT_LT(steady_clock::now() - start, milliseconds(1500));

        // Closing still succeeds after the unplug and leaves the port ready for another open,
        // which then fails because the device is gone.
        EXPECT_TRUE(rig.link.Close());
        EXPECT_EQ(rig.link.m_isOpen, 0);
        EXPECT_FALSE(rig.link.OpenByIndex(19200, 0));
    }
}

TEST(PtyLink, BoxesAreNumberedByDeviceNameAndTypedByTheBoxOpened) {
    ToolSim dalkC(BoxKind::DalkC);
    ToolSim vornM(BoxKind::VornM);
    // Left out of the variable on purpose, as it plays the COM port further down and must not be
    // enumerated.
    ToolSim com(BoxKind::DalkB);
    // The VORN-M box is listed first whatever its device name, so the order of the list cannot be
    // mistaken for the numbering.
    NamedBoxes boxes(vornM.BoxesEntry() + ";" + dalkC.BoxesEntry());

    Serial link;
    ASSERT_EQ(link.EnumerateDevices(), 2);
    std::vector<std::string> paths{dalkC.Path(), vornM.Path()};
    // Compares the number after the last slash, not the text: as text "10" would come before "9",
    // and the expected order would be wrong once the terminals reach two digits.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(a.rfind('/') + 1)) < std::stoi(b.substr(b.rfind('/') + 1));
    });
    ASSERT_EQ(link.Boxes().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        bool isDalkC = paths[i] == dalkC.Path();
        EXPECT_EQ(link.Boxes()[i].path, paths[i]);
        // Each simulated kind has its own serial, 1032 for the DALK-C box and 1044 for the VORN-M,
        // which makes the lookup by text below unambiguous.
        EXPECT_EQ(link.m_serials[i], isDalkC ? 1032 : 1044);
        ASSERT_TRUE(link.OpenByIndex(19200, i));
        EXPECT_EQ(link.OpenPath(), paths[i]);
        EXPECT_EQ(link.m_boxType, isDalkC ? BOX_DALKC : BOX_VORNM);
    }

    // By serial text: the kind is the opened box's, whatever was looked at first.
    char index = 9;
    ASSERT_TRUE(link.Open(19200, true, &index, "1044"));
    EXPECT_EQ(link.OpenPath(), vornM.Path());
    EXPECT_EQ(link.m_boxType, BOX_VORNM);
    EXPECT_EQ(link.m_isUsb, 1);
    EXPECT_EQ(paths[uint8_t(index)], vornM.Path());
    index = 0;
    // With false the serial text is ignored and the index decides: 0 opens the first box, although
    // "1044" is still passed.
    ASSERT_TRUE(link.Open(19200, false, &index, "1044"));
    EXPECT_EQ(link.OpenPath(), paths[0]);

    // No such box: the COM port, a DALK-B link.
    link.m_comPath = com.Path();
    index = 0;
    // An unknown serial is not an error while the COM port can be opened; the link falls back to
    // it, clears m_isUsb and leaves the index at 0.
    ASSERT_TRUE(link.Open(19200, true, &index, "1099"));
    EXPECT_EQ(link.OpenPath(), com.Path());
    EXPECT_EQ(link.m_isUsb, 0);
    EXPECT_EQ(link.m_boxType, BOX_DALKB);
    EXPECT_EQ(index, 0);

    link.m_comPath = "/dev/vardex-no-such-port";
    // With neither the box nor the port available the open fails, and the link that was open
    // before is closed too.
    EXPECT_FALSE(link.Open(19200, true, &index, "1099"));
    EXPECT_EQ(link.m_isOpen, 0);
}

TEST(PtyLink, ComPortTakesItsLineModeAndWindowsTimeouts) {
    ToolSim sim(BoxKind::DalkB);
    Serial link;
    link.m_comPath = sim.Path();
    char index = 0;
    // No boxes are listed and no serial matches, so Open falls back to the COM path set above.
    ASSERT_TRUE(link.Open(19200, true, &index, "no box has this"));
    ASSERT_EQ(link.m_isUsb, 0);

    // As the DALK console sets it: a read returns at once with what has come,
    // or waits for the first byte up to the constant.
    link.m_readIntervalTimeout = 0xFFFFFFFF;
    link.m_readTimeoutMultiplier = 0xFFFFFFFF;
    link.m_readTimeoutConstant = 300;
    link.ApplyTimeouts();
    EXPECT_TRUE(link.SetLineMode("250000,n,8,1"));
    // SetLineMode takes the text and this call is made before the speed is checked, so keep the
    // two together and in this order.
    EXPECT_TRUE(link.ApplyLineSettings());
    EXPECT_EQ(sim.LineBaud(), 250000u);

    // The ping is written out by hand: start, length 1, code 7, end byte. Write returns 1 for
    // success, not the four bytes sent.
    const uint8_t ping[4] = {0x0A, 0x01, 0x07, 0x0B};
    EXPECT_EQ(link.Write(ping, 4), 1);
    Bytes got(100);
    // Asks for 100 bytes but returns with the one that came, without waiting for the rest.
    int n = link.Read(got.data(), 100);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(got[0], 0xBA);
    // Nothing more is coming, so this read waits out the constant and returns 0.
    EXPECT_EQ(link.Read(got.data(), 100), 0);
    EXPECT_EQ(sim.Commands().size(), 1u);
}

} // namespace ptylinktest
