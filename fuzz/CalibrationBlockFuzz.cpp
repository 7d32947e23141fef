// The calibration block stored in a tool and read back from it: the first
// byte picks the tool class, the rest are the block's numbers.
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"
#include "toolmodel/xVORNM.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<double> Block(const uint8_t* data, size_t size) {
    std::vector<double> block(size / sizeof(double));
    if (!block.empty())
        std::memcpy(block.data(), data, block.size() * sizeof(double));
    return block;
}

template <typename Tool> void Load(const uint8_t* data, size_t size) {
    Tool tool;
    tool.m_calBlock = Block(data, size);
    if (!tool.LoadCalibrationBlock().Ok())
        return;
    // An accepted block must survive being built again and reloaded.
    tool.BuildCalibrationBlock();
    Tool reloaded;
    reloaded.m_calBlock = tool.m_calBlock;
    if (const CalibrationResult r = reloaded.LoadCalibrationBlock(); !r.Ok()) {
        std::fprintf(stderr, "accepted calibration refused when reloaded: %s\n", r.message.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    switch (data[0] % 3) {
    case 0:
        Load<xVORNB>(data + 1, size - 1);
        break;
    case 1:
        Load<xVORNC>(data + 1, size - 1);
        break;
    default:
        Load<xVORNM>(data + 1, size - 1);
        break;
    }
    return 0;
}
