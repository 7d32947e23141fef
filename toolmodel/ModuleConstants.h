#pragma once

#include <cstdint>

#include "platform/Bytes.h"

// Conversions of raw readings that several modules share.
namespace module {
// b * 5/256 * 2 V
inline constexpr double kSupplyVoltsPerCount = 0.0390625;
// b * 5/512 * 100 degrees Celsius
inline constexpr double kTemperaturePerCount = 0.9765625;

// The VORN tools' 24-bit converters span 5000 mV: 5000 / 2^24 mV per count.
inline constexpr double kConverterMilliVoltsPerCount = 0.0002980232238769531;
// One offset-binary converter reading, three bytes low byte first, in mV.
inline double ConverterMilliVolts(const uint8_t* p) {
    return bytes::OffsetBinary24(bytes::U24LE(p)) * kConverterMilliVoltsPerCount;
}

// The VORN-M's diode thermometers: a 15-bit reading in degrees Celsius.
inline double DiodeTemperature(double count) {
    return 45.0 - (count / 32768.0 * 2500.0 - 1340.0) / 11.7;
}
// The VORN-M's z gyro thermometer, in degrees Celsius.
inline double GyroZTemperature(double count) {
    return count / 14.7 - 27.1;
}
} // namespace module
