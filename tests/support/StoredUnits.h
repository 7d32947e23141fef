#pragma once

#include "toolmodel/UnitTables.h"

#include <vector>

namespace testunits {

// Seconds, depths labelled Meters, temperatures and pressures shown as stored
// but labelled degC and psia: the units the download and conversion fakes run
// their tools with.
inline DisplayUnits StoredLabelled() {
    DisplayUnits shown;
    shown.mask = UNITS_SECONDS;
    shown.tempLabel = "degC";
    shown.pressureLabel = "psia";
    shown.pressureFormat = "%10.2f";
    shown.depthLabel = "Meters";
    return shown;
}

// Every combination of the seconds, minutes and hours bits, none included.
inline std::vector<int32_t> EveryTimeMask() {
    std::vector<int32_t> masks;
    for (int bits = 0; bits < 8; ++bits)
        masks.push_back(((bits & 1) ? UNITS_SECONDS : 0) | ((bits & 2) ? UNITS_MINUTES : 0) |
                        ((bits & 4) ? UNITS_HOURS : 0));
    return masks;
}

} // namespace testunits
