#pragma once

// Conversions of the supply and temperature bytes that the small modules share.
namespace module {
// b * 5/256 * 2 V
inline constexpr double kSupplyVoltsPerCount = 0.0390625;
// b * 5/512 * 100 degrees Celsius
inline constexpr double kTemperaturePerCount = 0.9765625;
} // namespace module
