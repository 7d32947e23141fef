#include "toolmodel/xDALK.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A DALK block of two words, each its kind in the top two bits over a
// 14-bit value, low byte first.
struct Block {
    uint8_t bytes[4];
    Block(int top1, int v1, int top2, int v2) {
        const uint16_t w1 = uint16_t(top1 << 14 | v1);
        const uint16_t w2 = uint16_t(top2 << 14 | v2);
        bytes[0] = uint8_t(w1);
        bytes[1] = uint8_t(w1 >> 8);
        bytes[2] = uint8_t(w2);
        bytes[3] = uint8_t(w2 >> 8);
    }
};

// v * 2^-10 * 3.75 * 518/23 volts.
constexpr double kVoltsAt1024 = 84.45652173913043;

double Channel(xDALK& dalk, int channel, const Block& b, bool newRecord) {
    dalk.m_newRecord = newRecord;
    return dalk.GetChannelValue(uint8_t(channel), b.bytes);
}

} // namespace

TEST(xDALKTest, DecodesASequenceOfRecords) {
    xDALK dalk;
    struct Step {
        Block block;
        double voltage, current, temperature, battery;
    };
    const Step steps[] = {
        // head voltage 1024 counts; cartridge temperature 512 counts = 0.5 * 3.75 / 0.01
        {Block(0b00, 1024, 0b00, 512), kVoltsAt1024, 0.0, 187.5, 0.0},
        // second voltage 1000 counts: (V - 1000/1024 V) * 45; battery 1024 * 3.8 * 118 / 18
        {Block(0b11, 1000, 0b10, 1024), kVoltsAt1024, kVoltsAt1024 * 24.0 / 1024.0 * 45.0, 187.5,
         24.911111111111111},
        // direct current 512 counts: 0.5 * 3.8 * 225; W2 holds nothing
        {Block(0b10, 512, 0b01, 77), kVoltsAt1024, 427.5, 187.5, 24.911111111111111},
        // W1 holds nothing: every channel repeats
        {Block(0b01, 99, 0b11, 5), kVoltsAt1024, 427.5, 187.5, 24.911111111111111},
        // second voltage above the head voltage: a negative current reads 0
        {Block(0b11, 2000, 0b01, 0), kVoltsAt1024, 0.0, 187.5, 24.911111111111111},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        EXPECT_NEAR(Channel(dalk, 0, s.block, true), s.voltage, 1e-12);
        EXPECT_NEAR(Channel(dalk, 1, s.block, false), s.current, 1e-12);
        EXPECT_NEAR(Channel(dalk, 2, s.block, false), s.temperature, 1e-12);
        EXPECT_NEAR(Channel(dalk, 3, s.block, false), s.battery, 1e-12);
    }
}

TEST(xDALKTest, HeadCurrentDoesNotNeedTheVoltageChannelSelected) {
    // Only channel 1 is asked for; the voltage word of the first record must
    // still feed the voltage-drop form of the second.
    xDALK dalk;
    EXPECT_EQ(Channel(dalk, 1, Block(0b00, 1024, 0b00, 0), true), 0.0);
    EXPECT_NEAR(Channel(dalk, 1, Block(0b11, 1000, 0b00, 0), true), kVoltsAt1024 * 24.0 / 1024.0 * 45.0,
                1e-12);
    // Without a new record nothing is decoded again.
    EXPECT_NEAR(Channel(dalk, 1, Block(0b10, 512, 0b00, 0), false), kVoltsAt1024 * 24.0 / 1024.0 * 45.0,
                1e-12);
}

TEST(xDALKTest, DirectHeadSupplyReaders) {
    xDALK dalk;
    // Voltage-drop form before any head voltage: nothing stored.
    EXPECT_FALSE(dalk.DecodeHeadCurrent(Block(0b11, 1000, 0, 0).bytes));
    EXPECT_EQ(dalk.m_headCurrent, 0.0);

    EXPECT_FALSE(dalk.DecodeHeadVoltage(Block(0b10, 512, 0, 0).bytes));
    EXPECT_TRUE(dalk.DecodeHeadVoltage(Block(0b00, 1024, 0, 0).bytes));
    EXPECT_NEAR(dalk.m_headVoltage, kVoltsAt1024, 1e-12);

    EXPECT_TRUE(dalk.DecodeHeadCurrent(Block(0b11, 1000, 0, 0).bytes));
    EXPECT_NEAR(dalk.m_headCurrent, kVoltsAt1024 * 24.0 / 1024.0 * 45.0, 1e-12);
    // The direct form here takes 950 per volt of count (the channel 855).
    EXPECT_TRUE(dalk.DecodeHeadCurrent(Block(0b10, 512, 0, 0).bytes));
    EXPECT_NEAR(dalk.m_headCurrent, 475.0, 1e-12);

    // Top bits 01: neither reader changes anything.
    EXPECT_FALSE(dalk.DecodeHeadVoltage(Block(0b01, 5, 0, 0).bytes));
    EXPECT_FALSE(dalk.DecodeHeadCurrent(Block(0b01, 5, 0, 0).bytes));
    EXPECT_NEAR(dalk.m_headVoltage, kVoltsAt1024, 1e-12);
    EXPECT_NEAR(dalk.m_headCurrent, 475.0, 1e-12);

    EXPECT_TRUE(dalk.DecodeHeadCurrent(Block(0b11, 2000, 0, 0).bytes));
    EXPECT_EQ(dalk.m_headCurrent, 0.0);
}
