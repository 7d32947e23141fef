#pragma once

#include <cstdint>

// The VORN-M supply as its counts give it: the battery voltage and the
// current from the tool's 16-bit counts, and what the battery voltage means
// for the charge left. One place for every window that shows them (the tool
// connection, the programming dialog, the online session).
namespace vornm_supply {

// Volts per battery-voltage count: 0.0625 x 2^-12 x 3300 x 60.7 / 4700.
double BatteryVolts(double count);
// Milliamps per current count: 0.0625 x 2^-12 x 3300 x 11 / 111.
double CurrentMilliamps(double count);

struct Charge {
    double levelPercent = 0.0;   // 0 to 100
    double remainingHours = 0.0; // 0 or more
};
// The charge a battery voltage stands for: nothing left at 15 V or below, a
// slow rise to 17 V and 4.5 hours per volt above it.
Charge ChargeOf(double volts);

} // namespace vornm_supply
