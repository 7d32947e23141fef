#include "SyntheticRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using synthetic::AngleBetween;
using synthetic::AngleGap;
using synthetic::Deg;

namespace {

// n samples one second apart, all at one attitude, with the stop marks given.
struct Stretch {
    std::vector<AGPAR> samples;
    std::vector<MATXYZ> attitudes;
    std::unique_ptr<CKestrin> k = std::make_unique<CKestrin>();
    // The accelerometers read the attitude's gravity, with noise alternating by +-noise g on every axis.
    Stretch(int n, const MATXYZ& attitude, std::vector<int> stopSamples = {}, double noise = 0.0)
        : samples(n), attitudes(n, attitude) {
        for (int i = 0; i < n; ++i) {
            const double e = i % 2 ? noise : -noise;
            samples[i].time = i;
            samples[i].acel = CARTXYZ(attitude.m20 + e, attitude.m21 + e, attitude.m22 + e);
        }
        for (int i : stopSamples)
            samples[i].stopMark = true;
        synthetic::AttachSamples(*k, samples, attitudes);
    }
    // Degrees each attitude has been turned away from the one it started at.
    std::vector<double> Turned(const MATXYZ& start) const {
        std::vector<double> out;
        for (const MATXYZ& m : attitudes)
            out.push_back(AngleBetween(start, m));
        return out;
    }
};

const MATXYZ kTilted = Param2Matrix({1.0, 2.0, 0.5, 0.0});
const CARTXYZ kAboutZ(0.0, 0.0, 1.0); // one degree about the vertical

} // namespace

TEST(CorrectionQuota, MovingSamplesPerCheck) {
    struct Case {
        int moving;
        int stops; // stop samples inside the stretch, never counted
        int perCheck;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 300, 10},    {0, 5, 300, 10},     {300, 0, 300, 310}, {301, 0, 300, 152}, {600, 40, 300, 301},
        {601, 0, 300, 202}, {1000, 0, 300, 251}, {10, 0, 0, 2},      {10, 0, -7, 2},     {7, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.moving) + " per " + std::to_string(c.perCheck));
        std::vector<int> stops;
        for (int i = 0; i < c.stops; ++i)
            stops.push_back(i);
        Stretch s(c.moving + c.stops + 4, kTilted, stops);
        s.k->m_acelCorrSamples = c.perCheck;
        EXPECT_EQ(s.k->CalculaCuentasAcelCorr(0, c.moving + c.stops - 1), c.expected);
    }
    Stretch s(20, kTilted);
    EXPECT_EQ(s.k->CalculaCuentasAcelCorr(10, 5), 10);
    // A stretch reaching past the run counts only the run's samples.
    EXPECT_EQ(s.k->CalculaCuentasAcelCorr(-50, 500), 30);
}

TEST(CorrectionSpreading, EqualJumpsGrowTowardTheEnd) {
    // One degree over ten moving samples: every sample jumps a tenth.
    Stretch forward(30, kTilted);
    forward.k->AplicarCorreccion(10, 19, kAboutZ, 0.02);
    std::vector<double> turned = forward.Turned(kTilted);
    for (int i = 0; i < 30; ++i)
        EXPECT_NEAR(turned[i], i < 10 ? 0.0 : i > 19 ? 0.0 : (i - 9) * 0.1, 1e-9) << i;

    // Walking backward the first jump lands on the first sample walked.
    Stretch backward(30, kTilted);
    backward.k->AplicarCorreccion(19, 10, kAboutZ, 0.02);
    turned = backward.Turned(kTilted);
    for (int i = 10; i <= 19; ++i)
        EXPECT_NEAR(turned[i], (20 - i) * 0.1, 1e-9) << i;

    // The corrected attitudes are C * attitude: turned about the level frame's vertical.
    const MATXYZ expected = MatxMat(Rotation_To_Matrix(kAboutZ, 1.0), kTilted);
    EXPECT_LT(AngleBetween(forward.attitudes[19], expected), 1e-9);
}

