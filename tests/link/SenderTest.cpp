/*
 * Drives LinkSenders against a fake port in virtual time and checks the exact pieces written, the
 * reply bytes and the return values. Rig supplies the senders with their clock, port, mode and
 * connection state and collects reported errors. FakeBox hooks the port's write callback and
 * queues echoes and an answer, so it must be set up, with the right total frame length, before a
 * command is sent. Tests that need other behaviour install their own callback.
 */
#include "FakePort.h"
#include "link/LinkSenders.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sendertest {

namespace {

using Bytes = std::vector<uint8_t>;

// A box on the fake port: sends back each written piece after the delay given
// for it (none for a piece past the list's end: the echo is dropped), and
// after the piece holding the frame's last byte, its answer.
struct FakeBox {
    // Takes the length of the complete frame, framing bytes included. The hook keeps a pointer to
    // this box, so nothing may be written to the port once the box is gone.
    FakeBox(FakePort& port, size_t frameBytes) : m_port(port), m_frameBytes(frameBytes) {
        port.onWrite = [this](const Bytes& piece) { OnWrite(piece); };
    }
    void OnWrite(const Bytes& piece) {
        size_t index = m_pieces++;
        if (echo) {
            if (index < echoDelaysMs.size())
                m_port.Arrive(piece, echoDelaysMs[index]);
            else if (echoDelaysMs.empty())
                m_port.Arrive(piece);
        }
        // Compares for equality, so the answer is queued once, when the running total reaches the
        // frame length: a 9-byte frame sent as 5 and 4 answers after the second piece. A wrong
        // length given to the constructor can mean no answer at all.
        m_written += piece.size();
        if (m_written == m_frameBytes)
            m_port.Arrive(answer);
    }

