#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <cmath>

using kestrin::Cross;
using kestrin::Dot;
using kestrin::Unit;

namespace {

// The offset, gain and gravity tables share one look-up: each row carries a
// temperature per axis and a run of values that belongs to that axis, and an
// axis's values are interpolated in that axis's temperature alone.
//
// An accessor describes one row type: Temperature(row, k) and Value(row, j),
// with the values of axis k at indexes [Begin(k), Begin(k + 1)).
struct CartRows {
    static constexpr int kValues = 3;
    static int Begin(int k) { return k; }
    static double Temperature(const CARTyTEMP& r, int k) { return Component(r.temperature, k); }
    static double Value(const CARTyTEMP& r, int j) { return Component(r.value, j); }
    static double Component(const CARTXYZ& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
};

struct GravityRows {
    static constexpr int kValues = 14;
    // x gyro coef 0..3, y gyro 4..7, z gyro 8..13.
    static int Begin(int k) { return k == 0 ? 0 : (k == 1 ? 4 : (k == 2 ? 8 : 14)); }
    static double Temperature(const GravParam& r, int k) { return CartRows::Component(r.temperature, k); }
    static double Value(const GravParam& r, int j) { return r.coef[j]; }
};

// Piecewise linear in temperature, held at the end rows. The tables come
// from calibration files, so a null table or a count below one means "no
// table" and out writes fallback instead of reading anything.
template <typename Access, typename Row>
void Interpolate(const Row* rows, int count, const CARTXYZ& query, double fallback, double* out) {
    if (rows == nullptr || count < 1) {
        for (int j = 0; j < Access::kValues; ++j)
            out[j] = fallback;
        return;
    }
    const Row& last = rows[count - 1];
    for (int j = 0; j < Access::kValues; ++j)
        out[j] = Access::Value(last, j);
    if (count < 2)
        return;

    const double t[3] = {query.x, query.y, query.z};
    bool settled[3] = {false, false, false};
    int open = 3;
    for (int i = 0; i < count && open > 0; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (settled[k] || !(t[k] <= Access::Temperature(rows[i], k)))
                continue;
            settled[k] = true;
            --open;
            for (int j = Access::Begin(k); j < Access::Begin(k + 1); ++j) {
                if (i == 0) {
                    out[j] = Access::Value(rows[0], j);
                    continue;
                }
                // The row before did not settle this axis, so its temperature
                // lies strictly below t[k] <= this row's: no zero divisor.
                const double t0 = Access::Temperature(rows[i - 1], k);
                const double t1 = Access::Temperature(rows[i], k);
                const double v0 = Access::Value(rows[i - 1], j);
                const double v1 = Access::Value(rows[i], j);
                out[j] = (v1 - v0) * (t[k] - t0) / (t1 - t0) + v0;
            }
        }
    }
}

CARTyTEMP LookUp(const CARTyTEMP* rows, int count, const CARTXYZ& temperature, double fallback) {
    double v[3];
    Interpolate<CartRows>(rows, count, temperature, fallback, v);
    CARTyTEMP r;
    r.value = CARTXYZ(v[0], v[1], v[2]);
    r.temperature = temperature;
    return r;
}

CARTXYZ MeanValue(const CARTyTEMP* rows, int count) {
    if (rows == nullptr || count < 1)
        return CARTXYZ(1.0, 1.0, 1.0);
    CARTXYZ sum;
    for (int i = 0; i < count; ++i)
        sum = sum + rows[i].value;
    return CARTXYZ(sum.x / count, sum.y / count, sum.z / count);
}

CARTXYZ Row(const MATXYZ& m, int i) {
    return i == 0 ? CARTXYZ(m.m00, m.m01, m.m02)
                  : (i == 1 ? CARTXYZ(m.m10, m.m11, m.m12) : CARTXYZ(m.m20, m.m21, m.m22));
}

MATXYZ FromRows(const CARTXYZ& r0, const CARTXYZ& r1, const CARTXYZ& r2) {
    return MATXYZ{r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z};
}

} // namespace

CARTyTEMP CKestrin::GetAcelOffset(CARTXYZ temperature) const {
    return LookUp(m_acelOffsetTable, m_acelOffsetCount, temperature, 0.0);
}

CARTyTEMP CKestrin::GetAcelGain(CARTXYZ temperature) const {
    return LookUp(m_acelGainTable, m_acelGainCount, temperature, 1.0);
}

