#pragma once

#include "FakePort.h"
#include "link/LinkSenders.h"
#include "link/TestCommands.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace linktest {

using Bytes = std::vector<uint8_t>;

// Every entry posted, as posted.
struct Posted {
    int code;
    MessageKind kind;
    unsigned stringId;
    std::string text;
    bool toWindow, toLog, showBox;
    std::string caption;
};

class RecordingSink : public MessageSink {
public:
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override {
        posted.push_back({code, kind, stringId, extraText, toWindow, toLog, showBox, caption});
        return 0;
    }
    std::vector<Posted> posted;
};

// The progress window as a list of what was done to it.
class RecordingProgress : public ProgressWindow {
public:
    void Create() override {
        exists = true;
        calls.push_back("create");
    }
    void Destroy() override {
        exists = false;
        calls.push_back("destroy");
    }
    bool Exists() const override { return exists; }
    void SetText(const std::string& text) override { calls.push_back("text " + text); }
    void SetRange(int lower, int upper) override {
        calls.push_back("range " + std::to_string(lower) + " " + std::to_string(upper));
    }
    void SetStep(int step) override { calls.push_back("step " + std::to_string(step)); }
    void StepIt() override {
        ++steps;
        calls.push_back("stepit");
    }
    void SetPos(int position) override { calls.push_back("pos " + std::to_string(position)); }

    bool exists = false;
    int steps = 0;
    std::vector<std::string> calls;
};

// The application's side of the link, kept as plain values.
class FakeLinkHost : public LinkHost {
public:
    FakeLinkHost() = default;
    // The fields below alias this host's own tool.
    FakeLinkHost(const FakeLinkHost&) = delete;
    FakeLinkHost& operator=(const FakeLinkHost&) = delete;

    bool OpenBox(uint32_t baud, bool enumerate) override {
        opens.push_back({baud, enumerate});
        return boxPresent;
    }
    void CloseLink() override { ++closes; }
    int BoxType() override { return boxType; }
    std::string DriverService(int boxSerial) override {
        auto it = driverServices.find(boxSerial);
        return it == driverServices.end() ? "SIUSBXP" : it->second;
    }
    ConnectedTool& Tool() override { return tool; }
    // A map of its own: each entry its index but entry 12, which differs
    // between the two kinds.
    void UseAddressMap(int box) override {
        addressMap = box;
        for (int i = 0; i < ConnectedTool::kAddressMapBytes; ++i)
            tool.m_boxAddressMap[size_t(i)] = uint8_t(i);
        tool.m_boxAddressMap[12] = box == 2 ? 0x0D : 0x07;
    }
    std::pair<int, int> Transfer() const { return {tool.m_jobDirectorySize, tool.m_jobSlotBytes}; }
    void ReadRadioSettings() override { ++radioReads; }
    Opened OpenForConsole(uint32_t baud, bool bySerial) override {
        consoleOpens.push_back({baud, bySerial});
        return bySerial ? consoleBySerial : consoleByIndex;
    }
    bool ConfigureConsoleComPort() override {
        ++comConfigs;
        return comConfigures;
    }

    bool boxPresent = true;
    int boxType = 0;
    std::map<int, std::string> driverServices;
    // Before any command: no serial or firmware stored, a VORN-M connected.
    ConnectedTool tool = [] {
        ConnectedTool t;
        t.m_toolSerial = -1;
        t.m_toolFirmware = -1;
        t.m_vornMConnected = 1;
        return t;
    }();
    uint8_t& mode = tool.m_interfaceMode;
    int addressMap = 0;
    int& toolSerial = tool.m_toolSerial;
    int& toolFirmware = tool.m_toolFirmware;
    uint8_t& vornMConnected = tool.m_vornMConnected;
    int radioReads = 0;
    int closes = 0;
    std::vector<std::pair<uint32_t, bool>> opens;
    Opened consoleBySerial;
    Opened consoleByIndex;
    std::vector<std::pair<uint32_t, bool>> consoleOpens;
    bool comConfigures = true;
    int comConfigs = 0;
};

