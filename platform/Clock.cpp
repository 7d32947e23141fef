#include "platform/Clock.h"

#include <chrono>
#include <thread>

int64_t SteadyClock::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyClock::WaitMs(int ms) {
    ::WaitMs(ms);
}

Clock& Clock::System() {
    static SteadyClock clock;
    return clock;
}

void WaitMs(int ms) {
    if (ms <= 0)
        return;
    // sleep_until on the steady clock: a signal or spurious wake-up cannot
    // shorten the wait, and a change of the wall clock cannot stretch it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_until(until);
}
