/*
 * Two callbacks connect a tool-string container to the head reader. One rebuilds the string from a
 * module map and copies out what the reader needs; the other finds a module's name by its bus
 * address. Both capture tools by reference.
 */
#include "toolmodel/ToolStringHooks.h"

#include "toolmodel/TOOLS.h"
#include "toolmodel/xTOOL.h"

DalkHeadRead::Hooks ToolStringHooks(CTOOLS& tools) {
    DalkHeadRead::Hooks hooks;
    hooks.buildToolString = [&tools](const std::array<uint8_t, DalkHeadInfo::kMapBytes>& map) {
        tools.CreateTools();
        const CTOOLS::MapResult result = tools.SetToolStringFromMap(map);
        // The head is appended whatever the result was, so it follows the mapped modules even when
        // s.valid comes out false.
        tools.AppendTool(TOOL_DALK);
        DalkToolString s;
        for (int e = 0; e < tools.m_stringToolCount; ++e)
            s.modules.emplace_back(tools.m_stringTools[size_t(e)]->m_address,
                                   tools.m_stringTools[size_t(e)]->m_recordSize);
        s.slotCount = tools.m_stringSlotCount;
        s.recordSize = tools.m_recordSize;
        s.valid = result == CTOOLS::MapOk;
        return s;
    };
    // A status names the module by its bus address: any type a head carries,
    // the head included.
    hooks.moduleName = [&tools](uint8_t address) {
        for (int type = 0; type <= TOOL_DALK; ++type) {
            const xTOOL* tool = tools.m_toolByType[size_t(type)];
            if (tool && tool->m_address == address)
                return tool->m_name;
        }
        return std::string();
    };
    return hooks;
}