// A box and tool on the fake port: echoes what it is sent when it is a box
// that echoes, and answers each whole DALK or VORN frame from `answer` (by
// default BA to DALK command 7, AB to VORN command 7, nothing to the rest).
// A VORN frame other than 7 is acknowledged with AB unless `answer` gives no
// value.
struct FakeTool {
    enum class Framing { Dalk, Vorn };
    using Answer = std::function<std::optional<Bytes>(Framing, uint8_t command, const Bytes& data)>;

    explicit FakeTool(FakePort& port) : m_port(port) {
        port.onWrite = [this](const Bytes& piece) { OnWrite(piece); };
    }

    bool echoes = true;
    Answer answer;
    // Whole frames taken, as (framing, command, data).
    std::vector<std::tuple<Framing, uint8_t, Bytes>> frames;

private:
    std::optional<Bytes> Reply(Framing framing, uint8_t command, const Bytes& data) {
        if (answer)
            return answer(framing, command, data);
        if (command == 7)
            return Bytes{uint8_t(framing == Framing::Dalk ? 0xBA : 0xAB)};
        return Bytes{};
    }
    void OnWrite(const Bytes& piece) {
        if (echoes)
            m_port.Arrive(piece);
        m_pending.insert(m_pending.end(), piece.begin(), piece.end());
        for (;;) {
            if (m_pending.size() >= 3 && m_pending[0] == 0xAB && m_pending[1] == 0xCD &&
                m_pending[2] == 0xEF) {
                m_pending.erase(m_pending.begin(), m_pending.begin() + 3);
                continue;
            }
            // A length byte of 0 leaves no room for the command: not a frame.
            if (m_pending.size() >= 2 && (m_pending[0] == 0x0A || m_pending[0] == 0xAA) &&
                m_pending[1] == 0) {
                m_pending.erase(m_pending.begin());
                continue;
            }
            if (m_pending.size() >= 2 && m_pending[0] == 0x0A &&
                m_pending.size() >= size_t(m_pending[1]) + 3u) {
                const size_t end = size_t(m_pending[1]) + 3;
                const uint8_t command = m_pending[2];
                Bytes data(m_pending.begin() + 3, m_pending.begin() + long(end) - 1);
                m_pending.erase(m_pending.begin(), m_pending.begin() + long(end));
                frames.emplace_back(Framing::Dalk, command, data);
                if (auto reply = Reply(Framing::Dalk, command, data))
                    m_port.Arrive(*reply);
                continue;
            }
            if (m_pending.size() >= 2 && m_pending[0] == 0xAA &&
                m_pending.size() >= size_t(m_pending[1]) + 5u) {
                const size_t end = size_t(m_pending[1]) + 5;
                const uint8_t command = m_pending[3];
                Bytes data(m_pending.begin() + 4, m_pending.begin() + long(end) - 2);
                m_pending.erase(m_pending.begin(), m_pending.begin() + long(end));
                frames.emplace_back(Framing::Vorn, command, data);
                auto reply = Reply(Framing::Vorn, command, data);
                if (reply && command != 7)
                    m_port.Arrive({0xAB});
                if (reply)
                    m_port.Arrive(*reply);
                continue;
            }
            if (!m_pending.empty() && m_pending[0] != 0x0A && m_pending[0] != 0xAA && m_pending[0] != 0xAB)
                m_pending.erase(m_pending.begin());
            else
                break;
        }
    }

    FakePort& m_port;
    Bytes m_pending;
};

// Port, clock, host and senders wired as the application wires them.
struct LinkRig {
    VirtualClock clock;
    FakePort port{clock};
    FakeTool tool{port};
    FakeLinkHost host;
    RecordingSink sink;
    RecordingProgress progress;
    LinkSenders senders{port, clock,
                        LinkSenders::Context{[this] { return host.mode; }, [] { return true; }, {}}};
};

} // namespace linktest
