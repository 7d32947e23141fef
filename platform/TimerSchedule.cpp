/*
 * Keeps a due time per armed id, which Arm sets and Fire moves on. RunDue touches no timer itself:
 * it asks for the next tick and runs it through its two callbacks.
 */
#include "platform/TimerSchedule.h"

#include "platform/Clock.h"

void TimerSchedule::Arm(int id, int periodMs, int64_t nowMs) {
    m_armed[id] = Entry{periodMs, nowMs + periodMs};
}

void TimerSchedule::Disarm(int id) {
    m_armed.erase(id);
}

std::optional<std::pair<int, int64_t>> TimerSchedule::Next() const {
    std::optional<std::pair<int, int64_t>> next;
    for (const auto& [id, armed] : m_armed)
        if (!next || armed.dueMs < next->second)
            next = std::make_pair(id, armed.dueMs);
    return next;
}

bool TimerSchedule::Fire(int id, int64_t nowMs) {
    auto it = m_armed.find(id);
    if (it == m_armed.end())
        return false;
    it->second.dueMs += it->second.periodMs;
    // With a period of 100, a tick due at 100 but run at 350 gives 200, raised to 350.
    if (it->second.dueMs < nowMs)
        it->second.dueMs = nowMs;
    return true;
}

void TimerSchedule::RunDue(const std::function<std::optional<std::pair<int, int64_t>>()>& next,
                           VirtualClock& clock, int64_t endMs, const std::function<bool(int id)>& fire) {
    // Asked anew each round, so fire must move the tick on, disarm it or stop the run; otherwise
    // the same tick comes back for ever.
    while (auto due = next()) {
        if (due->second > endMs)
            break;
        if (due->second > clock.NowMs())
            clock.Advance(due->second - clock.NowMs());
        if (fire(due->first))
            return;
    }
    if (clock.NowMs() < endMs)
        clock.Advance(endMs - clock.NowMs());
}
