// Merge Files end to end: a 1,000,000-row time file of 20 channels and a
// 100,000-row depth file holding one down and one up pass over 3000 m,
// loaded once through the time-data loader and the depth reader; each
// iteration merges both passes at 0.05 m (resampling, header, density, the
// sensor offset shift, the verification code). The figure is the pass-file
// rows written per second. Files go to memory-backed storage where there is
// one, so the disk does not set the pace. Goal: at least 100,000 rows a
// second on one core (goal_rows/s beside rows/s).
#include "datafiles/DepthFileReader.h"
#include "datafiles/DepthQueries.h"
#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "datafiles/TimeDataLoader.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/UnitTables.h"
#include "transfer/DepthShifter.h"
#include "transfer/PassMerge.h"
#include "transfer/TransferHost.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr int kTimeRows = 1'000'000;
constexpr int kChannels = 20;
constexpr int kDepthRows = 100'000;
// A million rows at this step cover 66,700 s, so each half of the run lasts 33,350 s.
constexpr double kTimeStep = 0.0667;                              // seconds per time row
// Derived so that both files cover the same span: 66,700 s over 100,000 rows is 0.667 s, or ten
// time rows for each depth row.
constexpr double kDepthStep = kTimeRows * kTimeStep / kDepthRows; // seconds per depth row
constexpr double kTop = 100.0, kBottom = 3100.0;                  // metres

// Counts messages instead of showing them. Codes 507 and 508 are let through, and a message with
// another code makes MergeBothPasses give up the run.
class QuietSink : public MessageSink {
public:
    int AddMessage(int code, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        if (code != 507 && code != 508)
            ++failures;
        return 0;
    }
    int failures = 0;
};

// Supplies what the shifter asks of its host, with no port and no decoder behind it. The accessors
// for those throw, so a merge that reached for them would stop at once.
class BenchHost : public TransferHost {
public:
    // The output and the program folder are folder.
    explicit BenchHost(std::string folder) : m_folder(std::move(folder)) {
        // The output goes to the job's own folder, so whatever is left there disappears when Job
        // removes it.
        m_context.m_outputFolder = m_folder;
        m_context.m_mainProgramFolder = m_folder;
    }
    MessageSink& Messages() override { return sink; }
    ProgramContext& Context() override { return m_context; }
    Clock& GetClock() override { return Clock::System(); }
    Port& LinkPort() override { throw std::logic_error("no link"); }
    LinkSenders& Senders() override { throw std::logic_error("no link"); }
    int BoxKind() const override { return 0; }
    RecordDecoder& Decoder() override { throw std::logic_error("no decoder"); }
    // No tool is connected.
    ConnectedToolImage& Tool() override { return m_tool; }
    std::vector<double> GyroCalibrationBlock(uint8_t) const override { return {}; }
    const DisplayUnits& Units() const override { return m_units; }
    void ApplyLatitude(float) override {}
    void ShowBox(const std::string&, const std::string&) override {}
    // Tools prepared here report to the same sink, so their messages count as failures too.
    void PrepareTools(CTOOLS& tools) override { tools.SetMessageSink(&sink); }
    JobHeader& Header() override { return m_jobHeader; }
    double& GaugeSerialNumber() override { return m_gaugeSerial; }
    LogDocument& Document() override { return logs; }
    LogDocument logs;

    QuietSink sink;

private:
    std::string m_folder;
    ProgramContext m_context;
    ConnectedToolImage m_tool;
    JobHeader m_jobHeader;
    double m_gaugeSerial = 0.0;
    // Seconds and metres, the same mask that MergeBothPasses puts in the merge context.
    DisplayUnits m_units = [] {
        DisplayUnits shown;
        shown.mask = UNITS_SECONDS | UNITS_METERS;
        shown.tempLabel = "degC";
        shown.pressureLabel = "bar";
        shown.pressureFormat = "%10.2f";
        shown.depthLabel = "Meters";
        return shown;
    }();
};

// Writes a number right-aligned in its column: 0.0667 with width 12 and two decimals becomes eight
// spaces and 0.07. A number wider than the column is written in full, not cut. The text is
// appended by its end pointer because to_chars adds no terminating zero.
void AppendFixed(std::string& out, double value, int width, int decimals) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    const int length = int(result.ptr - buffer);
    if (length < width)
        out.append(size_t(width - length), ' ');
    out.append(buffer, result.ptr);
}

