#include "toolmodel/xVORNB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "ToolTestSupport.h"
#include "VornTestSupport.h"

namespace {

// A tool inclined 30 degrees toward its x axis at the equator, the earth's
// rotation seen as (sqrt(3)/4, sqrt(3)/2) earth rates by the x and y gyros:
// azimuth 240, tool face 60, relative bearing 180. Raw counts at 1000 mV per g
// and per earth rate (the gains of vornb.sct).
const uint8_t kRecord[24] = {
    0x96, 0x2B, 0x96, // rate x: 1452950 counts = 433.0128 mV
    0x2B, 0x57, 0xAC, // rate y: 2905899 counts = 866.0254 mV
    0x9A, 0x99, 0x99, // acel x: 1677722 counts = 500.0001 mV
    0x00, 0x00, 0x80, // acel y: 0
    0x00, 0xC0,       // x converter temperature 0xC000
    0x00,             //
    0x42, 0x7B, 0x09, // gyro temperature 621378: u = 999.9994
    0x00, 0xA0,       // x accelerometer temperature 0xA000: 625
    0x00, 0x60,       // y accelerometer temperature 0x6000: -625
    0x00, 0x40,       // y converter temperature 0x4000
};

std::unique_ptr<xVORNB> ReadFixture() {
    auto tool = std::make_unique<xVORNB>();
    const CalibrationResult r = tool->ReadCalibrationFile(OpenToolData("vornb.sct"));
    EXPECT_TRUE(r.Ok()) << r.message;
    return tool;
}

// Every table value of the object, for comparisons.
std::vector<double> Tables(const xVORNB& t) {
    std::vector<double> v;
    for (const auto* table : {&t.m_acelOffsetTable, &t.m_acelGainTable})
        for (const auto& r : *table)
            v.insert(v.end(), {r.valueX, r.temperatureX, r.valueY, r.temperatureY});
    for (const auto* table : {&t.m_gyroOffsetTable, &t.m_gyroGainTable})
        for (const auto& r : *table)
            v.insert(v.end(), {r.valueX, r.valueY, r.temperature});
    for (const auto& r : t.m_gyroGravityTable) {
        v.insert(v.end(), r.coef.begin(), r.coef.end());
        v.push_back(r.temperature);
    }
    v.push_back(double(t.m_acelOffsetTable.size() * 1000000 + t.m_acelGainTable.size() * 10000 +
                       t.m_gyroOffsetTable.size() * 100 + t.m_gyroGainTable.size() * 10 +
                       t.m_gyroGravityTable.size()));
    return v;
}

void ExpectUncalibrated(const xVORNB& t) {
    EXPECT_FALSE(t.m_staticCoefficients.has_value());
    EXPECT_TRUE(t.m_acelOffsetTable.empty());
    EXPECT_TRUE(t.m_acelGainTable.empty());
    EXPECT_TRUE(t.m_gyroOffsetTable.empty());
    EXPECT_TRUE(t.m_gyroGainTable.empty());
    EXPECT_TRUE(t.m_gyroGravityTable.empty());
    EXPECT_EQ(t.m_serialNumber, 0);
    EXPECT_EQ(t.m_calibrationVersion, 0.0);
}

std::string DistinctFile(int rows) {
    return DistinctCalibrationFile({"2.5 777 08/09/2019 1.5 2.5 3.5 4.5 5.5", "", 32, {4, 4, 3, 3, 7}, 10},
                                   rows);
}

} // namespace

