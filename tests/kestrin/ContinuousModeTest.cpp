#include "SyntheticRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using synthetic::AngleBetween;
using synthetic::Attitude;
using synthetic::RunPlan;
using synthetic::SyntheticRun;
using synthetic::SyntheticTool;

namespace {

struct Loaded {
    SyntheticTool tool;
    SyntheticRun run;
    std::vector<MATXYZ> attitudes;
    std::unique_ptr<CKestrin> k = std::make_unique<CKestrin>();

    Loaded(const RunPlan& plan, const SyntheticTool& t) : tool(t), run(synthetic::MakeRun(plan, t)) {
        synthetic::LoadRun(*k, tool, run, attitudes);
        if (run.maxGyro > 2000.0)
            ADD_FAILURE() << "the plan turns faster than the gyros read: " << run.maxGyro << " deg/h";
    }
    int Process() {
        k->ProcesarTABLA();
        return k->ProcesarMC();
    }
};

SyntheticTool TiltedTool() {
    SyntheticTool tool;
    tool.latitude = 40.0;
    tool.moduleTilt = 0.6;
    tool.moduleTiltDirection = 35.0;
    tool.housingTilt = 0.3;
    tool.housingTiltDirection = 200.0;
    return tool;
}

// Untrusted stops on both sides of the first trusted one and between trusted ones, so both walk directions
// pass an intermediate stop; a reference (kind 2) stop in the middle.
RunPlan SurveyPlan() {
    // Legs slow enough to stay well inside the gyros' range (below 0.5 degree per second).
    RunPlan plan;
    plan.gyroDrift = {0.4, -0.3, 0.25};
    plan.leadFrom = {3.0, 15.0, 10.0};
    plan.leadDuration = 120.0;
    plan.stops = {{{6.0, 25.0, 30.0}, 30.0, 3},
                  {{12.0, 40.0, 50.0}, 40.0, 0},
                  {{25.0, 60.0, 90.0}, 30.0, 1},
                  {{40.0, 75.0, 130.0}, 40.0, 2},
                  {{55.0, 70.0, 170.0}, 40.0, 0}};
    plan.legDurations = {150.0, 240.0, 240.0, 300.0};
    plan.tailTo = {58.0, 72.0, 185.0};
    plan.tailDuration = 90.0;
    return plan;
}

bool Finite(const MATXYZ& m) {
    for (double e : {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22})
        if (!std::isfinite(e))
            return false;
    return true;
}

// True rotation of the module over the moving samples from first to last, degrees.
double TrueRotation(const Loaded& l, const synthetic::Vec3& drift, int first, int last) {
    double total = 0.0;
    for (int j = first; j <= last; ++j) {
        if (l.run.inStop[j])
            continue;
        // The gyros read the module's inertial rate; the angle of one step is that rate times the interval.
        const CARTXYZ g = l.run.samples[j].gyro;
        const synthetic::Vec3 d = l.tool.mechToGyro.Inverse() * (synthetic::FromCart(g) - drift);
        total += synthetic::Norm(d) * (l.run.samples[j + 1].time - l.run.samples[j].time) / 3600.0;
    }
    return total;
}

} // namespace

