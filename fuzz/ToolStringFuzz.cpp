// What describes a tool string from outside: the catalogue ToolList.txt, the
// filter file ChannelFilters.txt and the module map the head reports. The
// first byte chooses the reader; a map that is accepted must come back from
// the string built from it.
#include "toolmodel/TOOLS.h"
#include "toolmodel/ToolCatalogue.h"
#include "toolmodel/xDALK.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const ToolCatalogue catalogue = ToolCatalogue::Parse(text);
        catalogue.BlocksByTag(catalogue.m_tools);
        catalogue.FirstBlocksContaining(catalogue.m_tools);
        catalogue.BlocksByTag(catalogue.m_accessories);
        break;
    }
    case 1: {
        const ChannelFilterFile filters = ParseChannelFilters(text);
        for (const auto& entry : filters.entries)
            if (filters.WidthFor(entry.first, uint8_t(size)) > CTOOLS::kMaxFilterWidth)
                std::abort();
        break;
    }
    default: {
        // The tool objects are made once: making them is most of the cost.
        static CTOOLS tools;
        static CTOOLS again;
        if (tools.m_dalk == nullptr) {
            tools.CreateTools();
            again.CreateTools();
        }
        const CTOOLS::MapResult result = tools.SetToolStringFromMap(bytes);
        if (tools.m_stringToolCount > CTOOLS::kMaxStringTools)
            std::abort();
        // A module longer than a bus block may come as one pair; the map made
        // from the string gives it a pair per block, so it comes back only
        // when those pairs fit in the map.
        size_t pairs = 0;
        for (int i = 0; i < tools.m_stringToolCount; ++i)
            if (tools.m_stringTools[i] != tools.m_dalk)
                pairs += (size_t(tools.m_stringTools[i]->m_recordSize) + 7) / 8;
        if (result == CTOOLS::MapOk && pairs * 2 <= CTOOLS::kModuleMapBytes) {
            const auto map = tools.ModuleMap();
            // The head is left out of a map, so a string ending in it comes
            // back one module shorter.
            const int expected = tools.m_stringToolCount -
                                 (tools.m_stringToolCount > 0 &&
                                          tools.m_stringTools[tools.m_stringToolCount - 1] == tools.m_dalk
                                      ? 1
                                      : 0);
            if (again.SetToolStringFromMap(map) != CTOOLS::MapOk)
                std::abort();
            if (again.m_stringToolCount < expected)
                std::abort();
            for (int i = 0; i < expected; ++i)
                if (again.m_stringTools[i]->m_name != tools.m_stringTools[i]->m_name)
                    std::abort();
        }
        break;
    }
    }
    return 0;
}
