/*
 * Checks how CKestrin keeps its stop table and what it derives from it: stop lists, gyro drift
 * tables, sample marks and sample attitudes. The tests attach evenly spaced samples by pointer,
 * append stops with AgregarParada and call ProcesarTABLA, which sorts the stops and rebuilds the
 * rest from the table. The searches for intermediate stops read those lists, so they come after
 * it. Without samples or an attitude array the same calls treat the run as empty and leave the
 * caller's output as it was.
 */
#include "SyntheticRun.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace stoptabletest {

using synthetic::AngleBetween;
using synthetic::Mat3;
using synthetic::MaxDiff;
using synthetic::SyntheticTool;

namespace {

// A run of evenly spaced samples with a caller-owned attitude array, as the program hands it over.
struct SampleRun {
    // AttachSamples stores raw pointers to the data of both vectors. They must outlive the
    // CKestrin and must not be resized after Attach, though their elements may change in place.
    std::vector<AGPAR> samples;
    std::vector<MATXYZ> attitudes;
};

SampleRun EvenRun(int n, double t0, double dt) {
    SampleRun r;
    r.samples.resize(n);
    for (int i = 0; i < n; ++i) {
        r.samples[i].time = t0 + i * dt;
        r.samples[i].acel = CARTXYZ(0.0, 0.0, -1.0);
    }
    r.attitudes.assign(n, MatrizUnitaria());
    return r;
}

std::unique_ptr<CKestrin> Attach(SampleRun& r) {
    auto k = std::make_unique<CKestrin>();
    synthetic::AttachSamples(*k, r.samples, r.attitudes);
    return k;
}

ESTACIONout Result(double incl, double az, double tf, CARTXYZ bias = CARTXYZ()) {
    ESTACIONout out;
    out.pos = {incl, az, tf, 0.0};
    out.gyroBias = bias;
    return out;
}

// The depth is derived from the start time, so a test can tell after sorting whether the whole
// record moved and not just its times.
int AddStop(CKestrin& k, int kind, double start, double end, ESTACIONout result = Result(0.5, 1.0, 2.0)) {
    return k.AgregarParada(result, kind, ESTACIONin(), ESTACIONin(), start, end, start * 10.0);
}

} // namespace

TEST(StopTable, AppendsUntilFullAndSortsStably) {
    auto k = std::make_unique<CKestrin>();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(AddStop(*k, 0, 5000.0 - i, 5000.0 - i), i + 1);
    EXPECT_EQ(AddStop(*k, 0, 1.0, 2.0), -1);
    EXPECT_EQ(k->m_stopCount, 1000);
    // The last accepted stop, 5000 - 999 = 4001, is still in place after the refused one.
    EXPECT_EQ(k->m_stops[999].startTime, 4001.0);

    k->m_stopCount = 0;
    // Out of order, two sharing a start time: those keep the order they came in.
    AddStop(*k, 3, 30.0, 31.0);
    AddStop(*k, 1, 10.0, 11.0);
    AddStop(*k, 4, 30.0, 32.0);
    AddStop(*k, 9, 20.0, 21.0);
    k->OrdenarTabla();
    const double starts[] = {10.0, 20.0, 30.0, 30.0};
    const int kinds[] = {1, 9, 3, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(k->m_stops[i].startTime, starts[i]);
        EXPECT_EQ(k->m_stops[i].kind, kinds[i]);
        EXPECT_EQ(k->m_stops[i].depth, starts[i] * 10.0);
    }
}

