/*
 * Plays the interface box on the master side of a pseudo-terminal while the host uses the slave
 * side. One thread, Run, moves the bytes: it hands what the host writes to the box, collects what
 * the box has due into m_pending and pushes that into the terminal. Public calls come from other
 * threads; they reach the box under m_mutex and, where the thread has to act at once, write to the
 * eventfd it polls. m_sentCv carries the news back that the output has drained or the terminal is
 * closed.
 */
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

// Reads errno, so a caller that closes descriptors first has to save the value and put it back;
// close may overwrite it.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

ToolSim::ToolSim(BoxKind kind, std::shared_ptr<Tool> tool)
    : m_kind(kind), m_box(kind, std::move(tool), SteadyClock::now()) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        Fail("posix_openpt");
    char name[128];
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        // A constructor that throws gets no destructor call, so what is already open is closed by
        // hand here and in the failures below.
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
    // With both at zero, a read on the terminal returns at once, with no bytes when none are
    // waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(m_slave, TCSANOW, &t);
    // Run writes while it holds m_mutex; a blocking write to a full terminal would lock out the
    // other calls.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        int err = errno;
        close(m_master);
        close(m_slave);
        errno = err;
        Fail("eventfd");
    }
    // Started last, since Run uses the descriptors set up above.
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
    // Closed after the join: until then the thread may still be polling or writing these
    // descriptors.
    close(m_wake);
    close(m_slave);
    if (m_master >= 0)
        close(m_master);
}

void ToolSim::Wake() {
    uint64_t one = 1;
    // Wakes stay in the eventfd's counter until the thread reads it, so one that falls between the
    // thread's look at the flags and its poll still ends that poll.
    ssize_t n = write(m_wake, &one, sizeof one);
    (void)n;
}

void ToolSim::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_box.SetFaults(faults);
}

void ToolSim::Inject(std::vector<uint8_t> bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_box.Inject(std::move(bytes), SteadyClock::now());
    }
    // The thread may be asleep with no time-out or a later one; woken, it asks the box for its
    // next event again.
    Wake();
}

bool ToolSim::WaitSent(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Bytes pass from the box into m_pending before the terminal takes them, so both must be
    // empty. False means the time ran out.
    return m_sentCv.wait_for(lock, timeout, [this] { return m_box.NothingQueued() && m_pending.empty(); });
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
    return m_box.Received();
}

std::vector<Command> ToolSim::Commands() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_box.Commands();
}

int ToolSim::Pings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_box.Pings();
}

int ToolSim::BadFrames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_box.BadFrames();
}

uint32_t ToolSim::LineBaud() const {
    // Needs no lock, as m_slave keeps its value until destruction. The speed belongs to the
    // terminal, so what the host sets through its own descriptor shows here; 0 when it cannot be
    // read.
    return TerminalBaud(m_slave);
}

void ToolSim::SetModemBehaviour(const XbeeModem::Behaviour& behaviour) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_box.Modem())
        m_box.Modem()->SetBehaviour(behaviour);
}

XbeeModem::Settings ToolSim::ModemWorking() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_box.Modem() ? m_box.Modem()->Working() : XbeeModem::Settings{};
}

XbeeModem::Settings ToolSim::ModemStored() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_box.Modem() ? m_box.Modem()->Stored() : XbeeModem::Settings{};
}

std::vector<std::string> ToolSim::ModemLines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_box.Modem() ? m_box.Modem()->Lines() : std::vector<std::string>{};
}

void ToolSim::Run() {
    uint8_t buffer[4096];
    while (true) {
        int timeoutMs = -1;
        bool blocked = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            if ((m_unplug || m_box.UnplugAsked()) && m_master >= 0) {
                close(m_master);
                // poll skips a negative descriptor, so from here on the thread serves wakes and
                // time-outs alone.
                m_master = -1;
                m_box.Disconnect();
                m_pending.clear();
                m_sentCv.notify_all();
            }
            auto now = SteadyClock::now();
            m_box.Advance(now);
            std::vector<uint8_t> due = m_box.TakeDue(now);
            m_pending.insert(m_pending.end(), due.begin(), due.end());
            size_t sent = 0;
            while (m_master >= 0 && sent < m_pending.size()) {
                ssize_t n = write(m_master, m_pending.data() + sent, m_pending.size() - sent);
                if (n > 0) {
                    sent += size_t(n);
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                // The host has not taken what the terminal holds yet.
                blocked = true;
                break;
            }
            // The terminal may take part of the bytes; the rest stay in front for the next pass.
            m_pending.erase(m_pending.begin(), m_pending.begin() + long(sent));
            if (m_pending.empty() && m_box.NothingQueued())
                m_sentCv.notify_all();
            if (std::optional<TimePoint> next = m_box.NextEvent()) {
                // Rounded up so that poll does not end before the event, and at least 1 ms so that
                // an overdue event cannot make the loop spin: 0.3 ms gives 1, 12.1 ms gives 13.
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
                timeoutMs = int(wait < 1 ? 1 : wait > INT_MAX ? INT_MAX : wait);
            }
        }
        // A blocked writer looks again soon: the terminal gives no POLLOUT
        // for some of the room it makes.
        if (blocked && (timeoutMs < 0 || timeoutMs > 5))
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
            // Empties the counter; left readable, it would end the next poll at once.
            ssize_t n = read(m_wake, &count, sizeof count);
            (void)n;
        }
        if (fds[0].revents & POLLIN) {
            // m_master is read without the lock because this thread alone changes it.
            ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_box.FromHost(buffer, size_t(n), SteadyClock::now());
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // A hang-up is reported again by the next poll, so the pause keeps the loop from
            // spinning.
            usleep(5000);
        }
    }
}

} // namespace toolsim
