#include "online/VornCSetupMapping.h"

namespace {

// Error byte bits. The accelerometer and the gyro errors each take two bits
// of the tool's byte; reading back looks at the lower one.
constexpr uint8_t kAccelBits = 0x03;
constexpr uint8_t kTurnDeviceBit = 0x04;
constexpr uint8_t kFrequencyBit = 0x08;
constexpr uint8_t kGyroBits = 0x30;

// What the fields of the mode not in use show.
constexpr int kNormalStationTime = 30;
constexpr int kNormalTimeBetweenStations = 600;
constexpr int kDropValidationTime = 10;
constexpr int kDropStationTotalTime = 60;
constexpr int kDropMovementTime = 30;

// The tool's bytes take the low eight bits of a value.
uint8_t Low8(int value) {
    return uint8_t(value & 0xFF);
}

int TotalOf(int stationTime) {
    return 2 * stationTime + 10;
}

} // namespace

VornCSetupFields VornCFieldsFromConfig(const VornCStationConfig& config) {
    const auto& p = config.params;
    VornCSetupFields f;
    f.m_bIgnoreAccelError = (config.errorFlags & 0x01) ? 1 : 0;
    f.m_bIgnoreTurnDeviceError = (config.errorFlags & kTurnDeviceBit) ? 1 : 0;
    f.m_bIgnoreFrequencyError = (config.errorFlags & kFrequencyBit) ? 1 : 0;
    f.m_bIgnoreGyroError = (config.errorFlags & 0x10) ? 1 : 0;

    // Only Drop Mode has a movement detection time.
    if (p[5] != 0) {
        f.m_bDropMode = 1;
        f.m_bNormalMode = 0;
        f.m_validationTime = p[0];
        f.m_stationTotalTime = 2 * p[2] + 2 * p[0];
        f.m_movementTime = p[5];
        f.m_stationTime = kNormalStationTime;
        f.m_timeBetweenStations = kNormalTimeBetweenStations;
        // The total always follows the station time it is shown with.
        f.m_totalStationTime = TotalOf(kNormalStationTime);
    } else {
        f.m_bNormalMode = 1;
        f.m_bDropMode = 0;
        f.m_stationTime = p[0];
        f.m_totalStationTime = TotalOf(p[0]);
        f.m_timeBetweenStations = 4 * p[4];
        f.m_validationTime = kDropValidationTime;
        f.m_stationTotalTime = kDropStationTotalTime;
        f.m_movementTime = kDropMovementTime;
    }
    return f;
}

VornCStationConfig VornCConfigFromFields(const VornCSetupFields& f) {
    VornCStationConfig config;
    config.errorFlags =
        uint8_t((f.m_bIgnoreAccelError ? kAccelBits : 0) | (f.m_bIgnoreTurnDeviceError ? kTurnDeviceBit : 0) |
                (f.m_bIgnoreFrequencyError ? kFrequencyBit : 0) | (f.m_bIgnoreGyroError ? kGyroBits : 0));
    auto& p = config.params;
    if (f.m_bNormalMode == 1) {
        p = {Low8(f.m_stationTime), Low8(f.m_stationTime), 0, 0, Low8(f.m_timeBetweenStations / 4), 0, 0};
        return config;
    }
    // P3 is what the first half of the total time lasts beyond the
    // validation time.
    const int validation = f.m_validationTime;
    const int half = f.m_stationTotalTime / 2;
    const int hold = validation < half ? half - validation : 0;
    const int movement = f.m_movementTime;
    p = {Low8(validation),
         0,
         Low8(hold),
         Low8(validation + hold),
         0,
         Low8(movement),
         Low8(movement < 126 ? 2 * movement : 250)};
    return config;
}
