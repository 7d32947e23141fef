#pragma once

// Internal constants and helpers of the Kestrin library; not part of its
// public interface and not exported. The angle constants the program shares
// (kPi, kTwoPi, kHalfPi, kRadToDeg, kEarthRate) are in kestrin/Kestrin.h.

#include "kestrin/Kestrin.h"

#include <cmath>

namespace kestrin {

inline constexpr double kThreeHalfPi = 4.7123889803847;

// The calls to the C library that the attitude conversions below make. The
// public functions use these; the station search hands in a memo that gives
// back the very value of an earlier call with the same argument bits (its
// 36,000 hypotheses repeat most arguments), so both give the same results.
struct LibmCalls {
    static void SinCos(double x, double& sine, double& cosine) {
        const double s = std::sin(x);
        const double c = std::cos(x);
        sine = s;
        cosine = c;
    }
    static double Atan(double x) { return std::atan(x); }
    static double Acos(double x) { return std::acos(x); }
    static double Fmod2Pi(double x);
};

// Products of rotation matrices can land a hair outside [-1, 1] (1 + 2e-16
// for a vertical tool); acos would then give NaN.
template <class Calls> inline double ClampedAcosWith(Calls& calls, double v) {
    if (v > 1.0)
        v = 1.0;
    else if (v < -1.0)
        v = -1.0;
    return calls.Acos(v);
}

inline double ClampedAcos(double v) {
    LibmCalls calls;
    return ClampedAcosWith(calls, v);
}

inline double Dot(const CARTXYZ& a, const CARTXYZ& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline CARTXYZ Cross(const CARTXYZ& a, const CARTXYZ& b) {
    return CARTXYZ(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline CARTXYZ Unit(const CARTXYZ& v) {
    const double n = Vnorma(v);
    return CARTXYZ(v.x / n, v.y / n, v.z / n);
}

// Direction of (x, y) like VectorAngle, but 0 where there is none: an
// attitude angle must stay an angle.
template <class Calls> inline double VectorAngleWith(Calls& calls, double x, double y) {
    if (x == 0.0) {
        if (y == 0.0)
            return -1.0;
        return y > 0.0 ? kHalfPi : kThreeHalfPi;
    }
    double t = calls.Atan(y / x);
    if (x < 0.0)
        t += kPi;
    if (t < 0.0)
        t += kTwoPi;
    return t;
}

template <class Calls> inline double DirectionOrZeroWith(Calls& calls, double x, double y) {
    const double a = VectorAngleWith(calls, x, y);
    return a == -1.0 ? 0.0 : a;
}

inline double DirectionOrZero(double x, double y) {
    const double a = VectorAngle(x, y);
    return a == -1.0 ? 0.0 : a;
}

// The one matrix product of the library. MatxMat and the forcing search's
// hot loop both use it, so they give the same values to the last bit, and
// the loop can still inline it.
inline MATXYZ MatProduct(const MATXYZ& a, const MATXYZ& b) {
    MATXYZ r;
    r.m00 = a.m00 * b.m00 + a.m01 * b.m10 + a.m02 * b.m20;
    r.m01 = a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21;
    r.m02 = a.m00 * b.m02 + a.m01 * b.m12 + a.m02 * b.m22;
    r.m10 = a.m10 * b.m00 + a.m11 * b.m10 + a.m12 * b.m20;
    r.m11 = a.m10 * b.m01 + a.m11 * b.m11 + a.m12 * b.m21;
    r.m12 = a.m10 * b.m02 + a.m11 * b.m12 + a.m12 * b.m22;
    r.m20 = a.m20 * b.m00 + a.m21 * b.m10 + a.m22 * b.m20;
    r.m21 = a.m20 * b.m01 + a.m21 * b.m11 + a.m22 * b.m21;
    r.m22 = a.m20 * b.m02 + a.m21 * b.m12 + a.m22 * b.m22;
    return r;
}

// Every angle the library hands out lies in [0, 2*pi). Shifts and sums can
// leave an angle more than one turn away, and a tool face above 2*pi would
// then read as "not given", so the reduction is a full modulo.
template <class Calls> inline double WrapTwoPiWith(Calls& calls, double angle) {
    double r = calls.Fmod2Pi(angle);
    if (r < 0.0)
        r += kTwoPi;
    // -1e-17 + 2*pi rounds up to 2*pi itself.
    if (r >= kTwoPi)
        r = 0.0;
    return r;
}

inline double LibmCalls::Fmod2Pi(double x) {
    return std::fmod(x, kTwoPi);
}

inline double WrapTwoPi(double angle) {
    LibmCalls calls;
    return WrapTwoPiWith(calls, angle);
}

// Plain components for the attitude conversions' inner steps: CARTXYZ's
// members are the library's exported out-of-line functions, which a hot loop
// in another file cannot inline. The arithmetic is CARTXYZ's, step for step.
struct Triple {
    double x, y, z;
};

inline Triple CrossTriple(const Triple& a, const Triple& b) {
    return Triple{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// What an attitude's inclination and azimuth fix of its matrix: the tool
// axis t, the high side h and their cross product. Attitudes that differ only
// in their tool face share them.
struct AttitudeAxes {
    double inclination;
    double azimuth;
    Triple t, h, r;
};

template <class Calls> inline AttitudeAxes AxesOf(Calls& calls, double I, double A) {
    AttitudeAxes axes{I, A, {}, {}, {}};
    // A vertical tool's matrix comes from refAngle alone.
    if (I == 0.0 || I == kPi)
        return axes;
    double sinIRaw, cosI, sinA, cosA;
    calls.SinCos(I, sinIRaw, cosI);
    calls.SinCos(A, sinA, cosA);
    const double sinI = std::fabs(sinIRaw);
    axes.t = Triple{sinI * cosA, sinI * sinA, cosI};
    axes.h = Triple{cosA * cosI, sinA * cosI, -sinIRaw};
    if (I == kHalfPi)
        axes.h = Triple{0.0, 0.0, -1.0};
    axes.r = CrossTriple(axes.t, axes.h);
    return axes;
}

// Whether the matrix of an attitude with these axes and tool face reads its
// refAngle: a vertical tool, or a tool face that is not given.
inline bool ReadsRefAngle(const AttitudeAxes& axes, double T) {
    return axes.inclination == 0.0 || axes.inclination == kPi || !(T <= kTwoPi);
}

template <class Calls>
inline MATXYZ MatrixOnAxes(Calls& calls, const AttitudeAxes& axes, double T, double F) {
    const double I = axes.inclination;
    const double A = axes.azimuth;
    if (I == 0.0) {
        return MATXYZ{std::cos(F), std::sin(F), 0.0, std::sin(F), -std::cos(F), 0.0, 0.0, 0.0, -1.0};
    }
    if (I == kPi) {
        return MATXYZ{std::cos(F), -std::sin(F), 0.0, std::sin(F), std::cos(F), 0.0, 0.0, 0.0, 1.0};
    }
    const Triple& t = axes.t;
    const Triple& h = axes.h;
    const Triple& r = axes.r;

    Triple c0;
    if (T <= kTwoPi) {
        double sinT, cosT;
        calls.SinCos(T, sinT, cosT);
        c0 = Triple{h.x * cosT + r.x * sinT, h.y * cosT + r.y * sinT, h.z * cosT + r.z * sinT};
    } else {
        const double tanF = std::tan(F);
        const double tp =
            std::atan(std::cos(I) * (tanF * std::cos(A) - std::sin(A)) / (std::cos(A) + tanF * std::sin(A)));
        const double cosP = std::cos(tp);
        const double sinP = std::sin(tp);
        const Triple c0p{h.x * cosP + r.x * sinP, h.y * cosP + r.y * sinP, h.z * cosP + r.z * sinP};
        // The derived face points either along refAngle or half a turn away;
        // compare around the circle so that a direction just below 2*pi
        // still counts as close to a refAngle just above 0.
        double diff = std::fabs(VectorAngle(c0p.x, c0p.y) - F);
        if (diff > kPi)
            diff = kTwoPi - diff;
        c0 = diff <= kHalfPi ? c0p : Triple{c0p.x * -1.0, c0p.y * -1.0, c0p.z * -1.0};
    }
    const Triple c1 = CrossTriple(c0, t);
    const Triple c2{t.x * -1.0, t.y * -1.0, t.z * -1.0};
    return MATXYZ{c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z};
}

template <class Calls> inline MATXYZ Param2MatrixWith(Calls& calls, const POS_PARAM& P) {
    return MatrixOnAxes(calls, AxesOf(calls, P.inclination, P.azimuth), P.toolFace, P.refAngle);
}

// The angles of an attitude matrix one by one: inclination and azimuth come
// from its third column alone, the tool face from its third row and refAngle
// from its first column.
template <class Calls>
inline void TiltOf(Calls& calls, const MATXYZ& M, double& inclination, double& azimuth) {
    inclination = ClampedAcosWith(calls, -M.m22);
    azimuth = std::fabs(M.m22) == 1.0 ? 0.0 : DirectionOrZeroWith(calls, -M.m02, -M.m12);
}

template <class Calls> inline double ToolFaceOf(Calls& calls, const MATXYZ& M) {
    return std::fabs(M.m22) == 1.0 ? 0.0 : DirectionOrZeroWith(calls, -M.m20, -M.m21);
}

template <class Calls> inline double RefAngleOf(Calls& calls, const MATXYZ& M) {
    return std::fabs(M.m20) == 1.0 ? 0.0 : DirectionOrZeroWith(calls, M.m00, M.m10);
}

template <class Calls> inline POS_PARAM Matrix2ParamWith(Calls& calls, const MATXYZ& M) {
    POS_PARAM p;
    TiltOf(calls, M, p.inclination, p.azimuth);
    p.toolFace = ToolFaceOf(calls, M);
    p.refAngle = RefAngleOf(calls, M);
    return p;
}

template <class Calls> inline POS_PARAM ShiftToolFaceWith(Calls& calls, POS_PARAM p, double degrees) {
    const double shift = degrees / 180.0 * kPi;
    p.toolFace = WrapTwoPiWith(calls, p.toolFace - shift);
    // A tool exactly on the vertical has its turn about its own axis in
    // refAngle alone (tool face and azimuth add up there), so the shift must
    // turn refAngle too, or a rotor turn at a vertical stop is lost.
    if (p.inclination == 0.0)
        p.refAngle = WrapTwoPiWith(calls, p.refAngle - shift);
    return Matrix2ParamWith(calls, Param2MatrixWith(calls, p));
}

inline POS_PARAM ShiftToolFace(POS_PARAM p, double degrees) {
    LibmCalls calls;
    return ShiftToolFaceWith(calls, p, degrees);
}

} // namespace kestrin
