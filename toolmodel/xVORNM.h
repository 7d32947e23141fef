#pragma once

#include "toolmodel/xVORNGyro.h"

// VORN-M inertial gyro tool: 35-byte block, 29 channels, with the tool's own
// supply measurements. The gyro and accelerometer temperatures come in two
// multiplexed words and hold their last values in between, 0 until first sent.
class xVORNM : public xVORNGyro {
public:
    xVORNM();

    // A valid record carries 0x1C in byte 10; any other, or a block cut
    // short, is counted invalid.
    bool IsEmptyRecord(std::span<const uint8_t> block) override;
    const char* ClassName() const override { return "xVORNM"; }

    // Decodes a whole block into m_values; false, with nothing changed, for
    // a block cut short.
    bool DecodeRecord(std::span<const uint8_t> block) override;
    static constexpr size_t kAxisRecordSize = 8;
    // One axis record of the tool's memory (its first kAxisRecordSize bytes);
    // erased memory (FF FF ...) and a record cut short give the default axis,
    // which names no axis.
    EEAxis DecodeAxisRecord(std::span<const uint8_t> raw) const;
    // The tool's axis record: serial mod 1000 and / 1000, the day count and
    // angle and direction in hundredths truncated toward zero, 16-bit words
    // low byte first. Values outside a word (or NaN) are held at its ends so
    // that a bad number never wraps into a plausible one.
    static std::array<uint8_t, kAxisRecordSize> EncodeAxisRecord(int32_t serial, int64_t day, double angle,
                                                                 double direction);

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
