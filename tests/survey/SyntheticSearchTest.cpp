#include <gtest/gtest.h>

#include "SurveyFixture.h"
#include "SyntheticSurvey.h"

#include "survey/StationSearch.h"

namespace {

using T = VornStationTable;

// The program parameters of the search at their defaults.
void DefaultParameters(FakeSurveyHost& host) {
    host.reals[13] = 10.0; // minimum interval time, s
    host.reals[14] = 20.0; // maximum gyro noise, deg/hr
    host.reals[15] = 10.0; // minimum still run, s
    host.reals[16] = 1.5;  // motion threshold, mG
    host.reals[24] = 5.0;  // rotor settling, s
}

// The survey's settings as the dialog derives them from the parameters, for
// a matrix written directly with the synthetic survey's gains.
void SearchSettings(VornSurvey& v, const synthsurvey::SyntheticSurvey& s) {
    const double g = s.plan.gyroGain;
    v.Kestrin().m_meanGyroGain = CARTXYZ(g, g, g);
    v.m_cal.gyroGainAverage = float(g);
    v.m_cal.accelGainAverage = float(1000.0 * s.plan.acelGain);
    v.m_search.stationMinTime = 10.0f;
    v.m_search.gyroNoiseLimit = 20.0f / v.m_cal.gyroGainAverage * 1000.0f;
    v.m_search.runMinTime = 10.0f;
    v.m_search.motionThreshold = std::clamp(1.5f / v.m_cal.accelGainAverage, 0.5f, 10.0f);
    v.m_search.rotorIgnoreTime = 5.0f;
    v.m_opt.depthIntervalsOnly = false;
}

// One station per planned stop in order, each interval inside the rest at
// its rotor position, the stop times around the stop. `offset` turns the
// survey's times into the log's.
void ExpectStationsMatchStops(const VornSurvey& v, const synthsurvey::SyntheticSurvey& s, size_t firstStop,
                              size_t stopCount, double offset) {
    const T& table = v.m_table;
    ASSERT_EQ(table.StationCount(), int(stopCount));
    for (size_t k = 0; k < stopCount; ++k) {
        const synthsurvey::StopTruth& stop = s.stops[firstStop + k];
        const int a = 2 + 2 * int(k);
        ASSERT_EQ(table.GetStationPositions(a), 3) << k;
        const VornStationRow A = table.GetIntervalRow(a);
        const VornStationRow B = table.GetIntervalRow(a + 1);
        EXPECT_GE(A.start, stop.pos0Start + offset - 0.01) << k;
        EXPECT_LE(A.end, stop.pos0End + offset + 0.01) << k;
        EXPECT_GE(B.start, stop.pos180Start + offset - 0.01) << k;
        EXPECT_LE(B.end, stop.pos180End + offset + 0.01) << k;
        EXPECT_GE(A.end - A.start, 10.0f) << k;
        EXPECT_GE(B.end - B.start, 10.0f) << k;
        EXPECT_EQ(table.Text(a, T::kColRotorLetter), "A") << k;
        EXPECT_EQ(table.Text(a + 1, T::kColRotorLetter), "B") << k;
        EXPECT_NEAR(A.stopTime, stop.start + offset, 3.0) << k;
        EXPECT_NEAR(B.stopTime, stop.end + offset, 3.0) << k;
    }
}

struct SyntheticFixture : SurveyFixture {
    SyntheticFixture() : s(synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(30))) {
        DefaultParameters(host);
        synthsurvey::FillRecord(host.Quietly().Time().record, s);
        SearchSettings(*survey, s);
        survey->m_search.timeMin = host.logs.Time().record.firstTime;
        survey->m_search.timeMax = host.logs.Time().record.lastTime;
    }
    synthsurvey::SyntheticSurvey s;
};

