#pragma once
// A VORN-M calibration for the sessions whose module stands at a set
// attitude, and its image in tool memory.
#include "online/VornCalibrationImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A calibration as a VIDU-M carries one: slightly crossed axes, offsets and
// gains that change with temperature, some g-sensitivity.
inline std::string RealisticCalibration() {
    std::string s = "&CALIBRATIONPARAMETERS_VORNM 2.5 777 15/3/2023 400 0 0 0 0\n&STATICCOEFICIENTS_VORNM\n";
    for (int i = 0; i < 15; ++i)
        s += "0 ";
    s += "1 0.002 -0.001 -0.001 1 0.003 0.002 -0.002 1 ";
    s += "1 0.001 0 -0.002 1 0.001 0.001 0 1 0\n";
    s += "&ACCELOFFSETCORRECTION_VORNM 2\n20 3.5 20 -2.5 20 1.5\n60 4.0 60 -2.0 60 1.0\n";
    s += "&ACCELGAINCORRECTION_VORNM 2\n20 0.00100 20 0.00101 20 0.00099\n60 0.00102 60 0.00100 60 0.00098\n";
    s += "&GYROOFFSETCORRECTION_VORNM 2\n20 0.8 -0.6 20 0.4\n60 1.0 -0.5 60 0.3\n";
    s += "&GYROGAINCORRECTION_VORNM 2\n20 100 101 20 99\n60 102 100 60 98\n";
    s += "&GYROGRAVITYCORRECTION_VORNM 2\n20 0.5 -0.3 0.2 0 0.1 0.4 -0.2 0 20 0 0 0 0 0 0\n"
         "60 0.6 -0.2 0.2 0 0.1 0.3 -0.2 0 60 0 0 0 0 0 0\n&END\n";
    return s;
}

inline std::vector<uint8_t> CalibrationImageOf(const std::vector<double>& block) {
    VornCalibrationImage image;
    EXPECT_TRUE(image.SetBlock(block));
    std::vector<uint8_t> bytes;
    for (int p = 0; p < image.PageCount(); ++p)
        bytes.insert(bytes.end(), image.Page(p), image.Page(p) + VornCalibrationImage::kPageBytes);
    return bytes;
}
