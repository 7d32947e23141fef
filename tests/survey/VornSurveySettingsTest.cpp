/*
 * Checks how VornSurvey turns stored parameters into working settings and back, against a fake
 * host that holds parameter values in ints and reals and counts writes in saves. Each test builds
 * a Fixture, loads the option word, calibration or host parameters, then calls UnpackOptions,
 * SetOption, OnInitDialog or EstimateRotorReferences and reads what came out. The inputs have to
 * be in place before that call. Some expectations differ between VORN-M and VORN-C, so the kind
 * given to the Fixture matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeSurveyHost.h"
#include "survey/VornSurvey.h"

namespace vornsurveysettingstest {

namespace {

// With both gain averages at 1 the motion threshold equals parameter 16, and 1.5 lies inside the
// 0.5 to 10 clamp, so initialisation leaves that parameter alone unless a test changes it. The
// host is declared before the survey so that it is built first and destroyed last.
struct Fixture {
    explicit Fixture(VornKind kind) : survey(std::make_unique<VornSurvey>(kind, host)) {
        survey->m_cal.gyroGainAverage = 1.0f;
        survey->m_cal.accelGainAverage = 1.0f;
        host.reals[16] = 1.5;
    }
    FakeSurveyHost host;
    std::unique_ptr<VornSurvey> survey;
};

TEST(VornSurveySettings, OptionsRoundTripAndReachTheLibrary) {
    Fixture f(VornKind::VornC);
    VornSurvey& s = *f.survey;
    // Every check box's bit, the inclination bit, and a bit no control owns.
    for (uint32_t word : {0u, 0x1DFFu, 0x10Eu, 0x1A55u}) {
        // 0x1DFF sets the bits up to 0x1000 except 0x200, and 0x1A55 brings that one in, so a
        // PackOptions that rebuilt the word from the check boxes alone would drop it and fail.
        s.m_options = word;
        s.UnpackOptions();
        EXPECT_EQ(s.PackOptions(), word) << word;
        EXPECT_EQ(s.m_corr.angleOffset, (word & 1) ? -90.0 : 0.0);
        EXPECT_EQ(s.Kestrin().m_acelCorrection, (word & 4) != 0);
        EXPECT_EQ(s.Kestrin().m_matchNsStations, (word & 8) != 0);
    }
    s.m_options = 0x10E;
    s.UnpackOptions();
    EXPECT_TRUE(s.m_opt.wrapAngles && s.m_opt.accelCorrection && s.m_opt.matchNsStations &&
                s.m_opt.depthIntervalsOnly);
    EXPECT_FALSE(s.m_opt.completeReport || s.m_opt.herGtotal);

    // The VORN-M word has no VORN-C boxes: those bits pass through.
    Fixture m(VornKind::VornM);
    m.survey->m_options = 0x1C00;
    m.survey->UnpackOptions();
    EXPECT_FALSE(m.survey->m_opt.herGtotal);
    EXPECT_EQ(m.survey->PackOptions(), 0x1C00u);
}

TEST(VornSurveySettings, ACheckBoxSavesParameterElevenAtOnce) {
    Fixture f(VornKind::VornM);
    VornSurvey& s = *f.survey;
    s.m_options = 0x10E;
    s.UnpackOptions();
    // Each call changes one bit and saves once: 0x10E loses 4 to give 0x10A, then loses 8 to give
    // 0x102, then gains 0x10 to give 0x112, hence three saves at the end.
    s.SetOption(VORN_OPT_ACCEL_CORRECTION, false);
    EXPECT_EQ(s.m_options, 0x10Au);
    EXPECT_EQ(f.host.ints[11], 0x10A);
    EXPECT_EQ(f.host.saves[11], 1);
    EXPECT_FALSE(s.m_opt.accelCorrection);
    EXPECT_FALSE(s.Kestrin().m_acelCorrection);
    s.SetOption(VORN_OPT_MATCH_NS_STATIONS, false);
    EXPECT_FALSE(s.Kestrin().m_matchNsStations);
    s.SetOption(VORN_OPT_COMPLETE_REPORT, true);
    EXPECT_TRUE(s.m_opt.completeReport);
    EXPECT_EQ(f.host.ints[11], 0x112);
    EXPECT_EQ(f.host.saves[11], 3);
}

TEST(VornSurveySettings, InitialisationTakesTheParameters) {
    Fixture f(VornKind::VornM);
    VornSurvey& s = *f.survey;
    // Gains other than 1 show that the limits are scaled by them: parameter 16 of 2.0 over an
    // accelerometer gain of 0.5 gives a threshold of 4, which is in range, so nothing is written
    // back.
    s.m_cal.gyroGainAverage = 40.0f;
    s.m_cal.accelGainAverage = 0.5f;
    f.host.reals[13] = 45.0;
    f.host.reals[14] = 2.0;
    f.host.reals[15] = 12.0;
    f.host.reals[16] = 2.0;
    f.host.ints[20] = 7;
    f.host.ints[21] = 9;
    f.host.reals[26] = 0.75;
    s.m_options = 0x5;
    ASSERT_TRUE(s.OnInitDialog());
    EXPECT_EQ(s.m_bActive, 1);
    EXPECT_EQ(s.m_search.stationMinTime, 45.0f);
    EXPECT_FLOAT_EQ(s.m_search.gyroNoiseLimit, 50.0f);
    EXPECT_EQ(s.m_search.runMinTime, 12.0f);
    EXPECT_FLOAT_EQ(s.m_search.motionThreshold, 4.0f);
    EXPECT_EQ(f.host.saves.count(16), 0u);
    const CKestrin& k = s.Kestrin();
    EXPECT_EQ(k.m_acelFilterSamples, 7);
    EXPECT_EQ(k.m_acelCorrSamples, 9);
    EXPECT_DOUBLE_EQ(k.m_acelStepMinCorrection, 0.75);
    EXPECT_TRUE(k.m_acelCorrection);
    EXPECT_EQ(s.m_corr.angleOffset, -90.0);

    // The VORN-C keeps them to itself.
    Fixture c(VornKind::VornC);
    c.host.ints[20] = 7;
    const int before = c.survey->Kestrin().m_acelFilterSamples;
    ASSERT_TRUE(c.survey->OnInitDialog());
    EXPECT_EQ(c.survey->m_accel.filter, 7);
    EXPECT_EQ(c.survey->Kestrin().m_acelFilterSamples, before);
}

TEST(VornSurveySettings, MotionThresholdClampRewritesParameterSixteen) {
    struct Case {
        double parameter;
        float threshold;
        double stored;
    } cases[] = {{0.3, 0.5f, 0.5}, {12.0, 10.0f, 10.0}, {3.0, 3.0f, 3.0}};
    // The clamped value must go back to the host as well, so that the stored parameter and the
    // threshold in use agree; 3.0 is in range and stays as it is.
    for (const Case& c : cases) {
        Fixture f(VornKind::VornM);
        f.host.reals[16] = c.parameter;
        f.survey->OnInitDialog();
        EXPECT_EQ(f.survey->m_search.motionThreshold, c.threshold) << c.parameter;
        EXPECT_EQ(f.host.reals[16], c.stored) << c.parameter;
    }
}

TEST(VornSurveySettings, MuleShoeRestoredForItsToolWithinItsLifetime) {
    const CTime stored = CTime(2021, 6, 10, 0, 0, 0);
    // The angle comes back only if the serial matches and its age is at least 0 and under 612000
    // seconds, which is 7 days and 2 hours. A date one second in the future is refused. The host's
    // text is read day first, so 10-06-21 is 10 June 2021.
    struct Case {
        int serial;
        int64_t after;
        bool restored;
    } cases[] = {{42, 611999, true}, {42, 612000, false}, {43, 1000, false}, {42, -1, false}, {42, 0, true}};
    for (const Case& c : cases) {
        Fixture f(VornKind::VornM);
        f.survey->m_ids.toolSerial = 42;
        f.host.muleShoeSerial = c.serial;
        f.host.muleShoeDate = "10-06-21";
        f.host.muleShoeAngle = 12.5f;
        f.survey->OnInitDialog(stored + c.after);
        EXPECT_EQ(f.survey->m_muleShoe.on, c.restored) << c.serial << " " << c.after;
        EXPECT_EQ(f.survey->m_muleShoe.angle, c.restored ? 12.5f : 0.0f);
        EXPECT_EQ(f.survey->m_muleShoe.angleText, c.restored ? "12.50" : "0.00");
    }
}

TEST(VornSurveySettings, BasicUserSurveysWithTheForcedOptions) {
    Fixture f(VornKind::VornM);
    f.host.basicUser = true;
    // The forced choices reach m_opt only. The option word stays 0x30 and is not saved, and
    // Kestrin still follows the word, whose bit 4 is clear.
    f.survey->m_options = 0x30;
    f.survey->OnInitDialog();
    const VornSurvey& s = *f.survey;
    EXPECT_TRUE(s.m_opt.accelCorrection && s.m_opt.matchNsStations && s.m_opt.wrapAngles);
    EXPECT_FALSE(s.m_opt.completeReport || s.m_opt.rawValues);
    EXPECT_EQ(s.m_options, 0x30u);
    EXPECT_FALSE(f.survey->Kestrin().m_acelCorrection);
    EXPECT_EQ(f.host.saves.count(11), 0u);
}

// A VORN-C record of rotor counts in column 11 (the last row the filter's).
void FillRotors(DataFileRecord& r, const std::vector<float>& rotors) {
    r.Clear();
    r.columnCount = 13;
    r.rowCount = int(rotors.size());
    r.matrix.assign(rotors.size() * 13, 0.0f);
    for (size_t i = 0; i < rotors.size(); ++i)
        r.At(int(i), 11) = rotors[i];
}

// A is the fullest bin of the lower half and B that of the upper half, or 0 when the upper half is
// empty. B is replaced by A + 500 when the two differ by less than 100 either way: with A = 300 a
// B of 0 stands, but with A = 50 it becomes 550. The last row is left out, otherwise the 900 in
// the second case would become B.
TEST(VornSurveySettings, RotorReferencesFromTheHistogram) {
    struct Case {
        std::vector<float> rotors;
        int a, b;
    } cases[] = {
        {{480, 480, 540, 540, 540, 100}, 480, 980},        // closer than 100: B = A + 500
        {{300, 300, 300.9f, 2000, 2000, -3, 900}, 300, 0}, // nothing in the upper half
        {{50, 50, 60}, 50, 550},
        {{200, 300, 700, 600, 1023, 1023, 1023}, 200, 600}, // ties take the lower bin; 1023 is no Pos B
        {{400, 900, 900, 1e9f, 400, 400}, 400, 900},
    };
    for (const Case& c : cases) {
        Fixture f(VornKind::VornC);
        FillRotors(f.host.Quietly().Time().record, c.rotors);
        f.survey->EstimateRotorReferences();
        EXPECT_EQ(f.survey->m_cal.rotorPosA, c.a);
        EXPECT_EQ(f.survey->m_cal.rotorPosB, c.b);
    }
}

} // namespace

} // namespace vornsurveysettingstest
