#include "SyntheticTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using synthetic::AngleGap;
using synthetic::Attitude;
using synthetic::Rad;
using synthetic::SyntheticTool;

namespace {

// Accelerometer reading of a module at an inclination and gravity tool face (degrees).
CARTXYZ Gravity(double inclination, double toolFace) {
    const double i = Rad(inclination), t = Rad(toolFace);
    return CARTXYZ(-std::cos(t) * std::sin(i), -std::sin(t) * std::sin(i), -std::cos(i));
}

class GyroAxis : public ::testing::Test {
protected:
    std::unique_ptr<CKestrin> k = std::make_unique<CKestrin>();

    void SetUp() override { k->SetIMU2HOUSING(0.3, 45.0); }

    // A two-position station of a module tilted by (tilt, direction) in its housing.
    void AddStation(const Attitude& at, double tilt, double direction, double indexA = 0.0,
                    double indexB = 180.0) {
        SyntheticTool tool;
        tool.latitude = 35.0;
        tool.moduleTilt = tilt;
        tool.moduleTiltDirection = direction;
        ESTACIONin a;
        ESTACIONin b;
        tool.TwoPositions(at, indexA, indexB, a, b);
        ASSERT_GT(k->AgregarEstacionDif(a, b), 0);
    }
    // Inclined station whose inclination difference A - B is d degrees at gravity tool face tf.
    void AddFitRow(double toolFace, double d) {
        ESTACIONin a;
        ESTACIONin b;
        a.acel = Gravity(40.0 + d, toolFace);
        b.acel = Gravity(40.0, 0.0);
        b.indexAngle = 180.0;
        ASSERT_GT(k->AgregarEstacionDif(a, b), 0);
    }
    void ExpectAxis(double angle, double direction, double angleTol, double directionTol) {
        EXPECT_NEAR(k->m_imuHousingAngle, angle, angleTol);
        EXPECT_LE(AngleGap(k->m_imuHousingAxisAngle, direction), directionTol);
    }
    void ExpectUnchanged() {
        EXPECT_EQ(k->m_imuHousingAngle, 0.3);
        EXPECT_EQ(k->m_imuHousingAxisAngle, 45.0);
        const MATXYZ& m = k->m_imuToHousing;
        for (double v : {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22})
            EXPECT_TRUE(std::isfinite(v));
    }
};

TEST_F(GyroAxis, NearlyVerticalStationGivesTheTiltExactly) {
    AddStation({2.0, 50.0, 10.0}, 0.7, 35.0);
    EXPECT_TRUE(k->CalcularEjeGiroM());
    ExpectAxis(0.7, 35.0, 1e-9, 1e-7);

    // More vertical stations average their axes.
    AddStation({4.0, 250.0, 300.0}, 0.7, 35.0);
    EXPECT_TRUE(k->CalcularEjeGiroM());
    ExpectAxis(0.7, 35.0, 1e-9, 1e-7);
}

TEST_F(GyroAxis, InclinedStationsFitTheTiltAsASineInToolFace) {
    const struct {
        int stations;
        double tilt, direction;
    } cases[] = {{2, 0.5, 200.0}, {3, 1.0, 35.0}, {5, 1.5, 300.0}, {5, 0.2, 0.0}};
    const double toolFaces[] = {10.0, 100.0, 190.0, 280.0, 45.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stations);
        k->m_difStationCount = 0;
        for (int i = 0; i < c.stations; ++i)
            AddStation({30.0 + 5.0 * i, 50.0 * i, toolFaces[i]}, c.tilt, c.direction);
        EXPECT_TRUE(k->CalcularEjeGiroM());
        // The inclination difference is a sine wave only to first order in the tilt.
        ExpectAxis(c.tilt, c.direction, 0.01 * c.tilt, 1.0);
    }
}

TEST_F(GyroAxis, NotEnoughStationsLeaveTheAxis) {
    EXPECT_FALSE(k->CalcularEjeGiroM());
    ExpectUnchanged();

    AddStation({30.0, 10.0, 80.0}, 1.0, 90.0);
    EXPECT_FALSE(k->CalcularEjeGiroM());
    ExpectUnchanged();

    // A nearly vertical station whose positions are not a half turn apart has no axis.
    k->m_difStationCount = 0;
    AddStation({2.0, 10.0, 80.0}, 1.0, 90.0, 0.0, 150.0);
    EXPECT_FALSE(k->CalcularEjeGiroM());
    ExpectUnchanged();
}

TEST_F(GyroAxis, FitReplacesTheVerticalEstimateOnlyWithEnoughRows) {
    AddStation({2.0, 50.0, 10.0}, 0.3, 10.0);
    AddStation({40.0, 80.0, 60.0}, 1.0, 200.0);
    EXPECT_TRUE(k->CalcularEjeGiroM());
    ExpectAxis(0.3, 10.0, 1e-9, 1e-7);

    AddStation({50.0, 120.0, 170.0}, 1.0, 200.0);
    EXPECT_TRUE(k->CalcularEjeGiroM());
    ExpectAxis(1.0, 200.0, 0.01, 1.0);
}

