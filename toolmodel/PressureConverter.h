#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The 30 coefficients of one HURB pressure gauge, as delivered in its .cal
// file and kept in the header of every recorded file: 0-19 the pressure
// polynomial (five groups of four), 20-23 the gauge temperature polynomial,
// 25 the temperature-term scale, 27 the negative-reading switch (on above
// 1,000,000), 28 the pressure offset in bar, 29 the temperature-term form.
struct HurbCalibration {
    static constexpr int kCount = 30;
    static constexpr int kImageSize = kCount * 8;

    std::array<double, kCount> c{};

    // From the 240-byte image of a recorded file: 30 IEEE doubles, each low
    // byte first. Nothing for an image cut short.
    static std::optional<HurbCalibration> FromBytes(std::span<const uint8_t> image);
};

// Turns the two raw counts of a HURB gauge into the gauge temperature and the
// pressure in the operator's display unit. The application object owns the
// one converter of the program: the negative-reading ring carries over from
// one conversion to the next until the job download clears it.
class PressureConverter {
public:
    // Factor and offset from bar to the display unit (the application's
    // unit settings).
    void SetDisplayUnit(float factor, float offset);

    // On entry pressure holds the raw 24-bit count and temperature the raw
    // 16-bit count; calibration points at 30 coefficients. On return pressure
    // is in the display unit and temperature in degrees Celsius. A count that
    // the gauge's polynomial cannot turn into a finite value gives NaN (a
    // missing value) rather than a plausible-looking clamp.
    void ConvertPressure(double& pressure, double& temperature, const double* calibration);

    // Before the records of a downloaded job are decoded.
    void ClearDownloadScratch();

    float m_pressureFactor = 1.0f;
    float m_pressureOffset = 0.0f;
    // The last negative readings and the slot the next one goes to.
    double m_negativePressureRing[3] = {0.0, 0.0, 0.0};
    int32_t m_negativePressurePos = 0;
};
