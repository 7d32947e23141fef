#include "ToolSim.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace toolsim {

// In a file of its own: the kernel's termios2 cannot meet <termios.h>.
uint32_t TerminalBaud(int fd);

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr uint8_t kVornStart = 0xAA;
constexpr uint8_t kVornEnd = 0xBB;
constexpr uint8_t kDalkStart = 0x0A;
constexpr uint8_t kDalkEnd = 0x0B;
constexpr uint8_t kAck = 0xAB;
constexpr uint8_t kWrongAck = 0x55;
constexpr uint8_t kPing[3] = {0xAB, 0xCD, 0xEF};

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

std::string SerialNumberOf(BoxKind kind) {
    switch (kind) {
    case BoxKind::DalkB:
        return "1031";
    case BoxKind::DalkC:
        return "1032";
    case BoxKind::VornM:
        return "1044";
    case BoxKind::VornMWireless:
        return "1045";
    }
    return "1031";
}

const char* NameOf(BoxKind kind) {
    switch (kind) {
    case BoxKind::DalkB:
        return "DALK-B";
    case BoxKind::DalkC:
        return "DALK-C";
    case BoxKind::VornM:
        return "VORN-M";
    case BoxKind::VornMWireless:
        return "wireless VORN-M";
    }
    return "DALK-B";
}

bool Echoes(BoxKind kind) {
    return kind != BoxKind::DalkB;
}

bool SpeaksVorn(BoxKind kind) {
    return kind == BoxKind::VornM || kind == BoxKind::VornMWireless;
}

void ScriptedTool::SetReply(Framing framing, uint8_t code, std::vector<uint8_t> reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[{framing, code}] = std::move(reply);
}

void ScriptedTool::SetSilent(Framing framing, uint8_t code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[{framing, code}] = std::nullopt;
}

std::optional<std::vector<uint8_t>> ScriptedTool::Answer(const Command& command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_replies.find({command.framing, command.code});
    if (it != m_replies.end())
        return it->second;
    if (command.code == 7)
        return std::vector<uint8_t>{uint8_t(command.framing == Framing::Dalk ? 0xBA : 0xAB)};
    return std::vector<uint8_t>{};
}

ToolSim::ToolSim(BoxKind kind, std::shared_ptr<Tool> tool) : m_kind(kind), m_tool(std::move(tool)) {
    if (!m_tool) {
        m_script = std::make_shared<ScriptedTool>();
        m_tool = m_script;
    }
    if (kind == BoxKind::VornMWireless)
        m_modem = std::make_unique<XbeeModem>(SteadyClock::now());
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        Fail("posix_openpt");
    char name[128];
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        int err = errno;
        close(m_master);
        errno = err;
        Fail("pseudo-terminal");
    }
    m_path = name;
    m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (m_slave < 0 || tcgetattr(m_slave, &t) != 0) {
        int err = errno;
        close(m_master);
        if (m_slave >= 0)
            close(m_slave);
        errno = err;
        Fail("open " + m_path);
    }
    // A box line carries bytes, never text: no echo by the terminal itself,
    // no line editing, no translation.
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(m_slave, TCSANOW, &t);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        int err = errno;
        close(m_master);
        close(m_slave);
        errno = err;
        Fail("eventfd");
    }
    m_thread = std::thread([this] { Run(); });
}

ToolSim::~ToolSim() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    close(m_wake);
    close(m_slave);
    if (m_master >= 0)
        close(m_master);
}

void ToolSim::Wake() {
    uint64_t one = 1;
    ssize_t n = write(m_wake, &one, sizeof one);
    (void)n;
}

void ToolSim::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults = faults;
}

void ToolSim::Inject(std::vector<uint8_t> bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Emit(SteadyClock::now(), std::move(bytes));
    }
    Wake();
}

bool ToolSim::WaitSent(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_sentCv.wait_for(lock, timeout, [this] { return m_out.empty(); });
}

