#pragma once

#include "kestrin/Kestrin.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

// What the roll-test report shows of one measured position.
struct RollTestStation {
    double start = 0.0; // s from the log start
    double end = 0.0;
    double gyroX = 0.0; // calibrated, deg/h
    double gyroY = 0.0;
    double inclination = 0.0; // from the accelerometers, degrees
    double toolFace = 0.0;    // high-side tool face, degrees
};

// The report's header values.
struct RollTestHeader {
    bool vornM = true;
    float latitude = 0.0f; // degrees, south negative
    std::string calibrationDate;
    int imuSerial = 0;
    double calibrationVersion = 0.0;
    std::string logPath;
    double firstTime = 0.0; // s, the log's first and last samples
    double lastTime = 0.0;
    std::array<uint8_t, 6> logStartBytes{}; // hour, minute, second, day, month, year - 2000
};

// The calibration at the test temperature: gyro offsets and gains of x and
// y, and the g-sensitivity coefficients the cross terms are checked against.
struct RollTestCalibration {
    double offsetX = 0.0, offsetY = 0.0;
    double gainX = 0.0, gainY = 0.0;
    double g0 = 0.0, g1 = 0.0, g4 = 0.0, g5 = 0.0;
};

// Everything the roll-test report shows, gathered from the survey before the
// file is opened: the eight positions in the order they were measured.
struct RollTestReportData {
    RollTestHeader header;
    ROLLTESTres result;
    std::array<RollTestStation, 8> stations{};
    RollTestCalibration cal;
};

// The roll-test report as text in the Windows-1252 code page (the degree
// sign is the byte 0xB0), lines ending in "\n". stations are in the order
// they were measured; the blocks follow the result's roll order, and a roll
// position no station filled gets no block.
std::string FormatRollTestReport(const RollTestHeader& header, const ROLLTESTres& result,
                                 std::span<const RollTestStation> stations, const RollTestCalibration& cal);
std::string FormatRollTestReport(const RollTestReportData& data);

// The verdict of a figure: "PASS    " up to the first limit, the fair text
// up to the second, "NOT PASS" above.
std::string RollTestVerdict(double figure, double first, double second, const char* fair = "FAIR    ");
