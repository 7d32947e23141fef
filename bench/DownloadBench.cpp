// A VORN-M job download over a pseudo-terminal at 250000 baud, the tool
// played by a thread that sends its pages at the line's own byte rate
// (25,000 bytes/s). The figure is how close the download comes to that
// rate: the time lost between requests, on polls, frame echoes and the
// .BIN writes.
#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "transfer/DownloadLink.h"
#include "transfer/RecordDecoder.h"
#include "transfer/TransferHost.h"
#include "transfer/VornMDownload.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kBaud = 250000;
constexpr double kLineBytesPerSecond = kBaud / 10.0;

// The VORN-M box and its tool on the master side of a pseudo-terminal: it
// echoes every byte, acknowledges each frame and sends the pages asked for,
// paced to the line rate.
class PacedVornTool {
public:
    explicit PacedVornTool(uint32_t pages) : m_pages(pages) {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
            ptsname_r(m_master, name, sizeof name) != 0)
            return;
        m_path = name;
        // Held open so that the line never hangs up between the program's opens.
        m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        tcgetattr(m_slave, &t);
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
        m_thread = std::thread([this] { Run(); });
    }
    ~PacedVornTool() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
    }
    PacedVornTool(const PacedVornTool&) = delete;
    PacedVornTool& operator=(const PacedVornTool&) = delete;

    const std::string& Path() const { return m_path; }
    uint64_t BytesSent() const { return m_sent; }