    bool echo = true;
    std::vector<int> echoDelaysMs; // empty: every echo at once
    Bytes answer;

private:
    FakePort& m_port;
    size_t m_frameBytes;
    size_t m_pieces = 0;
    size_t m_written = 0;
};

// The senders are built from the port and the clock, and the port from the clock, so the members
// must keep this order. The lambdas read the mode and the connection flag when called, which lets
// a test change them after construction.
struct Rig {
    VirtualClock clock;
    FakePort port{clock};
    int interfaceMode = 3;
    bool vornMConnected = true;
    std::vector<std::pair<int, int>> errors;
    LinkSenders senders{port, clock,
                        LinkSenders::Context{[this] { return interfaceMode; },
                                             [this] { return vornMConnected; },
                                             [this](int code, int id) {
                                                 errors.push_back({code, id});
                                             }}};
};

Bytes Concat(const std::vector<Bytes>& pieces) {
    Bytes all;
    for (const Bytes& p : pieces)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST(VornSender, WritesFramesInEchoedPiecesAndReadsTheReply) {
    struct Case {
        uint8_t command;
        Bytes data;
        uint8_t replyCount;
        std::vector<Bytes> pieces;
        Bytes answer;
        int result;
        Bytes reply;
    };
    // A frame is AA, the count of command and data bytes, its complement, the command, the data, a
    // check byte and BB. For A1 0A 00 02 the count is 4, its complement FB, and the sum AD needs
    // 54 to reach 0x101, whose low byte is 1. Command 7 with no reply asked for returns 0 although
    // its whole frame went out.
    const Case cases[] = {
        {0xA1,
         {0x0A, 0x00, 0x02},
         2,
         {{0xAA, 0x04, 0xFB, 0xA1, 0x0A}, {0x00, 0x02, 0x54, 0xBB}},
         {0xAB, 0x12, 0x34},
         1,
         {0x12, 0x34}},
        {0x20, {0x07}, 0, {{0xAA, 0x02, 0xFD, 0x20, 0x07}, {0xDA, 0xBB}}, {0xAB}, 1, {}},
        // Command 7 has no acknowledgement: the first byte back is the reply.
        {0x07, {}, 1, {{0xAA, 0x01, 0xFE, 0x07, 0xFA}, {0xBB}}, {0x5A}, 1, {0x5A}},
        {0x07, {}, 0, {{0xAA, 0x01, 0xFE, 0x07, 0xFA}, {0xBB}}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.command));
        Rig rig;
        FakeBox box(rig.port, Concat(c.pieces).size());
        box.answer = c.answer;
        Bytes reply(c.replyCount, 0xEE);
        EXPECT_EQ(rig.senders.SendVornCommand(c.command, int(c.data.size()), c.data.data(), c.replyCount,
                                              reply.data()),
                  c.result);
        EXPECT_EQ(rig.port.writes, c.pieces);
        EXPECT_EQ(reply, c.reply);
        // Echo, acknowledgement and reply must all be consumed, or the next command would read
        // leftovers as its own echo.
        EXPECT_EQ(rig.port.BytesInQueue(), 0);
    }
}

TEST(VornSender, LongFrameGoesOutFiveBytesAtATime) {
    Rig rig;
    Bytes data(33);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    // 33 data bytes and 6 framing bytes make 39: seven pieces of 5 and a last one of 4, hence
    // eight writes.
    FakeBox box(rig.port, data.size() + 6);
    box.answer = {0xAB};
    EXPECT_EQ(rig.senders.SendVornCommand(106, int(data.size()), data.data(), 0, nullptr), 1);
    ASSERT_EQ(rig.port.writes.size(), 8u);
    for (size_t i = 0; i + 1 < rig.port.writes.size(); ++i)
        EXPECT_EQ(rig.port.writes[i].size(), 5u);
    Bytes frame = Concat(rig.port.writes);
    uint8_t sum = 0;
    // Sums from the command through the check byte, leaving out AA, the count, its complement and
    // the closing BB.
    for (size_t i = 3; i < frame.size() - 1; ++i)
        sum = uint8_t(sum + frame[i]);
    EXPECT_EQ(sum, 1);
    EXPECT_EQ(frame.back(), 0xBB);
}

TEST(VornSender, LateOrMissingEchoStopsTheFrame) {
    // A full piece's echo must be in within 100 ms, the last piece's within 200 ms.
    struct Case {
        std::vector<int> echoDelaysMs; // one per piece; fewer: the rest never echoed
        int result;
        size_t writes;
    };
    // Echoes at exactly 100 and 200 ms still count, and one millisecond more fails. After a late
    // or missing first echo the second piece is not written, so the port shows one write instead
    // of two.
    const Case cases[] = {
        {{100, 200}, 1, 2}, {{101, 0}, 0, 1}, {{0, 201}, 0, 2}, {{}, 0, 1}, {{0}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.echoDelaysMs));
        Rig rig;
        FakeBox box(rig.port, 9);
        box.echo = true;
        box.echoDelaysMs = c.echoDelaysMs;
        // FakeBox takes an empty list as an immediate echo, so having no echo at all needs the
        // flag as well.
        if (c.echoDelaysMs.empty())
            box.echo = false;
        box.answer = {0xAB, 0x12, 0x34};
        const Bytes data{0x0A, 0x00, 0x02};
        Bytes reply(2);
        EXPECT_EQ(rig.senders.SendVornCommand(0xA1, 3, data.data(), 2, reply.data()), c.result);
        EXPECT_EQ(rig.port.writes.size(), c.writes);
    }
}

