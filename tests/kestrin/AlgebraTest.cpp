/*
 * Checks the attitude matrices, rotations, linear solvers, least-squares fits and axis records
 * against closed forms, hand-solved numbers and round trips. The attitude tests build a matrix
 * from angles, verify its columns, then turn it back into angles; the rotation tests do the same
 * between an angular rate in degrees per time unit and a matrix. Edge cases get tests of their
 * own: vertical tools, half turns, the seam at 2*pi, singular systems and empty fits. The tests
 * share no state, only the comparison helpers at the top.
 */
#include "kestrin/Kestrin.h"
#include "kestrin/KestrinMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace algebratest {

using kestrin::kHalfPi;
using kestrin::kPi;
using kestrin::kThreeHalfPi;
using kestrin::kTwoPi;

namespace {

constexpr double kTol = 1e-12;

// Walks the nine elements from m00 onwards, so it relies on MATXYZ holding them contiguously, row
// by row. A tolerance of 0.0 demands equal values, and a NaN on either side fails at any
// tolerance.
void ExpectMatNear(const MATXYZ& a, const MATXYZ& b, double tol) {
    const double* pa = &a.m00;
    const double* pb = &b.m00;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(pa[i], pb[i], tol) << "element " << i / 3 << i % 3;
}

void ExpectVecNear(const CARTXYZ& a, const CARTXYZ& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Difference of two angles around the circle, in [0, pi].
double AngleGap(double a, double b) {
    // fmod drops whole turns, and the longer way round is then folded back. For 0.1 and 6.2, d is
    // 6.1 and the gap is 2*pi - 6.1, about 0.183.
    double d = std::fmod(std::fabs(a - b), 2.0 * M_PI);
    return d > M_PI ? 2.0 * M_PI - d : d;
}

} // namespace

TEST(VectorAngle, QuadrantsAxesAndOrigin) {
    struct Case {
        double x, y, expected;
    };
    const Case cases[] = {
        {0.0, 0.0, -1.0}, // no direction
        {1.0, 0.0, 0.0},           {0.0, 2.0, kHalfPi},
        {-1.0, 0.0, kPi},          {0.0, -2.0, kThreeHalfPi},
        {1.0, 1.0, kPi / 4},       {-1.0, 1.0, 3 * kPi / 4},
        {-1.0, -1.0, 5 * kPi / 4}, {1.0, -1.0, 7 * kPi / 4},
        {2.0, 1e-9, 5e-10},        {3.0, -3.0 * std::sqrt(3.0), kTwoPi - kPi / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // This tolerance accepts both full-precision multiples of pi and the library's shortened
        // decimals, which differ by about 1e-14 at most. The exact checks after the loop tell them
        // apart.
        EXPECT_NEAR(VectorAngle(c.x, c.y), c.expected, 1e-13);
    }
    // The axes give the library's own decimals, not the full-precision pi.
    EXPECT_EQ(VectorAngle(0.0, 5.0), 1.5707963267949);
    EXPECT_EQ(VectorAngle(0.0, -5.0), 4.7123889803847);
    EXPECT_EQ(VectorAngle(-3.0, 0.0), 3.1415926535898);
}

TEST(Param2Matrix, GridRoundTripsAndIsARotation) {
    const double incs[] = {1e-6, 0.1, 0.5, 1.0, kHalfPi, 2.0, 3.0, kPi - 1e-6};
    // Azimuths and tool faces span the whole circle because the inverse has to pick the right
    // quadrant for each.
    const double azis[] = {0.0, 0.4, 1.5, 2.5, kPi, 4.0, 5.5, 6.2};
    const double faces[] = {0.0, 0.7, kHalfPi, 3.0, 4.5, 6.0};
    for (double I : incs) {
        for (double A : azis) {
            for (double T : faces) {
                SCOPED_TRACE(testing::Message() << "I=" << I << " A=" << A << " T=" << T);
                // The reference angle of 0.0 plays no part here, since a tool face is given.
                // Matrix2Param reports the one that follows from the matrix instead.
                const MATXYZ M = Param2Matrix(POS_PARAM{I, A, T, 0.0});

                // Orthonormal columns alone would also allow a reflection; the determinant of +1
                // rules that out.
                ExpectMatNear(MatxMat(MatTrasp(M), M), MatrizUnitaria(), 1e-12);
                EXPECT_NEAR(MatDet(M), 1.0, 1e-12);
                // Third column is minus the tool axis.
                const double s = std::sin(I);
                EXPECT_NEAR(M.m02, -s * std::cos(A), kTol);
                EXPECT_NEAR(M.m12, -s * std::sin(A), kTol);
                EXPECT_NEAR(M.m22, -std::cos(I), kTol);
                // First column in closed form (the high side rotated by the tool face).
                if (I != kHalfPi) {
                    // With A = T = 0 the column reduces to (cos I, 0, -sin I), which for I = 1 is
                    // about (0.540, 0, -0.841).
                    EXPECT_NEAR(M.m00, std::cos(T) * std::cos(A) * std::cos(I) - std::sin(T) * std::sin(A),
                                kTol);
                    EXPECT_NEAR(M.m10, std::cos(T) * std::sin(A) * std::cos(I) + std::sin(T) * std::cos(A),
                                kTol);
                    EXPECT_NEAR(M.m20, -std::cos(T) * s, kTol);
                }

                const POS_PARAM P = Matrix2Param(M);
                // An arc cosine is poorly conditioned near its ends. At I = 1e-6 the cosine is
                // only 5e-13 short of 1, so a rounding step of 1e-16 already moves the angle by
                // about 1e-10.
                EXPECT_NEAR(P.inclination, I, 1e-8);
                // Close to vertical the horizontal part of the tool axis shrinks with sin(I), so
                // its direction is dominated by rounding sooner. Azimuth and tool face are
                // compared only away from both ends.
                if (I > 1e-3 && I < kPi - 1e-3) {
                    // Compared around the circle, since an input of 0 may come back as a value
                    // just under 2*pi.
                    EXPECT_LT(AngleGap(P.azimuth, A), 1e-9);
                    EXPECT_LT(AngleGap(P.toolFace, T), 1e-9);
                }
                // These run for near-vertical tools too, where a -1 "no direction" result could
                // otherwise leak out as an angle.
                EXPECT_GE(P.azimuth, 0.0);
                EXPECT_GE(P.toolFace, 0.0);
                // The reference angle is the horizontal direction of the first column, whatever
                // the inclination.
                EXPECT_LT(AngleGap(P.refAngle, std::atan2(M.m10, M.m00)), 1e-12);
            }
        }
    }
}

TEST(Param2Matrix, VerticalToolUsesOnlyRefAngle) {
    for (double F : {0.0, 0.5, 2.0, 3.5, 6.0}) {
        SCOPED_TRACE(F);
        const double c = std::cos(F), s = std::sin(F);
        // Azimuth and tool face play no part when the tool is vertical.
        const MATXYZ up = Param2Matrix(POS_PARAM{0.0, 1.2, 4.4, F});
        // The zero tolerance needs the vertical case handled apart: the general formula would
        // build the first column from azimuth and tool face, here 1.2 and 4.4, and not from F. For
        // F = 0.5 the column is about (0.878, 0.479, 0), and its direction gives 0.5 back.
        ExpectMatNear(up, MATXYZ{c, s, 0, s, -c, 0, 0, 0, -1}, 0.0);
        const POS_PARAM pu = Matrix2Param(up);
        EXPECT_EQ(pu.inclination, 0.0);
        EXPECT_EQ(pu.azimuth, 0.0);
        EXPECT_EQ(pu.toolFace, 0.0);
        EXPECT_NEAR(pu.refAngle, F, kTol);

        const MATXYZ down = Param2Matrix(POS_PARAM{kPi, 2.0, 1.0, F});
        // The sine of a double close to pi is not exactly zero, so the general formula could not
        // give these exact zeros in the third column.
        ExpectMatNear(down, MATXYZ{c, -s, 0, s, c, 0, 0, 0, 1}, 0.0);
        const POS_PARAM pd = Matrix2Param(down);
        // kPi is a shortened decimal while the inverse takes an arc cosine, so the two agree
        // closely but need not be equal.
        EXPECT_NEAR(pd.inclination, kPi, 1e-12);
        EXPECT_EQ(pd.azimuth, 0.0);
        EXPECT_EQ(pd.toolFace, 0.0);
        EXPECT_NEAR(pd.refAngle, F, kTol);
    }
    const POS_PARAM id = Matrix2Param(MatrizUnitaria());
    // The identity has its third column along +z. That column is minus the tool axis, so this is
    // the vertical attitude at the pi end, not at inclination zero.
    EXPECT_EQ(id.inclination, std::acos(-1.0));
    EXPECT_EQ(id.azimuth, 0.0);
    EXPECT_EQ(id.toolFace, 0.0);
    EXPECT_EQ(id.refAngle, 0.0);
}

TEST(Param2Matrix, DerivedToolFaceMatchesGivenOne) {
    // A tool face above 2*pi is "not given": the face is derived so that the
    // first column points along refAngle. Deriving it from the refAngle that a
    // given face produces must give the same attitude back, including for
    // refAngles right at the 0 / 2*pi seam.
    const double incs[] = {0.2, 1.0, kHalfPi + 0.3, 2.6};
    const double azis[] = {0.0, 0.3, 1.9, 3.3, 5.0};
    const double faces[] = {0.0, 0.9, 2.2, 3.9, 5.4, 6.1};
    // The inclinations lie on both sides of a quarter turn because cos(I) changes sign there,
    // which reverses the horizontal direction of the high side and so the face that has to be
    // derived.
    for (double I : incs) {
        for (double A : azis) {
            for (double T : faces) {
                SCOPED_TRACE(testing::Message() << "I=" << I << " A=" << A << " T=" << T);
                const MATXYZ given = Param2Matrix(POS_PARAM{I, A, T, 0.0});
                const double F = Matrix2Param(given).refAngle;
                // 3*pi is above the 2*pi limit, so F alone decides the face. The inclination and
                // azimuth must be the same as in the given attitude.
                const MATXYZ derived = Param2Matrix(POS_PARAM{I, A, 3.0 * kPi, F});
                ExpectMatNear(derived, given, 1e-10);
            }
        }
    }
    for (double F : {0.0, 1e-15, 0.3, 2.0, 3.5, 5.0, kTwoPi - 1e-9}) {
        for (double A : azis) {
            SCOPED_TRACE(testing::Message() << "F=" << F << " A=" << A);
            // The same derivation run from the other end: F is chosen freely, including just
            // either side of the seam, and must be read back from the matrix. The face of 10.0 is
            // again above 2*pi.
            const POS_PARAM P = Matrix2Param(Param2Matrix(POS_PARAM{1.1, A, 10.0, F}));
            EXPECT_NEAR(P.inclination, 1.1, 1e-12);
            EXPECT_LT(AngleGap(P.azimuth, A), 1e-9);
            EXPECT_LT(AngleGap(P.refAngle, F), 1e-9);
        }
    }
    // Exactly 2*pi still counts as a given tool face (a full turn, the same as 0).
    ExpectMatNear(Param2Matrix(POS_PARAM{0.8, 1.0, kTwoPi, 2.0}), Param2Matrix(POS_PARAM{0.8, 1.0, 0.0, 5.0}),
                  1e-12);
}

TEST(Matrix2Param, NearVerticalRoundingGivesAnglesNotSentinelsOrNaN) {
    // Third column straight down but a hair beyond unit length, as a product
    // of rotation matrices can give: no NaN, and no -1 "no direction" angle.
    const POS_PARAM a = Matrix2Param(MATXYZ{1, 0, 0, 0, -1, 0, 0, 0, -1.0000000000000002});
    // The arc cosine of a value above 1 is NaN, so an exact zero here shows that the input is
    // limited to the valid range first.
    EXPECT_EQ(a.inclination, 0.0);
    EXPECT_EQ(a.azimuth, 0.0);
    EXPECT_EQ(a.toolFace, 0.0);
    EXPECT_EQ(a.refAngle, 0.0);

    const POS_PARAM b = Matrix2Param(MATXYZ{0, 1, 0, 1, 0, 0, 0, 0, -0.9999999999999999});
    // This value lies just inside the range, and its arc cosine is about 1.5e-8 instead of zero,
    // hence the wider tolerance. Azimuth and tool face must still be zero, as the third column has
    // no horizontal part.
    EXPECT_NEAR(b.inclination, 0.0, 1e-7);
    EXPECT_EQ(b.azimuth, 0.0);
    EXPECT_EQ(b.toolFace, 0.0);
    EXPECT_NEAR(b.refAngle, kHalfPi, kTol);
}

TEST(Rotations, MatrixAndRateAreInversePairs) {
    struct Case {
        CARTXYZ rate;
        double dt;
    };
    const Case cases[] = {
        {{10, 0, 0}, 1.0},   {{0, -30, 0}, 2.0}, {{3, 4, 12}, 0.5},           {{100, -50, 20}, 1.0},
        {{1e-3, 0, 0}, 1.0}, {{0, 0, 179}, 1.0}, {{-0.02, 0.05, 0.01}, 0.01}, {{40, 40, -40}, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate.x << "," << c.rate.y << "," << c.rate.z << " dt " << c.dt);
        const MATXYZ R = Rotation_To_Matrix(c.rate, c.dt);
        const double theta = Vnorma(c.rate) * c.dt;
        // The rate doubles as the axis here, so Rot2Mat must take an axis of any non-zero length,
        // with its angle in degrees.
        ExpectMatNear(R, Rot2Mat(theta, c.rate), 1e-15);
        EXPECT_NEAR(MatDet(R), 1.0, 1e-12);
        // The tolerance grows with the rate, as the rounding error of the recovered angle is
        // divided by dt and scaled along the axis.
        ExpectVecNear(MRot_to_W(c.dt, R), c.rate, 1e-6 * (1.0 + Vnorma(c.rate)));
    }

    // Right-handed: a quarter turn about z takes x to y.
    const CARTXYZ y = MatxVect(Rot2Mat(90.0, CARTXYZ(0, 0, 2)), CARTXYZ(1, 0, 0));
    // The axis was given with length 2, so an unnormalised axis would show up here.
    ExpectVecNear(y, CARTXYZ(0, 1, 0), 1e-12);
}

TEST(Rotations, NoRotationGivesIdentityAndZeroRate) {
    // A zero rate has no axis, and normalising it would divide zero by zero. The identity has to
    // come from a separate case.
    ExpectMatNear(Rotation_To_Matrix(CARTXYZ(0, 0, 0), 1.0), MatrizUnitaria(), 0.0);
    ExpectMatNear(Rotation_To_Matrix(CARTXYZ(5, 6, 7), 0.0), MatrizUnitaria(), 0.0);

    ExpectVecNear(MRot_to_W(1.0, MatrizUnitaria()), CARTXYZ(0, 0, 0), 0.0);
    MATXYZ over = MatrizUnitaria();
    over.m00 = 1.0 + 4e-16; // trace above 3 by rounding
    // The cosine of the angle is (trace - 1) / 2, which is above 1 here. Without a limit on it,
    // the arc cosine would give NaN.
    ExpectVecNear(MRot_to_W(1.0, over), CARTXYZ(0, 0, 0), 0.0);

    // Two identical attitudes: no rate, and nothing non-finite.
    const MATXYZ A = Param2Matrix(POS_PARAM{0.7, 2.1, 4.0, 0.0});
    const CARTXYZ w1 = MM2W(A, A);
    const CARTXYZ w2 = MML2W(A, A);
    // The product of a matrix with its own transpose is the identity only to rounding. A cosine
    // 1.1e-16 short of 1 already reads as 1.5e-8 radians, nearly 1e-6 degrees, so exact zero
    // cannot be asked for. A NaN would fail the comparison as well.
    EXPECT_LT(Vnorma(w1), 1e-5);
    EXPECT_LT(Vnorma(w2), 1e-5);
}

TEST(Rotations, HalfTurnTakesAxisFromDiagonal) {
    const CARTXYZ axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, -2, 2}, {-3, 1, 0.5}};
    for (const CARTXYZ& a : axes) {
        SCOPED_TRACE(testing::Message() << a.x << "," << a.y << "," << a.z);
        // A half turn about a unit axis u is 2*u*u^T - 1, which is symmetric, so the usual
        // difference of opposite elements vanishes. The squares of the components remain on the
        // diagonal: for (1, -2, 2) / 3, m00 is 2/9 - 1 = -7/9. Relative signs have to come from
        // off-diagonal elements such as m01 = -4/9.
        const CARTXYZ w = MRot_to_W(2.0, Rot2Mat(180.0, a));
        // Fatal, because the checks below divide by the length of w.
        ASSERT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z));
        EXPECT_NEAR(Vnorma(w), 90.0, 1e-9); // 180 degrees in 2 time units
        const double n = Vnorma(a);
        const double dot = (w.x * a.x + w.y * a.y + w.z * a.z) / (Vnorma(w) * n);
        // Half turns about an axis and about its opposite are the same matrix, so either sign is a
        // correct answer.
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-12);
        // The rate rebuilds the same half turn.
        ExpectMatNear(Rotation_To_Matrix(w, 2.0), Rot2Mat(180.0, a), 1e-12);
    }
    // An exact half turn about x has no antisymmetric part at all.
    const CARTXYZ w = MRot_to_W(1.0, MATXYZ{1, 0, 0, 0, -1, 0, 0, 0, -1});
    EXPECT_NEAR(std::fabs(w.x), 180.0, 1e-9);
    EXPECT_EQ(w.y, 0.0);
    EXPECT_EQ(w.z, 0.0);
}

