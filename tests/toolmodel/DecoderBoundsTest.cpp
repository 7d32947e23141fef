// Record blocks and replies come from the tool's memory and the link: every
// decoder must refuse what is cut short or meant for another module, and read
// nothing outside the bytes it was given. Each truncated input lives in a
// heap buffer of exactly its own size, so AddressSanitizer catches a read
// past it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ToolTestSupport.h"
#include "toolmodel/xDALK.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xHURB.h"
#include "toolmodel/xJOXL.h"
#include "toolmodel/xNIBR.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"
#include "toolmodel/xVORNM.h"

namespace {

std::unique_ptr<xTOOL> MakeTool(ToolType type) {
    switch (type) {
    case TOOL_FENQ:
        return std::make_unique<xFENQ>();
    case TOOL_VORNB:
        return std::make_unique<xVORNB>();
    case TOOL_VORNC:
        return std::make_unique<xVORNC>();
    case TOOL_JOXL:
        return std::make_unique<xJOXL>();
    case TOOL_HURB:
        return std::make_unique<xHURB>();
    case TOOL_NIBR:
        return std::make_unique<xNIBR>();
    case TOOL_DALK:
        return std::make_unique<xDALK>();
    case TOOL_VORNM:
        return std::make_unique<xVORNM>();
    }
    return nullptr;
}

// A block every module takes as a measurement: no erased group, the VORN-M
// validity mark, a HURB PT100 count and zero HURB check bytes.
std::vector<uint8_t> ValidBlock(const xTOOL& tool) {
    std::vector<uint8_t> block(tool.m_recordSize);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(0x11 + i);
    if (std::string(tool.ClassName()) == "xVORNM")
        block[10] = 0x1C;
    if (std::string(tool.ClassName()) == "xHURB")
        block[14] = block[15] = 0;
    return block;
}

std::vector<double> DecodeAll(xTOOL& tool, std::span<const uint8_t> block) {
    std::vector<double> values;
    tool.m_newRecord = true;
    for (int c = 0; c < tool.m_channelCount; ++c)
        values.push_back(tool.GetChannelValue(uint8_t(c), block));
    return values;
}

void ExpectSameValues(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t c = 0; c < a.size(); ++c) {
        EXPECT_EQ(std::isnan(a[c]), std::isnan(b[c])) << c;
        if (!std::isnan(a[c])) {
            EXPECT_EQ(a[c], b[c]) << c;
        }
    }
}

} // namespace

TEST(DecoderBoundsTest, ShortBlocksAreMissingAndEmptyAndChangeNothing) {
    for (int type = 0; type < kToolTypeCount; ++type) {
        SCOPED_TRACE(type);
        const auto reference = MakeTool(ToolType(type));
        const std::vector<uint8_t> block = ValidBlock(*reference);
        ASSERT_FALSE(reference->IsEmptyRecord(block));
        const std::vector<double> expected = DecodeAll(*reference, block);
        EXPECT_FALSE(std::isnan(expected[0]));

        const auto tool = MakeTool(ToolType(type));
        for (size_t n = 0; n < block.size(); ++n) {
            SCOPED_TRACE(n);
            const std::vector<uint8_t> cut = ExactCopy(block, n);
            EXPECT_TRUE(tool->IsEmptyRecord(cut));
            tool->m_newRecord = true;
            for (int c = 0; c < tool->m_channelCount; ++c)
                EXPECT_TRUE(std::isnan(tool->GetChannelValue(uint8_t(c), cut))) << c;
            // The record is still to be decoded when its block comes whole.
            EXPECT_TRUE(tool->m_newRecord);
        }
        // Nothing of the refused blocks carried over into the state the
        // multiplexed channels keep from record to record.
        ExpectSameValues(DecodeAll(*tool, block), expected);

        // A view running on into the next modules' blocks reads only this one's.
        std::vector<uint8_t> longer = block;
        longer.insert(longer.end(), 8, 0xFE);
        const auto fresh = MakeTool(ToolType(type));
        EXPECT_FALSE(fresh->IsEmptyRecord(longer));
        ExpectSameValues(DecodeAll(*fresh, longer), expected);
    }
}

