// Loading a whole converted time data file into the time view's record: one
// million rows of 25 channels (about 260 MB), in the LAS layout and in the
// text layout. The figure is the time of one load and the rate in MB/s,
// beside the goal (goal_ms). The Fresh case loads once in a new process each
// time, as the user's first load is: the file in the page cache, but none of
// the process's memory touched before; it gives the most memory the load
// held too, in times the file's size (peak_x_file).
#include "datafiles/PlotState.h"
#include "datafiles/TimeDataLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRows = 1'000'000;
constexpr int kChannels = 25;
// One load of the million rows, first or later, in milliseconds.
constexpr double kGoalMs = 580;

// Appends value in a right-aligned field of width with the given decimals.
void AppendFixed(std::string& out, double value, int width, int decimals) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    const int length = int(result.ptr - buffer);
    if (length < width)
        out.append(size_t(width - length), ' ');
    out.append(buffer, result.ptr);
}

std::string Body() {
    std::string body;
    body.reserve(size_t(kRows) * 270);
    for (int row = 0; row < kRows; ++row) {
        AppendFixed(body, row * 0.0667, 12, 2);
        for (int c = 0; c < kChannels; ++c)
            AppendFixed(body, (c + 1) * 10.0 + ((row * 7 + c * 13) % 1000) * 0.017, 10, 3);
        body += "\r\n";
    }
    return body;
}

std::string ColumnLine(const char* lead) {
    std::string line = lead;
    for (int c = 0; c < kChannels; ++c)
        line += "      Ch" + std::to_string(c + 10);
    return line + "\r\n";
}

std::string UnitLine(const char* lead) {
    std::string line = lead;
    for (int c = 0; c < kChannels; ++c)
        line += "        mV";
    return line + "\r\n";
}

struct Files {
    std::string folder;
    std::string las;
    std::string text;
    double lasMegabytes = 0;
    double textMegabytes = 0;

    Files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vardex-timedata-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        las = folder + "/bench.las";
        text = folder + "/bench.txt";
        const std::string body = Body();
        std::string header = "~VERSION INFORMATION\r\n"
                             "#Connection Time: 10:20:30  15/03/2019 \r\n"
                             "~CURVE INFORMATION BLOCK\r\n"
                             "ELTIM.secs                    : Sample Time\r\n";
        for (int c = 0; c < kChannels; ++c)
            header += "CH" + std::to_string(c + 10) + ".mV                      : Channel\r\n";
        header += "~PARAMETER INFORMATION\r\n#WELL DATA\r\n" + ColumnLine("#       Time ") +
                  UnitLine("~A      secs ");
        std::ofstream(las, std::ios::binary) << header << body;
        std::ofstream(text, std::ios::binary) << " Connection Time: 10:20:30  15/03/2019 \r\n\r\n"
                                              << ColumnLine("\tTime ") << UnitLine("       secs ") << body;
        lasMegabytes = double(std::filesystem::file_size(las)) / 1e6;
        textMegabytes = double(std::filesystem::file_size(text)) / 1e6;
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Files& TheFiles() {
    static Files files;
    return files;
}

void LoadWhole(benchmark::State& state, bool text) {
    Files& files = TheFiles();
    const std::string& path = text ? files.text : files.las;
    for (auto _ : state) {
        TimeDataLoader loader(text);
        PlotState axis;
        if (!loader.Open(path) || !loader.LoadAll(axis, [] { return false; }) ||
            loader.Record().rowCount != kRows) {
            state.SkipWithError("the file did not load whole");
            return;
        }
        benchmark::DoNotOptimize(loader.Record().matrix.data());
    }
    const double megabytes = text ? files.textMegabytes : files.lasMegabytes;
    state.counters["MB"] = megabytes;
    state.counters["MB/s"] =
        benchmark::Counter(megabytes * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["goal_ms"] = kGoalMs;
}

struct FreshLoad {
    double seconds = -1; // negative when the file did not load
    double peakMegabytes = 0;
    double cpuSeconds = 0; // of every thread, the system's work for it included
};

// The load timed in a child process made for it alone, with the most memory
// the child held, which the parent's few megabytes start.
FreshLoad LoadInFreshProcess(const std::string& path, bool text) {
    FreshLoad result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return result;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        FreshLoad load;
        const auto start = std::chrono::steady_clock::now();
        {
            TimeDataLoader loader(text);
            PlotState axis;
            if (loader.Open(path) && loader.LoadAll(axis, [] { return false; }) &&
                loader.Record().rowCount == kRows)
                load.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        load.peakMegabytes = double(usage.ru_maxrss) * 1024 / 1e6;
        load.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        const ssize_t written = write(pipeEnds[1], &load, sizeof load);
        _exit(written == ssize_t(sizeof load) ? 0 : 1);
    }
    close(pipeEnds[1]);
    if (child < 0 || read(pipeEnds[0], &result, sizeof result) != ssize_t(sizeof result))
        result = FreshLoad();
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return result;
}

void BM_LoadLasFresh(benchmark::State& state) {
    Files& files = TheFiles();
    double peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        const FreshLoad load = LoadInFreshProcess(files.las, false);
        if (load.seconds < 0) {
            state.SkipWithError("the file did not load whole");
            return;
        }
        state.SetIterationTime(load.seconds);
        peak = std::max(peak, load.peakMegabytes);
        cpu += load.cpuSeconds;
    }
    // The processor time the load took, on every core it used.
    state.counters["cpu_ms"] = state.iterations() ? cpu * 1e3 / double(state.iterations()) : 0;
    // The most memory the load held, in times the file's size.
    state.counters["peak_x_file"] = peak / files.lasMegabytes;
    state.counters["MB"] = files.lasMegabytes;
    state.counters["MB/s"] =
        benchmark::Counter(files.lasMegabytes * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["goal_ms"] = kGoalMs;
}

void BM_LoadLas(benchmark::State& state) {
    LoadWhole(state, false);
}
void BM_LoadText(benchmark::State& state) {
    LoadWhole(state, true);
}

} // namespace

BENCHMARK(BM_LoadLas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadLasFresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_MAIN();
