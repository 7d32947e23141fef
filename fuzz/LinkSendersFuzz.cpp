// The senders' handling of whatever the interface box sends back, on an
// in-memory port in virtual time. The input picks the exchange and its
// arguments; the rest is what arrives on the wire, in bursts separated by
// pauses.
#include "link/LinkSenders.h"
#include "platform/Clock.h"

#include "FakePort.h"
#include "FuzzInput.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t exchange = in.Byte();
    const uint8_t command = in.Byte();
    const uint8_t len = in.Byte();
    const uint8_t replyCount = in.Byte();
    const uint8_t mode = in.Byte();
    std::vector<uint8_t> payload = in.Bytes(len % 64);

    VirtualClock clock;
    FakePort port(clock);
    in.FeedBursts(port);
    int errors = 0;
    LinkSenders::Context context{[mode] { return mode % 4; }, [mode] { return (mode & 4) != 0; },
                                 [&errors](int, int) { ++errors; }};
    LinkSenders senders(port, clock, context);

    // Exactly the bytes asked for, so that any write past them is caught.
    std::vector<uint8_t> reply(replyCount);
    const int dataLen = int(payload.size());
    switch (exchange % 6) {
    case 0:
        senders.SendVornCommand(command, dataLen, payload.data(), replyCount, reply.data());
        break;
    case 1: {
        const uint8_t got =
            senders.SendDalkCommand(command, dataLen, payload.data(), replyCount, reply.data());
        if (got > replyCount)
            std::abort();
        break;
    }
    case 2:
        senders.PingInterface();
        break;
    case 3:
        senders.ReadAck();
        break;
    case 4: {
        std::vector<uint8_t> memory(replyCount);
        senders.ReadToolMemory(uint16_t(command << 8 | len), replyCount, memory.data());
        break;
    }
    default:
        senders.StopSampleStream((mode & 8) != 0 ? LinkSenders::StreamStop::Burst
                                                 : LinkSenders::StreamStop::PacedThenPurge);
        break;
    }
    return 0;
}
