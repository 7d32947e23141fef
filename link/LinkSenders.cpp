#include "link/LinkSenders.h"

#include "platform/Clock.h"

#include <cstring>
#include <utility>

namespace {

// The echo of a full piece must be in within 10 rounds of 10 ms, the last
// piece's within 20.
constexpr int kEchoStepMs = 10;
constexpr int kPieceEchoRounds = 10;
constexpr int kLastEchoRounds = 20;

constexpr uint8_t kVornStart = 0xAA;
constexpr uint8_t kVornEnd = 0xBB;
constexpr uint8_t kDalkStart = 0x0A;
constexpr uint8_t kDalkEnd = 0x0B;
constexpr uint8_t kVornPingCommand = 7;
constexpr uint8_t kReadMemoryCommand = 0xC1;
constexpr int kDalkCInterface = 2;

constexpr int kErrorReplyTimeout = 103;
constexpr int kStringReplyTimeout = 134;

// What both senders check before anything goes out: the data fit the
// framing and every buffer asked for is there. The reply is zero-filled, so
// a failed exchange leaves no stale bytes in what was not read.
bool ExchangeArgumentsValid(int len, int maxLen, const uint8_t* data, uint8_t replyCount, uint8_t* reply) {
    if (len < 0 || len > maxLen || (len > 0 && data == nullptr) || (replyCount > 0 && reply == nullptr))
        return false;
    if (replyCount > 0)
        std::memset(reply, 0, replyCount);
    return true;
}

} // namespace

LinkSenders::LinkSenders(Port& port, Clock& clock, Context context)
    : m_port(port), m_clock(clock), m_context(std::move(context)) {}

bool LinkSenders::WaitForBytes(int count, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        m_clock.WaitMs(kEchoStepMs);
        if (m_port.BytesInQueue() >= count)
            return true;
    }
    return false;
}

bool LinkSenders::WriteWithEcho(const uint8_t* bytes, int count) {
    int offset = 0;
    while (count - offset > 0) {
        int piece = count - offset > kPieceBytes ? kPieceBytes : count - offset;
        bool last = offset + piece == count;
        m_port.Write(bytes + offset, piece);
        // The box takes the next piece only after this one has come back.
        if (!WaitForBytes(piece, last ? kLastEchoRounds : kPieceEchoRounds))
            return false;
        uint8_t echo;
        for (int i = 0; i < piece; ++i)
            m_port.ReadByte(&echo);
        offset += piece;
    }
    return true;
}

uint8_t LinkSenders::ReadReply(uint8_t count, uint8_t* reply) {
    for (int i = 0; i < count; ++i) {
        if (!m_port.ReadByte(&reply[i]))
            return uint8_t(i);
    }
    return count;
}

bool LinkSenders::ReadAck() {
    uint8_t byte = 0;
    return m_port.ReadByte(&byte) && byte == kAck;
}

int LinkSenders::SendVornCommand(uint8_t command, int len, const uint8_t* data, uint8_t replyCount,
                                 uint8_t* reply) {
    if (!ExchangeArgumentsValid(len, kMaxVornData, data, replyCount, reply))
        return 0;

    uint8_t frame[kMaxVornData + 6];
    const uint8_t l = uint8_t(len + 1);
    frame[0] = kVornStart;
    frame[1] = l;
    frame[2] = uint8_t(0xFF - l);
    frame[3] = command;
    uint8_t sum = command;
    for (int i = 0; i < len; ++i) {
        frame[4 + i] = data[i];
        sum = uint8_t(sum + data[i]);
    }
    // Command, data and checksum add up to 1.
    frame[4 + len] = uint8_t(1 - sum);
    frame[5 + len] = kVornEnd;

    if (!WriteWithEcho(frame, len + 6))
        return 0;
    if (command == kVornPingCommand) {
        if (ReadReply(replyCount, reply) != replyCount)
            return 0;
        return replyCount > 0 ? 1 : 0;
    }
    bool ack = ReadAck();
    if (replyCount > 0 && ReadReply(replyCount, reply) != replyCount)
        return 0;
    return ack ? 1 : 0;
}

uint8_t LinkSenders::SendDalkCommand(uint8_t command, int len, const uint8_t* data, uint8_t replyCount,
                                     uint8_t* reply) {
    if (!ExchangeArgumentsValid(len, kMaxDalkData, data, replyCount, reply))
        return 0;

    uint8_t frame[kMaxDalkData + 4];
    frame[0] = kDalkStart;
    frame[1] = uint8_t(len + 1);
    frame[2] = command;
    if (len > 0)
        std::memcpy(frame + 3, data, size_t(len));
    frame[3 + len] = kDalkEnd;

    const int total = len + 4;
    const bool echoes = m_context.interfaceMode && m_context.interfaceMode() == kDalkCInterface;
    for (int offset = 0; offset < total;) {
        int piece = total - offset > kPieceBytes ? kPieceBytes : total - offset;
        m_port.Write(frame + offset, piece);
        // No waiting loop here: the port's read time-out bounds each echo byte.
        if (echoes) {
            uint8_t echo;
            for (int i = 0; i < piece; ++i)
                m_port.ReadByte(&echo);
        }
        offset += piece;
    }

    return ReadReply(replyCount, reply);
}

bool LinkSenders::PingInterface() {
    static const uint8_t ping[3] = {0xAB, 0xCD, 0xEF};
    m_port.Purge();
    m_port.Write(ping, 3);
    for (uint8_t expected : ping) {
        uint8_t byte = 0;
        if (!m_port.ReadByte(&byte) || byte != expected)
            return false;
    }
    return true;
}

bool LinkSenders::ReadToolMemory(uint16_t address, uint8_t count, uint8_t* buffer) {
    if (!m_context.vornMConnected || !m_context.vornMConnected())
        return false;
    const uint8_t data[3] = {uint8_t(address & 0xFF), uint8_t(address >> 8), count};
    if (SendVornCommand(kReadMemoryCommand, 3, data, count, buffer) != 0)
        return true;
    if (m_context.postError)
        m_context.postError(kErrorReplyTimeout, kStringReplyTimeout);
    return false;
}

void LinkSenders::StopSampleStream(StreamStop how) {
    static const uint8_t stop[3] = {0xFF, 0x33, 0xCC};
    for (int i = 0; i < 3; ++i) {
        m_port.Write(stop, 3);
        // The pause after the last stop too: an echo still on its way when
        // the purge runs would pass for the echo of the next frame.
        if (how == StreamStop::PacedThenPurge)
            m_clock.WaitMs(20);
    }
    if (how == StreamStop::PacedThenPurge)
        m_port.Purge();
}
