// Loading a depth-recorder file: a 1,000,000-row .dtr (time in minutes,
// depth and speed in feet, tension), read whole into seconds and metres.
#include "transfer/DepthFileReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Made once per run in the system's temporary folder, removed at exit.
class DtrFile {
public:
    explicit DtrFile(int rows) {
        m_path =
            (std::filesystem::temp_directory_path() / ("vardex-bench-" + std::to_string(getpid()) + ".dtr"))
                .string();
        std::ofstream out(m_path, std::ios::binary);
        out << "Depth recorder export\r\nJob start time: 15/03/2021 02:30:00 PM\r\n\r\n"
               "Time Depth Speed Tension\r\nmin ft Ft/min lbs\r\n---- ---- ---- ----\r\n";
        char line[96];
        for (int i = 0; i < rows; ++i) {
            const double depth = 1000.0 + (i % 200000) * 0.05;
            const int n = std::snprintf(line, sizeof line, "%10.4f %10.2f %7.1f %8.0f\r\n", i / 600.0, depth,
                                        30.0 + (i % 17), 1500.0 + (i % 91));
            out.write(line, n);
        }
        m_bytes = static_cast<int64_t>(out.tellp());
    }
    ~DtrFile() {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    int64_t Bytes() const { return m_bytes; }

private:
    std::string m_path;
    int64_t m_bytes = 0;
};

void BM_LoadDtrMillionRows(benchmark::State& state) {
    static const DtrFile file(1000000);
    for (auto _ : state) {
        DepthFileData data;
        if (ReadDepthFile(file.Path(), DEPTH_FILE_DTR, data) != DepthLoadError::None ||
            data.record.rowCount != 1000000) {
            state.SkipWithError("the file did not load whole");
            break;
        }
        benchmark::DoNotOptimize(data.record.matrix.data());
    }
    state.SetBytesProcessed(state.iterations() * file.Bytes());
}
BENCHMARK(BM_LoadDtrMillionRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
