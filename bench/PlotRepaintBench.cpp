// Repainting the curves of a long file: 1,000,000 rows of 25 channels into
// a 1600 x 600 plot, offscreen. The goal is a full-window repaint well
// under 20 ms, so that zooming and the cursor stay live on the biggest
// files; the zoomed window and the depth plot's curves are shown beside it,
// and the envelope build that a load pays once. What a repaint adds to the
// curves, the frame, grid, scales, titles and legend of 25 channels, is
// shown apart: it does not grow with the file. Each case shows its goal as
// goal_ms.
#include "datafiles/JobHeader.h"
#include "datafiles/MinMaxPyramid.h"
#include "datafiles/PlotMatrix.h"
#include "platform/MessageSink.h"
#include "toolmodel/ProgramContext.h"
#include "views/TraceDecimator.h"
#include "views/VardexView.h"
#include "views/ViewHost.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kChannels = 25;
constexpr int kColumns = kChannels + 1;
constexpr int kWidth = 1600;
constexpr int kHeight = 600;
// Every repaint, the curves and what is drawn around them alike, stays under
// 20 ms. The envelope build adds to a load a user waits for: a tenth of a
// second at most.
constexpr double kRepaintGoalMs = 20.0;
constexpr double kBuildGoalMs = 100.0;

// A logging run: one sample a second with slow trends, noise and spikes.
struct LoggedFile {
    LoggedFile() {
        values.resize(static_cast<size_t>(kRows) * kColumns);
        std::mt19937 random(2024);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        for (int r = 0; r < kRows; ++r) {
            float* row = values.data() + static_cast<size_t>(r) * kColumns;
            row[0] = static_cast<float>(r);
            for (int c = 1; c < kColumns; ++c)
                row[c] = 100.0f * std::sin(static_cast<float>(r) / (5000.0f * c)) + 5.0f * noise(random) +
                         (r % 9973 == 0 ? 60.0f : 0.0f);
        }
        matrix = {values.data(), kRows, kColumns, 0.0f, true};
    }
    std::vector<float> values;
    PlotMatrix matrix;
};

LoggedFile& File() {
    static LoggedFile file;
    return file;
}

const MinMaxPyramid& Pyramid() {
    static MinMaxPyramid pyramid = [] {
        MinMaxPyramid p;
        p.Build(File().matrix);
        return p;
    }();
    return pyramid;
}

void EnsureGui() {
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "PlotRepaintBench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// One repaint of every channel's curve into the plot, as the painters do it.
void Repaint(benchmark::State& state, float windowStart, float windowEnd, JoinStyle style) {
    EnsureGui();
    const LoggedFile& file = File();
    const MinMaxPyramid& pyramid = Pyramid();
    QImage image(kWidth + 200, kHeight + 100, QImage::Format_RGB32);
    const QRect plot(QPoint(100, 40), QPoint(100 + kWidth, 40 + kHeight));
    TraceWindow window;
    window.windowStart = windowStart;
    window.windowEnd = windowEnd;
    window.plotWidth = kWidth;
    window.pixelsPerSecond = kWidth / (windowEnd - windowStart);
    std::vector<TracePrimitive> primitives;
    TracePens pens;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        TraceDecimator decimator;
        decimator.Prepare(file.matrix, &pyramid, window);
        for (int c = 1; c < kColumns; ++c) {
            primitives.clear();
            decimator.Decimate({c, -150.0f, kHeight / 300.0f}, style, false, primitives);
            // As the views draw on the screen: solid, one pixel, cosmetic.
            pens.pen = QPen(QColor::fromHsv(c * 14, 255, 200), 1);
            pens.pen.setCosmetic(true);
            DrawTrace(painter, plot, primitives, pens);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["ms_per_repaint"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["goal_ms"] = kRepaintGoalMs;
}

void BM_FullWindow(benchmark::State& state) {
    Repaint(state, 0.0f, static_cast<float>(kRows - 1), JoinStyle::TimePlot);
}
void BM_ZoomedWindow(benchmark::State& state) {
    Repaint(state, 400000.5f, 420000.5f, JoinStyle::TimePlot);
}
void BM_DepthPlot(benchmark::State& state) {
    Repaint(state, 0.0f, static_cast<float>(kRows - 1), JoinStyle::DepthPlot);
}

void BM_PyramidBuild(benchmark::State& state) {
    const LoggedFile& file = File();
    for (auto _ : state) {
        MinMaxPyramid pyramid;
        pyramid.Build(file.matrix);
        benchmark::DoNotOptimize(pyramid.LevelCount());
    }
    state.counters["ms_per_build"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["goal_ms"] = kBuildGoalMs;
}

class QuietSink : public MessageSink {
public:
    int AddMessage(int code, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        lastCode = code;
        return 0;
    }
    int lastCode = 0;
};

// The application as the time view sees it: time data, no depth data.
class BenchHost : public ViewHost {
public:
    MessageSink& Messages() override { return sink; }
    ProgramContext& Context() override { return context; }
    JobHeader& Header() override { return header; }
    const DisplayUnits& Units() const override { return units; }
    void RepaintMainWindow() override {}
    std::optional<CTime> ConfirmDepthStart(const DepthStartDates&) override { return std::nullopt; }
    bool TimePlotSpan(int&, int&) const override { return false; }

    LogDocument logs;
    ViewState view{logs, units};
    QuietSink sink;
    ProgramContext context;
    JobHeader header;
    DisplayUnits units;
};

// The time view's whole paint of a short 25-channel file: the text and
// grid a repaint draws besides the curves.
void BM_AxesAndLegend(benchmark::State& state) {
    EnsureGui();
    const std::string path = "/tmp/PlotRepaintBench_25.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << "Memory Module - Data\r\n ToolString: HURB - DALK\r\n Connection Time: 10:20:30  15/03/2019 "
               "\r\n"
               " Initial Delay: 60\r\n Sampling Period:  1\r\n\r\n\tTime";
        for (int c = 0; c < kChannels; ++c)
            out << "  Chan" << c;
        out << "\r\n       secs";
        for (int c = 0; c < kChannels; ++c)
            out << "  psig";
        out << "\r\n";
        for (int r = 0; r < 100; ++r) {
            out << r << ".0";
            for (int c = 0; c < kChannels; ++c)
                out << ' ' << (r * (c + 1)) % 97 << ".5";
            out << "\r\n";
        }
    }
    BenchHost host;
    CVardexView view(host.logs, host.view);
    view.SetHost(&host);
    view.m_filePath = path;
    view.m_fileTitle = "bench.txt";
    view.m_textFormat = true;
    if (!view.LoadDataFile()) {
        const std::string error = "the 25-channel file did not load: " + std::to_string(host.sink.lastCode);
        state.SkipWithError(error.c_str());
        return;
    }
    std::remove(path.c_str());
    view.m_plotted = 1;
    QImage image(kWidth + 200, kHeight + 100, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        view.OnDraw(painter, QRect(QPoint(0, 0), QPoint(image.width(), image.height())));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["ms_per_repaint"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["goal_ms"] = kRepaintGoalMs;
}

BENCHMARK(BM_FullWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomedWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthPlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PyramidBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AxesAndLegend)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
