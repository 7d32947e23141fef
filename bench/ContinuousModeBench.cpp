// Continuous mode on a four-hour survey: 216,000 samples at 15 per second, 40 two-position stops. The goal is
// the whole computation (stop table, movements, integration and accelerometer corrections) in under half a
// second on one core (goal_ms beside the figure).

#include "tests/kestrin/SyntheticRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kStops = 40;
constexpr int kSamples = 216000;

struct Survey {
    synthetic::SyntheticTool tool;
    synthetic::SyntheticRun run;
    std::vector<MATXYZ> attitudes;
    std::unique_ptr<CKestrin> k = std::make_unique<CKestrin>();
};

// A well that builds from near vertical to 60 degrees and holds, its azimuth and the tool face wandering;
// a stop every five minutes, every fifth one an untrusted station the integration passes through. With
// misjudgedDrift the stations report a drift 1 deg/h off on each gyro, so the accelerometer checks find
// something to correct.
std::unique_ptr<Survey> MakeSurvey(bool misjudgedDrift) {
    auto s = std::make_unique<Survey>();
    s->tool.latitude = 48.0;
    s->tool.moduleTilt = 0.4;
    s->tool.moduleTiltDirection = 60.0;

    synthetic::RunPlan plan;
    plan.gyroDrift = {0.3, -0.2, 0.15};
    const double stopSeconds = 60.0;
    // Lead, tail and 39 legs share the moving samples; the tail takes what does not divide evenly, less the
    // run's last sample.
    const int moving = kSamples - kStops * static_cast<int>(stopSeconds * plan.sampleRate);
    const int legSamples = moving / (kStops + 1);
    const double leg = legSamples / plan.sampleRate;
    plan.leadFrom = {2.0, 10.0, 0.0};
    plan.leadDuration = leg;
    for (int i = 0; i < kStops; ++i) {
        const double inclination = i < 20 ? 3.0 + i * 2.9 : 60.0 + (i % 3);
        plan.stops.push_back(
            {{inclination, 30.0 + 2.0 * i, std::fmod(40.0 * i, 360.0)}, stopSeconds, i % 5 == 4 ? 1 : 0});
    }
    plan.legDurations.assign(kStops - 1, leg);
    plan.tailTo = {62.0, 110.0, 100.0};
    plan.tailDuration = (moving - legSamples * kStops - 1) / plan.sampleRate;
    s->run = synthetic::MakeRun(plan, s->tool);
    if (misjudgedDrift)
        for (synthetic::RunStop& stop : s->run.stops)
            stop.result.gyroBias =
                CARTXYZ(plan.gyroDrift.x + 1.0, plan.gyroDrift.y - 1.0, plan.gyroDrift.z + 1.0);
    synthetic::LoadRun(*s->k, s->tool, s->run, s->attitudes);
    return s;
}

void Process(Survey& s) {
    CKestrin& k = *s.k;
    k.m_stopCount = 0;
    for (const synthetic::RunStop& stop : s.run.stops)
        k.AgregarParada(stop.result, stop.kind, stop.positionA, stop.positionB, stop.startTime, stop.endTime,
                        stop.depth);
    k.ProcesarTABLA();
    k.ProcesarMC();
}

void Report(benchmark::State& state, const Survey& s) {
    int corrections = 0;
    double worstClosure = 0.0;
    for (int m = 0; m < s.k->m_movementCount; ++m) {
        corrections += s.k->m_movements[m].correctionCount;
        if (s.k->m_movements[m].kind == 0)
            worstClosure = std::max(worstClosure, s.k->m_movements[m].closureAngle);
    }
    state.counters["samples"] = static_cast<double>(s.run.samples.size());
    state.counters["movements"] = s.k->m_movementCount;
    state.counters["corrections"] = corrections;
    state.counters["worstClosureDeg"] = worstClosure;
    state.counters["worstWellErrorDeg"] = synthetic::WorstWellError(*s.k, s.run);
    state.counters["goal_ms"] = 500.0;
}

void BM_ContinuousModeFourHours(benchmark::State& state) {
    const auto survey = MakeSurvey(state.range(0) != 0);
    for (auto _ : state) {
        Process(*survey);
        benchmark::DoNotOptimize(survey->attitudes.data());
        benchmark::ClobberMemory();
    }
    Report(state, *survey);
}
BENCHMARK(BM_ContinuousModeFourHours)
    ->ArgName("misjudgedDrift")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The program's log then asks for the well attitude of every sample; it is
// held to the same half second as the computation before it.
void BM_WellAttitudeOfEverySample(benchmark::State& state) {
    const auto survey = MakeSurvey(false);
    Process(*survey);
    for (auto _ : state) {
        POS_PARAM p;
        for (int i = 0; i < survey->k->m_sampleCount; ++i) {
            survey->k->WELLPOSindex(i, &p);
            benchmark::DoNotOptimize(p);
        }
    }
    state.counters["goal_ms"] = 500.0;
}
BENCHMARK(BM_WellAttitudeOfEverySample)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
