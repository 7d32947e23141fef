#pragma once

#include "online/OnlineAttitude.h"
#include "online/OnlineRotorProcedure.h"

#include <array>
#include <cstdint>

// A normal-mode station: the rotor to Pos0, an acquisition there, the turn
// to Pos180 (the z gyro watching the turn), an acquisition there, the rotor
// home, then the station solution as a grid row, and continuous mode from
// it. One step a second on the station timer.
class OnlineStation : public OnlineRotorProcedure {
public:
    static constexpr int kStationPeriodMs = 1000;
    // Seconds of acquisition at each station position: 450 samples, well
    // inside the 5,000 the histories hold.
    static constexpr int kAcquireTicks = 30;

    explicit OnlineStation(OnlineSession& session) : OnlineRotorProcedure(session) {}

    // At the session's opening.
    void Reset();
    bool Running() const { return m_stationState != 0; }
    // The two halves of the station button.
    void Start();
    void Cancel();
    // One tick of the station timer.
    void Step();
    // The station given up with `status` (no samples, a lost link).
    void Abandon(const char* status);

    // Seconds of each acquisition (a test may shorten it).
    int m_acquireTicks = kAcquireTicks;
    uint8_t m_stationState = 0;

private:
    void TurnFailed(const char* status);
    // An acquisition's statistics; false when too few samples came.
    bool TakeAcquisition(online_attitude::StationMeans* means, std::array<double, 3>* noise);
    void Compute();

    int m_turnSampleCount = 0;
    online_attitude::StationMeans m_meansPos0;
    online_attitude::StationMeans m_meansPos180;
    online_attitude::StationMeans m_meansTurn;
    std::array<double, 3> m_rateNoisePos0{};
    std::array<double, 3> m_rateNoisePos180{};
};
