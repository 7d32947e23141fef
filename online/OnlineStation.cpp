/*
 * Measures a station by holding the rotor at two positions, Pos0 and Pos180, and computing the
 * attitude from both. Step is a state machine driven by the station timer: turn to Pos0 and
 * acquire, turn to Pos180 and acquire, turn back, compute. The samples come from the live stream,
 * whose history indices are set back to 0 before each acquisition. A finished station adds a grid
 * row and starts continuous mode from its attitude; a failed or cancelled one restores the
 * controls and does neither.
 */
#include "online/OnlineStation.h"

#include "online/OnlineContinuousMode.h"
#include "online/OnlineHost.h"
#include "online/VornLiveStream.h"
#include "platform/DialogObject.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "toolmodel/xVORNM.h"

#include <cmath>

// Start leaves m_acquireTicks alone, so its value carries over from one station to the next until
// this is called.
void OnlineStation::Reset() {
    m_acquireTicks = kAcquireTicks;
    m_settleTicks = 0;
    m_turnSampleCount = 0;
    m_stationState = 0;
}

// The state is set before Step, which would otherwise take the idle branch and disarm the timer
// just started. The station button is not among those disabled, since it serves as Cancel during
// the run.
void OnlineStation::Start() {
    m_stationState = 1;
    BeginRun(kStationButton,
             {kStationX3Button, kCmSampleButton, kSamplingButton, kPos0Button, kAssemblyCalButton,
              kPos180Button, kTurnOnButton, kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton,
              kStartJobButton},
             kStationTimer, kStationPeriodMs);
    Step();
}

// State 0 comes first, so that a late tick only disarms the timer. The rotor is sent back to Pos0
// because the run may have left it elsewhere. kCmSampleButton stays off: in this class only
// Compute, which has a station to start from, enables it.
void OnlineStation::Cancel() {
    m_stationState = 0;
    Shown().m_progressPos = 0;
    for (int i = 0; i < 3; ++i)
        m_s.RotorTurn(false);
    Shown().m_strStationStatus = "Cancelled";
    m_s.SetControlCaption(kStationButton, "Start Station");
    m_s.EnableControls({kStationX3Button, kSamplingButton, kPos0Button, kPos180Button, kTurnOnButton,
                        kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStartJobButton,
                        kAssemblyCalButton},
                       true);
    m_s.Refresh();
    m_s.DisarmTimer(kStationTimer);
}

// The way out when an acquisition brought too few samples; the station has to be started again
// from the beginning.
void OnlineStation::Abandon(const char* status) {
    OnlineTexts& t = Shown();
    m_stationState = 0;
    t.m_progressPos = 0;
    t.m_strStationStatus = status;
    t.m_strPrompt = "Station required";
    m_s.DisarmTimer(kStationTimer);
    m_s.EnableControls({kStationButton, kStationX3Button, kSamplingButton, kPos0Button, kPos180Button,
                        kTurnOnButton, kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton,
                        kStartJobButton, kAssemblyCalButton},
                       true);
    m_s.SetControlCaption(kStationButton, "Start Station");
    m_s.Refresh();
}

// The way out when the turn to Pos0 or Pos180 has used up its attempts. The turn back after the
// second acquisition does not come here, since both measurements exist by then.
void OnlineStation::TurnFailed(const char* status) {
    OnlineTexts& t = Shown();
    m_stationState = 0;
    t.m_progressPos = 0;
    t.m_strStationStatus = status;
    t.m_strPrompt = "Station required";
    m_s.Refresh();
    m_s.DisarmTimer(kStationTimer);
    m_s.EnableControls({kStationButton, kStationX3Button, kSamplingButton, kPos0Button, kPos180Button,
                        kTurnOnButton, kStartJobButton, kAssemblyCalButton},
                       true);
    m_s.SetControlCaption(kStationButton, "Start Station");
}

