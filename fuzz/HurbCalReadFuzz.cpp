// A pressure calibration file as "Load pressure calibration" of the
// conversion reads it.
#include "FuzzFile.h"
#include "transfer/BinRecalibration.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFile::Write(data, size);
    std::array<double, 30> coefficients{};
    const recal::HurbCalRead read = recal::ReadHurbCalFile(path, coefficients);
    // Each section counts once: the sum is one of the sums of distinct sections.
    switch (read.sectionSum) {
    case 0:
    case 11:
    case 12:
    case 13:
    case 23:
    case 24:
    case 25:
    case 36:
        break;
    default:
        std::abort();
    }
    if (!read.opened)
        std::abort();
    return 0;
}
