#include "toolmodel/xVORNC.h"

#include <cmath>

#include "platform/Bytes.h"

namespace {

constexpr double kMilliVoltsPerCount = 0.0002980232238769531; // 5000 / 2^24
constexpr double kRadToDeg = 180.0 / 3.1415926535898;

constexpr xVORNGyro::Variant kVornC = {TOOL_VORNC, "_VORNC", 0, "%2.0i/%2.0i/%4.0i", false, false};

} // namespace

xVORNC::xVORNC() : xVORNGyro(kVornC) {}

double xVORNC::GetChannelValue(uint8_t channel, const uint8_t* block) {
    if (m_newRecord) {
        DecodeRecord(block);
        m_newRecord = false;
    }
    return channel < m_values.size() ? m_values[channel] : 0.0;
}

void xVORNC::DecodeRecord(const uint8_t* block) {
    const auto offsetBinary = [&](int at) {
        return bytes::OffsetBinary24(bytes::U24LE(block + at)) * kMilliVoltsPerCount;
    };
    const CARTXYZ gyroRaw(offsetBinary(0), offsetBinary(8), bytes::S24LE(block + 16) * kMilliVoltsPerCount);
    const CARTXYZ acelRaw(offsetBinary(3), offsetBinary(11), offsetBinary(19));

    const uint16_t C = bytes::U16LE(block + 6);
    const double acelTemperature = (bytes::U16LE(block + 22) / 65536.0 - 0.5) * 5000.0;
    if (C & 1) {
        m_gyroXyCount = bytes::U16LE(block + 14);
        m_acelTemperature1 = acelTemperature;
    } else {
        m_gyroZCount = bytes::U16LE(block + 14);
        m_acelTemperature2 = acelTemperature;
    }
    // Resistance of the xy gyros' sensor, in the tool's integer arithmetic.
    const uint32_t A = uint32_t(m_gyroXyCount);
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
        m_motionCode = C & 6;
        if (C & 1)
            m_rotorPosition = (C >> 6) & 0x3FF;
    }

    const CARTXYZ a = m_kestrin.CalibrarAcel(acelRaw, CARTXYZ(TAX, TAY, TAZ));
    const CARTXYZ g = m_kestrin.CalibrarGyroSen(gyroRaw, a, CARTXYZ(TGXY, TGXY, TGZ));
    const POS_PARAM p = m_kestrin.CalcularParamRT(a, g);

    m_values = {gyroRaw.x,
                gyroRaw.y,
                gyroRaw.z,
                acelRaw.x,
                acelRaw.y,
                acelRaw.z,
                g.x,
                g.y,
                g.z,
                a.x,
                a.y,
                a.z,
                TGXY,
                TGZ,
                TAX,
                TAY,
                TAZ,
                p.inclination * kRadToDeg,
                p.azimuth * kRadToDeg,
                p.refAngle * kRadToDeg,
                p.toolFace * kRadToDeg,
                0.0,
                0.0,
                m_rotorPosition,
                double(C),
                m_motionCode * 0.5 - 1.0};
}
