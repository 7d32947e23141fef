#include "kestrin/Kestrin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace noisetest {

namespace {

// A run of samples with the accelerometer x channel given; the other axes are
// quiet unless set.
struct SampleRun {
    std::vector<AGPAR> samples;
    std::unique_ptr<CKestrin> k = std::make_unique<CKestrin>();

    explicit SampleRun(const std::vector<double>& x) {
        samples.resize(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            samples[i].acel = CARTXYZ(x[i], 0.0, 0.0);
            samples[i].acelTemp = CARTXYZ(20, 20, 20);
        }
        Attach();
    }
    void Attach() {
        k->m_samples = samples.data();
        k->m_sampleCount = static_cast<int>(samples.size());
    }
    ~SampleRun() { k->LiberarAcelMem(); }
};

std::vector<double> Ramp(int n) {
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = i;
    return v;
}

TEST(NoiseWindows, AreClippedToTheRun) {
    SampleRun run(Ramp(10)); // acel.x = index
    struct Case {
        int i0, i1;
        double mean;
    } cases[] = {
        {-5, 2, 1.0},   // clipped below: 0..2
        {8, 100, 8.5},  // clipped above: 8..9
        {3, 3, 3.0},    // one sample
        {-50, 50, 4.5}, // the whole run
        {5, 4, 0.0},    // empty
        {12, 20, 0.0},  // empty after clipping
    };
    for (const Case& c : cases) {
        const CARTXYZ m = run.k->PromedioAcelsRAW(c.i0, c.i1);
        EXPECT_DOUBLE_EQ(m.x, c.mean) << c.i0 << ".." << c.i1;
        EXPECT_EQ(m.y, 0.0);
    }
    const CARTXYZ none = run.k->RuidoAcels(5, 4, true);
    EXPECT_EQ(none.x, 0.0);
}

TEST(NoiseWindows, SpreadIsTheSampleDeviation) {
    SampleRun run({1, 2, 3, 10});
    run.samples[0].acel.z = 4;
    run.samples[2].acel.z = 8;
    // Samples 0..2: x 1, 2, 3 -> 1; z 4, 0, 8 -> 4.
    const CARTXYZ r = run.k->RuidoAcels(-3, 2, true);
    EXPECT_DOUBLE_EQ(r.x, 1.0);
    EXPECT_EQ(r.y, 0.0);
    EXPECT_DOUBLE_EQ(r.z, 4.0);
    // Without a gain table the scaled spread is the raw one.
    const CARTXYZ scaled = run.k->RuidoAcels(-3, 2, false);
    EXPECT_DOUBLE_EQ(scaled.x, 1.0);
    EXPECT_DOUBLE_EQ(scaled.z, 4.0);
    // A single sample has no spread; it must not come out as NaN.
    const CARTXYZ single = run.k->RuidoAcels(3, 3, true);
    EXPECT_EQ(single.x, 0.0);
    EXPECT_EQ(single.z, 0.0);
}

TEST(NoiseWindows, CalibratedMeansUseTheWindowTemperature) {
    SampleRun run({1, 2, 3});
    run.samples[0].acelTemp = CARTXYZ(40, 40, 40);
    run.samples[1].acelTemp = CARTXYZ(60, 60, 60);
    run.samples[2].acelTemp = CARTXYZ(50, 50, 50);
    // Gain 1 at 0 degrees, 3 at 100: the mean temperature 50 gives 2; a
    // negative gain on y shows the spread is a magnitude.
    std::vector<CARTyTEMP> gain(2);
    gain[0].temperature = CARTXYZ(0, 0, 0);
    gain[0].value = CARTXYZ(1, -1, 1);
    gain[1].temperature = CARTXYZ(100, 100, 100);
    gain[1].value = CARTXYZ(3, -3, 3);
    std::vector<CARTyTEMP> offset(1);
    offset[0].temperature = CARTXYZ(0, 0, 0);
    offset[0].value = CARTXYZ(0.5, 0, 0);
    run.k->m_acelGainTable = gain.data();
    run.k->m_acelGainCount = 2;
    run.k->m_acelOffsetTable = offset.data();
    run.k->m_acelOffsetCount = 1;
    run.samples[1].acel.y = 6;

    const CARTXYZ m = run.k->PromedioAcels(0, 2);
    EXPECT_DOUBLE_EQ(m.x, (2.0 - 0.5) * 2.0);
    EXPECT_DOUBLE_EQ(m.y, 2.0 * -2.0);
    const CARTXYZ s = run.k->RuidoAcels(0, 2, false);
    EXPECT_DOUBLE_EQ(s.x, 2.0);
    EXPECT_DOUBLE_EQ(s.y, 2.0 * std::sqrt(12.0));
    EXPECT_EQ(run.k->PromedioAcels(7, 9).x, 0.0);
}

// A quiet run with one spike: a sample's noise is non-zero exactly when its
// window reaches the spike, which shows each window's ends.
std::vector<double> Spike(int n, int at) {
    std::vector<double> v(n, 0.0);
    v[at] = 1.0;
    return v;
}

TEST(NoiseChannel, WindowEndsFollowTheHalfWindow) {
    struct Case {
        int n, spike;
        double halfWindow;
        std::vector<int> noisy; // samples whose window holds the spike
    } cases[] = {
        {100, 31, 30.0, {1}},             // sample 0 sees 0..30, sample 1 sees 31
        {100, 68, 30.0, {98}},            // the last sample sees only the last 31
        {20, 3, 2.5, {1, 2, 3, 4, 5, 6}}, // i -/+ 2.5 truncate toward zero: 0..2, 3..8
    };
    for (const Case& c : cases) {
        SampleRun run(Spike(c.n, c.spike));
        run.k->CanalRuidoAcels(c.halfWindow);
        ASSERT_NE(run.k->m_acelNoise, nullptr);
        ASSERT_NE(run.k->m_acelNoiseClass, nullptr);
        if (c.spike == 31) {
            EXPECT_EQ(run.k->m_acelNoise[0], 0.0f);
        } else if (c.spike == 68) {
            EXPECT_EQ(run.k->m_acelNoise[99], 0.0f);
        } else {
            EXPECT_EQ(run.k->m_acelNoise[0], 0.0f);
            EXPECT_EQ(run.k->m_acelNoise[7], 0.0f);
        }
        for (int i : c.noisy)
            EXPECT_GT(run.k->m_acelNoise[i], 0.0f) << "sample " << i;
    }
}

TEST(NoiseChannel, NoiseIsTheLengthOfTheSpread) {
    SampleRun run({0, 0, 0});
    run.samples[0].acel = CARTXYZ(1, 2, 3);
    run.samples[1].acel = CARTXYZ(3, 2, 1);
    run.samples[2].acel = CARTXYZ(2, 5, 2);
    run.k->CanalRuidoAcels(10.0);
    // Deviations per axis 1, sqrt(3), 1 over the whole run.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(run.k->m_acelNoise[i], std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(static_cast<float>(run.k->EncontrarUmbralAcel()), std::sqrt(5.0f));
}

TEST(NoiseChannel, ThresholdIsTheQuietestSample) {
    SampleRun empty(std::vector<double>{});
    empty.k->CanalRuidoAcels(30);
    EXPECT_EQ(empty.k->EncontrarUmbralAcel(), 10000000.0);
    empty.k->ClasificarAcelRuido(1.0); // nothing to classify, nothing touched

    SampleRun run(Spike(50, 40));
    run.samples[5].acel.x = 0.25;
    run.k->CanalRuidoAcels(3);
    float smallest = 1e30f;
    for (int i = 0; i < 50; ++i)
        smallest = std::fmin(smallest, run.k->m_acelNoise[i]);
    EXPECT_EQ(run.k->EncontrarUmbralAcel(), static_cast<double>(smallest));
    EXPECT_EQ(smallest, 0.0f); // samples far from both disturbances
}

TEST(NoiseClasses, ScaleCapAndZeroThreshold) {
    // Four samples whose window is themselves only: noise set directly.
    SampleRun run({0, 0, 0, 0, 0});
    run.k->CanalRuidoAcels(0.0);
    const float noise[] = {0.0f, 1.0f, 2.0f, 0.5f, 8.0f};
    for (int i = 0; i < 5; ++i)
        run.k->m_acelNoise[i] = noise[i];

    struct Case {
        double threshold;
        float want[5];
    } cases[] = {
        {1.0, {-2.0f, 4.0f, 4.0f, 3.0f, 4.0f}},        // noise == threshold: 8, capped at 4
        {10.0, {-2.0f, -1.0f, 0.0f, -1.5f, 4.0f}},     // ten times the noise: -1
        {100.0, {-2.0f, -1.9f, -1.8f, -1.95f, -1.2f}}, // no lower bound above -2
        {0.0, {-2.0f, 4.0f, 4.0f, 4.0f, 4.0f}},        // a perfectly still quiet window
    };
    for (const Case& c : cases) {
        run.k->ClasificarAcelRuido(c.threshold);
        for (int i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(run.k->m_acelNoiseClass[i], c.want[i])
                << "threshold " << c.threshold << " sample " << i;
            EXPECT_TRUE(std::isfinite(run.k->m_acelNoiseClass[i]));
        }
    }
    // Classes are recomputed from the unchanged noise each time.
    EXPECT_EQ(run.k->m_acelNoise[1], 1.0f);
}

TEST(NoiseClasses, StillRunClassesAsQuiet) {
    // A tool standing still with a quantised accelerometer: every window is
    // constant, so the quietest noise, and with it the threshold, is 0. Raw
    // readings are converter counts times 2500 / 2^23, so window sums are exact.
    SampleRun run(std::vector<double>(40, 2731 * 2500.0 / 8388608.0));
    run.samples[39].acel.x += 2500.0 / 8388608.0; // one count off at the end
    run.k->CanalRuidoAcels(30);
    const double base = run.k->EncontrarUmbralAcel();
    EXPECT_EQ(base, 0.0);
    run.k->ClasificarAcelRuido(base * 0.75);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(run.k->m_acelNoiseClass[i], i < 9 ? -2.0f : 4.0f) << "sample " << i;

    // A run of one sample has no spread anywhere.
    SampleRun one({0.3});
    one.k->CanalRuidoAcels(30);
    EXPECT_EQ(one.k->m_acelNoise[0], 0.0f);
    one.k->ClasificarAcelRuido(one.k->EncontrarUmbralAcel());
    EXPECT_EQ(one.k->m_acelNoiseClass[0], -2.0f);
}

TEST(NoiseArrays, SecondChannelReplacesTheFirst) {
    SampleRun run(Ramp(64));
    run.k->LiberarAcelMem(); // nothing allocated yet
    run.k->CanalRuidoAcels(4);
    // A second channel replaces the first (the sanitizer run reports a leak
    // otherwise).
    run.k->CanalRuidoAcels(8);
    ASSERT_NE(run.k->m_acelNoise, nullptr);
    run.k->LiberarAcelMem();
    EXPECT_EQ(run.k->m_acelNoise, nullptr);
    EXPECT_EQ(run.k->m_acelNoiseClass, nullptr);
    run.k->LiberarAcelMem(); // twice in a row is harmless
}

TEST(NoiseArrays, CopiesShareTheChannelAndOneReleaseFreesIt) {
    SampleRun run(Ramp(64));
    run.k->CanalRuidoAcels(4);
    auto copy = std::make_unique<CKestrin>();
    *copy = *run.k;
    EXPECT_EQ(copy->m_acelNoise, run.k->m_acelNoise);
    // Destroying the copy must not free what the original still uses.
    copy.reset();
    EXPECT_GE(run.k->m_acelNoise[10], 0.0f);
}

} // namespace

namespace {

TEST(NoiseArrays, ARunThatGrewAfterTheChannelIsNotReadPastTheArrays) {
    SampleRun run(Ramp(64));
    run.k->CanalRuidoAcels(4);
    const double threshold = run.k->EncontrarUmbralAcel();
    // The program appends samples without making a new channel.
    run.samples.resize(128);
    run.Attach();
    EXPECT_EQ(run.k->EncontrarUmbralAcel(), threshold);
    run.k->ClasificarAcelRuido(threshold); // the sanitizer run catches a write past the end
    EXPECT_LE(run.k->m_acelNoiseClass[63], 4.0f);
}

} // namespace

} // namespace noisetest