TEST(DecoderBoundsTest, ShortVornMBlocksAreCountedInvalid) {
    auto tool = std::make_unique<xVORNM>();
    const std::vector<uint8_t> block = ValidBlock(*tool);
    tool->m_invalidRecordCount = 0;
    for (size_t n = 0; n < block.size(); ++n)
        EXPECT_TRUE(tool->IsEmptyRecord(ExactCopy(block, n)));
    EXPECT_FALSE(tool->IsEmptyRecord(block));
    EXPECT_EQ(tool->m_invalidRecordCount, 35);
}

TEST(DecoderBoundsTest, ShortDalkBlocksGiveNoHeadSupply) {
    xDALK dalk;
    const uint8_t voltage[4] = {0x00, 0x04, 0, 0}; // W1 top bits 00: head voltage 1024 counts
    const uint8_t current[4] = {0x00, 0x82, 0, 0}; // W1 top bits 10: head current 512 counts
    for (size_t n = 0; n < 4; ++n) {
        EXPECT_FALSE(dalk.DecodeHeadVoltage(ExactCopy(voltage, n))) << n;
        EXPECT_FALSE(dalk.DecodeHeadCurrent(ExactCopy(current, n))) << n;
    }
    EXPECT_EQ(dalk.m_headVoltage, 0.0);
    EXPECT_EQ(dalk.m_headCurrent, 0.0);
    EXPECT_TRUE(dalk.DecodeHeadVoltage(voltage));
    EXPECT_TRUE(dalk.DecodeHeadCurrent(current));
}

TEST(DecoderBoundsTest, ShortAxisRecordsNameNoAxis) {
    auto tool = std::make_unique<xVORNM>();
    const uint8_t raw[8] = {0x03, 0x01, 0x02, 0x01, 0x28, 0x23, 0x50, 0x46};
    ASSERT_EQ(tool->DecodeAxisRecord(raw).id, 1003);
    for (size_t n = 0; n < sizeof raw; ++n) {
        const EEAxis axis = tool->DecodeAxisRecord(ExactCopy(raw, n));
        EXPECT_EQ(axis.id, 0) << n;
        EXPECT_EQ(axis.aux, 1) << n;
    }
}

namespace {

struct ReplyCase {
    ToolType tool;
    std::vector<uint8_t> reply;
    uint8_t status;
    size_t wholePrefix = SIZE_MAX; // a shorter length at which it is another whole reply
};

std::vector<ReplyCase> KnownReplies() {
    std::vector<ReplyCase> cases = {
        {TOOL_HURB, {2, 0xE8, 2}, 0},
        {TOOL_VORNC, {4, 0xE3, 0xA2, 0x36, 0x33}, 0},
        {TOOL_VORNC, {4, 0xE3, 0xA3, 0x36, 0x33}, 1},
        {TOOL_VORNC, {4, 0xE3, 0xA4, 0x36, 0x33}, 2},
        {TOOL_VORNC, {3, 0xE3, 0xA5, 30}, 3},
        // The movement check: its first frame alone is the window reply.
        {TOOL_VORNC, {3, 0xE3, 0xA5, 30, 4, 0xE3, 0xA4, 0x36, 0x33}, 4, 4},
        {TOOL_VORNC, {3, 0xE3, 0x83, 0x40}, 5},
        {TOOL_VORNC, {7, 0xE3, 0x9C, 0x04, 0xA0, 0x51, 0x01, 0x48}, 6},
        {TOOL_VORNC, {6, 0xE3, 0x9B, 0x03, 0x61, 44, 1}, 7},
        {TOOL_VORNC, {6, 0xE3, 0x9B, 0x03, 0x63, 44, 1}, 8},
    };
    // The VORN-M answers the same commands from its own address.
    const size_t vornC = cases.size();
    for (size_t i = 1; i < vornC; ++i) {
        ReplyCase m = cases[i];
        m.tool = TOOL_VORNM;
        m.reply[1] = 0xF2;
        if (m.reply.size() == 9)
            m.reply[5] = 0xF2;
        cases.push_back(m);
    }
    return cases;
}

} // namespace

