#include "toolmodel/PressureConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "ToolTestSupport.h"

namespace {

// A gauge whose polynomial is a constant: the reading before the negative
// correction is c[0] + c[28], whatever the counts.
HurbCalibration ConstantGauge(double p, bool correction) {
    HurbCalibration cal;
    cal.c[0] = p;
    cal.c[25] = 1.0;
    cal.c[27] = correction ? 2000000.0 : 0.0;
    return cal;
}

double Convert(PressureConverter& converter, const HurbCalibration& cal, double pCount = 8388608.0,
               double tCount = 32768.0) {
    double pressure = pCount, temperature = tCount;
    converter.ConvertPressure(pressure, temperature, cal.c.data());
    return pressure;
}

} // namespace

TEST(PressureConverterTest, WorkedGauge) {
    // Form A: U = 131072 * 0.25 / 32768 = 1; V = 1 * (1.5 - 1) * 0.125 = 0.0625.
    HurbCalibration cal;
    cal.c[0] = 10.0;
    cal.c[1] = 1.0;   // + U
    cal.c[4] = 16.0;  // + V * 16
    cal.c[28] = 0.5;  // offset
    cal.c[20] = 20.0; // temperature 20 + 5 U
    cal.c[21] = 5.0;
    cal.c[25] = 0.25;
    cal.c[29] = 0.9; // truncates to 0: form A
    PressureConverter converter;
    double pressure = 12582912.0, temperature = 32768.0; // 1.5 * 2^23
    converter.ConvertPressure(pressure, temperature, cal.c.data());
    EXPECT_DOUBLE_EQ(pressure, 10.0 + 1.0 + 1.0 + 0.5 + 1.01325);
    EXPECT_DOUBLE_EQ(temperature, 25.0);

    // Display unit: factor and offset apply to the pressure only.
    converter.SetDisplayUnit(2.0f, 1.0f);
    pressure = 12582912.0;
    temperature = 32768.0;
    converter.ConvertPressure(pressure, temperature, cal.c.data());
    EXPECT_DOUBLE_EQ(pressure, 13.51325 * 2.0 + 1.0);
    EXPECT_DOUBLE_EQ(temperature, 25.0);

    // Form B: U = 131072 * 0.25 / (0.25 * 32768 + 11000) = 32768 / 19192.
    cal.c[29] = -1.0;
    pressure = 12582912.0;
    temperature = 32768.0;
    converter.SetDisplayUnit(1.0f, 0.0f);
    converter.ConvertPressure(pressure, temperature, cal.c.data());
    const double U = 32768.0 / 19192.0;
    EXPECT_NEAR(temperature, 20.0 + 5.0 * U, 1e-12);
    EXPECT_NEAR(pressure, 10.0 + U + 16.0 * U * 0.5 * 0.125 + 0.5 + 1.01325, 1e-12);
}

TEST(PressureConverterTest, ClampAndAtmosphere) {
    PressureConverter converter;
    EXPECT_DOUBLE_EQ(Convert(converter, ConstantGauge(1500.0, false)), 1301.01325);
    EXPECT_DOUBLE_EQ(Convert(converter, ConstantGauge(-100.0, false)), -68.98675);
    EXPECT_DOUBLE_EQ(Convert(converter, ConstantGauge(0.0, false)), 1.01325);
}

TEST(PressureConverterTest, NegativeReadingsArePulledBackByTheirRunningMean) {
    PressureConverter converter;
    const HurbCalibration negative = ConstantGauge(-0.3, true);
    // Ring at zero: -0.3 is stored in slot 0, the mean is -0.1.
    EXPECT_NEAR(Convert(converter, negative), -0.2 + 1.01325, 1e-12);
    EXPECT_EQ(converter.m_negativePressurePos, 1);
    // A positive reading leaves the ring alone but still moves the slot.
    EXPECT_NEAR(Convert(converter, ConstantGauge(2.0, true)), 3.01325, 1e-12);
    EXPECT_EQ(converter.m_negativePressurePos, 2);
    EXPECT_DOUBLE_EQ(converter.m_negativePressureRing[0], -0.3);
    EXPECT_DOUBLE_EQ(converter.m_negativePressureRing[1], 0.0);
    // -0.6 goes to slot 2, the mean is -0.3; the slot wraps to 0.
    EXPECT_NEAR(Convert(converter, ConstantGauge(-0.6, true)), -0.3 + 1.01325, 1e-12);
    EXPECT_EQ(converter.m_negativePressurePos, 0);

    converter.ClearDownloadScratch();
    EXPECT_EQ(converter.m_negativePressurePos, 0);
    EXPECT_EQ(converter.m_negativePressureRing[0], 0.0);
    EXPECT_EQ(converter.m_negativePressureRing[2], 0.0);

    // The switch is on only above 1,000,000.
    HurbCalibration off = negative;
    off.c[27] = 1000000.0;
    EXPECT_NEAR(Convert(converter, off), -0.3 + 1.01325, 1e-12);
    EXPECT_EQ(converter.m_negativePressurePos, 0);
}

TEST(PressureConverterTest, UnusableCountsGiveMissingValues) {
    // Form A with a temperature count of 0 divides by zero: no clamped 1300
    // or -70 may come out, and the ring must not take an infinite reading.
    HurbCalibration cal = ConstantGauge(-0.3, true);
    cal.c[1] = 1.0;  // + U
    cal.c[21] = 1.0; // temperature + U
    PressureConverter converter;
    double pressure = 8388608.0, temperature = 0.0;
    converter.ConvertPressure(pressure, temperature, cal.c.data());
    EXPECT_TRUE(std::isnan(pressure));
    EXPECT_TRUE(std::isnan(temperature));
    for (double v : converter.m_negativePressureRing)
        EXPECT_TRUE(std::isfinite(v));

    cal.c[1] = -1.0; // -inf before the clamp
    pressure = 8388608.0;
    temperature = 0.0;
    converter.ConvertPressure(pressure, temperature, cal.c.data());
    EXPECT_TRUE(std::isnan(pressure));
    for (double v : converter.m_negativePressureRing)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(PressureConverterTest, CalibrationFromTheRecordedImage) {
    uint8_t image[HurbCalibration::kImageSize];
    for (int i = 0; i < HurbCalibration::kCount; ++i) {
        const double v = i * 1.5 - 7.0;
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int b = 0; b < 8; ++b)
            image[8 * i + b] = uint8_t(bits >> (8 * b)); // low byte first
    }
    const std::optional<HurbCalibration> cal = HurbCalibration::FromBytes(image);
    ASSERT_TRUE(cal);
    for (int i = 0; i < HurbCalibration::kCount; ++i)
        EXPECT_EQ(cal->c[i], i * 1.5 - 7.0);

    // An image cut short gives no calibration (and is not read past its end).
    for (size_t n = 0; n < sizeof image; ++n)
        EXPECT_FALSE(HurbCalibration::FromBytes(ExactCopy(image, n))) << n;
}
