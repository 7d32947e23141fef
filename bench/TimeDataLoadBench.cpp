// Loading a whole converted time data file into the time view's record: one
// million rows of 25 channels (about 260 MB), in the LAS layout and in the
// text layout. The figure is the time of one load and the rate in MB/s.
#include "transfer/PlotState.h"
#include "transfer/TimeDataLoader.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 1'000'000;
constexpr int kChannels = 25;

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
BENCHMARK_MAIN();
