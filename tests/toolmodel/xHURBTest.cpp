/*
 * These tests drive xHURB with one hand-worked 16-byte record and check decoded channels,
 * empty-record detection and the gain command with its reply. Each test builds its own tool, so no
 * state passes between them. The decoding tests first set the calibration, since the gauge
 * channels are computed from it and from a separately supplied pressure converter.
 */
#include "toolmodel/xHURB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Pressure count 1.5 * 2^23, gauge temperature count 32768, PT100 count 32768
// (117.5 ohm), collar samples 127 200 54 127, supply 128.
const uint8_t kBlock[16] = {0x00, 0xC0, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80,
                            127,  200,  54,   127,  128,  0x33, 0x00, 0x00};

HurbCalibration WorkedGauge() {
    HurbCalibration cal; // see PressureConverterTest.WorkedGauge
    cal.c[0] = 10.0;
    cal.c[1] = 1.0;
    cal.c[4] = 16.0;
    cal.c[28] = 0.5;
    cal.c[20] = 20.0;
    cal.c[21] = 5.0;
    cal.c[25] = 0.25;
    return cal;
}

} // namespace

TEST(xHURBTest, DecodesAWorkedBlock) {
    // Declared before the tool so that it is destroyed after it; the tool is handed only its
    // address.
    PressureConverter converter;
    xHURB hurb;
    hurb.SetPressureConverter(&converter);
    hurb.m_calibration = WorkedGauge();
    const double expected[9] = {
        (117.5 - 100.0) / 0.385, // PT100
        25.0,                    // gauge temperature
        13.51325,                // pressure, bar
        5.0,                     // supply
        127,
        200,
        54,
        127, // collar samples
        200, // 200 and 54 are both 73 from 127: the first wins
    };
    for (int c = 0; c < 9; ++c)
        EXPECT_NEAR(hurb.GetChannelValue(uint8_t(c), kBlock), expected[c], 1e-9) << c;
    // The tool has channels 0 to 8; the first index past them gives 0 instead of an error.
    EXPECT_EQ(hurb.GetChannelValue(9, kBlock), 0.0);

    // Collar: the sample furthest from 127 wins, below as well as above.
    uint8_t weak[16];
    std::copy(kBlock, kBlock + 16, weak);
    weak[8] = 130;
    weak[9] = 120;
    weak[10] = 20;
    weak[11] = 230;
    // Distances from 127 are 3, 7, 107 and 103, so 20 beats 230 although 230 is the larger sample.
    EXPECT_EQ(hurb.GetChannelValue(8, weak), 20.0);
}

// Without a converter only gauge temperature and pressure become NaN; the supply channel still
// decodes to 5.0.
TEST(xHURBTest, GaugeChannelsNeedAConverter) {
    xHURB hurb;
    hurb.m_calibration = WorkedGauge();
    EXPECT_TRUE(std::isnan(hurb.GetChannelValue(1, kBlock)));
    EXPECT_TRUE(std::isnan(hurb.GetChannelValue(2, kBlock)));
    EXPECT_NEAR(hurb.GetChannelValue(3, kBlock), 5.0, 1e-12);
}

TEST(xHURBTest, EmptyRecordRules) {
    struct Case {
        int at;
        std::vector<uint8_t> bytes;
        bool empty;
    };
    // The bytes overwrite a valid record from offset at. The PT100 count is little-endian at bytes
    // 6 and 7, so {0, 1} is 256 and counts as present.
    const Case cases[] = {
        {0, {}, false},
        {0, std::vector<uint8_t>(8, 0xFE), true},
        {8, std::vector<uint8_t>(8, 0xFE), true},
        {6, {0, 0}, true}, // no PT100 count: empty even though the rest is valid
        {6, {0, 1}, false},
        {15, {1}, true}, // bytes 14 and 15 are zero in a valid record
        {14, {0xFE}, true},
        {1, std::vector<uint8_t>(7, 0xFE), false},
    };
    xHURB hurb;
    for (const Case& c : cases) {
        uint8_t block[16];
        std::copy(kBlock, kBlock + 16, block);
        std::copy(c.bytes.begin(), c.bytes.end(), block + c.at);
        EXPECT_EQ(hurb.IsEmptyRecord(block), c.empty) << c.at << " " << c.bytes.size();
    }
}

TEST(xHURBTest, GainCommand) {
    struct Case {
        int command;
        std::string argument;
        // The result is the frame length in bytes, or 0xFF for a refused argument.
        uint8_t result;
        uint8_t gain;
    };
    const Case cases[] = {
        {0, "0", 3, 0},        {0, "3", 3, 3},
        {0, "2.9", 3, 2},      {0, " 1", 3, 1},
        {0, "4", 0xFF, 0},     {0, "-1", 0xFF, 0},
        {0, "x", 0xFF, 0},     {0, "", 0xFF, 0},
        {1, "1", 0xFF, 0},     {0, "3.99999999", 0xFF, 0}, // read in single precision: 4
        {0, "-0.5", 3, 0},                                 // truncated toward zero
        {0, "1e300", 0xFF, 0},
    };
    xHURB hurb;
    for (const Case& c : cases) {
        uint8_t frame[kCommandFrameSize] = {};
        EXPECT_EQ(hurb.EncodeCommand(uint8_t(c.command), c.argument, frame), c.result) << c.argument;
        if (c.result != 3)
            continue;
        // The leading byte counts the bytes after it: address and gain, hence 2 in a frame of 3.
        EXPECT_EQ(frame[0], 2);
        EXPECT_EQ(frame[1], 0xE8);
        EXPECT_EQ(frame[2], c.gain);
        // The frame identifies itself.
        uint8_t status = 9;
        EXPECT_EQ(hurb.DecodeReply(frame, &status), std::to_string(c.gain));
        EXPECT_EQ(status, 0);
    }
    // Gain 4 lies outside 0 to 3, so the reply gives no text and status 0xFF.
    const uint8_t unknown[kCommandFrameSize] = {2, 0xE8, 4};
    uint8_t status = 0;
    EXPECT_EQ(hurb.DecodeReply(unknown, &status), "");
    EXPECT_EQ(status, 0xFF);
}