void ToolSim::Unplug() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_unplug = true;
    lock.unlock();
    Wake();
    lock.lock();
    // The box's thread closes the terminal: it may be polling it right now.
    m_sentCv.wait_for(lock, std::chrono::seconds(5), [this] { return m_master < 0 || m_stop; });
}

std::vector<uint8_t> ToolSim::Received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::vector<Command> ToolSim::Commands() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

int ToolSim::Pings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pings;
}

int ToolSim::BadFrames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_badFrames;
}

uint32_t ToolSim::LineBaud() const {
    return TerminalBaud(m_slave);
}

void ToolSim::SetModemBehaviour(const XbeeModem::Behaviour& behaviour) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_modem)
        m_modem->SetBehaviour(behaviour);
}

XbeeModem::Settings ToolSim::ModemWorking() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modem ? m_modem->Working() : XbeeModem::Settings{};
}

XbeeModem::Settings ToolSim::ModemStored() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modem ? m_modem->Stored() : XbeeModem::Settings{};
}

std::vector<std::string> ToolSim::ModemLines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modem ? m_modem->Lines() : std::vector<std::string>{};
}

void ToolSim::Emit(SteadyClock::time_point due, std::vector<uint8_t> bytes) {
    if (bytes.empty())
        return;
    // Bytes leave in the order they were queued: a late echo holds back the
    // reply behind it, as it would on the wire.
    if (!m_out.empty() && m_out.back().sent == 0 && m_out.back().due == due) {
        m_out.back().bytes.insert(m_out.back().bytes.end(), bytes.begin(), bytes.end());
        return;
    }
    m_out.push_back({due, std::move(bytes), 0});
}

void ToolSim::CheckPing(uint8_t byte, SteadyClock::time_point now) {
    m_lastIdle[0] = m_lastIdle[1];
    m_lastIdle[1] = m_lastIdle[2];
    m_lastIdle[2] = byte;
    if (std::memcmp(m_lastIdle, kPing, 3) != 0)
        return;
    std::memset(m_lastIdle, 0, 3);
    ++m_pings;
    // A box that echoes everything has answered already.
    if (!Echoes(m_kind))
        Emit(now, {kPing, kPing + 3});
}

void ToolSim::OnByte(uint8_t byte, SteadyClock::time_point now) {
    m_received.push_back(byte);
    if (m_modem) {
        // The modem in command mode keeps what it is sent from the tool.
        std::vector<uint8_t> answer;
        bool taken = m_modem->OnByte(byte, now, &answer);
        Emit(now, std::move(answer));
        if (taken)
            return;
    }
    if (Echoes(m_kind) && !m_faults.dropEcho)
        Emit(now + std::chrono::milliseconds(m_faults.echoDelayMs), {byte});
    OnFrameByte(byte, now);
}

// Both framings open with a start byte and a length (the command byte and
// the data) and close with an end byte; a VORN frame also carries the
// length's complement and a checksum.
void ToolSim::OnFrameByte(uint8_t byte, SteadyClock::time_point now) {
    const bool vorn = SpeaksVorn(m_kind);
    switch (m_parse) {
    case Parse::Idle:
        if (byte == (vorn ? kVornStart : kDalkStart))
            m_parse = Parse::Length;
        else
            CheckPing(byte, now);
        return;
    case Parse::Length:
        if (byte == 0) {
            ++m_badFrames;
            m_parse = Parse::Idle;
            return;
        }
        m_length = byte;
        m_body.clear();
        m_parse = vorn ? Parse::LengthCheck : Parse::Body;
        return;
    case Parse::LengthCheck:
        if (byte != uint8_t(0xFF - m_length)) {
            ++m_badFrames;
            m_parse = byte == kVornStart ? Parse::Length : Parse::Idle;
            return;
        }
        m_parse = Parse::Body;
        return;
    case Parse::Body:
        m_body.push_back(byte);
        if (m_body.size() == m_length)
            m_parse = vorn ? Parse::Checksum : Parse::End;
        return;
    case Parse::Checksum: {
        uint8_t sum = byte;
        for (uint8_t b : m_body)
            sum = uint8_t(sum + b);
        if (sum != 1) {
            ++m_badFrames;
            m_parse = Parse::Idle;
            return;
        }
        m_parse = Parse::End;
        return;
    }
    case Parse::End:
        m_parse = Parse::Idle;
        if (byte != (vorn ? kVornEnd : kDalkEnd)) {
            ++m_badFrames;
            return;
        }
        OnCommand({vorn ? Framing::Vorn : Framing::Dalk, m_body[0], {m_body.begin() + 1, m_body.end()}}, now);
        return;
    }
}

