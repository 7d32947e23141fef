#pragma once

// Internal constants and helpers of the Kestrin library; not part of its
// public interface and not exported. The angle constants the program shares
// (kPi, kTwoPi, kHalfPi, kRadToDeg, kEarthRate) are in kestrin/Kestrin.h.

#include "kestrin/Kestrin.h"

#include <cmath>

namespace kestrin {

inline constexpr double kThreeHalfPi = 4.7123889803847;

// Products of rotation matrices can land a hair outside [-1, 1] (1 + 2e-16
// for a vertical tool); acos would then give NaN.
inline double ClampedAcos(double v) {
    if (v > 1.0)
        v = 1.0;
    else if (v < -1.0)
        v = -1.0;
    return std::acos(v);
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
inline double WrapTwoPi(double angle) {
    double r = std::fmod(angle, kTwoPi);
    if (r < 0.0)
        r += kTwoPi;
    // -1e-17 + 2*pi rounds up to 2*pi itself.
    if (r >= kTwoPi)
        r = 0.0;
    return r;
}

// Re-references an attitude's tool face: turns it back by degrees, wraps it
// and normalises the attitude through its matrix, so inclination, azimuth
// and refAngle come back in their canonical ranges too.
inline POS_PARAM ShiftToolFace(POS_PARAM p, double degrees) {
    const double shift = degrees / 180.0 * kPi;
    p.toolFace = WrapTwoPi(p.toolFace - shift);
    // A tool exactly on the vertical has its turn about its own axis in
    // refAngle alone (tool face and azimuth add up there), so the shift must
    // turn refAngle too, or a rotor turn at a vertical stop is lost.
    if (p.inclination == 0.0)
        p.refAngle = WrapTwoPi(p.refAngle - shift);
    return Matrix2Param(Param2Matrix(p));
}

} // namespace kestrin