TEST(xVORNBTest, ReadsTheCalibrationFile) {
    const auto tool = ReadFixture();
    EXPECT_DOUBLE_EQ(tool->m_calibrationVersion, 3.0);
    EXPECT_EQ(tool->m_serialNumber, 1234);
    EXPECT_EQ(tool->m_calibrationDateText, "07/05/2019");
    EXPECT_EQ(tool->m_axisAngles, (std::array<double, 5>{0.5, 31, 32, 91, 92}));
    ASSERT_TRUE(tool->m_staticCoefficients);
    EXPECT_EQ((*tool->m_staticCoefficients)[2], 20.0f);
    EXPECT_EQ((*tool->m_staticCoefficients)[10], 0.0625f);
    ASSERT_EQ(tool->m_acelGainTable.size(), 2u);
    EXPECT_EQ(tool->m_acelGainTable[1].temperatureX, 100.0f);
    EXPECT_EQ(tool->m_acelGainTable[1].valueY, 0.001f);
    ASSERT_EQ(tool->m_gyroGravityTable.size(), 1u);
    EXPECT_EQ(tool->m_gyroGravityTable[0].temperature, 25.0f);

    // Block: 45 + 4*2 + 4*2 + 3*2 + 3*2 + 7 values; date 07/05/2019.
    ASSERT_EQ(tool->CalBlockLength(), 80);
    EXPECT_EQ(tool->m_calBlock[0], 3.0);
    EXPECT_EQ(tool->m_calBlock[1], 1234.0);
    EXPECT_EQ(tool->m_calBlock[2], 2019 * 10000 + 5 * 100 + 7);
    EXPECT_EQ(tool->m_calBlock[3], 0.5);
    EXPECT_EQ(tool->m_calBlock[8 + 2], 20.0);
    EXPECT_EQ(tool->m_calBlock[40], 2.0); // accelerometer offset rows
}

TEST(xVORNBTest, DecodesAWorkedRecord) {
    const auto tool = ReadFixture();
    tool->m_latitude = 0.0f;
    const double mV = 5000.0 / 16777216.0;
    const double u = 621378 * 27 / 16777.216;
    struct Expect {
        int channel;
        double value;
        double tolerance;
    };
    const Expect expected[] = {
        {0, 1452950 * mV, 1e-9},
        {1, 2905899 * mV, 1e-9},
        {2, 1677722 * mV, 1e-9},
        {3, 0.0, 1e-12},
        {4, 20.0 * std::log(u), 1e-9},        // F2 ln(u + F3) + F4
        {5, 625.0 * 0.0625 + 5.0, 1e-9},      // x accelerometer: * F10 - F9
        {6, -625.0 * 0.125 - 3.0, 1e-9},      // y accelerometer: * F12 - F11
        {7, 0.25 * 2340.0 * 0.5 - 1.0, 1e-9}, // x converter: * F6 - F5
        {8, -0.25 * 2340.0 * 0.25 - 2.0, 1e-9},
        {9, 15.041 * std::sqrt(3.0) / 4.0, 1e-4},
        {10, 15.041 * std::sqrt(3.0) / 2.0, 1e-4},
        {11, 0.5, 1e-6},
        {12, 0.0, 1e-12},
        {13, 30.0, 1e-4},
        {14, 240.0, 1e-4},
        {15, 60.0, 1e-4},
        {16, 180.0, 1e-9},
        {17, 0.0, 0.0},
    };
    for (const Expect& e : expected)
        EXPECT_NEAR(tool->GetChannelValue(uint8_t(e.channel), kRecord), e.value, e.tolerance) << e.channel;

    // The latitude enters the third rate: the attitude changes with it.
    tool->m_latitude = 45.0f;
    EXPECT_GT(std::fabs(tool->GetChannelValue(14, kRecord) - 240.0), 1.0);
}

