// Find Stations on a synthetic 4-hour VORN-M log (216,000 samples, 40
// stations): the station search and the interval refinement after it.
// Goal: the whole of it under 0.2 s on one core; its parts are held to the
// same (goal_ms beside the figure).
#include "tests/survey/FakeSurveyHost.h"
#include "tests/survey/SyntheticSurvey.h"
#include "toolmodel/UnitTables.h"

#include "survey/StationSearch.h"
#include "survey/VornSurvey.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "datafiles/DataFileQueries.h"

namespace {

struct FourHourSurvey {
    FourHourSurvey() : survey(std::make_unique<VornSurvey>(VornKind::VornM, host)) {
        synthsurvey::SurveyPlan plan = synthsurvey::DefaultPlan(40);
        // 2 x 30 s at the ends, 39 moves of 30 s and 40 long stops: 4 hours.
        plan.minLegSeconds = 30.0;
        plan.stopSeconds = (4.0 * 3600.0 - 2.0 * plan.edgeSeconds - 39.0 * plan.minLegSeconds) / 40.0;
        synth = synthsurvey::MakeSurvey(plan);
        synthsurvey::FillRecord(host.Quietly().Time().record, synth);
        host.reals[14] = 20.0;
        VornSurvey& v = *survey;
        const double g = plan.gyroGain;
        v.Kestrin().m_meanGyroGain = CARTXYZ(g, g, g);
        v.m_cal.gyroGainAverage = float(g);
        v.m_cal.accelGainAverage = float(1000.0 * plan.acelGain);
        v.m_search.stationMinTime = 10.0f;
        v.m_search.gyroNoiseLimit = 20.0f / v.m_cal.gyroGainAverage * 1000.0f;
        v.m_search.runMinTime = 10.0f;
        v.m_search.motionThreshold = 1.5f;
        v.m_search.rotorIgnoreTime = 5.0f;
        host.units = DisplayUnits::FromMask(UNITS_SECONDS);
        v.m_search.timeMin = host.logs.Time().record.firstTime;
        v.m_search.timeMax = host.logs.Time().record.lastTime;
        v.m_table.SetupStationGrid();
    }
    FakeSurveyHost host;
    std::unique_ptr<VornSurvey> survey;
    synthsurvey::SyntheticSurvey synth;
};

constexpr double kGoalMs = 200.0;

FourHourSurvey& Survey() {
    static FourHourSurvey s;
    return s;
}

void SearchAndRefine(benchmark::State& state) {
    FourHourSurvey& s = Survey();
    for (auto _ : state) {
        s.survey->m_table.OnClearTable();
        StationSearch search = s.survey->MakeStationSearch();
        if (search.SearchStations())
            s.survey->UpdateAllStationDepths();
        search.RefineIntervals();
    }
    state.counters["rows"] = double(s.host.logs.Time().record.rowCount);
    state.counters["stations"] = double(s.survey->m_table.StationCount());
    state.counters["goal_ms"] = kGoalMs;
}
BENCHMARK(SearchAndRefine)->Unit(benchmark::kMillisecond);

void SearchOnly(benchmark::State& state) {
    FourHourSurvey& s = Survey();
    for (auto _ : state) {
        s.survey->m_table.OnClearTable();
        if (s.survey->MakeStationSearch().SearchStations())
            s.survey->UpdateAllStationDepths();
    }
    state.counters["goal_ms"] = kGoalMs;
}
BENCHMARK(SearchOnly)->Unit(benchmark::kMillisecond);

// The part of the search that flags every sample: motion and rotor turns.
void SampleFlags(benchmark::State& state) {
    FourHourSurvey& s = Survey();
    const DataFileRecord& r = s.host.logs.Time().record;
    std::vector<float> motion(size_t(r.rowCount)), noise(size_t(r.rowCount)), turning(size_t(r.rowCount));
    for (auto _ : state) {
        ComputeMotionNoise(r, motion.data(), noise.data(), 15, 1.5f);
        FlagNoisyRows(r, turning.data(), 5, 4.0f, 11);
        benchmark::DoNotOptimize(motion.data());
    }
    state.counters["goal_ms"] = kGoalMs;
}
BENCHMARK(SampleFlags)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
