/*
 * Evaluates a gauge's calibration polynomials on a raw count pair, overwriting both counts in
 * place. The result depends on call order, because negative readings leave a trace in a three-slot
 * ring that ClearDownloadScratch empties.
 */
#include "toolmodel/PressureConverter.h"

#include <cmath>
#include <cstring>

#include "platform/Bytes.h"

std::optional<HurbCalibration> HurbCalibration::FromBytes(std::span<const uint8_t> image) {
    if (image.size() < size_t(kImageSize))
        return std::nullopt;
    HurbCalibration cal;
    for (int i = 0; i < kCount; ++i) {
        // Shifts build the number independently of the host's byte order; memcpy then reinterprets
        // its bits as a double.
        const uint64_t bits = uint64_t(bytes::U32LE(image.data() + 8 * i)) |
                              (uint64_t(bytes::U32LE(image.data() + 8 * i + 4)) << 32);
        std::memcpy(&cal.c[i], &bits, sizeof bits);
    }
    return cal;
}

void PressureConverter::SetDisplayUnit(float factor, float offset) {
    m_pressureFactor = factor;
    m_pressureOffset = offset;
}

void PressureConverter::ClearDownloadScratch() {
    m_negativePressureRing[0] = m_negativePressureRing[1] = m_negativePressureRing[2] = 0.0;
    m_negativePressurePos = 0;
}

void PressureConverter::ConvertPressure(double& pressure, double& temperature, const double* c) {
    const double P = pressure;
    const double T = temperature;

    const bool formA = std::trunc(c[29]) == 0.0;
    const double U = formA ? 131072.0 * c[25] / T : 131072.0 * c[25] / (0.25 * T + 11000.0);
    // Count 8388608 (2^23) gives V = 0, leaving only the first coefficient group and c[28] in p.
    const double V = U * (P * 1.1920928955078125e-07 - 1.0) * 0.125;

    double p = 0.0;
    double Vk = 1.0;
    for (int k = 0; k < 5; ++k) {
        p += Vk * (c[4 * k] + c[4 * k + 1] * U + c[4 * k + 2] * U * U + c[4 * k + 3] * U * U * U);
        Vk *= V;
    }
    p += c[28];
    // Taken before the clamp, which would turn an infinite p into a plausible 1300.
    const bool finite = std::isfinite(p);

    // Small negative readings are drift of the gauge at surface: they are
    // pulled back by the mean of the last three.
    if (c[27] > 1000000.0) {
        // A reading that is not a number must not poison the ring.
        if (finite && p < 0.0)
            m_negativePressureRing[m_negativePressurePos] = p;
        // The slot advances on positive readings too, so an old negative stays until another lands
        // on it. The mean includes the current reading: with an empty ring, -3 has mean -1 and
        // becomes -2.
        m_negativePressurePos = (m_negativePressurePos + 1) % 3;
        const double mean =
            (m_negativePressureRing[0] + m_negativePressureRing[1] + m_negativePressureRing[2]) / 3.0;
        if (p < 0.0)
            p -= mean;
    }

    if (p > 1300.0)
        p = 1300.0;
    else if (p < -70.0)
        p = -70.0;
    p += 1.01325;

    pressure = finite ? p * m_pressureFactor + m_pressureOffset : std::nan("");
    const double t = c[20] + c[21] * U + c[22] * U * U + c[23] * U * U * U;
    temperature = std::isfinite(t) ? t : std::nan("");
}