// Depth of the tool string at a time: down over the first half, up after.
double DepthAt(double t) {
    // The half is 33,350 s. At 16,675 s f is 0.5 and the depth 1600 m, at 33,350 s it is 3100 m,
    // and at 50,025 s f is 2 - 1.5 and the depth 1600 m again.
    const double half = kTimeRows * kTimeStep / 2;
    const double f = t < half ? t / half : 2.0 - t / half;
    return kTop + (kBottom - kTop) * std::clamp(f, 0.0, 1.0);
}

// Writes both input files, loads them and keeps the result for the whole process. A failure in any
// of these steps aborts, as there would be nothing to measure.
struct Job {
    std::string folder;
    std::string dataPath;
    std::string depthPath;
    TimeDataLoader time{false};
    PlotState axis;
    DepthFileData depth;

    Job() {
        const std::string base = std::filesystem::exists("/dev/shm")
                                     ? "/dev/shm"
                                     : std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/vardex-merge-bench-XXXXXX";
        // mkdtemp fills in the XXXXXX within pattern, so the folder name is taken after the call.
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        dataPath = folder + "/JOB1.LAS";
        depthPath = folder + "/DEPTH.dtr";
        {
            std::string text = "~VERSION INFORMATION\r\n#Connection Time: 10:20:30  15/03/2019 \r\n"
                               "~CURVE INFORMATION BLOCK\r\nELTIM.secs                    : Sample Time\r\n";
            text += "PRES.bar                      : Well Pressure\r\n";
            // Pressure is the first of the 20 channels, so the loop starts at 1 and adds 19 more,
            // CH11 to CH29. The heading and data loops below must use the same bounds or the
            // columns would not match.
            for (int c = 1; c < kChannels; ++c)
                text += "CH" + std::to_string(c + 10) + ".mV                      : Channel\r\n";
            text += "~PARAMETER INFORMATION\r\n#WELL DATA\r\n#       Time      Press";
            for (int c = 1; c < kChannels; ++c)
                text += "      CH" + std::to_string(c + 10);
            text += "\r\n~A      secs        bar";
            for (int c = 1; c < kChannels; ++c)
                text += "        mV";
            text += "\r\n";
            // A row takes 12 + 20 * 10 + 2 = 214 bytes, so 220 a row holds the whole file without
            // the string growing on the way.
            text.reserve(size_t(kTimeRows) * 220);
            for (int row = 0; row < kTimeRows; ++row) {
                const double t = row * kTimeStep;
                AppendFixed(text, t, 12, 2);
                // One bar is the weight of about 10.1972 m of water, with 1 bar added at the
                // surface. The pressure therefore follows the depth, from 10.807 bar at 100 m to
                // 305.005 bar at 3100 m.
                AppendFixed(text, 1.0 + DepthAt(t) / 10.1972, 10, 3);
                for (int c = 1; c < kChannels; ++c)
                    AppendFixed(text, (c + 1) * 10.0 + ((row * 7 + c * 13) % 1000) * 0.017, 10, 3);
                text += "\r\n";
            }
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the loader opens it.
            std::ofstream(dataPath, std::ios::binary) << text;
        }
        {
            // The start time is the connection time of the data file, 10:20:30 on 15/03/2019, so
            // both time axes begin at the same moment.
            std::string text = "Depth recorder export\r\nJob start time: 15/03/2019 10:20:30 AM\r\n\r\n"
                               "Time Depth Speed Tension\r\nmin ft Ft/min lbs\r\n---- ---- ---- ----\r\n";
            for (int i = 0; i < kDepthRows; ++i) {
                const double t = i * kDepthStep;
                // This file is in minutes and feet. A step of 0.667 s is about 0.011117 minutes,
                // so six decimals are needed to keep the row times evenly spaced.
                AppendFixed(text, t / 60.0, 12, 6);
                AppendFixed(text, DepthAt(t) / 0.3048, 12, 3);
                AppendFixed(text, 30.0 + (i % 17), 8, 1);
                AppendFixed(text, 1500.0 + (i % 91), 9, 0);
                text += "\r\n";
            }
            std::ofstream(depthPath, std::ios::binary) << text;
        }
        // The row count is compared as well, because a file read in part would make the merge look
        // faster than it is.
        if (!time.Open(dataPath) || !time.LoadAll(axis, [] { return false; }) ||
            time.Record().rowCount != kTimeRows)
            std::abort();
        if (ReadDepthFile(depthPath, DEPTH_FILE_DTR, depth) != DepthLoadError::None ||
            depth.record.rowCount != kDepthRows)
            std::abort();
    }
    ~Job() {
        // With an error code the removal does not throw, which a destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void MergeBothPasses(benchmark::State& state) {
    // The library may call this function several times while it settles the number of iterations.
    // Being static, the job is written and loaded once.
    static Job job;
    BenchHost host(job.folder);
    CDepthShifter shifter(host);
    // A track left at -1 means that the depth file has no such column, and the tests on
    // tensionTrack and speedTrack below rely on it.
    int tracks[3] = {-1, -1, -1};
    FindDepthChannels(job.depth.labels, tracks);

    MergeContext c;
    // The context holds pointers into job and host, so both must outlive the mergers made from it.
    c.timeData = &job.time.Record();
    c.timeLabels = job.axis.channelLabels;
    c.pressureChannel = job.time.PressureChannel();
    c.depthData = &job.depth.record;
    c.depthLabels = job.depth.labels;
    c.depthTrack = tracks[0];
    c.speedTrack = tracks[1];
    c.tensionTrack = tracks[2];
    c.units.mask = UNITS_SECONDS | UNITS_METERS;
    c.dataFilePath = job.dataPath;
    c.depthFilePath = job.depthPath;
    c.addChannel = true;
    c.densityFilter = 2.0f;
    c.parseGridTime = [](const std::string& cell) { return float(numbers::ParseDouble(cell)); };
    c.messages = &host.sink;
    c.saveParameter = [](int, int) {};

    // The shifter's table as the collection window prepares it.
    const auto add = [&](const std::string& name, int width) {
        CDepthShifter::Channel channel;
        channel.name = name;
        channel.width = width;
        shifter.m_channels.push_back(channel);
    };
    // Columns are added in a fixed order: time, the tension and speed that were found, then the
    // channels of the time file.
    add("ELTIM", 12);
    if (c.tensionTrack >= 0)
        add("Tension", 10);
    if (c.speedTrack >= 0)
        add("Speed", 12);
    for (int ch = 0; ch < job.time.Record().Channels(); ++ch)
        add(job.time.Record().channelName[size_t(ch)], 12);

    const double half = kTimeRows * kTimeStep / 2;
    // The first row is the down pass, from 0 to 33,350 s, and the second the up pass. The latter
    // ends one second early, at 66,699 s, because the last depth row lies at 66,699.33 s and the
    // end must fall within both files.
    const std::vector<MergeGridRow> rows = {
        {1,
         {"0", numbers::Format("%10.3f", kTop), numbers::Format("%.2f", half),
          numbers::Format("%10.3f", kBottom)}},
        {2,
         {numbers::Format("%.2f", half), numbers::Format("%10.3f", kBottom),
          numbers::Format("%.2f", 2 * half - 1), numbers::Format("%10.3f", kTop)}}};
    // A pass of 3000 m at 0.05 m has 60,000 steps and so 60,001 rows, 120,002 for the two. Adding
    // 0.5 rounds the quotient, which might otherwise fall just short and lose a row.
    const int64_t passRows = 2 * (int64_t((kBottom - kTop) / 0.05 + 0.5) + 1);
    for (auto _ : state) {
        PassMerger merger(c);
        merger.Merge(rows, 2, shifter, std::nullopt, {});
        // Checking and deleting the files are kept out of the measured time.
        state.PauseTiming();
        // An empty file name means that the pass produced no file, even if no message was counted.
        if (host.sink.failures != 0 || merger.m_lastPassDownFile.empty() || merger.m_lastPassUpFile.empty()) {
            state.SkipWithError("a pass was not merged");
            break;
        }
        std::error_code ec;
        // The pass files are deleted after each iteration, so they do not pile up in memory-backed
        // storage.
        std::filesystem::remove(merger.m_lastPassDownFile, ec);
        std::filesystem::remove(merger.m_lastPassUpFile, ec);
        state.ResumeTiming();
    }
    // The library divides the total by the elapsed time, which is wall time because of UseRealTime
    // below.
    state.counters["rows/s"] =
        benchmark::Counter(double(passRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["goal_rows/s"] = 100'000.0;
}

} // namespace

BENCHMARK(MergeBothPasses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
