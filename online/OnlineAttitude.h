#pragma once

#include "kestrin/Kestrin.h"

#include <array>
#include <string>

class VornLiveStream;

// The online session's arithmetic on the live sample histories: interval
// statistics, the live attitude from the accelerometers, the attitudes a
// station result and the continuous mode are shown with, and the quality
// figures of the online station grid. Plain functions of the histories and
// the computation object, so that each is tested without a session.
namespace online_attitude {

// The tool sends 15 samples a second.
inline constexpr double kSampleRate = 15.0;
inline constexpr double kSampleInterval = 0.06666666666666667;
// Samples the live attitude and the motion indicator average.
inline constexpr int kLiveWindow = 15;

// Means over an acquisition, in this order.
struct StationMeans {
    std::array<double, 3> rate{};
    std::array<double, 3> accel{};
    std::array<double, 3> gyroTemp{};
    double accelTemp = 0.0;
    double rotor = 0.0;
};

struct HistoryStatistics {
    StationMeans means;
    // Sample standard deviations (divisor count - 1); 0 with fewer than two
    // samples, which have no spread to speak of.
    std::array<double, 3> rateSd{};
    std::array<double, 3> accelSd{};
    int count = 0;
};

// Statistics over the inclusive sample range [a, b] of the histories; an
// empty or reversed range gives zeros. Indexes are clipped to the history.
HistoryStatistics Statistics(const VornLiveStream& stream, int a, int b);

// The display options of the live and continuous-mode attitudes.
struct DisplayOptions {
    bool invertedTool = false;
    bool imuToHousing = true;
    bool housingToWell = false;
    // Tool-face offset in degrees: the tool's, plus the mule-shoe angle when
    // the mule shoe is in use.
    double toolFaceOffset = 0.0;
    double dipOffset = 0.0;
};

struct LiveAttitude {
    // False with fewer than 16 samples since the histories were cleared:
    // the texts below are then not to be shown.
    bool updated = false;
    std::string deviation;
    std::string toolFace;
    // Motion figures: G from the rates, A from the accelerations.
    double g = 2.0;
    double a = 6.0;
    bool moving = true;
};

// The live attitude after the last decoded sample.
LiveAttitude Live(const VornLiveStream& stream, const CKestrin& kestrin, const DisplayOptions& options);

// One continuous-mode step: the last decoded sample applied to the module
// attitude with the station's drift over the tool's sample interval.
struct Propagation {
    MATXYZ attitude{};
    // Degrees turned, or -1.0 for a saturated gyro (attitude unchanged).
    double rotation = 0.0;
    // Mean of gyro temperatures 1 and 2.
    double temperature = 0.0;
};
Propagation Propagate(const VornLiveStream& stream, CKestrin& kestrin, const CARTXYZ& drift,
                      const MATXYZ& attitude);

// An angle in degrees brought into [0, 360).
double Wrap360(double degrees);

// Attitude of a station result as the grid shows it, degrees.
struct ShownAttitude {
    double deviation = 0.0;
    double azimuth = 0.0;
    double highSide = 0.0;
    double toolFace = 0.0;
};
ShownAttitude StationShown(const CKestrin& kestrin, const POS_PARAM& result, const DisplayOptions& options);

// The module attitude continuous mode starts from after a station.
MATXYZ ContinuousStart(const CKestrin& kestrin, const POS_PARAM& result, double rotorAngle);

// The continuous-mode azimuth and tool face (degrees) of the module attitude.
struct ContinuousShown {
    double azimuth = 0.0;
    double toolFace = 0.0;
};
ContinuousShown Continuous(const CKestrin& kestrin, const MATXYZ& attitude, double rotorAngle,
                           const DisplayOptions& options);

// --- Quality figures (percent) ---
// Bytes received against 15 frames of 40 bytes a second over ticks of half a
// second; at most 100, 0 before the first tick.
double ComQuality(int rxBytes, int ticks);
// The noise figure of a station and its grid text.
double SignalNoise(const std::array<double, 3>& noisePos0, const std::array<double, 3>& noisePos180,
                   int acquireTicks);
const char* SignalQualityText(double noise);
// 100 less 4 per 100 degrees turned, at most 100.
double MovementQuality(double movement);
// The last station's quality less one per whole 60 ticks of continuous mode.
double DecayedStationQuality(double lastQC, int cmTicks);
// Received frames against the tool's rate over cmTicks half-second ticks, percent.
double FrameRate(int frames, int cmTicks);

// Continuous mode's limits, judged one after the other: the message of the
// last that holds, or null while none does.
const char* ContinuousLimit(int cmTicks, double movement, double frameRate, bool saturated);

} // namespace online_attitude
