/*
 * Turns the stream's sample histories into the figures shown to the operator. Statistics reduces a
 * range of samples and feeds Live, while Propagate advances an attitude by the newest sample
 * alone. ContinuousStart gives that attitude its first value and Continuous converts it back for
 * display. Angles are in radians within the attitude types and become degrees on the way out.
 * Nothing is kept here between calls: the histories, the attitude and the computation object
 * belong to the caller.
 */
#include "online/OnlineAttitude.h"

#include "online/VornLiveStream.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>

namespace online_attitude {

namespace {

constexpr double kPi = kestrin::kPi;
constexpr double kTwoPi = kestrin::kTwoPi;
constexpr int kFrameBytes = VornLiveFrame::kBytes;

double Deg(double radians) {
    return radians * 180.0 / kPi;
}

double Rad(double degrees) {
    return degrees * kPi / 180.0;
}

// Mean and sample standard deviation of history[a..b].
template <size_t N>
void MeanAndSd(const std::array<double, N>& history, int a, int b, double* mean, double* sd) {
    // Needs b >= a, which Statistics ensures before calling; an empty range would divide by zero.
    const int n = b - a + 1;
    double sum = 0.0;
    for (int i = a; i <= b; ++i)
        sum += history[size_t(i)];
    const double m = sum / n;
    *mean = m;
    // A null sd skips the second pass, as for the temperatures and the rotor, where only the mean
    // is wanted.
    if (!sd)
        return;
    if (n < 2) {
        *sd = 0.0;
        return;
    }
    // For 1, 2, 3 the mean is 2, the squares add up to 2 and the deviation is sqrt(2 / 2) = 1.
    double squares = 0.0;
    for (int i = a; i <= b; ++i) {
        const double d = history[size_t(i)] - m;
        squares += d * d;
    }
    *sd = std::sqrt(squares / (n - 1));
}

} // namespace

HistoryStatistics Statistics(const VornLiveStream& s, int a, int b) {
    HistoryStatistics r;
    // Clipping comes before the empty test, so a range wholly outside the history also returns
    // zeros. From -3 to 10 becomes 0 to 10, count 11.
    a = std::max(a, 0);
    b = std::min(b, VornLiveStream::kHistory - 1);
    if (b < a)
        return r;
    r.count = b - a + 1;
    StationMeans& m = r.means;
    for (size_t k = 0; k < 3; ++k) {
        MeanAndSd(s.m_gyroHistory[k], a, b, &m.rate[k], &r.rateSd[k]);
        MeanAndSd(s.m_accelHistory[k], a, b, &m.accel[k], &r.accelSd[k]);
        MeanAndSd(s.m_gyroTempHistory[k], a, b, &m.gyroTemp[k], nullptr);
    }
    MeanAndSd(s.m_accelTempHistory, a, b, &m.accelTemp, nullptr);
    MeanAndSd(s.m_rotorHistory, a, b, &m.rotor, nullptr);
    return r;
}

Propagation Propagate(const VornLiveStream& s, CKestrin& kestrin, const CARTXYZ& drift,
                      const MATXYZ& attitude) {
    // The index names the slot to be written next, so the newest sample is one before it, and at 0
    // that is the last slot. Gyro and accelerometer samples are counted separately.
    const size_t g = size_t(s.m_gyroIndex == 0 ? VornLiveStream::kHistory - 1 : s.m_gyroIndex - 1);
    const size_t a = size_t(s.m_accelIndex == 0 ? VornLiveStream::kHistory - 1 : s.m_accelIndex - 1);
    AGPAR sample;
    sample.gyro = CARTXYZ(s.m_gyroHistory[0][g], s.m_gyroHistory[1][g], s.m_gyroHistory[2][g]);
    sample.gyroTemp =
        CARTXYZ(s.m_gyroTempHistory[0][g], s.m_gyroTempHistory[1][g], s.m_gyroTempHistory[2][g]);
    sample.acel = CARTXYZ(s.m_accelHistory[0][a], s.m_accelHistory[1][a], s.m_accelHistory[2][a]);
    // The accelerometers share one temperature, so it stands for all three axes.
    const double t = s.m_accelTempHistory[a];
    sample.acelTemp = CARTXYZ(t, t, t);
    Propagation p;
    p.temperature = (sample.gyroTemp.x + sample.gyroTemp.y) / 2.0;
    p.attitude = kestrin.AplicarMuestra(sample, drift, kSampleInterval, attitude, &p.rotation);
    return p;
}

double Wrap360(double degrees) {
    // fmod keeps the sign of its argument: -30 stays -30 and becomes 330 below, while 725 gives 5.
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0)
        d += 360.0;
    // fmod of a tiny negative angle can round up to 360 itself.
    return d >= 360.0 ? 0.0 : d;
}

