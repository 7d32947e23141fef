// "Create ASCII" of a large synthetic .BIN: 1.1 million records of a string
// whose 25 channels are all selected, some of them filtered, converted to a
// LAS file of over 250 MB on one core. The figure is the MB/s of LAS
// written; the file goes to memory-backed storage where there is one, so
// the disk does not set the pace. Goal: at least 200 MB/s (goal_MB_per_s
// beside MB_per_s).
#include "datafiles/BinFile.h"
#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/ScriptedUiServices.h"
#include "tests/support/StoredUnits.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/UnitTables.h"
#include "transfer/ASCIIGenDlg.h"
#include "transfer/TransferHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kRecords = 1'100'000;

class QuietSink : public MessageSink {
public:
    int AddMessage(int, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        return 0;
    }
};

// The application as the conversion sees it: units, filters, the job header.
class BenchHost : public TransferHost {
public:
    // Output files go to folder; there is no program folder.
    explicit BenchHost(std::string folder) : m_folder(std::move(folder)) {
        m_context.m_outputFolder = m_folder;
        m_context.m_mainProgramFolder = "/nonexistent";
    }
    MessageSink& Messages() override { return m_sink; }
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
    void PrepareTools(CTOOLS& tools) override {
        tools.SetMessageSink(&m_sink);
        tools.m_channelFiltersPath = m_folder + "/ChannelFilters.txt";
    }
    JobHeader& Header() override { return m_jobHeader; }
    double& GaugeSerialNumber() override { return m_gaugeSerial; }
    LogDocument& Document() override { return logs; }
    LogDocument logs;

private:
    std::string m_folder;
    QuietSink m_sink;
    ProgramContext m_context;
    ConnectedToolImage m_tool;
    JobHeader m_jobHeader;
    double m_gaugeSerial = 0.0;
    DisplayUnits m_units = testunits::StoredLabelled();
};

// FENQ, JOXL, NIBR and VORN-B below the head: 45-byte records whose values
// wander from record to record.
std::vector<uint8_t> MakeBin() {
    BinFileHeader header;
    const uint8_t map[] = {0xD2, 5, 0xE6, 6, 0xEB, 6, 0xE0, 8, 0xE1, 8, 0xE2, 8, 0xFF, 4};
    std::copy(std::begin(map), std::end(map), header.dalk.moduleMap.begin());
    header.kind = binfile::kKindDalkGyro;
    header.dalk.subsample = 15;
    header.dalk.jobInitialDelay = 30;
    header.dalk.endBlock = uint16_t(kRecords / binfile::RecordsPerBlock(45) + 1);
    header.dalk.connectionTime = {8, 0, 0, 16, 12, 26};
    header.dalk.fenqGainTimes1000 = 1234;
    header.dalk.gyroRegionSize = uint16_t(binfile::GyroRegionSize(0));
    const auto image = header.Encode();
    const size_t start = image.size() + header.dalk.gyroRegionSize;
    std::vector<uint8_t> file(start + kRecords * 45, 0);
    std::copy(image.begin(), image.end(), file.begin());
    uint32_t x = 12345;
    for (size_t r = 0; r < kRecords; ++r) {
        uint8_t* p = &file[start + r * 45];
        for (int i = 0; i < 45; ++i) {
            x = x * 1103515245u + 12345u;
            p[i] = uint8_t(x >> 16);
        }
        // No block of the record reads as erased memory.
        for (int i = 0; i < 45; i += 8)
            p[i] = 0x11;
    }
    return file;
}

void ConvertLargeBin(benchmark::State& state) {
    const std::string base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string folder = base + "/vardex-conversion-bench-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string binPath = folder + "/job.BIN";
    const std::string lasPath = folder + "/job.LAS";
    {
        const std::vector<uint8_t> bin = MakeBin();
        std::FILE* f = std::fopen(binPath.c_str(), "wb");
        const bool written = f && std::fwrite(bin.data(), 1, bin.size(), f) == bin.size();
        if (f)
            std::fclose(f);
        std::FILE* filters = std::fopen((folder + "/ChannelFilters.txt").c_str(), "wb");
        if (filters) {
            std::fputs("&START  V1.t\nFENQ-GR 2\nSPINNER-RPS 1\nNIBR 1\nVORNB-RawRateX 3\n&END\n", filters);
            std::fclose(filters);
        }
        if (!written) {
            state.SkipWithError("the .BIN could not be written");
            std::filesystem::remove_all(folder);
            return;
        }
    }
    BenchHost host(folder);
    ScopedScriptedUi ui;
    CASCIIGenDlg dlg(host);
    dlg.m_chooseChannels = [](const std::vector<std::string>& offered, const std::vector<std::string>&,
                              std::vector<std::string>& chosen) {
        // Every channel but the head's and two of the gyro's: 25.
        for (const std::string& name : offered)
            if (name.rfind("DALK", 0) != 0 && chosen.size() < 25)
                chosen.push_back(name);
        return true;
    };
    uint64_t bytes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        dlg.m_binFile = std::fopen(binPath.c_str(), "rb+");
        dlg.m_binKind = binfile::kKindDalkGyro;
        dlg.m_binTitle = "job.BIN";
        dlg.m_binPath = binPath;
        if (!dlg.ReadBinFile()) {
            state.SkipWithError("the .BIN was refused");
            break;
        }
        ui.QueuePath(lasPath);
        const auto start = std::chrono::steady_clock::now();
        dlg.OnCreateAscii();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bytes += std::filesystem::file_size(lasPath);
        state.counters["channels"] = dlg.m_toolString.m_selectedCount;
        std::fclose(dlg.m_binFile);
        dlg.m_binFile = nullptr;
    }
    state.counters["LAS_MB"] = double(std::filesystem::file_size(lasPath)) / 1e6;
    state.counters["MB_per_s"] = seconds > 0 ? double(bytes) / 1e6 / seconds : 0.0;
    state.counters["goal_MB_per_s"] = 200.0;
    state.SetBytesProcessed(int64_t(bytes));
    std::filesystem::remove_all(folder);
}
BENCHMARK(ConvertLargeBin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
