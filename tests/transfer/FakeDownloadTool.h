#pragma once

#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/RecordDecoder.h"
#include "link/LinkSenders.h"
#include "platform/Bytes.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "tests/link/FakePort.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/support/StoredUnits.h"
#include "tests/toolmodel/TestProgramContext.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/UnitTables.h"
#include "transfer/DownloadLink.h"
#include "transfer/TransferHost.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// An in-memory tool behind a FakePort that answers the download commands of
// both roads in virtual time, with switches for the faults a field link
// shows.
namespace fakedl {

using Bytes = std::vector<uint8_t>;

class FakeDownloadTool {
public:
    enum class Framing { Vorn, Dalk };

    FakeDownloadTool(FakePort& port, Framing framing) : m_port(port), m_framing(framing) {
        port.onWrite = [this](const Bytes& bytes) { OnWrite(bytes); };
    }

    // DALK: block b of memory; VORN-M: the memory image, page p at 256 p.
    std::function<Bytes(uint16_t block)> block;
    Bytes pages;
    bool echoes = false; // a DALK-C box echoes what it is sent

    // Fault switches.
    int refuseSelects = 0;         // selects answered with something else than BA
    std::set<uint16_t> failRead;   // blocks whose next read gives nothing, once each
    std::set<uint16_t> shortRead;  // blocks whose next read comes 56 bytes short, once each
    std::set<uint32_t> badSumOnce; // pages whose sum is wrong the first time they are sent
    std::set<uint32_t> badSumAlways;
    int missingAcks = 0; // VORN frames left unacknowledged
    bool silent = false;

    // Every complete frame received, and the commands in order.
    std::vector<Bytes> frames;
    std::vector<uint8_t> commands;
    int sends = 0;           // page or block replies sent
    int msPerByteX1000 = 40; // 25,000 bytes/s

private:
    void OnWrite(const Bytes& bytes) {
        if (silent)
            return;
        if (m_framing == Framing::Vorn || echoes)
            m_port.Arrive(bytes);
        m_frame.insert(m_frame.end(), bytes.begin(), bytes.end());
        if (m_frame.size() < 2)
            return;
        const size_t total = m_framing == Framing::Vorn ? size_t(m_frame[1]) + 5 : size_t(m_frame[1]) + 3;
        if (m_frame.size() < total)
            return;
        const Bytes frame(m_frame.begin(), m_frame.begin() + std::ptrdiff_t(total));
        m_frame.clear();
        frames.push_back(frame);
        if (m_framing == Framing::Vorn)
            OnVorn(frame);
        else
            OnDalk(frame);
    }

    void Send(const Bytes& bytes) {
        // The bytes come at the line's rate, after a short turn-around.
        for (size_t i = 0; i < bytes.size(); ++i)
            m_port.Arrive({bytes[i]}, 1 + int(i * size_t(msPerByteX1000) / 1000));
    }

    void OnVorn(const Bytes& frame) {
        const uint8_t command = frame[3];
        commands.push_back(command);
        if (missingAcks > 0) {
            --missingAcks;
            return;
        }
        m_port.Arrive({0xAB});
        Bytes reply;
        if (command == download::kVornSendPages) {
            const uint32_t first = bytes::U24LE(&frame[5]);
            for (uint32_t p = first; p < first + frame[8]; ++p)
                AppendPage(reply, p);
        } else if (command == download::kVornResendPage) {
            AppendPage(reply, bytes::U24LE(&frame[5]));
        }
        if (!reply.empty()) {
            ++sends;
            Send(reply);
        }
    }

    void AppendPage(Bytes& out, uint32_t page) {
        Bytes data(download::kPageSize, 0xFF);
        if ((page + 1) * download::kPageSize <= pages.size())
            std::copy_n(pages.begin() + std::ptrdiff_t(page * download::kPageSize), download::kPageSize,
                        data.begin());
        const auto wire = download::PageOnWire(std::span<const uint8_t, download::kPageSize>(data));
        Bytes sent(wire.begin(), wire.end());
        if (badSumAlways.count(page) || badSumOnce.erase(page))
            sent[download::kPageSize] ^= 0x01;
        out.insert(out.end(), sent.begin(), sent.end());
    }