TEST(ContinuousMode, SurveyRunClosesAndFollowsTheTruth) {
    const RunPlan plan = SurveyPlan();
    Loaded l(plan, TiltedTool());
    ASSERT_EQ(l.Process(), 0);
    const CKestrin& k = *l.k;

    ASSERT_EQ(k.m_movementCount, 4);
    const int kinds[] = {1, 0, 0, 2};
    const auto& stops = l.run.stops;
    // Movement k runs between these stops of the plan (-1: the run's end).
    const int from[] = {-1, 1, 3, 4};
    const int to[] = {1, 3, 4, -1};
    const int n = static_cast<int>(l.run.samples.size());
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        const Movimiento& mv = k.m_movements[m];
        EXPECT_EQ(mv.kind, kinds[m]);
        const int first = from[m] < 0 ? 0 : stops[from[m]].lastSample + 1;
        const int last = to[m] < 0 ? n - 2 : stops[to[m]].firstSample - 1;
        EXPECT_EQ(mv.firstIndex, first);
        EXPECT_EQ(mv.lastIndex, last);
        EXPECT_EQ(mv.sampleCount, last - first + 1);
        EXPECT_EQ(mv.startTime, from[m] < 0 ? 0.0 : stops[from[m]].endTime);
        EXPECT_EQ(mv.endTime, to[m] < 0 ? l.run.samples[n - 1].time : stops[to[m]].startTime);
        if (from[m] >= 0) {
            EXPECT_EQ(mv.startStop.depth, stops[from[m]].depth);
        }
        if (to[m] >= 0) {
            EXPECT_EQ(mv.endStop.depth, stops[to[m]].depth);
        }

        int moving = 0;
        for (int j = first; j <= last; ++j)
            moving += l.run.inStop[j] ? 0 : 1;
        EXPECT_EQ(mv.movingSampleCount, moving);
        EXPECT_NEAR(mv.duration, (mv.kind == 1 ? -moving : moving) / 15.0, 1e-9);
        EXPECT_NEAR(mv.totalRotation, TrueRotation(l, plan.gyroDrift, first, last), 1e-6);
        EXPECT_FALSE(mv.saturated);
        EXPECT_EQ(mv.saturationTime, -1.0);
        if (mv.kind == 0) {
            EXPECT_LT(mv.closureAngle, 0.05);
            EXPECT_LT(mv.axisClosure, 0.05);
            EXPECT_NEAR(mv.durationMinutes, mv.duration / 60.0, 1e-12);
            EXPECT_NEAR(mv.closureRate, mv.closureAngle / mv.durationMinutes, 1e-12);
            EXPECT_GT(mv.closureQuality, 99.0);
            // The end stop's attitude is imposed on its first sample.
            EXPECT_LT(AngleBetween(l.attitudes[last + 1], mv.endAttitude), 1e-12);
        } else {
            // One-sided movements have no closure.
            EXPECT_EQ(mv.closureRate, -1.0);
            EXPECT_EQ(mv.closureQuality, -1.0);
        }
    }

    int worst = -1;
    const double error = synthetic::WorstWellError(k, l.run, &worst);
    EXPECT_LT(error, 0.1) << "at sample " << worst;
    EXPECT_FALSE(k.m_gyroSaturated);
}

TEST(ContinuousMode, WithoutAccelerometerCorrectionTheGyrosAloneCarryIt) {
    Loaded l(SurveyPlan(), TiltedTool());
    l.k->m_acelCorrection = false;
    ASSERT_EQ(l.Process(), 0);
    for (int m = 0; m < l.k->m_movementCount; ++m) {
        EXPECT_EQ(l.k->m_movements[m].correctionCount, 0);
        if (l.k->m_movements[m].kind == 0) {
            EXPECT_LT(l.k->m_movements[m].closureAngle, 1e-6);
        }
    }
    // Exact gyros and exactly known drift: the integration reproduces the truth to rounding.
    EXPECT_LT(synthetic::WorstWellError(*l.k, l.run), 1e-6);
}

// Worst inclination error, degrees, of the library's well attitudes against the truth.
double WorstInclinationError(const CKestrin& k, const SyntheticRun& run) {
    double worst = 0.0;
    for (int i = 0; i < static_cast<int>(run.samples.size()); ++i) {
        POS_PARAM p;
        k.WELLPOSindex(i, &p);
        const POS_PARAM t = Matrix2Param(run.wellTruth[i].ToMatxyz());
        worst = std::max(worst, synthetic::Deg(std::fabs(p.inclination - t.inclination)));
    }
    return worst;
}

TEST(ContinuousMode, AccelerometersRestrainAMisjudgedDrift) {
    // The stations misjudge the drift by several deg/h: the gyros alone wander, the accelerometer checks and
    // the forcing at every stop pull inclination and tool face back.
    RunPlan plan = SurveyPlan();
    Loaded with(plan, TiltedTool());
    Loaded without(plan, TiltedTool());
    for (Loaded* l : {&with, &without}) {
        l->k->m_stopCount = 0;
        for (synthetic::RunStop s : l->run.stops) {
            s.result.gyroBias =
                CARTXYZ(plan.gyroDrift.x - 3.0, plan.gyroDrift.y + 2.0, plan.gyroDrift.z + 1.0);
            l->k->AgregarParada(s.result, s.kind, s.positionA, s.positionB, s.startTime, s.endTime, s.depth);
        }
    }
    without.k->m_acelCorrection = false;
    ASSERT_EQ(with.Process(), 0);
    ASSERT_EQ(without.Process(), 0);
    for (int m = 0; m < with.k->m_movementCount; ++m) {
        SCOPED_TRACE(m);
        const Movimiento& mv = with.k->m_movements[m];
        EXPECT_GT(mv.correctionCount, 0);
        if (mv.kind == 0) {
            // What the forcing cannot reach is the azimuth: the closure is left with that alone.
            EXPECT_GT(mv.closureAngle, 0.05);
            EXPECT_LT(mv.closureAngle, 1.0);
            EXPECT_GT(mv.closureQuality, 95.0);
        }
    }
    const double corrected = WorstInclinationError(*with.k, with.run);
    const double gyroOnly = WorstInclinationError(*without.k, without.run);
    EXPECT_LT(corrected, 0.8 * gyroOnly);
    EXPECT_LT(synthetic::WorstWellError(*with.k, with.run), 0.5);
}

