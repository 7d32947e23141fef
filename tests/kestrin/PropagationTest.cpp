#include "SyntheticRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace propagationtest {

using synthetic::AngleBetween;
using synthetic::AngleGap;
using synthetic::Attitude;
using synthetic::Deg;
using synthetic::Mat3;
using synthetic::MaxDiff;
using synthetic::Rad;
using synthetic::SyntheticTool;
using synthetic::Vec3;

namespace {

constexpr double kPi = 3.1415926535898;

std::unique_ptr<CKestrin> MakeKestrin(double latitude = 0.0) {
    auto k = std::make_unique<CKestrin>();
    k->SetLatitud(latitude);
    return k;
}

AGPAR SampleWithGyro(double x, double y, double z) {
    AGPAR s;
    s.gyro = CARTXYZ(x, y, z);
    s.acel = CARTXYZ(0.0, 0.0, -1.0);
    s.time = 0.0;
    return s;
}

MATXYZ Filled(double v) {
    return {v, v, v, v, v, v, v, v, v};
}

} // namespace

TEST(SamplePropagation, HourAtRestKeepsTheAttitude) {
    SyntheticTool tool;
    tool.latitude = 52.3;
    auto k = MakeKestrin();
    synthetic::Configure(*k, tool);
    const Attitude well{37.0, 123.0, 250.0};
    const Mat3 imu = tool.ImuMatrix(well);
    const AGPAR sample = tool.SampleFor(imu, 0.0);
    const CARTXYZ noDrift(0.0, 0.0, 0.0);

    const MATXYZ start = imu.ToMatxyz();
    MATXYZ w = start;
    double angle = 0.0;
    double total = 0.0;
    for (int i = 0; i < 3600 * 15; ++i) {
        w = k->AplicarMuestra(sample, noDrift, 1.0 / 15.0, w, &angle);
        total += angle;
    }
    // The gyros see only the earth, which the propagation takes out again.
    EXPECT_LT(Rad(AngleBetween(w, start)), 1e-9);
    EXPECT_LT(MaxDiff(w, start), 1e-9);
    // Meanwhile the module turned with the earth: 15.041 degrees in the hour.
    EXPECT_NEAR(total, 15.041, 1e-6);
    EXPECT_FALSE(k->m_gyroSaturated);
}

TEST(SamplePropagation, SaturationBoundOnEveryAxis) {
    struct Case {
        CARTXYZ gyro;
        bool saturated;
    };
    const Case cases[] = {
        {{2490.0, 0.0, 0.0}, false},   {{-2490.0, 2490.0, -2490.0}, false}, {{2490.001, 0.0, 0.0}, true},
        {{0.0, -2490.001, 0.0}, true}, {{0.0, 0.0, 2490.001}, true},        {{0.0, 0.0, -3000.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gyro.x) + " " + std::to_string(c.gyro.y) + " " +
                     std::to_string(c.gyro.z));
        auto k = MakeKestrin(30.0);
        k->m_accumulatedRotation = 7.0;
        const AGPAR s = SampleWithGyro(c.gyro.x, c.gyro.y, c.gyro.z);
        MATXYZ r = Filled(5.0);
        const double result = k->ProcesarMuestra(s, CARTXYZ(), 1.0, &r);
        EXPECT_EQ(k->m_gyroSaturated, c.saturated);
        if (c.saturated) {
            EXPECT_EQ(result, -1.0);
            EXPECT_EQ(MaxDiff(r, Filled(5.0)), 0.0);
            EXPECT_EQ(k->m_accumulatedRotation, 7.0);
        } else {
            EXPECT_GT(result, 0.0);
            EXPECT_NEAR(k->m_accumulatedRotation, 7.0 + c.gyro.z / 3600.0, 1e-12);
        }

        // The live propagation keeps its attitude through a clipped sample.
        const MATXYZ attitude = Param2Matrix({0.4, 1.0, 2.0, 0.0});
        double angle = 0.0;
        const MATXYZ after = k->AplicarMuestra(s, CARTXYZ(), 1.0 / 15.0, attitude, &angle);
        if (c.saturated) {
            EXPECT_EQ(angle, -1.0);
            EXPECT_EQ(MaxDiff(after, attitude), 0.0);
        } else {
            EXPECT_GT(MaxDiff(after, attitude), 0.0);
        }
    }
    // Nothing in the library clears the flag.
    auto k = MakeKestrin();
    k->ProcesarMuestra(SampleWithGyro(2600.0, 0.0, 0.0), CARTXYZ(), 1.0, nullptr);
    k->ProcesarMuestra(SampleWithGyro(10.0, 0.0, 0.0), CARTXYZ(), 1.0, nullptr);
    EXPECT_TRUE(k->m_gyroSaturated);
}

