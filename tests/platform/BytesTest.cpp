/*
 * Checks the byte helpers that turn raw buffers into integers and back, in both byte orders and at
 * 16, 24 and 32 bits. Readers are tested against fixed byte patterns first, and the writers are
 * then checked through those readers, with single bytes inspected to pin the order.
 */
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ReadCase {
    const char* name;
    uint8_t data[4];
    // The 64-bit result holds both the unsigned and the signed 32-bit readers' full range, so
    // 0x80000001 stays positive and INT32_MIN stays negative.
    std::function<int64_t(const uint8_t*)> read;
    int64_t expected;
};

TEST(Bytes, ReadersTakeByteOrderAndSign) {
    const ReadCase cases[] = {
        {"U16LE", {0x34, 0x12}, bytes::U16LE, 0x1234},
        {"U16BE", {0x12, 0x34}, bytes::U16BE, 0x1234},
        {"U16LE top bit", {0x00, 0x80}, bytes::U16LE, 0x8000},
        {"S16LE negative", {0xFE, 0xFF}, bytes::S16LE, -2},
        {"S16BE negative", {0x80, 0x00}, bytes::S16BE, -32768},
        {"U24LE", {0x56, 0x34, 0x12}, bytes::U24LE, 0x123456},
        {"U24BE", {0x12, 0x34, 0x56}, bytes::U24BE, 0x123456},
        {"S24LE minus one", {0xFF, 0xFF, 0xFF}, bytes::S24LE, -1},
        {"S24LE most negative", {0x00, 0x00, 0x80}, bytes::S24LE, -8388608},
        {"S24BE most positive", {0x7F, 0xFF, 0xFF}, bytes::S24BE, 8388607},
        {"U32LE", {0x78, 0x56, 0x34, 0x12}, bytes::U32LE, 0x12345678},
        {"U32BE top bit", {0x80, 0x00, 0x00, 0x01}, bytes::U32BE, 0x80000001LL},
        {"S32LE negative", {0xFF, 0xFF, 0xFF, 0xFF}, bytes::S32LE, -1},
        {"S32BE most negative", {0x80, 0x00, 0x00, 0x00}, bytes::S32BE, INT32_MIN},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(c.read(c.data), c.expected) << c.name;
}

// Half scale is subtracted from the raw value: 0x800001 - 0x800000 gives 1, and raw zero gives the
// most negative value.
TEST(Bytes, OffsetBinaryCentresOnHalfScale) {
    EXPECT_EQ(bytes::OffsetBinary16(0x0000), -32768);
    EXPECT_EQ(bytes::OffsetBinary16(0x8000), 0);
    EXPECT_EQ(bytes::OffsetBinary16(0xFFFF), 32767);
    EXPECT_EQ(bytes::OffsetBinary24(0x000000), -8388608);
    EXPECT_EQ(bytes::OffsetBinary24(0x800001), 1);
    // Only the low 24 bits are the sample.
    EXPECT_EQ(bytes::OffsetBinary24(0xFF800000), 0);
}

TEST(Bytes, WritersRoundTripThroughReaders) {
    // The 0xEE at either end are guards: a write that strays outside the four bytes between them
    // changes one.
    uint8_t buf[6] = {0xEE, 0, 0, 0, 0, 0xEE};
    bytes::PutU16LE(buf + 1, 0xBEEF);
    EXPECT_EQ(bytes::U16LE(buf + 1), 0xBEEF);
    EXPECT_EQ(buf[1], 0xEF);
    bytes::PutU16BE(buf + 1, 0xBEEF);
    EXPECT_EQ(buf[1], 0xBE);
    bytes::PutU24LE(buf + 1, 0xABCDEF);
    EXPECT_EQ(bytes::U24LE(buf + 1), 0xABCDEFu);
    // The top byte 0xFF does not fit in 24 bits and must be dropped.
    bytes::PutU24BE(buf + 1, 0xFFABCDEF);
    EXPECT_EQ(bytes::U24BE(buf + 1), 0xABCDEFu);
    // This has to run before the 32-bit writes, which fill buf[4].
    EXPECT_EQ(buf[4], 0) << "a 24-bit write touches three bytes only";
    bytes::PutU32LE(buf + 1, 0xDEADBEEF);
    EXPECT_EQ(bytes::U32LE(buf + 1), 0xDEADBEEFu);
    bytes::PutU32BE(buf + 1, 0xDEADBEEF);
    EXPECT_EQ(bytes::U32BE(buf + 1), 0xDEADBEEFu);
    EXPECT_EQ(buf[1], 0xDE);
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(buf[5], 0xEE);
}

} // namespace
