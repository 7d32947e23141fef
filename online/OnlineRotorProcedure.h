#pragma once

#include "online/OnlineSession.h"

#include <cstdint>
#include <initializer_list>

// What the station and the assembly calibration share: the rotor's turn to
// a position and the wait for it, one tick a second, and the countdowns of
// their steps.
class OnlineRotorProcedure : public OnlineIds {
public:
    // Seconds allowed for one rotor turn.
    static constexpr int kTurnTicks = 20;
    // The rotor is at its position when this many counts off at most.
    static constexpr int kRotorTolerance = 9;
    // Ticks the rotor is given to come to rest after it reports arrival.
    static constexpr int kSettleTicks = 2;

protected:
    explicit OnlineRotorProcedure(OnlineSession& session) : m_s(session) {}
    ~OnlineRotorProcedure() = default;
    OnlineRotorProcedure(const OnlineRotorProcedure&) = delete;
    OnlineRotorProcedure& operator=(const OnlineRotorProcedure&) = delete;

    OnlineTexts& Shown() { return m_s.Texts(); }
    // A run beginning: its button becomes Cancel, the controls that would
    // disturb it go off, the link quality counts afresh, continuous mode
    // ends and the run's timer starts.
    void BeginRun(int button, std::initializer_list<int> disabled, int timer, int periodMs);
    // A turn's first step: the histories restart for Pos180, the turn is
    // requested (twice for the first turn to Pos0, five times later, six
    // times to Pos180) and the wait begins.
    void TurnStart(bool toPos180, bool firstTurn);
    // One tick of a turn's wait: 1 at the position, 0 still waiting, -1 failed.
    int TurnWait(int reference);

    OnlineSession& m_s;
    int m_countdown = 0;
    int m_settleTicks = 0;
    uint8_t m_retries = 0;
};
