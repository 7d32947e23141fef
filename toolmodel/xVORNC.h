#pragma once

#include "toolmodel/xVORNGyro.h"

// VORN-C three-axis gyro survey tool: 24-byte block, 26 channels. A block
// carries some quantities only every other record (multiplexed by the control
// word); they hold their last values in between, 0 until first sent.
class xVORNC : public xVORNGyro {
public:
    xVORNC();

    const char* ClassName() const override { return "xVORNC"; }

    // Decodes a whole block into m_values; false, with nothing changed, for
    // a block cut short.
    bool DecodeRecord(std::span<const uint8_t> block) override;

    std::array<double, 26> m_values{};
    // Calibration parameters 0 to 4 of the calibration file.
    std::array<double, 5> m_axisAngles{};

    // Multiplexed values of the last records.
    double m_gyroXyCount = 0.0;
    double m_gyroZCount = 0.0;
    double m_acelTemperature1 = 0.0;
    double m_acelTemperature2 = 0.0;
    double m_rotorPosition = 0.0;
    double m_motionCode = 0.0;

protected:
    std::span<double> AxisAngles() override { return m_axisAngles; }
    std::span<const double> ChannelValues() const override { return m_values; }
};