// Times outside the run give the first or last sample, and a tie goes to the later one: 100.25 is
// midway between 100.0 and 100.5 and yields index 1.
TEST(StopTable, NearestSampleByTime) {
    SampleRun r = EvenRun(10, 100.0, 0.5); // 100.0 ... 104.5
    auto k = Attach(r);
    struct Case {
        double time;
        int index;
    };
    const Case cases[] = {
        {50.0, 0},  {100.0, 0},  {100.2, 0}, {100.25, 1}, {100.3, 1}, {102.0, 4},
        {102.2, 4}, {102.25, 5}, {104.5, 9}, {104.6, 9},  {1e9, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(k->BuscarIndex(c.time), c.index) << c.time;

    // The look-ups by time report the sample they used.
    POS_PARAM p;
    EXPECT_EQ(k->IMUPOStiempo(102.26, &p), 5);
    EXPECT_EQ(k->HOUSINGPOStiempo(-3.0, &p), 0);
    EXPECT_EQ(k->WELLPOStiempo(200.0, &p), 9);
}

TEST(StopTable, EmptyRunDoesNothing) {
    auto k = std::make_unique<CKestrin>();
    AddStop(*k, 0, 1.0, 2.0);
    // Counts left over from earlier work: the calls below have to clear them even though there is
    // nothing to process.
    k->m_driftCountX = 5;
    k->m_stopListACount = 3;
    k->m_movementCount = 2;
    EXPECT_EQ(k->BuscarIndex(3.0), 0);
    // The nines show whether a look-up that returns 0 wrote to its output.
    POS_PARAM p{9.0, 9.0, 9.0, 9.0};
    EXPECT_EQ(k->IMUPOSindex(0, &p), 0.0);
    EXPECT_EQ(k->HOUSINGPOSindex(4, &p), 0.0);
    EXPECT_EQ(k->WELLPOSindex(-1, &p), 0.0);
    EXPECT_EQ(k->WELLPOStiempo(3.0, &p), 0);
    EXPECT_EQ(p.inclination, 9.0);
    EXPECT_EQ(k->ProcesarTABLA(), 0);
    EXPECT_EQ(k->m_driftCountX, 0);
    EXPECT_EQ(k->m_stopListACount, 0);
    EXPECT_EQ(k->ProcesarMC(), -1);
    EXPECT_EQ(k->m_movementCount, 0);

    // Samples without an attitude array are no run either.
    SampleRun r = EvenRun(5, 0.0, 1.0);
    auto k2 = Attach(r);
    k2->m_sampleAttitudes = nullptr;
    EXPECT_EQ(k2->WELLPOSindex(2, &p), 0.0);
    EXPECT_EQ(p.inclination, 9.0);
    AddStop(*k2, 0, 1.0, 2.0);
    EXPECT_EQ(k2->ProcesarTABLA(), 0);
    EXPECT_EQ(k2->ProcesarMC(), -1);
}

TEST(StopTable, KindsDecideListsDriftsAndMarks) {
    // Samples one second apart from time 0 make each time equal to its index, so stop times below
    // can be read as sample numbers.
    SampleRun r = EvenRun(100, 0.0, 1.0);
    auto k = Attach(r);
    r.samples[50].stopMark = true; // stale mark from an earlier run
    struct Stop {
        int kind;
        double start, end;
        double bias;
    };
    // Added out of order; each stop's bias is (b, b + 1, b + 2).
    const Stop stops[] = {{9, 60.0, 62.0, 90.0}, {0, 10.0, 12.0, 0.0},  {3, 30.0, 31.0, 30.0},
                          {1, 20.0, 22.0, 20.0}, {4, 40.0, 41.0, 40.0}, {5, 70.0, 72.0, 70.0},
                          {2, 80.0, 82.0, 80.0}};
    for (const Stop& s : stops)
        AddStop(*k, s.kind, s.start, s.end,
                Result(0.5, 1.0, 2.0, CARTXYZ(s.bias, s.bias + 1.0, s.bias + 2.0)));
    EXPECT_EQ(k->ProcesarTABLA(), 0);

    // Sorted: kinds 0 1 3 4 9 5 2 at table positions 0..6.
    const int listA[] = {0, 5, 6};
    const int listB[] = {1, 2, 3};
    // List A takes kinds 0, 5 and 2, list B kinds 1, 3 and 4, both in time order. Kind 9 at
    // position 4 is in neither, yet still gets its sample range.
    ASSERT_EQ(k->m_stopListACount, 3);
    ASSERT_EQ(k->m_stopListBCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(k->m_stopListA[i], listA[i]);
        EXPECT_EQ(k->m_stopListB[i], listB[i]);
    }
    EXPECT_EQ(k->m_stops[4].kind, 9);
    EXPECT_EQ(k->m_stops[4].startIndex, 60);
    EXPECT_EQ(k->m_stops[4].endIndex, 62);

    // Two-position kinds feed all three tables; single-position kinds only z; kind 9 none.
    const double xy[] = {0.0, 20.0, 80.0};
    const double z[] = {0.0, 20.0, 30.0, 40.0, 70.0, 80.0};
    ASSERT_EQ(k->m_driftCountX, 3);
    ASSERT_EQ(k->m_driftCountY, 3);
    ASSERT_EQ(k->m_driftCountZ, 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(k->m_driftX[i].drift, xy[i]);
        EXPECT_EQ(k->m_driftY[i].drift, xy[i] + 1.0);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(k->m_driftZ[i].drift, z[i] + 2.0);
    // Each entry sits at the middle of its stop.
    EXPECT_EQ(k->m_driftX[0].time, 11.0);
    EXPECT_EQ(k->m_driftX[2].time, 81.0);
    // Kind 4 runs from 40 to 41, hence 40.5.
    EXPECT_EQ(k->m_driftZ[3].time, 40.5);

    // Every stop marks its samples, the rest are clear.
    for (int i = 0; i < 100; ++i) {
        const bool inStop = (i >= 10 && i <= 12) || (i >= 20 && i <= 22) || (i >= 30 && i <= 31) ||
                            (i >= 40 && i <= 41) || (i >= 60 && i <= 62) || (i >= 70 && i <= 72) ||
                            (i >= 80 && i <= 82);
        EXPECT_EQ(r.samples[i].stopMark, inStop) << i;
    }
}

// Both searches look in list B, so the kind 0 stop at 70 is not found from 50 to 99. A stop counts
// when its start lies strictly between a and b: from 19 to 50 the stop at 50 is left out, while up
// to 51 it is found although it ends at 55. The result is -1 when there is none.
TEST(StopTable, IntermediateStopSearchesAreStrict) {
    SampleRun r = EvenRun(100, 0.0, 1.0);
    auto k = Attach(r);
    AddStop(*k, 1, 20.0, 25.0);
    AddStop(*k, 3, 50.0, 55.0);
    AddStop(*k, 0, 70.0, 75.0);
    k->ProcesarTABLA();
    struct Case {
        int a, b;
        int next, previous;
    };
    const Case cases[] = {
        {0, 99, 0, 1}, {20, 99, 1, 1}, {19, 50, 0, 0}, {19, 51, 0, 1}, {50, 99, -1, -1}, {0, 20, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(k->EncontrarPStopSiguiente(c.a, c.b), c.next) << c.a << " " << c.b;
        EXPECT_EQ(k->EncontrarPStopAnterior(c.a, c.b), c.previous) << c.a << " " << c.b;
    }
}

// A kind 2 stop writes attitudes to its samples, 10 to 20, and to sample 21 after it; the kind 1
// stop at 30 writes none.
TEST(StopTable, TrustedStopsSetTheirSamplesAndLookUpsGiveThreeFrames) {
    SyntheticTool tool;
    tool.latitude = 20.0;
    tool.moduleTilt = 0.7;
    tool.moduleTiltDirection = 40.0;
    tool.housingTilt = 0.4;
    tool.housingTiltDirection = 300.0;
    SampleRun r = EvenRun(40, 0.0, 1.0);
    // The rotor turns at sample 15, in the middle of the first stop, so one well attitude must
    // yield two module attitudes.
    for (int i = 0; i < 40; ++i)
        r.samples[i].indexAngle = i < 15 ? 0.0 : 180.0;
    auto k = Attach(r);
    synthetic::Configure(*k, tool);

    const synthetic::Attitude well{33.0, 211.0, 47.0};
    const Mat3 wellMatrix = synthetic::AttitudeMatrix(well);
    ESTACIONout result;
    result.pos = Matrix2Param(wellMatrix.ToMatxyz());
    k->AgregarParada(result, 2, ESTACIONin(), ESTACIONin(), 10.0, 20.0, 0.0);
    k->AgregarParada(result, 1, ESTACIONin(), ESTACIONin(), 30.0, 32.0, 0.0);
    const MATXYZ untouched = Param2Matrix({1.0, 1.0, 1.0, 0.0});
    // Overwritten in place, which keeps the attached pointer valid. This has to come before
    // ProcesarTABLA, or it would erase the attitudes under test.
    for (MATXYZ& m : r.attitudes)
        m = untouched;
    k->ProcesarTABLA();

    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        if (i < 10 || i > 21) {
            // Moving samples and the untrusted stop keep what the caller stored.
            EXPECT_EQ(MaxDiff(r.attitudes[i], untouched), 0.0);
            continue;
        }
        // The trusted stop and the first sample after it hold the module attitude at each sample's rotor
        // angle.
        tool.indexAngle = r.samples[i].indexAngle;
        EXPECT_LT(AngleBetween(r.attitudes[i], tool.ImuMatrix(well).ToMatxyz()), 1e-9);

        POS_PARAM imu, housing, wellPos;
        EXPECT_EQ(k->IMUPOSindex(i, &imu), r.samples[i].time);
        EXPECT_EQ(k->HOUSINGPOSindex(i, &housing), r.samples[i].time);
        EXPECT_EQ(k->WELLPOSindex(i, &wellPos), r.samples[i].time);
        EXPECT_LT(AngleBetween(Param2Matrix(imu), tool.ImuMatrix(well).ToMatxyz()), 1e-9);
        // The housing look-up includes the rotor turn: its tool face follows the index angle, so
        // the expected matrix gets that turn on the right.
        EXPECT_LT(
            AngleBetween(Param2Matrix(housing),
                         (tool.HousingMatrix(well) * synthetic::ToolFaceTurn(tool.indexAngle)).ToMatxyz()),
            1e-9);
        // The well attitude must be the same before and after the rotor turn, as the index angle
        // and both tilts are taken out.
        EXPECT_LT(AngleBetween(Param2Matrix(wellPos), wellMatrix.ToMatxyz()), 1e-9);
    }

    // Indexes outside the run report the first or last sample.
    POS_PARAM a, b;
    EXPECT_EQ(k->WELLPOSindex(-5, &a), 0.0);
    k->WELLPOSindex(0, &b);
    EXPECT_EQ(a.inclination, b.inclination);
    // Index 400 is held to the last sample, 39, whose time is 39.0.
    EXPECT_EQ(k->IMUPOSindex(400, &a), 39.0);
}

} // namespace stoptabletest
