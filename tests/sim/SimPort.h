#pragma once

#include "Box.h"
#include "link/Port.h"
#include "platform/Clock.h"

#include <deque>
#include <memory>

namespace toolsim {

// The simulated box behind a Port on a virtual clock: what the host writes
// reaches the box at once, and a read that finds nothing moves the clock on
// to the box's next byte (or by the read time-out), so a session of any
// length runs in no real time. Single-threaded: the host's calls drive it.
class SimPort : public Port {
public:
    SimPort(BoxKind kind, std::shared_ptr<Tool> tool, VirtualClock& clock, int readTimeoutMs = 2000)
        : m_clock(clock), m_box(kind, std::move(tool), At(clock.NowMs())), m_readTimeoutMs(readTimeoutMs) {}

    Box& box() { return m_box; }

    int Read(uint8_t* buffer, int count) override {
        int n = 0;
        while (n < count && ReadByte(buffer + n))
            ++n;
        return n;
    }
    int Write(const uint8_t* buffer, int count) override {
        m_box.FromHost(buffer, size_t(count), At(m_clock.NowMs()));
        return count;
    }
    bool ReadByte(uint8_t* out) override {
        const int64_t limit = m_clock.NowMs() + m_readTimeoutMs;
        while (true) {
            Collect();
            if (!m_in.empty()) {
                *out = m_in.front();
                m_in.pop_front();
                return true;
            }
            std::optional<TimePoint> next = m_box.NextEvent();
            if (!next || *next > At(limit)) {
                m_clock.Advance(limit - m_clock.NowMs());
                return false;
            }
            int64_t nextMs = ToMs(*next);
            // Something due that sent nothing: time still has to move on.
            if (nextMs <= m_clock.NowMs())
                nextMs = m_clock.NowMs() + 1;
            if (nextMs > limit) {
                m_clock.Advance(limit - m_clock.NowMs());
                return false;
            }
            m_clock.Advance(nextMs - m_clock.NowMs());
        }
    }
    int BytesInQueue() override {
        Collect();
        return int(m_in.size());
    }
    int Purge() override {
        Collect();
        m_in.clear();
        return 1;
    }
    bool DeviceGone() override { return !m_box.Connected(); }

private:
    static TimePoint At(int64_t ms) { return TimePoint(std::chrono::milliseconds(ms)); }
    // The millisecond in which t falls, rounded up.
    static int64_t ToMs(TimePoint t) {
        return std::chrono::ceil<std::chrono::milliseconds>(t.time_since_epoch()).count();
    }
    void Collect() { Collect(At(m_clock.NowMs())); }
    void Collect(TimePoint now) {
        m_box.Advance(now);
        std::vector<uint8_t> due = m_box.TakeDue(now);
        m_in.insert(m_in.end(), due.begin(), due.end());
    }

    VirtualClock& m_clock;
    Box m_box;
    int m_readTimeoutMs;
    std::deque<uint8_t> m_in;
};

} // namespace toolsim
