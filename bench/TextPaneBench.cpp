// The text pane's work at each paint on a 4-hour log sampled at 100 Hz
// (1,440,000 rows, 12 channels): the row at the cursor, and the row and
// the lines of a pane 600 pixels high. Goal: each within a millisecond of
// the paint, so that the pane follows the cursor as the mouse moves it
// (goal_ns beside the figure, in the figure's unit).
#include "views/TextRows.h"

#include "toolmodel/UnitTables.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1440000;
constexpr int kChannels = 12;
constexpr double kGoalNs = 1'000'000.0;

struct Log {
    Log() {
        record.loaded = true;
        record.columnCount = kChannels + 1;
        record.rowCount = kRows;
        record.matrix.resize(size_t(kRows) * record.columnCount);
        for (int r = 0; r < kRows; ++r) {
            // Slightly uneven sampling, as a tool's clock gives it.
            record.At(r, 0) = float(r) * 0.01f + float(r % 7) * 0.0005f;
            for (int c = 1; c <= kChannels; ++c)
                record.At(r, c) = float(r % 1000) * 0.1f + float(c);
        }
        record.firstTime = record.At(0, 0);
        record.lastTime = record.At(kRows - 1, 0);
        record.timesNonDecreasing = true;
        record.timeName = "Time";
        for (int c = 0; c < kChannels; ++c) {
            record.channelName[size_t(c)] = "Chan" + std::to_string(c);
            record.channelUnit[size_t(c)] = c == 1 ? "degC" : "psia";
            record.decimals[size_t(c)] = 2;
            axis.channelLabels.push_back(record.channelName[size_t(c)] + " [" +
                                         record.channelUnit[size_t(c)] + "] ");
        }
        units.mask = UNITS_SECONDS;
    }
    DataFileRecord record;
    PlotState axis;
    DisplayUnits units;
};

Log& TheLog() {
    static Log log;
    return log;
}

void ChooseRow(benchmark::State& state) {
    Log& log = TheLog();
    double cursor = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(textrows::ChooseRow(log.record, cursor));
        cursor += 1234.567;
        if (cursor > 14400.0)
            cursor -= 14400.0;
    }
    state.counters["goal_ns"] = kGoalNs;
}
BENCHMARK(ChooseRow);

void RowAndLines(benchmark::State& state) {
    Log& log = TheLog();
    const textrows::Block block{&log.record, &log.axis, kChannels, false};
    double cursor = 0.0;
    for (auto _ : state) {
        const int row = textrows::ChooseRow(log.record, cursor);
        benchmark::DoNotOptimize(textrows::BlockLines(block, row, log.units, 0, 600));
        cursor += 1234.567;
        if (cursor > 14400.0)
            cursor -= 14400.0;
    }
    state.counters["goal_ns"] = kGoalNs;
}
BENCHMARK(RowAndLines);

} // namespace

BENCHMARK_MAIN();