LiveAttitude Live(const VornLiveStream& s, const CKestrin& kestrin, const DisplayOptions& options) {
    LiveAttitude live;
    // One sample more than the window is required: at index 16 the window is slots 1 to 15, and
    // slot 0 is left out.
    if (s.m_accelIndex >= kLiveWindow + 1) {
        const HistoryStatistics st = Statistics(s, s.m_accelIndex - kLiveWindow, s.m_accelIndex - 1);
        const double t = st.means.accelTemp;
        double q = 0.0;
        POS_PARAM p = kestrin.CalcularDeviHstfRaw(
            CARTXYZ(st.means.accel[0], st.means.accel[1], st.means.accel[2]), CARTXYZ(t, t, t), &q);
        // The order of the frames matters: module to housing, then the rotor angle taken off, and
        // only then housing to well.
        if (options.imuToHousing)
            p = kestrin.IMUaHOUSINGPOS(p);
        p.toolFace -= Rad(double(s.m_rotorAngle));
        if (options.housingToWell)
            p = kestrin.HOUSINGaWELLPOS(p);
        // The high-side tool face less the offset, shown within one turn.
        double toolFace = p.toolFace - Rad(options.toolFaceOffset);
        while (toolFace < 0.0)
            toolFace += kTwoPi;
        double inclination = p.inclination;
        // An inverted tool at 10 degrees reads 170; the dip offset is added afterwards and is not
        // mirrored.
        if (options.invertedTool)
            inclination = kPi - inclination;
        live.updated = true;
        live.deviation = numbers::Format("%0.2f", Deg(inclination) + options.dipOffset);
        live.toolFace = numbers::Format("%0.2f", Wrap360(Deg(toolFace)));
        live.a = st.accelSd[0] + st.accelSd[1] + st.accelSd[2];
    }
    if (s.m_gyroIndex >= kLiveWindow + 1) {
        const HistoryStatistics st = Statistics(s, s.m_gyroIndex - kLiveWindow, s.m_gyroIndex - 1);
        live.g = st.rateSd[0] + st.rateSd[1];
    }
    // With too few samples g and a keep their defaults of 2.0 and 6.0, which exceed these limits,
    // so the tool counts as moving until both windows are full.
    live.moving = live.g > 0.5 || live.a > 1.0;
    return live;
}

ShownAttitude StationShown(const CKestrin& kestrin, const POS_PARAM& result, const DisplayOptions& options) {
    const POS_PARAM p =
        Matrix2Param(kestrin.ActualizaTFrelativo(float(options.toolFaceOffset), Param2Matrix(result)));
    ShownAttitude shown;
    double inclination = Deg(p.inclination);
    shown.azimuth = Deg(p.azimuth);
    if (options.invertedTool) {
        // Half a turn for the inverted tool: 270 becomes 450 and then 90.
        shown.azimuth += 180.0;
        if (shown.azimuth >= 360.0)
            shown.azimuth -= 360.0;
        inclination = 180.0 - inclination;
    }
    shown.deviation = inclination + options.dipOffset;
    // The names cross over here: the high side comes from toolFace, the shown tool face from
    // refAngle.
    shown.highSide = Deg(p.toolFace);
    shown.toolFace = Deg(p.refAngle);
    return shown;
}

