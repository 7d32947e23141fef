/*
 * Turns the module map read from a DALK head into a tool string and supplies this, with the lookup
 * of module names, as hooks for the head read. The map is walked pair by pair against the tool
 * address and record size tables; the first pair that does not fit posts an error and ends the
 * walk. The finished or refused string is kept in the application object and also returned to the
 * reader.
 */
#include "app/ToolStringHooks.h"

#include "app/VardexApp.h"
#include "platform/MessageSink.h"
#include "toolmodel/ToolTables.h"

namespace {

constexpr int kMaxModulesBelowHead = 8;
constexpr int kBlockBytes = 8;
constexpr int kMapPairs = DalkHeadInfo::kMapBytes / 2;
constexpr unsigned kStringInvalidToolString = 160;
// A block of a multi-block module missing or wrong, its last block wrong, an
// address of no module (or a string already full).
constexpr int kErrorBadContinuation = 621;
constexpr int kErrorBadLastBlock = 622;
constexpr int kErrorUnknownModule = 623;

} // namespace

DalkToolString BuildToolStringFromMap(const std::array<uint8_t, DalkHeadInfo::kMapBytes>& map,
                                      MessageSink& messages) {
    DalkToolString s;
    // The string comes back with the modules gathered so far still in it, so callers must look at
    // valid before using them.
    const auto refuse = [&](int code) {
        messages.AddMessage(code, MessageKind::ERROR, kStringInvalidToolString, "", true, true, false,
                            "Message");
        s.valid = false;
        return s;
    };
    // Past the map's end there is nothing: a module cut off there is broken.
    const auto address = [&](int p) { return p < kMapPairs ? map[size_t(2 * p)] : uint8_t(0); };
    const auto length = [&](int p) { return p < kMapPairs ? map[size_t(2 * p + 1)] : uint8_t(0); };

    int p = 0;
    while (p < kMapPairs && address(p) != 0) {
        // Only the modules below the head: the head itself is never in its map.
        int type = 0;
        while (type < TOOL_DALK && g_toolAddresses[size_t(type)] != address(p))
            ++type;
        if (type == TOOL_DALK)
            return refuse(kErrorUnknownModule);
        // Tested before adding, so eight modules pass and a ninth is refused; the head appended at
        // the end is not counted.
        if (int(s.modules.size()) >= kMaxModulesBelowHead)
            return refuse(kErrorUnknownModule);
        const int recordBytes = g_toolRecordSizes[size_t(type)];
        s.modules.emplace_back(address(p), uint8_t(recordBytes));
        s.recordSize += recordBytes;
        ++s.slotCount;
        // One pair with the full record length stands for the whole module. Otherwise a 20-byte
        // module at address a must read (a, 8), (a+1, 8), (a+2, 4): remaining goes 20, 12, 4, the
        // last pair is checked after the loop, and the module takes three slots.
        if (recordBytes > kBlockBytes && length(p) != recordBytes) {
            uint8_t expected = g_toolAddresses[size_t(type)];
            int remaining = recordBytes;
            do {
                if (address(p) != expected || length(p) != kBlockBytes)
                    return refuse(kErrorBadContinuation);
                ++s.slotCount;
                remaining -= kBlockBytes;
                ++expected;
                ++p;
            } while (remaining > kBlockBytes);
            if (address(p) != expected || length(p) != remaining)
                return refuse(kErrorBadLastBlock);
        }
        // After a multi-block module p still stands on its last block, so this step serves both
        // cases.
        ++p;
    }
    // The head adds its record size but no slot; an empty map gives a string of the head alone.
    s.modules.emplace_back(g_toolAddresses[TOOL_DALK], g_toolRecordSizes[TOOL_DALK]);
    s.recordSize += g_toolRecordSizes[TOOL_DALK];
    return s;
}

std::string ModuleNameAtAddress(uint8_t address) {
    for (int type = 0; type <= TOOL_DALK; ++type)
        if (g_toolAddresses[size_t(type)] == address)
            return g_toolTypeNames[size_t(type)];
    return {};
}

// The hooks keep a reference to app, which must outlive them.
DalkHeadRead::Hooks ToolStringHooks(CVardexApp& app) {
    DalkHeadRead::Hooks hooks;
    hooks.buildToolString = [&app](const std::array<uint8_t, DalkHeadInfo::kMapBytes>& map) {
        // A refused string replaces the earlier one too, so no previous tool's string remains.
        app.m_connectedToolString.string = BuildToolStringFromMap(map, app.m_messages);
        return app.m_connectedToolString.string;
    };
    hooks.moduleName = [](uint8_t address) { return ModuleNameAtAddress(address); };
    return hooks;
}
