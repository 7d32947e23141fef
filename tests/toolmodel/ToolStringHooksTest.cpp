// The DALK head read's tool string as the container makes it of the head's
// module map: the modules below the head in map order, the head appended
// last, and the names of the modules a status can name.
#include "toolmodel/ToolStringHooks.h"

#include "ToolStringTestSupport.h"
#include "toolmodel/TOOLS.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace toolstringhookstest {

using toolstringtest::RecordingSink;
using Map = std::array<uint8_t, DalkHeadInfo::kMapBytes>;
using Modules = std::vector<std::pair<uint8_t, uint8_t>>;

Map MapOf(std::initializer_list<std::pair<uint8_t, uint8_t>> pairs) {
    Map map{};
    size_t at = 0;
    for (const auto& [address, length] : pairs) {
        map[at++] = address;
        map[at++] = length;
    }
    return map;
}

// n modules at `address`, each announced in blocks of at most 8 bytes, as a
// head lists them; what does not fit the 32 bytes is left off.
Map Repeated(int n, uint8_t address, int bytes) {
    Map map{};
    size_t at = 0;
    for (int i = 0; i < n; ++i)
        for (int left = bytes, a = address; left > 0 && at + 2 <= map.size(); left -= 8, ++a) {
            map[at++] = uint8_t(a);
            map[at++] = uint8_t(left > 8 ? 8 : left);
        }
    return map;
}

class ToolStringHooksTest : public ::testing::Test {
protected:
    ToolStringHooksTest() : m_tools(m_sink), m_hooks(ToolStringHooks(m_tools)) { m_tools.CreateTools(); }

    RecordingSink m_sink;
    CTOOLS m_tools;
    DalkHeadRead::Hooks m_hooks;
};

TEST_F(ToolStringHooksTest, ModulesComeInMapOrderWithTheHeadLast) {
    struct Case {
        const char* name;
        Map map;
        Modules modules;
        int slotCount;
        int recordSize;
    };
    const Case cases[] = {
        {"head alone", Map{}, {{0xFF, 4}}, 0, 4},
        {"VORN-B and FENQ",
         MapOf({{0xE0, 8}, {0xE1, 8}, {0xE2, 8}, {0xD2, 5}}),
         {{0xE0, 24}, {0xD2, 5}, {0xFF, 4}},
         4,
         33},
        {"HURB, JOXL, NIBR",
         MapOf({{0xE8, 8}, {0xE9, 8}, {0xE6, 6}, {0xEB, 6}}),
         {{0xE8, 16}, {0xE6, 6}, {0xEB, 6}, {0xFF, 4}},
         4,
         32},
        {"VORN-C in one pair", MapOf({{0xE3, 24}}), {{0xE3, 24}, {0xFF, 4}}, 1, 28},
        {"eight modules and the head", Repeated(8, 0xD2, 5), Modules(8, {0xD2, 5}), 8, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sink.m_entries.clear();
        Modules modules = c.modules;
        if (modules.back().first != 0xFF)
            modules.emplace_back(0xFF, 4);
        const DalkToolString s = m_hooks.buildToolString(c.map);
        EXPECT_TRUE(s.valid);
        EXPECT_EQ(s.modules, modules);
        EXPECT_EQ(s.slotCount, c.slotCount);
        EXPECT_EQ(s.recordSize, c.recordSize);
        EXPECT_TRUE(m_sink.m_entries.empty());
        // The container holds the same string.
        ASSERT_EQ(m_tools.m_stringToolCount, modules.size());
        EXPECT_EQ(m_tools.m_stringTools[modules.size() - 1], m_tools.m_toolByType[TOOL_DALK]);
        EXPECT_EQ(m_tools.m_recordSize, c.recordSize);
        EXPECT_EQ(m_tools.m_stringSlotCount, c.slotCount);
    }
}

TEST_F(ToolStringHooksTest, AMapThatFitsNoStringIsInvalid) {
    struct Case {
        const char* name;
        Map map;
        int code;
    };
    // Five VORN-B fill 15 pairs: the sixth's second block would lie past the map.
    Map cutOff = Repeated(5, 0xE0, 24);
    cutOff[30] = 0xE0;
    cutOff[31] = 8;
    const Case cases[] = {
        {"unknown address", MapOf({{0xD2, 5}, {0x55, 5}}), 623},
        // The map lists the modules below the head, never the head itself.
        {"the head itself", MapOf({{0xD2, 5}, {0xFF, 4}}), 623},
        {"the VORN-M", MapOf({{0xF2, 8}}), 623},
        // Eight modules below the head at most.
        {"nine modules", Repeated(9, 0xD2, 5), 623},
        {"broken middle block", MapOf({{0xE0, 8}, {0xE5, 8}, {0xE2, 8}}), 621},
        {"wrong last block", MapOf({{0xE0, 8}, {0xE1, 8}, {0xE2, 4}}), 622},
        {"cut off by the map's end", cutOff, 621},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sink.m_entries.clear();
        EXPECT_FALSE(m_hooks.buildToolString(c.map).valid);
        ASSERT_EQ(m_sink.m_entries.size(), 1u);
        EXPECT_EQ(m_sink.m_entries[0].code, c.code);
        EXPECT_EQ(m_sink.m_entries[0].stringId, 160u);
        EXPECT_EQ(m_sink.m_entries[0].kind, MessageKind::ERROR);
    }
}

TEST_F(ToolStringHooksTest, ModuleNamesByBusAddress) {
    EXPECT_EQ(m_hooks.moduleName(0xE3), "VORN-C");
    EXPECT_EQ(m_hooks.moduleName(0xFF), "DALK");
    EXPECT_EQ(m_hooks.moduleName(0xE4), "");
    EXPECT_EQ(m_hooks.moduleName(0xF2), "") << "no VORN-M hangs below a head";
}

} // namespace toolstringhookstest