MATXYZ ContinuousStart(const CKestrin& kestrin, const POS_PARAM& result, double rotorAngle) {
    // The counterpart of Continuous: the rotor angle goes in as the first angle before leaving the
    // housing frame, and there as the second after returning to it.
    return kestrin.HOUSINGaIMU(kestrin.AjustePOSenMAT(rotorAngle, 0.0, Param2Matrix(result)));
}

ContinuousShown Continuous(const CKestrin& kestrin, const MATXYZ& attitude, double rotorAngle,
                           const DisplayOptions& options) {
    const MATXYZ housing = kestrin.AjustePOSenMAT(0.0, rotorAngle, kestrin.IMUaHOUSING(attitude));
    const POS_PARAM p = Matrix2Param(kestrin.ActualizaTFrelativo(float(options.toolFaceOffset), housing));
    ContinuousShown shown;
    shown.azimuth = Deg(p.azimuth);
    if (options.invertedTool) {
        shown.azimuth += 180.0;
        if (shown.azimuth >= 360.0)
            shown.azimuth -= 360.0;
    }
    shown.toolFace = Wrap360(Deg(p.refAngle));
    return shown;
}

double ComQuality(int rxBytes, int ticks) {
    if (ticks <= 0)
        return 0.0;
    // The factor 2 is for half-second ticks: 10 ticks expect 3000 bytes, so 2400 give 80 percent.
    const double q = double(rxBytes) / (double(ticks) * kSampleRate * kFrameBytes) * 100.0 * 2.0;
    return std::min(q, 100.0);
}

double SignalNoise(const std::array<double, 3>& noisePos0, const std::array<double, 3>& noisePos180,
                   int acquireTicks) {
    // Only the first two components at each position count. With a mean of 1.0 and 60 ticks the
    // result is 43.2 / sqrt(900) = 1.44.
    const double mean = (noisePos180[0] + noisePos0[0] + noisePos0[1] + noisePos180[1]) / 4.0;
    return mean * 43.2 / std::sqrt(double(acquireTicks) * kSampleRate);
}

const char* SignalQualityText(double noise) {
    // The bounds are exclusive: a noise of exactly 0.2 already gives "80.0".
    if (noise < 0.2)
        return "100.0";
    if (noise < 0.3)
        return "80.0";
    if (noise < 0.5)
        return "60.0";
    if (noise < 1.0)
        return "30.0";
    return "0.0";
}

double MovementQuality(double movement) {
    // 500 degrees turned give 80.
    return std::min(100.0 - movement * 40.0 / 1000.0, 100.0);
}

double DecayedStationQuality(double lastQC, int cmTicks) {
    // The integer division makes this a staircase: 119 ticks cost 1, 120 cost 2.
    return lastQC - double(cmTicks / 60);
}

double FrameRate(int frames, int cmTicks) {
    if (cmTicks <= 0)
        return 0.0;
    // 450 frames in 60 ticks, half a minute, are 100 percent; unlike ComQuality the result is not
    // capped.
    return double(frames) / double(cmTicks) * 2.0 / kSampleRate * 100.0;
}

const char* ContinuousLimit(int cmTicks, double movement, double frameRate, bool saturated) {
    const char* message = nullptr;
    // Whole seconds are compared, so the limit first holds at tick 1802. A later test replaces an
    // earlier message, which puts saturation above the rest.
    if (cmTicks / 2 > 900)
        message = "Maximun MC time reached";
    if (movement > 1000.0)
        message = "Maximun MC movement reached";
    // The first 60 ticks are exempt, as a few late frames weigh heavily in so short a count.
    if (frameRate < 90.0 && cmTicks > 60)
        message = "Com Rate too low, MC lost";
    if (saturated)
        message = "Sensor Saturation";
    return message;
}

} // namespace online_attitude
