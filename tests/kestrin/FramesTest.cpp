#include "kestrin/Kestrin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace framestest {

namespace {

constexpr double kPiDecimal = 3.1415926535898;
constexpr double kEarth = 15.041;

double Rad(double deg) {
    return deg / 180.0 * kPiDecimal;
}

// Difference of two angles in radians, folded into [0, pi].
double AngleGap(double a, double b) {
    return std::fabs(std::remainder(a - b, 2.0 * M_PI));
}

bool Finite(const POS_PARAM& p) {
    return std::isfinite(p.inclination) && std::isfinite(p.azimuth) && std::isfinite(p.toolFace) &&
           std::isfinite(p.refAngle);
}

void ExpectMat(const MATXYZ& got, const MATXYZ& want, double tol) {
    const double* g = &got.m00;
    const double* w = &want.m00;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(g[i], w[i], tol) << "element " << i;
}

CARTXYZ Cross(const CARTXYZ& a, const CARTXYZ& b) {
    return CARTXYZ(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
CARTXYZ Unit(const CARTXYZ& v) {
    const double n = Vnorma(v);
    return CARTXYZ(v.x / n, v.y / n, v.z / n);
}
MATXYZ FromRows(const CARTXYZ& a, const CARTXYZ& b, const CARTXYZ& c) {
    return MATXYZ{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
}

TEST(FrameSetters, BuildInverseTiltPairs) {
    auto k = std::make_unique<CKestrin>();
    k->SetIMU2HOUSING(0.0, 0.0);
    k->SetHOUSING2WELL(0.0, 0.0);
    ExpectMat(k->m_imuToHousing, MatrizUnitaria(), 0.0);
    ExpectMat(k->m_housingToImu, MatrizUnitaria(), 0.0);
    ExpectMat(k->m_housingToWell, MatrizUnitaria(), 0.0);
    ExpectMat(k->m_wellToHousing, MatrizUnitaria(), 0.0);

    // 90 degrees about (0, -1, 0) backwards is +90 about y.
    k->SetIMU2HOUSING(90.0, 0.0);
    EXPECT_EQ(k->m_imuHousingAngle, 90.0);
    EXPECT_EQ(k->m_imuHousingAxisAngle, 0.0);
    ExpectMat(k->m_imuToHousing, MATXYZ{0, 0, 1, 0, 1, 0, -1, 0, 0}, 1e-12);
    ExpectMat(MatxMat(k->m_housingToImu, k->m_imuToHousing), MatrizUnitaria(), 1e-12);

    // Axis direction 90: the axis is (1, 0, 0).
    k->SetHOUSING2WELL(2.5, 90.0);
    EXPECT_EQ(k->m_housingWellAngle, 2.5);
    EXPECT_EQ(k->m_housingWellAxisAngle, 90.0);
    ExpectMat(k->m_housingToWell, Rot2Mat(-2.5, CARTXYZ(1, 0, 0)), 1e-12);
    ExpectMat(MatxMat(k->m_wellToHousing, k->m_housingToWell), MatrizUnitaria(), 1e-12);
}

TEST(FrameTransforms, MatrixAndAttitudeFormsAgree) {
    auto k = std::make_unique<CKestrin>();
    k->SetIMU2HOUSING(1.7, 33.0);
    k->SetHOUSING2WELL(0.8, 250.0);
    const POS_PARAM p{Rad(35), Rad(120), Rad(200), 0.0};
    const MATXYZ m = Param2Matrix(p);

    ExpectMat(k->IMUaHOUSING(m), MatxMat(m, k->m_imuToHousing), 0.0);
    ExpectMat(k->HOUSINGaIMU(k->IMUaHOUSING(m)), m, 1e-12);
    ExpectMat(k->WELLaHOUSING(k->HOUSINGaWELL(m)), m, 1e-12);

    const POS_PARAM h = k->IMUaHOUSINGPOS(p);
    const POS_PARAM hm = Matrix2Param(k->IMUaHOUSING(m));
    EXPECT_DOUBLE_EQ(h.inclination, hm.inclination);
    EXPECT_DOUBLE_EQ(h.azimuth, hm.azimuth);
    // The tilt moves the inclination by at most its own angle.
    EXPECT_LE(std::fabs(h.inclination - p.inclination), Rad(1.7) + 1e-12);
    const POS_PARAM w = k->HOUSINGaWELLPOS(p);
    EXPECT_LE(std::fabs(w.inclination - p.inclination), Rad(0.8) + 1e-12);

    // Without tilts the conversion only normalises.
    auto plain = std::make_unique<CKestrin>();
    const POS_PARAM n = plain->IMUaHOUSINGPOS(p);
    EXPECT_NEAR(AngleGap(n.toolFace, p.toolFace), 0.0, 1e-12);
    EXPECT_NEAR(AngleGap(n.azimuth, p.azimuth), 0.0, 1e-12);
}

TEST(ToolFaceShift, ReducesByTheAngleAndWrapsFully) {
    auto k = std::make_unique<CKestrin>();
    struct Case {
        double a, b, toolFaceDeg, wantDeg;
    } cases[] = {
        {0, 30, 10, 340},    // below zero: one turn up
        {30, 0, 350, 20},    // above a turn: one turn down
        {0, 0, 123, 123},    // no shift
        {0, 750, 10, 340},   // more than two turns down
        {0, -725, 350, 355}, // more than two turns up: never left above 2 pi
        {100, 460, 45, 45},  // exactly one turn
    };
    for (const Case& c : cases) {
        const POS_PARAM p{Rad(50), Rad(200), Rad(c.toolFaceDeg), 0.0};
        const POS_PARAM r = k->AjustePOSenPARAM(c.a, c.b, p);
        const std::string what = std::to_string(c.a) + " " + std::to_string(c.b);
        EXPECT_GE(r.toolFace, 0.0) << what;
        EXPECT_LT(r.toolFace, 2.0 * kPiDecimal) << what;
        EXPECT_NEAR(AngleGap(r.toolFace, Rad(c.wantDeg)), 0.0, 1e-9) << what;
        EXPECT_NEAR(r.inclination, p.inclination, 1e-12) << what;
        EXPECT_NEAR(AngleGap(r.azimuth, p.azimuth), 0.0, 1e-12) << what;

        const MATXYZ m = k->AjustePOSenMAT(c.a, c.b, Param2Matrix(p));
        ExpectMat(m, Param2Matrix(r), 1e-12);
    }
    // A vertical tool has no tool face of its own.
    const POS_PARAM v = k->AjustePOSenPARAM(0, 30, POS_PARAM{0.0, 0.0, Rad(10), Rad(40)});
    EXPECT_EQ(v.toolFace, 0.0);
}

TEST(ToolFaceShift, TurnsAToolOnTheVerticalAboutItsAxis) {
    // The shift of a tool exactly on the vertical must match the limit of the
    // same shift just off the vertical: the turn lives in refAngle there.
    auto k = std::make_unique<CKestrin>();
    for (double shift : {180.0, 30.0, -75.0}) {
        const POS_PARAM exact{0.0, 0.0, 0.0, Rad(40)};
        const POS_PARAM near = Matrix2Param(Param2Matrix(POS_PARAM{1e-7, Rad(40), 0.0, 0.0}));
        ASSERT_NE(near.inclination, 0.0);
        const MATXYZ want = k->AjustePOSenMAT(0, shift, Param2Matrix(near));
        const MATXYZ got = k->AjustePOSenMAT(0, shift, Param2Matrix(exact));
        ExpectMat(got, want, 1e-6);
    }
}

TEST(GravityAttitude, InclinationToolFaceAndCloseness) {
    auto k = std::make_unique<CKestrin>();
    struct Case {
        CARTXYZ g;
        double inclination, toolFace, q;
    } cases[] = {
        {{0, 0, -1}, 0.0, kPiDecimal / 2, 1.0},       {{0, 0, 1}, kPiDecimal, kPiDecimal / 2, 1.0},
        {{1, 0, 0}, kPiDecimal / 2, kPiDecimal, 1.0}, {{0, 0.5, 0}, kPiDecimal / 2, 1.5 * kPiDecimal, 0.5},
        {{0, 0, -2}, 0.0, kPiDecimal / 2, 0.5},       {{-0.6, 0, -0.8}, std::atan(0.75), 0.0, 1.0},
    };
    for (const Case& c : cases) {
        double q = -1.0;
        const POS_PARAM p = k->CalcularDeviHstf(c.g, &q);
        EXPECT_NEAR(p.inclination, c.inclination, 1e-12);
        EXPECT_NEAR(AngleGap(p.toolFace, c.toolFace), 0.0, 1e-12);
        EXPECT_NEAR(q, c.q, 1e-15);
        EXPECT_EQ(p.azimuth, 0.0);
        EXPECT_EQ(p.refAngle, 0.0);
    }

    // The raw form calibrates first: an offset table moves the reading.
    CARTyTEMP offset;
    offset.value = CARTXYZ(1, 0, 1);
    offset.temperature = CARTXYZ(20, 20, 20);
    k->m_acelOffsetTable = &offset;
    k->m_acelOffsetCount = 1;
    double q = 0.0;
    const POS_PARAM raw = k->CalcularDeviHstfRaw(CARTXYZ(2, 0, 1), CARTXYZ(20, 20, 20), &q);
    EXPECT_NEAR(raw.inclination, kPiDecimal / 2, 1e-12);
    EXPECT_NEAR(raw.toolFace, kPiDecimal, 1e-12);
}

TEST(RealTimeAttitude, ToolFaceFromGravity) {
    auto k = std::make_unique<CKestrin>();
    k->CalcularMatrices();
    const POS_PARAM p = k->CalcularParamRT(CARTXYZ(0, 2, -1), CARTXYZ(3, 4, 0));
    EXPECT_NEAR(p.toolFace, 1.5 * kPiDecimal, 1e-12);
}

TEST(LevelledRates, EdgeBehaviour) {
    auto k = std::make_unique<CKestrin>();
    k->SetLatitud(40.0);
    const CARTXYZ g(3, -4, 99);
    // A vertical tool is level already.
    const CARTXYZ v = k->CalcularHER(g, CARTXYZ(0, 0, -1));
    EXPECT_EQ(v.x, g.x);
    EXPECT_EQ(v.y, g.y);
    EXPECT_EQ(v.z, g.z);

    const CARTXYZ tilted = Unit(CARTXYZ(0.3, -0.2, -0.9));
    // Cross rates of a full earth rate or more: the axial rate is taken as 0.
    const CARTXYZ big = k->CalcularHER(CARTXYZ(16, 12, 5), tilted);
    EXPECT_NEAR(Vnorma(big), 20.0, 1e-12);
    // Below it the axial rate completes the earth rate, whatever g.z says.
    const CARTXYZ small = k->CalcularHER(CARTXYZ(6, -8, 1000), tilted);
    EXPECT_NEAR(Vnorma(small), kEarth, 1e-12);
    // Both names give the same result.
    const CARTXYZ same = k->HorizontalizarGyros(CARTXYZ(6, -8, 1000), tilted);
    EXPECT_EQ(same.x, small.x);
    EXPECT_EQ(same.y, small.y);
    EXPECT_EQ(same.z, small.z);

    // No accelerometer reading: nothing to level by, and no NaN.
    const CARTXYZ none = k->CalcularHER(g, CARTXYZ(0, 0, 0));
    EXPECT_EQ(none.x, g.x);
    EXPECT_EQ(none.z, g.z);
}

// An attitude matrix whose tool axis is exactly horizontal (m22 == 0 with no
// rounding), azimuth A and tool face T in radians.
MATXYZ ExactlyHorizontal(double A, double T) {
    const CARTXYZ t(std::cos(A), std::sin(A), 0.0);
    const CARTXYZ c0(-std::sin(T) * std::sin(A), std::sin(T) * std::cos(A), -std::cos(T));
    const CARTXYZ c1 = Cross(c0, t);
    return MATXYZ{c0.x, c1.x, -t.x, c0.y, c1.y, -t.y, c0.z, c1.z, 0.0};
}

struct Probe {
    MATXYZ m;
    double latitude;
    std::string what;
};

std::vector<Probe> Attitudes() {
    std::vector<Probe> out;
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto latitude = [&] { return -89.0 + 178.0 * unit(rng); };
    auto angle = [&] { return 2.0 * kPiDecimal * unit(rng); };
    for (int i = 0; i < 300; ++i) {
        const double inc = std::acos(1.0 - 2.0 * unit(rng)); // uniform over the sphere
        if (inc <= 0.0 || inc >= kPiDecimal)
            continue;
        out.push_back(
            {Param2Matrix(POS_PARAM{inc, angle(), angle(), 0.0}), latitude(), "random " + std::to_string(i)});
    }
    // Near vertical, down to 0.0001 degrees, both ways up.
    for (double deg : {0.009, 0.001, 0.0001, 179.995}) {
        for (int i = 0; i < 12; ++i)
            out.push_back({Param2Matrix(POS_PARAM{Rad(deg), angle(), angle(), 0.0}), latitude(),
                           "near vertical " + std::to_string(deg)});
    }
    // Horizontal: the library's own pi/2, and a matrix with no vertical part
    // at all, including the tool faces that put a cross axis on the vertical.
    for (int i = 0; i < 24; ++i) {
        out.push_back({Param2Matrix(POS_PARAM{1.5707963267949, angle(), angle(), 0.0}), latitude(), "pi/2"});
        out.push_back({ExactlyHorizontal(angle(), angle()), latitude(), "level"});
    }
    for (double tf : {0.0, 0.5 * M_PI, M_PI, 1.5 * M_PI})
        out.push_back({ExactlyHorizontal(1.0, tf), 35.0, "level, tool face " + std::to_string(tf)});
    // Every attitude whose axes lie exactly along north, east and down: a
    // level tool pointing east or west has a north part of exactly zero, where
    // atan(east / north) alone cannot tell east from west. Upside-down
    // vertical is left out: levelling hands such a reading back unchanged.
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& perm : perms) {
        for (int signs = 0; signs < 8; ++signs) {
            double e[9] = {};
            for (int r = 0; r < 3; ++r)
                e[3 * r + perm[r]] = (signs >> r) & 1 ? -1.0 : 1.0;
            const MATXYZ m{e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]};
            if (MatDet(m) != 1.0 || m.m22 == 1.0)
                continue;
            out.push_back({m, 37.0,
                           "cardinal " + std::to_string(perm[0]) + std::to_string(perm[1]) +
                               std::to_string(perm[2]) + " signs " + std::to_string(signs)});
        }
    }
    return out;
}

// For a tool at rest the accelerometers read the gravity column of M and the
// gyros the earth rate in the tool axes; the real-time attitude must then be
// the attitude itself, and the levelled rate the earth rate's two parts.
void CheckAttitudes(CKestrin& k, const MATXYZ& gyroToMech) {
    k.m_gyroToMech = gyroToMech;
    k.CalcularMatrices();
    const MATXYZ mechToGyro = MatInv(gyroToMech);
    for (const Probe& probe : Attitudes()) {
        SCOPED_TRACE(probe.what + " at latitude " + std::to_string(probe.latitude));
        k.SetLatitud(probe.latitude);
        const MATXYZ& M = probe.m;
        const CARTXYZ a(M.m20, M.m21, M.m22);
        const CARTXYZ rate = MatxVect(MatTrasp(M), k.m_earthRate);
        const POS_PARAM want = Matrix2Param(M);

        const POS_PARAM got = k.CalcularParamRT(a, MatxVect(mechToGyro, rate));
        ASSERT_TRUE(Finite(got));
        EXPECT_NEAR(got.inclination, want.inclination, 1e-9);
        EXPECT_NEAR(AngleGap(got.azimuth, want.azimuth), 0.0, 1e-8);
        EXPECT_NEAR(AngleGap(got.refAngle, want.refAngle), 0.0, 1e-8);
        // A tool exactly vertical has no tool face; elsewhere it must agree.
        if (std::fabs(M.m22) != 1.0) {
            EXPECT_NEAR(AngleGap(got.toolFace, want.toolFace), 0.0, 1e-9);
        }

        double q = 0.0;
        const POS_PARAM gravity = k.CalcularDeviHstf(a, &q);
        ASSERT_TRUE(Finite(gravity));
        EXPECT_NEAR(gravity.inclination, want.inclination, 1e-9);
        if (std::fabs(M.m22) != 1.0) {
            EXPECT_NEAR(AngleGap(gravity.toolFace, want.toolFace), 0.0, 1e-9);
        }
        EXPECT_NEAR(q, 1.0, 1e-12);

        const CARTXYZ her = k.CalcularHER(rate, a);
        ASSERT_TRUE(std::isfinite(her.x) && std::isfinite(her.y) && std::isfinite(her.z));
        const double lat = Rad(probe.latitude);
        EXPECT_NEAR(her.z, kEarth * std::sin(lat), 1e-9);
        EXPECT_NEAR(std::hypot(her.x, her.y), kEarth * std::cos(lat), 1e-9);
    }
}

TEST(AttitudeFromSensors, RecoversTheAttitudeOfAToolAtRest) {
    auto k = std::make_unique<CKestrin>();
    CheckAttitudes(*k, MatrizUnitaria());
}

TEST(AttitudeFromSensors, RecoversTheAttitudeThroughSkewedGyroAxes) {
    // Gyro x and y a degree off square; the z gyro square to both (the frame
    // the derivation assumes).
    const CARTXYZ g0 = Unit(CARTXYZ(1.0, 0.012, -0.005));
    const CARTXYZ g1 = Unit(CARTXYZ(0.018, 1.0, 0.007));
    auto k = std::make_unique<CKestrin>();
    CheckAttitudes(*k, MatInv(FromRows(g0, g1, Unit(Cross(g0, g1)))));
}

TEST(AttitudeFromSensors, ExactlyVerticalGivesNoNaN) {
    auto k = std::make_unique<CKestrin>();
    k->CalcularMatrices();
    k->SetLatitud(52.0);
    for (double refDeg : {0.0, 100.0, 250.0}) {
        for (double inc : {0.0, kPiDecimal}) {
            const MATXYZ M = Param2Matrix(POS_PARAM{inc, 0.0, 0.0, Rad(refDeg)});
            const CARTXYZ a(M.m20, M.m21, M.m22);
            const POS_PARAM p = k->CalcularParamRT(a, MatxVect(MatTrasp(M), k->m_earthRate));
            EXPECT_TRUE(Finite(p));
            EXPECT_NEAR(p.inclination, inc, 1e-12);
            EXPECT_NEAR(AngleGap(p.refAngle, Rad(refDeg)), 0.0, 1e-9);
        }
    }
}

TEST(StationInclinationGap, MeanOverTwoPositionStations) {
    auto k = std::make_unique<CKestrin>();
    EXPECT_EQ(k->CalcularDeltaDev(), 0.0);

    auto gravityAt = [](double incDeg, double tfDeg) {
        const MATXYZ m = Param2Matrix(POS_PARAM{Rad(incDeg), 0.3, Rad(tfDeg), 0.0});
        return CARTXYZ(m.m20, m.m21, m.m22);
    };
    k->m_difStations[0].posA.acel = gravityAt(10, 30);
    k->m_difStations[0].posB.acel = gravityAt(12, 210);
    k->m_difStations[1].posA.acel = gravityAt(50, 90);
    k->m_difStations[1].posB.acel = gravityAt(46, 270);
    k->m_difStationCount = 2;
    EXPECT_NEAR(k->CalcularDeltaDev(), 3.0, 1e-9);

    // A count beyond the table's capacity reads no further than the table.
    for (PARADA& s : k->m_difStations) {
        s.posA.acel = gravityAt(20, 0);
        s.posB.acel = gravityAt(22, 180);
    }
    k->m_difStationCount = 5000;
    EXPECT_NEAR(k->CalcularDeltaDev(), 2.0, 1e-9);
}

} // namespace

} // namespace framestest
