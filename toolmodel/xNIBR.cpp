/*
 * Turns a block into a frequency, optionally scaled by a reference ratio, and into supply and
 * temperature values.
 */
#include "toolmodel/xNIBR.h"

#include <cmath>

#include "platform/Bytes.h"
#include "toolmodel/ModuleConstants.h"

xNIBR::xNIBR() {
    InitToolType(TOOL_NIBR);
}

double xNIBR::GetChannelValue(uint8_t channel, std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return kMissingValue;
    switch (channel) {
    case 0: {
        const double frequency = bytes::U16BE(block.data()) / 10.0;
        // Returning here also keeps the reference count out of the result. With divisor 50 and
        // count 25, a frequency of 100 becomes 200.
        if (m_referenceDivisor == 0)
            return frequency;
        // A reference count of 0 has no meaning: report a missing value, not
        // an infinite frequency.
        const double value = frequency * (double(m_referenceDivisor) / double(block[2]));
        return std::isfinite(value) ? value : std::nan("");
    }
    case 1:
        // Only the exact pair (4, 5) forces 0 volts.
        return block[3] == 4 && block[4] == 5 ? 0.0 : block[3] * module::kSupplyVoltsPerCount;
    case 2:
        return block[4] * module::kTemperaturePerCount;
    default:
        return 0.0;
    }
}
