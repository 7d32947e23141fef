/*
 * Checks the eight-station roll test by working backwards from a known answer. Known gyro errors
 * are put into a synthetic tool, the stations it would measure are fed to the calculator one at a
 * time, and ProcesarRollTest must recover those errors. Tool settings come first, then the
 * stations, then the evaluation, because each station is made from the tool as it stands at that
 * moment. Further cases cover sets of stations that must be refused and the sorting of stations
 * into roll positions.
 */
#include "SyntheticTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>

using synthetic::Mat3;
using synthetic::Rad;
using synthetic::SyntheticTool;

namespace {

// A roll-test station: roll position k (0..3) measured with the tool horizontal, pointing east or west.
struct RollStation {
    int k;
    bool east;
};

// Table order of the eight measurements; the function must sort them itself.
const RollStation kShuffled[8] = {{2, false}, {0, true}, {1, true}, {3, false},
                                  {0, false}, {2, true}, {3, true}, {1, false}};

// GoogleTest builds a new fixture for each test, so errors, stations and calibration set in one
// test don't reach the next.
class RollTest : public ::testing::Test {
protected:
    std::unique_ptr<CKestrin> k = std::make_unique<CKestrin>();
    SyntheticTool tool;

    // Set the tool's errors and latitude before calling this, since later changes don't alter
    // stations already added. The count is reset first, so one test may call it twice. A failed
    // ASSERT in here leaves only this helper, not the calling test.
    void Fill(double referenceToolFace, const RollStation (&order)[8]) {
        synthetic::Configure(*k, tool);
        k->m_simpleStationCount = 0;
        for (int s = 0; s < 8; ++s) {
            const RollStation& r = order[s];
            // Each station gets its own temperatures: x climbs from 24.0 to 34.5 and y falls from
            // 30.0 to 23.0, which gives the range checks distinct ends.
            tool.gyroTemp = {24.0 + 1.5 * s, 30.0 - s, 0.0};
            const synthetic::Attitude at{90.0, r.east ? 90.0 : 270.0, referenceToolFace + 90.0 * r.k};
            ASSERT_EQ(k->AgregarEstacionSimple(tool.Station(at)), s + 1);
        }
    }
    static ROLLTESTres Sentinel() {
        ROLLTESTres r;
        std::memset(static_cast<void*>(&r), 0x5a, sizeof r);
        return r;
    }
    // Compares raw bytes, so even one field written before a refusal shows up.
    static bool Untouched(const ROLLTESTres& r) {
        const ROLLTESTres s = Sentinel();
        return std::memcmp(&r, &s, sizeof r) == 0;
    }
};

TEST_F(RollTest, GivesBackInjectedOffsetsGainsAndSensitivities) {
    tool.latitude = 0.0;
    tool.gyroErrors.offset = {0.8, -1.3, 0.0};
    tool.gyroErrors.gain = {1.02, 0.97, 1.0};
    // Indices 0 and 1 come back as dxx and dxy, 4 and 5 as dyx and dyy; the other four stay zero.
    const double sens[8] = {0.11, -0.07, 0.0, 0.0, 0.05, 0.13, 0.0, 0.0};
    std::memcpy(tool.gyroErrors.gravity, sens, sizeof sens);

    // A calibration whose g-sensitivity is looked up at the middle of the test's temperatures.
    GravParam rows[2];
    rows[0].temperature = CARTXYZ(20.0, 20.0, 20.0);
    rows[1].temperature = CARTXYZ(40.0, 40.0, 40.0);
    rows[0].coef[0] = 0.1, rows[1].coef[0] = 0.3;
    rows[0].coef[1] = 0.0, rows[1].coef[1] = 0.4;
    rows[0].coef[4] = 1.0, rows[1].coef[4] = 2.0;
    rows[0].coef[5] = 0.0, rows[1].coef[5] = -1.0;
    k->m_gyroGravityTable = rows;
    k->m_gyroGravityCount = 2;

    Fill(5.0, kShuffled);
    ROLLTESTres r;
    ASSERT_TRUE(k->ProcesarRollTest(&r));
    // The rows are local to this test while the calculator belongs to the fixture and outlives
    // them, so the pointer is dropped here.
    k->m_gyroGravityTable = nullptr;
    k->m_gyroGravityCount = 0;

    EXPECT_NEAR(r.offsetX, 0.8, 1e-9);
    EXPECT_NEAR(r.offsetY, -1.3, 1e-9);
    // The gain reported is the correction, the reciprocal of the injected one: 1.02 comes back as
    // about 0.9804.
    EXPECT_NEAR(r.gainX, 1.0 / 1.02, 1e-9);
    EXPECT_NEAR(r.gainY, 1.0 / 0.97, 1e-9);
    EXPECT_NEAR(r.dxx, 0.11, 1e-9);
    EXPECT_NEAR(r.dxy, -0.07, 1e-9);
    EXPECT_NEAR(r.dyx, 0.05, 1e-9);
    EXPECT_NEAR(r.dyy, 0.13, 1e-9);
    EXPECT_NEAR(r.rollAngleX, 5.0, 1e-9);
    EXPECT_NEAR(r.rollAngleY, 5.0, 1e-9);

    // Half turns apart the earth rate and the sensitivities cancel: only the offsets remain.
    for (double v : {r.symXEast0, r.symXEast90, r.symXWest0, r.symXWest90})
        EXPECT_NEAR(v, 0.8, 1e-9);
    for (double v : {r.symYEast0, r.symYEast90, r.symYWest0, r.symYWest90})
        EXPECT_NEAR(v, -1.3, 1e-9);
    for (double v : {r.symXEastDiff, r.symXWestDiff, r.symYEastDiff, r.symYWestDiff})
        EXPECT_NEAR(v, 0.0, 1e-9);

    EXPECT_EQ(r.offsetXDiff, r.offsetX);
    EXPECT_EQ(r.offsetYDiff, r.offsetY);
    EXPECT_EQ(r.gainXDiff, r.gainX - 1.0);
    EXPECT_EQ(r.gainYDiff, r.gainY - 1.0);
    EXPECT_EQ(r.tempXMin, 24.0);
    EXPECT_EQ(r.tempXMax, 34.5);
    EXPECT_EQ(r.tempYMin, 23.0);
    EXPECT_EQ(r.tempYMax, 30.0);
    EXPECT_EQ(r.tempXMid, 29.25);
    EXPECT_EQ(r.tempYMid, 26.5);
    // Calibration at (29.25, 26.5): x group 46.25 % and y group 32.5 % of the way between the rows.
    EXPECT_NEAR(r.dxxDiff, 0.11 - (0.1 + 0.2 * 0.4625), 1e-9);
    // The calibrated value is 0.4 * 0.4625 = 0.185, so the difference is -0.07 - 0.185 = -0.255.
    EXPECT_NEAR(r.dxyDiff, -0.07 - 0.4 * 0.4625, 1e-9);
    EXPECT_NEAR(r.dyxDiff, 0.05 - (1.0 + 0.325), 1e-9);
    EXPECT_NEAR(r.dyyDiff, 0.13 + 0.325, 1e-9);

    // Slots 0 to 3 hold the east stations by roll and 4 to 7 the west ones; the value is the order
    // of adding. The first entry, roll 2 west, therefore puts 0 in slot 6.
    for (int s = 0; s < 8; ++s) {
        const RollStation& st = kShuffled[s];
        EXPECT_EQ(r.stationOrder[(st.east ? 0 : 4) + st.k], s) << s;
    }
}

TEST_F(RollTest, LatitudeAndTurnedGyroAxes) {
    tool.latitude = 35.0;
    // The gyro axes are turned 3 degrees about the tool axis, so a reference tool face of 17 gives
    // roll angles of 17 - 3 = 14.
    const double g = Rad(3.0);
    tool.mechToGyro =
        Mat3::FromRows({std::cos(g), std::sin(g), 0.0}, {-std::sin(g), std::cos(g), 0.0}, {0.0, 0.0, 1.0});
    tool.gyroErrors.offset = {-0.4, 0.6, 0.0};
    const double sens[8] = {-0.02, 0.09, 0.0, 0.0, 0.17, -0.06, 0.0, 0.0};
    std::memcpy(tool.gyroErrors.gravity, sens, sizeof sens);
    Fill(17.0, kShuffled);

    ROLLTESTres r;
    ASSERT_TRUE(k->ProcesarRollTest(&r));
    EXPECT_NEAR(r.rollAngleX, 14.0, 1e-9);
    EXPECT_NEAR(r.rollAngleY, 14.0, 1e-9);
    EXPECT_NEAR(r.offsetX, -0.4, 1e-9);
    EXPECT_NEAR(r.offsetY, 0.6, 1e-9);
    EXPECT_NEAR(r.gainX, 1.0, 1e-9);
    EXPECT_NEAR(r.gainY, 1.0, 1e-9);
    EXPECT_NEAR(r.dxx, -0.02, 1e-9);
    EXPECT_NEAR(r.dxy, 0.09, 1e-9);
    EXPECT_NEAR(r.dyx, 0.17, 1e-9);
    EXPECT_NEAR(r.dyy, -0.06, 1e-9);
    // Without a calibration table the differences are the figures themselves.
    EXPECT_EQ(r.dxxDiff, r.dxx);
    EXPECT_EQ(r.dyyDiff, r.dyy);
}

TEST_F(RollTest, RefusesAnythingButEightStationsInFourPairs) {
    Fill(0.0, kShuffled);
    for (int count : {7, 9, 0}) {
        // Only the count is overwritten; the stations stay as filled, so the refusal depends on
        // the count alone.
        k->m_simpleStationCount = count;
        ROLLTESTres r = Sentinel();
        EXPECT_FALSE(k->ProcesarRollTest(&r)) << count;
        EXPECT_TRUE(Untouched(r)) << count;
    }

    // Three stations at roll 0 and one at roll 1: roll 1 has no west station.
    const RollStation unpaired[8] = {{0, true}, {0, false}, {0, true}, {1, true},
                                     {2, true}, {2, false}, {3, true}, {3, false}};
    Fill(0.0, unpaired);
    ROLLTESTres r = Sentinel();
    EXPECT_FALSE(k->ProcesarRollTest(&r));
    EXPECT_TRUE(Untouched(r));
}

TEST_F(RollTest, SortsStationsByToolFace) {
    synthetic::Configure(*k, tool);
    // Station 1 repeats station 0 exactly: of two equal readings the later is east.
    for (double tf : {0.0, 0.0, 90.0, 90.0, 180.0, 180.0, 270.0, 270.0})
        k->AgregarEstacionSimple(tool.Station({90.0, 90.0, tf}));
    ROLLTESTres r;
    ASSERT_TRUE(k->ProcesarRollTest(&r));
    EXPECT_EQ(r.stationOrder[0], 1);
    EXPECT_EQ(r.stationOrder[4], 0);

    // Roll positions are the quarters centred on the reference; 315.1 lies 44.9 below it.
    k->m_simpleStationCount = 0;
    // Added two per quarter, so position p must hold stations 2p and 2p + 1. The set comparison
    // leaves open which of the two is east.
    for (double tf : {0.0, 315.1, 45.1, 134.9, 135.1, 224.9, 225.1, 314.9})
        k->AgregarEstacionSimple(tool.Station({90.0, 90.0, tf}));
    ASSERT_TRUE(k->ProcesarRollTest(&r));
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ((std::set<int>{r.stationOrder[p], r.stationOrder[4 + p]}),
                  (std::set<int>{2 * p, 2 * p + 1}))
            << p;

    // The reference is the tool face nearest zero roll on either side.
    const struct {
        double first, second, reference;
    } references[] = {{359.0, 1.5, -1.0}, {1.5, 359.0, -1.0}, {358.5, 1.0, 1.0}};
    // 359.0 lies 1.0 from zero and beats 1.5, giving -1.0 in either order of adding; 358.5 lies
    // 1.5 away and loses to 1.0.
    for (const auto& c : references) {
        k->m_simpleStationCount = 0;
        k->AgregarEstacionSimple(tool.Station({90.0, 90.0, c.first}));
        k->AgregarEstacionSimple(tool.Station({90.0, 270.0, c.second}));
        for (int roll = 1; roll < 4; ++roll)
            for (double az : {90.0, 270.0})
                k->AgregarEstacionSimple(tool.Station({90.0, az, 90.0 * roll}));
        ASSERT_TRUE(k->ProcesarRollTest(&r));
        EXPECT_NEAR(r.rollAngleX, c.reference, 1e-9) << c.first;
    }
}

} // namespace
