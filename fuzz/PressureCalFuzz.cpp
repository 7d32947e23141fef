// A pressure gauge calibration file (.cal) as the download and the
// recalibration read it; an accepted file is applied to a gauge.
#include "datafiles/PressureCalFile.h"
#include "toolmodel/PressureConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PressureCalFile file;
    if (!ParsePressureCalText(std::string_view(reinterpret_cast<const char*>(data), size), file).Ok())
        return 0;
    HurbCalibration calibration{};
    file.ApplyTo(calibration);
    return 0;
}
