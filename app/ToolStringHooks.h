#pragma once

#include "link/DalkHeadRead.h"

#include <array>
#include <cstdint>
#include <string>

class CVardexApp;
class MessageSink;

// The tool string of the connected DALK head, as the tool connection leaves
// it for the download: the modules with the head last, and the job's initial
// delay and subsample read from the head.
struct ConnectedToolString {
    DalkToolString string;
    uint16_t jobInitialDelay = 0;
    uint8_t subsample = 0;
};

// The tool string a head's module map stands for, the head appended last:
// pairs {bus address, block length} up to an address 0 or the end of the 32
// bytes, a module longer than 8 bytes spread over consecutive addresses in
// 8-byte blocks. The map lists only the modules below the head. A map that
// fits no string (an address of no module below a head, a module's blocks
// broken or cut off by the end of the map, more modules than a string holds)
// is posted as "Invalid ToolString" and comes back not valid.
DalkToolString BuildToolStringFromMap(const std::array<uint8_t, DalkHeadInfo::kMapBytes>& map,
                                      MessageSink& messages);
// The module type name of a bus address (the head included); empty for none.
std::string ModuleNameAtAddress(uint8_t address);
// The hooks of the DALK head read over the application's connected string.
DalkHeadRead::Hooks ToolStringHooks(CVardexApp& app);
