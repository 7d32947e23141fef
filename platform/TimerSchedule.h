#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

class VirtualClock;

// The timers of a dialog that runs timed procedures, kept as armed ids with
// the clock time each is due next. The window's own timers fire them in real
// time; without a window a test fires them in virtual time (Next, or
// RunDue), so that every procedure runs, and is tested, with no window.
class TimerSchedule {
public:
    // Arms (or re-arms) `id` to fall due every periodMs from nowMs.
    void Arm(int id, int periodMs, int64_t nowMs);
    void Disarm(int id);
    void Clear() { m_armed.clear(); }
    bool Armed(int id) const { return m_armed.count(id) != 0; }
    // The armed timer due first, with the time it is due at; of timers due
    // at once the lowest id.
    std::optional<std::pair<int, int64_t>> Next() const;
    // A tick of `id` at nowMs: false when it is not armed. Its next tick is
    // due one period on; a tick that ran late makes the next one due at once.
    bool Fire(int id, int64_t nowMs);

    // Virtual-time stepping: fires, through `fire`, every tick that falls due
    // up to endMs, moving the clock to each one, then leaves the clock at
    // endMs. Ticks re-armed or armed by `fire` run too when due in the span.
    // `fire` gets the id; the run stops early when it returns true.
    static void RunDue(const std::function<std::optional<std::pair<int, int64_t>>()>& next,
                       VirtualClock& clock, int64_t endMs, const std::function<bool(int id)>& fire);

private:
    struct Entry {
        int periodMs;
        int64_t dueMs;
    };
    std::map<int, Entry> m_armed;
};
