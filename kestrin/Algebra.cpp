/*
 * Does the vector, 3x3 matrix and rotation arithmetic that the calibration and correction code
 * builds on. The free functions work only on their arguments, so they can be called in any order.
 * Rotations travel in two forms: a matrix, or a vector whose direction is the axis and whose
 * length is an angle in degrees (per unit of time when a dt is given). Rotation_To_Matrix goes
 * from vector to matrix, and MRot_to_W goes back, also serving the two attitude differences at the
 * end. The least squares fits sum their rows into normal equations and pass these to the small
 * elimination solvers.
 */
#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <cmath>
#include <utility>

using kestrin::ClampedAcos;
using kestrin::kPi;

// ---------------------------------------------------------------------------
// Value records
// ---------------------------------------------------------------------------

CARTXYZ::CARTXYZ(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

CARTXYZ CARTXYZ::operator+(const CARTXYZ& other) const {
    return CARTXYZ(x + other.x, y + other.y, z + other.z);
}

CARTXYZ& CARTXYZ::operator=(const CARTXYZ& other) = default;

Axis::Axis() : x(0.0), y(0.0), z(1.0), ang1(0.0), ang2(0.0) {}

Axis& Axis::operator=(const Axis& other) = default;

// Scales the vector in place. It needs a nonzero length, since a zero vector divides 0 by 0 and
// leaves NaN in all three components.
void Axis::Normalizar() {
    const double n = std::sqrt(x * x + y * y + z * z);
    x /= n;
    y /= n;
    z /= n;
}

// Sets ang1 to the tilt from +z and ang2 to the direction of the x, y part, both in degrees. The
// stored vector is normalized on the way, so x, y and z may change too. For example, (0, 0, -2)
// becomes (0, 0, -1) with angles 180 and 0.
void Axis::EjeaAngulo() {
    Normalizar();
    // On the z axis x and y hold no direction, so ang2 is fixed at 0 by convention.
    if (z == 1.0) {
        ang1 = 0.0;
        ang2 = 0.0;
    } else if (z == -1.0) {
        ang1 = 180.0;
        ang2 = 0.0;
    } else {
        ang1 = ClampedAcos(z) * 180.0 / kPi;
        ang2 = VectorAngle(x, y) * 180.0 / kPi;
    }
}

// Inverse of EjeaAngulo. The result has unit length by construction, so no Normalizar is needed:
// ang1 = 90 with ang2 = 90 gives +y, to rounding.
void Axis::AnguloaEje() {
    const double a1 = ang1 / 180.0 * kPi;
    const double a2 = kPi * (ang2 / 180.0);
    x = std::cos(a2) * std::sin(a1);
    y = std::sin(a2) * std::sin(a1);
    z = std::cos(a1);
}

EEAxis::EEAxis() : Axis(), id(0), aux(1) {}

EEAxis& EEAxis::operator=(const EEAxis& other) = default;

// ---------------------------------------------------------------------------
// Vectors and matrices
// ---------------------------------------------------------------------------

namespace {

CARTXYZ Scaled(const CARTXYZ& v, double f) {
    return CARTXYZ(v.x * f, v.y * f, v.z * f);
}

} // namespace

MATXYZ MatrizUnitaria() {
    return MATXYZ{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
}

void IgualarMatrices(MATXYZ source, MATXYZ* destination) {
    *destination = source;
}

double MatDet(MATXYZ M) {
    return M.m00 * M.m11 * M.m22 + M.m01 * M.m12 * M.m20 + M.m02 * M.m10 * M.m21 - M.m02 * M.m11 * M.m20 -
           M.m01 * M.m10 * M.m22 - M.m00 * M.m12 * M.m21;
}

// Cofactors over the determinant, a full inverse rather than a transpose, so the rows need not be
// orthonormal. The determinant must not be zero; nothing here tests for it.
MATXYZ MatInv(MATXYZ M) {
    const double det = MatDet(M);
    MATXYZ r;
    r.m00 = (M.m11 * M.m22 - M.m12 * M.m21) / det;
    r.m01 = (M.m02 * M.m21 - M.m01 * M.m22) / det;
    r.m02 = (M.m01 * M.m12 - M.m02 * M.m11) / det;
    r.m10 = (M.m12 * M.m20 - M.m10 * M.m22) / det;
    r.m11 = (M.m00 * M.m22 - M.m02 * M.m20) / det;
    r.m12 = (M.m02 * M.m10 - M.m00 * M.m12) / det;
    r.m20 = (M.m10 * M.m21 - M.m11 * M.m20) / det;
    r.m21 = (M.m01 * M.m20 - M.m00 * M.m21) / det;
    r.m22 = (M.m00 * M.m11 - M.m01 * M.m10) / det;
    return r;
}

MATXYZ MatTrasp(MATXYZ M) {
    return MATXYZ{M.m00, M.m10, M.m20, M.m01, M.m11, M.m21, M.m02, M.m12, M.m22};
}

MATXYZ MatxMat(MATXYZ A, MATXYZ B) {
    return kestrin::MatProduct(A, B);
}

CARTXYZ MatxVect(MATXYZ M, CARTXYZ v) {
    return CARTXYZ(M.m00 * v.x + M.m01 * v.y + M.m02 * v.z, M.m10 * v.x + M.m11 * v.y + M.m12 * v.z,
                   M.m20 * v.x + M.m21 * v.y + M.m22 * v.z);
}

CARTXYZ CartResta(CARTXYZ a, CARTXYZ b) {
    return CARTXYZ(a.x - b.x, a.y - b.y, a.z - b.z);
}

CARTXYZ CartPromedio(CARTXYZ a, CARTXYZ b) {
    return CARTXYZ((a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5);
}

double Vnorma(CARTXYZ v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

CARTNEP VCARTinvertir(CARTNEP v) {
    return CARTNEP{-v.n, -v.e, -v.p};
}

CARTXYZ NEP2VECT(CARTNEP v) {
    return CARTXYZ(v.n, v.e, v.p);
}

// ---------------------------------------------------------------------------
// Angles and attitudes
// ---------------------------------------------------------------------------

double VectorAngle(double x, double y) {
    kestrin::LibmCalls calls;
    return kestrin::VectorAngleWith(calls, x, y);
}

MATXYZ Param2Matrix(POS_PARAM P) {
    kestrin::LibmCalls calls;
    return kestrin::Param2MatrixWith(calls, P);
}

POS_PARAM Matrix2Param(MATXYZ M) {
    kestrin::LibmCalls calls;
    return kestrin::Matrix2ParamWith(calls, M);
}

// ---------------------------------------------------------------------------
// Linear systems and fits
// ---------------------------------------------------------------------------

void solve_3x3(double A[3][3], double b[3], double x[3]) {
    // Works on an augmented copy, with the right side as column 3, so the caller's A and b stay
    // unchanged.
    double a[3][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            a[i][j] = A[i][j];
        a[i][3] = b[i];
    }
    // Two passes are enough, as the last column has nothing below its diagonal. Taking the largest
    // entry as pivot keeps every factor f at magnitude 1 or less and avoids dividing by a zero
    // that a row swap can cure.
    for (int k = 0; k < 2; ++k) {
        int pivot = k;
        for (int i = k + 1; i < 3; ++i) {
            if (std::fabs(a[i][k]) > std::fabs(a[pivot][k]))
                pivot = i;
        }
        if (pivot != k) {
            for (int j = 0; j < 4; ++j)
                std::swap(a[k][j], a[pivot][j]);
        }
        for (int i = k + 1; i < 3; ++i) {
            const double f = a[i][k] / a[k][k];
            for (int j = k; j < 4; ++j)
                a[i][j] -= f * a[k][j];
        }
    }
    // Back substitution runs upwards because row i needs the x[j] of the rows below it.
    for (int i = 2; i >= 0; --i) {
        double s = a[i][3];
        for (int j = i + 1; j < 3; ++j)
            s -= a[i][j] * x[j];
        x[i] = s / a[i][i];
    }
}

void solve_2x2(double A[2][2], double b[2], double x[2]) {
    double a00 = A[0][0], a01 = A[0][1], b0 = b[0];
    double a10 = A[1][0], a11 = A[1][1], b1 = b[1];
    // The row swap must carry the right side along. With A = {{0, 2}, {4, 2}} and b = {6, 10} the
    // rows change places, then x[1] = 6 / 2 = 3 and x[0] = (10 - 3 * 2) / 4 = 1.
    if (std::fabs(a00) < std::fabs(a10)) {
        std::swap(a00, a10);
        std::swap(a01, a11);
        std::swap(b0, b1);
    }
    // After the swap a00 is zero only if the whole first column is, and then there is nothing to
    // eliminate.
    if (a00 != 0.0) {
        const double f = a10 / a00;
        a11 -= f * a01;
        b1 -= f * b0;
    }
    x[1] = b1 / a11;
    x[0] = (b0 - x[1] * a01) / a00;
}

// Each row is four doubles, three factors and then the target, so rows must hold 4 * n values. The
// model has no constant term of its own; a caller gets one by setting a factor to 1 in every row.
void least_squares_fit3(double* rows, int n, double coef[3]) {
    if (n <= 0 || rows == nullptr) {
        // No rows, no fit: report zero coefficients rather than 0/0.
        coef[0] = coef[1] = coef[2] = 0.0;
        return;
    }
    double N[3][3] = {};
    double v[3] = {};
    for (int k = 0; k < n; ++k) {
        const double* row = rows + 4 * k;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                N[i][j] += row[i] * row[j];
            v[i] += row[i] * row[3];
        }
    }
    solve_3x3(N, v, coef);
}

// Same method with three doubles per row. Rows {1, 0, 2}, {0, 1, 3}, {1, 1, 5} give N = {{2, 1},
// {1, 2}} and v = {7, 8}, hence coefficients 2 and 3.
void least_squares_fit2(double* rows, int n, double coef[2]) {
    if (n <= 0 || rows == nullptr) {
        coef[0] = coef[1] = 0.0;
        return;
    }
    double N[2][2] = {};
    double v[2] = {};
    for (int k = 0; k < n; ++k) {
        const double* row = rows + 3 * k;
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j)
                N[i][j] += row[i] * row[j];
            v[i] += row[i] * row[2];
        }
    }
    solve_2x2(N, v, coef);
}

// ---------------------------------------------------------------------------
// Rotations and rates
// ---------------------------------------------------------------------------

MATXYZ Rot2Mat(double angle, CARTXYZ axis) {
    // The axis may have any length except zero, because only its direction is used; the angle is
    // in degrees. A positive angle about +z turns x towards y: at 90 degrees m10 is 1 and m01 is
    // -1.
    const double n = Vnorma(axis);
    const double kx = axis.x / n;
    const double ky = axis.y / n;
    const double kz = axis.z / n;
    const double th = angle * kPi / 180.0;
    const double c = std::cos(th);
    const double s = std::sin(th);
    const double v = 1.0 - c;
    MATXYZ m;
    m.m00 = kx * kx + (ky * ky + kz * kz) * c;
    m.m01 = v * kx * ky - s * kz;
    m.m02 = v * kx * kz + s * ky;
    m.m10 = v * kx * ky + s * kz;
    m.m11 = ky * ky + (kx * kx + kz * kz) * c;
    m.m12 = v * ky * kz - s * kx;
    m.m20 = v * kx * kz - s * ky;
    m.m21 = v * ky * kz + s * kx;
    m.m22 = kz * kz + (kx * kx + ky * ky) * c;
    return m;
}

// The length of rate * dt is the angle: a rate of (0, 0, 10) over 0.5 turns 5 degrees about z.
// Zero length must return early, since Rot2Mat would divide by it.
MATXYZ Rotation_To_Matrix(CARTXYZ rate, double dt) {
    const CARTXYZ v = Scaled(rate, dt);
    const double theta = Vnorma(v);
    if (theta == 0.0)
        return MatrizUnitaria();
    return Rot2Mat(theta, v);
}

// Recovers the rotation vector in degrees per unit of dt, which must not be zero. The trace of a
// rotation is 1 + 2 * cos(angle), so u is twice the cosine.
CARTXYZ MRot_to_W(double dt, MATXYZ R) {
    const double u = R.m00 + R.m11 + R.m22 - 1.0;
    // A trace at (or by rounding above) 3 is no rotation at all.
    if (u >= 2.0)
        return CARTXYZ();
    const double phi = ClampedAcos(u * 0.5);
    const double s = std::sin(phi);
    // Twice the sine of the angle, held accurately by the antisymmetric part
    // even where acos of the trace has lost half its digits (near 0 and near
    // half a turn).
    const CARTXYZ anti(R.m21 - R.m12, R.m02 - R.m20, R.m10 - R.m01);
    const double sinFromAnti = 0.5 * Vnorma(anti);
    // Either sine being tiny means the angle is near 0 or near half a turn, where dividing by the
    // sine is useless. The sign of u tells the two apart, and a near-zero turn is reported as
    // none.
    if (s < 1e-12 || sinFromAnti < 1e-12) {
        if (u > 0.0)
            return CARTXYZ();
        // Half a turn: the antisymmetric part vanishes, so the axis comes from
        // the diagonal, R = 2*k*k^T - I. Take the largest component first so
        // the off-diagonal terms divide by something well away from zero.
        CARTXYZ k;
        if (R.m00 >= R.m11 && R.m00 >= R.m22) {
            k.x = std::sqrt((R.m00 + 1.0) * 0.5);
            k.y = (R.m01 + R.m10) / (4.0 * k.x);
            k.z = (R.m02 + R.m20) / (4.0 * k.x);
        } else if (R.m11 >= R.m22) {
            k.y = std::sqrt((R.m11 + 1.0) * 0.5);
            k.x = (R.m01 + R.m10) / (4.0 * k.y);
            k.z = (R.m12 + R.m21) / (4.0 * k.y);
        } else {
            k.z = std::sqrt((R.m22 + 1.0) * 0.5);
            k.x = (R.m02 + R.m20) / (4.0 * k.z);
            k.y = (R.m12 + R.m21) / (4.0 * k.z);
        }
        // Just short of half a turn the antisymmetric part still tells the
        // sense of the rotation.
        if (k.x * anti.x + k.y * anti.y + k.z * anti.z < 0.0)
            k = Scaled(k, -1.0);
        // atan2 keeps the small shortfall from half a turn that the sine carries. For R = diag(-1,
        // -1, 1) and dt = 2, k is (0, 0, 1), the angle is pi and the result is (0, 0, 90).
        // Dividing by the norm of k removes rounding left in its length.
        const double angle = std::atan2(sinFromAnti, u * 0.5);
        return Scaled(k, angle / dt * 180.0 / kPi / Vnorma(k));
    }
    // anti is the unit axis times twice the sine, so dividing by d leaves the axis, which is then
    // scaled by the angle over dt.
    const double d = 2.0 * s;
    return CARTXYZ(anti.x / d * phi / dt * 180.0 / kPi, anti.y / d * phi / dt * 180.0 / kPi,
                   anti.z / d * phi / dt * 180.0 / kPi);
}

// The turn that, applied on the left of A, gives B, so its axis is in the outer frame. With dt = 1
// the length is the plain angle in degrees.
CARTXYZ MM2W(MATXYZ A, MATXYZ B) {
    return MRot_to_W(1.0, MatxMat(B, MatInv(A)));
}

// The turn applied on the right of A to give B, so the axis is expressed in A's own frame. The
// angle matches MM2W for rotation matrices, but the components generally differ.
CARTXYZ MML2W(MATXYZ A, MATXYZ B) {
    return MRot_to_W(1.0, MatxMat(MatInv(A), B));
}