TEST(SyntheticSurvey, PlanIsJoinedByMinimumCurvature) {
    const auto s = synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(3));
    ASSERT_EQ(s.path.size(), 3u);
    // Between two stations the path is no longer than its measured depth
    // and keeps the right direction.
    // The chord of a circular arc of 30 m turning by the dogleg.
    const auto tangent = [](const synthsurvey::PlanStation& p) {
        const double i = synthetic::Rad(p.inclination), a = synthetic::Rad(p.azimuth);
        return synthetic::Vec3{std::sin(i) * std::cos(a), std::sin(i) * std::sin(a), std::cos(i)};
    };
    const double dogleg = std::acos(synthetic::Dot(tangent(s.plan.stations[0]), tangent(s.plan.stations[1])));
    const double d = std::hypot(s.path[1].north, s.path[1].east, s.path[1].tvd);
    EXPECT_NEAR(d, 30.0 * std::sin(dogleg / 2.0) / (dogleg / 2.0), 1e-6);
    EXPECT_GT(s.path[2].tvd, s.path[1].tvd);
    ASSERT_EQ(s.stops.size(), 3u);
    // The rotor turns inside each stop and the Z gyro sees it.
    const auto& stop = s.stops[0];
    EXPECT_LT(stop.pos0End, stop.pos180Start);
    EXPECT_NEAR(stop.pos180Start - stop.pos0End, s.plan.turnSeconds, 0.1);
    size_t turning = 0;
    for (size_t i = 0; i < s.truth.size(); ++i)
        if (s.truth[i].time > stop.pos0End && s.truth[i].time < stop.pos180Start)
            turning = i;
    EXPECT_GT(std::fabs(s.milliVolts[turning][2] * s.plan.gyroGain), 10000.0);
    EXPECT_EQ(s.depthRecord.front().first, s.truth.front().time);
}

TEST(SyntheticSurvey, FindStationsGivesOneStationPerStop) {
    SyntheticFixture f;
    f.survey->OnFindStations();
    ExpectStationsMatchStops(*f.survey, f.s, 0, 30, 0.0);
}

TEST(SyntheticSurvey, GyroStationsOnlyAndDepthIntervalsOnlyFindTheSame) {
    SyntheticFixture f;
    f.survey->m_opt.gyroStationsOnly = true;
    f.survey->m_opt.depthIntervalsOnly = true;
    {
        QuietLogSetUp edit = f.host.Quietly();
        synthsurvey::FillDepthRecord(edit.Depth().record, f.s);
        edit.Depth().loaded = true;
        edit.Depth().depthTrack = 0;
    }
    f.survey->OnFindStations();
    ExpectStationsMatchStops(*f.survey, f.s, 0, 30, 0.0);
    // The depths come from the depth record over each stop.
    EXPECT_EQ(f.Text(2, 3), "100.00");
    EXPECT_EQ(f.Text(61, 3), "970.00");
}

TEST(SyntheticSurvey, RefinementKeepsItsBoundsAndFindsTheSameStops) {
    SyntheticFixture f;
    StationSearch search = f.survey->MakeStationSearch();
    search.SearchStations();
    std::vector<VornStationRow> before;
    for (int r = 2; r < f.table.Rows() - 2; ++r)
        before.push_back(f.table.GetIntervalRow(r));
    search.RefineIntervals();
    for (int r = 2; r < f.table.Rows() - 2; ++r) {
        const VornStationRow& b = before[size_t(r - 2)];
        const VornStationRow a = f.table.GetIntervalRow(r);
        int b0 = 0, b1 = 0, a0 = 0, a1 = 0;
        f.survey->FindSampleIndex(b.start, &b0);
        f.survey->FindSampleIndex(b.end, &b1);
        f.survey->FindSampleIndex(a.start, &a0);
        f.survey->FindSampleIndex(a.end, &a1);
        EXPECT_LE(std::abs(a0 - b0), 435) << r;
        EXPECT_LE(std::abs(a1 - b1), 435) << r;
        if (a1 - a0 < b1 - b0) {
            EXPECT_GT(a1 - a0, 150) << r;
        }
    }
    ExpectStationsMatchStops(*f.survey, f.s, 0, 30, 0.0);
}