TEST(CorrectionSpreading, JumpsNoSmallerThanTheStep) {
    // |v| = 0.06 over 100 moving samples with a 0.02 step: a spacing of 34, two jumps of 0.03 planned, and
    // the half-spacing start brings a third at the 17th, 51st and 85th moving sample.
    const std::vector<int> stops = {0, 1, 50, 51, 52};
    Stretch s(105, kTilted, stops);
    const CARTXYZ v(0.0, 0.06, 0.0);
    s.k->AplicarCorreccion(0, 104, v, 0.02);
    std::vector<double> turned = s.Turned(kTilted);
    int moving = 0;
    for (int i = 0; i < 105; ++i) {
        const bool isStop = std::find(stops.begin(), stops.end(), i) != stops.end();
        if (!isStop)
            ++moving;
        const int jumps = (moving >= 17) + (moving >= 51) + (moving >= 85);
        EXPECT_NEAR(turned[i], 0.03 * jumps, 1e-9) << i;
    }

    // A step far beyond the correction leaves one jump of all of it.
    Stretch big(20, kTilted);
    big.k->AplicarCorreccion(0, 19, kAboutZ, 1e300);
    turned = big.Turned(kTilted);
    EXPECT_NEAR(turned[9], 1.0, 1e-9);
    EXPECT_NEAR(turned[8], 0.0, 1e-12);
}

TEST(CorrectionSpreading, NothingToSpreadChangesNothing) {
    Stretch s(20, kTilted, {5, 6, 7, 8});
    s.k->AplicarCorreccion(0, 19, CARTXYZ(0.0, 0.0, 0.0), 0.02);
    s.k->AplicarCorreccion(5, 8, kAboutZ, 0.02);                     // only stop samples
    s.k->AplicarCorreccionACI(0, 19, CARTXYZ(0.0, 0.0, 0.02), 0.05); // rounds to no jump
    s.k->AplicarCorreccionACI(0, 19, kAboutZ, 0.0);
    s.k->AplicarCorreccionACI(5, 8, kAboutZ, 0.05);
    for (double t : s.Turned(kTilted))
        EXPECT_EQ(t, 0.0);

    // Ranges past the run are clipped to it.
    s.k->AplicarCorreccion(-10, 100, kAboutZ, 0.02);
    EXPECT_NEAR(s.Turned(kTilted)[19], 1.0, 1e-9);
}

TEST(CorrectionSpreading, WeightedTowardTheVertical) {
    struct Case {
        double magnitude;
        int jumps;
    };
    // |v| / step rounded half up.
    const Case cases[] = {{0.12, 2}, {0.125, 3}, {1.0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magnitude);
        // Horizontal samples weigh 1; the one at 5.739 degrees weighs 10, and the stop sample nothing.
        const MATXYZ horizontal = Param2Matrix({synthetic::Rad(90.0), 0.3, 0.2, 0.0});
        Stretch s(40, horizontal, {25});
        const double steep = std::asin(0.1);
        s.attitudes[20] = Param2Matrix({steep, 0.3, 0.2, 0.0});
        const std::vector<MATXYZ> before = s.attitudes;
        s.k->AplicarCorreccionACI(0, 39, CARTXYZ(0.0, 0.0, c.magnitude), 0.05);
        // The total weight (about 48) in c.jumps shares: jumps come where the weight accumulates, so the
        // steep sample takes several at once and the end of the range carries all of v.
        std::vector<double> weight(40, 0.0);
        double total = 0.0;
        for (int i = 0; i < 40; ++i) {
            if (i != 25)
                weight[i] = std::fabs(1.0 / std::sin(std::acos(-before[i].m22)));
            total += weight[i];
        }
        EXPECT_NEAR(total, 48.0, 1e-9);
        const double share = total / c.jumps;
        double acc = std::trunc(share * 0.5);
        int done = 0;
        for (int i = 0; i < 40; ++i) {
            acc += weight[i];
            while (acc >= share) {
                acc -= share;
                ++done;
            }
            EXPECT_NEAR(AngleBetween(before[i], s.attitudes[i]), done * c.magnitude / c.jumps, 1e-9) << i;
        }
        EXPECT_EQ(done, c.jumps);
    }
}

