#include "toolmodel/xHURB.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Bytes.h"
#include "platform/Numbers.h"
#include "toolmodel/ModuleConstants.h"

xHURB::xHURB() {
    InitToolType(TOOL_HURB);
}

double xHURB::GetChannelValue(uint8_t channel, std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return kMissingValue;
    switch (channel) {
    case 0:
        // 235/65536 ohm per count above 100 ohm, 1/0.385 degrees per ohm.
        return (bytes::U16LE(block.data() + 6) * 0.0035858154296875 - 100.0) * 2.5974025974025974;
    case 1:
    case 2: {
        if (m_pressureConverter == nullptr)
            return std::nan("");
        double pressure = bytes::U24BE(block.data() + 1);
        double temperature = bytes::U16BE(block.data() + 4);
        m_pressureConverter->ConvertPressure(pressure, temperature, m_calibration.c.data());
        return channel == 1 ? temperature : pressure;
    }
    case 3:
        return block[12] * module::kSupplyVoltsPerCount;
    case 4:
    case 5:
    case 6:
    case 7:
        return block[8 + channel - 4];
    case 8: {
        // The strongest of the four collar samples around the no-signal level
        // 127; the earlier one on a tie.
        int best = block[8] - 127;
        for (int i = 9; i < 12; ++i) {
            const int d = block[i] - 127;
            if (std::abs(d) > std::abs(best))
                best = d;
        }
        return best + 127;
    }
    default:
        return 0.0;
    }
}

bool xHURB::IsEmptyRecord(std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return true;
    const auto erased = [](std::span<const uint8_t> group) {
        return std::all_of(group.begin(), group.end(), [](uint8_t b) { return b == 0xFE; });
    };
    if (erased(block.subspan(0, 8)))
        return true;
    if (block[6] == 0 && block[7] == 0)
        return true;
    if (erased(block.subspan(8, 8)))
        return true;
    return block[14] != 0 || block[15] != 0;
}

uint8_t xHURB::EncodeCommand(uint8_t command, const std::string& argument, uint8_t* frame) {
    if (command != 0)
        return kBadCommand;
    size_t used = 0;
    const double parsed = numbers::ParseDouble(argument, '.', &used);
    if (used == 0 || !std::isfinite(parsed) || std::fabs(parsed) > std::numeric_limits<float>::max())
        return kBadCommand;
    // Read in single precision as the module's own setup software reads it:
    // a value just below 4 becomes 4 and is refused. Gains 0 to 3 stand for
    // 0, 12, 24 and 36 dB.
    const double gain = std::trunc(double(float(parsed)));
    if (gain < 0.0 || gain > 3.0)
        return kBadCommand;
    frame[0] = 2;
    frame[1] = m_address;
    frame[2] = uint8_t(gain);
    return 3;
}

std::string xHURB::DecodeReply(std::span<const uint8_t> reply, uint8_t* status) {
    // The gain frame: {2, address, gain}.
    if (!IsOwnFrame(reply, 3) || reply[2] > 3) {
        *status = kUnknownReply;
        return {};
    }
    *status = 0;
    return numbers::Format("%i", int(reply[2]));
}