TEST(ContinuousMode, VerticalSectionStaysFinite) {
    // Without mounting tilts the module itself stands exactly vertical at the vertical stops.
    for (const bool tilted : {false, true})
        for (const double indexB : {0.0, 180.0}) {
            SCOPED_TRACE(std::to_string(tilted) + " " + std::to_string(indexB));
            RunPlan plan;
            plan.indexB = indexB;
            plan.gyroDrift = {0.2, 0.1, -0.1};
            // The first sample is exactly vertical and moving; two stops exactly vertical.
            plan.leadFrom = {0.0, 0.0, 20.0};
            plan.leadDuration = 90.0;
            plan.stops = {
                {{0.0, 0.0, 0.0}, 30.0, 0}, {{10.0, 30.0, 20.0}, 30.0, 0}, {{0.0, 0.0, 0.0}, 30.0, 0}};
            plan.legDurations = {300.0, 300.0};
            // Near the vertical azimuth and tool face turn about nearly one axis: keep their sum.
            plan.tailTo = {2.0, 30.0, 330.0};
            plan.tailDuration = 60.0;
            Loaded l(plan, tilted ? TiltedTool() : SyntheticTool());
            ASSERT_EQ(l.Process(), 0);
            ASSERT_EQ(l.k->m_movementCount, 4);
            for (int i = 0; i < static_cast<int>(l.attitudes.size()); ++i) {
                ASSERT_TRUE(Finite(l.attitudes[i])) << i;
                POS_PARAM p;
                l.k->WELLPOSindex(i, &p);
                ASSERT_TRUE(std::isfinite(p.inclination) && std::isfinite(p.azimuth) &&
                            std::isfinite(p.toolFace) && std::isfinite(p.refAngle))
                    << i;
            }
            for (int m = 0; m < 4; ++m) {
                const Movimiento& mv = l.k->m_movements[m];
                EXPECT_TRUE(std::isfinite(mv.closureAngle) && std::isfinite(mv.axisClosure) &&
                            std::isfinite(mv.closureRate) && std::isfinite(mv.totalRotation));
            }
            // The rotor's turn at a stop exactly on the vertical is carried too.
            EXPECT_LT(synthetic::WorstWellError(*l.k, l.run), 0.1);
        }
}

TEST(ContinuousMode, SaturatedSamplesAreReportedAndSkipped) {
    RunPlan plan;
    plan.stops = {{{20.0, 10.0, 0.0}, 20.0, 0}, {{30.0, 40.0, 30.0}, 20.0, 0}};
    plan.legDurations = {180.0};
    Loaded l(plan, TiltedTool());
    l.k->m_acelCorrection = false;
    const int first = l.run.stops[0].lastSample + 1;
    const int clipped[] = {first + 300, first + 301, first + 900};
    double skipped = 0.0;
    for (int j : clipped) {
        const CARTXYZ g = l.run.samples[j].gyro;
        skipped += std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z) / 15.0 / 3600.0;
        l.run.samples[j].gyro.y = j == first + 301 ? -2600.0 : 2600.0;
    }
    ASSERT_EQ(l.Process(), 0);
    ASSERT_EQ(l.k->m_movementCount, 1);
    const Movimiento& mv = l.k->m_movements[0];
    EXPECT_TRUE(mv.saturated);
    EXPECT_TRUE(l.k->m_gyroSaturated);
    EXPECT_EQ(mv.saturationTime, l.run.samples[clipped[0]].time);
    EXPECT_EQ(mv.movingSampleCount, 2700);
    // A clipped sample adds nothing to the rotation and repeats the step before it, which at this rate is
    // close to the truth.
    Loaded clean(plan, TiltedTool());
    clean.k->m_acelCorrection = false;
    clean.Process();
    EXPECT_NEAR(mv.totalRotation, clean.k->m_movements[0].totalRotation - skipped, 1e-6);
    EXPECT_LT(mv.closureAngle, 0.01);
    EXPECT_LT(synthetic::WorstWellError(*l.k, l.run), 0.01);
}

