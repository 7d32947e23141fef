#include <gtest/gtest.h>

#include "SurveyFixture.h"
#include "SyntheticSurvey.h"

#include <cmath>

namespace stationcomputetest {

namespace {

using T = VornStationTable;

double AngleGap(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// The survey of a synthetic VORN-M log written to a file and loaded, its
// stations found with the default search parameters.
struct LoadedSurvey : SurveyFixture {
    explicit LoadedSurvey(const synthsurvey::SurveyPlan& plan) : s(synthsurvey::MakeSurvey(plan)) {
        SetSearchDefaults();
        LoadLog(folder.File("survey.BIN"), vornlog::Write(synthsurvey::VornMLog(s)));
    }
    bingen::TempFolder folder;
    synthsurvey::SyntheticSurvey s;
};

class SyntheticStations : public ::testing::TestWithParam<double> {};

TEST_P(SyntheticStations, EveryStationMatchesThePlan) {
    synthsurvey::SurveyPlan plan = synthsurvey::DefaultPlan(30);
    plan.latitude = GetParam();
    LoadedSurvey f(plan);
    ASSERT_EQ(f.table.StationCount(), 30);
    int checked = 0;
    for (int k = 0; k < 30; ++k) {
        const synthsurvey::PlanStation& p = plan.stations[size_t(k)];
        const int a = 2 + 2 * k;
        if (p.inclination < 5.0 || p.inclination > 70.0)
            continue;
        ++checked;
        const double devi = numbers::ParseDouble(f.Text(a, T::kColInclination));
        const double hazi = numbers::ParseDouble(f.Text(a, T::kColAzimuth));
        EXPECT_NEAR(devi, p.inclination, 0.05) << "station " << k;
        EXPECT_LE(AngleGap(hazi, p.azimuth), 0.5) << "station " << k << " HAZI " << hazi;
        EXPECT_EQ(f.Text(a + 1, T::kColAzimuth), f.Text(a, T::kColAzimuth));
        EXPECT_EQ(f.Text(a + 1, T::kColQuality), "OK") << "station " << k;
    }
    EXPECT_GT(checked, 25);
    // At most one choice asked for the whole log.
    EXPECT_LE(f.host.prompts.azimuthPrompts.size(), 1u);
    // What the search and the computation wrote is held as numbers: only the
    // rotor letters, the flags and the short-interval marks are words.
    for (int r = 2; r < f.table.Rows() - 2; ++r)
        for (int c = 0; c < T::kColumns; ++c) {
            const StationCell& cell = f.table.Cell(r, c);
            const bool word =
                c == T::kColRotorLetter || (c == T::kColQuality && r % 2 == 1) ||
                ((c == T::kColNoiseX || c == T::kColNoiseY) && cell.form == StationCell::Form::Word &&
                 (cell.word == "SHORT -" || cell.word == "- INTERVAL"));
            if (word || cell.Empty())
                continue;
            EXPECT_EQ(cell.form, StationCell::Form::Number) << r << "," << c << " " << f.Text(r, c);
        }
}

INSTANTIATE_TEST_SUITE_P(Latitudes, SyntheticStations, ::testing::Values(48.0, -33.0));

// A small survey: two stations of a still, level tool, the rates given per
// station so that each station's bias tells which one was used.
struct TwoStations : SurveyFixture {
    TwoStations() {
        Fill(400, [](double t, int c) -> float {
            if (c >= 1 && c <= 3)
                return float(t < 200 ? 10 * c : 20 * c) + 0.5f * Wiggle(t);
            if (c == 6)
                return 1.0f;
            if (c == 12)
                return (t > 50 && t < 100) || (t > 250 && t < 300) ? 180.0f : 0.0f;
            return 25.0f;
        });
        first = AddStation(10, 40, 60, 90);
        second = AddStation(210, 240, 260, 290);
        AddStation();
    }
    int first = 0, second = 0;
};

TEST(StationCompute, StationInputMeansTemperaturesAndTimes) {
    SurveyFixture f(VornKind::VornC);
    f.Fill(100, [](double t, int c) { return c == 1 ? 3.0f + Wiggle(t) : float(c * 10); });
    const ESTACIONin in = f.survey->BuildStationInput(10.0, 40.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(in.startTime, 10.0);
    EXPECT_EQ(in.endTime, 40.0);
    // VORN-C: x and y gyros share column 7, z is column 8, accelerometer 9.
    EXPECT_EQ(in.gyroTemp.x, 70.0);
    EXPECT_EQ(in.gyroTemp.y, 70.0);
    EXPECT_EQ(in.gyroTemp.z, 80.0);
    EXPECT_EQ(in.acelTemp.x, 90.0);
    EXPECT_EQ(in.acelTemp.z, 90.0);
    EXPECT_EQ(in.indexAngle, 110.0);
    EXPECT_NEAR(in.gyroNoise.x, 1.0 / std::sqrt(15.0 * 30.0), 0.002);
    EXPECT_EQ(in.gyroNoise.y, 0.0);
    // The offsets come off the calibrated rates.
    const ESTACIONin off = f.survey->BuildStationInput(10.0, 40.0, 1.0, 2.0, 3.0);
    EXPECT_DOUBLE_EQ(off.gyro.x, in.gyro.x - 1.0);
    EXPECT_DOUBLE_EQ(off.gyro.z, in.gyro.z - 3.0);
}

TEST(StationCompute, NoiseOfAnIntervalWithoutSpreadIsZero) {
    SurveyFixture f;
    f.Fill(100, [](double t, int c) { return c <= 3 ? 3.0f + Wiggle(t) : 1.0f; });
    const struct { double t0, t1; } cases[] = {{40.0, 40.0}, {40.0, 30.0}, {40.0, 40.01}, {500.0, 600.0}};
    for (const auto& c : cases) {
        const ESTACIONin in = f.survey->BuildStationInput(c.t0, c.t1, 0.0, 0.0, 0.0);
        EXPECT_EQ(in.gyroNoise.x, 0.0) << c.t0 << " " << c.t1;
        EXPECT_EQ(in.gyroNoise.z, 0.0) << c.t0 << " " << c.t1;
    }
}

TEST(StationCompute, NearestStationLendsItsBias) {
    TwoStations f;
    std::array<double, 6> firstBias{}, secondBias{};
    f.survey->ProcessStation(f.first, firstBias);
    f.survey->ProcessStation(f.second, secondBias);
    ASSERT_NE(firstBias[0], secondBias[0]);
    EXPECT_EQ(firstBias[3], 0.0);

    // A lone interval near the second station.
    f.Put(f.table.Rows() - 2, T::kColStart, 305);
    f.Put(f.table.Rows() - 2, T::kColEnd, 320);
    std::array<double, 6> out{};
    EXPECT_FLOAT_EQ(f.survey->ProcessNearestStation(f.table.Rows() - 2, out), 15.0f);
    EXPECT_EQ(out, secondBias);
    // Equally far from both: the one higher in the table.
    f.Put(f.table.Rows() - 2, T::kColStart, 140);
    f.Put(f.table.Rows() - 2, T::kColEnd, 160);
    EXPECT_FLOAT_EQ(f.survey->ProcessNearestStation(f.table.Rows() - 2, out), 50.0f);
    EXPECT_EQ(out, firstBias);
}

TEST(StationCompute, NoCompleteStationLeavesTheOffsets) {
    SurveyFixture f;
    f.Fill(100, [](double, int) { return 1.0f; });
    const int a = f.AddStation(10, 20);
    f.AddStation();
    std::array<double, 6> out{7, 7, 7, 7, 7, 7};
    EXPECT_EQ(f.survey->ProcessNearestStation(a, out), 0.0f);
    EXPECT_EQ(out, (std::array<double, 6>{7, 7, 7, 7, 7, 7}));
}

TEST(StationCompute, AmbiguityIsAskedOnceThenTheChoiceHolds) {
    TwoStations f;
    CKestrin& k = f.survey->Kestrin();
    // The library raises the flag and never clears it: every later station
    // would ask were it not for the choice.
    k.m_azimuthAmbiguous = true;
    k.m_candidateAzimuth1 = -12.5;
    k.m_candidateAzimuth2 = 167.5;
    f.table.SetText(f.first, T::kColDepth, "0");
    f.table.SetText(f.first + 1, T::kColDepth, "123.4");
    f.host.prompts.choices = {0, -1, AcimutDesambiguacion::kSecondRadio};
    f.survey->DisambiguateAzimuths(f.first);
    f.survey->DisambiguateAzimuths(f.second);
    ASSERT_EQ(f.host.prompts.azimuthPrompts.size(), 1u);
    EXPECT_EQ(f.host.prompts.azimuthPrompts[0], "Select the most likely Azimuth at depth: 123.40");
    EXPECT_EQ(f.host.prompts.offered.front(), std::make_pair(347.5, 167.5));
    EXPECT_TRUE(k.m_useReferenceAzimuth);
    EXPECT_EQ(k.m_referenceAzimuth, 167.5);
    EXPECT_FALSE(f.Text(f.second, T::kColInclination).empty());
}

TEST(StationCompute, IncompleteStationsAndReferenceMarks) {
    TwoStations f;
    f.survey->DisambiguateAzimuths(f.first);
    ASSERT_FALSE(f.Text(f.first, T::kColQuality).empty());

    // Reference azimuth asked on the B row acts on the station; a cancel
    // changes nothing.
    f.survey->AskReferenceAzimuth(f.first + 1, 1);
    EXPECT_FALSE(f.table.IsRefStation(0));
    f.host.prompts.referenceAzimuth = 123.456;
    f.survey->AskReferenceAzimuth(f.first + 1, 1);
    EXPECT_TRUE(f.table.IsRefStation(0));
    EXPECT_EQ(f.Text(f.first + 1, T::kColQuality), "REF");
    EXPECT_EQ(f.Text(f.first, T::kColQuality), "-");
    EXPECT_EQ(f.Text(f.first, T::kColAzimuth), "123.5");
    EXPECT_EQ(f.host.prompts.captions.back(), "Input Reference Acimut [degrees]");

    // Without its B interval the REF station shows its reference azimuth.
    f.table.SetText(f.first + 1, T::kColStart, {});
    f.survey->DisambiguateAzimuths(f.first);
    EXPECT_EQ(f.Text(f.first, T::kColAzimuth), "123.5");
    EXPECT_EQ(f.table.Back(f.first + 1, T::kColQuality), T::kRed);
    f.survey->m_corr.toolFace = true;
    f.survey->DisambiguateAzimuths(f.first);
    EXPECT_EQ(f.Text(f.first + 1, T::kColAzimuth), " ");

    // Reset: the mark goes, the azimuth stays, the cells are emptied.
    f.survey->AskReferenceAzimuth(f.first, 0);
    EXPECT_FALSE(f.table.IsRefStation(0));
    EXPECT_EQ(f.table.RefAzimuth(0), 123.456f);
    for (const int c : {T::kColInclination, T::kColAzimuth, T::kColQuality}) {
        EXPECT_EQ(f.Text(f.first, c), "") << c;
        EXPECT_EQ(f.Text(f.first + 1, c), "") << c;
    }
    EXPECT_EQ(f.table.Back(f.first + 1, T::kColQuality), 0u);
}

TEST(StationCompute, ForcedAzimuthKeepsTheRestOfTheAttitude) {
    const double d = kestrin::kPi / 180.0;
    const POS_PARAM p = ForceAzimuth(123.5f, POS_PARAM{30.0 * d, 10.0 * d, 40.0 * d, 50.0 * d});
    EXPECT_NEAR(p.azimuth / d, 123.5, 1e-9);
    EXPECT_NEAR(p.inclination / d, 30.0, 1e-9);
    const POS_PARAM wrapped = ForceAzimuth(400.0f, POS_PARAM{30.0 * d, 0.0, 40.0 * d, 50.0 * d});
    EXPECT_NEAR(wrapped.azimuth / d, 40.0, 1e-6);
}

TEST(StationCompute, AngleOffsetShowsDip) {
    TwoStations f;
    f.survey->DisambiguateAzimuths(f.first);
    const double devi = numbers::ParseDouble(f.Text(f.first, T::kColInclination));
    f.survey->m_corr.angleOffset = -90.0;
    f.survey->DisambiguateAzimuths(f.first);
    EXPECT_NEAR(numbers::ParseDouble(f.Text(f.first, T::kColInclination)), devi - 90.0, 0.006);
}

} // namespace

} // namespace stationcomputetest