TEST(xVORNBTest, FrameMatricesAndGravityTermsOfTheWorkedRecord) {
    // The worked record with the gyro frame M turned 90 degrees about z and a
    // g-sensitivity row (a0 a1 a2 b0 b1 b2) = (0.1 .. 0.6); values worked by
    // hand: W = (G2, -G1, G3), w = (0.79282, 1.63564, -0.94434), rates M w.
    auto tool = ReadFixture();
    tool->m_latitude = 0.0f;
    auto& f = *tool->m_staticCoefficients;
    const float rotated[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    std::copy(rotated, rotated + 9, f.begin() + 13);
    tool->m_gyroGravityTable[0].coef = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    const std::pair<int, double> expected[] = {
        {9, -24.601671}, {10, 11.924813}, {14, 337.228507}, {15, 157.228507}, {13, 30.0}};
    for (auto [channel, value] : expected)
        EXPECT_NEAR(tool->GetChannelValue(uint8_t(channel), kRecord), value, 1e-4) << channel;

    // The accelerometer frame N is taken row by row: N02 mixes gz into G1.
    f[22 + 2] = 0.1f;
    EXPECT_NEAR(tool->GetChannelValue(11, kRecord), 0.413398, 1e-5);
    EXPECT_NEAR(tool->GetChannelValue(13, kRecord), 25.517497, 1e-4);
}

TEST(xVORNBTest, RelativeBearingAtZeroG1) {
    auto tool = ReadFixture();
    uint8_t record[24];
    std::copy(kRecord, kRecord + 24, record);
    // acel x 0, acel y +500 mV: G1 = 0, G2 = 0.5.
    record[6] = 0x00, record[7] = 0x00, record[8] = 0x80;
    record[9] = 0x9A, record[10] = 0x99, record[11] = 0x99;
    EXPECT_NEAR(tool->GetChannelValue(16, record), 270.0, 1e-9);
}

TEST(xVORNBTest, WithoutStaticCoefficientsOnlyRawValuesAndTemperatures) {
    xVORNB tool;
    const double u = 621378 * 27 / 16777.216;
    EXPECT_NEAR(tool.GetChannelValue(4, kRecord), u, 1e-9);
    EXPECT_NEAR(tool.GetChannelValue(5, kRecord), 625.0, 1e-9);
    EXPECT_NEAR(tool.GetChannelValue(0, kRecord), 1452950 * 5000.0 / 16777216.0, 1e-9);
    for (int c = 7; c <= 16; ++c)
        EXPECT_TRUE(std::isnan(tool.GetChannelValue(uint8_t(c), kRecord))) << c;
}

TEST(xVORNBTest, TableLookUp) {
    xVORNB tool;
    EXPECT_EQ(tool.GyroOffsetAt(20).x, 0.0); // no table
    tool.m_gyroOffsetTable = {{5.0f, -1.0f, 10.0f}};
    for (double t : {-50.0, 10.0, 90.0})
        EXPECT_EQ(tool.GyroOffsetAt(t).x, 5.0);
    tool.m_gyroOffsetTable = {{1.0f, -1.0f, 10.0f}, {3.0f, -3.0f, 30.0f}};
    EXPECT_DOUBLE_EQ(tool.GyroOffsetAt(20).x, 2.0);
    EXPECT_DOUBLE_EQ(tool.GyroOffsetAt(20).y, -2.0);
    EXPECT_DOUBLE_EQ(tool.GyroOffsetAt(5).x, 1.0);
    EXPECT_DOUBLE_EQ(tool.GyroOffsetAt(40).x, 3.0);
    EXPECT_DOUBLE_EQ(tool.GyroOffsetAt(30).x, 3.0);

    // Accelerometer columns each follow their own temperature.
    tool.m_acelGainTable = {{1.0f, 10.0f, 100.0f, 0.0f}, {3.0f, 30.0f, 300.0f, 100.0f}};
    const auto g = tool.AcelGainAt(15.0, 75.0);
    EXPECT_DOUBLE_EQ(g.x, 1.5);
    EXPECT_DOUBLE_EQ(g.y, 250.0);
    EXPECT_EQ(g.temperatureX, 15.0);
    EXPECT_EQ(g.temperatureY, 75.0);
}

TEST(xVORNBTest, BlockRoundTrip) {
    xVORNB written;
    ASSERT_TRUE(written.ReadCalibrationText(DistinctFile(3)).Ok());
    EXPECT_EQ(written.CalBlockLength(), 45 + 4 * 3 * 2 + 3 * 3 * 2 + 7 * 3);

    xVORNB loaded;
    loaded.m_calBlock = written.m_calBlock;
    const CalibrationResult r = loaded.LoadCalibrationBlock();
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_EQ(Tables(loaded), Tables(written));
    EXPECT_EQ(*loaded.m_staticCoefficients, *written.m_staticCoefficients);
    EXPECT_EQ(loaded.m_axisAngles, written.m_axisAngles);
    EXPECT_EQ(loaded.m_serialNumber, 777);
    EXPECT_DOUBLE_EQ(loaded.m_calibrationVersion, 2.5);
    // Day and month are read as decimal, the leading zero included.
    EXPECT_EQ(loaded.m_calibrationDateText, " 8/ 9/2019");
    loaded.BuildCalibrationBlock();
    EXPECT_EQ(loaded.m_calBlock, written.m_calBlock);
}

TEST(xVORNBTest, OldBlocksWithoutAxisValues) {
    xVORNB written;
    ASSERT_TRUE(written.ReadCalibrationText(DistinctFile(2)).Ok());
    std::vector<double> old = written.m_calBlock;
    old[0] = 1.0;
    old.erase(old.begin() + 3, old.begin() + 8);

    xVORNB loaded;
    loaded.m_axisAngles[0] = 7.0;
    loaded.m_calBlock = old;
    ASSERT_TRUE(loaded.LoadCalibrationBlock().Ok());
    EXPECT_EQ(Tables(loaded), Tables(written));
    EXPECT_EQ(*loaded.m_staticCoefficients, *written.m_staticCoefficients);
    EXPECT_EQ(loaded.m_axisAngles, (std::array<double, 5>{7.0, 30, 30, 90, 90}));
}

TEST(xVORNBTest, FileDetails) {
    xVORNB tool;
    // Three values after the date: the rest keep their defaults and the tag
    // that ends the list is handled in the same pass. Version 0.9 is written
    // as 1.1 so that the block always has its axis values.
    ASSERT_TRUE(
        tool.ReadCalibrationText("junk &CALIBRATIONPARAMETERS 0.9 5 1/2/2003 1 2 3 &STATICCOEFICIENTS " +
                                 std::string(32 * 2, ' ') + "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 " +
                                 "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 &END")
            .Ok());
    EXPECT_EQ(tool.m_axisAngles, (std::array<double, 5>{1, 2, 3, 90, 90}));
    EXPECT_TRUE(tool.m_staticCoefficients);
    EXPECT_EQ(tool.m_calBlock[0], 1.1);
    EXPECT_EQ(tool.CalBlockLength(), 45);

    // Dates: two-digit day and month.
    EXPECT_EQ(xVORNB::DateNumber("07/05/2019"), 20190507);
    EXPECT_EQ(xVORNB::DateNumber(""), 0);

    // A section given twice replaces the first.
    ASSERT_TRUE(
        tool.ReadCalibrationText("&GYROOFFSETCORRECTION 2 1 2 3 4 5 6 &GYROOFFSETCORRECTION 1 7 8 9 &END")
            .Ok());
    ASSERT_EQ(tool.m_gyroOffsetTable.size(), 1u);
    EXPECT_EQ(tool.m_gyroOffsetTable[0].temperature, 7.0f);
    EXPECT_FALSE(tool.m_staticCoefficients); // each read starts afresh
}

TEST(xVORNBTest, RefusesMalformedFiles) {
    struct Case {
        std::string text;
        CalibrationError error;
    };
    const std::string params = "&CALIBRATIONPARAMETERS 3.0 12 01/01/2020 ";
    const Case cases[] = {
        {params + "&ACCELOFFSETCORRECTION -1 &END", CalibrationError::BadRowCount},
        {params + "&ACCELOFFSETCORRECTION 1001 &END", CalibrationError::BadRowCount},
        {params + "&GYROGAINCORRECTION 5 1 2 3 &END", CalibrationError::BadRowCount}, // rows beyond the file
        {params + "&GYROGRAVITYCORRECTION 2147483647 &END", CalibrationError::BadRowCount},
        {params + "&GYROGRAVITYCORRECTION 1.0 1 2 3 4 5 6 7 &END", CalibrationError::BadNumber},
        {params + "&ACCELGAINCORRECTION 1 1 2 x 4 &END", CalibrationError::BadNumber},
        {params + "&ACCELGAINCORRECTION 1 1 2 1e60 4 &END", CalibrationError::BadNumber},
        {params + "&STATICCOEFICIENTS 1 2 3", CalibrationError::MissingEnd},
        {params + "&ACCELOFFSETCORRECTION 0", CalibrationError::MissingEnd},
        {"&CALIBRATIONPARAMETERS 3.0", CalibrationError::MissingEnd},
        {"&CALIBRATIONPARAMETERS 3.0 x 01/01/2020 &END", CalibrationError::BadNumber},
        {"&CALIBRATIONPARAMETERS 3.0 12 01/01/99999999 &END", CalibrationError::BadNumber}, // unstorable date
        {"&CALIBRATIONPARAMETERS 3.0 12 01/01/2020 1 2 3 4 5", CalibrationError::MissingEnd},
        {"", CalibrationError::MissingEnd},
        {std::string(100000, 'A'), CalibrationError::MissingEnd}, // one endless token
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        auto tool = ReadFixture();
        const CalibrationResult r = tool->ReadCalibrationText(c.text);
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(r.message.empty());
        ExpectUncalibrated(*tool);
        EXPECT_EQ(tool->CalBlockLength(), 0);
    }
    auto tool = ReadFixture();
    EXPECT_EQ(tool->ReadCalibrationFile(nullptr).error, CalibrationError::Unreadable);
    ExpectUncalibrated(*tool);
}

TEST(xVORNBTest, RefusesShortOrCorruptBlocks) {
    xVORNB written;
    ASSERT_TRUE(written.ReadCalibrationText(DistinctFile(2)).Ok());
    const std::vector<double> good = written.m_calBlock;
    // Every truncation of a good block is refused, none read past its end.
    for (size_t n = 0; n < good.size(); ++n) {
        auto tool = ReadFixture();
        tool->m_calBlock.assign(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(tool->LoadCalibrationBlock().Ok()) << n;
        ExpectUncalibrated(*tool);
    }
    struct Corrupt {
        size_t index;
        double value;
        CalibrationError error;
    };
    const Corrupt cases[] = {
        {40, -1.0, CalibrationError::BadRowCount},
        {40, 1001.0, CalibrationError::BadRowCount},
        {40, std::nan(""), CalibrationError::BadRowCount},
        {40, 3.0, CalibrationError::TruncatedBlock},
        {1, 1e20, CalibrationError::BadNumber},
        {2, 1e20, CalibrationError::BadNumber},
        {8, 1e300, CalibrationError::BadNumber},
        // NaN and infinities are no calibration values, wherever they stand.
        {0, std::nan(""), CalibrationError::BadNumber},
        {2, std::nan(""), CalibrationError::BadNumber},
        {3, std::numeric_limits<double>::infinity(), CalibrationError::BadNumber},
        {8, -std::numeric_limits<double>::infinity(), CalibrationError::BadNumber},
        {44, std::nan(""), CalibrationError::BadNumber},
    };
    for (const Corrupt& c : cases) {
        auto tool = ReadFixture();
        tool->m_calBlock = good;
        tool->m_calBlock[c.index] = c.value;
        EXPECT_EQ(tool->LoadCalibrationBlock().error, c.error) << c.index << " " << c.value;
        ExpectUncalibrated(*tool);
        EXPECT_EQ(tool->m_calBlock.size(), good.size()); // the stored block stays
    }
}