Acel_ACAL CKestrin::GetAcelCal(CARTXYZ temperature) const {
    Acel_ACAL r;
    r.gain = GetAcelGain(temperature);
    r.offset = GetAcelOffset(temperature);
    return r;
}

CARTyTEMP CKestrin::GetGyroOffset(CARTXYZ temperature) const {
    return LookUp(m_gyroOffsetTable, m_gyroOffsetCount, temperature, 0.0);
}

CARTyTEMP CKestrin::GetGyroGain(CARTXYZ temperature) const {
    return LookUp(m_gyroGainTable, m_gyroGainCount, temperature, 1.0);
}

GravParam CKestrin::GetGyroGravity(CARTXYZ temperature) const {
    GravParam r;
    Interpolate<GravityRows>(m_gyroGravityTable, m_gyroGravityCount, temperature, 0.0, r.coef);
    r.temperature = temperature;
    return r;
}

Gyro_CAL CKestrin::GetGyroCAL(CARTXYZ temperature) const {
    Gyro_CAL r;
    r.gravity = GetGyroGravity(temperature);
    r.gain = GetGyroGain(temperature);
    r.offset = GetGyroOffset(temperature);
    return r;
}

CARTXYZ CKestrin::ACELaMEC(CARTXYZ v) const {
    return MatxVect(m_acelToMech, v);
}

CARTXYZ CKestrin::GYROaMEC(CARTXYZ v) const {
    return MatxVect(m_gyroToMech, v);
}

CARTXYZ CKestrin::MECaGYRO(CARTXYZ v) const {
    return MatxVect(m_mechToGyro, v);
}

double CKestrin::ACELnorma(CARTXYZ v) const {
    return Vnorma(v);
}

CARTXYZ CKestrin::CalibrarAcelSen(CARTXYZ raw, CARTXYZ temperature) const {
    const Acel_ACAL cal = GetAcelCal(temperature);
    const CARTXYZ& g = cal.gain.value;
    const CARTXYZ& o = cal.offset.value;
    return CARTXYZ((raw.x - o.x) * g.x, (raw.y - o.y) * g.y, (raw.z - o.z) * g.z);
}

CARTXYZ CKestrin::CalibrarAcel(CARTXYZ raw, CARTXYZ temperature) const {
    return ACELaMEC(CalibrarAcelSen(raw, temperature));
}

CARTXYZ CKestrin::CalibrarGyroSen(CARTXYZ raw, CARTXYZ acel, CARTXYZ temperature) const {
    const CARTXYZ a = MECaGYRO(acel);
    const Gyro_CAL cal = GetGyroCAL(temperature);
    const double* G = cal.gravity.coef;
    const CARTXYZ& k = cal.gain.value;
    const CARTXYZ& o = cal.offset.value;
    const double x = (raw.x - o.x) * k.x - G[0] * a.x - G[1] * a.y - G[2] * a.z - G[3] * a.x * a.z;
    const double y = (raw.y - o.y) * k.y - G[4] * a.x - G[5] * a.y - G[6] * a.z - G[7] * a.y * a.z;
    const double z = (raw.z - o.z) * k.z;
    return CARTXYZ(x, y, z);
}

CARTXYZ CKestrin::CalibrarGyro(CARTXYZ raw, CARTXYZ acel, CARTXYZ temperature) const {
    return GYROaMEC(CalibrarGyroSen(raw, acel, temperature));
}

void CKestrin::GetAverage_Acel_Gain() {
    m_meanAcelGain = MeanValue(m_acelGainTable, m_acelGainCount);
}

void CKestrin::GetAverage_Gyro_Gain() {
    m_meanGyroGain = MeanValue(m_gyroGainTable, m_gyroGainCount);
}

void CKestrin::CalcularMatrices() {
    // Rows of the inverse are the gyros' sensing axes in the mechanical frame.
    const MATXYZ inverse = MatInv(m_gyroToMech);
    const CARTXYZ g0 = Row(inverse, 0);
    const CARTXYZ g1 = Row(inverse, 1);
    // Only the x and y gyros enter the attitude; the third axis is taken
    // square to both so that the frame below is orthonormal.
    const CARTXYZ g2 = Unit(Cross(g0, g1));
    const CARTXYZ yOrtho = Unit(Cross(g2, g0));

    m_mechToGyro = FromRows(g0, g1, g2);
    m_gyroFrame = FromRows(g0, yOrtho, g2);
    m_gyroAxisDot = Dot(g0, g1);
    m_gyroAxisScale = Dot(yOrtho, g1);
    m_gyroFrameInverse = MatInv(m_gyroFrame);
}
