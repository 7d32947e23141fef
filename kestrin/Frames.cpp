#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <algorithm>
#include <cmath>

using kestrin::ClampedAcos;
using kestrin::DirectionOrZero;
using kestrin::kEarthRate;
using kestrin::kHalfPi;
using kestrin::kPi;
using kestrin::kRadToDeg;
using kestrin::kThreeHalfPi;
using kestrin::kTwoPi;
using kestrin::WrapTwoPi;

namespace {

constexpr double kEarthRateSquared = 226.231681;

// Below this share of the accelerometer reading on the gyro frame's third
// axis the tool lies level to within 0.0001 degrees: the vertical part of the
// earth rate then says nothing about the rate along the tool axis, and the
// division that recovers it from the vertical would only amplify rounding.
constexpr double kLevelAxisShare = 1e-6;

// The tilt of a frame pair turns about an axis in the first-second plane at
// right angles to the given direction.
CARTXYZ TiltAxis(double directionDeg) {
    const double beta = directionDeg * kPi / 180.0;
    return CARTXYZ(std::sin(beta), -std::cos(beta), 0.0);
}

// Angle of the tool axis from the vertical for a gravity reading v in the
// tool axes; a reading of (0, 0, -1) is vertical.
double GravityInclination(const CARTXYZ& v) {
    double i = std::fabs(std::atan(std::sqrt(v.x * v.x + v.y * v.y) / v.z));
    if (v.z > 0.0)
        i = kPi - i;
    return i;
}

// High-side tool face: the direction of (-v.x, -v.y). A vertical reading has
// none and gets pi/2.
double GravityToolFace(const CARTXYZ& v) {
    if (v.x == 0.0)
        return v.y > 0.0 ? kThreeHalfPi : kHalfPi;
    double t = std::atan(v.y / v.x);
    if (v.x > 0.0)
        t += kPi;
    return WrapTwoPi(t);
}

} // namespace

void CKestrin::SetIMU2HOUSING(double angle, double axisDirection) {
    m_imuHousingAngle = angle;
    m_imuHousingAxisAngle = axisDirection;
    const CARTXYZ u = TiltAxis(axisDirection);
    m_imuToHousing = Rot2Mat(-angle, u);
    m_housingToImu = Rot2Mat(angle, u);
}

void CKestrin::SetHOUSING2WELL(double angle, double axisDirection) {
    m_housingWellAngle = angle;
    m_housingWellAxisAngle = axisDirection;
    const CARTXYZ u = TiltAxis(axisDirection);
    m_housingToWell = Rot2Mat(-angle, u);
    m_wellToHousing = Rot2Mat(angle, u);
}

MATXYZ CKestrin::IMUaHOUSING(MATXYZ M) const {
    return MatxMat(M, m_imuToHousing);
}

MATXYZ CKestrin::HOUSINGaIMU(MATXYZ M) const {
    return MatxMat(M, m_housingToImu);
}

MATXYZ CKestrin::HOUSINGaWELL(MATXYZ M) const {
    return MatxMat(M, m_housingToWell);
}

MATXYZ CKestrin::WELLaHOUSING(MATXYZ M) const {
    return MatxMat(M, m_wellToHousing);
}

POS_PARAM CKestrin::IMUaHOUSINGPOS(POS_PARAM P) const {
    return Matrix2Param(IMUaHOUSING(Param2Matrix(P)));
}

POS_PARAM CKestrin::HOUSINGaWELLPOS(POS_PARAM P) const {
    return Matrix2Param(HOUSINGaWELL(Param2Matrix(P)));
}

POS_PARAM CKestrin::AjustePOSenPARAM(double a, double b, POS_PARAM P) const {
    return kestrin::ShiftToolFace(P, b - a);
}

MATXYZ CKestrin::AjustePOSenMAT(double a, double b, MATXYZ M) const {
    return Param2Matrix(AjustePOSenPARAM(a, b, Matrix2Param(M)));
}

POS_PARAM CKestrin::CalcularDeviHstf(CARTXYZ g, double* q) const {
    const double n = Vnorma(g);
    if (q != nullptr)
        *q = n <= 1.0 ? n : 1.0 / n;
    const CARTXYZ u(g.x / n, g.y / n, g.z / n);
    return POS_PARAM{GravityInclination(u), 0.0, GravityToolFace(u), 0.0};
}

POS_PARAM CKestrin::CalcularDeviHstfRaw(CARTXYZ raw, CARTXYZ temperature, double* q) const {
    return CalcularDeviHstf(CalibrarAcel(raw, temperature), q);
}

