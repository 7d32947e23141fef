#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "toolmodel/xVORNGyro.h"

// How a VORN calibration file is laid out: the values of its parameters
// section, the suffix of its section names, its number of static
// coefficients and the widths of its five correction tables (accelerometer
// offset and gain, gyro offset and gain, gyro gravity).
struct CalibrationLayout {
    std::string parameters;
    std::string suffix;
    int staticCount;
    std::array<int, 5> widths;
    int rowStep; // between the first values of consecutive rows
};

// A calibration file with distinct values everywhere (the last gravity
// coefficient included), for round trips.
inline std::string DistinctCalibrationFile(const CalibrationLayout& layout, int rows) {
    const std::string& suffix = layout.suffix;
    std::string s = "&CALIBRATIONPARAMETERS" + suffix + " " + layout.parameters + "\n";
    s += "&STATICCOEFICIENTS" + suffix + "\n";
    for (int i = 0; i < layout.staticCount; ++i)
        s += std::to_string(i * 0.25 + 0.125) + " ";
    const auto table = [&](const char* name, int width, double base) {
        s += std::string("\n") + name + suffix + " " + std::to_string(rows) + "\n";
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < width; ++c)
                s += std::to_string(base + r * layout.rowStep + c + 0.5) + " ";
    };
    table("&ACCELOFFSETCORRECTION", layout.widths[0], 100);
    table("&ACCELGAINCORRECTION", layout.widths[1], 200);
    table("&GYROOFFSETCORRECTION", layout.widths[2], 300);
    table("&GYROGAINCORRECTION", layout.widths[3], 400);
    table("&GYROGRAVITYCORRECTION", layout.widths[4], 500);
    return s + "\n&END\n";
}

// The same for a VORN-C or VORN-M, whose gravity rows are sixteen wide.
inline std::string DistinctGyroFile(const std::string& suffix, int rows) {
    return DistinctCalibrationFile(
        {"2.5 777 15/3/2023 400 31.5 32.5 91.5 92.5", suffix, 34, {6, 6, 5, 5, 16}, 20}, rows);
}

// Every table value as the computation object sees it.
inline std::vector<double> GyroTables(const xVORNGyro& t) {
    const CKestrin& k = t.m_kestrin;
    std::vector<double> v;
    const auto cart = [&v](const CARTyTEMP* rows, int n) {
        v.push_back(n);
        for (int i = 0; i < n; ++i)
            v.insert(v.end(), {rows[i].value.x, rows[i].value.y, rows[i].value.z, rows[i].temperature.x,
                               rows[i].temperature.y, rows[i].temperature.z});
    };
    cart(k.m_acelOffsetTable, k.m_acelOffsetCount);
    cart(k.m_acelGainTable, k.m_acelGainCount);
    cart(k.m_gyroOffsetTable, k.m_gyroOffsetCount);
    cart(k.m_gyroGainTable, k.m_gyroGainCount);
    v.push_back(k.m_gyroGravityCount);
    for (int i = 0; i < k.m_gyroGravityCount; ++i) {
        const GravParam& g = k.m_gyroGravityTable[i];
        v.insert(v.end(), g.coef, g.coef + 14);
        v.insert(v.end(), {g.temperature.x, g.temperature.y, g.temperature.z});
    }
    return v;
}

inline void ExpectUncalibrated(const xVORNGyro& t) {
    const CKestrin& k = t.m_kestrin;
    EXPECT_FALSE(t.m_staticCoefficients.has_value());
    EXPECT_EQ(k.m_acelOffsetTable, nullptr);
    EXPECT_EQ(k.m_acelGainTable, nullptr);
    EXPECT_EQ(k.m_gyroOffsetTable, nullptr);
    EXPECT_EQ(k.m_gyroGainTable, nullptr);
    EXPECT_EQ(k.m_gyroGravityTable, nullptr);
    EXPECT_EQ(k.m_acelOffsetCount + k.m_acelGainCount + k.m_gyroOffsetCount + k.m_gyroGainCount +
                  k.m_gyroGravityCount,
              0);
    EXPECT_EQ(k.m_calibrationVersion, 0.0);
    EXPECT_EQ(t.m_serialNumber, 0);
    EXPECT_TRUE(t.m_calibrationDateText.empty());
    EXPECT_EQ(k.m_gyroToMech.m00, 1.0);
    EXPECT_EQ(k.m_gyroToMech.m01, 0.0);
    EXPECT_EQ(k.m_acelToMech.m22, 1.0);
}

// Malformed files of either tool (suffix) and what each must be refused for.
struct MalformedGyroFile {
    std::string text;
    CalibrationError error;
};

inline std::vector<MalformedGyroFile> MalformedGyroFiles(const std::string& s) {
    const std::string params = "&CALIBRATIONPARAMETERS" + s + " 3.0 12 1/1/2020 ";
    return {
        {"", CalibrationError::NoParameters},
        {"&STATICCOEFICIENTS" + s + " 1 &END", CalibrationError::NoParameters},
        {"&END " + params + "&END", CalibrationError::NoParameters}, // &END comes first
        {params + "&ACCELOFFSETCORRECTION" + s + " -1 &END", CalibrationError::BadRowCount},
        {params + "&ACCELGAINCORRECTION" + s + " 1001 &END", CalibrationError::BadRowCount},
        {params + "&GYROGAINCORRECTION" + s + " 2 1 2 3 4 5 &END", CalibrationError::BadRowCount},
        {params + "&GYROGRAVITYCORRECTION" + s + " 2 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 &END",
         CalibrationError::BadRowCount},
        {params + "&GYROOFFSETCORRECTION" + s + " 1 1 2 three 4 5 &END", CalibrationError::BadNumber},
        {params + "&STATICCOEFICIENTS" + s + " 0x1p3 &END", CalibrationError::BadNumber},
        {params + "&ACCELOFFSETCORRECTION" + s + " 1 1 2 3 -inf 5 6 &END", CalibrationError::BadNumber},
        {"&CALIBRATIONPARAMETERS" + s + " NaN 12 1/1/2020 &END", CalibrationError::BadNumber},
        {"&CALIBRATIONPARAMETERS" + s + " 3.0 12 1/1/2020 30 Infinity &END", CalibrationError::BadNumber},
        {params + "&STATICCOEFICIENTS" + s + " 1 2 3", CalibrationError::MissingEnd},
        {params + "&GYROOFFSETCORRECTION" + s + " 0", CalibrationError::MissingEnd},
        {params + "&GYROOFFSETCORRECTION" + s + " 0 " + std::string(5000, 'x'), CalibrationError::MissingEnd},
        {"&CALIBRATIONPARAMETERS" + s + " 3.0", CalibrationError::MissingEnd},
        // A date the stored block could not hold.
        {"&CALIBRATIONPARAMETERS" + s + " 3.0 12 1/1/99999999 &END", CalibrationError::BadNumber},
    };
}
