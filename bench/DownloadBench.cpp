// Job downloads over a pseudo-terminal at 250000 baud, the box and tool
// played by a thread that sends pages or blocks at the line's own byte rate
// (25,000 bytes/s). The figure is how close the download comes to that
// rate: the time lost between requests, on polls, frame echoes and the
// .BIN writes, and on the DALK road the decoding of every record by the
// program's own tool string (FENQ + HURB + DALK, every channel selected,
// some filtered) into the data file. Goal: at least 95 % of the line's rate
// (goal_line_ratio beside line_ratio).
#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/RecordDecoder.h"
#include "datafiles/ToolsRecordDecoder.h"
#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "tests/support/StoredUnits.h"
#include "toolmodel/PressureConverter.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/UnitTables.h"
#include "toolmodel/xDALK.h"
#include "toolmodel/xTOOL.h"
#include "transfer/DalkDownload.h"
#include "transfer/DownloadLink.h"
#include "transfer/TransferHost.h"
#include "transfer/VornMDownload.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The constant sets both ends of the line: PtyLink passes it to OpenByIndex and SendPaced derives
// its timing from it, so the two cannot drift apart.
constexpr uint32_t kBaud = 250000;
// A byte takes ten bit times on the wire, a start bit, eight data bits and a stop bit, so 250000
// baud gives 25,000 bytes a second.
constexpr double kLineBytesPerSecond = kBaud / 10.0;
constexpr double kGoalLineRatio = 0.95;

// One memory record of the DALK string: the sample number in, the record's
// bytes out.
using RecordMaker = std::function<void(uint32_t sample, std::span<uint8_t> record)>;

// A box and its tool on the master side of a pseudo-terminal. As a VORN-M
// box it echoes every byte, acknowledges each frame and sends the pages asked
// for; as a DALK-B head it answers block selections and sends the blocks.
// Replies leave at the line's rate.
class PacedTool {
public:
    enum class Framing { Vorn, Dalk };

    // Builds the pseudo-terminal and then starts the thread. When a step of the master's set-up
    // fails, the constructor returns with the path empty and no thread running, and PtyLink reads
    // the empty path as the failure.
    PacedTool(Framing framing, uint32_t units, size_t recordSize = 0, RecordMaker makeRecord = {})
        : m_framing(framing), m_units(units), m_recordSize(recordSize), m_makeRecord(std::move(makeRecord)) {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        // The slave side cannot be opened before grantpt and unlockpt have succeeded on the
        // master, so the order of these calls matters.
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
            ptsname_r(m_master, name, sizeof name) != 0)
            return;
        m_path = name;
        // Held open so that the line never hangs up between the program's opens.
        m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Raw mode turns off the terminal's own echo, line buffering and character translation.
        // Without it binary pages would be altered or held back until a newline, and the driver
        // would add echoes of its own to those Run sends.
        termios t{};
        tcgetattr(m_slave, &t);
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
        // The thread starts here in the body because m_stop and m_sent are declared after
        // m_thread. At this point every member it reads has been initialised.
        m_thread = std::thread([this] { Run(); });
    }
    // The stop flag goes up first, then the join, and the descriptors are closed last because the
    // thread uses m_master until it returns. Run, SendPaced and WriteAll all test the flag, so a
    // reply in progress is cut short.
    ~PacedTool() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
    }
    // The thread holds this object's address and the destructor closes its descriptors, so a copy
    // would close them twice.
    PacedTool(const PacedTool&) = delete;
    PacedTool& operator=(const PacedTool&) = delete;

    const std::string& Path() const { return m_path; }
    // Counts the paced replies, that is pages and blocks. Echoes, acknowledgements and the answer
    // to a block selection go straight through WriteAll and stay out of the figure.
    uint64_t BytesSent() const { return m_sent; }