    void OnDalk(const Bytes& frame) {
        const uint8_t command = frame[2];
        commands.push_back(command);
        if (command == download::kDalkSelect) {
            if (refuseSelects > 0) {
                --refuseSelects;
                Send({0x55});
                return;
            }
            m_selected = bytes::U16LE(&frame[3]);
            Send({download::kDalkSelectAccepted});
            return;
        }
        if (command == download::kDalkReadNext)
            ++m_selected;
        if (command != download::kDalkReadFirst && command != download::kDalkReadNext)
            return;
        if (failRead.erase(m_selected))
            return;
        Bytes data = block(m_selected);
        if (shortRead.erase(m_selected))
            data.resize(data.size() - 56);
        ++sends;
        Send(data);
    }

    FakePort& m_port;
    Framing m_framing;
    Bytes m_frame;
    uint16_t m_selected = 0;
};

// A tool string's decoder: one channel per module, the channel value the
// first two bytes of the module's block; a block starting EE is empty. The
// filter is the centred moving average of 2W + 1 history entries.
class FakeDecoder : public RecordDecoder {
public:
    std::vector<std::pair<std::string, size_t>> modules; // name, block length; the head last
    std::vector<bool> selected;                          // per module
    int width = 0;
    std::vector<std::vector<uint8_t>> voltagesSeen, currentsSeen;
    std::function<bool(std::span<const uint8_t, 4>)> acceptsHead = [](auto raw) { return raw[0] == 0x5A; };

    size_t RecordSize() const override {
        size_t size = 0;
        for (const auto& m : modules)
            size += m.second;
        return size;
    }
    int MaxFilterWidth() const override { return width; }
    void ResetHistory() override { m_history.clear(); }
    void ClearEmptyCounts() override { m_empty.assign(modules.size(), 0); }
    bool DecodeRecord(std::span<const uint8_t> record) override {
        if (record.size() >= 4 &&
            std::all_of(record.end() - 4, record.end(), [](uint8_t b) { return b == 0xFE; }))
            return false;
        std::vector<double> values;
        size_t at = 0;
        for (size_t m = 0; m < modules.size(); ++m) {
            if (selected[m]) {
                if (record[at] == 0xEE) {
                    ++m_empty[m];
                    values.push_back(m_history.empty() ? 0.0 : m_history.back()[values.size()]);
                } else {
                    values.push_back(bytes::U16LE(&record[at]));
                }
            }
            at += modules[m].second;
        }
        m_history.push_back(values);
        ++decodes;
        return true;
    }
    std::string FilteredRowText() override {
        std::string text;
        const size_t n = m_history.size();
        const size_t span = std::min(n, size_t(2 * width + 1));
        for (size_t c = 0; n > 0 && c < m_history.back().size(); ++c) {
            double sum = 0;
            for (size_t i = n - span; i < n; ++i)
                sum += m_history[i][c];
            text += numbers::Format(" %9.3f", sum / double(span));
        }
        return text;
    }
    bool DecodeHeadVoltage(std::span<const uint8_t, 4> raw) override {
        voltagesSeen.emplace_back(raw.begin(), raw.end());
        return acceptsHead(raw);
    }
    bool DecodeHeadCurrent(std::span<const uint8_t, 4> raw) override {
        currentsSeen.emplace_back(raw.begin(), raw.end());
        return acceptsHead(raw);
    }
    std::vector<ToolEmptyCount> EmptyRecordCounts() const override {
        std::vector<ToolEmptyCount> tools;
        for (size_t m = 0; m < modules.size(); ++m)
            tools.push_back({modules[m].first, bool(selected[m]), m < m_empty.size() ? m_empty[m] : 0});
        return tools;
    }
    std::string DataFileHeader(const std::string& binPath, bool textLayout) override {
        return std::string(textLayout ? "Memory Module - Data\n" : "~VERSION INFORMATION\n") +
               "#Original BIN File: " + binPath + "\n";
    }