// For 60 ticks at 100 samples a second at least 3000 samples are needed. The outputs are written
// only on success, and an empty history is turned away before Statistics would get a range ending
// at -1.
bool OnlineStation::TakeAcquisition(online_attitude::StationMeans* means, std::array<double, 3>* noise) {
    const int n = m_s.Stream().m_gyroIndex;
    // Fewer than half the samples the tool sends in the time: the means
    // would stand on too little to compute a station from.
    if (n < m_acquireTicks * int(online_attitude::kSampleRate) / 2)
        return false;
    const online_attitude::HistoryStatistics st = online_attitude::Statistics(m_s.Stream(), 0, n - 1);
    *noise = st.rateSd;
    *means = st.means;
    return true;
}

void OnlineStation::Step() {
    VornLiveStream& s = m_s.Stream();
    OnlineTexts& t = Shown();
    switch (m_stationState) {
    case 0:
        m_s.DisarmTimer(kStationTimer);
        m_s.EnableControls({kStationButton, kStationX3Button, kSamplingButton, kPos0Button,
                            kAssemblyCalButton, kPos180Button},
                           true);
        break;
    case 1:
        t.m_progressMax = 10;
        t.m_progressPos = 0;
        t.m_strStationStatus = "Starting Station";
        t.m_strPrompt = "Station in Progress";
        t.ClearRunTexts();
        m_s.Refresh();
        m_countdown = 2;
        m_stationState = 2;
        break;
    case 2:
        // Three attempts for the turn to Pos0; states 9 and 16 grant the next turns the same.
        if (--m_countdown <= 0) {
            m_stationState = 3;
            m_retries = 3;
        }
        break;
    case 3:
    case 10:
    case 17:
        // State 10 is the turn to Pos180, state 3 the first turn to Pos0 and state 17 the turn
        // back. The state moves on before Step is called again, so the first wait tick runs at
        // once and the recursion goes one level deep.
        TurnStart(m_stationState == 10, m_stationState == 3);
        ++m_stationState;
        Step();
        break;
    case 4:
    case 11:
    case 18: {
        const int reference = m_stationState == 11 ? s.m_rotorRefPos180 : s.m_rotorRefPos0;
        const int result = TurnWait(reference);
        if (result == 0)
            break;
        // The state after each wait handles failure: 4 goes to 5, 11 to 12 and 18 to 19.
        if (result < 0) {
            ++m_stationState;
            break;
        }
        t.m_strStationStatus = m_stationState == 18 ? "Station Completed" : "Stabilization";
        t.m_progressPos = 0;
        m_s.Refresh();
        m_countdown = 2;
        // Success skips the failure state: 4 goes on to 6, 11 to 13 and 18 straight to the
        // computation in 20.
        m_stationState = m_stationState == 4 ? 6 : m_stationState == 11 ? 13 : 20;
        break;
    }
    case 5:
    case 12:
        // Starting from 3, the first two failures lower the count to 2 and 1 and repeat the turn;
        // the third finds 1 and gives up.
        if (m_retries < 2) {
            TurnFailed(m_stationState == 5 ? "Pos0 Error" : "Pos180 Error");
            break;
        }
        --m_retries;
        m_stationState = m_stationState == 5 ? 3 : 10;
        break;
    case 6:
        if (--m_countdown <= 0)
            m_stationState = 7;
        break;
    case 7:
    case 14:
        m_countdown = m_acquireTicks;
        // Dropping the samples taken so far keeps the turn and the settling out of the means,
        // which must come from a resting rotor.
        s.m_accelIndex = 0;
        s.m_gyroIndex = 0;
        t.m_progressMax = m_acquireTicks;
        t.m_progressPos = 0;
        t.m_strStationStatus = m_stationState == 7 ? "Pos0 - Adquiring" : "Pos180 - Adquiring";
        m_s.Refresh();
        ++m_stationState;
        break;
    case 8:
    case 15:
        --m_countdown;
        t.m_progressPos = m_acquireTicks - m_countdown;
        if (m_countdown <= 0)
            ++m_stationState;
        break;
    case 9:
    case 16: {
        const bool pos0 = m_stationState == 9;
        if (!TakeAcquisition(pos0 ? &m_meansPos0 : &m_meansPos180,
                             pos0 ? &m_rateNoisePos0 : &m_rateNoisePos180)) {
            Abandon("Com Error");
            break;
        }
        m_stationState = pos0 ? 10 : 17;
        m_retries = 3;
        break;
    }
    case 13: {
        // TurnStart emptied the histories, so samples 0 to n - 1 cover the last turn to Pos180 and
        // its stabilization. Both ticks of this state compute the means and the second result
        // stands. It has to happen before state 14 empties the histories again.
        const int n = s.m_gyroIndex;
        m_turnSampleCount = n;
        m_meansTurn = online_attitude::Statistics(s, 0, n - 1).means;
        if (--m_countdown <= 0)
            m_stationState = 14;
        break;
    }
    case 19:
        // Three attempts as for the other turns, but a failed return does not cost the station:
        // the computation goes ahead with the two acquisitions already taken.
        if (m_retries > 1) {
            --m_retries;
            m_stationState = 17;
        } else {
            m_stationState = 20;
        }
        break;
    case 20:
        Compute();
        break;
    default:
        // An unknown state falls back to idle, and the next tick disarms the timer.
        m_stationState = 0;
        break;
    }
}

