/*
 * These tests check what the base class xTOOL gives its derived tools: the table rows copied in
 * for a tool type, the command list, the empty-record rule and the default operations. The real
 * tool classes are compared with the global tables, while a bare subclass exercises the base
 * behaviour for a chosen type. The tool type serves as the index that ties objects, tables and
 * expected names together.
 */
#include "toolmodel/xTOOL.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "toolmodel/xDALK.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xHURB.h"
#include "toolmodel/xJOXL.h"
#include "toolmodel/xNIBR.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"
#include "toolmodel/xVORNM.h"

namespace {

// A module of any type that keeps every default operation of the base.
class PlainTool : public xTOOL {
public:
    explicit PlainTool(ToolType type) { InitToolType(type); }
    const char* ClassName() const override { return "PlainTool"; }
};

// The order must follow the ToolType values, because the tests index this vector by type; a tool
// pushed out of place would be compared with another tool's row.
std::vector<std::unique_ptr<xTOOL>> AllTools() {
    std::vector<std::unique_ptr<xTOOL>> tools;
    tools.push_back(std::make_unique<xFENQ>());
    tools.push_back(std::make_unique<xVORNB>());
    tools.push_back(std::make_unique<xVORNC>());
    tools.push_back(std::make_unique<xJOXL>());
    tools.push_back(std::make_unique<xHURB>());
    tools.push_back(std::make_unique<xNIBR>());
    tools.push_back(std::make_unique<xDALK>());
    tools.push_back(std::make_unique<xVORNM>());
    return tools;
}

} // namespace

TEST(xTOOLTest, EveryClassTakesItsRowOfTheToolTables) {
    const auto tools = AllTools();
    const char* classNames[] = {"xFENQ", "xVORNB", "xVORNC", "xJOXL", "xHURB", "xNIBR", "xDALK", "xVORNM"};
    for (int type = 0; type < kToolTypeCount; ++type) {
        SCOPED_TRACE(type);
        const xTOOL& t = *tools[type];
        EXPECT_STREQ(t.ClassName(), classNames[type]);
        EXPECT_EQ(t.m_name, g_toolTypeNames[type]);
        EXPECT_EQ(t.m_address, g_toolAddresses[type]);
        EXPECT_EQ(t.m_recordSize, g_toolRecordSizes[type]);
        EXPECT_EQ(t.m_channelCount, g_toolChannelCount[type]);
        for (int c = 0; c < t.m_channelCount; ++c) {
            EXPECT_EQ(t.m_channels[c].m_longName, g_channelDescriptors[type][c][CHANNEL_LONG_NAME]);
            EXPECT_EQ(t.m_channels[c].m_defaultFilter, g_channelDescriptors[type][c][CHANNEL_DEFAULT_FILTER]);
        }
        // The entry just past the last channel must exist and have an empty name, so the channel
        // array needs room for at least one more than the channel count.
        EXPECT_TRUE(t.m_channels[t.m_channelCount].m_longName.empty());
    }
    // Names, addresses and sizes the record layouts and frames rely on.
    EXPECT_EQ(tools[TOOL_HURB]->m_address, 0xE8);
    EXPECT_EQ(tools[TOOL_VORNC]->m_address, 0xE3);
    EXPECT_EQ(tools[TOOL_VORNM]->m_address, 0xF2);
    EXPECT_EQ(tools[TOOL_VORNM]->m_recordSize, 35);
    EXPECT_EQ(tools[TOOL_VORNB]->m_name, "VORN-B");
}

TEST(xTOOLTest, UnitHeaderAndColumnHeaderAreExchanged) {
    xHURB hurb;
    const xCHANNEL& pressure = hurb.m_channels[2];
    EXPECT_EQ(pressure.m_longName, "HURB - Pressure");
    EXPECT_EQ(pressure.m_unitHeader, "press");
    // The heading is ten characters wide, like a value printed with \" %9.2f\", so headings and
    // values line up.
    EXPECT_EQ(pressure.m_columnHeader, "    Press ");
    EXPECT_EQ(pressure.m_format, " %9.2f");
    EXPECT_EQ(pressure.m_codeText, "154");
    EXPECT_EQ(pressure.m_flagText, "1");
}