void ToolSim::OnCommand(Command command, SteadyClock::time_point now) {
    m_commands.push_back(command);
    if (m_faults.unplugOnCommand) {
        m_unplug = true; // the loop pulls it before anything more goes out
        return;
    }
    if (m_faults.silent)
        return;
    std::optional<std::vector<uint8_t>> answer = m_tool->Answer(command);
    if (!answer)
        return;
    std::vector<uint8_t> reply = std::move(*answer);
    if (m_faults.shortReplyBy > 0)
        reply.resize(
            reply.size() > size_t(m_faults.shortReplyBy) ? reply.size() - size_t(m_faults.shortReplyBy) : 0);
    std::vector<uint8_t> out = m_faults.strayBeforeReply;
    if (command.framing == Framing::Vorn && command.code != 7)
        out.push_back(m_faults.wrongAck ? kWrongAck : kAck);
    out.insert(out.end(), reply.begin(), reply.end());
    Emit(now, std::move(out));
}

void ToolSim::Run() {
    bool blocked = false;
    uint8_t buffer[4096];
    while (true) {
        int timeoutMs = -1;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            if (m_unplug && m_master >= 0) {
                close(m_master);
                m_master = -1;
                m_sentCv.notify_all();
            }
            // Nothing reaches a host that is no longer there.
            if (m_master < 0)
                m_out.clear();
            blocked = false;
            auto now = SteadyClock::now();
            if (m_modem && m_master >= 0) {
                std::vector<uint8_t> answer;
                m_modem->OnTime(now, &answer);
                Emit(now, std::move(answer));
            }
            while (!m_out.empty() && m_out.front().due <= now) {
                Outgoing& front = m_out.front();
                ssize_t n = write(m_master, front.bytes.data() + front.sent, front.bytes.size() - front.sent);
                if (n > 0) {
                    front.sent += size_t(n);
                    if (front.sent == front.bytes.size())
                        m_out.pop_front();
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                // The host has not taken what the terminal holds yet.
                blocked = true;
                break;
            }
            if (m_out.empty())
                m_sentCv.notify_all();
            else if (!blocked) {
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_out.front().due - now).count();
                timeoutMs = int(wait < 1 ? 1 : wait > INT_MAX ? INT_MAX : wait);
            }
            // The modem's guard time ends with no byte to wake the box.
            if (m_modem && m_modem->Deadline()) {
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(*m_modem->Deadline() - now).count();
                int modemMs = int(wait < 1 ? 1 : wait > INT_MAX ? INT_MAX : wait);
                timeoutMs = timeoutMs < 0 ? modemMs : std::min(timeoutMs, modemMs);
            }
        }
        // A blocked writer looks again soon: the terminal gives no POLLOUT
        // for some of the room it makes.
        if (blocked)
            timeoutMs = 5;

        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake, POLLIN, 0}};
        int r = poll(fds, 2, timeoutMs);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            ssize_t n = read(m_wake, &count, sizeof count);
            (void)n;
        }
        if (fds[0].revents & POLLIN) {
            ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                auto now = SteadyClock::now();
                for (ssize_t i = 0; i < n; ++i)
                    OnByte(buffer[i], now);
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            usleep(5000);
        }
    }
}

} // namespace toolsim