TEST(SyntheticSurvey, AShrunkIntervalKeepsMoreThan150Rows) {
    SurveyFixture f;
    // Still, with a burst on the X rate at 100-105 s.
    f.Fill(300, [](double t, int c) { return c == 1 && t >= 100 && t < 105 ? 5.0f * Wiggle(t) : 0.0f; });
    const int a = f.AddStation(20, 104);
    f.survey->MakeStationSearch().RefineIntervals();
    const VornStationRow r = f.table.GetIntervalRow(a);
    EXPECT_LT(r.end, 100.0f);
    EXPECT_GT((r.end - r.start) * 15.0f, 150.0f);
}

// Through the log writer and the survey's loader.
TEST(SyntheticSurvey, VornMLogFindsEveryStop) {
    SyntheticFixture f;
    bingen::TempFolder folder;
    f.survey->m_strBinPath = folder.File("survey.BIN");
    ASSERT_TRUE(bingen::WriteFile(f.survey->m_strBinPath, vornlog::Write(synthsurvey::VornMLog(f.s))));
    ASSERT_EQ(f.survey->ReadBinHeader(), 0) << f.survey->m_headerRefusal.message;
    f.survey->LoadBinSamples();
    f.survey->OnInitDialog();
    f.survey->RescaleRotorColumn();
    EXPECT_NEAR(f.survey->m_cal.gyroGainAverage, f.s.plan.gyroGain, 1e-6);
    f.survey->m_table.SetupStationGrid();
    f.survey->OnFindStations();
    const double offset = f.host.logs.Time().record.At(0, 0) - f.s.truth.front().time;
    ExpectStationsMatchStops(*f.survey, f.s, 0, 30, offset);
}

TEST(SyntheticSurvey, VornCLogClipsRunsToTheSearchInterval) {
    SurveyFixture f(VornKind::VornC);
    DefaultParameters(f.host);
    const auto s = synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(30));
    bingen::TempFolder folder;
    f.survey->m_strBinPath = folder.File("survey.BIN");
    ASSERT_TRUE(bingen::WriteFile(f.survey->m_strBinPath, vornlog::Write(synthsurvey::VornCLog(s))));
    ASSERT_EQ(f.survey->ReadBinHeader(), 0) << f.survey->m_headerRefusal.message;
    f.survey->LoadBinSamples();
    f.survey->OnInitDialog();
    f.survey->m_table.SetupStationGrid();
    const double offset = f.host.logs.Time().record.At(0, 0) - s.truth.front().time;
    // The search interval starts inside stop 10 and ends inside stop 20.
    f.survey->m_search.timeMin = float(s.stops[10].pos0End - 5.0 + offset);
    f.survey->m_search.timeMax = float(s.stops[20].pos180Start + 5.0 + offset);
    f.survey->OnFindStations();
    const T& t = f.survey->m_table;
    ASSERT_EQ(t.StationCount(), 11);
    // The clipped first stop: its run starts at the search start.
    EXPECT_NEAR(t.GetIntervalRow(2).stopTime, f.survey->m_search.timeMin, 0.1);
    EXPECT_NEAR(t.GetIntervalRow(23).stopTime, f.survey->m_search.timeMax, 0.1);
    for (int k = 1; k < 10; ++k) {
        const synthsurvey::StopTruth& stop = s.stops[size_t(10 + k)];
        const int a = 2 + 2 * k;
        const VornStationRow A = t.GetIntervalRow(a), B = t.GetIntervalRow(a + 1);
        EXPECT_GE(A.start, stop.pos0Start + offset - 0.01) << k;
        EXPECT_LE(A.end, stop.pos0End + offset + 0.01) << k;
        EXPECT_GE(B.start, stop.pos180Start + offset - 0.01) << k;
        EXPECT_LE(B.end, stop.pos180End + offset + 0.01) << k;
        // The refinement keeps them inside the stop times.
        EXPECT_GE(A.start, A.stopTime - 0.01) << k;
        EXPECT_LE(B.end, B.stopTime + 0.01) << k;
    }
}

} // namespace
