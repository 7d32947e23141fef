/*
 * Feeds simulated station readings of known attitude to CKestrin and checks the attitude, gyro
 * bias, residual, uncertainty and quality it returns. A test sets up a SyntheticTool, passes it to
 * Configure, and hands the tool's readings to ProcesarEstacionSimple for one position or
 * ProcesarEstacion for two. Inputs are in degrees, while returned angles go through Deg before
 * they are compared. The azimuth is searched at n steps per degree, so expectations differ on and
 * off that grid. The ambiguity flag, its candidates and the reference azimuth live in the library
 * object and carry over between calls.
 */
#include "SyntheticTool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using synthetic::AngleGap;
using synthetic::Attitude;
using synthetic::Deg;
using synthetic::SyntheticTool;

namespace {

constexpr double kAngleTol = 1e-7;

struct StationCase {
    Attitude attitude;
    double latitude;
    double indexA;
    double indexB; // second position of a two-position station
    double tilt;
    double tiltDirection;
    int n;
    // True when the azimuth is a whole multiple of 1/n degree, so the search can hit it: 123.45 is
    // on the grid at n = 100, 57.123 at n = 10 is not.
    bool onGrid;
};

std::string Describe(const StationCase& c) {
    return "incl " + std::to_string(c.attitude.inclination) + " az " + std::to_string(c.attitude.azimuth) +
           " tf " + std::to_string(c.attitude.toolFace) + " lat " + std::to_string(c.latitude) + " index " +
           std::to_string(c.indexA) + " tilt " + std::to_string(c.tilt) + " n " + std::to_string(c.n);
}

SyntheticTool ToolFor(const StationCase& c) {
    SyntheticTool tool;
    tool.latitude = c.latitude;
    tool.indexAngle = c.indexA;
    tool.moduleTilt = c.tilt;
    tool.moduleTiltDirection = c.tiltDirection;
    return tool;
}

void ExpectAttitude(const ESTACIONout& r, const StationCase& c) {
    EXPECT_NEAR(Deg(r.pos.inclination), c.attitude.inclination, kAngleTol);
    EXPECT_NEAR(AngleGap(Deg(r.pos.toolFace), c.attitude.toolFace), 0.0, kAngleTol);
    // Off the grid the nearest step is at most half a step away. With n = 10 that is 0.05 degree:
    // 57.123 is found as 57.1, a gap of 0.023.
    const double azimuthTol = c.onGrid ? kAngleTol : 0.5 / c.n + 1e-9;
    EXPECT_LE(AngleGap(Deg(r.pos.azimuth), c.attitude.azimuth), azimuthTol);
}

// Inclinations from near vertical to 70 degrees, azimuths all around, both hemispheres, with and without
// index angle and module tilt; most at the coarse grid to keep the run short.
const StationCase kCases[] = {
    {{3.0, 12.3, 40.0}, 45.0, 0.0, 180.0, 0.0, 0.0, 10, true},
    {{15.0, 87.6, 200.0}, -75.0, 0.0, 180.0, 0.0, 0.0, 10, true},
    {{35.0, 181.1, 310.0}, 75.0, 30.0, 210.0, 0.0, 0.0, 10, true},
    {{50.0, 266.6, 95.0}, 10.0, 0.0, 180.0, 0.8, 35.0, 10, true},
    {{70.0, 345.0, 170.0}, -30.0, 90.0, 270.0, 1.2, 250.0, 10, true},
    {{62.0, 300.0, 5.0}, 60.0, 0.0, 180.0, 0.5, 120.0, 10, true},
    {{25.0, 123.45, 275.0}, 52.0, 45.0, 225.0, 0.3, 300.0, 100, true},
    {{42.0, 57.123, 33.0}, 20.0, 0.0, 180.0, 0.0, 0.0, 10, false},
    {{8.0, 233.333, 260.0}, -45.0, 10.0, 190.0, 1.0, 80.0, 10, false},
    {{67.0, 151.6789, 128.0}, 75.0, 0.0, 180.0, 0.0, 0.0, 100, false},
};

class GyroStations : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so tables, flag and candidates start fresh
    // there but persist across calls within a test.
    std::unique_ptr<CKestrin> k = std::make_unique<CKestrin>();
};

