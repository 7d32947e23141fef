/*
 * Turns raw VORN-M records into channel values, and packs and unpacks the axis records of the
 * tool's memory. DecodeRecord scales the sensor words, refreshes the temperatures kept from record
 * to record, hands both to DecodeAttitudeChannels for channels 0 to 11 and 17 to 20, and fills the
 * remaining ones itself. One record refreshes only two of the four temperatures, so the result
 * depends on the records decoded before it. The axis functions use none of that state.
 */
#include "toolmodel/xVORNM.h"

#include "platform/Bytes.h"
#include "toolmodel/ModuleConstants.h"
#include <algorithm>

namespace {

using module::ConverterMilliVolts;
using module::DiodeTemperature;
using module::GyroZTemperature;
using module::kConverterMilliVoltsPerCount;

// 16-bit supply counts to volts at the converter.
constexpr double kSupplyVoltsPerCount = 0.0625 / 4096.0 * 3300.0;

constexpr xVORNGyro::Variant kVornM = {TOOL_VORNM, "_VORNM", 1, "%2.0i/%02d/%2.0i", true, true};

} // namespace

xVORNM::xVORNM() : xVORNGyro(kVornM) {}

// The count rises on each call for a bad record, so asking twice about the same record counts it
// twice.
bool xVORNM::IsEmptyRecord(std::span<const uint8_t> block) {
    if (IsWholeBlock(block) && block[10] == 0x1C)
        return false;
    ++m_invalidRecordCount;
    return true;
}

bool xVORNM::DecodeRecord(std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return false;
    // The x and y gyros are mounted reversed.
    const CARTXYZ gyroRaw(-ConverterMilliVolts(block.data() + 11), -ConverterMilliVolts(block.data() + 19),
                          bytes::S24LE(block.data() + 27) * kConverterMilliVoltsPerCount);
    const CARTXYZ acelRaw(ConverterMilliVolts(block.data() + 14), ConverterMilliVolts(block.data() + 22),
                          ConverterMilliVolts(block.data() + 30));

    // The top bit tells which sensor the word belongs to, and the lower 15 bits are the reading:
    // 0x8123 sets the x gyro from 0x123, while 0x0123 sets the y gyro.
    const uint16_t X = bytes::U16LE(block.data() + 33);
    if (X & 0x8000)
        m_gyroXTemperature = DiodeTemperature(X - 32768.0);
    else
        m_gyroYTemperature = DiodeTemperature(X);
    const uint16_t Y = bytes::U16LE(block.data() + 25);
    if (Y & 0x8000)
        m_acelTemperature = DiodeTemperature(Y - 32768.0);
    else
        m_gyroZTemperature = GyroZTemperature(Y);

    // A count of 10000 is 503.54 after kSupplyVoltsPerCount, and 503.54 * 60.7 / 4700 gives 6.50.
    const double battery = bytes::U16LE(block.data() + 0) * kSupplyVoltsPerCount * 60.7 / 4700.0;
    const double headVoltage = bytes::U16LE(block.data() + 2) * kSupplyVoltsPerCount * 60.7 / 4700.0;
    const double electronics = (bytes::U16LE(block.data() + 4) * kSupplyVoltsPerCount - 1375.0) / 22.5;
    const double headCurrent = bytes::U16LE(block.data() + 6) * kSupplyVoltsPerCount * 11.0 / 111.0;
    const double rotor = block[8] + 256 * (block[9] & 0x0F);
    const uint16_t C = bytes::U16LE(block.data() + 17);

    const double TA = m_acelTemperature;
    DecodeAttitudeChannels(gyroRaw, acelRaw,
                           CARTXYZ(m_gyroXTemperature, m_gyroYTemperature, m_gyroZTemperature),
                           CARTXYZ(TA, TA, TA), m_values);
    m_values[12] = m_gyroXTemperature;
    m_values[13] = m_gyroYTemperature;
    m_values[14] = m_gyroZTemperature;
    m_values[15] = m_acelTemperature;
    m_values[16] = electronics;
    m_values[21] = 0.0;
    m_values[22] = 0.0;
    m_values[23] = rotor;
    m_values[24] = double(C);
    m_values[25] = (C & 0x200) ? 0.0 : -1.0;
    m_values[26] = battery;
    m_values[27] = headVoltage;
    m_values[28] = headCurrent;
    return true;
}

EEAxis xVORNM::DecodeAxisRecord(std::span<const uint8_t> raw) const {
    EEAxis axis;
    if (raw.size() < kAxisRecordSize)
        return axis;
    // Erased bytes give 255 + 1000 * 255 = 255255, which is why that number can't serve as an id.
    const int32_t id = raw[0] + 1000 * raw[1];
    if (id == 255255)
        return axis;
    axis.id = id;
    axis.aux = raw[2] + 256 * raw[3];
    axis.ang1 = (raw[4] + 256 * raw[5]) / 100.0;
    axis.ang2 = (raw[6] + 256 * raw[7]) / 100.0;
    axis.AnguloaEje();
    return axis;
}

namespace {
uint16_t ClampWord(double v) {
    // The negated test also catches NaN, which fails every comparison; converting NaN or an
    // oversized double to an integer is undefined.
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return static_cast<uint16_t>(v);
}
} // namespace

std::array<uint8_t, xVORNM::kAxisRecordSize> xVORNM::EncodeAxisRecord(int32_t serial, int64_t day,
                                                                      double angle, double direction) {
    const int32_t s = std::clamp<int32_t>(serial, 0, 255255);
    const uint16_t d = static_cast<uint16_t>(std::clamp<int64_t>(day, 0, 65535));
    const uint16_t a = ClampWord(angle * 100.0);
    const uint16_t r = ClampWord(direction * 100.0);
    return {static_cast<uint8_t>(s % 1000), static_cast<uint8_t>(s / 1000), static_cast<uint8_t>(d & 0xFF),
            static_cast<uint8_t>(d >> 8),   static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(a >> 8),
            static_cast<uint8_t>(r & 0xFF), static_cast<uint8_t>(r >> 8)};
}
