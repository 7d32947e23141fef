// The online session's arithmetic: live attitude from the accelerometer
// histories, the shown station attitude and the quality figures.
#include "online/OnlineAttitude.h"
#include "online/VornLiveStream.h"

#include "tests/kestrin/SyntheticTool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace oa = online_attitude;
using synthetic::Attitude;
using synthetic::SyntheticTool;

namespace {

// A computation object without calibration tables: raw readings are g and
// deg/h on identity axes.
struct Fixture {
    // The tool is filled in before Configure sees it, and the identity matrix goes in afterwards,
    // so nothing Configure puts there can replace it.
    Fixture() {
        tool.latitude = 48.0;
        synthetic::Configure(*kestrin, tool);
        kestrin->m_acelToMech = MATXYZ{1, 0, 0, 0, 1, 0, 0, 0, 1};
    }
    // count samples of the tool standing at well with the module at index.
    void Fill(const Attitude& well, double index, int count) {
        tool.indexAngle = index;
        // The reading depends on where the rotor holds the module, so the index has to be set
        // before Acel is called.
        const synthetic::Vec3 a = tool.Acel(well);
        // Equal samples have no spread, so a filled stream counts as at rest until a test writes
        // rates of its own. The gyro histories keep what the stream was built with.
        for (int i = 0; i < count; ++i) {
            stream->m_accelHistory[0][size_t(i)] = a.x;
            stream->m_accelHistory[1][size_t(i)] = a.y;
            stream->m_accelHistory[2][size_t(i)] = a.z;
            stream->m_accelTempHistory[size_t(i)] = 30.0;
        }
        // The index is the number of samples held, one past the last slot written. Both histories
        // get the same count, so the rates in those slots are taken as present too.
        stream->m_accelIndex = stream->m_gyroIndex = count;
        stream->m_rotorAngle = float(index);
    }
    SyntheticTool tool;
    std::unique_ptr<CKestrin> kestrin = std::make_unique<CKestrin>();
    std::unique_ptr<VornLiveStream> stream = std::make_unique<VornLiveStream>();
};

} // namespace

// Fifteen is one short of the minimum. Live then gives the fixed figures 2.0 and 6.0 and reports
// motion, so a stream that has just begun does not pass for a steady tool.
TEST(OnlineAttitude, FewerThanSixteenSamplesKeepTheTextsAndShowMotion) {
    Fixture f;
    f.Fill({30.0, 0.0, 50.0}, 0.0, 15);
    const oa::LiveAttitude live = oa::Live(*f.stream, *f.kestrin, {});
    EXPECT_FALSE(live.updated);
    EXPECT_EQ(live.g, 2.0);
    EXPECT_EQ(live.a, 6.0);
    EXPECT_TRUE(live.moving);
}

TEST(OnlineAttitude, LiveDeviationAndToolFaceFollowTheOptions) {
    // The tool face offset is subtracted from 50: 50 - 60 = -10 shows as 350.00, and 50 + 320 =
    // 370 shows as 10.00. With the first flag set the deviation is 180 - 30 = 150. The last number
    // is added to the deviation, which is not wrapped: 30 - 90 = -60.
    struct Case {
        double index;
        oa::DisplayOptions options;
        const char* deviation;
        const char* toolFace;
    } cases[] = {
        {0.0, {}, "30.00", "50.00"},
        // The rotor turns the module; the shown tool face is the housing's.
        {180.0, {}, "30.00", "50.00"},
        // Offset beyond the tool face: wrapped into the turn.
        {0.0, {false, true, false, 60.0, 0.0}, "30.00", "350.00"},
        {0.0, {false, true, false, -320.0, 0.0}, "30.00", "10.00"},
        {0.0, {true, true, false, 0.0, 0.0}, "150.00", "50.00"},
        {0.0, {false, true, false, 0.0, -90.0}, "-60.00", "50.00"},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Sixteen samples are just enough to update the texts.
        f.Fill({30.0, 0.0, 50.0}, c.index, 16);
        const oa::LiveAttitude live = oa::Live(*f.stream, *f.kestrin, c.options);
        EXPECT_TRUE(live.updated);
        EXPECT_EQ(live.deviation, c.deviation) << c.index << " " << c.options.toolFaceOffset;
        EXPECT_EQ(live.toolFace, c.toolFace) << c.index << " " << c.options.toolFaceOffset;
        EXPECT_FALSE(live.moving);
    }
}

