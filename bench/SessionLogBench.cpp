// Opening the month's session log at start-up, with the day's date block
// decided, over a log of 2 GB (sparse: a program left logging for a month,
// or a damaged file). Goal: far within the 3 s in which the main window
// must be up, whatever the log's size (goal_ns beside the figure, in the
// figure's unit).
#include "app/MessagesWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr double kGoalNs = 50'000'000.0;

struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vardex-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
        log = path + "/" + CMessagesWindow::SessionLogName(kNow);
        std::ofstream(log, std::ios::binary) << "Vardex QDX Session LOG File\r\nMonth: 03-2027 \r\n";
        std::filesystem::resize_file(log, std::uintmax_t(2) << 30);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }

    static inline const CTime kNow{2027, 3, 5, 8, 0, 0};
    std::string path;
    std::string log;
};

void OpenLargeSessionLog(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        CMessagesWindow window;
        window.m_now = [] { return Folder::kNow; };
        benchmark::DoNotOptimize(window.OpenSessionLog(folder.path, 66642));
        // The day's block went in once; cut it off so every round decides it.
        state.PauseTiming();
        std::filesystem::resize_file(folder.log, std::uintmax_t(2) << 30);
        state.ResumeTiming();
    }
    state.counters["goal_ns"] = kGoalNs;
}
BENCHMARK(OpenLargeSessionLog)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
