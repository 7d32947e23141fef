#pragma once

#include <cstdint>

// Module types of a tool string. The value is the row of every per-type table
// and the slot of the tool-string container, so the order is fixed.
enum ToolType : uint8_t {
    TOOL_FENQ = 0,  // gamma-ray module
    TOOL_VORNB = 1, // VORN-B gyro tool
    TOOL_VORNC = 2, // VORN-C gyro tool
    TOOL_JOXL = 3,  // spinner module
    TOOL_HURB = 4,  // pressure, well temperature and casing collar locator module
    TOOL_NIBR = 5,  // capacitance module
    TOOL_DALK = 6,  // memory head and battery module
    TOOL_VORNM = 7, // VORN-M inertial gyro tool
};

inline constexpr int kToolTypeCount = 8;
