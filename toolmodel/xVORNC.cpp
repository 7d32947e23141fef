/*
 * Decodes a VORN-C record into its 26 channel values, adding multiplexed temperatures and rotor
 * data to what the shared gyro code computes. The multiplexed members outlive a call, so records
 * have to be decoded in recorded order. The base class calls DecodeRecord when a channel is
 * requested while m_newRecord is raised.
 */
#include "toolmodel/xVORNC.h"

#include <cmath>

#include "platform/Bytes.h"
#include "toolmodel/ModuleConstants.h"

namespace {

using module::ConverterMilliVolts;
using module::kConverterMilliVoltsPerCount;

constexpr xVORNGyro::Variant kVornC = {TOOL_VORNC, "_VORNC", 0, "%2.0i/%2.0i/%4.0i", false, false};

} // namespace

xVORNC::xVORNC() : xVORNGyro(kVornC) {}

bool xVORNC::DecodeRecord(std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return false;
    const CARTXYZ gyroRaw(ConverterMilliVolts(block.data()), ConverterMilliVolts(block.data() + 8),
                          bytes::S24LE(block.data() + 16) * kConverterMilliVoltsPerCount);
    const CARTXYZ acelRaw(ConverterMilliVolts(block.data() + 3), ConverterMilliVolts(block.data() + 11),
                          ConverterMilliVolts(block.data() + 19));

    const uint16_t C = bytes::U16LE(block.data() + 6);
    const double acelTemperature = (bytes::U16LE(block.data() + 22) / 65536.0 - 0.5) * 5000.0;
    // Bit 0 tells which half of the multiplexed quantities this record carries; the other half
    // keeps its last value.
    if (C & 1) {
        m_gyroXyCount = bytes::U16LE(block.data() + 14);
        m_acelTemperature1 = acelTemperature;
    } else {
        m_gyroZCount = bytes::U16LE(block.data() + 14);
        m_acelTemperature2 = acelTemperature;
    }
    // Resistance of the xy gyros' sensor, in the tool's integer arithmetic.
    const uint32_t A = uint32_t(m_gyroXyCount);
    // A = 32768 gives 655360000 / 98304 = 6666, fraction dropped. A is at most 65535, so the
    // product fits 32 bits and the divisor stays above zero.
    const uint32_t r = A * 20000u / (131072u - A);

    double TGXY = r, TGZ = 0.0, TAX = 0.0, TAY = 0.0, TAZ = 0.0;
    if (m_staticCoefficients) {
        const auto& F = *m_staticCoefficients;
        TGXY = F[5] * std::log(double(r) + F[6]) + F[7];
        TGZ = std::trunc(m_gyroZCount) / 65536.0 * F[3] - F[4];
        TAX = m_acelTemperature1 * F[10] - F[9];
        TAY = m_acelTemperature2 * F[12] - F[11];
        TAZ = m_acelTemperature2 * F[14] - F[13];
    }

    // Bit 3: rotor position and motion code are not valid in this record.
    if (!(C & 8)) {
        // Bits 1 and 2 are kept in place, so the code is 0, 2, 4 or 6 and channel 25 reads -1, 0,
        // 1 or 2.
        m_motionCode = C & 6;
        if (C & 1)
            m_rotorPosition = (C >> 6) & 0x3FF;
    }

    DecodeAttitudeChannels(gyroRaw, acelRaw, CARTXYZ(TGXY, TGXY, TGZ), CARTXYZ(TAX, TAY, TAZ), m_values);
    m_values[12] = TGXY;
    m_values[13] = TGZ;
    m_values[14] = TAX;
    m_values[15] = TAY;
    m_values[16] = TAZ;
    m_values[21] = 0.0;
    m_values[22] = 0.0;
    m_values[23] = m_rotorPosition;
    m_values[24] = double(C);
    m_values[25] = m_motionCode * 0.5 - 1.0;
    return true;
}