private:
    // The thread's loop. It collects incoming bytes until a whole frame is there, judged by the
    // length in the frame's second byte, and passes it to the answer routine of the framing. Bytes
    // of an incomplete frame wait in the buffer for the next read.
    void Run() {
        std::vector<uint8_t> frame;
        while (!m_stop) {
            // The 20 ms limit lets an idle loop come back to test m_stop, so the destructor's join
            // does not hang on a silent line.
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            uint8_t in[256];
            const ssize_t n = read(m_master, in, sizeof in);
            if (n <= 0)
                continue;
            // The echo leaves before the bytes are parsed, so the program receives a frame's echo
            // ahead of its acknowledgement.
            if (m_framing == Framing::Vorn)
                WriteAll(in, size_t(n)); // the box's echo
            frame.insert(frame.end(), in, in + n);
            // Bytes of a frame that its length byte leaves out. A length byte of 6 means 11 bytes
            // in all on the VORN-M road and 9 on the DALK road.
            const size_t extra = m_framing == Framing::Vorn ? 5 : 3;
            // One read can bring several frames or a part of one. The test for two bytes comes
            // first because the length is read from frame[1].
            while (frame.size() >= 2 && frame.size() >= size_t(frame[1]) + extra) {
                const size_t total = size_t(frame[1]) + extra;
                const std::vector<uint8_t> f(frame.begin(), frame.begin() + std::ptrdiff_t(total));
                if (m_framing == Framing::Vorn)
                    Answer(f);
                else
                    AnswerDalk(f);
                // Removes just the answered frame, leaving the start of a following one at the
                // front of the buffer.
                frame.erase(frame.begin(), frame.begin() + std::ptrdiff_t(total));
            }
        }
    }

    // Acknowledges the frame, then sends the pages it asks for. The command is in f[3], the first
    // page in f[5] to f[7] with the low byte first, and the number of pages in f[8]. Bytes 10 00
    // 00 04 in hex therefore ask for pages 16 to 19. A resend asks for one page, and a frame with
    // another command gets the acknowledgement alone.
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
        // The second limit ends the reply at the job's last page. In a job of 640 pages, a request
        // for 20 pages from 630 brings the ten pages 630 to 639.
        for (uint32_t page = first; page < first + count && page < m_units; ++page) {
            std::array<uint8_t, download::kPageSize> data{};
            // The contents follow from the page number, so a resent page is identical to the first
            // sending. Page 1 starts with 13 and page 2 with 26.
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = uint8_t(page * 13 + i);
            // Pacing and the byte count both work on the page's wire form, so whatever PageOnWire
            // adds to the data counts as line traffic.
            const auto wire = download::PageOnWire(data);
            reply.insert(reply.end(), wire.begin(), wire.end());
        }
        SendPaced(reply);
    }

    // Keeps the read position in m_block between frames. A selection sets it from f[3] and f[4],
    // low byte first, and is answered with one byte. Read-first sends the selected block, and
    // read-next advances before it sends: after selecting 5, the two commands give blocks 5 and 6.
    // Other commands get no answer.
    void AnswerDalk(const std::vector<uint8_t>& f) {
        if (f[2] == download::kDalkSelect) {
            m_block = bytes::U16LE(&f[3]);
            const uint8_t accepted = download::kDalkSelectAccepted;
            WriteAll(&accepted, 1);
            return;
        }
        if (f[2] == download::kDalkReadNext)
            ++m_block;
        else if (f[2] != download::kDalkReadFirst)
            return;
        // Starting from zeros leaves the space behind the last whole record defined.
        std::vector<uint8_t> block(binfile::kDalkBlockSize, 0);
        // A record size of 0, the constructor's default, must not reach RecordsPerBlock, so it
        // gives a block without records.
        const size_t perBlock = m_recordSize > 0 ? binfile::RecordsPerBlock(m_recordSize) : 0;
        // Sample numbers run on across blocks, so the counts continue from one block to the next.
        // With 20 records a block, record 3 of block 2 is sample 43.
        for (size_t r = 0; r < perBlock && m_makeRecord; ++r)
            m_makeRecord(uint32_t(m_block * perBlock + r),
                         std::span<uint8_t>(block).subspan(r * m_recordSize, m_recordSize));
        SendPaced(block);
    }

    // In pieces of 250 bytes, each handed over when its last byte would
    // have come down the line: the line's rate, never faster.
    void SendPaced(const std::vector<uint8_t>& bytes) {
        // 250 bytes take 10 ms at 25,000 bytes a second.
        constexpr size_t kChunk = 250;
        const auto start = std::chrono::steady_clock::now();
        for (size_t at = 0; at < bytes.size() && !m_stop; at += kChunk) {
            const size_t size = std::min(kChunk, bytes.size() - at);
            // Each deadline is reckoned from the start of the reply, not from the previous piece,
            // so a late wake-up does not add to the delays after it. The second full piece is due
            // at 500 / 25,000 s, which is 20 ms.
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>((at + size) / kLineBytesPerSecond)));
            WriteAll(bytes.data() + at, size);
        }
        m_sent += bytes.size();
    }

    // A write may take fewer bytes than offered, so the loop goes on with the rest. After an error
    // it waits a millisecond and tries again, until the data is out or the object is being
    // destroyed.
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

    Framing m_framing;
    uint32_t m_units; // pages or blocks of the job
    size_t m_recordSize;
    RecordMaker m_makeRecord;
    // Read and written by the thread alone, so it needs no atomic. Its 16 bits match the block
    // number in a selection frame.
    uint16_t m_block = 0;
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::thread m_thread;
    // This flag and the counter below are shared between the tool's thread and the benchmark's,
    // which is why they are atomic.
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_sent{0};
};

