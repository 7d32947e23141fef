// Station computation on a synthetic 4-hour VORN-M log (216,000 samples, 40
// stations): one station's input (its window scans only), the table's
// coarse azimuth search per station and the fine search of ProcessStation.
// Goals, so that 40 stations fit a third of the 0.7 s survey: an input in
// 100 us, a table station in 0.5 ms, a fine station in 5 ms (goal_ counters
// beside the figures).
#include "tests/survey/FakeSurveyHost.h"
#include "tests/survey/SyntheticSurvey.h"
#include "toolmodel/UnitTables.h"

#include "survey/VornSurvey.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct FourHourSurvey {
    FourHourSurvey() : survey(std::make_unique<VornSurvey>(VornKind::VornM, host)) {
        synthsurvey::SurveyPlan plan = synthsurvey::DefaultPlan(40);
        plan.minLegSeconds = 30.0;
        plan.stopSeconds = (4.0 * 3600.0 - 2.0 * plan.edgeSeconds - 39.0 * plan.minLegSeconds) / 40.0;
        synth = synthsurvey::MakeSurvey(plan);
        synthsurvey::FillRecord(host.Quietly().Time().record, synth);
        VornSurvey& v = *survey;
        const double g = plan.gyroGain;
        v.Kestrin().m_meanGyroGain = CARTXYZ(g, g, g);
        host.units = DisplayUnits::FromMask(UNITS_SECONDS);
        v.m_table.SetupStationGrid();
        // Each stop's two rests as one station.
        for (const synthsurvey::StopTruth& stop : synth.stops) {
            const int a = v.m_table.Rows() - 2;
            v.m_table.AddStationPair();
            v.m_table.WriteGridTime(float(stop.pos0Start + 5.0), a, VornStationTable::kColStart);
            v.m_table.WriteGridTime(float(stop.pos0End - 5.0), a, VornStationTable::kColEnd);
            v.m_table.WriteGridTime(float(stop.pos180Start + 5.0), a + 1, VornStationTable::kColStart);
            v.m_table.WriteGridTime(float(stop.pos180End - 5.0), a + 1, VornStationTable::kColEnd);
        }
    }
    FakeSurveyHost host;
    std::unique_ptr<VornSurvey> survey;
    synthsurvey::SyntheticSurvey synth;
};

FourHourSurvey& Survey() {
    static FourHourSurvey s;
    return s;
}

// The first or the last station's A interval: the same cost wherever it lies.
void StationInput(benchmark::State& state) {
    FourHourSurvey& s = Survey();
    const int row = state.range(0) == 0 ? 2 : s.survey->m_table.Rows() - 4;
    const VornStationRow r = s.survey->m_table.GetIntervalRow(row);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.survey->BuildStationInput(r.start, r.end, 0.0, 0.0, 0.0));
    state.counters["seconds"] = double(r.end - r.start);
    state.counters["goal_us"] = 100.0;
}
BENCHMARK(StationInput)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void TableStation(benchmark::State& state) {
    FourHourSurvey& s = Survey();
    for (auto _ : state)
        s.survey->DisambiguateAzimuths(2);
    state.counters["goal_ms"] = 0.5;
}
BENCHMARK(TableStation)->Unit(benchmark::kMillisecond);

void FineStation(benchmark::State& state) {
    FourHourSurvey& s = Survey();
    std::array<double, 6> out{};
    for (auto _ : state)
        s.survey->ProcessStation(2, out);
    benchmark::DoNotOptimize(out);
    state.counters["goal_ms"] = 5.0;
}
BENCHMARK(FineStation)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
