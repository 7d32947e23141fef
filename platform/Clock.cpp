#include "platform/Clock.h"

#include "platform/StopSignals.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <poll.h>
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
    if (ms <= 0 || stopsignals::Requested())
        return;
    // On the steady clock: a signal or spurious wake-up cannot shorten the
    // wait, and a change of the wall clock cannot stretch it. Only the end of
    // the session does: what waits for a tool then gives up at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const int stop = stopsignals::Descriptor();
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until || stopsignals::Requested())
            return;
        if (stop < 0) {
            std::this_thread::sleep_until(until);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        pollfd p{stop, POLLIN, 0};
        if (::poll(&p, 1, int(std::min<int64_t>(left, INT_MAX))) > 0)
            return;
    }
}
