// The live sample stream's receive ring and frame decoder: how many frames a
// second one core takes from the port through the decoding (the tool sends 15);
// then the same with what the session does for every sample on top: the
// live attitude and the continuous-mode propagation with a calibration.
// Goals: 1,000,000 frames a second through the decoding, 50,000 samples a
// second with the session's work on top (goal_ counters beside the figures).
#include "link/Port.h"
#include "online/OnlineAttitude.h"
#include "online/VornLiveStream.h"
#include "toolmodel/xVORNM.h"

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
    // About 1 g on the z accelerometer, a little on the others.
    f[17] = uint8_t(n * 7);
    f[33] = 0x33;
    f[34] = 0x33;
    f[35] = 0xB3;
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
    state.counters["goal_frames/s"] = 1'000'000.0;
}
BENCHMARK(BM_LiveStreamTick)->Arg(8)->Arg(240);

// A VIDU-M calibration with every table two rows deep.
const char* const kCalibration =
    "&CALIBRATIONPARAMETERS_VORNM 2.5 777 15/3/2023 400 0 0 0 0\n&STATICCOEFICIENTS_VORNM\n"
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.002 -0.001 -0.001 1 0.003 0.002 -0.002 1 "
    "1 0.001 0 -0.002 1 0.001 0.001 0 1 0\n"
    "&ACCELOFFSETCORRECTION_VORNM 2\n20 3.5 20 -2.5 20 1.5\n60 4.0 60 -2.0 60 1.0\n"
    "&ACCELGAINCORRECTION_VORNM 2\n20 0.00100 20 0.00101 20 0.00099\n60 0.00102 60 0.00100 60 0.00098\n"
    "&GYROOFFSETCORRECTION_VORNM 2\n20 0.8 -0.6 20 0.4\n60 1.0 -0.5 60 0.3\n"
    "&GYROGAINCORRECTION_VORNM 2\n20 100 101 20 99\n60 102 100 60 98\n"
    "&GYROGRAVITYCORRECTION_VORNM 2\n20 0.5 -0.3 0.2 0 0.1 0.4 -0.2 0 20 0 0 0 0 0 0\n"
    "60 0.6 -0.2 0.2 0 0.1 0.3 -0.2 0 60 0 0 0 0 0 0\n&END\n";

// A full ring of frames through decoding, histories, live attitude and
// continuous-mode propagation, as the session's stream tick runs them.
void BM_LiveAttitudeTick(benchmark::State& state) {
    const int frames = int(state.range(0));
    StreamPort port(frames);
    auto tool = std::make_unique<xVORNM>();
    if (!tool->ReadCalibrationText(kCalibration).Ok()) {
        state.SkipWithError("calibration refused");
        return;
    }
    CKestrin& kestrin = tool->m_kestrin;
    kestrin.SetLatitud(48.0);
    auto stream = std::make_unique<VornLiveStream>();
    stream->m_rotorRefPos0 = 100;
    stream->m_rotorRefPos180 = 1100;
    MATXYZ attitude{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const CARTXYZ drift(0.1, -0.1, 0.05);
    const online_attitude::DisplayOptions options;
    double movement = 0.0;
    stream->onSample = [&](const VornLiveStream& s) {
        const online_attitude::Propagation step = online_attitude::Propagate(s, kestrin, drift, attitude);
        attitude = step.attitude;
        movement += step.rotation;
        const online_attitude::LiveAttitude live = online_attitude::Live(s, kestrin, options);
        benchmark::DoNotOptimize(live.deviation.data());
    };
    int decoded = 0;
    stream->onSample = [&, live = stream->onSample](const VornLiveStream& s) {
        live(s);
        ++decoded;
    };
    for (auto _ : state) {
        port.Refill();
        stream->Tick(port);
        benchmark::DoNotOptimize(movement);
    }
    if (decoded < frames)
        state.SkipWithError("the frames were not decoded");
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
    state.counters["samples/s"] =
        benchmark::Counter(double(state.iterations()) * frames, benchmark::Counter::kIsRate);
    state.counters["goal_samples/s"] = 50'000.0;
}
// Nearly a full ring: 248 frames and their stray bytes fill 9,944 of its 10,000.
BENCHMARK(BM_LiveAttitudeTick)->Arg(248);

} // namespace

BENCHMARK_MAIN();
