#pragma once

#include <cstdint>

// Millisecond time for everything that waits or times out. The program runs
// on the steady clock; tests hand a VirtualClock to the code under test so
// that multi-second waits and time limits pass in no real time.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed start; never goes back.
    virtual int64_t NowMs() const = 0;
    // Blocks (or, for a virtual clock, advances) for ms milliseconds.
    virtual void WaitMs(int ms) = 0;

    // The clock the program uses unless a caller is given another one.
    static Clock& System();
};

class SteadyClock final : public Clock {
public:
    int64_t NowMs() const override;
    void WaitMs(int ms) override;
};

// A clock that only moves when told to: WaitMs advances it at once.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(int64_t startMs = 0) : m_nowMs(startMs) {}
    int64_t NowMs() const override { return m_nowMs; }
    void WaitMs(int ms) override { m_nowMs += ms > 0 ? ms : 0; }
    void Advance(int64_t ms) { m_nowMs += ms; }

private:
    int64_t m_nowMs;
};

// The program-wide busy wait: blocks the calling thread for ms milliseconds on
// the steady clock (never the process CPU clock).
void WaitMs(int ms);