// Makes an empty file with a unique name and returns the name, and the caller removes the file.
// The suffix length tells mkstemps where the XXXXXX ends, as it replaces those characters in
// place.
std::string TempPath(const char* suffix) {
    std::string path = std::string("/tmp/vardex-download-bench-XXXXXX") + suffix;
    const int fd = mkstemps(path.data(), int(std::strlen(suffix)));
    if (fd >= 0)
        close(fd);
    return path;
}

// Prints errors to stderr, so a failed download shows its cause, and drops other messages to keep
// them out of the benchmark's output.
class QuietSink : public MessageSink {
public:
    int AddMessage(int code, MessageKind kind, unsigned, const std::string& text, bool, bool, bool,
                   const std::string&) override {
        if (kind == MessageKind::ERROR)
            std::fprintf(stderr, "download error %d: %s\n", code, text.c_str());
        return 0;
    }
};

// The connected string as the program holds it after Tool Connection and
// the download's preparation: FENQ, HURB and the DALK head, the gauge's and
// the gamma module's calibrations, every channel selected and the filters
// of ChannelFilters.txt loaded.
struct FenqHurbDalkString {
    explicit FenqHurbDalkString(MessageSink& sink) : tools(sink), decoder(tools) {
        // The tools are created before they are appended, and the order of appending is the order
        // in which MakeRecord lays out their bytes.
        tools.CreateTools();
        tools.AppendTool(TOOL_FENQ);
        tools.AppendTool(TOOL_HURB);
        tools.AppendTool(TOOL_DALK);
        // One bar is 14.5038 psi, in agreement with the psia label given to the heading below.
        converter.SetDisplayUnit(14.5038f, 0.0f);
        tools.SetPressureConverter(&converter);
        // A gauge whose pressure follows its count: 100 bar per unit of the
        // polynomial's V, the temperature from U.
        std::array<double, HurbCalibration::kCount> c{};
        c[4] = 100.0;
        c[20] = 20.0;
        c[21] = 1.0;
        c[25] = 1.0;
        std::vector<uint8_t> image(HurbCalibration::kImageSize);
        // Each coefficient takes eight bytes in the machine's own representation, so c[4] fills
        // bytes 32 to 39 of the image.
        for (size_t i = 0; i < c.size(); ++i)
            std::memcpy(&image[i * 8], &c[i], 8);
        tools.SetHurbCalibration(image);
        // The gain is stored in thousandths with the low byte first: D2 04 is 0x04D2, or 1234.
        const uint8_t fenq[4] = {0xD2, 0x04, 7, 0}; // gain 1.234, offset 7
        tools.SetFenqCalibration(fenq);

        // The filter file must be written and closed, and its path set in tools, before
        // LoadChannelFilters runs.
        filtersPath = TempPath(".txt");
        std::FILE* f = std::fopen(filtersPath.c_str(), "wb");
        if (f) {
            std::fputs("&START  V1.t\nFENQ-GR 2\nHURB-PT100 1\nHURB-Pressure 1\n&END\n", f);
            std::fclose(f);
        }
        tools.m_channelFiltersPath = filtersPath;
        for (int e = 0; e < tools.m_stringToolCount; ++e)
            if (const xTOOL* tool = tools.m_stringTools[size_t(e)])
                for (int ch = 0; ch < tool->m_channelCount; ++ch)
                    tools.SelectChannel(tool->m_channels[size_t(ch)].m_longName);
        // DalkDownloadOverPty tests this flag and skips the run when it is false, since an
        // unfiltered decode would do less work than the figure claims.
        filtersLoaded = tools.LoadChannelFilters() != 0;
        // The function reads header when it is called, not now, so it sees the module map filled
        // in further down. It holds this object's address, which is one reason the struct cannot
        // be copied.
        decoder.m_heading = [this] {
            ToolsRecordDecoder::Heading heading = ToolsRecordDecoder::Heading::FromHeader(header.dalk);
            heading.units.tempLabel = "degC";
            heading.units.pressureLabel = "psia";
            return heading;
        };

        // The head reports the modules below it; the tool information keeps
        // the head's own pair after them.
        const auto map = tools.ModuleMap();
        // The map is a list of pairs, address then record size, ended by a zero address. After two
        // modules at is 4, so the head's own pair goes to places 4 and 5.
        size_t at = 0;
        while (at + 1 < map.size() && map[at] != 0) {
            header.dalk.moduleMap[at] = map[at];
            header.dalk.moduleMap[at + 1] = map[at + 1];
            at += 2;
        }
        header.dalk.moduleMap[at] = tools.m_dalk->m_address;
        header.dalk.moduleMap[at + 1] = uint8_t(tools.m_dalk->m_recordSize);
        header.dalk.subsample = 15;
    }
    ~FenqHurbDalkString() { std::remove(filtersPath.c_str()); }
    FenqHurbDalkString(const FenqHurbDalkString&) = delete;
    FenqHurbDalkString& operator=(const FenqHurbDalkString&) = delete;

