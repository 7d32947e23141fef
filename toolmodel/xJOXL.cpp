#include "toolmodel/xJOXL.h"

#include "platform/Bytes.h"
#include "toolmodel/ModuleConstants.h"

xJOXL::xJOXL() {
    InitToolType(TOOL_JOXL);
}

double xJOXL::GetChannelValue(uint8_t channel, std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return kMissingValue;
    const double count = bytes::S16BE(block.data()); // tenths of a revolution per second
    // The pair (3, 4) in the supply and temperature bytes marks a module that
    // does not measure them.
    const bool noSupply = block[2] == 3 && block[3] == 4;
    switch (channel) {
    case 0:
        return count / 10.0;
    case 1:
        return count / -10.0;
    case 2:
        return noSupply ? 0.0 : block[2] * module::kSupplyVoltsPerCount;
    case 3:
        return noSupply ? 0.0 : block[3] * module::kTemperaturePerCount;
    default:
        return 0.0;
    }
}
