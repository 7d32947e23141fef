#pragma once

#include "toolmodel/UnitTables.h"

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

} // namespace testunits
