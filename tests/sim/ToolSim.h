#pragma once

#include "XbeeModem.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A stand-in for the interface box and the tool string behind it, on a
// pseudo-terminal pair in raw mode: the host opens the terminal's path as it
// would open a box, and everything it writes is answered as a box of the
// chosen kind would answer it. It runs on a thread of its own, inside a test
// or in the vardex-toolsim program.
namespace toolsim {

enum class BoxKind { DalkB, DalkC, VornM, VornMWireless };

// The USB serial number a box of this kind carries ("1031", "1032", "1044", "1045").
std::string SerialNumberOf(BoxKind kind);
const char* NameOf(BoxKind kind);
// The DALK-C and both VORN-M boxes send back every byte they are sent.
bool Echoes(BoxKind kind);
// The VORN-M boxes take VORN frames; the DALK boxes DALK frames.
bool SpeaksVorn(BoxKind kind);

enum class Framing { Vorn, Dalk };

// One well-formed frame the box took from the host.
struct Command {
    Framing framing;
    uint8_t code;
    std::vector<uint8_t> data;
};

// The tool string behind the box: answers each command. A tool that stays
// silent returns nothing (on a VORN-M box that also means no acknowledgement).
// Tool strings, head registers, job memory and the live stream are further
// implementations of this.
class Tool {
public:
    virtual ~Tool() = default;
    virtual std::optional<std::vector<uint8_t>> Answer(const Command& command) = 0;
};

// A tool that answers from a script of replies per command. Unscripted
// commands get the answers every tool gives: BA to DALK command 7, AB to VORN
// command 7, no reply bytes to the rest.
class ScriptedTool : public Tool {
public:
    void SetReply(Framing framing, uint8_t code, std::vector<uint8_t> reply);
    // The command goes unanswered.
    void SetSilent(Framing framing, uint8_t code);
    std::optional<std::vector<uint8_t>> Answer(const Command& command) override;

private:
    std::mutex m_mutex;
    std::map<std::pair<Framing, uint8_t>, std::optional<std::vector<uint8_t>>> m_replies;
};

// Ways the box or the tool can misbehave; they apply to every exchange from
// the moment they are set.
struct Faults {
    bool dropEcho = false;                 // the box sends no echo at all
    int echoDelayMs = 0;                   // the echo (and all after it) comes this late
    bool wrongAck = false;                 // 0x55 in place of the acknowledgement AB
    int shortReplyBy = 0;                  // this many bytes left off the end of each reply
    bool silent = false;                   // the tool answers nothing: no ack, no reply
    std::vector<uint8_t> strayBeforeReply; // bytes sent ahead of each acknowledgement or reply
    bool unplugOnCommand = false;          // the cable is pulled as soon as a frame has come in
};

class ToolSim {
public:
    // Opens the pseudo-terminal pair and starts the box; throws
    // std::runtime_error when no terminal can be had. A null tool means a
    // ScriptedTool, reachable through Script().
    explicit ToolSim(BoxKind kind, std::shared_ptr<Tool> tool = nullptr);
    ~ToolSim();
    ToolSim(const ToolSim&) = delete;
    ToolSim& operator=(const ToolSim&) = delete;

    BoxKind Kind() const { return m_kind; }
    std::string SerialNumber() const { return SerialNumberOf(m_kind); }
    // The terminal the host opens.
    const std::string& Path() const { return m_path; }
    // "path=serial", an entry of VARDEX_BOXES.
    std::string BoxesEntry() const { return m_path + "=" + SerialNumber(); }

    // The script of the default tool; null when another tool was given.
    ScriptedTool* Script() { return m_script.get(); }
    void SetFaults(const Faults& faults);

    // Sends bytes to the host unasked, after what is already on its way.
    void Inject(std::vector<uint8_t> bytes);
    // Blocks until every byte queued for the host has gone into the terminal.
    bool WaitSent(std::chrono::milliseconds timeout);
    // Pulls the box's cable: the terminal hangs up under the host (what it
    // had not read yet is gone) and its device disappears; the box answers
    // nothing from then on. Returns once the terminal is gone.
    void Unplug();

    // Every byte the host has written, in order.
    std::vector<uint8_t> Received() const;
    std::vector<Command> Commands() const;
    int Pings() const;
    // Frames that started but broke a rule (length check, checksum, end byte).
    int BadFrames() const;
    // The speed the host has set on the terminal.
    uint32_t LineBaud() const;

    // The radio modem of the wireless box (no effect on other boxes).
    void SetModemBehaviour(const XbeeModem::Behaviour& behaviour);
    XbeeModem::Settings ModemWorking() const;
    XbeeModem::Settings ModemStored() const;
    // The AT lines the modem took, in order.
    std::vector<std::string> ModemLines() const;

private:
    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
        size_t sent = 0;
    };

    void Run();
    void OnByte(uint8_t byte, std::chrono::steady_clock::time_point now);
    void OnFrameByte(uint8_t byte, std::chrono::steady_clock::time_point now);
    void CheckPing(uint8_t byte, std::chrono::steady_clock::time_point now);
    void OnCommand(Command command, std::chrono::steady_clock::time_point now);
    void Emit(std::chrono::steady_clock::time_point due, std::vector<uint8_t> bytes);
    void Wake();

    BoxKind m_kind;
    std::shared_ptr<Tool> m_tool;
    std::shared_ptr<ScriptedTool> m_script;
    std::unique_ptr<XbeeModem> m_modem; // the wireless box only
    int m_master = -1;                  // -1 once unplugged; changed by the box's thread only
    int m_slave = -1;                   // held so the master never sees a hang-up between host opens
    int m_wake = -1;
    std::string m_path;

    mutable std::mutex m_mutex;
    std::condition_variable m_sentCv;
    Faults m_faults;
    std::deque<Outgoing> m_out;
    std::vector<uint8_t> m_received;
    std::vector<Command> m_commands;
    int m_pings = 0;
    int m_badFrames = 0;
    bool m_stop = false;
    bool m_unplug = false;

    // Frame parser state (sim thread only).
    enum class Parse { Idle, Length, LengthCheck, Body, Checksum, End };
    Parse m_parse = Parse::Idle;
    uint8_t m_length = 0;
    std::vector<uint8_t> m_body;
    uint8_t m_lastIdle[3] = {0, 0, 0};

    std::thread m_thread;
};

} // namespace toolsim
