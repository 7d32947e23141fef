// A calibration table file (.sct) read by one VORN tool class (chosen when
// the target is built), and the block built from an accepted file read back.
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"
#include "toolmodel/xVORNM.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader takes an open file, as the programming dialog hands it one.
    std::FILE* file = fmemopen(nullptr, size + 1, "w+b");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size))
        std::abort();
    std::rewind(file);
    VARDEX_FUZZ_TOOL tool;
    if (!tool.ReadCalibrationFile(file).Ok())
        return 0;
    // What was accepted must be stored and read back without refusal.
    tool.BuildCalibrationBlock();
    VARDEX_FUZZ_TOOL reloaded;
    reloaded.m_calBlock = tool.m_calBlock;
    if (const CalibrationResult r = reloaded.LoadCalibrationBlock(); !r.Ok()) {
        std::fprintf(stderr, "accepted calibration refused when reloaded: %s\n", r.message.c_str());
        std::abort();
    }
    return 0;
}
