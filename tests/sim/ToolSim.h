#pragma once

#include "Box.h"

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
    ScriptedTool* Script() { return m_box.Script(); }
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
    void Run();
    void Wake();

    BoxKind m_kind;
    int m_master = -1; // -1 once unplugged; changed by the box's thread only
    int m_slave = -1;  // held so the master never sees a hang-up between host opens
    int m_wake = -1;
    std::string m_path;

    mutable std::mutex m_mutex;
    std::condition_variable m_sentCv;
    mutable Box m_box;              // the modem's read-outs are not const
    std::vector<uint8_t> m_pending; // due for the host, not yet taken by the terminal
    bool m_stop = false;
    bool m_unplug = false;

    std::thread m_thread;
};

} // namespace toolsim
