#pragma once

#include "toolmodel/xVORNGyro.h"

// VORN-M inertial gyro tool: 35-byte block, 29 channels, with the tool's own
// supply measurements. The gyro and accelerometer temperatures come in two
// multiplexed words and hold their last values in between, 0 until first sent.
class xVORNM : public xVORNGyro {
public:
    xVORNM();

    // A valid record carries 0x1C in byte 10; any other is counted invalid.
    bool IsEmptyRecord(const uint8_t* block) override;
    const char* ClassName() const override { return "xVORNM"; }

    // Decodes a whole block into m_values.
    void DecodeRecord(const uint8_t* block) override;
    // One 8-byte axis record of the tool's memory; erased memory (FF FF ...)
    // gives the default axis.
    EEAxis DecodeAxisRecord(const uint8_t raw[8]) const;

    // Records found invalid since the caller last set it to 0.
    int32_t m_invalidRecordCount = 0;
    std::array<double, 29> m_values{};
    // Calibration parameters 1 to 4 of the calibration file.
    std::array<double, 4> m_axisAngles{};

    // Multiplexed temperatures of the last records.
    double m_gyroXTemperature = 0.0;
    double m_gyroYTemperature = 0.0;
    double m_gyroZTemperature = 0.0;
    double m_acelTemperature = 0.0;

protected:
    std::span<double> AxisAngles() override { return m_axisAngles; }
    std::span<const double> ChannelValues() const override { return m_values; }
};
