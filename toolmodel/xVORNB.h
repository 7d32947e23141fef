#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "toolmodel/SctReader.h"
#include "toolmodel/xTOOL.h"

// VORN-B two-axis gyro survey module: 24-byte block, 17 channels. Unlike the
// three-axis tools it carries its own correction tables and attitude solution.
//
// The calibration comes from a calibration table file (.sct, section names
// without suffix) or from the calibration block stored with a recorded job;
// reading a file also builds that block.
class xVORNB : public xTOOL {
public:
    static constexpr int kStaticCount = 32;

    // Rows of the correction tables, values in single precision as stored.
    struct AcelRow {
        float valueX, temperatureX, valueY, temperatureY;
    };
    struct GyroRow {
        float valueX, valueY, temperature;
    };
    struct GravityRow {
        std::array<float, 6> coef; // a0, a1, a2 (x gyro), b0, b1, b2 (y gyro)
        float temperature;
    };
    // Look-up results.
    struct AcelValue {
        double x, temperatureX, y, temperatureY;
    };
    struct GyroValue {
        double x, y;
    };

    xVORNB();

    double GetChannelValue(uint8_t channel, std::span<const uint8_t> block) override;
    const char* ClassName() const override { return "xVORNB"; }

    // Parses a calibration table file the caller opened, closes it and builds
    // a new block. A refused file leaves the tool uncalibrated with no block.
    CalibrationResult ReadCalibrationFile(std::FILE* file);
    CalibrationResult ReadCalibrationText(std::string text);
    // Unpacks m_calBlock (stored there by the caller). A refused block leaves
    // the tool uncalibrated; the block stays as the caller stored it.
    CalibrationResult LoadCalibrationBlock();
    void BuildCalibrationBlock();
    // Releases the static coefficients and tables, clears version, serial and
    // date; the block, the axis values and the latitude stay.
    void FreeCalibration();

    // Piecewise linear in temperature, held at the end rows; an absent table
    // gives 0.
    AcelValue AcelOffsetAt(double tx, double ty) const;
    AcelValue AcelGainAt(double tx, double ty) const;
    GyroValue GyroOffsetAt(double t) const;
    GyroValue GyroGainAt(double t) const;
    std::array<double, 6> GyroGravityAt(double t) const;

    // Day + 100 * month + 10000 * year from "dd/mm/yyyy" (day and month are
    // read as two characters each); 0 for an empty text.
    static double DateNumber(const std::string& text);

    std::vector<double> m_calBlock; // VornCalibrationBlock, VORN-B form
    int32_t CalBlockLength() const { return int32_t(m_calBlock.size()); }

    std::optional<std::array<float, kStaticCount>> m_staticCoefficients;
    std::vector<AcelRow> m_acelOffsetTable;
    std::vector<AcelRow> m_acelGainTable;
    std::vector<GyroRow> m_gyroOffsetTable;
    std::vector<GyroRow> m_gyroGainTable;
    std::vector<GravityRow> m_gyroGravityTable;
    double m_calibrationVersion = 0.0;
    int32_t m_serialNumber = 0;
    std::string m_calibrationDateText;
    // Given with the calibration and carried in the block; not used here.
    std::array<double, 5> m_axisAngles{};
    // Well latitude, degrees north; set by callers before decoding.
    float m_latitude = -31.416666f;

private:
    CalibrationResult ParseCalibration(SctReader& reader);
    CalibrationResult UnpackBlock();
    void Uncalibrate();
};
