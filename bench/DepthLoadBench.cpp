// Loading depth-recorder files of 1,000,000 rows, read whole into seconds
// and metres: a .dtr (time in minutes, depth and speed in feet, tension), the
// program's own synchronised LAS file, a Fecha/Hora recorder file (a leading
// row number, CR CR LF line ends) and a Corrected Depth file (a date and a
// clock per row). The figure is the time of one load and the rate in MB/s,
// as the time data files report it, so the two compare per MB; goal_MBps is
// the rate every layout is to reach on one core.
#include "datafiles/DepthFileReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 1'000'000;
constexpr double kGoalMBps = 450;

// Made once per run in the system's temporary folder, removed at exit.
class DepthFile {
public:
    // row(i, line) writes row i into line and returns its length.
    template <typename Row> DepthFile(const char* extension, const std::string& header, Row row) {
        m_path = (std::filesystem::temp_directory_path() /
                  ("vardex-bench-" + std::to_string(getpid()) + extension))
                     .string();
        std::ofstream out(m_path, std::ios::binary);
        out << header;
        char line[128];
        for (int i = 0; i < kRows; ++i)
            out.write(line, row(i, line));
        m_megabytes = double(out.tellp()) / 1e6;
    }
    ~DepthFile() {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    double Megabytes() const { return m_megabytes; }

private:
    std::string m_path;
    double m_megabytes = 0;
};

// Depth going down and up again, in steps of 0.05.
double DepthAt(int i) {
    return 1000.0 + (i % 200000) * 0.05;
}

void LoadWhole(benchmark::State& state, const DepthFile& file, uint8_t type) {
    for (auto _ : state) {
        DepthFileData data;
        if (ReadDepthFile(file.Path(), type, data) != DepthLoadError::None || data.record.rowCount != kRows) {
            state.SkipWithError("the file did not load whole");
            return;
        }
        benchmark::DoNotOptimize(data.record.matrix.data());
    }
    state.counters["MB"] = file.Megabytes();
    state.counters["MB/s"] =
        benchmark::Counter(file.Megabytes() * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["goal_MBps"] = kGoalMBps;
}

void BM_LoadDtr(benchmark::State& state) {
    static const DepthFile file(".dtr",
                                "Depth recorder export\r\nJob start time: 15/03/2021 02:30:00 PM\r\n\r\n"
                                "Time Depth Speed Tension\r\nmin ft Ft/min lbs\r\n---- ---- ---- ----\r\n",
                                [](int i, char* line) {
                                    return std::snprintf(line, 128, "%10.4f %10.2f %7.1f %8.0f\r\n",
                                                         i / 600.0, DepthAt(i), 30.0 + (i % 17),
                                                         1500.0 + (i % 91));
                                });
    LoadWhole(state, file, DEPTH_FILE_DTR);
}

void BM_LoadSynchronizedLas(benchmark::State& state) {
    static const DepthFile file(".LAS",
                                "~Version Information\r\n# Synchronized File\r\n"
                                "DATE.          03/15/2021 14:30:00  :Log Date\r\n"
                                "~Curve Information Section\r\n#MNEM.UNIT   API CODE   Curve Description\r\n"
                                "#---------  --------   --------------------\r\n"
                                "ELTIM.Sec             :Elapsed Time\r\nDEPT.mt               :Depth\r\n"
                                "SPEED.m/m             :Speed\r\nTension.lbs           :Tension\r\n"
                                "~A   ELTIM      DEPT     SPEED   Tension\r\n",
                                [](int i, char* line) {
                                    return std::snprintf(line, 128, "%10.1f %10.3f %8.2f %8.1f\r\n", i * 0.1,
                                                         DepthAt(i) * 0.3048, 9.0 + (i % 17) * 0.25,
                                                         1500.0 + (i % 91));
                                });
    LoadWhole(state, file, DEPTH_FILE_LAS);
}

void BM_LoadFechaHora(benchmark::State& state) {
    static const DepthFile file(
        ".txt",
        "Registrador DR-2\r\r\nPozo X-1\r\r\n\r\r\nFecha: 15/03/21 Hora: 02:30:00 pm\r\r\n"
        "\r\r\nN seg Mts m/min Kg.\r\r\n--- --- --- --- ---\r\r\n",
        [](int i, char* line) {
            return std::snprintf(line, 128, "%d %.1f %.2f %.1f %.0f\r\r\n", i + 1, i * 0.5,
                                 DepthAt(i) * 0.3048, 9.0 + (i % 17) * 0.5, 700.0 + (i % 91));
        });
    LoadWhole(state, file, DEPTH_FILE_TXT);
}

void BM_LoadCorrectedDepth(benchmark::State& state) {
    static const DepthFile file(
        ".txt", "Date (dd-mm-yyyy)\tTime (hh:mm:sec)\tCorrected Depth (m)\tSpeed (m/min)\r\n",
        [](int i, char* line) {
            const int seconds = 10 * 3600 + i;
            return std::snprintf(line, 128, "%02d/03/2021\t%02d:%02d:%02d\t%.3f\t%.2f\r\n",
                                 15 + seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60,
                                 DepthAt(i) * 0.3048, 9.0 + (i % 17) * 0.25);
        });
    LoadWhole(state, file, DEPTH_FILE_TXT);
}

} // namespace

BENCHMARK(BM_LoadDtr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadSynchronizedLas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFechaHora)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCorrectedDepth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
