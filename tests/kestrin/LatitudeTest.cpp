#include "SyntheticTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using synthetic::Attitude;
using synthetic::Deg;
using synthetic::Mat3;
using synthetic::Rad;
using synthetic::SyntheticTool;
using synthetic::Vec3;

namespace {

class LatitudeInference : public ::testing::Test {
protected:
    std::unique_ptr<CKestrin> k = std::make_unique<CKestrin>();
};

TEST_F(LatitudeInference, RecoversTheLatitudeOfATwoPositionStation) {
    const struct {
        double latitude;
        Attitude attitude;
        double skewX, skewY; // in-plane directions of the x and y gyro axes, degrees
        double indexA;
    } cases[] = {
        {40.0, {30.0, 75.0, 120.0}, 0.0, 0.0, 0.0},     {-75.0, {5.0, 300.0, 10.0}, 2.0, -1.5, 0.0},
        {75.0, {65.0, 190.0, 250.0}, -3.0, 4.0, 90.0},  {0.0, {45.0, 10.0, 330.0}, 1.0, 1.0, 0.0},
        {-20.0, {88.0, 135.0, 45.0}, 0.5, -2.5, 200.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latitude);
        SyntheticTool tool;
        tool.latitude = c.latitude;
        const double ax = Rad(c.skewX), ay = Rad(c.skewY);
        tool.mechToGyro = Mat3::FromRows({std::cos(ax), std::sin(ax), 0.0},
                                         {-std::sin(ay), std::cos(ay), 0.0}, {0.0, 0.0, 1.0});
        tool.gyroErrors.offset = {0.4, -0.3, 0.2}; // cancels in the difference of the positions
        synthetic::Configure(*k, tool);
        ESTACIONin a;
        ESTACIONin b;
        tool.TwoPositions(c.attitude, c.indexA, c.indexA + 180.0, a, b);

        // The other candidate is the earth-rate direction mirrored along the module's turning axis.
        tool.indexAngle = c.indexA;
        const Mat3 imu = tool.ImuMatrix(c.attitude);
        const Vec3 w = (1.0 / synthetic::kEarthRate) * (imu.Transposed() * tool.EarthRate());
        const Vec3 u = synthetic::Unit(tool.AcelFor(imu));
        const double mirrored = Deg(std::acos(w.x * u.x + w.y * u.y - w.z * u.z)) - 90.0;

        double lat1 = 0.0;
        double lat2 = 0.0;
        ASSERT_TRUE(k->InferirLatitud(a, b, &lat1, &lat2));
        EXPECT_LE(lat1, lat2);
        const double found = std::fabs(lat1 - c.latitude) < std::fabs(lat2 - c.latitude) ? lat1 : lat2;
        const double other = found == lat1 ? lat2 : lat1;
        EXPECT_NEAR(found, c.latitude, 1e-9);
        EXPECT_NEAR(other, mirrored, 1e-9);
    }
}

// Identity gyro frame and a vertical module: the candidates are plain arc cosines.
class WorkedLatitude : public LatitudeInference {
protected:
    ESTACIONin a;
    ESTACIONin b;
    void SetUp() override {
        a.acel = CARTXYZ(0.0, 0.0, 1.0);
        b.acel = CARTXYZ(0.3, 0.3, 0.3); // not used
        a.gyro = CARTXYZ(20.0, 3.0, 1.0);
        b.gyro = CARTXYZ(20.0 - 15.041, 3.0, -7.0);
        b.indexAngle = 180.0;
    }
};

TEST_F(WorkedLatitude, HalfEarthRateAcrossTheAxisGivesSixtyDegrees) {
    double lat1 = 0.0;
    double lat2 = 0.0;
    ASSERT_TRUE(k->InferirLatitud(a, b, &lat1, &lat2));
    EXPECT_NEAR(lat1, -60.0, 1e-9);
    EXPECT_NEAR(lat2, 60.0, 1e-9);
}

TEST_F(WorkedLatitude, IndexAnglesMustBeAHalfTurnApart) {
    const struct {
        double a, b;
        bool ok;
    } cases[] = {{0.0, 185.0, true},  {0.0, 175.0, true},   {0.0, 185.01, false},
                 {180.0, 0.0, false}, {270.0, 90.0, false}, {0.0, 174.9, false}};
    for (const auto& c : cases) {
        a.indexAngle = c.a;
        b.indexAngle = c.b;
        double lat1 = 123.0;
        double lat2 = 456.0;
        EXPECT_EQ(k->InferirLatitud(a, b, &lat1, &lat2), c.ok) << c.a << " " << c.b;
        if (!c.ok) {
            EXPECT_EQ(lat1, 123.0);
            EXPECT_EQ(lat2, 456.0);
        }
    }
}

TEST_F(WorkedLatitude, DegenerateRatesStillGiveCandidates) {
    // Equal readings: the earth rate along the axis, candidates symmetric about the equator.
    b.gyro = a.gyro;
    a.acel = CARTXYZ(0.0, 0.6, -0.8);
    double lat1 = 0.0;
    double lat2 = 0.0;
    ASSERT_TRUE(k->InferirLatitud(a, b, &lat1, &lat2));
    EXPECT_NEAR(lat1, -Deg(std::asin(0.8)), 1e-9);
    EXPECT_NEAR(lat2, -lat1, 1e-12);

    // A half difference above the earth rate: both candidates from the horizontal vector, equal.
    b.gyro = CARTXYZ(a.gyro.x - 40.0, a.gyro.y + 10.0, 0.0);
    ASSERT_TRUE(k->InferirLatitud(a, b, &lat1, &lat2));
    EXPECT_EQ(lat1, lat2);
    EXPECT_TRUE(std::isfinite(lat1));

    // Earth rate along gravity: rounding puts the arc cosine's argument a hair above 1.
    const double n = std::sqrt(0.00037 * 0.00037 + 0.000147 * 0.000147 + 1.0);
    a.acel = CARTXYZ(0.00037, 0.000147, 1.0);
    a.gyro = CARTXYZ(2.0 * 15.041 * (0.00037 / n), 2.0 * 15.041 * (0.000147 / n), 0.0);
    b.gyro = CARTXYZ(0.0, 0.0, 0.0);
    ASSERT_TRUE(k->InferirLatitud(a, b, &lat1, &lat2));
    EXPECT_EQ(lat1, -90.0);
    EXPECT_NEAR(lat2, 90.0, 0.1);
}

} // namespace