TEST(ContinuousMode, ThousandStopsFillTheTablesWithoutOverflow) {
    RunPlan plan;
    const Attitude still{30.0, 50.0, 70.0};
    plan.leadFrom = still;
    plan.leadDuration = 2.0 / 15.0;
    for (int i = 0; i < 1000; ++i)
        plan.stops.push_back({still, 3.0 / 15.0, 0});
    plan.legDurations.assign(999, 2.0 / 15.0);
    plan.tailTo = still;
    plan.tailDuration = 2.0 / 15.0;
    plan.indexB = 0.0;
    Loaded l(plan, SyntheticTool());
    l.k->m_acelCorrection = false;
    EXPECT_EQ(l.k->m_stopCount, 1000);
    EXPECT_EQ(l.k->AgregarParada(ESTACIONout(), 0, ESTACIONin(), ESTACIONin(), 1.0, 2.0, 0.0), -1);

    // Samples that no movement reaches keep what the caller stored.
    const MATXYZ sentinel = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    for (MATXYZ& m : l.attitudes)
        m = sentinel;
    ASSERT_EQ(l.Process(), 0);
    EXPECT_EQ(l.k->m_driftCountX, 999);
    EXPECT_EQ(l.k->m_driftCountZ, 999);
    // A movement before the first stop, 999 between stops; the one after the last does not fit.
    ASSERT_EQ(l.k->m_movementCount, 1000);
    EXPECT_EQ(l.k->m_movements[0].kind, 1);
    EXPECT_EQ(l.k->m_movements[999].kind, 0);
    const int n = static_cast<int>(l.attitudes.size());
    const int tail = l.run.stops.back().lastSample + 2;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const MATXYZ& m = l.attitudes[i];
        if (i >= tail) {
            EXPECT_EQ(m.m00, 9.0);
        } else {
            ASSERT_LT(AngleBetween(m, l.k->m_movements[0].endAttitude), 1e-6);
        }
    }
}

TEST(ContinuousMode, DegenerateRuns) {
    // Only untrusted stops: nothing to start from.
    RunPlan plan;
    plan.stops = {{{20.0, 10.0, 0.0}, 20.0, 1}, {{22.0, 15.0, 5.0}, 20.0, 3}, {{22.0, 15.0, 5.0}, 20.0, 4}};
    plan.legDurations = {30.0, 30.0};
    Loaded untrusted(plan, SyntheticTool());
    untrusted.k->m_movementCount = 7;
    EXPECT_EQ(untrusted.Process(), -1);
    EXPECT_EQ(untrusted.k->m_movementCount, 0);
    EXPECT_EQ(untrusted.k->ProcesarMovimiento(0), -1);

    // Two trusted stops back to back at one attitude: a movement without a moving sample, which closes
    // exactly and has no closure rate. The run starts and ends at stops: no one-sided movements.
    plan.stops = {{{20.0, 10.0, 0.0}, 20.0, 0}, {{20.0, 10.0, 0.0}, 20.0, 2}};
    plan.legDurations = {0.0};
    Loaded adjacent(plan, SyntheticTool());
    ASSERT_EQ(adjacent.Process(), 0);
    ASSERT_EQ(adjacent.k->m_movementCount, 1);
    const Movimiento& mv = adjacent.k->m_movements[0];
    EXPECT_EQ(mv.movingSampleCount, 0);
    EXPECT_EQ(mv.durationMinutes, 0.0);
    EXPECT_LT(mv.closureAngle, 1e-6);
    EXPECT_EQ(mv.closureRate, -1.0);
    EXPECT_NEAR(mv.closureQuality, 100.0, 1e-4);
    EXPECT_EQ(adjacent.k->ProcesarMovimiento(adjacent.k->m_movementCount), -1);
    EXPECT_EQ(adjacent.k->ProcesarMovimiento(-1), -1);

    // Running a movement again repeats it exactly.
    Loaded again(SurveyPlan(), TiltedTool());
    again.k->m_acelCorrection = false;
    again.Process();
    const std::vector<MATXYZ> first = again.attitudes;
    EXPECT_EQ(again.k->ProcesarMovimiento(1), 0);
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(AngleBetween(first[i], again.attitudes[i]), 0.0) << i;
}