POS_PARAM CKestrin::CalcularParamRT(CARTXYZ a, CARTXYZ w) const {
    // Earth-rate components along the x gyro and along the part of the y
    // gyro square to it, as fractions of the full earth rate.
    const double ex = w.x / kEarthRate;
    const double ey = w.y / kEarthRate;
    const double c = (ey - ex * m_gyroAxisDot) / m_gyroAxisScale;

    const CARTXYZ b = MatxVect(m_gyroFrame, a);
    const double sinLat = std::sin(m_latitudeRad);
    double d;
    if (std::fabs(b.z) > kLevelAxisShare * Vnorma(b)) {
        // The vertical part of the earth rate is known from the latitude.
        d = -(sinLat + b.x * ex + b.y * c) / b.z;
    } else {
        // A level tool: only the z gyro sees the rate along its axis.
        d = MatxVect(m_gyroFrame, GYROaMEC(w)).z / kEarthRate;
    }
    const CARTXYZ f = MatxVect(m_gyroFrameInverse, CARTXYZ(ex, c, d));

    // f + sin(lat) a is north in the tool axes and a x north is east (both
    // times cos(lat)); their third and first components are the north and
    // east parts of the tool's z and x axes. The tool axis itself is -z.
    const double zNorth = f.z + sinLat * a.z;
    const double zEast = f.y * a.x - f.x * a.y;
    const double xNorth = f.x + sinLat * a.x;
    const double xEast = f.z * a.y - f.y * a.z;

    POS_PARAM p;
    p.inclination = GravityInclination(a);
    p.toolFace = GravityToolFace(a);
    // An axis that carries the whole gravity reading is vertical and has no
    // direction; rounding would pick any. Matrix2Param reports 0 there.
    const double n = Vnorma(a);
    const bool toolAxisVertical = std::fabs(a.z) == n;
    const bool firstAxisVertical = std::fabs(a.x) == n;
    p.azimuth = toolAxisVertical ? 0.0 : DirectionOrZero(-zNorth, -zEast);
    p.refAngle = firstAxisVertical ? 0.0 : DirectionOrZero(xNorth, xEast);
    return p;
}

CARTXYZ CKestrin::HorizontalizarGyros(CARTXYZ g, CARTXYZ a) const {
    const double n = Vnorma(a);
    const double uz = a.z / n;
    // Already level, or no accelerometer reading to level by.
    if (!(std::fabs(uz) < 1.0))
        return g;

    // The x and y gyros give the rate across the tool axis; the rate along it
    // has the size that completes the earth rate, with the sign whose implied
    // latitude lies nearer the site's.
    double gz = 0.0;
    if (std::sqrt(g.x * g.x + g.y * g.y) < kEarthRate) {
        gz = std::sqrt(std::max(0.0, kEarthRateSquared - g.x * g.x - g.y * g.y));
        const double s = g.x * a.x + g.y * a.y;
        const double lat1 = ClampedAcos((s - gz * a.z) / n / kEarthRate) * 180.0 / kPi - 90.0;
        const double lat2 = ClampedAcos((s + gz * a.z) / n / kEarthRate) * 180.0 / kPi - 90.0;
        if (std::fabs(lat2 - m_latitude) > std::fabs(lat1 - m_latitude))
            gz = -gz;
    }

    const double tilt = ClampedAcos(-uz) * kRadToDeg;
    const double delta = VectorAngle(a.x, a.y) + kHalfPi;
    const MATXYZ R = Rotation_To_Matrix(CARTXYZ(std::cos(delta) * tilt, std::sin(delta) * tilt, 0.0), 1.0);
    return MatxVect(R, CARTXYZ(g.x, g.y, gz));
}

CARTXYZ CKestrin::CalcularHER(CARTXYZ g, CARTXYZ a) const {
    return HorizontalizarGyros(g, a);
}

double CKestrin::CalcularDeltaDev() const {
    const int count = std::min(m_difStationCount, kTableSize);
    if (count < 1)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        double q = 0.0;
        const POS_PARAM a = IMUaHOUSINGPOS(CalcularDeviHstf(m_difStations[i].posA.acel, &q));
        const POS_PARAM b = IMUaHOUSINGPOS(CalcularDeviHstf(m_difStations[i].posB.acel, &q));
        sum += std::fabs(a.inclination - b.inclination) * 180.0 / kPi;
    }
    return sum / count;
}