TEST(OnlineAttitude, MotionIndicatorFromRateAndAccelerationSpread) {
    Fixture f;
    f.Fill({30.0, 0.0, 50.0}, 0.0, 40);
    // Only the last fifteen samples count.
    f.stream->m_gyroHistory[0][0] = 1000.0;
    // Of forty samples the last fifteen are 25 to 39, so the spike in slot 0 lies outside them.
    EXPECT_FALSE(oa::Live(*f.stream, *f.kestrin, {}).moving);
    // The rates alternate between 0 and 1.2, eight of the fifteen being 1.2. That is a spread of
    // about 0.6, just above the 0.5 checked below.
    for (int i = 25; i < 40; ++i)
        f.stream->m_gyroHistory[0][size_t(i)] = (i % 2) * 1.2;
    const oa::LiveAttitude turning = oa::Live(*f.stream, *f.kestrin, {});
    EXPECT_GT(turning.g, 0.5);
    EXPECT_TRUE(turning.moving);
}

TEST(OnlineAttitude, StatisticsUseTheSampleSpreadAndNeverDivideByOne) {
    Fixture f;
    for (int i = 0; i < 4; ++i) {
        f.stream->m_gyroHistory[1][size_t(i)] = double(i);
        f.stream->m_rotorHistory[size_t(i)] = 180.0;
    }
    // Both bounds are inclusive, so 0 to 3 holds four samples. The rates 0, 1, 2, 3 have a mean of
    // 1.5 and squared deviations that add up to 5, divided by 4 - 1.
    const oa::HistoryStatistics st = oa::Statistics(*f.stream, 0, 3);
    EXPECT_EQ(st.count, 4);
    EXPECT_DOUBLE_EQ(st.means.rate[1], 1.5);
    EXPECT_DOUBLE_EQ(st.rateSd[1], std::sqrt(5.0 / 3.0));
    EXPECT_DOUBLE_EQ(st.means.rotor, 180.0);
    // With one sample the divisor would be 0, so the spread is given as 0.
    const oa::HistoryStatistics one = oa::Statistics(*f.stream, 2, 2);
    EXPECT_EQ(one.rateSd[1], 0.0);
    // A last index before the first means an empty range and gives a count of 0.
    EXPECT_EQ(oa::Statistics(*f.stream, 0, -1).count, 0);
}

TEST(OnlineAttitude, StationShownWithInvertedToolAndDip) {
    Fixture f;
    const POS_PARAM p = Matrix2Param(synthetic::AttitudeMatrix(30.0, 200.0, 40.0).ToMatxyz());
    const oa::ShownAttitude plain = oa::StationShown(*f.kestrin, p, {});
    EXPECT_NEAR(plain.deviation, 30.0, 1e-9);
    EXPECT_NEAR(plain.azimuth, 200.0, 1e-9);
    EXPECT_NEAR(plain.highSide, 40.0, 1e-9);
    oa::DisplayOptions inverted;
    inverted.invertedTool = true;
    inverted.dipOffset = -90.0;
    const oa::ShownAttitude shown = oa::StationShown(*f.kestrin, p, inverted);
    // Inversion turns the azimuth by half a turn and wraps it, 200 + 180 = 380 to 20. The
    // deviation is inverted first, 180 - 30, and only then gets the dip offset.
    EXPECT_NEAR(shown.azimuth, 20.0, 1e-9);
    EXPECT_NEAR(shown.deviation, 60.0, 1e-9); // 150 less 90
}

TEST(OnlineAttitude, ContinuousModeShowsTheStationItStartedFrom) {
    Fixture f;
    f.tool.indexAngle = 180.0;
    const Attitude well{20.0, 135.0, 70.0};
    const POS_PARAM p = Matrix2Param(synthetic::AttitudeMatrix(well).ToMatxyz());
    // The rotor angle passed here has to match the tool's indexAngle, because the result is
    // compared with the matrix of the module as the rotor holds it.
    const MATXYZ module = oa::ContinuousStart(*f.kestrin, p, 180.0);
    EXPECT_LT(synthetic::MaxDiff(module, f.tool.ImuMatrix(well).ToMatxyz()), 1e-9);
    // Passing the same rotor angle takes the half turn out again, so the azimuth of the station
    // comes back.
    const oa::ContinuousShown shown = oa::Continuous(*f.kestrin, module, 180.0, {});
    EXPECT_NEAR(shown.azimuth, 135.0, 1e-9);
    // refAngle is in radians, hence Deg, and Wrap360 brings it into the range that is shown.
    EXPECT_NEAR(shown.toolFace, oa::Wrap360(synthetic::Deg(p.refAngle)), 1e-9);
}