TEST(DecoderBoundsTest, TruncatedRepliesAreRefused) {
    for (const ReplyCase& c : KnownReplies()) {
        SCOPED_TRACE(::testing::PrintToString(c.reply));
        const auto tool = MakeTool(c.tool);
        uint8_t status = 0xEE;
        EXPECT_FALSE(tool->DecodeReply(ExactCopy(c.reply, c.reply.size()), &status).empty());
        EXPECT_EQ(status, c.status);
        for (size_t n = 0; n < c.reply.size(); ++n) {
            status = 0xEE;
            const std::string text = tool->DecodeReply(ExactCopy(c.reply, n), &status);
            if (n == c.wholePrefix) {
                EXPECT_EQ(status, 3) << n;
                continue;
            }
            EXPECT_EQ(status, kUnknownReply) << n;
            EXPECT_EQ(text, "") << n;
        }
    }
}

TEST(DecoderBoundsTest, RepliesOfOtherModulesOrCommandsAreRefused) {
    struct Case {
        ToolType tool;
        std::vector<uint8_t> reply;
    };
    const Case cases[] = {
        {TOOL_VORNM, {4, 0xE3, 0xA2, 0x36, 0x33}}, // the VORN-C's
        {TOOL_VORNC, {3, 0xF2, 0x83, 0x40}},       // the VORN-M's
        {TOOL_VORNC, {2, 0xE8, 2}},                // the HURB's
        {TOOL_HURB, {4, 0xE3, 0xA2, 0x36, 0x33}},
        {TOOL_HURB, {2, 0xE3, 2}},
        {TOOL_HURB, {3, 0xE8, 2, 0}},     // not the gain frame's length
        {TOOL_HURB, {2, 0xE8, 4}},        // no gain
        {TOOL_VORNC, {3, 0xE3, 0x10, 0}}, // no command of the tool
        {TOOL_VORNC, {5, 0xE3, 0xA2, 0x36, 0x33, 0}},
        {TOOL_VORNC, {3, 0xE3, 0xA2, 0x36, 0x33}},
        {TOOL_VORNC, {6, 0xE3, 0x9B, 0x03, 0x62, 44, 1}}, // another register
        {TOOL_VORNC, {6, 0xE3, 0x9B, 0x04, 0x61, 44, 1}},
        {TOOL_VORNC, {7, 0xE3, 0x9C, 0x04, 0xA0, 0x52, 0x01, 0x48}},
        {TOOL_VORNC, {3, 0xE3, 0xA5, 30, 3, 0xE3, 0x83, 0x40}},          // the window, then a speed frame
        {TOOL_VORNC, {3, 0xE3, 0xA5, 30, 4, 0xF2, 0xA4, 0x36, 0x33}},    // a threshold for another tool
        {TOOL_VORNC, {3, 0xE3, 0xA5, 30, 5, 0xE3, 0xA4, 0x36, 0x33, 0}}, // a threshold frame too long
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.reply));
        const auto tool = MakeTool(c.tool);
        uint8_t status = 0xEE;
        EXPECT_EQ(tool->DecodeReply(ExactCopy(c.reply, c.reply.size()), &status), "");
        EXPECT_EQ(status, kUnknownReply);
    }

    // Modules without commands answer nothing and leave the status alone.
    for (ToolType type : {TOOL_FENQ, TOOL_VORNB, TOOL_JOXL, TOOL_NIBR, TOOL_DALK}) {
        SCOPED_TRACE(int(type));
        const auto tool = MakeTool(type);
        for (const ReplyCase& c : KnownReplies()) {
            uint8_t status = 0xEE;
            EXPECT_EQ(tool->DecodeReply(ExactCopy(c.reply, c.reply.size()), &status), "");
            EXPECT_EQ(status, 0xEE);
        }
        uint8_t status = 0xEE;
        EXPECT_EQ(tool->DecodeReply({}, &status), "");
        EXPECT_EQ(status, 0xEE);
    }
}