// Both append methods return the new entry count, or -1 when the table is full; the entry lands at
// index count - 1.
TEST_F(GyroStations, AppendsUntilTheTablesAreFull) {
    ESTACIONin a;
    ESTACIONin b;
    a.indexAngle = 1.0;
    b.indexAngle = 2.0;
    EXPECT_EQ(k->AgregarEstacionSimple(a), 1);
    EXPECT_EQ(k->AgregarEstacionDif(a, b), 1);
    EXPECT_EQ(k->m_simpleStations[0].posA.indexAngle, 1.0);
    EXPECT_EQ(k->m_difStations[0].posA.indexAngle, 1.0);
    EXPECT_EQ(k->m_difStations[0].posB.indexAngle, 2.0);

    for (int i = 2; i <= CKestrin::kTableSize; ++i) {
        ASSERT_EQ(k->AgregarEstacionSimple(a), i);
        ASSERT_EQ(k->AgregarEstacionDif(a, b), i);
    }
    // 99 differs from everything stored so far, so a refused append that still wrote would show in
    // the last entry.
    b.indexAngle = 99.0;
    EXPECT_EQ(k->AgregarEstacionSimple(b), -1);
    EXPECT_EQ(k->AgregarEstacionDif(b, b), -1);
    EXPECT_EQ(k->m_simpleStationCount, CKestrin::kTableSize);
    EXPECT_EQ(k->m_difStationCount, CKestrin::kTableSize);
    EXPECT_EQ(k->m_difStations[CKestrin::kTableSize - 1].posB.indexAngle, 2.0);

    // The program empties a table by its count.
    k->m_simpleStationCount = 0;
    EXPECT_EQ(k->AgregarEstacionSimple(b), 1);
    EXPECT_EQ(k->m_simpleStations[0].posA.indexAngle, 99.0);
}

