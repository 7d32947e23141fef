// A synthetic 4-hour VORN-M log (216,000 samples, 40 stations) from the
// .BIN on disk to the finished continuous-mode LAS file: load, Find
// Stations, the stops from the table, the library's table and movements,
// and the file. Each stage's mean time is a counter (ms). Goal: the whole
// survey under 0.7 s on one core (goal_ms beside total_ms).

// GCC 12 at -O3 reports a bound of the log generator's vector inserts that
// no index reaches (false bound warnings on the inlined memmove).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif

#include "tests/datafiles/BinFileGenerator.h"
#include "tests/survey/FakeSurveyHost.h"
#include "tests/survey/SyntheticSurvey.h"

#include "platform/ScriptedUiServices.h"
#include "survey/VornSurvey.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The log's calibration file is found by the source path the compiler
// recorded, which a compiler cache makes relative to the build folder: the
// log is made from there, wherever the benchmark is started.
class InBuildFolder {
public:
    InBuildFolder() : m_was(std::filesystem::current_path()) {
        std::error_code error;
        std::filesystem::current_path(VARDEX_BUILD_ROOT, error);
    }
    ~InBuildFolder() {
        std::error_code error;
        std::filesystem::current_path(m_was, error);
    }
    InBuildFolder(const InBuildFolder&) = delete;
    InBuildFolder& operator=(const InBuildFolder&) = delete;

private:
    std::filesystem::path m_was;
};

struct FourHourLog {
    FourHourLog() {
        const InBuildFolder here;
        synthsurvey::SurveyPlan plan = synthsurvey::DefaultPlan(40);
        // 2 x 30 s at the ends, 39 moves of 30 s and 40 long stops: 4 hours.
        plan.minLegSeconds = 30.0;
        plan.stopSeconds = (4.0 * 3600.0 - 2.0 * plan.edgeSeconds - 39.0 * plan.minLegSeconds) / 40.0;
        const synthsurvey::SyntheticSurvey s = synthsurvey::MakeSurvey(plan);
        samples = s.truth.size();
        path = folder.File("survey.BIN");
        bingen::WriteFile(path, vornlog::Write(synthsurvey::VornMLog(s)));
    }
    bingen::TempFolder folder;
    std::string path;
    size_t samples = 0;
};

FourHourLog& Log() {
    static FourHourLog log;
    return log;
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void EndToEnd(benchmark::State& state) {
    FourHourLog& log = Log();
    double load = 0.0, find = 0.0, stops = 0.0, library = 0.0, las = 0.0;
    int stations = 0;
    for (auto _ : state) {
        FakeSurveyHost host;
        host.reals[13] = 10.0;
        host.reals[14] = 20.0;
        host.reals[15] = 10.0;
        host.reals[16] = 1.5;
        host.reals[24] = 5.0;
        host.dataFolder = log.folder.Path();
        ScopedScriptedUi ui;
        ui.QueuePath(log.folder.File("survey_CM.las"));
        auto survey = std::make_unique<VornSurvey>(VornKind::VornM, host);
        survey->m_strBinPath = log.path;

        const Clock::time_point t0 = Clock::now();
        survey->ReadBinHeader();
        survey->LoadBinSamples();
        survey->OnInitDialog();
        survey->RescaleRotorColumn();
        survey->m_table.SetupStationGrid();
        const Clock::time_point t1 = Clock::now();
        survey->OnFindStations();
        const Clock::time_point t2 = Clock::now();
        survey->ApplyAssemblyAxis();
        survey->PrepareContinuousStops();
        const Clock::time_point t3 = Clock::now();
        CKestrin& k = survey->Kestrin();
        k.ProcesarTABLA();
        k.ProcesarMC();
        const Clock::time_point t4 = Clock::now();
        survey->WriteContinuousLas();
        const Clock::time_point t5 = Clock::now();

        load += Ms(t0, t1);
        find += Ms(t1, t2);
        stops += Ms(t2, t3);
        library += Ms(t3, t4);
        las += Ms(t4, t5);
        stations = survey->m_table.StationCount();
        if (survey->m_continuous.lasWritten != 1)
            state.SkipWithError("the continuous-mode file was not written");
        // A log without its calibration finds one station, not 40: a figure
        // of nothing.
        if (stations != 40)
            state.SkipWithError("the log did not give its 40 stations: its calibration file was not found");
    }
    const auto mean = [](double total) {
        return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    state.counters["load_ms"] = mean(load);
    state.counters["find_ms"] = mean(find);
    state.counters["stops_ms"] = mean(stops);
    state.counters["library_ms"] = mean(library);
    state.counters["las_ms"] = mean(las);
    state.counters["total_ms"] = mean(load + find + stops + library + las);
    state.counters["goal_ms"] = 700.0;
    state.counters["samples"] = double(log.samples);
    state.counters["stations"] = double(stations);
}
BENCHMARK(EndToEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
