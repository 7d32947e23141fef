#include "toolmodel/xFENQ.h"

#include "platform/Bytes.h"
#include "toolmodel/ModuleConstants.h"

xFENQ::xFENQ() {
    InitToolType(TOOL_FENQ);
}

double xFENQ::GetChannelValue(uint8_t channel, std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return kMissingValue;
    switch (channel) {
    case 0:
        return (double(bytes::U16BE(block.data())) + m_countOffset) * m_gain;
    case 1:
        // Older modules report their temperature in byte 4 at half the
        // resolution and leave bytes 2 and 3 at zero.
        if (block[2] != 0 || block[3] != 0)
            return block[3] * module::kTemperaturePerCount;
        return block[4] * 1.953125;
    case 2:
        return block[2] * module::kSupplyVoltsPerCount;
    default:
        return 0.0;
    }
}
