// The live sample stream's receive ring and frame decoder on whatever comes
// in: bursts of bytes at any ring position, ticks between them.
#include "FakePort.h"
#include "FuzzInput.h"
#include "online/VornLiveStream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

VornLiveStream& Stream() {
    static std::unique_ptr<VornLiveStream> stream = std::make_unique<VornLiveStream>();
    return *stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    VornLiveStream& stream = Stream();
    stream.m_ring.Clear();
    // Where the ring stands when the bytes arrive, so frames split at its end.
    const int start = (in.Byte() << 8 | in.Byte()) % VornReceiveRing::kBytes;
    stream.m_ring.writePos = stream.m_ring.readPos = start;
    stream.m_rotorRefPos0 = in.Byte();
    stream.m_rotorRefPos180 = in.Byte();
    stream.m_accelIndex = stream.m_gyroIndex = (in.Byte() << 8 | in.Byte()) % VornLiveStream::kHistory;
    VirtualClock clock;
    FakePort port(clock, 10);
    while (!in.Empty()) {
        const uint8_t n = in.Byte();
        port.Arrive(in.Bytes(n));
        stream.Tick(port);
        if (stream.m_ring.count >= VornLiveFrame::kBytes || stream.m_ring.count < 0 ||
            stream.m_ring.readPos < 0 || stream.m_ring.readPos >= VornReceiveRing::kBytes ||
            stream.m_ring.writePos < 0 || stream.m_ring.writePos >= VornReceiveRing::kBytes ||
            stream.m_accelIndex != stream.m_gyroIndex)
            std::abort();
    }
    return 0;
}
