#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <algorithm>
#include <cmath>

using kestrin::MatProduct;

namespace {

// The converter's full scale is +-2500 deg/h; a reading beyond this bound has
// clipped and its rotation is unknown.
constexpr double kGyroSaturation = 2490.0;

// The forcing search tries every azimuth turn in hundredths of a degree.
constexpr int kForceCandidates = 36000;
constexpr double kForceStepDeg = 100.0;
// Beyond 174.3 degrees (twice its cosine below -1.99) the angle extraction
// turns ill-conditioned, so the search evaluates such turns in full.
constexpr double kHalfTurnTrace = 1.99;
// Turns of a first coarse pass (every degree) give the search a good error
// to beat from the start.
constexpr int kCoarseStride = 100;

bool Saturated(const CARTXYZ& g) {
    return g.x > kGyroSaturation || g.x < -kGyroSaturation || g.y > kGyroSaturation ||
           g.y < -kGyroSaturation || g.z > kGyroSaturation || g.z < -kGyroSaturation;
}

CARTXYZ Negated(const CARTXYZ& v) {
    return CARTXYZ(-v.x, -v.y, -v.z);
}

// The turns about the vertical are the same for every search; building them
// once keeps the search to its matrix products and the angle extraction.
const MATXYZ* VerticalTurns() {
    static const MATXYZ* const turns = [] {
        static MATXYZ table[kForceCandidates];
        for (int i = 0; i < kForceCandidates; ++i)
            table[i] = Rotation_To_Matrix(CARTXYZ(0.0, 0.0, i / kForceStepDeg), 1.0);
        return table;
    }();
    return turns;
}

// Most of the forcing search's turns are far from the answer, and a cheap
// lower bound of their error rules them out without the angle extraction.
// The difference G^-1 * Rz(theta) * A of a turn by theta is linear in
// (cos theta, sin theta, 1), and so are its trace term u and its
// antisymmetric part. For a rotation of angle phi the weighted error is
// |anti| * phi / (2 sin phi) degrees, never below |anti| / sqrt(2 + u)
// (the chord is shorter than the arc). A turn is ruled out only where the
// extraction takes that general form (clear of no rotation and of nearly
// half a turn) and only by a margin far above the rounding of the shortcut,
// so the search still picks exactly the turn that a full evaluation of every
// candidate picks: the first one of smallest error.
class TurnBound {
public:
    TurnBound(const MATXYZ& gyroInverse, const MATXYZ& a, double weight) : m_inverseWeight(1.0 / weight) {
        // Rz = cos * [I2 0; 0 0] + sin * [J 0; 0 0] + [0 0; 0 1].
        const MATXYZ planar = {a.m00, a.m01, a.m02, a.m10, a.m11, a.m12, 0.0, 0.0, 0.0};
        const MATXYZ quarter = {-a.m10, -a.m11, -a.m12, a.m00, a.m01, a.m02, 0.0, 0.0, 0.0};
        const MATXYZ axial = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, a.m20, a.m21, a.m22};
        Terms(MatProduct(gyroInverse, planar), m_cos);
        Terms(MatProduct(gyroInverse, quarter), m_sin);
        Terms(MatProduct(gyroInverse, axial), m_one);
        m_one[0] -= 1.0;
    }

    // True when the turn's error certainly exceeds the threshold, in degrees.
    bool RulesOut(const MATXYZ& turn, double threshold) const {
        const double c = turn.m00;
        const double s = turn.m10;
        const double u = c * m_cos[0] + s * m_sin[0] + m_one[0];
        if (!(u > -kHalfTurnTrace && u < 2.0 - 1e-9))
            return false;
        const double ax = c * m_cos[1] + s * m_sin[1] + m_one[1];
        const double ay = c * m_cos[2] + s * m_sin[2] + m_one[2];
        const double az = c * m_cos[3] + s * m_sin[3] + m_one[3];
        if (!(ax * ax + ay * ay + az * az > 1e-12))
            return false;
        const double azw = az * m_inverseWeight;
        const double anti2 = ax * ax + ay * ay + azw * azw;
        // |anti| / sqrt(2 + u) in degrees above the threshold, squared.
        const double limit = threshold * (1.0 + 1e-9) / kestrin::kRadToDeg;
        return anti2 > 1e-8 && anti2 > limit * limit * (2.0 + u);
    }

private:
    static void Terms(const MATXYZ& d, double* t) {
        t[0] = d.m00 + d.m11 + d.m22;
        t[1] = d.m21 - d.m12;
        t[2] = d.m02 - d.m20;
        t[3] = d.m10 - d.m01;
    }

