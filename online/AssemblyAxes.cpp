/*
 * Finds two tilts, the module's and the housing's, from how inclination swings with tool face over
 * four orientations. Evaluate screens eight acquisitions, converts them to four position records
 * and hands them to Solve. Solve fits the module first, writes that result into the caller's
 * CKestrin object and passes the positions through it to fit the housing, so the two stages cannot
 * be swapped. Each stage tests the fit on all four orientations, then solves exactly from the
 * subset with the largest determinant.
 */
#include "online/AssemblyAxes.h"

#include <cmath>
#include <cstdio>

namespace assembly_axes {
namespace {

constexpr double kPi = kestrin::kPi;
// The fit limits are sums over four orientations in degrees, so 0.1 allows a mean miss of 0.025.
// The determinant limit has no unit.
constexpr double kFitLimitModule = 0.1;
constexpr double kFitLimitHousing = 0.4;
constexpr double kDeterminantLimit = 0.05;

double Degrees(double radians) {
    return radians * 180.0 / kPi;
}

using Vec4 = std::array<double, 4>;

double Dot(const Vec4& a, const Vec4& b) {
    double s = 0.0;
    for (size_t k = 0; k < 4; ++k)
        s += a[k] * b[k];
    return s;
}

// Sum of the absolute residuals of the least-squares fit of d on the basis.
// A basis vector that adds nothing (all tool faces alike) is left out, so that
// the fit stays finite and the pair or triple test names the real fault.
template <size_t N> double FitResidual(std::array<Vec4, N> basis, const Vec4& d) {
    // Gram-Schmidt: each vector loses its part along the directions already kept and is scaled to
    // length 1, so the fit below is a plain sum of projections.
    std::array<Vec4, N> ortho{};
    std::array<bool, N> used{};
    for (size_t i = 0; i < N; ++i) {
        Vec4 v = basis[i];
        for (size_t j = 0; j < i; ++j) {
            if (!used[j])
                continue;
            const double p = Dot(v, ortho[j]);
            for (size_t k = 0; k < 4; ++k)
                v[k] -= p * ortho[j][k];
        }
        const double norm = std::sqrt(Dot(v, v));
        if (norm > 1e-9) {
            for (size_t k = 0; k < 4; ++k)
                ortho[i][k] = v[k] / norm;
            used[i] = true;
        }
    }
    Vec4 fit{};
    for (size_t i = 0; i < N; ++i) {
        if (!used[i])
            continue;
        const double p = Dot(d, ortho[i]);
        for (size_t k = 0; k < 4; ++k)
            fit[k] += p * ortho[i][k];
    }
    double sum = 0.0;
    for (size_t k = 0; k < 4; ++k)
        sum += std::fabs(d[k] - fit[k]);
    return sum;
}

// Direction of (x, y) measured from y toward x, degrees in [0, 360).
double Direction(double x, double y) {
    // Callers pass the sine coefficient as x and the cosine coefficient as y, hence the swapped
    // atan2: (1, 0) gives 90, (0, -1) gives 180 and (-1, 1) gives 315. This branch also gives (0,
    // 0) a fixed 90.
    if (y == 0.0)
        return x >= 0.0 ? 90.0 : 270.0;
    double a = Degrees(std::atan2(x, y));
    if (a < 0.0)
        a += 360.0;
    return a;
}

Solution Failed(int error) {
    Solution s;
    s.error = error;
    char text[16];
    std::snprintf(text, sizeof text, "Error %d", error);
    s.text = text;
    return s;
}

} // namespace

Solution Solve(CKestrin& kestrin, const std::array<PositionRecord, 4>& positions) {
    // Inclination at Pos0 less that at Pos180 swings with twice the module's
    // tilt as the high-side tool face goes round.
    Vec4 s{}, c{}, d{};
    // The model is d = x sin h + y cos h, with h the high-side tool face at Pos0. As d is in
    // degrees, x and y come out in degrees too.
    for (size_t k = 0; k < 4; ++k) {
        const double h = positions[k][2];
        s[k] = std::sin(h);
        c[k] = std::cos(h);
        d[k] = Degrees(positions[k][0] - positions[k][4]);
    }
    // Every limit is written as "within it", so that NaN fails it.
    if (!(FitResidual<2>({s, c}, d) <= kFitLimitModule))
        return Failed(1);

    double best = -1.0;
    size_t bi = 0, bj = 1;
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) {
            // Equals |sin(hi - hj)|: 1 for tool faces 90 degrees apart, 0 for equal or opposite
            // ones. The limit of 0.05 refuses pairs within about 2.9 degrees of those.
            const double det = std::fabs(s[i] * c[j] - c[i] * s[j]);
            if (det > best) {
                best = det;
                bi = i;
                bj = j;
            }
        }
    if (!(best >= kDeterminantLimit))
        return Failed(2);
    // Cramer's rule needs the signed determinant, not best. With tool faces 90 and 0 degrees and
    // differences 0.6 and 0.8, x is 0.6 and y is 0.8: a swing of 1.0, so a tilt of 0.5.
    const double det = s[bi] * c[bj] - c[bi] * s[bj];
    const double x = (d[bi] * c[bj] - d[bj] * c[bi]) / det;
    const double y = (s[bi] * d[bj] - s[bj] * d[bi]) / det;

