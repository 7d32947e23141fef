// The live sample stream's receive ring and frame decoder: how many frames a
// second one core takes from the port through the decoding (the tool sends 15).
#include "link/Port.h"
#include "online/VornLiveStream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> Frame(int n) {
    std::vector<uint8_t> f = {0xAA, 0x23, 0xDC, 0x20, 0x4E, 0x00, 0x00, 0x00, 0x00, 0xE8,
                              0x03, 0x58, 0x02, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00, 0x88,
                              0x00, 0x00, 0x00, 0x00, 0x70, 0x00, 0x00, 0x80, 0xDF, 0x02,
                              0x00, 0x00, 0xF0, 0x00, 0x00, 0x7C, 0x00, 0x40, 0x00, 0xBB};
    f[14] = uint8_t(n);
    f[28] = uint8_t(n * 3);
    f[29] = uint8_t(n & 1 ? 0x90 : 0x02);
    uint8_t sum = 0xFF;
    for (int i = 3; i < 38; ++i)
        sum = uint8_t(sum + f[size_t(i)]);
    f[38] = uint8_t(0x100 - sum);
    return f;
}

// A port that always has the same stretch of stream waiting: a tick's worth
// of frames with a stray byte between some of them.
class StreamPort : public Port {
public:
    explicit StreamPort(int frames) {
        for (int n = 0; n < frames; ++n) {
            std::vector<uint8_t> f = Frame(n);
            m_bytes.insert(m_bytes.end(), f.begin(), f.end());
            if (n % 10 == 9)
                m_bytes.push_back(0x55);
        }
    }
    int Read(uint8_t* buffer, int count) override {
        const int n = count < Left() ? count : Left();
        std::memcpy(buffer, m_bytes.data() + m_pos, size_t(n));
        m_pos += size_t(n);
        return n;
    }
    int Write(const uint8_t*, int count) override { return count; }
    bool ReadByte(uint8_t* out) override { return Read(out, 1) == 1; }
    int BytesInQueue() override { return Left(); }
    int Purge() override {
        m_pos = m_bytes.size();
        return 1;
    }
    void Refill() { m_pos = 0; }

private:
    int Left() const { return int(m_bytes.size() - m_pos); }
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

void BM_LiveStreamTick(benchmark::State& state) {
    const int frames = int(state.range(0));
    StreamPort port(frames);
    auto stream = std::make_unique<VornLiveStream>();
    stream->m_rotorRefPos0 = 100;
    stream->m_rotorRefPos180 = 1100;
    for (auto _ : state) {
        port.Refill();
        stream->Tick(port);
        benchmark::DoNotOptimize(stream->m_gyroIndex);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()) * frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveStreamTick)->Arg(8)->Arg(240);

} // namespace

BENCHMARK_MAIN();