TEST(VornSender, MissingAcknowledgementOrReplyByteIsAFailure) {
    struct Case {
        const char* what;
        uint8_t command;
        uint8_t replyCount;
        Bytes answer;
        Bytes reply;
    };
    // Reply bytes that did not arrive come back as 0, not as the EE put there before the call.
    // After a wrong acknowledgement the reply is still filled in, so the return value alone tells
    // whether it counts.
    const Case cases[] = {
        {"no acknowledgement", 0x20, 0, {}, {}},
        {"wrong acknowledgement", 0x20, 0, {0x55}, {}},
        {"wrong acknowledgement before a whole reply", 0xA1, 2, {0x55, 0x12, 0x34}, {0x12, 0x34}},
        {"one reply byte of two", 0xA1, 2, {0xAB, 0x12}, {0x12, 0x00}},
        {"no reply byte", 0xA1, 2, {0xAB}, {0x00, 0x00}},
        {"command 7 without its reply", 0x07, 2, {0x5A}, {0x5A, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        const Bytes data{0x01};
        FakeBox box(rig.port, 7);
        box.answer = c.answer;
        Bytes reply(c.replyCount, 0xEE);
        EXPECT_EQ(rig.senders.SendVornCommand(c.command, 1, data.data(), c.replyCount, reply.data()), 0);
        EXPECT_EQ(reply, c.reply);
    }
}

// One byte over the limit and a negative count are both refused before anything reaches the port.
TEST(VornSender, FrameBeyondTheBufferIsNotSent) {
    Rig rig;
    Bytes data(LinkSenders::kMaxVornData + 1);
    EXPECT_EQ(rig.senders.SendVornCommand(0x10, int(data.size()), data.data(), 0, nullptr), 0);
    EXPECT_EQ(rig.senders.SendVornCommand(0x10, -1, data.data(), 0, nullptr), 0);
    EXPECT_TRUE(rig.port.writes.empty());
}

TEST(DalkSender, OnlyTheDalkCBoxEchoIsConsumed) {
    const Bytes data{0x0D, 0x1E};
    const std::vector<Bytes> pieces{{0x0A, 0x03, 0x1C, 0x0D, 0x1E}, {0x0B}};
    struct Case {
        int interfaceMode;
        bool boxEchoes;
        Bytes reply;
    };
    const Case cases[] = {
        {2, true, {0xBA, 0x42}},
        {1, false, {0xBA, 0x42}},
        // A DALK-B link reads no echo: anything that comes back is the reply.
        {1, true, {0x0A, 0x03}},
        {3, false, {0xBA, 0x42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interfaceMode);
        Rig rig;
        rig.interfaceMode = c.interfaceMode;
        FakeBox box(rig.port, 6);
        box.echo = c.boxEchoes;
        box.answer = {0xBA, 0x42};
        Bytes reply(2);
        // The result is the number of bytes read, not a verdict on them: with the echo taken for
        // the reply, it is still 2.
        EXPECT_EQ(rig.senders.SendDalkCommand(0x1C, 2, data.data(), 2, reply.data()), 2);
        EXPECT_EQ(rig.port.writes, pieces);
        EXPECT_EQ(reply, c.reply);
    }
}

TEST(DalkSender, PingAndPartialReplies) {
    Rig rig;
    rig.interfaceMode = 2;
    FakeBox box(rig.port, 4);
    box.answer = {0xBA};
    uint8_t reply = 0;
    EXPECT_EQ(rig.senders.SendDalkCommand(7, 0, nullptr, 1, &reply), 1);
    EXPECT_EQ(rig.port.writes, (std::vector<Bytes>{{0x0A, 0x01, 0x07, 0x0B}}));
    EXPECT_EQ(reply, 0xBA);
    EXPECT_TRUE(LinkSenders::DalkReplyComplete(1, 1));

    // Two bytes of three: a count the caller must not take for a reply.
    Rig partial;
    partial.interfaceMode = 1;
    FakeBox shortBox(partial.port, 5);
    shortBox.echo = false;
    shortBox.answer = {0x11, 0x22};
    Bytes three(3, 0xEE);
    const uint8_t address = 6;
    // Two of three bytes arrive, so the count is 2 and the third byte is cleared to 0.
    // DalkReplyComplete compares the count with what was asked for.
    uint8_t got = partial.senders.SendDalkCommand(0x8B, 1, &address, 3, three.data());
    EXPECT_EQ(got, 2);
    EXPECT_FALSE(LinkSenders::DalkReplyComplete(got, 3));
    EXPECT_EQ(three, (Bytes{0x11, 0x22, 0x00}));

    // Nothing asked, nothing read.
    Rig none;
    none.interfaceMode = 1;
    // The frame goes out although no reply is wanted, and 0 of 0 counts as complete.
    EXPECT_EQ(none.senders.SendDalkCommand(0x20, 1, &address, 0, nullptr), 0);
    EXPECT_TRUE(LinkSenders::DalkReplyComplete(0, 0));

    Bytes tooLong(LinkSenders::kMaxDalkData + 1);
    EXPECT_EQ(none.senders.SendDalkCommand(0x20, int(tooLong.size()), tooLong.data(), 0, nullptr), 0);
    // The single write is from the command before; the overlong one added none.
    EXPECT_EQ(none.port.writes.size(), 1u);
}

TEST(PingInterface, PurgesThenNeedsTheThreeBytesBack) {
    struct Case {
        Bytes answer;
        bool ok;
    };
    const Case cases[] = {
        {{0xAB, 0xCD, 0xEF}, true}, {{0xAB, 0xCD, 0xEE}, false}, {{0xAB}, false}, {{}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.answer));
        Rig rig;
        rig.port.Arrive({0x99}); // stale byte the purge must drop
        int purgesAtWrite = -1;
        rig.port.onWrite = [&](const Bytes&) {
            // Noting the purge count at the moment of writing proves the order: a purge after the
            // write could throw away the answer.
            purgesAtWrite = rig.port.purges;
            rig.port.Arrive(c.answer);
        };
        EXPECT_EQ(rig.senders.PingInterface(), c.ok);
        EXPECT_EQ(rig.port.writes, (std::vector<Bytes>{{0xAB, 0xCD, 0xEF}}));
        EXPECT_EQ(purgesAtWrite, 1);
    }
}

TEST(ReadToolMemory, NeedsAConnectedVornMAndReportsATimeout) {
    Rig off;
    off.vornMConnected = false;
    Bytes buffer(4);
    EXPECT_FALSE(off.senders.ReadToolMemory(0x1234, 4, buffer.data()));
    EXPECT_TRUE(off.port.writes.empty());
    // A missing VORN-M fails quietly, while the short reply below reports error 103 with string
    // 134.
    EXPECT_TRUE(off.errors.empty());

    Rig on;
    FakeBox box(on.port, 9);
    box.answer = {0xAB, 1, 2, 3, 4};
    EXPECT_TRUE(on.senders.ReadToolMemory(0x1234, 4, buffer.data()));
    // The address goes low byte first, then the byte count. C1 + 34 + 12 + 04 ends in 0B, and F6
    // brings it to 01.
    EXPECT_EQ(Concat(on.port.writes), (Bytes{0xAA, 0x04, 0xFB, 0xC1, 0x34, 0x12, 0x04, 0xF6, 0xBB}));
    EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(on.errors.empty());

    Rig failing;
    FakeBox shortBox(failing.port, 9);
    shortBox.answer = {0xAB, 1, 2};
    EXPECT_FALSE(failing.senders.ReadToolMemory(0x1234, 4, buffer.data()));
    EXPECT_EQ(failing.errors, (std::vector<std::pair<int, int>>{{103, 134}}));
}

TEST(StopSampleStream, PacedWithPurgeOrBurst) {
    const std::vector<Bytes> stop(3, Bytes{0xFF, 0x33, 0xCC});
    Rig paced;
    std::vector<int64_t> at;
    paced.port.onWrite = [&](const Bytes&) { at.push_back(paced.clock.NowMs()); };
    paced.senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    EXPECT_EQ(paced.port.writes, stop);
    // The stops are 20 ms apart, and another 20 ms pass after the last one before the purge, so
    // the clock ends at 60.
    EXPECT_EQ(at, (std::vector<int64_t>{0, 20, 40}));
    EXPECT_EQ(paced.port.purges, 1);
    EXPECT_EQ(paced.clock.NowMs(), 60); // the last stop's echo is in before the purge

    Rig burst;
    // The burst sends the same three stops without moving the clock and leaves the input queue
    // alone.
    burst.senders.StopSampleStream(LinkSenders::StreamStop::Burst);
    EXPECT_EQ(burst.port.writes, stop);
    EXPECT_EQ(burst.clock.NowMs(), 0);
    EXPECT_EQ(burst.port.purges, 0);
}

} // namespace sendertest