TEST_F(GyroAxis, FittedTiltAboveTheCapIsReplaced) {
    const struct {
        double cs, cc, angle, direction;
    } cases[] = {{3.0, 0.0, 1.5, 90.0}, {0.0, -2.0, 1.0, 180.0}, {5.0, 0.0, 0.0001, 90.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cs);
        k->m_difStationCount = 0;
        for (double tf : {30.0, 150.0, 270.0})
            AddFitRow(tf, c.cs * std::sin(Rad(tf)) + c.cc * std::cos(Rad(tf)));
        EXPECT_TRUE(k->CalcularEjeGiroM());
        ExpectAxis(c.angle, c.direction, 1e-9, 1e-7);
    }
}

TEST_F(GyroAxis, SingularToolFacesSetNoAxis) {
    // Tool face 0 for every inclined station: the sine column of the fit is all zeros.
    for (int stations : {2, 3}) {
        SCOPED_TRACE(stations);
        k->m_difStationCount = 0;
        for (int i = 0; i < stations; ++i)
            AddFitRow(0.0, 0.5 + i);
        EXPECT_FALSE(k->CalcularEjeGiroM());
        ExpectUnchanged();
    }

    // With a nearly vertical estimate the failed fit leaves that estimate standing.
    AddStation({2.0, 50.0, 10.0}, 0.6, 70.0);
    EXPECT_TRUE(k->CalcularEjeGiroM());
    ExpectAxis(0.6, 70.0, 1e-9, 1e-7);

    // Later stations stay finite.
    SyntheticTool tool;
    synthetic::Configure(*k, tool);
    k->SetIMU2HOUSING(0.3, 45.0);
    k->m_difStationCount = 0;
    AddFitRow(0.0, 1.0);
    AddFitRow(0.0, 2.0);
    EXPECT_FALSE(k->CalcularEjeGiroM());
    const ESTACIONout r = k->ProcesarEstacionSimple(tool.Station({30.0, 20.0, 0.0}), 10);
    EXPECT_TRUE(std::isfinite(r.pos.azimuth));
    EXPECT_TRUE(std::isfinite(r.qc));
}

TEST_F(GyroAxis, TurningAxisFromGravity) {
    ESTACIONin a;
    ESTACIONin b;
    a.acel = CARTXYZ(0.0, 0.0, 1.0);
    b.acel = CARTXYZ(0.02, 0.0, 0.9998);
    const struct {
        double indexA, indexB;
        bool ok;
    } indexes[] = {{0.0, 180.0, true},   {0.0, 175.0, true},    {0.0, 185.0, true},
                   {0.0, 185.01, false}, {350.0, 170.0, false}, {180.0, 0.0, false}};
    for (const auto& c : indexes) {
        a.indexAngle = c.indexA;
        b.indexAngle = c.indexB;
        CARTXYZ axis(7.0, 7.0, 7.0);
        EXPECT_EQ(k->CalcularEjeGiroA(a, b, &axis), c.ok) << c.indexA << " " << c.indexB;
        if (c.ok) {
            const double nb = std::sqrt(0.02 * 0.02 + 0.9998 * 0.9998);
            const double sx = 0.02 / nb, sz = 1.0 + 0.9998 / nb;
            EXPECT_NEAR(axis.x, sx / std::hypot(sx, sz), 1e-12);
            EXPECT_NEAR(axis.y, 0.0, 1e-15);
            EXPECT_NEAR(axis.z, sz / std::hypot(sx, sz), 1e-12);
        } else {
            EXPECT_EQ(axis.x, 7.0);
        }
    }

    // Gravity across the axis gives no usable sum.
    a.acel = CARTXYZ(1.0, 0.0, 0.0);
    b.acel = CARTXYZ(-1.0, 0.0, 0.0);
    a.indexAngle = 0.0;
    b.indexAngle = 180.0;
    CARTXYZ axis(7.0, 7.0, 7.0);
    EXPECT_FALSE(k->CalcularEjeGiroA(a, b, &axis));
    EXPECT_EQ(axis.z, 7.0);
}

