/*
 * These tests follow xVORNC from calibration to decoded channels, and from command text to frames
 * and back. Calibration comes from a text file or from a flat block of doubles, and both routes
 * fill the tool's tables and its computation object m_kestrin. Records are decoded against state
 * kept in the tool, because each one carries only part of the slow values, so record order
 * matters. Refused input must leave the tool uncalibrated, which is checked by starting from a
 * calibrated one.
 */
#include "toolmodel/xVORNC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ToolTestSupport.h"
#include "VornTestSupport.h"
#include "toolmodel/xVORNM.h"

namespace xvornctest {

namespace {

// The attitude of the VORN-B example (inclination 30, azimuth 240, tool face
// 180, reference angle 60) at 1000 mV per g and 100 mV per deg/h (the gains
// of vornc.sct). Record 1: control word 0x4B05 (rotor position 300, motion
// code 4, xy words), xy count 32768, accelerometer temperature 1 of 0xA000.
const uint8_t kRecord1[24] = {0xA5, 0x58, 0xA1, // gyro x: 2185381 counts = 651.29 mV
                              0x9A, 0x99, 0x99, // acel x: 1677722 counts = 500 mV
                              0x05, 0x4B,       // control word
                              0x4B, 0xB1, 0xC2, // gyro y: 4370763 counts = 1302.59 mV
                              0x00, 0x00, 0x80, // acel y: 0
                              0x00, 0x80,       // xy count
                              0x18, 0xFC, 0xFF, // gyro z: -1000 counts, two's complement
                              0xD5, 0xA8, 0x53, // acel z: -2905899 counts = -866.03 mV
                              0x00, 0xA0};
// Record 2: control word 0x0008 (rotor and motion not valid), z count 32768,
// accelerometer temperature 2 of 0x6000.
const uint8_t kRecord2[24] = {0xA5, 0x58, 0xA1, 0x9A, 0x99, 0x99, 0x08, 0x00, 0x4B, 0xB1, 0xC2, 0x00,
                              0x00, 0x80, 0x00, 0x80, 0x18, 0xFC, 0xFF, 0xD5, 0xA8, 0x53, 0x00, 0x60};

// A 24-bit count spans 5000 mV over 2^24 steps, so 2185381 counts give 651.29 mV.
constexpr double kMilliVolts = 5000.0 / 16777216.0;

// A tool calibrated with frames that are not the identity.
std::unique_ptr<xVORNC> Calibrated() {
    auto tool = std::make_unique<xVORNC>();
    // EXPECT is used because ASSERT macros return without a value and cannot stand in a function
    // that returns the tool.
    EXPECT_TRUE(tool->ReadCalibrationText(DistinctGyroFile("_VORNC", 2)).Ok());
    // A nonzero off-diagonal element confirms that the gyro frame is not the identity before a
    // test tries to replace or clear the calibration.
    EXPECT_NE(tool->m_kestrin.m_gyroToMech.m01, 0.0);
    return tool;
}

std::unique_ptr<xVORNC> ReadFixture() {
    auto tool = std::make_unique<xVORNC>();
    const CalibrationResult r = tool->ReadCalibrationFile(OpenToolData("vornc.sct"));
    EXPECT_TRUE(r.Ok()) << r.message;
    return tool;
}

// Reads all 26 channels of one record. Setting m_newRecord makes the first call decode the block
// and clear the flag; the later calls use the decoded state. The values are returned as a copy, so
// they survive the decoding of the next record.
std::array<double, 26> Decode(xVORNC& tool, std::span<const uint8_t> record) {
    std::array<double, 26> v{};
    tool.m_newRecord = true;
    for (int c = 0; c < 26; ++c)
        v[c] = tool.GetChannelValue(uint8_t(c), record);
    return v;
}

} // namespace

TEST(xVORNCTest, ReadsTheCalibrationFileIntoTheComputationObject) {
    const auto tool = ReadFixture();
    const CKestrin& k = tool->m_kestrin;
    EXPECT_DOUBLE_EQ(k.m_calibrationVersion, 3.0);
    EXPECT_EQ(tool->m_serialNumber, 4321);
    EXPECT_EQ(tool->m_calibrationDateText, "15/3/2023");
    EXPECT_EQ(tool->m_axisAngles, (std::array<double, 5>{400, 31, 32, 91, 92}));
    EXPECT_TRUE(tool->m_reportZGyroOffset); // |F2| = 150
    ASSERT_EQ(k.m_acelGainCount, 1);
    // The computation object points into the row vector owned by the tool. Anything that
    // reallocates or replaces m_acelGainRows must set this pointer again.
    EXPECT_EQ(k.m_acelGainTable, tool->m_acelGainRows.data());
    // Values are held in single precision and then widened, so the expected number is
    // double(0.001f) and not 0.001.
    EXPECT_EQ(k.m_acelGainTable[0].value.z, double(0.001f));
    ASSERT_EQ(k.m_gyroGainCount, 1);
    EXPECT_EQ(k.m_gyroGainTable[0].value.y, double(0.01f));
    EXPECT_EQ(k.m_gyroGravityCount, 1);
    EXPECT_EQ(k.m_gyroToMech.m11, 1.0);
    // 47 + 6 + 6 + 5 + 5 + 16 values; date 15/3/2023 as 230315.
    ASSERT_EQ(tool->CalBlockLength(), 85);
    EXPECT_EQ(tool->m_calBlock[2], 230315.0);
    EXPECT_EQ(tool->m_calBlock[3], 400.0);
    // Coefficient Fn stands at index 8 + n, after three header and five axis values; F33 is the
    // last one.
    EXPECT_EQ(tool->m_calBlock[8 + 33], 33.0);
}

// Both records go through the same tool in this order. Bit 0 of the control word selects the xy or
// the z words, so each record refreshes some temperatures and the others keep their last value, or
// a zero input if none has come yet. The rotor position sits above the low six bits: 300 * 64 + 5
// = 0x4B05. Accelerometer temperature words are centred on 0x8000: (0xA000 - 0x8000) * 5000 /
// 65536 = 625.
TEST(xVORNCTest, DecodesWorkedRecords) {
    const auto tool = ReadFixture();
    struct Expect {
        int channel;
        double value;
        double tolerance;
    };
    const std::array<double, 26> v1 = Decode(*tool, kRecord1);
    const Expect first[] = {
        {0, 2185381 * kMilliVolts, 1e-9},
        {1, 4370763 * kMilliVolts, 1e-9},
        {2, -1000 * kMilliVolts, 1e-12},
        {3, 1677722 * kMilliVolts, 1e-9},
        {4, 0.0, 1e-12},
        {5, -2905899 * kMilliVolts, 1e-9},
        {6, 15.041 * std::sqrt(3.0) / 4.0, 1e-4}, // deg/h
        {7, 15.041 * std::sqrt(3.0) / 2.0, 1e-4},
        {8, -1000 * kMilliVolts * 0.01, 1e-6},
        {9, 0.5, 1e-6}, // g
        {10, 0.0, 1e-12},
        {11, -std::sqrt(0.75), 1e-6},
        {12, 10.0 * std::log(100.0) - 6.0, 1e-9}, // r = 32768 * 20000 / 98304 = 6666: F5 ln(r + F6) + F7
        {13, -10.0, 1e-9},                        // z count not sent yet: 0 * F3 - F4
        {14, 625.0 * 0.0625 - 4.0, 1e-9},         // TA1 * F10 - F9
        {15, 2.0, 1e-9},                          // TA2 not sent yet: 0 * F12 - F11
        {16, -1.0, 1e-9},                         // 0 * F14 - F13
        {17, 30.0, 1e-4},
        {18, 240.0, 1e-4},
        {19, 60.0, 1e-4},  // reference angle
        {20, 180.0, 1e-9}, // tool face
        {21, 0.0, 0.0},
        {22, 0.0, 0.0},
        {23, 300.0, 0.0},
        {24, 0x4B05, 0.0},
        {25, 1.0, 0.0}, // motion code 4
    };
    for (const Expect& e : first)
        EXPECT_NEAR(v1[e.channel], e.value, e.tolerance) << e.channel;

    // Decoding on the tool that has already seen record 1 is what makes the kept values of
    // channels 12, 14, 23 and 25 meaningful.
    const std::array<double, 26> v2 = Decode(*tool, kRecord2);
    const Expect second[] = {
        {12, 10.0 * std::log(100.0) - 6.0, 1e-9}, // xy temperature kept
        {13, 40.0, 1e-9},                         // 0.5 * F3 - F4
        {14, 625.0 * 0.0625 - 4.0, 1e-9},         // kept
        {15, -625.0 * 0.125 + 2.0, 1e-9},
        {16, -625.0 * 0.5 - 1.0, 1e-9},
        {17, 30.0, 1e-4},
        {18, 240.0, 1e-4},
        {23, 300.0, 0.0}, // bit 3: rotor position and motion code repeat
        {24, 8.0, 0.0},
        {25, 1.0, 0.0},
    };
    for (const Expect& e : second)
        EXPECT_NEAR(v2[e.channel], e.value, e.tolerance) << e.channel;
    // Channels end at 25; the next index gives 0.
    EXPECT_EQ(tool->GetChannelValue(26, kRecord2), 0.0);

    // Without m_newRecord the block is not decoded again.
    EXPECT_EQ(tool->GetChannelValue(24, kRecord1), 8.0);

    // Control word 0x0001: rotor position 0 and motion code 0.
    uint8_t record[24];
    std::copy(kRecord1, kRecord1 + 24, record);
    // The control word is little-endian in bytes 6 and 7. Bit 3 is clear, so the zeros are taken
    // as new values and replace the kept 300, unlike in record 2.
    record[6] = 0x01;
    record[7] = 0x00;
    const std::array<double, 26> v3 = Decode(*tool, record);
    EXPECT_EQ(v3[23], 0.0);
    EXPECT_EQ(v3[25], -1.0);
}

// An uncalibrated tool still has to give finite angles here, where the VORN-B gives NaN. The
// inclination comes out right because it depends on the ratio of the accelerometer values, and a
// common scale cancels.
TEST(xVORNCTest, UncalibratedToolGivesFiniteAngles) {
    auto tool = std::make_unique<xVORNC>();
    const std::array<double, 26> v = Decode(*tool, kRecord1);
    // Exact equality holds because the resistance is cut to a whole number: 655360000 / 98304 is
    // 6666.67 and becomes 6666.
    EXPECT_EQ(v[12], 6666.0); // the raw resistance without coefficients
    EXPECT_EQ(v[14], 0.0);
    for (int c = 17; c <= 20; ++c)
        EXPECT_TRUE(std::isfinite(v[c])) << c;
    EXPECT_NEAR(v[17], 30.0, 1e-4); // the inclination needs no gain
}

TEST(xVORNCTest, BlockRoundTrip) {
    auto written = std::make_unique<xVORNC>();
    ASSERT_TRUE(written->ReadCalibrationText(DistinctGyroFile("_VORNC", 3)).Ok());
    EXPECT_EQ(written->CalBlockLength(), 47 + 3 * (6 + 6 + 5 + 5 + 16));
    // The expected values are 6.125 and 5.875, both exact in binary. They differ, so mixing up the
    // end of the gyro frame with the start of the accelerometer frame would show.
    EXPECT_EQ(written->m_kestrin.m_acelToMech.m00, double(24 * 0.25f + 0.125f));
    EXPECT_EQ(written->m_kestrin.m_gyroToMech.m22, double(23 * 0.25f + 0.125f));

    auto loaded = std::make_unique<xVORNC>();
    // Only the block is handed over, so everything compared below must have been restored by
    // LoadCalibrationBlock.
    loaded->m_calBlock = written->m_calBlock;
    const CalibrationResult r = loaded->LoadCalibrationBlock();
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_EQ(GyroTables(*loaded), GyroTables(*written));
    EXPECT_EQ(*loaded->m_staticCoefficients, *written->m_staticCoefficients);
    EXPECT_EQ(loaded->m_axisAngles, (std::array<double, 5>{400, 31.5, 32.5, 91.5, 92.5}));
    EXPECT_EQ(loaded->m_serialNumber, 777);
    EXPECT_EQ(loaded->m_kestrin.m_imuSerial, 777);
    // The date text is rebuilt from the stored number with padded fields and a two-digit year, so
    // it need not match the text of the file. Rebuilding the block below must still give the same
    // numbers.
    EXPECT_EQ(loaded->m_calibrationDateText, "15/ 3/  23");
    EXPECT_EQ(loaded->m_kestrin.m_acelToMech.m00, written->m_kestrin.m_acelToMech.m00);
    loaded->BuildCalibrationBlock();
    EXPECT_EQ(loaded->m_calBlock, written->m_calBlock);

    // A block of version 1.0 and below has no axis values.
    std::vector<double> old = written->m_calBlock;
    old[0] = 1.0;
    // Removes the five axis values at indexes 3 to 7. The loader must then read the coefficients
    // from index 3, and the first axis value set beforehand stays at 5.
    old.erase(old.begin() + 3, old.begin() + 8);
    auto fromOld = std::make_unique<xVORNC>();
    fromOld->m_axisAngles[0] = 5.0;
    fromOld->m_calBlock = old;
    ASSERT_TRUE(fromOld->LoadCalibrationBlock().Ok());
    EXPECT_EQ(GyroTables(*fromOld), GyroTables(*written));
    EXPECT_EQ(fromOld->m_axisAngles, (std::array<double, 5>{5, 30, 30, 90, 90}));
}

// Each refusal starts from a fully calibrated tool, so values left over from the earlier
// calibration can be noticed. A failed text read also empties the block.
TEST(xVORNCTest, RefusesMalformedFilesAndBlocks) {
    for (const MalformedGyroFile& c : MalformedGyroFiles("_VORNC")) {
        SCOPED_TRACE(c.text.substr(0, 90));
        auto tool = Calibrated();
        const CalibrationResult r = tool->ReadCalibrationText(c.text);
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(r.message.empty());
        ExpectUncalibrated(*tool);
        EXPECT_EQ(tool->CalBlockLength(), 0);
    }
    // The file of another tool.
    auto tool = Calibrated();
    // The VORN-M file is readable but holds no parameters for this tool, which is reported as
    // NoParameters and not as a read failure.
    EXPECT_EQ(tool->ReadCalibrationFile(OpenToolData("vornm.sct")).error, CalibrationError::NoParameters);
    ExpectUncalibrated(*tool);

    auto written = std::make_unique<xVORNC>();
    ASSERT_TRUE(written->ReadCalibrationText(DistinctGyroFile("_VORNC", 2)).Ok());
    const std::vector<double> good = written->m_calBlock;
    // Tries every proper prefix, from the empty block to one value short, so a cut inside the
    // header, a row count or a table row must be refused.
    for (size_t n = 0; n < good.size(); ++n) {
        tool = Calibrated();
        tool->m_calBlock.assign(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(tool->LoadCalibrationBlock().Ok()) << n;
        ExpectUncalibrated(*tool);
    }
    // The count must be range-checked while it is still a double: converting 1e300 or NaN to an
    // integer is undefined in C++.
    for (double count : {-1.0, 1001.0, 1e300, std::nan("")}) {
        tool = Calibrated();
        tool->m_calBlock = good;
        // Index 42 is the first row count, after 3 header values, 5 axis values and 34
        // coefficients.
        tool->m_calBlock[42] = count;
        EXPECT_EQ(tool->LoadCalibrationBlock().error, CalibrationError::BadRowCount) << count;
        ExpectUncalibrated(*tool);
    }
}

TEST(xVORNCTest, CommandFrames) {
    struct Case {
        int command;
        std::string argument;
        std::vector<uint8_t> frame; // empty: refused with 0xFF
    };
    const Case cases[] = {
        {0, "1000", {4, 0xE3, 0xA2, 0x36, 0x33}}, // 13110
        {0, "1000.1", {}},
        {0, "10", {4, 0xE3, 0xA2, 0x83, 0x00}},   // 131.1 -> 131
        {1, "0.05", {4, 0xE3, 0xA3, 0x01, 0x00}}, // 0.6555 -> 1
        {2, "0", {4, 0xE3, 0xA4, 0x00, 0x00}},
        {2, "-1", {}},
        {3, "2", {3, 0xE3, 0xA5, 30}},
        {3, "17", {3, 0xE3, 0xA5, 255}},
        {3, "17.1", {}},
        {4, "1000,2", {3, 0xE3, 0xA5, 30, 4, 0xE3, 0xA4, 0x36, 0x33}},
        {4, "1000", {}},
        {4, "1000, 2", {3, 0xE3, 0xA5, 30, 4, 0xE3, 0xA4, 0x36, 0x33}},
        {4, "1000 ,2", {}},
        {5, "399.921875,1", {3, 0xE3, 0x83, 0x40}}, // x = -0.5 gives 0
        {5, "399.875,0", {3, 0xE3, 0x83, 0x00}},    // x = -0.8 also gives 0
        {5, "410,0", {3, 0xE3, 0x83, 0x3F}},        // 64 limited to 63
        {5, "390,0", {3, 0xE3, 0x83, 0xBF}},
        {5, "401.25,1", {3, 0xE3, 0x83, 0x48}}, // 8 steps up
        {5, "398.5,0", {3, 0xE3, 0x83, 0x8A}},  // -9.6: rounds away to -10
        {5, "400,2", {}},
        {5, "389,0", {}},
        {6, "400,1", {7, 0xE3, 0x9C, 0x04, 0xA0, 0x51, 0x01, 0x40}},
        {7, "300", {6, 0xE3, 0x9B, 0x03, 0x61, 44, 1}},
        {8, "950", {6, 0xE3, 0x9B, 0x03, 0x63, 0xB6, 3}},
        {7, "20", {}},
        {7, "abc", {}},
        {9, "1", {}},
    };
    auto tool = std::make_unique<xVORNC>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.argument);
        // Zero filling matters when the frame is decoded below: commands 3 and 4 begin alike, and
        // only a second frame after the first tells them apart.
        uint8_t frame[kCommandFrameSize] = {};
        const uint8_t n = tool->EncodeCommand(uint8_t(c.command), c.argument, frame);
        if (c.frame.empty()) {
            EXPECT_EQ(n, 0xFF);
            continue;
        }
        ASSERT_EQ(n, c.frame.size());
        EXPECT_EQ(std::vector<uint8_t>(frame, frame + n), c.frame);
        // A stored frame tells its own command back.
        uint8_t status = 0xEE;
        tool->DecodeReply(frame, &status);
        EXPECT_EQ(status, c.command);
    }
    // The VORN-M has no command table but encodes the same frames to its own address.
    auto vornM = std::make_unique<xVORNM>();
    uint8_t frame[kCommandFrameSize] = {};
    // The result is the total length of 7 bytes, not the command number, which happens to be 7
    // too.
    ASSERT_EQ(vornM->EncodeCommand(7, "300", frame), 7);
    EXPECT_EQ(frame[1], 0xF2);
}