    double m_inverseWeight;
    double m_cos[4];
    double m_sin[4];
    double m_one[4];
};

} // namespace

double CKestrin::ProcesarMuestra(AGPAR sample, CARTXYZ drift, double interval, MATXYZ* rotation) {
    if (Saturated(sample.gyro)) {
        m_gyroSaturated = true;
        return -1.0;
    }
    const CARTXYZ acel = CalibrarAcel(sample.acel, sample.acelTemp);
    const CARTXYZ gyro = CalibrarGyroSen(sample.gyro, acel, sample.gyroTemp);
    const CARTXYZ w = GYROaMEC(CartResta(gyro, drift));
    if (rotation != nullptr)
        *rotation = Rotation_To_Matrix(w, interval / 3600.0);
    // Each component is scaled as rate times interval, then to hours: the
    // reference computations round in that order.
    const double z = w.z * interval / 3600.0;
    m_accumulatedRotation += z;
    const double x = w.x * interval / 3600.0;
    const double y = w.y * interval / 3600.0;
    return std::sqrt(x * x + y * y + z * z);
}

MATXYZ CKestrin::AplicarMuestra(AGPAR sample, CARTXYZ drift, double interval, MATXYZ attitude,
                                double* angle) {
    MATXYZ r;
    const double result = ProcesarMuestra(sample, drift, interval, &r);
    if (angle != nullptr)
        *angle = result;
    // A clipped sample has no rotation to apply; the live attitude must stay
    // continuous rather than jump, so it is handed back as it was.
    if (result == -1.0)
        return attitude;
    return MatxMat(GiroTierra(interval / 3600.0), MatxMat(attitude, r));
}

MATXYZ CKestrin::GiroTierra(double hours) const {
    return Rotation_To_Matrix(Negated(m_earthRate), hours);
}

POS_PARAM CKestrin::ActualizaTFrelativoPOS(float offset, POS_PARAM attitude) const {
    return kestrin::ShiftToolFace(attitude, static_cast<double>(offset));
}

MATXYZ CKestrin::ActualizaTFrelativo(float offset, MATXYZ attitude) const {
    return Param2Matrix(ActualizaTFrelativoPOS(offset, Matrix2Param(attitude)));
}

bool CKestrin::ForzarAcelerometros(MATXYZ gyroAttitude, MATXYZ acelAttitude, double /*bound*/,
                                   CARTXYZ* correction, MATXYZ* correctionMatrix) const {
    const MATXYZ* turns = VerticalTurns();
    const MATXYZ gyroInverse = MatInv(gyroAttitude);
    const double weight = m_forceAcelWeight;
    // The difference seen on the instrument's own axes: a disagreement about
    // the tool axis weighs less than one in inclination.
    const auto error = [&](int i) {
        const CARTXYZ r = MRot_to_W(1.0, MatProduct(gyroInverse, MatProduct(turns[i], acelAttitude)));
        const double axial = r.z / weight;
        return std::sqrt(r.x * r.x + r.y * r.y + axial * axial);
    };

    // Only a turn of the smallest error matters, and the coarse pass's best is
    // never below it: a turn shown to exceed that cannot be the answer.
    double reach = 180.0;
    for (int i = 0; i < kForceCandidates; i += kCoarseStride) {
        const double e = error(i);
        if (e < reach)
            reach = e;
    }
    const TurnBound bound(gyroInverse, acelAttitude, weight);
    int best = -1;
    double bestError = 180.0;
    for (int i = 0; i < kForceCandidates; ++i) {
        if (bound.RulesOut(turns[i], std::min(bestError, reach)))
            continue;
        const double e = error(i);
        if (e < bestError) {
            bestError = e;
            best = i;
        }
    }
    const CARTXYZ v =
        best < 0 ? CARTXYZ(0.0, 0.0, 0.0) : MM2W(gyroAttitude, MatProduct(turns[best], acelAttitude));
    if (correction != nullptr)
        *correction = v;
    if (correctionMatrix != nullptr)
        *correctionMatrix = Rotation_To_Matrix(v, 1.0);
    return true;
}