    // Counts that move as a log's would: the gamma count on a slow wave,
    // the pressure rising, the collar locator around its rest level, the
    // head's voltage word.
    static void MakeRecord(uint32_t sample, std::span<uint8_t> record) {
        // The record is 25 bytes long: 0 to 4 belong to FENQ, 5 to 20 to HURB and 21 to 24 to the
        // head. The span must hold at least that many.
        uint8_t* fenq = record.data();
        // Runs from 1000 to 1499 in steps of 7 and wraps. Sample 100 gives 700 % 500 = 200, hence
        // 1200.
        bytes::PutU16BE(fenq, uint16_t(1000 + (sample * 7) % 500));
        fenq[2] = 200;
        fenq[3] = uint8_t(40 + sample % 20);
        fenq[4] = 0;
        uint8_t* hurb = fenq + 5;
        // Stays between 8,400,000 and 8,599,999, which fits the three bytes below, high byte
        // first. Sample 0 is 0x802C80 and is stored as 80 2C 80.
        const uint32_t pressure = 8'400'000u + (sample * 13u) % 200'000u;
        hurb[0] = 0x11;
        hurb[1] = uint8_t(pressure >> 16);
        hurb[2] = uint8_t(pressure >> 8);
        hurb[3] = uint8_t(pressure);
        // This word goes high byte first and the next one low byte first, so the two calls are not
        // interchangeable.
        bytes::PutU16BE(hurb + 4, uint16_t(30000 + sample % 1000));
        bytes::PutU16LE(hurb + 6, uint16_t(28000 + sample % 3000));
        // Four neighbouring bytes between 123 and 131, each one step further in the cycle of nine.
        // At sample 0 the first is 131 and the second 123.
        for (int i = 8; i < 12; ++i)
            hurb[i] = uint8_t(127 + int((sample + uint32_t(i)) % 9) - 4);
        hurb[12] = 180;
        hurb[13] = 0;
        hurb[14] = 0;
        hurb[15] = 0;
        bytes::PutU16LE(fenq + 21, uint16_t(0x0100 + sample % 64));
        fenq[23] = 0;
        fenq[24] = 0;
    }

    // Declared ahead of tools, which is given its address, so it is destroyed after tools. The
    // decoder follows tools for the same reason.
    PressureConverter converter;
    CTOOLS tools;
    ToolsRecordDecoder decoder;
    BinFileHeader header;
    std::string filtersPath;
    bool filtersLoaded = false;
};

// The connected tool with the decoded jobs and tool information the bench
// gives.
class BenchTool : public ConnectedToolImage {
public:
    BinFileHeader& ToolInfo() override { return *m_header; }
    std::vector<DalkJobEntry> DalkDirectory() const override { return m_dalkJobs; }
    std::vector<VornMJobEntry> VornMDirectory() const override { return m_jobs; }