TEST(Rotations, RateBetweenAttitudes) {
    const MATXYZ A = Param2Matrix(POS_PARAM{1.2, 0.5, 2.0, 0.0});
    const CARTXYZ w(12.0, -7.0, 30.0);
    const MATXYZ R = Rotation_To_Matrix(w, 1.0);
    // Earth-side rotation multiplies on the left, an instrument-axis rotation on the right.
    ExpectVecNear(MM2W(A, MatxMat(R, A)), w, 1e-8);
    // With B = R*A the turn is recovered as B*A^T, and with B = A*R as A^T*B. Exchanging the two
    // functions would give the rate expressed in the wrong axes.
    ExpectVecNear(MML2W(A, MatxMat(A, R)), w, 1e-8);
}

TEST(MatrixAlgebra, InverseDeterminantAndProducts) {
    const MATXYZ M{2, -1, 0.5, 1, 3, -2, 0, 4, 1};
    // Expanded along the first row: 22 + 1 + 2 = 25.
    EXPECT_NEAR(MatDet(M), 2 * (3 + 8) + 1 * (1 - 0) + 0.5 * 4, kTol);
    ExpectMatNear(MatxMat(M, MatInv(M)), MatrizUnitaria(), 1e-14);
    ExpectMatNear(MatxMat(MatInv(M), M), MatrizUnitaria(), 1e-14);
    ExpectMatNear(MatTrasp(M), MATXYZ{2, 1, 0, -1, 3, 4, 0.5, -2, 1}, 0.0);
    // Halves and small integers are exact in binary, so no tolerance is needed; the first
    // component is 2 - 2 + 1.5.
    ExpectVecNear(MatxVect(M, CARTXYZ(1, 2, 3)), CARTXYZ(1.5, 1, 11), 0.0);
    MATXYZ copy{};
    IgualarMatrices(M, &copy);
    ExpectMatNear(copy, M, 0.0);

    // The second row is twice the first. MatInv does not signal this: the zero determinant shows
    // up only as non-finite elements, so a caller has to test for it.
    const MATXYZ singular{1, 2, 3, 2, 4, 6, 0, 1, 1};
    EXPECT_EQ(MatDet(singular), 0.0);
    EXPECT_FALSE(std::isfinite(MatInv(singular).m00));
}

