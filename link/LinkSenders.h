#pragma once

#include "link/Port.h"

#include <cstdint>
#include <functional>

class Clock;

// The two framings of tool commands and the small exchanges beside them. A
// VORN frame goes to a VORN-M box (AA, L, FF-L, command, data, checksum, BB;
// acknowledged by AB except for command 7); a DALK frame goes to a DALK head
// box (0A, length, command, data, 0B). Both are written in pieces of five
// bytes, the boxes' receive discipline, and the senders know nothing of what
// the commands mean: the caller passes the reply count and reads the reply.
class LinkSenders {
public:
    // What the senders need of the application that owns them.
    struct Context {
        // The box kind the tool connection settled on (BoxType value); only
        // the DALK-C box (2) echoes what the DALK sender writes.
        std::function<int()> interfaceMode;
        // Whether a VORN-M tool is connected; memory reads need one.
        std::function<bool()> vornMConnected;
        // Posts an error with its code and string id to the operator.
        std::function<void(int code, int stringId)> postError;
    };

    // How the sample stream of a VORN-M is stopped.
    enum class StreamStop {
        // Three times FF 33 CC with 20 ms after each, then the port purged:
        // the tool may still be streaming when the link is taken over.
        PacedThenPurge,
        // Three times FF 33 CC back to back, nothing purged.
        Burst,
    };

    static constexpr int kMaxVornData = 62;
    static constexpr int kMaxDalkData = 28;
    static constexpr int kPieceBytes = 5;
    static constexpr uint8_t kAck = 0xAB;

    LinkSenders(Port& port, Clock& clock, Context context = {});

    // Sends a VORN frame. 0 when an echo is incomplete, the acknowledgement is
    // missing or wrong, or any expected reply byte is missing; otherwise 1
    // (command 7 with no reply asked for gives 0). A failure leaves the unread
    // part of reply zero-filled.
    int SendVornCommand(uint8_t command, int len, const uint8_t* data, uint8_t replyCount, uint8_t* reply);
    // Sends a DALK frame; returns the number of reply bytes that came before
    // the first missing one (0 when none was asked for). Only a result equal
    // to replyCount is a reply: see DalkReplyComplete. The reply is
    // zero-filled before reading.
    uint8_t SendDalkCommand(uint8_t command, int len, const uint8_t* data, uint8_t replyCount,
                            uint8_t* reply);
    // Whether a DALK result is the whole reply asked for; a partial reply is a
    // failure, never a shorter answer.
    static bool DalkReplyComplete(int result, int replyCount) { return result == replyCount; }

    // The three-byte echo test of the box itself (AB CD EF).
    bool PingInterface();
    // One byte: true when it came and is the acknowledgement AB.
    bool ReadAck();
    // Reads count bytes of VORN-M memory from address; false when no VORN-M
    // is connected (the port untouched) or the exchange failed (reported as
    // error 103, "Timeout while waiting for the device's answer").
    bool ReadToolMemory(uint16_t address, uint8_t count, uint8_t* buffer);

    // Silences a VORN-M left streaming samples.
    void StopSampleStream(StreamStop how);

private:
    // Writes the bytes in pieces, each piece's echo awaited and discarded.
    bool WriteWithEcho(const uint8_t* bytes, int count);
    bool WaitForBytes(int count, int rounds);
    // Reads count bytes one at a time, up to the first that fails to come;
    // returns how many came.
    uint8_t ReadReply(uint8_t count, uint8_t* reply);

    Port& m_port;
    Clock& m_clock;
    Context m_context;
};