// Pins the quality curve: 100 up to an uncertainty of 0.4, then 100 / ((u - 0.4) / 2.4 / 1.5 + 1).
// For u = 4.0 the inner term is 3.6 / 3.6 = 1, which gives 50; u = 2.8 gives 60.
TEST_F(GyroStations, QualityFromUncertainty) {
    const struct {
        double u, qc;
    } cases[] = {
        {0.1, 100.0}, {0.4, 100.0}, {1.0, 100.0 / (0.6 / 2.4 / 1.5 + 1.0)}, {4.0, 50.0}, {2.8, 60.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(k->CalculaQC(c.u), c.qc, 1e-9) << c.u;
    EXPECT_NEAR(k->CalculaQC(1.0), 85.7142857142857, 1e-9);
}

// A single position cannot tell an x or y gyro bias from the earth's rate, so the tool gets no
// such offset. What the fitted azimuth leaves unexplained is returned both as bias and as
// residual.
TEST_F(GyroStations, SinglePositionRecoversTheAttitude) {
    for (const StationCase& c : kCases) {
        SCOPED_TRACE(Describe(c));
        SyntheticTool tool = ToolFor(c);
        tool.gyroErrors.offset.z = 0.7; // the z rate takes no part in the search
        synthetic::Configure(*k, tool);
        const ESTACIONout r = k->ProcesarEstacionSimple(tool.Station(c.attitude), c.n);
        ExpectAttitude(r, c);
        if (c.onGrid) {
            EXPECT_NEAR(r.gyroBias.x, 0.0, 1e-9);
            EXPECT_NEAR(r.gyroBias.y, 0.0, 1e-9);
            EXPECT_NEAR(r.gyroBias.z, 0.7, 1e-9);
        }
        EXPECT_EQ(r.residualXY.x, r.gyroBias.x);
        EXPECT_EQ(r.residualXY.y, r.gyroBias.y);
        EXPECT_EQ(r.residualXY.z, 0.0);
        EXPECT_EQ(r.spare.x, 0.0);
        EXPECT_GT(r.azimuthUncertainty, 0.0);
        EXPECT_NEAR(r.qc, k->CalculaQC(r.azimuthUncertainty), 1e-9);
    }
}

// The bias is the same in both positions, so it cancels in the difference of the two readings. The
// azimuth is found free of it, and the bias follows from what remains.
TEST_F(GyroStations, TwoPositionRecoversAttitudeAndBias) {
    const CARTXYZ bias(0.35, -0.2, 0.55);
    for (const StationCase& c : kCases) {
        SCOPED_TRACE(Describe(c));
        SyntheticTool tool = ToolFor(c);
        tool.gyroErrors.offset = synthetic::FromCart(bias);
        synthetic::Configure(*k, tool);
        ESTACIONin a;
        ESTACIONin b;
        tool.TwoPositions(c.attitude, c.indexA, c.indexB, a, b);
        const ESTACIONout r = k->ProcesarEstacion(a, b, c.n);
        ExpectAttitude(r, c);
        if (c.onGrid) {
            EXPECT_NEAR(r.gyroBias.x, bias.x, 1e-9);
            EXPECT_NEAR(r.gyroBias.y, bias.y, 1e-9);
            EXPECT_NEAR(r.gyroBias.z, bias.z, 1e-9);
            EXPECT_NEAR(r.residualXY.x, 0.0, 1e-9);
            EXPECT_NEAR(r.residualXY.y, 0.0, 1e-9);
        }
        EXPECT_EQ(r.residualXY.z, 0.0);
    }
}

// The gyro x and y axes are about 90.58 degrees apart, so the matrix is no rotation and its
// transpose does not undo it. Expected rates have to pass through the matrix itself.
TEST_F(GyroStations, SkewedGyroAxesArePredictedThroughTheCalibration) {
    using synthetic::Unit;
    using synthetic::Vec3;
    const Vec3 g0 = Unit({1.0, 0.02, 0.01});
    const Vec3 g1 = Unit({-0.03, 1.0, -0.015});
    SyntheticTool tool;
    tool.latitude = -37.0;
    tool.mechToGyro = synthetic::Mat3::FromRows(g0, g1, Unit(synthetic::Cross(g0, g1)));
    tool.gyroErrors.offset = {0.1, 0.2, 0.3};
    synthetic::Configure(*k, tool);
    const StationCase c{{48.0, 298.7, 222.0}, -37.0, 0.0, 180.0, 0.0, 0.0, 10, true};
    ESTACIONin a;
    ESTACIONin b;
    tool.TwoPositions(c.attitude, 0.0, 180.0, a, b);
    const ESTACIONout r = k->ProcesarEstacion(a, b, 10);
    ExpectAttitude(r, c);
    EXPECT_NEAR(r.gyroBias.x, 0.1, 1e-9);
    EXPECT_NEAR(r.gyroBias.y, 0.2, 1e-9);
    EXPECT_NEAR(r.gyroBias.z, 0.3, 1e-9);

    // A single position would take the x and y offsets for earth rate. Configure is not repeated,
    // as the skewed axes stay the same.
    tool.gyroErrors.offset = {};
    ExpectAttitude(k->ProcesarEstacionSimple(tool.Station(c.attitude), 10), c);
}

// One shift is added to the gyros of both positions. It cancels in their difference, so only
// gyroBias may move, and by that shift.
TEST_F(GyroStations, CommonBiasShiftsOnlyTheBias) {
    SyntheticTool tool;
    tool.latitude = 33.0;
    tool.gyroNoise = {0.2, 0.3, 0.0};
    synthetic::Configure(*k, tool);
    ESTACIONin a;
    ESTACIONin b;
    tool.TwoPositions({40.0, 77.77, 20.0}, 0.0, 180.0, a, b);
    const ESTACIONout r0 = k->ProcesarEstacion(a, b, 10);
    const CARTXYZ shift(2.0, -3.0, 1.0);
    a.gyro = a.gyro + shift;
    b.gyro = b.gyro + shift;
    const ESTACIONout r1 = k->ProcesarEstacion(a, b, 10);
    // Compared exactly: the azimuth is a grid step, and rounding in the shifted readings must not
    // change which step wins.
    EXPECT_EQ(r1.pos.azimuth, r0.pos.azimuth);
    EXPECT_EQ(r1.pos.inclination, r0.pos.inclination);
    EXPECT_EQ(r1.azimuthUncertainty, r0.azimuthUncertainty);
    EXPECT_EQ(r1.qc, r0.qc);
    EXPECT_NEAR(r1.residualXY.x, r0.residualXY.x, 1e-12);
    EXPECT_NEAR(r1.residualXY.y, r0.residualXY.y, 1e-12);
    EXPECT_NEAR(r1.gyroBias.x - r0.gyroBias.x, shift.x, 1e-12);
    EXPECT_NEAR(r1.gyroBias.y - r0.gyroBias.y, shift.y, 1e-12);
    EXPECT_NEAR(r1.gyroBias.z - r0.gyroBias.z, shift.z, 1e-12);
    // Off the grid a residual remains, and a two-position residual is half the differential one, not the
    // bias.
    EXPECT_NE(r0.residualXY.x, r0.gyroBias.x);
}

// Values of n above 100 act as 100, and values below 1, zero and negatives included, act as 1.
TEST_F(GyroStations, ResolutionIsClampedToOneThroughHundred) {
    SyntheticTool tool;
    tool.latitude = -20.0;
    synthetic::Configure(*k, tool);
    const ESTACIONin in = tool.Station({30.0, 211.37, 60.0});

    const ESTACIONout fine = k->ProcesarEstacionSimple(in, 100);
    const ESTACIONout finer = k->ProcesarEstacionSimple(in, 250);
    EXPECT_EQ(finer.pos.azimuth, fine.pos.azimuth);
    EXPECT_EQ(finer.azimuthUncertainty, fine.azimuthUncertainty);
    EXPECT_EQ(finer.qc, fine.qc);
    EXPECT_NEAR(Deg(fine.pos.azimuth), 211.37, 1e-7);

    const ESTACIONout coarse = k->ProcesarEstacionSimple(in, 1);
    EXPECT_NEAR(Deg(coarse.pos.azimuth), 211.0, 1e-7);
    for (int n : {0, -5}) {
        const ESTACIONout r = k->ProcesarEstacionSimple(in, n);
        EXPECT_EQ(r.pos.azimuth, coarse.pos.azimuth) << n;
        EXPECT_EQ(r.azimuthUncertainty, coarse.azimuthUncertainty) << n;
        // Only the index angle differs from the first reading, so the pair describes no real
        // station; it can show a finite quality, not a correct azimuth.
        ESTACIONin b = in;
        b.indexAngle = 180.0;
        EXPECT_TRUE(std::isfinite(k->ProcesarEstacion(in, b, n).qc)) << n;
    }
}

// The quality is scaled by the ratio of the accelerometer magnitude and 1, smaller over larger:
// 1.25 gives 1 / 1.25 = 0.8, and 0.8 gives 0.8. The attitude depends on gravity's direction alone.
TEST_F(GyroStations, AccelerometerMagnitudeScalesTheQuality) {
    for (double g : {1.25, 0.8}) {
        SyntheticTool tool;
        tool.latitude = 40.0;
        tool.gravityMagnitude = g;
        synthetic::Configure(*k, tool);
        const ESTACIONout r = k->ProcesarEstacionSimple(tool.Station({20.0, 100.0, 45.0}), 10);
        EXPECT_NEAR(r.qc, k->CalculaQC(r.azimuthUncertainty) * 0.8, 1e-9) << g;
        EXPECT_NEAR(Deg(r.pos.azimuth), 100.0, 1e-7) << g;
        EXPECT_NEAR(Deg(r.pos.inclination), 20.0, 1e-7) << g;
    }

    // A two-position station takes the mean of both positions' factors, though only A sets the attitude.
    SyntheticTool tool;
    tool.latitude = 40.0;
    synthetic::Configure(*k, tool);
    ESTACIONin a;
    ESTACIONin b;
    tool.TwoPositions({20.0, 100.0, 45.0}, 0.0, 180.0, a, b);
    // A keeps factor 1 and B gets 0.8, so the mean is 0.9.
    b.acel = CARTXYZ(b.acel.x * 1.25, b.acel.y * 1.25, b.acel.z * 1.25);
    const ESTACIONout r = k->ProcesarEstacion(a, b, 10);
    EXPECT_NEAR(r.qc, k->CalculaQC(r.azimuthUncertainty) * 0.9, 1e-9);
    EXPECT_NEAR(Deg(r.pos.azimuth), 100.0, 1e-7);
}

// A horizontal tool sees the same x and y rates at azimuth A and at 180 - A.
class StationAmbiguity : public GyroStations {
protected:
    // Tests change gyroNoise after SetUp without a new Configure, because the noise acts on the
    // readings the tool produces afterwards.
    SyntheticTool tool;
    void SetUp() override {
        tool.latitude = 40.0;
        synthetic::Configure(*k, tool);
    }
    ESTACIONin Horizontal(double azimuth) const { return tool.Station({90.0, azimuth, 30.0}); }
};

// Azimuth 30 mirrors to 180 - 30 = 150. Both fit equally well, so the test accepts either one as
// the returned azimuth.
TEST_F(StationAmbiguity, HorizontalToolRaisesTheFlagWithBothCandidates) {
    const ESTACIONout r = k->ProcesarEstacionSimple(Horizontal(30.0), 10);
    EXPECT_TRUE(k->m_azimuthAmbiguous);
    EXPECT_NEAR(k->m_candidateAzimuth1, 30.0, 1e-9);
    EXPECT_NEAR(k->m_candidateAzimuth2, 150.0, 1e-9);
    EXPECT_GT(r.qc, 60.0);
    const double az = Deg(r.pos.azimuth);
    EXPECT_TRUE(AngleGap(az, 30.0) < 1e-7 || AngleGap(az, 150.0) < 1e-7) << az;

    // Once raised, later ambiguous stations leave the flag and the candidates alone.
    k->ProcesarEstacionSimple(Horizontal(-60.0), 10);
    // This station alone would have given -60 and 240, so a rewrite would show.
    EXPECT_TRUE(k->m_azimuthAmbiguous);
    EXPECT_NEAR(k->m_candidateAzimuth1, 30.0, 1e-9);
    EXPECT_NEAR(k->m_candidateAzimuth2, 150.0, 1e-9);
}

// The candidate nearer to the reference on the circle wins: -170 is 40 degrees from 150 but 160
// from 30. At 90 both are 60 away, and the tie goes to 30.
TEST_F(StationAmbiguity, ReferenceAzimuthPicksTheSide) {
    k->m_useReferenceAzimuth = true;
    const struct {
        double reference, expected;
    } cases[] = {{140.0, 150.0}, {20.0, 30.0}, {-170.0, 150.0}, {350.0, 30.0}, {90.0, 30.0}};
    for (const auto& c : cases) {
        k->m_referenceAzimuth = c.reference;
        const ESTACIONout r = k->ProcesarEstacionSimple(Horizontal(30.0), 10);
        EXPECT_NEAR(AngleGap(Deg(r.pos.azimuth), c.expected), 0.0, 1e-7) << c.reference;

        ESTACIONin a;
        ESTACIONin b;
        tool.TwoPositions({90.0, 30.0, 30.0}, 0.0, 180.0, a, b);
        const ESTACIONout d = k->ProcesarEstacion(a, b, 10);
        EXPECT_NEAR(AngleGap(Deg(d.pos.azimuth), c.expected), 0.0, 1e-7) << c.reference;
    }
    // With a reference the library neither raises the flag nor writes candidates.
    EXPECT_FALSE(k->m_azimuthAmbiguous);
    EXPECT_EQ(k->m_candidateAzimuth1, 0.0);
    EXPECT_EQ(k->m_candidateAzimuth2, 0.0);
}

// Candidate 1 is the solution in the half circle around north, candidate 2 the one around south,
// whichever is true. Here 200 mirrors to 180 - 200 = -20, which is listed first.
TEST_F(StationAmbiguity, TwoPositionStationRaisesTheFlagToo) {
    ESTACIONin a;
    ESTACIONin b;
    tool.TwoPositions({90.0, 200.0, 30.0}, 0.0, 180.0, a, b);
    k->ProcesarEstacion(a, b, 10);
    EXPECT_TRUE(k->m_azimuthAmbiguous);
    EXPECT_NEAR(k->m_candidateAzimuth1, -20.0, 1e-9);
    EXPECT_NEAR(k->m_candidateAzimuth2, 200.0, 1e-9);
}

// The flag needs a quality above 60, while the candidates are stored even for a poorer station.
TEST_F(StationAmbiguity, PoorStationWritesCandidatesWithoutTheFlag) {
    tool.gyroNoise = {3.0, 3.0, 0.0};
    const ESTACIONout r = k->ProcesarEstacionSimple(Horizontal(30.0), 10);
    EXPECT_LE(r.qc, 60.0);
    EXPECT_FALSE(k->m_azimuthAmbiguous);
    EXPECT_NEAR(k->m_candidateAzimuth1, 30.0, 1e-9);
    EXPECT_NEAR(k->m_candidateAzimuth2, 150.0, 1e-9);
}

// 30 and 150 lie 120 degrees apart. A larger uncertainty covers both, so they do not count as
// separate solutions.
TEST_F(StationAmbiguity, CandidatesWithinTheUncertaintyAreNotWritten) {
    tool.gyroNoise = {10.0, 10.0, 0.0};
    const ESTACIONout r = k->ProcesarEstacionSimple(Horizontal(30.0), 10);
    EXPECT_GT(r.azimuthUncertainty, 120.0);
    EXPECT_FALSE(k->m_azimuthAmbiguous);
    EXPECT_EQ(k->m_candidateAzimuth1, 0.0);
    EXPECT_EQ(k->m_candidateAzimuth2, 0.0);
}

TEST_F(StationAmbiguity, MinimumOnTheEdgeOfItsHalfIsNotAmbiguous) {
    // Due east the two mirror solutions meet at the border of the half circles.
    const ESTACIONout r = k->ProcesarEstacionSimple(Horizontal(90.0), 10);
    EXPECT_NEAR(Deg(r.pos.azimuth), 90.0, 1e-7);
    EXPECT_FALSE(k->m_azimuthAmbiguous);
    EXPECT_EQ(k->m_candidateAzimuth1, 0.0);
    EXPECT_EQ(k->m_candidateAzimuth2, 0.0);
}

// With this much noise no azimuth fits worse enough than the best to bound the uncertainty, so it
// becomes 180.
TEST_F(GyroStations, UncertaintyIsAHalfCircleWhenNothingLeavesTheThreshold) {
    SyntheticTool tool;
    tool.latitude = 40.0;
    tool.gyroNoise = {100.0, 100.0, 0.0};
    synthetic::Configure(*k, tool);
    const ESTACIONout r = k->ProcesarEstacionSimple(tool.Station({20.0, 10.0, 0.0}), 10);
    EXPECT_EQ(r.azimuthUncertainty, 180.0);
    // (180 - 0.4) / 3.6 + 1 = 50.89, and 100 / 50.89 = 1.965.
    EXPECT_NEAR(r.qc, 1.965, 1e-3);
}

} // namespace