TEST(OnlineAttitude, QualityFigures) {
    // Signal quality bands; each bound belongs to the band above it.
    const struct {
        double noise;
        const char* text;
    } bands[] = {{0.0, "100.0"}, {0.1999, "100.0"}, {0.2, "80.0"}, {0.3, "60.0"},
                 {0.5, "30.0"},  {0.9999, "30.0"},  {1.0, "0.0"},  {50.0, "0.0"}};
    for (const auto& b : bands)
        EXPECT_STREQ(oa::SignalQualityText(b.noise), b.text) << b.noise;
    // Noise of 1 over 30 s of samples: 43.2 / sqrt(450).
    EXPECT_NEAR(oa::SignalNoise({1.0, 1.0, 9.0}, {1.0, 1.0, 9.0}, 30), 43.2 / std::sqrt(450.0), 1e-12);

    // A zero second argument gives 0 instead of a division by zero.
    EXPECT_EQ(oa::ComQuality(0, 0), 0.0);
    // Full quality is 300 for each unit of the second argument; anything above that is held at
    // 100.
    EXPECT_DOUBLE_EQ(oa::ComQuality(300 * 10, 10), 100.0);
    EXPECT_DOUBLE_EQ(oa::ComQuality(150 * 10, 10), 50.0);
    EXPECT_EQ(oa::ComQuality(1000000, 10), 100.0);

    // A movement of 500 costs 20 points, and a negative one does not lift the figure above 100.
    EXPECT_DOUBLE_EQ(oa::MovementQuality(0.0), 100.0);
    EXPECT_DOUBLE_EQ(oa::MovementQuality(500.0), 80.0);
    EXPECT_EQ(oa::MovementQuality(-10.0), 100.0);

    // One point goes for each full sixty ticks: 119 ticks hold one, 95.2 - 1 = 94.2, and 120 hold
    // two.
    const struct {
        int ticks;
        double shown;
    } decay[] = {{0, 95.2}, {59, 95.2}, {60, 94.2}, {119, 94.2}, {120, 93.2}};
    for (const auto& d : decay)
        EXPECT_DOUBLE_EQ(oa::DecayedStationQuality(95.2, d.ticks), d.shown) << d.ticks;
}

TEST(OnlineAttitude, ContinuousModeLimits) {
    // The time and movement limits themselves still pass; only more than that ends the mode. The
    // rate is judged only after 60 ticks, and 90.0 is still enough.
    const struct {
        int ticks;
        double movement;
        double rate;
        bool saturated;
        const char* message;
    } cases[] = {
        {1800, 0.0, 100.0, false, nullptr},
        {1802, 0.0, 100.0, false, "Maximun MC time reached"},
        {100, 1000.0, 100.0, false, nullptr},
        {100, 1000.01, 100.0, false, "Maximun MC movement reached"},
        {60, 0.0, 89.9, false, nullptr},
        {61, 0.0, 89.9, false, "Com Rate too low, MC lost"},
        {61, 0.0, 90.0, false, nullptr},
        {10, 0.0, 100.0, true, "Sensor Saturation"},
        // Several hold: the last one is shown.
        {1802, 2000.0, 50.0, false, "Com Rate too low, MC lost"},
        {1802, 2000.0, 50.0, true, "Sensor Saturation"},
    };
    for (const auto& c : cases) {
        const char* got = oa::ContinuousLimit(c.ticks, c.movement, c.rate, c.saturated);
        // A std::string cannot be built from a null pointer, so "none" stands for no message on
        // both sides.
        EXPECT_EQ(std::string(got ? got : "none"), std::string(c.message ? c.message : "none")) << c.ticks;
    }
    EXPECT_DOUBLE_EQ(oa::FrameRate(150, 20), 100.0);
}