TEST(MatrixAlgebra, VectorHelpers) {
    ExpectVecNear(CARTXYZ(), CARTXYZ(0, 0, 0), 0.0);
    ExpectVecNear(CARTXYZ(1, 2, 3) + CARTXYZ(10, 20, 30), CARTXYZ(11, 22, 33), 0.0);
    // The second argument is subtracted from the first, and the unequal components would reveal a
    // swapped order.
    ExpectVecNear(CartResta(CARTXYZ(1, 2, 3), CARTXYZ(3, 2, 1)), CARTXYZ(-2, 0, 2), 0.0);
    ExpectVecNear(CartPromedio(CARTXYZ(1, 2, 3), CARTXYZ(3, 2, 1)), CARTXYZ(2, 2, 2), 0.0);
    EXPECT_EQ(Vnorma(CARTXYZ(2, 3, 6)), 7.0);
    const CARTNEP n = VCARTinvertir(CARTNEP{1, -2, 3});
    ExpectVecNear(NEP2VECT(n), CARTXYZ(-1, 2, -3), 0.0);
}

TEST(LinearSolvers, SolveKnownSystemsIncludingZeroLeadingPivot) {
    {
        // The zero in the first pivot position forces a row exchange; dividing by it would spoil
        // the whole solution.
        double A[3][3] = {{0, 2, 1}, {1, 1, 1}, {2, 1, 0}};
        double b[3] = {7, 6, 4}; // x = (1, 2, 3)
        double x[3];
        solve_3x3(A, b, x);
        EXPECT_NEAR(x[0], 1, kTol);
        EXPECT_NEAR(x[1], 2, kTol);
        EXPECT_NEAR(x[2], 3, kTol);
        // Elimination has to run on copies, as callers may reuse the matrix and the right-hand
        // side.
        EXPECT_EQ(A[0][0], 0.0); // inputs untouched
        EXPECT_EQ(b[0], 7.0);
    }
    {
        // Here the largest element of the first column is already on top, so the solution must
        // also come out right without an exchange there.
        double A[3][3] = {{4, -2, 1}, {-2, 4, -2}, {1, -2, 4}};
        double b[3] = {11, -16, 17}; // x = (1, -2, 3)
        double x[3];
        solve_3x3(A, b, x);
        EXPECT_NEAR(x[0], 1, kTol);
        EXPECT_NEAR(x[1], -2, kTol);
        EXPECT_NEAR(x[2], 3, kTol);
    }
    {
        double A[2][2] = {{0, 1}, {2, 3}};
        double b[2] = {2, 8}; // x = (1, 2); needs the row swap
        double x[2];
        solve_2x2(A, b, x);
        EXPECT_NEAR(x[0], 1, kTol);
        EXPECT_NEAR(x[1], 2, kTol);
        EXPECT_EQ(A[0][0], 0.0);
    }
    {
        double A[2][2] = {{3, 1}, {1, 2}};
        double b[2] = {5, 5}; // x = (1, 2)
        double x[2];
        solve_2x2(A, b, x);
        EXPECT_NEAR(x[0], 1, kTol);
        EXPECT_NEAR(x[1], 2, kTol);
    }
}

