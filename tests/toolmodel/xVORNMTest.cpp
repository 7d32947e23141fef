/*
 * Checks that xVORNM turns calibration text into fields and a flat block of numbers, and 35-byte
 * records into 29 channel values. Temperatures take turns in the records, so the tool keeps what
 * an earlier record brought, and the two worked records must go through one object in order.
 * Calibration is followed from text to block, into a second tool and back to a block. Refused text
 * or blocks must leave a tool that was calibrated before without its calibration.
 */
#include "toolmodel/xVORNM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ToolTestSupport.h"
#include "VornTestSupport.h"

namespace xvornmtest {

namespace {

// The attitude of the VORN-C example (inclination 30, azimuth 240, tool face
// 180, reference angle 60) with the VORN-M layout; x and y gyros reversed.
// Record 1: word X 0x8000 (gyro x temperature, count 0), word Y 0xC000
// (accelerometer temperature, count 0x4000), control word 0x0200 (moving).
const uint8_t kRecord1[35] = {
    0x5C, 0x12,       // battery 4700 counts
    0xB8, 0x24,       // head voltage 9400
    0x30, 0x75,       // electronics temperature 30000
    0xE8, 0x03,       // head current 1000
    0x2C, 0xF1,       // rotor position 44 + 256 * (0xF1 & 0x0F) = 300
    0x1C,             // valid record
    0x5B, 0xA7, 0x5E, // gyro x: -2185381 counts
    0x9A, 0x99, 0x99, // acel x: 1677722 counts
    0x00, 0x02,       // control word
    0xB5, 0x4E, 0x3D, // gyro y: -4370763 counts
    0x00, 0x00, 0x80, // acel y: 0
    0x00, 0xC0,       // word Y
    0x18, 0xFC, 0xFF, // gyro z: -1000, two's complement
    0xD5, 0xA8, 0x53, // acel z: -2905899 counts
    0x00, 0x80,       // word X
};
// Record 2: word X 0x4000 (gyro y temperature), word Y 0x0400 (gyro z
// temperature 1024), control word 0.
const uint8_t kRecord2[35] = {0x5C, 0x12, 0xB8, 0x24, 0x30, 0x75, 0xE8, 0x03, 0x2C, 0xF1, 0x1C, 0x5B,
                              0xA7, 0x5E, 0x9A, 0x99, 0x99, 0x00, 0x00, 0xB5, 0x4E, 0x3D, 0x00, 0x00,
                              0x80, 0x00, 0x04, 0x18, 0xFC, 0xFF, 0xD5, 0xA8, 0x53, 0x00, 0x40};

// Millivolts per count of a signed 24-bit reading over a 5000 mV span. The bytes come low first
// and, gyro z apart, with 0x800000 as zero: acel x 9A 99 99 is 0x99999A = 10066330, less 8388608
// leaves 1677722 counts, or 500 mV.
constexpr double kMilliVolts = 5000.0 / 16777216.0;
// 0.0625 * 2^-12 * 3300 volts per supply count.
constexpr double kSupply = 0.05035400390625;

// A tool calibrated with frames that are not the identity.
std::unique_ptr<xVORNM> Calibrated() {
    auto tool = std::make_unique<xVORNM>();
    EXPECT_TRUE(tool->ReadCalibrationText(DistinctGyroFile("_VORNM", 2)).Ok());
    // An identity frame has 0 here. Another value proves that the text reached the frames, so a
    // test that later expects them cleared cannot pass by default.
    EXPECT_NE(tool->m_kestrin.m_gyroToMech.m01, 0.0);
    return tool;
}

std::unique_ptr<xVORNM> ReadFixture() {
    auto tool = std::make_unique<xVORNM>();
    const CalibrationResult r = tool->ReadCalibrationFile(OpenToolData("vornm.sct"));
    EXPECT_TRUE(r.Ok()) << r.message;
    return tool;
}

// The tool is not const because decoding changes it: temperatures kept for the next record live
// there. The flag is raised once, before channel 0, so that the 29 reads belong to one new record.
std::array<double, 29> Decode(xVORNM& tool, std::span<const uint8_t> record) {
    std::array<double, 29> v{};
    tool.m_newRecord = true;
    for (int c = 0; c < 29; ++c)
        v[c] = tool.GetChannelValue(uint8_t(c), record);
    return v;
}

} // namespace

TEST(xVORNMTest, ReadsTheFileTheProgrammingDialogWrites) {
    const auto tool = ReadFixture();
    const CKestrin& k = tool->m_kestrin;
    EXPECT_DOUBLE_EQ(k.m_calibrationVersion, 3.0);
    EXPECT_EQ(tool->m_serialNumber, 5678);
    EXPECT_EQ(tool->m_calibrationDateText, "3/05/23");
    // Parameter 0 (400.0) is read and dropped.
    EXPECT_EQ(tool->m_axisAngles, (std::array<double, 4>{31, 32, 91, 92}));
    EXPECT_TRUE(tool->m_reportZGyroOffset);
    ASSERT_EQ(k.m_gyroGravityCount, 1);
    EXPECT_EQ(k.m_gyroGravityTable[0].temperature.z, 20.0);
    ASSERT_EQ(k.m_acelGainCount, 1);
    // The gain went through a float, so an exact comparison with the double 0.001 would fail.
    EXPECT_EQ(k.m_acelGainTable[0].value.x, double(0.001f));
    ASSERT_EQ(tool->CalBlockLength(), 85);
    // The date 3/05/23 as year, month, day: 23 * 10000 + 5 * 100 + 3.
    EXPECT_EQ(tool->m_calBlock[2], 230503.0);
    EXPECT_EQ(tool->m_calBlock[3], 0.0); // parameter 0 is not kept
    EXPECT_EQ(tool->m_calBlock[4], 31.0);
}

TEST(xVORNMTest, DecodesWorkedRecords) {
    const auto tool = ReadFixture();
    struct Expect {
        int channel;
        double value;
        double tolerance;
    };
    const double gyroX = 159.52991452991455; // 45 - (0 - 1340) / 11.7
    // The top bit of the word says which sensor the temperature belongs to; the low 15 bits are
    // the count, here 0x4000 / 0x8000 = 0.5 of 2500.
    const double acel = 52.69230769230769;   // 45 - (0.5 * 2500 - 1340) / 11.7
    const std::array<double, 29> v1 = Decode(*tool, kRecord1);
    // Inclination 30 follows from accelerometer values of 0.5 and -sqrt(0.75), as atan(0.5 /
    // 0.866) is 30 degrees. Channel 27 is twice channel 26 because 9400 counts are twice 4700.
    const Expect first[] = {
        {0, 2185381 * kMilliVolts, 1e-9}, // reversed
        {1, 4370763 * kMilliVolts, 1e-9},
        {2, -1000 * kMilliVolts, 1e-12},
        {3, 1677722 * kMilliVolts, 1e-9},
        {4, 0.0, 1e-12},
        {5, -2905899 * kMilliVolts, 1e-9},
        {6, 15.041 * std::sqrt(3.0) / 4.0, 1e-4},
        {7, 15.041 * std::sqrt(3.0) / 2.0, 1e-4},
        {9, 0.5, 1e-6},
        {11, -std::sqrt(0.75), 1e-6},
        {12, gyroX, 1e-9},
        {13, 0.0, 0.0}, // not sent yet
        {14, 0.0, 0.0},
        {15, acel, 1e-9},
        {16, (30000 * kSupply - 1375.0) / 22.5, 1e-9},
        {17, 30.0, 1e-4},
        {18, 240.0, 1e-4},
        {19, 60.0, 1e-4},
        {20, 180.0, 1e-9},
        {21, 0.0, 0.0},
        {23, 300.0, 0.0},
        {24, 0x0200, 0.0},
        {25, 0.0, 0.0}, // rotor moving
        {26, kSupply * 60.7, 1e-9},
        {27, 2.0 * kSupply * 60.7, 1e-9},
        {28, 1000 * kSupply * 11.0 / 111.0, 1e-9},
    };
    for (const Expect& e : first)
        EXPECT_NEAR(v1[e.channel], e.value, e.tolerance) << e.channel;

    // Must follow the first record on the same tool. Word X now carries gyro y and word Y gyro z,
    // so channels 12 and 15 can show their values only if the tool remembered them. The cleared
    // control word turns channel 25 from 0 to -1.
    const std::array<double, 29> v2 = Decode(*tool, kRecord2);
    const Expect second[] = {
        {12, gyroX, 1e-9},             // kept
        {13, 52.69230769230769, 1e-9}, // 45 - (0.5 * 2500 - 1340) / 11.7
        {14, 1024 / 14.7 - 27.1, 1e-9},
        {15, acel, 1e-9}, // kept
        {17, 30.0, 1e-4},
        {24, 0.0, 0.0},
        {25, -1.0, 0.0},
    };
    for (const Expect& e : second)
        EXPECT_NEAR(v2[e.channel], e.value, e.tolerance) << e.channel;
    EXPECT_EQ(tool->GetChannelValue(29, kRecord2), 0.0);
}

TEST(xVORNMTest, UncalibratedToolGivesFiniteAngles) {
    auto tool = std::make_unique<xVORNM>();
    const std::array<double, 29> v = Decode(*tool, kRecord1);
    for (int c = 6; c <= 20; ++c)
        EXPECT_TRUE(std::isfinite(v[c])) << c;
    // Inclination depends on the ratio of the accelerometers, so a scale common to the axes
    // cancels and 30 degrees come out even without a file.
    EXPECT_NEAR(v[17], 30.0, 1e-4);
}

TEST(xVORNMTest, InvalidRecordsAreCounted) {
    auto tool = std::make_unique<xVORNM>();
    tool->m_invalidRecordCount = 0;
    EXPECT_FALSE(tool->IsEmptyRecord(kRecord1));
    uint8_t record[35];
    std::copy(kRecord1, kRecord1 + 35, record);
    record[10] = 0x1B;
    EXPECT_TRUE(tool->IsEmptyRecord(record));
    // Erased bytes elsewhere do not matter: only byte 10 tells.
    std::fill(record + 24, record + 35, 0xFE);
    record[10] = 0x1C;
    EXPECT_FALSE(tool->IsEmptyRecord(record));
    EXPECT_EQ(tool->m_invalidRecordCount, 1);
}

TEST(xVORNMTest, AxisRecords) {
    auto tool = std::make_unique<xVORNM>();
    const uint8_t erased[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // An erased record gives defaults with the axis along z, not id 255255 and angles of 655.35.
    const EEAxis none = tool->DecodeAxisRecord(erased);
    EXPECT_EQ(none.id, 0);
    EXPECT_EQ(none.aux, 1);
    EXPECT_EQ(none.z, 1.0);

    // id 1003, aux 258, ang1 90.00, ang2 180.00 (9000 = 0x2328, 18000 = 0x4650)
    const uint8_t raw[8] = {0x03, 0x01, 0x02, 0x01, 0x28, 0x23, 0x50, 0x46};
    // The id is byte 0 plus 1000 times byte 1: 3 + 1000 * 1 = 1003. The other fields are 16-bit
    // words, low byte first, the angles in hundredths of a degree.
    const EEAxis a = tool->DecodeAxisRecord(raw);
    EXPECT_EQ(a.id, 1003);
    EXPECT_EQ(a.aux, 258);
    EXPECT_DOUBLE_EQ(a.ang1, 90.0);
    EXPECT_DOUBLE_EQ(a.ang2, 180.0);
    EXPECT_NEAR(a.x, -1.0, 1e-12);
    EXPECT_NEAR(a.y, 0.0, 1e-12);
    EXPECT_NEAR(a.z, 0.0, 1e-12);
}

TEST(xVORNMTest, AxisRecordEncodeRoundTrip) {
    auto tool = std::make_unique<xVORNM>();
    const auto raw = xVORNM::EncodeAxisRecord(242001, 9501, 0.129, 359.99);
    EXPECT_EQ(raw, (std::array<uint8_t, 8>{0x01, 0xF2, 0x1D, 0x25, 0x0C, 0x00, 0x9F, 0x8C}));
    const EEAxis a = tool->DecodeAxisRecord(raw);
    EXPECT_EQ(a.id, 242001);
    EXPECT_EQ(a.aux, 9501);
    EXPECT_DOUBLE_EQ(a.ang1, 0.12);
    EXPECT_DOUBLE_EQ(a.ang2, 359.99);

    // Hundredths are truncated (0.29 is stored as 28); NaN and negatives
    // hold at 0, too large at the word's top, never wrapping.
    struct Case {
        double value;
        uint16_t stored;
    };
    // 0.29 * 100 is 28.999999999999996 in a double, hence 28. 700 degrees would be 70000, which
    // wrapped to 16 bits would give 4464 instead of 65535.
    for (const Case c : {Case{0.29, 28}, Case{-1.0, 0}, Case{std::nan(""), 0}, Case{700.0, 65535}}) {
        const auto r = xVORNM::EncodeAxisRecord(1, 0, c.value, 0.0);
        EXPECT_EQ(r[4] + 256 * r[5], c.stored) << c.value;
    }
}

TEST(xVORNMTest, BlockRoundTrip) {
    auto written = std::make_unique<xVORNM>();
    ASSERT_TRUE(written->ReadCalibrationText(DistinctGyroFile("_VORNM", 2)).Ok());
    EXPECT_EQ(written->m_axisAngles, (std::array<double, 4>{31.5, 32.5, 91.5, 92.5}));
    EXPECT_EQ(written->m_calBlock[3], 0.0);

    auto loaded = std::make_unique<xVORNM>();
    loaded->m_reportZGyroOffset = true;
    // Only the block passes from one tool to the other, so the tables and angles that match
    // afterwards must have come out of it.
    loaded->m_calBlock = written->m_calBlock;
    const CalibrationResult r = loaded->LoadCalibrationBlock();
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_EQ(GyroTables(*loaded), GyroTables(*written));
    EXPECT_EQ(*loaded->m_staticCoefficients, *written->m_staticCoefficients);
    EXPECT_EQ(loaded->m_axisAngles, written->m_axisAngles);
    EXPECT_EQ(loaded->m_calibrationDateText, "15/03/23");
    EXPECT_EQ(loaded->m_kestrin.m_calibrationDate, 230315.0);
    EXPECT_EQ(loaded->m_kestrin.m_imuSerial, 777);
    EXPECT_TRUE(loaded->m_reportZGyroOffset); // a block leaves the flag alone
    // Rebuilds the block from the loaded fields; without this call the comparison would only set
    // the copied block against its source.
    loaded->BuildCalibrationBlock();
    EXPECT_EQ(loaded->m_calBlock, written->m_calBlock);

    // Each gravity row is sixteen values, its last coefficient not 0.
    ASSERT_EQ(loaded->m_kestrin.m_gyroGravityCount, 2);
    EXPECT_EQ(loaded->m_kestrin.m_gyroGravityTable[1].temperature.x, 520.5);
    EXPECT_EQ(loaded->m_kestrin.m_gyroGravityTable[1].coef[13], 535.5);
}

TEST(xVORNMTest, RefusesMalformedFilesAndBlocks) {
    for (const MalformedGyroFile& c : MalformedGyroFiles("_VORNM")) {
        SCOPED_TRACE(c.text.substr(0, 90));
        // Each case starts from a calibrated tool, because a new one could not show that the
        // refusal wipes what was held.
        auto tool = Calibrated();
        const CalibrationResult r = tool->ReadCalibrationText(c.text);
        EXPECT_EQ(r.error, c.error);
        ExpectUncalibrated(*tool);
        EXPECT_EQ(tool->CalBlockLength(), 0);
    }
    auto written = std::make_unique<xVORNM>();
    ASSERT_TRUE(written->ReadCalibrationText(DistinctGyroFile("_VORNM", 1)).Ok());
    const std::vector<double> good = written->m_calBlock;
    // Tries the good block cut at each length, from empty to one value short. The load must notice
    // the missing end wherever it falls and drop the calibration the tool had.
    for (size_t n = 0; n < good.size(); ++n) {
        auto tool = Calibrated();
        tool->m_calBlock.assign(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(tool->LoadCalibrationBlock().Ok()) << n;
        ExpectUncalibrated(*tool);
    }
}

} // namespace xvornmtest