TEST(ContinuousMode, ClosureFiguresOfAGivenMisclosure) {
    // Two trusted stops back to back: no moving sample, so the end attitude alone sets the misclosure.
    RunPlan plan;
    plan.stops = {{{20.0, 10.0, 0.0}, 20.0, 0}, {{20.0, 10.0, 0.0}, 20.0, 2}};
    plan.legDurations = {0.0};
    Loaded l(plan, SyntheticTool());
    ASSERT_EQ(l.Process(), 0);
    ASSERT_EQ(l.k->m_movementCount, 1);
    const MATXYZ start = l.k->m_movements[0].startAttitude;
    struct Case {
        double degrees;
        CARTXYZ axis;
    };
    const Case cases[] = {{3.0, {0.0, 0.0, 1.0}}, {0.5, {1.0, 0.0, 0.0}}, {4.2, {0.0, 1.0, 0.0}},
                          {5.7, {1.0, 1.0, 0.0}}, {7.3, {0.0, 1.0, 1.0}}, {9.9, {1.0, -2.0, 0.5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const double scale = c.degrees / Vnorma(c.axis);
        const CARTXYZ v(c.axis.x * scale, c.axis.y * scale, c.axis.z * scale);
        l.k->m_movements[0].endAttitude = MatxMat(Rotation_To_Matrix(v, 1.0), start);
        ASSERT_EQ(l.k->ProcesarMovimiento(0), 0);
        const Movimiento& mv = l.k->m_movements[0];
        EXPECT_NEAR(mv.closureAngle, c.degrees, 1e-9);
        EXPECT_EQ(mv.durationMinutes, 0.0);
        // 3 degrees over no time rates 50 %; the figure rounds as angle / 3 / (minutes + 1).
        EXPECT_NEAR(mv.closureQuality, 100.0 / (1.0 + c.degrees / 3.0), 1e-6);
        EXPECT_EQ(mv.closureQuality, 100.0 / (1.0 + mv.closureAngle / 3.0 / (mv.durationMinutes + 1.0)));
    }
}

TEST(ContinuousMode, DebugFileTracesTheMovements) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kestrin-motion-" + std::to_string(::getpid()) + ".txt"))
            .string();
    Loaded l(SurveyPlan(), TiltedTool());
    ASSERT_TRUE(l.k->AbrirArchivoDebug(path.c_str()));
    l.Process();
    l.k->CerrarArchivoDebug();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    const std::string s = text.str();
    char line[128];
    std::snprintf(line, sizeof line, "Mov ATRAS: Tiempo:  hasta  %8.2f \n", l.run.stops[1].startTime);
    EXPECT_NE(s.find(line), std::string::npos) << s;
    std::snprintf(line, sizeof line, "Mov BILAT: Tiempo: %8.2f  hasta  %8.2f \n", l.run.stops[1].endTime,
                  l.run.stops[3].startTime);
    EXPECT_NE(s.find(line), std::string::npos);
    std::snprintf(line, sizeof line, "Mov AELANTE: Tiempo:  desde  %8.2f \n", l.run.stops[4].endTime);
    EXPECT_NE(s.find(line), std::string::npos);
}

TEST(GyroDrift, InterpolatesPerAxisAndHoldsAtTheEnds) {
    auto k = std::make_unique<CKestrin>();
    EXPECT_EQ(k->GetGyroDrift(5.0).x, 0.0);
    k->SetGyroDrift(100.0, 2.0, 0);
    k->SetGyroDrift(200.0, 4.0, 0);
    k->SetGyroDrift(100.0, -1.0, 2);
    k->SetGyroDrift(100.0, 9.0, 3); // no such axis
    struct Case {
        double time;
        CARTXYZ drift;
    };
    const Case cases[] = {{50.0, {2.0, 0.0, -1.0}},
                          {100.0, {2.0, 0.0, -1.0}},
                          {150.0, {3.0, 0.0, -1.0}},
                          {200.0, {4.0, 0.0, -1.0}},
                          {250.0, {4.0, 0.0, -1.0}}};
    for (const Case& c : cases) {
        const CARTXYZ d = k->GetGyroDrift(c.time);
        EXPECT_EQ(d.x, c.drift.x) << c.time;
        EXPECT_EQ(d.y, c.drift.y) << c.time;
        EXPECT_EQ(d.z, c.drift.z) << c.time;
    }

    // Entries given out of order are sorted stably; a reset empties only the axes asked for.
    k->SetGyroDrift(150.0, 10.0, 0);
    k->SetGyroDrift(50.0, 0.0, 0);
    k->OrdenaDrifts();
    const double times[] = {50.0, 100.0, 150.0, 200.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(k->m_driftX[i].time, times[i]);
    EXPECT_EQ(k->GetGyroDrift(125.0).x, 6.0);
    k->ResetDrifts(true, false, false);
    EXPECT_EQ(k->m_driftCountX, 0);
    EXPECT_EQ(k->m_driftCountZ, 1);

    // A table counts at most 999 entries; later appends only overwrite the spare slot.
    for (int i = 0; i < 1005; ++i)
        k->SetGyroDrift(i, i, 1);
    EXPECT_EQ(k->m_driftCountY, 999);
    EXPECT_EQ(k->m_driftY[999].time, 1004.0);
    EXPECT_EQ(k->GetGyroDrift(5000.0).y, 998.0);
}
