#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kestrin/Kestrin.h"
#include "toolmodel/SctReader.h"
#include "toolmodel/xTOOL.h"

// What the VORN-C and VORN-M classes share: the embedded computation object
// that calibrates their sensors and computes the attitude, the calibration
// from a calibration table file (.sct, sections with the tool's suffix) or
// from the calibration block stored with a recorded job, and the tool's nine
// setup commands.
//
// The object embeds a CKestrin (about 2.8 MB): create it on the heap.
class xVORNGyro : public xTOOL {
public:
    // What differs between the two tools' calibrations.
    struct Variant {
        ToolType type;
        const char* suffix;       // of every section name but "&END"
        int firstAxisParameter;   // calibration parameter held in m_axisAngles[0]
        const char* dateFormat;   // of day, month, year
        bool dateIntoKestrin;     // the block's date number also goes to m_kestrin
        bool readClearsZGyroFlag; // reading a file clears m_reportZGyroOffset first
    };

    static constexpr int kStaticCount = 34;

    // The objects are made afresh for every file opened; their storage is
    // kept for the next one, so a new object does not fault in megabytes of
    // new pages (see xVORNGyro.cpp).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // Decodes a block once per new record (DecodeRecord) and reads its
    // channels from the decoded values; an unknown channel gives 0.
    double GetChannelValue(uint8_t channel, std::span<const uint8_t> block) override;
    uint8_t EncodeCommand(uint8_t command, const std::string& argument, uint8_t* frame) override;
    std::string DecodeReply(std::span<const uint8_t> reply, uint8_t* status) override;

    // Parses a calibration table file the caller opened, closes it, loads the
    // calibration into m_kestrin and builds a new block. A refused file
    // leaves the tool uncalibrated with no block.
    CalibrationResult ReadCalibrationFile(std::FILE* file);
    CalibrationResult ReadCalibrationText(std::string text);
    // Unpacks m_calBlock (stored there by the caller). A refused block leaves
    // the tool uncalibrated; the block stays as the caller stored it.
    // m_reportZGyroOffset keeps the value the last file read gave it.
    CalibrationResult LoadCalibrationBlock();
    void BuildCalibrationBlock();
    // Releases the static coefficients and the five tables, clears version,
    // serial and date text; the block, the axis values and the z-gyro flag stay.
    void FreeCalibration();
    // Frame matrices from the static coefficients into m_kestrin.
    void ApplyStaticMatrices();

    // (year - 2000 for years above 2000) * 10000 + month * 100 + day from
    // "day/month/year"; 0 for an empty text.
    static double DateNumber(const std::string& text);

    std::vector<double> m_calBlock; // VornCalibrationBlock, VORN-C/M form
    int32_t CalBlockLength() const { return int32_t(m_calBlock.size()); }

    CKestrin m_kestrin;
    std::optional<std::array<float, kStaticCount>> m_staticCoefficients;
    int32_t m_serialNumber = 0; // the inertial module's
    // The survey processing then also reports the z-gyro offset.
    bool m_reportZGyroOffset = false;
    std::string m_calibrationDateText;

    // The correction tables; m_kestrin points into them.
    std::vector<CARTyTEMP> m_acelOffsetRows;
    std::vector<CARTyTEMP> m_acelGainRows;
    std::vector<CARTyTEMP> m_gyroOffsetRows;
    std::vector<CARTyTEMP> m_gyroGainRows;
    std::vector<GravParam> m_gyroGravityRows;

protected:
    explicit xVORNGyro(const Variant& variant);
    virtual std::span<double> AxisAngles() = 0;
    // Decodes a whole block into the values GetChannelValue reads; false,
    // with nothing changed, for a block cut short.
    virtual bool DecodeRecord(std::span<const uint8_t> block) = 0;
    virtual std::span<const double> ChannelValues() const = 0;

    // Calibrates the raw readings at the given sensor temperatures and solves
    // the attitude, filling the channels both tools have in the same places:
    // raw gyro and accelerometer (0 to 5), calibrated (6 to 11), and
    // inclination, azimuth, reference angle and tool face in degrees (17 to 20).
    void DecodeAttitudeChannels(const CARTXYZ& gyroRaw, const CARTXYZ& acelRaw,
                                const CARTXYZ& gyroTemperature, const CARTXYZ& acelTemperature,
                                std::span<double> values);

private:
    CalibrationResult ParseCalibration(SctReader& reader);
    CalibrationResult UnpackBlock();
    void SetAxisDefaults();
    void AttachTables();
    // Fresh-object state after a refusal: no tables, identity frames.
    void Uncalibrate();

    const Variant& m_variant;
};
