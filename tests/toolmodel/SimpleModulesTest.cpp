/*
 * Feeds hand-made record blocks to three module decoders and compares GetChannelValue with values
 * worked out by hand. A decoder gets a channel number and the raw bytes of its own block, and its
 * public calibration members (gain, count offset, reference divisor) are set directly before the
 * call. Counts are two bytes with the high byte first; supply and temperature are single bytes
 * times a fixed step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "toolmodel/xFENQ.h"
#include "toolmodel/xJOXL.h"
#include "toolmodel/xNIBR.h"

namespace {

struct ChannelCase {
    std::vector<uint8_t> block;
    int channel;
    double expected;
};

} // namespace

TEST(xFENQTest, DecodesWorkedBlocks) {
    xFENQ fenq;
    fenq.m_gain = 1.0;
    fenq.m_countOffset = 0;
    // Gain 1 and offset 0 let the raw count through unchanged, so 0xFF 0xFF must come out as 65535
    // and not as -1.
    const ChannelCase plain[] = {
        {{0x01, 0x00, 0, 0, 40}, 0, 256.0},  // count 256
        {{0x01, 0x00, 0, 0, 40}, 1, 78.125}, // bytes 2 and 3 zero: 40 * 1.953125
        {{0x01, 0x00, 0, 0, 40}, 2, 0.0},
        {{0xFF, 0xFF, 0, 1, 40}, 0, 65535.0},   // unsigned
        {{0xFF, 0xFF, 0, 1, 40}, 1, 0.9765625}, // byte 3 non-zero: byte 3 counts
        {{0, 0, 0, 0, 0}, 5, 0.0},
    };
    for (const ChannelCase& c : plain)
        EXPECT_DOUBLE_EQ(fenq.GetChannelValue(c.channel, c.block), c.expected) << c.channel;

    fenq.m_gain = 0.5;
    fenq.m_countOffset = -10;
    const uint8_t block[5] = {0x00, 0x64, 0x80, 0x28, 0x99};
    EXPECT_DOUBLE_EQ(fenq.GetChannelValue(0, block), 45.0); // (100 - 10) * 0.5
    // Byte 3 is 0x28 = 40 and not zero, so it gives the temperature, 40 * 0.9765625, and the 0x99
    // in byte 4 is ignored.
    EXPECT_DOUBLE_EQ(fenq.GetChannelValue(1, block), 39.0625);
    EXPECT_DOUBLE_EQ(fenq.GetChannelValue(2, block), 5.0);
}

TEST(xJOXLTest, DecodesWorkedBlocks) {
    xJOXL joxl;
    // Here the count is signed: 0xFF9C is -100 and gives -10.0, while channel 1 shows the same
    // speed without its sign. A supply byte of 3 gives 3 * 0.0390625 = 0.1171875.
    const ChannelCase cases[] = {
        {{0xFF, 0x9C, 3, 5, 0, 0}, 0, -10.0}, // -100 tenths of a revolution per second
        {{0xFF, 0x9C, 3, 5, 0, 0}, 1, 10.0},      {{0xFF, 0x9C, 3, 5, 0, 0}, 2, 0.1171875},
        {{0xFF, 0x9C, 3, 5, 0, 0}, 3, 4.8828125}, {{0x00, 0x64, 3, 4, 0, 0}, 0, 10.0},
        {{0x00, 0x64, 3, 4, 0, 0}, 2, 0.0}, // (3, 4): no supply or temperature measured
        {{0x00, 0x64, 3, 4, 0, 0}, 3, 0.0},       {{0x80, 0x00, 128, 40, 0, 0}, 0, -3276.8},
        {{0x80, 0x00, 128, 40, 0, 0}, 2, 5.0},    {{0x80, 0x00, 128, 40, 0, 0}, 3, 39.0625},
    };
    for (const ChannelCase& c : cases)
        EXPECT_DOUBLE_EQ(joxl.GetChannelValue(c.channel, c.block), c.expected) << c.channel;
}

TEST(xNIBRTest, DecodesWorkedBlocks) {
    xNIBR nibr;
    const uint8_t block[6] = {0x27, 0x10, 50, 128, 40, 0}; // 10000 tenths of a hertz
    EXPECT_DOUBLE_EQ(nibr.GetChannelValue(0, block), 1000.0);
    EXPECT_DOUBLE_EQ(nibr.GetChannelValue(1, block), 5.0);
    EXPECT_DOUBLE_EQ(nibr.GetChannelValue(2, block), 39.0625);
    nibr.m_referenceDivisor = 100;
    EXPECT_DOUBLE_EQ(nibr.GetChannelValue(0, block), 2000.0); // 1000 * 100 / 50

    const uint8_t noSupply[6] = {0x00, 0x0A, 50, 4, 5, 0};
    EXPECT_DOUBLE_EQ(nibr.GetChannelValue(1, noSupply), 0.0);
    EXPECT_DOUBLE_EQ(nibr.GetChannelValue(2, noSupply), 4.8828125); // the pair does not hide the temperature
}

TEST(xNIBRTest, ZeroReferenceCountIsAMissingValue) {
    xNIBR nibr;
    nibr.m_referenceDivisor = 100;
    const uint8_t block[6] = {0x27, 0x10, 0, 128, 40, 0};
    EXPECT_TRUE(std::isnan(nibr.GetChannelValue(0, block)));
    const uint8_t zero[6] = {0, 0, 0, 128, 40, 0};
    EXPECT_TRUE(std::isnan(nibr.GetChannelValue(0, zero)));
    // A divisor of 0 turns the reference scaling off, so the zero reference count in byte 2 no
    // longer matters and 10000 tenths give 1000.
    nibr.m_referenceDivisor = 0;
    EXPECT_DOUBLE_EQ(nibr.GetChannelValue(0, block), 1000.0);
}