    Solution out;
    out.sensor = {std::sqrt(x * x + y * y) / 2.0, Direction(x, y)};
    char text[96];
    std::snprintf(text, sizeof text, "%0.2f ; %0.2f", out.sensor[0], out.sensor[1]);
    out.text = text;

    // Kept for the fail lambda: after the next call each error exit must go through it, or the
    // object would keep the new misalignment. Errors 1 and 2 return before anything is changed.
    const double oldAngle = kestrin.m_imuHousingAngle;
    const double oldDirection = kestrin.m_imuHousingAxisAngle;
    kestrin.SetIMU2HOUSING(out.sensor[0], out.sensor[1]);

    // With the module's tilt taken out, what still swings is the housing's.
    Vec4 sh{}, ch{}, one{1.0, 1.0, 1.0, 1.0}, dh{};
    // Must follow SetIMU2HOUSING. This stage uses the Pos0 inclination itself, not a difference,
    // so the housing angle is not halved later.
    for (size_t k = 0; k < 4; ++k) {
        const POS_PARAM p{positions[k][0], positions[k][1], positions[k][2], positions[k][3]};
        const POS_PARAM h = kestrin.IMUaHOUSINGPOS(p);
        dh[k] = Degrees(h.inclination);
        sh[k] = std::sin(h.toolFace);
        ch[k] = std::cos(h.toolFace);
    }
    const auto fail = [&](int error) {
        kestrin.SetIMU2HOUSING(oldAngle, oldDirection);
        return Failed(error);
    };
    // The column of ones takes up the inclination common to all orientations. Four points and
    // three unknowns leave one degree of freedom for this test.
    if (!(FitResidual<3>({sh, ch, one}, dh) <= kFitLimitHousing))
        return fail(3);

    best = -1.0;
    MATXYZ chosen{};
    std::array<double, 3> rhs{};
    const size_t triples[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (const auto& t : triples) {
        const MATXYZ m{sh[t[0]], ch[t[0]], 1.0, sh[t[1]], ch[t[1]], 1.0, sh[t[2]], ch[t[2]], 1.0};
        // Tool faces of 0, 90 and 180 degrees give 2; two equal faces in a triple give 0.
        const double det3 = std::fabs(MatDet(m));
        if (det3 > best) {
            best = det3;
            chosen = m;
            rhs = {dh[t[0]], dh[t[1]], dh[t[2]]};
        }
    }
    if (!(best >= kDeterminantLimit))
        return fail(4);
    const MATXYZ inv = MatInv(chosen);
    const double xh = inv.m00 * rhs[0] + inv.m01 * rhs[1] + inv.m02 * rhs[2];
    const double yh = inv.m10 * rhs[0] + inv.m11 * rhs[1] + inv.m12 * rhs[2];
    out.housing = {std::sqrt(xh * xh + yh * yh), Direction(xh, yh)};
    std::snprintf(text, sizeof text, " H %0.2f - %0.2f", out.housing[0], out.housing[1]);
    out.text += text;
    return out;
}

Evaluation Evaluate(CKestrin& kestrin, const std::array<AssemblyRecord, 8>& records) {
    Evaluation e;
    for (const AssemblyRecord& r : records)
        for (size_t i = 5; i < 8; ++i)
            if (!(r[i] <= kNoiseLimit)) {
                e.status = "Error - Too much Acel Noise";
                return e;
            }
    // The turn is a plain difference without wrap-around: 3 to 184 is 181 and passes, 350 to 170
    // is -180 and fails.
    for (size_t k = 0; k < 4; ++k)
        if (!(std::fabs(records[2 * k + 1][4] - records[2 * k][4] - 180.0) <= kTurnLimit)) {
            e.status = "Error - Turn Pos Failed";
            return e;
        }
    std::array<PositionRecord, 4> positions{};
    for (size_t i = 0; i < 8; ++i) {
        const AssemblyRecord& r = records[i];
        const double t = r[3];
        const CARTXYZ g = kestrin.CalibrarAcel(CARTXYZ(r[0], r[1], r[2]), CARTXYZ(t, t, t));
        double q = 0.0;
        const POS_PARAM p = kestrin.CalcularDeviHstf(g, &q);
        if (!(q >= kGravityQualityLimit)) {
            e.status = "Error - Acel QC Failed";
            return e;
        }
        // Record 5, for example, fills the second half of orientation 2, from offset 4.
        const size_t at = 4 * (i % 2);
        positions[i / 2][at + 0] = p.inclination;
        positions[i / 2][at + 1] = p.azimuth;
        positions[i / 2][at + 2] = p.toolFace;
        positions[i / 2][at + 3] = p.refAngle;
    }
    e.solution = Solve(kestrin, positions);
    // The text is taken on success and failure alike; ok tells them apart.
    e.status = e.solution.text;
    e.ok = e.solution.error == 0;
    return e;
}

} // namespace assembly_axes
