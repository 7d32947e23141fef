/*
 * Scales raw supply counts to volts and milliamps, and maps a battery voltage to charge level and
 * hours along straight lines.
 */
#include "toolmodel/VornMSupply.h"

#include <algorithm>

namespace vornm_supply {

namespace {

// The converter's volts per count before the two dividers.
constexpr double kVoltsPerCount = 0.0625 * (1.0 / 4096.0) * 3300.0;
constexpr double kEmptyVolts = 15.0;
constexpr double kKneeVolts = 17.0;
constexpr double kLevelSpanVolts = 5.5;

} // namespace

double BatteryVolts(double count) {
    return count * kVoltsPerCount * 60.7 / 4700.0;
}

double CurrentMilliamps(double count) {
    return count * kVoltsPerCount * 11.0 / 111.0;
}

Charge ChargeOf(double volts) {
    Charge charge;
    // The negated test also sends NaN to the zero charge.
    if (!(volts > kEmptyVolts))
        return charge;
    charge.levelPercent = std::min(100.0, (volts - kEmptyVolts) / kLevelSpanVolts * 100.0);
    // Both lines give 1 hour at 17 V, so the estimate doesn't jump there; 20.5 V gives 16.75
    // hours.
    charge.remainingHours =
        volts > kKneeVolts ? (volts - kKneeVolts) * 4.5 + 1.0 : (volts - kEmptyVolts) * 0.5;
    return charge;
}

} // namespace vornm_supply
