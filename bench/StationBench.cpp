// Cost of the exhaustive gyrocompass search at the resolution the program uses (36,000 hypotheses).
// Goal: a station at 100 steps per degree in 5 ms, so that the 40 stations of a 4-hour continuous survey
// take under a third of its 0.7 s; a tenth of that at 10 steps (goal_ms beside the figure).
#include "tests/kestrin/SyntheticTool.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

double GoalMs(int steps) {
    return steps >= 100 ? 5.0 : 0.5;
}

void SinglePositionStation(benchmark::State& state) {
    auto k = std::make_unique<CKestrin>();
    synthetic::SyntheticTool tool;
    tool.latitude = 45.0;
    synthetic::Configure(*k, tool);
    const ESTACIONin in = tool.Station({35.0, 123.45, 60.0});
    for (auto _ : state)
        benchmark::DoNotOptimize(k->ProcesarEstacionSimple(in, static_cast<int>(state.range(0))));
    state.counters["goal_ms"] = GoalMs(static_cast<int>(state.range(0)));
}
BENCHMARK(SinglePositionStation)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void TwoPositionStation(benchmark::State& state) {
    auto k = std::make_unique<CKestrin>();
    synthetic::SyntheticTool tool;
    tool.latitude = 45.0;
    synthetic::Configure(*k, tool);
    ESTACIONin a;
    ESTACIONin b;
    tool.TwoPositions({35.0, 123.45, 60.0}, 0.0, 180.0, a, b);
    for (auto _ : state)
        benchmark::DoNotOptimize(k->ProcesarEstacion(a, b, static_cast<int>(state.range(0))));
    state.counters["goal_ms"] = GoalMs(static_cast<int>(state.range(0)));
}
BENCHMARK(TwoPositionStation)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
