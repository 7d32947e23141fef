/*
 * Starts a procedure's run, requests rotor turns and judges each one from the stream's rotor word.
 * TurnStart must precede TurnWait, which uses up the countdowns it sets.
 */
#include "online/OnlineRotorProcedure.h"

#include "online/OnlineContinuousMode.h"
#include "online/VornLiveStream.h"
#include "online/VornMLink.h"

#include <cstdlib>

void OnlineRotorProcedure::BeginRun(int button, std::initializer_list<int> disabled, int timer,
                                    int periodMs) {
    m_s.SetControlCaption(button, "Cancel");
    m_s.EnableControls(disabled, false);
    m_s.Stream().m_rxBytes = 0;
    m_s.ContinuousMode().ResetComTicks();
    m_s.ContinuousMode().Stop();
    m_s.ArmTimer(timer, periodMs);
}

// Restarting the histories for Pos180 lets the station measure the turn itself from sample 0.
void OnlineRotorProcedure::TurnStart(bool toPos180, bool firstTurn) {
    VornLiveStream& s = m_s.Stream();
    if (toPos180) {
        s.m_accelIndex = 0;
        s.m_gyroIndex = 0;
    }
    const int turns = toPos180 ? 6 : firstTurn ? 2 : 5;
    for (int i = 0; i < turns; ++i)
        m_s.RotorTurn(toPos180);
    OnlineTexts& t = Shown();
    m_countdown = kTurnTicks;
    t.m_progressMax = kTurnTicks;
    t.m_progressPos = 0;
    t.m_strStationStatus = toPos180 ? "Turning - Pos180" : "Turning - Pos0";
    m_settleTicks = kSettleTicks;
    m_s.Refresh();
}

// Fails on the twentieth tick. Once the state bits clear, the second such tick compares counts:
// for a reference of 1200, 1209 passes and 1210 fails.
int OnlineRotorProcedure::TurnWait(int reference) {
    --m_countdown;
    Shown().m_progressPos = kTurnTicks - m_countdown;
    if (m_countdown <= 0)
        return -1;
    const int word = m_s.Stream().m_rotorWord;
    if (word & kRotorStateMask)
        return 0;
    if (--m_settleTicks > 0)
        return 0;
    return std::abs((word & kRotorCountMask) - reference) <= kRotorTolerance ? 1 : -1;
}