TEST(xTOOLTest, CommandsComeFromTheCommandTable) {
    xVORNC vornC;
    ASSERT_EQ(vornC.m_commandCount, 9);
    EXPECT_EQ(vornC.m_commandNames[0], "VORN-C Umbral GX");
    EXPECT_EQ(vornC.m_commandNames[8], "VORN-C ROTOR PosB Write");
    EXPECT_EQ(vornC.m_commandHelp[7], "Arg: PosA");
    xHURB hurb;
    ASSERT_EQ(hurb.m_commandCount, 1);
    EXPECT_EQ(hurb.m_commandNames[0], "HURB - CCLGain");
    EXPECT_EQ(std::make_unique<xVORNM>()->m_commandCount, 0);

    // A tool without commands answers 0, meaning no frame bytes, whatever the index. This differs
    // from the 0xFF with which other tools refuse an argument.
    xFENQ fenq;
    EXPECT_EQ(fenq.m_commandCount, 0);
    uint8_t frame[kCommandFrameSize] = {};
    EXPECT_EQ(fenq.EncodeCommand(0, "1", frame), 0);
    EXPECT_EQ(fenq.EncodeCommand(5, "", frame), 0);
    // The starting value 7 shows that the default DecodeReply leaves the status untouched.
    uint8_t status = 7;
    EXPECT_EQ(fenq.DecodeReply(frame, &status), "");
    EXPECT_EQ(status, 7);
}

// Groups start at multiples of eight from the start of the block, and one wholly erased group is
// enough. In a 35-byte block the last group is bytes 32 to 34, so erasing 33 and 34 alone leaves
// the record valid.
TEST(xTOOLTest, BlockIsEmptyWhenAnyGroupOfEightIsErased) {
    struct Case {
        ToolType type;                           // 24-byte VORN-C block or 35-byte VORN-M block
        std::vector<std::pair<int, int>> erased; // byte ranges [from, to) set to 0xFE
        bool empty;
    };
    const Case cases[] = {
        {TOOL_VORNC, {}, false},
        {TOOL_VORNC, {{8, 16}}, true},
        {TOOL_VORNC, {{9, 16}, {16, 24}}, true},  // bytes 8-15 not all erased, 16-23 are
        {TOOL_VORNC, {{4, 12}, {13, 20}}, false}, // erased runs that fill no group
        {TOOL_VORNC, {{0, 7}}, false},
        {TOOL_VORNM, {{32, 35}}, true}, // the short last group
        {TOOL_VORNM, {{24, 32}}, true},
        {TOOL_VORNM, {{33, 35}}, false},
        {TOOL_FENQ, {{0, 5}}, true},
        {TOOL_FENQ, {{0, 4}}, false},
    };
    for (const Case& c : cases) {
        PlainTool tool(c.type);
        // The filler only has to differ from the erased value 0xFE, so that just the listed ranges
        // look erased.
        std::vector<uint8_t> block(tool.m_recordSize, 0x11);
        for (auto [from, to] : c.erased)
            std::fill(block.begin() + from, block.begin() + to, 0xFE);
        EXPECT_EQ(tool.IsEmptyRecord(block), c.empty) << int(c.type) << " " << c.erased.size();
    }
}

// The block holds nonzero bytes, so a channel value of 0.0 shows that the base does not decode the
// data.
TEST(xTOOLTest, DefaultsOfTheBase) {
    PlainTool tool(TOOL_JOXL);
    const uint8_t block[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(tool.GetChannelValue(0, block), 0.0);
    EXPECT_FALSE(tool.m_recordEmpty);
    EXPECT_EQ(tool.m_spare, 0);
}