private:
    void Run() {
        std::vector<uint8_t> frame;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            uint8_t in[256];
            const ssize_t n = read(m_master, in, sizeof in);
            if (n <= 0)
                continue;
            WriteAll(in, size_t(n)); // the box's echo
            frame.insert(frame.end(), in, in + n);
            while (frame.size() >= 2 && frame.size() >= size_t(frame[1]) + 5) {
                const size_t total = size_t(frame[1]) + 5;
                Answer(std::vector<uint8_t>(frame.begin(), frame.begin() + std::ptrdiff_t(total)));
                frame.erase(frame.begin(), frame.begin() + std::ptrdiff_t(total));
            }
        }
    }

    void Answer(const std::vector<uint8_t>& f) {
        const uint8_t ack = LinkSenders::kAck;
        WriteAll(&ack, 1);
        uint32_t first = 0;
        uint32_t count = 0;
        if (f[3] == download::kVornSendPages) {
            first = bytes::U24LE(&f[5]);
            count = f[8];
        } else if (f[3] == download::kVornResendPage) {
            first = bytes::U24LE(&f[5]);
            count = 1;
        }
        std::vector<uint8_t> reply;
        for (uint32_t page = first; page < first + count && page < m_pages; ++page) {
            std::array<uint8_t, download::kPageSize> data{};
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = uint8_t(page * 13 + i);
            const auto wire = download::PageOnWire(data);
            reply.insert(reply.end(), wire.begin(), wire.end());
        }
        SendPaced(reply);
    }

    // 250 bytes every 10 ms against a fixed schedule: the line's rate.
    void SendPaced(const std::vector<uint8_t>& bytes) {
        constexpr size_t kChunk = 250;
        auto next = std::chrono::steady_clock::now();
        for (size_t at = 0; at < bytes.size() && !m_stop; at += kChunk) {
            std::this_thread::sleep_until(next);
            WriteAll(bytes.data() + at, std::min(kChunk, bytes.size() - at));
            next += std::chrono::milliseconds(10);
        }
        m_sent += bytes.size();
    }

    void WriteAll(const uint8_t* data, size_t size) {
        while (size > 0 && !m_stop) {
            const ssize_t n = write(m_master, data, size);
            if (n > 0) {
                data += n;
                size -= size_t(n);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    uint32_t m_pages;
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_sent{0};
};

class QuietSink : public MessageSink {
public:
    int AddMessage(int code, MessageKind kind, unsigned, const std::string& text, bool, bool, bool,
                   const std::string&) override {
        if (kind == MessageKind::ERROR)
            std::fprintf(stderr, "download error %d: %s\n", code, text.c_str());
        return 0;
    }
};

class NoDecoder : public RecordDecoder {
public:
    size_t RecordSize() const override { return 0; }
    int MaxFilterWidth() const override { return 0; }
    void ResetHistory() override {}
    void ClearEmptyCounts() override {}
    bool DecodeRecord(std::span<const uint8_t>) override { return false; }
    std::string FilteredRowText() override { return {}; }
    bool DecodeHeadVoltage(std::span<const uint8_t, 4>) override { return false; }
    bool DecodeHeadCurrent(std::span<const uint8_t, 4>) override { return false; }
    std::vector<ToolEmptyCount> EmptyRecordCounts() const override { return {}; }
    std::string DataFileHeader(const std::string&, bool) override { return {}; }
};

class BenchHost : public TransferHost {
public:
    BenchHost(Serial& serial, uint32_t pages)
        : m_serial(serial), m_senders(serial, Clock::System(), {[] { return 3; }, [] { return true; }, {}}) {
        VornMJobEntry job;
        job.lastPage = pages - 1;
        job.info[10] = 242;
        job.info[11] = 1;
        m_jobs = {job};
    }
    MessageSink& Messages() override { return m_sink; }
    Clock& GetClock() override { return Clock::System(); }
    Port& LinkPort() override { return m_serial; }
    LinkSenders& Senders() override { return m_senders; }
    int InterfaceMode() const override { return 3; }
    int BoxKind() const override { return BOX_VORNM; }
    RecordDecoder& Decoder() override { return m_decoder; }
    BinFileHeader& ToolInfo() override { return m_header; }
    std::vector<DalkJobEntry> DalkDirectory() const override { return {}; }
    std::vector<VornMJobEntry> VornMDirectory() const override { return m_jobs; }
    std::array<uint8_t, 8> AxisRecordA() const override { return {1, 242, 0, 0, 0, 0, 0, 0}; }
    std::array<uint8_t, 8> AxisRecordB() const override { return {}; }
    std::vector<double> GyroCalibrationBlock(uint8_t) const override { return {}; }
    uint32_t UnitsMask() const override { return 0x40; }
    float Latitude() const override { return 0.0f; }
    void ApplyLatitude(float) override {}
    void ShowBox(const std::string&, const std::string&) override {}
    std::string DataFolder() const override { return "/tmp"; }

private:
    Serial& m_serial;
    LinkSenders m_senders;
    QuietSink m_sink;
    NoDecoder m_decoder;
    BinFileHeader m_header;
    std::vector<VornMJobEntry> m_jobs;
};

void VornMDownloadOverPty(benchmark::State& state) {
    const uint32_t pages = uint32_t(state.range(0));
    PacedVornTool tool(pages);
    if (tool.Path().empty()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    setenv("VARDEX_BOXES", (tool.Path() + "=1044").c_str(), 1);
    Serial serial;
    serial.EnumerateDevices();
    if (!serial.OpenByIndex(kBaud, 0)) {
        state.SkipWithError("the pseudo-terminal did not open as a box");
        return;
    }
    serial.ApplyTimeouts();
    BenchHost host(serial, pages);
    char binPath[] = "/tmp/vardex-download-bench-XXXXXX";
    const int fd = mkstemp(binPath);
    if (fd >= 0)
        close(fd);

    double pageSeconds = 0.0;
    uint64_t wireBytes = 0;
    for (auto _ : state) {
        VornMDownload download(host);
        const uint64_t sentBefore = tool.BytesSent();
        const auto start = std::chrono::steady_clock::now();
        bool running = download.Start({0, {12, 0, 0, 16, 12, 26}, 0.0f, binPath});
        while (running) {
            running = download.Step();
            if (running)
                WaitMs(download.NextStepMs());
        }
        pageSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wireBytes += tool.BytesSent() - sentBefore;
        if (download.State() != DownloadState::Completed) {
            state.SkipWithError("the download did not complete");
            break;
        }
    }
    std::remove(binPath);
    unsetenv("VARDEX_BOXES");
    const double rate = pageSeconds > 0 ? double(wireBytes) / pageSeconds : 0.0;
    state.counters["bytes_per_s"] = rate;
    state.counters["line_ratio"] = rate / kLineBytesPerSecond;
}
BENCHMARK(VornMDownloadOverPty)->Arg(640)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