    BinFileHeader m_ownHeader;
    // Points at the object's own header until BenchHost replaces it with the string's. The
    // replacement belongs to the caller and must outlive this object.
    BinFileHeader* m_header = &m_ownHeader;
    std::vector<VornMJobEntry> m_jobs;
    std::vector<DalkJobEntry> m_dalkJobs;
};

class BenchHost : public TransferHost {
public:
    // The DALK road decodes with the string's decoder and starts from its
    // tool information; the VORN-M road uses neither.
    BenchHost(Serial& serial, int interfaceMode, uint32_t units, RecordDecoder* decoder = nullptr,
              BinFileHeader* toolInfo = nullptr)
        : m_serial(serial), m_interfaceMode(interfaceMode),
          m_senders(serial, Clock::System(),
                    {[interfaceMode] { return interfaceMode; }, [] { return true; }, {}}),
          m_decoder(decoder) {
        m_tool.m_interfaceMode = uint8_t(interfaceMode);
        m_tool.m_axisRecordA = {1, 242, 0, 0, 0, 0, 0, 0};
        if (toolInfo)
            m_tool.m_header = toolInfo;
        VornMJobEntry job;
        // The last page is inclusive, so 640 units give 639, the same end that PacedTool::Answer
        // keeps. At least one unit is needed, as 0 would wrap round.
        job.lastPage = units - 1;
        job.info[10] = 242;
        job.info[11] = 1;
        m_tool.m_jobs = {job};
        // The block count is narrowed to 16 bits, which limits a DALK job to 65,535 blocks.
        m_tool.m_dalkJobs = {{uint16_t(units), {8, 0, 0, 1, 12, 26}}};
        m_context.m_outputFolder = "/tmp";
        m_context.m_mainProgramFolder = "/nonexistent";
    }
    MessageSink& Messages() override { return m_sink; }
    ProgramContext& Context() override { return m_context; }
    Clock& GetClock() override { return Clock::System(); }
    Port& LinkPort() override { return m_serial; }
    LinkSenders& Senders() override { return m_senders; }
    int BoxKind() const override { return m_interfaceMode == 3 ? BOX_VORNM : BOX_DALKB; }
    RecordDecoder& Decoder() override {
        // Throwing makes an unexpected call show itself, where returning the reference would mean
        // dereferencing a null pointer.
        if (!m_decoder)
            throw std::logic_error("the VORN-M road decodes nothing");
        return *m_decoder;
    }
    ConnectedToolImage& Tool() override { return m_tool; }
    std::vector<double> GyroCalibrationBlock(uint8_t) const override { return {}; }
    const DisplayUnits& Units() const override { return m_units; }
    void ApplyLatitude(float) override {}
    void ShowBox(const std::string&, const std::string&) override {}
    void PrepareTools(CTOOLS&) override {}
    JobHeader& Header() override { return m_jobHeader; }
    double& GaugeSerialNumber() override { return m_gaugeSerialNumber; }
    LogDocument& Document() override { return logs; }
    LogDocument logs;

private:
    Serial& m_serial;
    int m_interfaceMode;
    LinkSenders m_senders;
    QuietSink m_sink;
    ProgramContext m_context;
    RecordDecoder* m_decoder;
    BenchTool m_tool;
    JobHeader m_jobHeader;
    double m_gaugeSerialNumber = 0;
    DisplayUnits m_units = testunits::StoredLabelled();
};

// The link of a simulated box at 250000 baud, opened as the program opens it.
struct PtyLink {
    // The tool's thread is already answering when the port is opened. When the pseudo-terminal
    // could not be made, opened stays false and the benchmarks skip.
    PtyLink(PacedTool::Framing framing, uint32_t units, const char* serialNumber, size_t recordSize = 0,
            RecordMaker makeRecord = {})
        : tool(framing, units, recordSize, std::move(makeRecord)) {
        if (tool.Path().empty())
            return;
        // The variable names the pseudo-terminal and its serial number as path=number. It has to
        // be set before EnumerateDevices and is cleared after the open, so it does not carry over
        // to the next link.
        setenv("VARDEX_BOXES", (tool.Path() + "=" + serialNumber).c_str(), 1);
        serial.EnumerateDevices();
        opened = serial.OpenByIndex(kBaud, 0);
        serial.ApplyTimeouts();
        unsetenv("VARDEX_BOXES");
    }
    // Declared before serial, so the port is destroyed first, while the other end of the line is
    // still there.
    PacedTool tool;
    Serial serial;
    bool opened = false;
};