TEST(SamplePropagation, RotationAngleAxialSumAndDrift) {
    struct Case {
        CARTXYZ gyro;
        CARTXYZ drift;
        double interval;
        double angle;
        double axial;
        Vec3 axis; // unit rotation axis of the result (mechanical frame)
    };
    const Case cases[] = {
        {{0.0, 0.0, 1800.0}, {}, 2.0, 1.0, 1.0, {0.0, 0.0, 1.0}},
        {{1800.0, 0.0, 0.0}, {}, 2.0, 1.0, 0.0, {1.0, 0.0, 0.0}},
        // A backward step turns the other way; the angle stays positive.
        {{0.0, 0.0, 1800.0}, {}, -2.0, 1.0, -1.0, {0.0, 0.0, -1.0}},
        // The drift comes off before the rotation is built.
        {{5.0, -3.0, 1803.0}, {5.0, -3.0, 3.0}, 2.0, 1.0, 1.0, {0.0, 0.0, 1.0}},
        {{0.0, 0.0, 0.0}, {}, 1.0, 0.0, 0.0, {0.0, 0.0, 0.0}},
        {{100.0, 200.0, 300.0}, {}, 0.0, 0.0, 0.0, {0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gyro.z);
        auto k = MakeKestrin();
        MATXYZ r;
        const double result =
            k->ProcesarMuestra(SampleWithGyro(c.gyro.x, c.gyro.y, c.gyro.z), c.drift, c.interval, &r);
        EXPECT_NEAR(result, c.angle, 1e-12);
        EXPECT_NEAR(k->m_accumulatedRotation, c.axial, 1e-12);
        const Mat3 expected = c.angle == 0.0 ? Mat3() : synthetic::Rotation(c.angle, c.axis);
        EXPECT_LT(MaxDiff(r, expected.ToMatxyz()), 1e-14);
    }
}

TEST(SamplePropagation, AngleComponentsRoundAsRateTimesIntervalInHours) {
    // At 15 samples per second a rate of 2000 deg/h gives a different last bit when the interval is turned
    // into hours first.
    auto k = MakeKestrin();
    const double interval = 1.0 / 15.0;
    const double x = 123.0 * interval / 3600.0;
    const double z = 2000.0 * interval / 3600.0;
    ASSERT_NE(z, 2000.0 * (interval / 3600.0));
    MATXYZ r;
    const double result = k->ProcesarMuestra(SampleWithGyro(123.0, 0.0, 2000.0), CARTXYZ(), interval, &r);
    EXPECT_EQ(k->m_accumulatedRotation, z);
    EXPECT_EQ(result, std::sqrt(x * x + z * z));
    EXPECT_EQ(MaxDiff(r, Rotation_To_Matrix(CARTXYZ(123.0, 0.0, 2000.0), interval / 3600.0)), 0.0);
}

TEST(SamplePropagation, EarthTurnOnTheLeft) {
    auto k = MakeKestrin(40.0);
    const MATXYZ attitude = Param2Matrix({0.7, 2.0, 1.0, 0.0});
    double angle = -5.0;
    // No rate: only the earth's turn over the interval.
    const MATXYZ after = k->AplicarMuestra(SampleWithGyro(0.0, 0.0, 0.0), CARTXYZ(), 60.0, attitude, &angle);
    EXPECT_EQ(angle, 0.0);
    const MATXYZ expected = MatxMat(k->GiroTierra(60.0 / 3600.0), attitude);
    EXPECT_LT(MaxDiff(after, expected), 1e-15);
    EXPECT_NEAR(AngleBetween(after, attitude), 15.041 / 60.0, 1e-9);
    // A zero interval changes nothing.
    const MATXYZ same = k->AplicarMuestra(SampleWithGyro(50.0, 60.0, 70.0), CARTXYZ(), 0.0, attitude, &angle);
    EXPECT_EQ(MaxDiff(same, attitude), 0.0);

    // The earth turn is about minus the earth rate, and its argument is in hours.
    const MATXYZ hour = k->GiroTierra(1.0);
    const Vec3 e = synthetic::FromCart(k->m_earthRate);
    EXPECT_LT(MaxDiff(hour, synthetic::Rotation(-15.041, e).ToMatxyz()), 1e-14);
}

TEST(ToolFaceReference, ShiftsToolFaceAndNormalises) {
    auto k = MakeKestrin();
    const POS_PARAM p{0.6, 1.2, 0.1, 0.0};
    const POS_PARAM same = k->ActualizaTFrelativoPOS(0.0f, p);
    const POS_PARAM canonical = Matrix2Param(Param2Matrix(p));
    EXPECT_NEAR(same.inclination, canonical.inclination, 1e-15);
    EXPECT_NEAR(same.toolFace, canonical.toolFace, 1e-15);
    EXPECT_NEAR(same.refAngle, canonical.refAngle, 1e-15);

    const POS_PARAM shifted = k->ActualizaTFrelativoPOS(10.0f, p);
    EXPECT_NEAR(shifted.toolFace, 0.1 - 10.0 / 180.0 * kPi + 2.0 * kPi, 1e-12);
    EXPECT_NEAR(shifted.azimuth, 1.2, 1e-12);
    EXPECT_NEAR(shifted.inclination, 0.6, 1e-12);

    // The matrix form does the same through the angles.
    const MATXYZ m = k->ActualizaTFrelativo(10.0f, Param2Matrix(p));
    EXPECT_LT(MaxDiff(m, Param2Matrix(shifted)), 1e-14);
    // Two whole turns of offset land on the same tool face.
    EXPECT_NEAR(k->ActualizaTFrelativoPOS(720.0f, {0.6, 1.2, 0.5, 0.0}).toolFace, 0.5, 1e-9);
}

TEST(AccelerometerForcing, KeepsAzimuthAndTakesInclinationAndToolFace) {
    auto k = MakeKestrin(35.0);
    struct Case {
        Attitude gyro;
        Attitude acel; // azimuth 0 as the accelerometers give it
        double azimuthTol;
    };
    // A tool-face disagreement also pulls a little on the azimuth, the more so the nearer the vertical,
    // where the two angles are nearly one; an azimuth-only one is settled to the search step.
    const Case cases[] = {
        {{30.0, 123.456, 70.0}, {30.0, 0.0, 70.0}, 0.005 + 1e-9},
        {{64.0, 301.111, 200.0}, {64.0, 0.0, 200.0}, 0.005 + 1e-9},
        {{30.0, 123.456, 70.0}, {30.4, 0.0, 69.5}, 0.03},
        {{8.0, 45.0, 300.0}, {7.7, 0.0, 301.0}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gyro.azimuth);
        const MATXYZ g = synthetic::AttitudeMatrix(c.gyro).ToMatxyz();
        const MATXYZ a = synthetic::AttitudeMatrix(c.acel).ToMatxyz();
        CARTXYZ v;
        MATXYZ m;
        EXPECT_TRUE(k->ForzarAcelerometros(g, a, 180.0, &v, &m));
        EXPECT_LT(MaxDiff(m, Rotation_To_Matrix(v, 1.0)), 1e-15);
        const POS_PARAM corrected = Matrix2Param(MatxMat(m, g));
        EXPECT_NEAR(Deg(corrected.inclination), c.acel.inclination, 1e-6);
        EXPECT_LE(AngleGap(Deg(corrected.toolFace), c.acel.toolFace), 1e-6);
        EXPECT_LE(AngleGap(Deg(corrected.azimuth), c.gyro.azimuth), c.azimuthTol);
        if (c.gyro.inclination == c.acel.inclination && c.gyro.toolFace == c.acel.toolFace) {
            // An azimuth-only difference is settled by a small turn about the vertical.
            EXPECT_LE(Vnorma(v), 0.01);
            EXPECT_LT(std::hypot(v.x, v.y), 1e-6);
        }
    }
    // Identical attitudes need no correction at all.
    const MATXYZ g = synthetic::AttitudeMatrix(20.0, 0.0, 10.0).ToMatxyz();
    CARTXYZ v(1.0, 1.0, 1.0);
    MATXYZ m;
    k->ForzarAcelerometros(g, g, 180.0, &v, &m);
    EXPECT_EQ(Vnorma(v), 0.0);
    EXPECT_EQ(MaxDiff(m, MatrizUnitaria()), 0.0);
}

TEST(AccelerometerForcing, PicksTheSameTurnAsAFullEvaluationOfEveryCandidate) {
    // The search may skip the angle extraction for turns it can prove worse; its answer must be exactly the
    // first turn of smallest error that evaluating all 36,000 turns gives.
    const auto reference = [](const CKestrin& k, const MATXYZ& g, const MATXYZ& a) {
        CARTXYZ best(0.0, 0.0, 0.0);
        double bestError = 180.0;
        for (int i = 0; i < 36000; ++i) {
            const MATXYZ turned = MatxMat(Rotation_To_Matrix(CARTXYZ(0.0, 0.0, i / 100.0), 1.0), a);
            const CARTXYZ r = MML2W(g, turned);
            const double axial = r.z / k.m_forceAcelWeight;
            const double e = std::sqrt(r.x * r.x + r.y * r.y + axial * axial);
            if (e < bestError) {
                bestError = e;
                best = MM2W(g, turned);
            }
        }
        return best;
    };
    struct Case {
        Attitude gyro;
        Attitude acel;
        double weight;
    };
    std::vector<Case> cases = {
        {{30.0, 123.456, 70.0}, {30.0, 0.0, 70.0}, 10.0},   // azimuth only
        {{45.0, 0.0, 10.0}, {45.0, 0.0, 10.0}, 10.0},       // identical
        {{45.0, 0.004, 10.0}, {45.0, 0.0, 10.0}, 10.0},     // inside the first step
        {{1.0, 250.0, 20.0}, {1.3, 0.0, 19.0}, 10.0},       // near the vertical
        {{89.0, 359.996, 181.0}, {88.5, 0.0, 180.0}, 10.0}, // just short of a full turn
        {{60.0, 200.0, 300.0}, {20.0, 0.0, 40.0}, 10.0},    // far apart
        {{35.0, 75.0, 200.0}, {35.6, 0.0, 199.2}, 1.0},     // every axis weighed alike
        {{120.0, 310.0, 90.0}, {118.0, 0.0, 93.0}, 0.5},    // upside down, tool face weighed more
    };
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> angle(0.0, 360.0), tilt(0.5, 89.5), small(-1.5, 1.5);
    for (int i = 0; i < 4; ++i) {
        const Attitude g{tilt(rng), angle(rng), angle(rng)};
        cases.push_back({g, {g.inclination + small(rng), 0.0, g.toolFace + small(rng)}, 10.0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gyro.inclination) + " " + std::to_string(c.gyro.azimuth));
        auto k = MakeKestrin(35.0);
        k->m_forceAcelWeight = c.weight;
        const MATXYZ g = synthetic::AttitudeMatrix(c.gyro).ToMatxyz();
        const MATXYZ a = synthetic::AttitudeMatrix(c.acel).ToMatxyz();
        CARTXYZ v;
        MATXYZ m;
        k->ForzarAcelerometros(g, a, 180.0, &v, &m);
        const CARTXYZ expected = reference(*k, g, a);
        EXPECT_EQ(v.x, expected.x);
        EXPECT_EQ(v.y, expected.y);
        EXPECT_EQ(v.z, expected.z);
    }
}

} // namespace propagationtest