// Runs once per station, from state 20, with the means of both positions and of the turn between
// them. The order matters towards the end: the results are shown and stored, the station timer is
// stopped, and only then does continuous mode take over.
void OnlineStation::Compute() {
    CKestrin& k = m_s.VornM().m_kestrin;
    VornLiveStream& s = m_s.Stream();
    OnlineTexts& t = Shown();
    OnlineContinuousMode& cm = m_s.ContinuousMode();
    const online_attitude::StationMeans& p0 = m_meansPos0;
    const online_attitude::StationMeans& p180 = m_meansPos180;

    // The turn device's own turn against the one the z gyro saw; a warning only.
    const Gyro_CAL cal =
        k.GetGyroCAL(CARTXYZ(m_meansTurn.gyroTemp[0], m_meansTurn.gyroTemp[1], m_meansTurn.gyroTemp[2]));
    // The mean rate at rest is taken off the mean rate during the turn, and the gain scales the
    // rest to degrees per hour. Samples over sample rate give seconds: 36000 degrees per hour for
    // 18 seconds is 36000 * 18 / 3600 = 180 degrees.
    const double turnAngle =
        std::fabs((m_meansTurn.rate[2] - (p0.rate[2] + p180.rate[2]) / 2.0) * cal.gain.value.z *
                  m_turnSampleCount / online_attitude::kSampleRate / 3600.0);
    const double rotorTurn = p180.rotor - p0.rotor;
    // A rotor turn of 180 against a gyro angle of 165 warns, being 15 apart; gyro angles of 270
    // and more do not.
    if (std::fabs(rotorTurn - turnAngle) > 10.0 && turnAngle < 270.0)
        Ui().ShowMessage("Warning", "Turn Device Error, please check Pos0 and Pos180",
                         UiServices::Icon::Warning);

    // The accelerometers are calibrated first because the gyro calibration takes their result as
    // an input.
    auto input = [&k](const online_attitude::StationMeans& m, const std::array<double, 3>& noise) {
        ESTACIONin in;
        const double temp = m.accelTemp;
        in.acel = k.CalibrarAcel(CARTXYZ(m.accel[0], m.accel[1], m.accel[2]), CARTXYZ(temp, temp, temp));
        in.gyro = k.CalibrarGyroSen(CARTXYZ(m.rate[0], m.rate[1], m.rate[2]), in.acel,
                                    CARTXYZ(m.gyroTemp[0], m.gyroTemp[1], m.gyroTemp[2]));
        in.gyroNoise = CARTXYZ(noise[0], noise[1], 0.0);
        in.indexAngle = m.rotor;
        return in;
    };
    const ESTACIONin a = input(p0, m_rateNoisePos0);
    const ESTACIONin b = input(p180, m_rateNoisePos180);
    ESTACIONout out = k.ProcesarEstacion(a, b, 100);
    if (k.m_azimuthAmbiguous && !k.m_useReferenceAzimuth) {
        // The state is still 20, so a tick arriving while the question is open would enter Compute
        // again.
        m_s.DisarmTimer(kStationTimer);
        double chosen = 0.0;
        while (m_s.Host().ChooseAzimuth(k.m_candidateAzimuth1, k.m_candidateAzimuth2,
                                        "Select the most likely Azimuth: ", &chosen) != DialogObject::IdOk) {
        }
        k.m_referenceAzimuth = chosen;
        m_s.ArmTimer(kStationTimer, kStationPeriodMs);
        // The second pass needs both the reference and this flag. While the flag stays set, later
        // stations do not ask.
        k.m_useReferenceAzimuth = true;
        out = k.ProcesarEstacion(a, b, 100);
    }
    const std::array<double, 6> driftRate = {out.gyroBias.x, out.gyroBias.y, out.gyroBias.z,
                                             out.spare.x,    out.spare.y,    out.spare.z};

    // The rotor has been sent back since the Pos180 acquisition, so continuous mode starts from
    // the live angle and not from a station mean.
    const double rotorAngle = double(s.m_rotorAngle);
    const MATXYZ attitude = online_attitude::ContinuousStart(k, out.pos, rotorAngle);
    const online_attitude::ShownAttitude shown = online_attitude::StationShown(k, out.pos, m_s.Options());
    t.m_stationTexts[0] = numbers::Format("%0.2f", shown.deviation);
    t.m_stationTexts[1] = numbers::Format("%0.2f", shown.azimuth);
    t.m_stationTexts[2] = numbers::Format("%0.2f", shown.highSide);
    t.m_stationTexts[3] = numbers::Format("%0.2f", shown.toolFace);
    // The two percentages multiply: 90 with a qc of 80 gives 72.
    const double stationQC = k.CalculaQC(out.azimuthUncertainty) * out.qc / 100.0;
    t.m_stationTexts[6] = numbers::Format("%0.1f", stationQC);
    // Bytes and ticks have both been counted since BeginRun. They are cleared together afterwards,
    // so that the next quality figure covers one common span.
    t.m_stationTexts[4] = numbers::Format("%0.1f", online_attitude::ComQuality(s.m_rxBytes, cm.ComTicks()));
    s.m_rxBytes = 0;
    cm.ResetComTicks();
    t.m_stationTexts[5] = online_attitude::SignalQualityText(
        online_attitude::SignalNoise(m_rateNoisePos0, m_rateNoisePos180, m_acquireTicks));

    m_stationState = 0;
    t.m_progressPos = 0;
    t.m_strStationStatus = "Station Completed";
    online_report::GridRow row;
    row[1] = "STA";
    row[2] = m_s.Host().Now().Format("%d-%m-%y, %H:%M:%S");
    // The mean of the x and y gyro temperatures at both positions.
    row[3] = numbers::Format("%0.1f",
                             (p0.gyroTemp[0] + p0.gyroTemp[1] + p180.gyroTemp[0] + p180.gyroTemp[1]) / 4.0);
    // Fills columns 4 to 10 in the order of m_stationTexts; column 0 is left empty here.
    for (size_t i = 0; i < 7; ++i)
        row[4 + i] = t.m_stationTexts[i];
    m_s.AppendGridRow(row);
    m_s.Refresh();
    m_s.DisarmTimer(kStationTimer);
    m_s.EnableControls({kStationButton, kCmSampleButton, kStationX3Button, kSamplingButton, kPos0Button,
                        kPos180Button, kTurnOnButton, kExportReportButton, kMuleShoeCheck,
                        kResetMuleShoeButton, kStartJobButton, kAssemblyCalButton},
                       true);
    m_s.SetControlCaption(kStationButton, "Start Station");

    // Last, because BeginRun had stopped continuous mode for the station; it restarts from the new
    // attitude, drift rates and quality.
    cm.Start(attitude, driftRate, stationQC);
}