// Sets the counters: 240,000 bytes in 10 s make 24,000 bytes a second and a line_ratio of 0.96.
// The goal is shown for comparison and does not fail a run, and a time of zero gives a rate of 0.
void Report(benchmark::State& state, uint64_t bytes, double seconds) {
    const double rate = seconds > 0 ? double(bytes) / seconds : 0.0;
    state.counters["bytes_per_s"] = rate;
    state.counters["line_ratio"] = rate / kLineBytesPerSecond;
    state.counters["goal_line_ratio"] = kGoalLineRatio;
}

void VornMDownloadOverPty(benchmark::State& state) {
    const uint32_t pages = uint32_t(state.range(0));
    PtyLink link(PacedTool::Framing::Vorn, pages, "1044");
    if (!link.opened) {
        state.SkipWithError("the pseudo-terminal did not open as a box");
        return;
    }
    BenchHost host(link.serial, 3, pages);
    const std::string binPath = TempPath(".BIN");
    double seconds = 0.0;
    uint64_t wireBytes = 0;
    for (auto _ : state) {
        VornMDownload download(host);
        // The tool's counter runs on over all iterations, so each one takes the difference.
        const uint64_t sentBefore = link.tool.BytesSent();
        const auto start = std::chrono::steady_clock::now();
        bool running = download.Start({0, {12, 0, 0, 16, 12, 26}, 0.0f, binPath});
        // Between steps the loop waits as long as the download asks. These waits fall inside the
        // measured time, as they are part of what separates the download from the line's rate.
        while (running) {
            running = download.Step();
            if (running)
                WaitMs(download.NextStepMs());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wireBytes += link.tool.BytesSent() - sentBefore;
        // The loop ends on success and on failure alike, so the final state decides whether the
        // figure counts.
        if (download.State() != DownloadState::Completed) {
            state.SkipWithError("the download did not complete");
            break;
        }
    }
    std::remove(binPath.c_str());
    Report(state, wireBytes, seconds);
}
// One iteration is one whole download of 640 pages. Real time is what matters, since the thread
// spends most of the run waiting and its CPU time would say little.
BENCHMARK(VornMDownloadOverPty)->Arg(640)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void DalkDownloadOverPty(benchmark::State& state) {
    const uint32_t blocks = uint32_t(state.range(0));
    QuietSink sink;
    // Created before the link and the host, which use its record size, decoder and header, and
    // therefore destroyed after them.
    FenqHurbDalkString connected(sink);
    if (!connected.filtersLoaded) {
        state.SkipWithError("the channel filters were not read");
        return;
    }
    // The simulated head takes its record size from the same tools that the decoder was built on,
    // so the records sent and the records decoded have one layout.
    PtyLink link(PacedTool::Framing::Dalk, blocks, "2001", connected.tools.m_recordSize,
                 FenqHurbDalkString::MakeRecord);
    if (!link.opened) {
        state.SkipWithError("the pseudo-terminal did not open as a box");
        return;
    }
    BenchHost host(link.serial, 1, blocks, &connected.decoder, &connected.header);
    const std::string binPath = TempPath(".BIN");
    const std::string dataPath = TempPath(".las");
    double seconds = 0.0;
    uint64_t wireBytes = 0;
    for (auto _ : state) {
        DalkDownload download(host);
        DalkDownloadRequest request;
        request.connectionTime = {12, 0, 0, 16, 12, 26};
        request.binPath = binPath;
        request.dataPath = dataPath;
        const uint64_t sentBefore = link.tool.BytesSent();
        const auto start = std::chrono::steady_clock::now();
        bool running = download.Start(request);
        // The steps follow each other without a wait here, unlike on the VORN-M road.
        while (running)
            running = download.Step();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wireBytes += link.tool.BytesSent() - sentBefore;
        if (download.State() != DownloadState::Completed) {
            state.SkipWithError("the download did not complete");
            break;
        }
        // Reached after a completed download only, so the counter holds the rows of the last good
        // iteration.
        state.counters["data_rows"] = double(download.RowsWritten());
    }
    std::remove(binPath.c_str());
    std::remove(dataPath.c_str());
    Report(state, wireBytes, seconds);
}
BENCHMARK(DalkDownloadOverPty)->Arg(160)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