TEST_F(GyroAxis, TurningAxisFromGyros) {
    const CARTXYZ rest1(10.0, -4.0, 3.0);
    const CARTXYZ rest2(12.0, -6.0, 5.0);
    const CARTXYZ temps(25.0, 25.0, 25.0);
    const struct {
        CARTXYZ rate; // on top of the rest readings' mean
        double limit;
        bool ok;
    } cases[] = {{CARTXYZ(0.0, 7200.0, -9600.0), 30.0, true}, // |w| 12000: 12000 * 30 = 360000
                 {CARTXYZ(0.0, 0.0, 11999.0), 30.0, false},
                 {CARTXYZ(0.0, 0.0, 20000.0), 30.5, false},
                 {CARTXYZ(0.0, 0.0, 20000.0), 20.0, true}};
    for (const auto& c : cases) {
        const CARTXYZ turning(11.0 + c.rate.x, -5.0 + c.rate.y, 4.0 + c.rate.z);
        double axis[3] = {7.0, 7.0, 7.0};
        EXPECT_EQ(k->CalcularEjeGiroG(rest1, rest2, turning, temps, axis, c.limit), c.ok) << c.limit;
        if (c.ok) {
            const double n = std::sqrt(c.rate.x * c.rate.x + c.rate.y * c.rate.y + c.rate.z * c.rate.z);
            const double sign = c.rate.z < 0.0 ? -1.0 : 1.0;
            EXPECT_NEAR(axis[0], sign * c.rate.x / n, 1e-12);
            EXPECT_NEAR(axis[1], sign * c.rate.y / n, 1e-12);
            EXPECT_NEAR(axis[2], sign * c.rate.z / n, 1e-12);
        } else {
            EXPECT_EQ(axis[0], 7.0);
        }
    }

    // The gyro gains of the calibration scale the turning rate.
    CARTyTEMP gain;
    gain.value = CARTXYZ(2.0, 2.0, 2.0);
    gain.temperature = CARTXYZ(25.0, 25.0, 25.0);
    k->m_gyroGainTable = &gain;
    k->m_gyroGainCount = 1;
    double axis[3];
    EXPECT_TRUE(k->CalcularEjeGiroG(rest1, rest2, CARTXYZ(11.0, -5.0, 4.0 + 6000.0), temps, axis, 30.0));
    EXPECT_FALSE(k->CalcularEjeGiroG(rest1, rest2, CARTXYZ(11.0, -5.0, 4.0 + 5999.0), temps, axis, 30.0));
    k->m_gyroGainTable = nullptr;
    k->m_gyroGainCount = 0;
}

// Four attitude pairs of a laboratory stand, tool faces a quarter turn apart.
void LabPairs(POS_PARAM pairs[8], double moduleAmplitude, double housingAmplitude) {
    for (int j = 0; j < 4; ++j) {
        const double tf = Rad(90.0 * j);
        const double inclination = 30.0 + housingAmplitude * std::cos(tf);
        pairs[2 * j] = POS_PARAM{Rad(inclination + moduleAmplitude * std::sin(tf)), Rad(20.0), tf, 0.0};
        pairs[2 * j + 1] = POS_PARAM{Rad(inclination), Rad(20.0), tf, 0.0};
    }
}

TEST_F(GyroAxis, LaboratoryPairsSetBothAxes) {
    POS_PARAM pairs[8];
    LabPairs(pairs, 0.0, 8.0);
    EXPECT_EQ(k->ProcesoEjesLABCAL(pairs), 0);
    EXPECT_EQ(k->m_imuHousingAngle, 0.0);
    EXPECT_NEAR(k->m_imuHousingAxisAngle, 90.0, 1e-9);
    // Half the amplitude, under the housing cap of 5 degrees that would replace it for the module.
    EXPECT_NEAR(k->m_housingWellAngle, 4.0, 1e-9);
    EXPECT_LE(AngleGap(k->m_housingWellAxisAngle, 0.0), 1e-7);

    LabPairs(pairs, 6.0, 1.0);
    EXPECT_EQ(k->ProcesoEjesLABCAL(pairs), 0);
    EXPECT_EQ(k->m_imuHousingAngle, 0.0001);
    EXPECT_NEAR(k->m_imuHousingAxisAngle, 90.0, 1e-7);
    // The housing fit sees the inclinations of A, module difference included: half of sqrt(6^2 + 1^2), over
    // the module cap but under the housing cap.
    EXPECT_NEAR(k->m_housingWellAngle, 0.5 * std::sqrt(37.0), 1e-4);
    EXPECT_NEAR(k->m_housingWellAxisAngle, synthetic::Deg(std::atan2(6.0, 1.0)), 1e-2);

    // Identical tool faces leave the module axis as it was; the housing fit, through that tilted module,
    // is merely ill-conditioned and capped.
    k->SetIMU2HOUSING(0.3, 45.0);
    for (int j = 0; j < 8; ++j)
        pairs[j].toolFace = 0.0;
    EXPECT_EQ(k->ProcesoEjesLABCAL(pairs), 0);
    ExpectUnchanged();
    EXPECT_TRUE(std::isfinite(k->m_housingWellAngle));
    EXPECT_TRUE(std::isfinite(k->m_housingWellAxisAngle));
}

} // namespace
