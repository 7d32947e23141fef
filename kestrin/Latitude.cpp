#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <cmath>

using kestrin::ClampedAcos;
using kestrin::Dot;
using kestrin::kEarthRate;
using kestrin::kRadToDeg;

bool CKestrin::InferirLatitud(ESTACIONin a, ESTACIONin b, double* latitude1, double* latitude2) const {
    if (std::fabs(b.indexAngle - a.indexAngle - 180.0) > 5.0)
        return false;

    const CARTXYZ u = kestrin::Unit(a.acel);

    // Half a turn of the module reverses the earth rate across its axis, so half the difference of the two
    // positions is that part of the earth rate, free of any bias common to both.
    double x = (a.gyro.x - b.gyro.x) * 0.5 / kEarthRate;
    double y = ((a.gyro.y - b.gyro.y) * 0.5 / kEarthRate - m_gyroAxisDot * x) / m_gyroAxisScale;
    double z = 0.0;
    const double s = x * x + y * y;
    if (s < 1.0) {
        z = std::sqrt(1.0 - x * x - y * y);
    } else {
        x /= std::sqrt(s);
        y /= std::sqrt(s);
    }

    // The along-axis component is known only up to its sign: one candidate for each.
    double candidate[2];
    for (int i = 0; i < 2; ++i) {
        const CARTXYZ r = MatxVect(m_gyroFrameInverse, CARTXYZ(x, y, i == 0 ? z : -z));
        candidate[i] = ClampedAcos(Dot(r, u)) * kRadToDeg - 90.0;
    }
    const bool swap = candidate[1] < candidate[0];
    if (latitude1 != nullptr)
        *latitude1 = swap ? candidate[1] : candidate[0];
    if (latitude2 != nullptr)
        *latitude2 = swap ? candidate[0] : candidate[1];
    return true;
}
