/*
 * Keeps a running attitude that two callers drive at different rates. Start seeds it from a
 * station, OnSample advances it and gathers the movement and saturation, and Tick turns these into
 * texts and checks the limits. Both test m_bContinuousMode, so samples and display updates outside
 * the mode have no effect on the attitude.
 */
#include "online/OnlineContinuousMode.h"

#include "online/OnlineHost.h"
#include "online/VornLiveStream.h"
#include "platform/Numbers.h"
#include "toolmodel/xVORNM.h"

void OnlineContinuousMode::Reset() {
    m_lastStationQC = 0.0;
    m_cmTemperature = 0.0;
    m_tickCount = 0;
    m_cmTicks = 0;
    m_movement = 0.0;
    m_bSaturated = false;
    m_bContinuousMode = false;
}

void OnlineContinuousMode::Start(const MATXYZ& attitude, const std::array<double, 6>& driftRate,
                                 double stationQC) {
    m_attitude = attitude;
    m_driftRate = driftRate;
    m_lastStationQC = stationQC;
    m_movement = 0.0;
    // Only the mode's own count restarts; m_tickCount goes on, since it belongs to the link
    // quality.
    m_cmTicks = 0;
    m_s.Stream().m_cmFrames = 0;
    m_s.VornM().m_kestrin.m_accumulatedRotation = 0.0;
    m_bSaturated = false;
    m_bContinuousMode = true;
    m_s.Texts().m_strPrompt = "Continuous Mode ON";
}

void OnlineContinuousMode::End(const char* message) {
    m_bContinuousMode = false;
    OnlineTexts& t = m_s.Texts();
    t.m_strCmTime = message;
    t.m_strPrompt = "Station required";
    m_s.EnableControls({OnlineIds::kCmSampleButton}, false);
}

void OnlineContinuousMode::OnSample() {
    if (!m_bContinuousMode)
        return;
    const online_attitude::Propagation step =
        online_attitude::Propagate(m_s.Stream(), m_s.VornM().m_kestrin,
                                   CARTXYZ(m_driftRate[0], m_driftRate[1], m_driftRate[2]), m_attitude);
    m_attitude = step.attitude;
    m_cmTemperature = step.temperature;
    // -1.0 is a marker and not an angle, so it is kept out of the movement; the next tick ends the
    // mode.
    if (step.rotation == -1.0)
        m_bSaturated = true;
    else
        m_movement += step.rotation;
}

void OnlineContinuousMode::Tick() {
    // Both counters run with the mode off as well; Start zeroes this one.
    ++m_cmTicks;
    ++m_tickCount;
    if (!m_bContinuousMode)
        return;
    OnlineTexts& t = m_s.Texts();
    const int seconds = m_cmTicks / 2;
    t.m_strCmSeconds = numbers::Format("%i sec", seconds);
    // After 180 ticks, 90 seconds, 810 are left and "13:30" is shown.
    const int left = kCmMaxSeconds - seconds;
    t.m_strCmTime = numbers::Format("%02d:%02d", left / 60, left % 60);
    t.m_strMovement = numbers::Format("%0.2fdeg", m_movement);
    const double rate = online_attitude::FrameRate(m_s.Stream().m_cmFrames, m_cmTicks);
    t.m_strFrameRate = numbers::Format("%0.2f", rate);
    // Must follow the texts above, because End puts its message over the remaining time. It also
    // clears the flag, so the dashes below appear in the same tick.
    if (const char* limit = online_attitude::ContinuousLimit(m_cmTicks, m_movement, rate, m_bSaturated))
        End(limit);
    if (m_bContinuousMode) {
        const online_attitude::ContinuousShown shown = online_attitude::Continuous(
            m_s.VornM().m_kestrin, m_attitude, double(m_s.Stream().m_rotorAngle), m_s.Options());
        t.m_strAzimuth = numbers::Format("%0.2f", shown.azimuth);
        t.m_strToolFace = numbers::Format("%0.2f", shown.toolFace);
    } else {
        t.m_strAzimuth = "-";
        t.m_strToolFace = "-";
    }
}

void OnlineContinuousMode::TakeSample() {
    const OnlineTexts& t = m_s.Texts();
    online_report::GridRow row;
    row[1] = "CM";
    row[2] = m_s.Host().Now().Format("%d-%m-%y, %H:%M:%S");
    row[3] = numbers::Format("%0.1f", m_cmTemperature);
    row[4] = t.m_strDeviation;
    row[5] = t.m_strAzimuth;
    row[6] = t.m_strHighSide;
    row[7] = t.m_strToolFace;
    // The bytes are measured against m_tickCount, while the station quality below decays with
    // m_cmTicks.
    row[8] = numbers::Format("%0.1f", online_attitude::ComQuality(m_s.Stream().m_rxBytes, m_tickCount));
    row[9] = numbers::Format("%0.1f", online_attitude::MovementQuality(m_movement));
    row[10] = numbers::Format("%0.1f", online_attitude::DecayedStationQuality(m_lastStationQC, m_cmTicks));
    m_s.AppendGridRow(row);
    m_s.Refresh();
}