TEST(xVORNCTest, ReplyTexts) {
    struct Case {
        std::vector<uint8_t> reply;
        uint8_t status;
        std::string text;
    };
    const Case cases[] = {
        {{4, 0xE3, 0xA2, 0x36, 0x33}, 0, "1000.00"},
        {{4, 0xE3, 0xA3, 0x83, 0x00}, 1, "9.99"},
        {{3, 0xE3, 0xA5, 30, 4, 0xE3, 0xA4, 0x36, 0x33}, 4, "1000.00,2.00"},
        {{3, 0xE3, 0xA5, 30, 0, 0, 0, 0, 0}, 3, "2.00"},
        {{3, 0xE3, 0x83, 0x40}, 5, "400.00,1"},
        {{3, 0xE3, 0x83, 0xBF}, 5, "390.16,0"},
        {{7, 0xE3, 0x9C, 0x04, 0xA0, 0x51, 0x01, 0x48}, 6, "401.25,1"},
        {{6, 0xE3, 0x9B, 0x03, 0x61, 44, 1}, 7, "300"},
        {{6, 0xE3, 0x9B, 0x03, 0x63, 44, 1}, 8, "300"},
        {{3, 0xE3, 0x10, 0}, 0xFF, ""},
    };
    auto tool = std::make_unique<xVORNC>();
    for (const Case& c : cases) {
        std::vector<uint8_t> reply = c.reply;
        // Short replies are padded with zeros to the full frame size, so a single 0xA5 frame is
        // followed by zeros and reads as command 3, not 4.
        reply.resize(kCommandFrameSize, 0);
        uint8_t status = 0xEE;
        EXPECT_EQ(tool->DecodeReply(reply, &status), c.text);
        EXPECT_EQ(status, c.status) << c.text;
    }
}

// The number is year * 10000 + month * 100 + day with the day first in the text. Years from 2000
// on lose their century, so 2023 and 23 agree, while 1999 stays whole. Missing parts count as
// zero, so \"7\" gives 7. The VORN-B version keeps the full year, so the two numbers cannot be
// interchanged.
TEST(xVORNCTest, DateNumbers) {
    EXPECT_EQ(xVORNGyro::DateNumber("15/3/2023"), 230315.0);
    EXPECT_EQ(xVORNGyro::DateNumber("03/05/23"), 230503.0);
    EXPECT_EQ(xVORNGyro::DateNumber("1/2/1999"), 19990201.0);
    EXPECT_EQ(xVORNGyro::DateNumber(""), 0.0);
    EXPECT_EQ(xVORNGyro::DateNumber("7"), 7.0);
}

} // namespace xvornctest
