#pragma once

#include "kestrin/Kestrin.h"
#include "online/OnlineSession.h"

#include <array>

// Continuous mode: after a station the module's attitude is integrated
// sample by sample with the station's drift, and shown every half-second
// tick until a limit (time, movement, frame rate, saturation) ends it. It
// also counts the stream's ticks for the link quality of stations and CM
// samples.
class OnlineContinuousMode {
public:
    static constexpr int kCmMaxSeconds = 900;

    explicit OnlineContinuousMode(OnlineSession& session) : m_s(session) {}
    OnlineContinuousMode(const OnlineContinuousMode&) = delete;
    OnlineContinuousMode& operator=(const OnlineContinuousMode&) = delete;

    // At the session's opening.
    void Reset();
    bool On() const { return m_bContinuousMode; }
    // From a station's solution: its attitude, drift (the first three are
    // the integration's) and quality.
    void Start(const MATXYZ& attitude, const std::array<double, 6>& driftRate, double stationQC);
    // A station, job or assembly calibration takes the rotor: no message.
    void Stop() { m_bContinuousMode = false; }
    // A limit or a lost link ends it with `message` in the CM time.
    void End(const char* message);
    // Each decoded sample of the stream.
    void OnSample();
    // Each tick of the stream timer.
    void Tick();
    // The CM sample button: the live attitude as a grid row.
    void TakeSample();

    // Stream ticks since the last station or assembly start.
    int ComTicks() const { return m_tickCount; }
    void ResetComTicks() { m_tickCount = 0; }
    double Movement() const { return m_movement; }

    bool m_bContinuousMode = false;

private:
    OnlineSession& m_s;
    bool m_bSaturated = false;
    MATXYZ m_attitude{};
    std::array<double, 6> m_driftRate{};
    // Degrees turned, and half-second ticks since it began.
    double m_movement = 0.0;
    int m_cmTicks = 0;
    int m_tickCount = 0;
    double m_lastStationQC = 0.0;
    double m_cmTemperature = 0.0;
};