TEST(LinearSolvers, EqualPivotMagnitudesKeepTheUpperRow) {
    // Singular systems whose infinite solution takes its sign from the row
    // kept as pivot: choosing the lower of two equal rows flips it.
    struct Case3 {
        double A[3][3];
        double b[3];
    } cases3[] = {
        {{{1, 0, 0}, {1, 0, 0}, {0, 1, 1}}, {1, 2, 0}}, // tie in the first column
        {{{1, 0, 0}, {0, 1, 0}, {0, 1, 0}}, {0, 1, 2}}, // tie in the second column
    };
    // In the first case, subtracting the upper row from the second leaves 0 = 1, and 1/0 is
    // +infinity. With the second row as pivot the remainder would be -1 and the result -infinity.
    // Only the last unknown is checked, since substituting an infinity back into zero coefficients
    // gives NaN.
    for (Case3& c : cases3) {
        double x[3];
        solve_3x3(c.A, c.b, x);
        EXPECT_EQ(x[2], INFINITY);
    }
    double A[2][2] = {{1, 0}, {1, 0}};
    double b[2] = {1, 2};
    double x[2];
    solve_2x2(A, b, x);
    EXPECT_EQ(x[1], INFINITY);
}

TEST(LeastSquares, FitsRecoverKnownCoefficients) {
    // Exact data: y = 2*r1 - 3*r2 + 0.5*r3.
    std::vector<double> rows3;
    for (int i = 0; i < 12; ++i) {
        const double r1 = 1.0, r2 = std::sin(0.5 * i), r3 = std::cos(0.3 * i) + 0.1 * i;
        // Each row is four consecutive doubles, the three regressors and then y. The constant r1
        // makes the first coefficient an intercept.
        rows3.insert(rows3.end(), {r1, r2, r3, 2 * r1 - 3 * r2 + 0.5 * r3});
    }
    double c3[3];
    least_squares_fit3(rows3.data(), 12, c3);
    EXPECT_NEAR(c3[0], 2.0, 1e-10);
    EXPECT_NEAR(c3[1], -3.0, 1e-10);
    EXPECT_NEAR(c3[2], 0.5, 1e-10);

    // Line through (0,1), (1,2), (2,2): intercept 7/6, slope 1/2.
    double rows2[] = {1, 0, 1, 1, 1, 2, 1, 2, 2};
    double c2[2];
    // The sums are n = 3, x = 3, y = 5, xx = 5 and xy = 6, so the slope is (18 - 15) / (15 - 9) =
    // 1/2 and the intercept (5 - 1.5) / 3 = 7/6.
    least_squares_fit2(rows2, 3, c2);
    EXPECT_NEAR(c2[0], 7.0 / 6.0, 1e-12);
    EXPECT_NEAR(c2[1], 0.5, 1e-12);

    // No rows: no fit, and no 0/0.
    double z3[3] = {9, 9, 9}, z2[2] = {9, 9};
    // The outputs start at 9, so the zeros expected below must have been written by the fit. A
    // negative row count is treated like an empty one.
    least_squares_fit3(rows3.data(), 0, z3);
    least_squares_fit2(rows2, -1, z2);
    EXPECT_EQ(z3[0], 0.0);
    EXPECT_EQ(z3[2], 0.0);
    EXPECT_EQ(z2[0], 0.0);
    EXPECT_EQ(z2[1], 0.0);
}

