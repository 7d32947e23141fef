#pragma once

#include "XbeeModem.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The interface box and the tool string behind it, as logic only: bytes from
// the host go in with the time they came, the bytes for the host come out
// with the time they are due. A pseudo-terminal (ToolSim) or an in-memory
// port on a virtual clock (SimPort) carries them.
namespace toolsim {

using TimePoint = std::chrono::steady_clock::time_point;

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
    TimePoint at{}; // when its last byte came
};

// The tool string behind the box: answers each command. A tool that stays
// silent returns nothing (on a VORN-M box that also means no acknowledgement).
// A tool also sees every byte the host writes outside a frame, and may send
// bytes of its own at times it chooses.
class Tool {
public:
    virtual ~Tool() = default;
    virtual std::optional<std::vector<uint8_t>> Answer(const Command& command) = 0;
    virtual void OnRawByte(uint8_t /*byte*/, TimePoint /*now*/) {}
    // When the tool next sends unasked, if it will.
    virtual std::optional<TimePoint> NextSend() { return std::nullopt; }
    // What it sends unasked by now.
    virtual std::vector<uint8_t> SendDue(TimePoint /*now*/) { return {}; }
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

class Box {
public:
    // The wireless box's radio passes what the tool sends unasked in packets
    // this far apart.
    static constexpr std::chrono::milliseconds kRadioBurst{200};

    // A null tool means a ScriptedTool, reachable through Script().
    Box(BoxKind kind, std::shared_ptr<Tool> tool, TimePoint start);

    BoxKind Kind() const { return m_kind; }
    ScriptedTool* Script() { return m_script.get(); }
    void SetFaults(const Faults& faults) { m_faults = faults; }

    // Bytes the host wrote, come in at now.
    void FromHost(const uint8_t* bytes, size_t count, TimePoint now);
    // Runs what is due by now: the modem's guard time, the tool's own bytes.
    void Advance(TimePoint now);
    // Takes the bytes due for the host by now, in order.
    std::vector<uint8_t> TakeDue(TimePoint now);
    // The next time something is due (a byte for the host, the modem's
    // guard time, the tool's own sending), if anything is.
    std::optional<TimePoint> NextEvent();
    bool NothingQueued() const { return m_out.empty(); }
    // Sends bytes to the host unasked, after what is already on its way.
    void Inject(std::vector<uint8_t> bytes, TimePoint now) { Emit(now, std::move(bytes)); }
    // The cable is gone: nothing more reaches the host.
    void Disconnect();
    bool Connected() const { return m_connected; }
    // Set by a command that pulls the cable (the unplugOnCommand fault).
    bool UnplugAsked() const { return m_unplugAsked; }

    const std::vector<uint8_t>& Received() const { return m_received; }
    const std::vector<Command>& Commands() const { return m_commands; }
    int Pings() const { return m_pings; }
    int BadFrames() const { return m_badFrames; }
    XbeeModem* Modem() { return m_modem.get(); }

private:
    struct Outgoing {
        TimePoint due;
        std::vector<uint8_t> bytes;
    };

    void OnByte(uint8_t byte, TimePoint now);
    void OnFrameByte(uint8_t byte, TimePoint now);
    void CheckPing(uint8_t byte, TimePoint now);
    void OnCommand(Command command, TimePoint now);
    void Emit(TimePoint due, std::vector<uint8_t> bytes);

    BoxKind m_kind;
    std::shared_ptr<Tool> m_tool;
    std::shared_ptr<ScriptedTool> m_script;
    std::unique_ptr<XbeeModem> m_modem; // the wireless box only
    TimePoint m_start;
    Faults m_faults;
    std::deque<Outgoing> m_out;
    std::vector<uint8_t> m_received;
    std::vector<Command> m_commands;
    int m_pings = 0;
    int m_badFrames = 0;
    bool m_connected = true;
    bool m_unplugAsked = false;

    enum class Parse { Idle, Length, LengthCheck, Body, Checksum, End };
    Parse m_parse = Parse::Idle;
    uint8_t m_length = 0;
    std::vector<uint8_t> m_body;
    uint8_t m_lastIdle[3] = {0, 0, 0};
};

} // namespace toolsim
