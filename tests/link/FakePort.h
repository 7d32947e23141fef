#pragma once

#include "link/Port.h"
#include "platform/Clock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// An in-memory port on a virtual clock. Bytes "arrive" at a virtual time;
// reads that find nothing advance the clock to the next arrival or by the
// read time-out, so every time limit can be checked without real waiting.
class FakePort : public Port {
public:
    explicit FakePort(VirtualClock& clock, int readTimeoutMs = 2000)
        : m_clock(clock), m_readTimeoutMs(readTimeoutMs) {}

    // Queues bytes that arrive afterMs from now, behind any still on their
    // way (a wire keeps its order).
    void Arrive(const std::vector<uint8_t>& bytes, int afterMs = 0) {
        for (uint8_t b : bytes) {
            int64_t at = m_clock.NowMs() + afterMs;
            if (!m_incoming.empty() && m_incoming.back().atMs > at)
                at = m_incoming.back().atMs;
            m_incoming.push_back({at, b});
        }
    }

    int Read(uint8_t* buffer, int count) override {
        int n = 0;
        while (n < count && ReadByte(buffer + n))
            ++n;
        return n;
    }
    int Write(const uint8_t* buffer, int count) override {
        writes.emplace_back(buffer, buffer + count);
        if (onWrite)
            onWrite(writes.back());
        return count;
    }
    bool ReadByte(uint8_t* out) override {
        if (m_incoming.empty() || m_incoming.front().atMs > m_clock.NowMs() + m_readTimeoutMs) {
            m_clock.Advance(m_readTimeoutMs);
            return false;
        }
        if (m_incoming.front().atMs > m_clock.NowMs())
            m_clock.Advance(m_incoming.front().atMs - m_clock.NowMs());
        *out = m_incoming.front().byte;
        m_incoming.pop_front();
        return true;
    }
    int BytesInQueue() override {
        int n = 0;
        for (const auto& in : m_incoming)
            n += in.atMs <= m_clock.NowMs() ? 1 : 0;
        return n;
    }
    int Purge() override {
        ++purges;
        while (!m_incoming.empty() && m_incoming.front().atMs <= m_clock.NowMs())
            m_incoming.pop_front();
        return 1;
    }

    // Every Write, one entry per call, as written.
    std::vector<std::vector<uint8_t>> writes;
    // Called after each Write: the test's box answers here.
    std::function<void(const std::vector<uint8_t>&)> onWrite;
    int purges = 0;

private:
    struct Incoming {
        int64_t atMs;
        uint8_t byte;
    };
    VirtualClock& m_clock;
    int m_readTimeoutMs;
    std::deque<Incoming> m_incoming;
};