TEST(AxisRecord, AnglesAndVectors) {
    Axis a;
    EXPECT_EQ(a.z, 1.0);
    EXPECT_EQ(a.ang1, 0.0);

    a.x = 0, a.y = 0, a.z = 5;
    // The vector is scaled to unit length in place, and the angles are stored in degrees: ang1
    // from the z axis, ang2 around it.
    a.EjeaAngulo();
    ExpectVecNear(CARTXYZ(a.x, a.y, a.z), CARTXYZ(0, 0, 1), 0.0);
    EXPECT_EQ(a.ang1, 0.0);
    EXPECT_EQ(a.ang2, 0.0);

    a.x = 0, a.y = 0, a.z = -2;
    a.EjeaAngulo();
    EXPECT_EQ(a.ang1, 180.0);
    // On the z axis there is no horizontal direction, and ang2 must be 0 instead of a converted
    // -1.
    EXPECT_EQ(a.ang2, 0.0);

    a.x = -1, a.y = -1, a.z = 0;
    a.EjeaAngulo();
    EXPECT_NEAR(a.ang1, 90.0, 1e-9);
    EXPECT_NEAR(a.ang2, 225.0, 1e-9);

    // Angles to vector and back.
    EEAxis e;
    EXPECT_EQ(e.id, 0);
    EXPECT_EQ(e.aux, 1);
    EXPECT_EQ(e.z, 1.0);
    e.ang1 = 30.0;
    e.ang2 = 200.0;
    e.AnguloaEje();
    EXPECT_NEAR(e.z, std::cos(30.0 * M_PI / 180), 1e-12);
    // The factor 0.5 is sin(30 degrees), the length of the horizontal part.
    EXPECT_NEAR(e.x, std::cos(200.0 * M_PI / 180) * 0.5, 1e-12);
    EXPECT_EQ(e.ang1, 30.0);
    e.EjeaAngulo();
    EXPECT_NEAR(e.ang1, 30.0, 1e-9);
    EXPECT_NEAR(e.ang2, 200.0, 1e-9);

    EEAxis copy;
    e.id = 7;
    copy = e;
    EXPECT_EQ(copy.id, 7);
    EXPECT_EQ(copy.aux, 1);
    EXPECT_EQ(copy.ang2, e.ang2);
}

} // namespace algebratest