    int decodes = 0;

private:
    std::vector<std::vector<double>> m_history;
    std::vector<int> m_empty;
};

struct Posted {
    int code;
    MessageKind kind;
    unsigned stringId;
    std::string text;
    bool showBox;
};

class RecordingSink : public MessageSink {
public:
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool, bool,
                   bool showBox, const std::string&) override {
        posted.push_back({code, kind, stringId, extraText, showBox});
        if (onPost)
            onPost(posted.back());
        return 0;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& p : posted)
            codes.push_back(p.code);
        return codes;
    }
    std::vector<Posted> posted;
    // Sees each post as it happens, as a box would.
    std::function<void(const Posted&)> onPost;
};

// The connected tool with the decoded header and jobs a test gives.
class FakeConnectedTool : public ConnectedToolImage {
public:
    BinFileHeader& ToolInfo() override { return toolInfo; }
    std::vector<DalkJobEntry> DalkDirectory() const override { return dalkJobs; }
    std::vector<VornMJobEntry> VornMDirectory() const override { return vornMJobs; }

    BinFileHeader toolInfo;
    std::vector<DalkJobEntry> dalkJobs;
    std::vector<VornMJobEntry> vornMJobs;
};

// The application as the download sees it.
class FakeHost : public TransferHost {
public:
    explicit FakeHost(int interfaceMode, int boxKind = 1)
        : port(clock, 1000),
          senders(port, clock, {[interfaceMode] { return interfaceMode; }, [] { return true; }, {}}),
          m_boxKind(boxKind) {
        tool.m_interfaceMode = uint8_t(interfaceMode);
        dataFolder = "/tmp";
        // No UserSession.txt or ToolList.txt unless a test gives a folder.
        programFolder = "/nonexistent";
    }
    // The fields below alias this host's own context and tool.
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    MessageSink& Messages() override { return sink; }
    ProgramContext& Context() override { return context; }
    Clock& GetClock() override { return clock; }
    Port& LinkPort() override { return port; }
    LinkSenders& Senders() override { return senders; }
    int BoxKind() const override { return m_boxKind; }
    RecordDecoder& Decoder() override { return decoder; }
    ConnectedToolImage& Tool() override { return tool; }
    std::vector<double> GyroCalibrationBlock(uint8_t address) const override {
        auto it = gyroBlocks.find(address);
        return it == gyroBlocks.end() ? std::vector<double>{} : it->second;
    }
    const DisplayUnits& Units() const override { return units; }
    void ApplyLatitude(float value) override { latitude = value; }
    void ShowBox(const std::string& text, const std::string& caption) override {
        boxes.push_back(caption + ": " + text);
    }
    JobHeader& Header() override { return jobHeader; }
    double& GaugeSerialNumber() override { return gaugeSerialNumber; }
    LogDocument& Document() override { return logs; }
    // The logs as a test lays them out, changed in place with nobody told;
    // as a temporary, the edit ends with the statement that writes through it.
    QuietLogSetUp SetUpLogs() { return QuietLogSetUp(logs); }
    void PrepareTools(CTOOLS& tools) override {
        tools.SetMessageSink(&sink);
        tools.m_channelFiltersPath = channelFiltersPath;
    }
    JobHeader jobHeader;
    // The program's settings; UserSession.txt is the program folder's.
    TestProgramContext context;
    std::string& dataFolder = context.m_outputFolder;
    std::string& programFolder = context.m_mainProgramFolder;
    float& latitude = context.m_latitude;
    double gaugeSerialNumber = 0;
    LogDocument logs;
    std::string channelFiltersPath;

    VirtualClock clock;
    FakePort port;
    LinkSenders senders;
    RecordingSink sink;
    FakeDecoder decoder;
    FakeConnectedTool tool;
    BinFileHeader& toolInfo = tool.toolInfo;
    std::vector<DalkJobEntry>& dalkJobs = tool.dalkJobs;
    std::vector<VornMJobEntry>& vornMJobs = tool.vornMJobs;
    std::array<uint8_t, 8>& axisA = tool.m_axisRecordA;
    std::array<uint8_t, 8>& axisB = tool.m_axisRecordB;
    std::map<uint8_t, std::vector<double>> gyroBlocks;
    DisplayUnits units = testunits::StoredLabelled();
    std::vector<std::string> boxes;

private:
    int m_boxKind;
};

} // namespace fakedl