TEST(CorrectionSpreading, ExactlyVerticalSampleTakesNoPart) {
    // 1/sin(0) has no finite weight: the vertical sample is skipped, the others pace the jumps.
    const MATXYZ tilted = Param2Matrix({0.1, 0.3, 0.2, 0.0});
    Stretch s(10, tilted);
    s.attitudes[0] = Param2Matrix({0.0, 0.0, 0.0, 1.0});
    const std::vector<MATXYZ> before = s.attitudes;
    s.k->AplicarCorreccionACI(0, 9, kAboutZ, 0.05);
    for (int i = 0; i < 10; ++i) {
        const MATXYZ& m = s.attitudes[i];
        for (double e : {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22})
            ASSERT_TRUE(std::isfinite(e)) << i;
    }
    EXPECT_NEAR(AngleBetween(before[9], s.attitudes[9]), 1.0, 1e-9);

    // A range where every moving sample is vertical has nothing to pace by.
    const MATXYZ vertical = Param2Matrix({0.0, 0.0, 0.0, 1.0});
    Stretch all(5, vertical);
    all.k->AplicarCorreccionACI(0, 4, kAboutZ, 0.05);
    for (double t : all.Turned(vertical))
        EXPECT_EQ(t, 0.0);
}

TEST(AccelerometerCheck, CorrectsOnlyQuietDisagreement) {
    const synthetic::Attitude truth{40.0, 100.0, 250.0};
    const MATXYZ t = synthetic::AttitudeMatrix(truth).ToMatxyz();
    const MATXYZ off = synthetic::AttitudeMatrix(40.5, 100.0, 249.0).ToMatxyz();
    // Agreement: the attitude predicts the measured gravity (a trace of noise, as any real window has).
    Stretch s(200, t, {}, 1e-6);
    MATXYZ w = t;
    CARTXYZ v(7.0, 7.0, 7.0);
    EXPECT_FALSE(s.k->VerificarAcelerometros(100, &w, &v));
    EXPECT_EQ(AngleBetween(w, t), 0.0);
    EXPECT_EQ(v.x, 7.0);

    // Disagreement with quiet accelerometers: pulled onto them, keeping the azimuth.
    w = off;
    EXPECT_TRUE(s.k->VerificarAcelerometros(100, &w, &v));
    const POS_PARAM p = Matrix2Param(w);
    EXPECT_NEAR(Deg(p.inclination), truth.inclination, 1e-5);
    EXPECT_NEAR(AngleGap(Deg(p.toolFace), truth.toolFace), 0.0, 1e-5);
    EXPECT_LT(AngleGap(Deg(p.azimuth), truth.azimuth), 0.05);
    EXPECT_LT(AngleBetween(MatxMat(Rotation_To_Matrix(v, 1.0), off), w), 1e-9);

    // The same disagreement while the tool accelerates (1.02 g) is left alone.
    for (AGPAR& a : s.samples)
        a.acel = CARTXYZ(a.acel.x * 1.02, a.acel.y * 1.02, a.acel.z * 1.02);
    w = off;
    EXPECT_FALSE(s.k->VerificarAcelerometros(100, &w, &v));
    EXPECT_EQ(AngleBetween(w, off), 0.0);

    // A dead window says nothing.
    for (AGPAR& a : s.samples)
        a.acel = CARTXYZ(0.0, 0.0, 0.0);
    EXPECT_FALSE(s.k->VerificarAcelerometros(100, &w, &v));
    EXPECT_EQ(AngleBetween(w, off), 0.0);
}

TEST(AccelerometerCheck, NoisyWindowWidensTheTolerance) {
    // Gravity alternating by +-0.01 g across the window: a 0.3 degree disagreement is within the noise.
    const MATXYZ t = synthetic::AttitudeMatrix(60.0, 10.0, 90.0).ToMatxyz();
    Stretch s(200, t, {}, 0.01);
    MATXYZ w = synthetic::AttitudeMatrix(60.3, 10.0, 90.0).ToMatxyz();
    CARTXYZ v;
    EXPECT_FALSE(s.k->VerificarAcelerometros(100, &w, &v));
    // With a stricter factor the same window no longer excuses it.
    s.k->m_acelNoiseFactor = 0;
    EXPECT_TRUE(s.k->VerificarAcelerometros(100, &w, &v));
}
