#include "toolmodel/ParameterTable.h"

// Rows keep their numbers for good: a parameter's row is its index in the
// application's records, and its stored value is found by category and name.

constinit const std::array<ParameterRow, kProgramParameterRows> g_programParameters =
    std::to_array<ParameterRow>({
        {"Units", "System Units", "66642", ""},                                 // 0
        {"UserMode", "", "0", ""},                                              // 1
        {"Plot Text Scale", "", "100", "%"},                                    // 2
        {"Left Curve Thickness", "", "1", ""},                                  // 3
        {"Right Curve Thickness", "", "1", ""},                                 // 4
        {"FixedStep", "Merger Step Value", "4", ""},                            // 5
        {"COM Port", "Legacy Mode", "1", ""},                                   // 6
        {"Depth File Type", "", "0", ""},                                       // 7
        {"Output Decimals", "", "2", ""},                                       // 8
        {"Column Spaces", "", "8", ""},                                         // 9
        {"Separator", "", "2", ""},                                             // 10
        {"Vorn Configuration", "", "270", ""},                                  // 11
        {"Latitude", "", "0.0", "degrees"},                                     // 12
        {"Minimun Interval Time", "", "10", "sec"},                             // 13
        {"Maximun Noise Allowed", "", "20", "deg/hr"},                          // 14
        {"Acel Minimun Interval Time", "", "10", "sec"},                        // 15
        {"Acel Maximun Noise Allowed", "", "1.5", "mG"},                        // 16
        {"FindStation Mode", "", "1", ""},                                      // 17
        {"Density Filter", "", "1000", ""},                                     // 18
        {"Density Channel ON", "", "0", ""},                                    // 19
        {"AcelFilter", "", "45", "Samples"},                                    // 20
        {"AcelCorr", "", "300", "Samples"},                                     // 21
        {"AcelThres", "", "0.2", "degrees"},                                    // 22
        {"AcelIgnoreTime", "", "3", "sec"},                                     // 23
        {"RotorIgnoreTime", "", "5", "sec"},                                    // 24
        {"Gyro Step Min Correction", "", "0.05", "degrees"},                    // 25
        {"Acel Step Min Correction", "", "0.02", "degrees"},                    // 26
        {"KO Angle", "Kick Off Angle - 0/180 degrees Scale", "0.6", "degrees"}, // 27
        {"NS Angle", "NS Threshold - 0/180 degrees Scale", "60", "degrees"},    // 28
        {"Acel Min Move Time", "", "15.0", "sec"},                              // 29
        {"Online Station Time", "", "60.0", "sec"},                             // 30
        {"Mule Shoe Date", "", "01/01/2022", ""},                               // 31
        {"Mule Shoe Angle", "", "0.00", "degrees"},                             // 32
        {"Mule Shoe SN", "", "0", ""},                                          // 33
        {"AcelCorr NT", "AcelCorr Noise Threshold", "100.0", "mG"},             // 34
        {"Longitude", "", "0.0", "degrees"},                                    // 35
        {"", "", "", ""},
        {"", "", "", ""},
        {"", "", "", ""},
        {"", "", "", ""},
    });

constinit const std::array<int32_t, kProgramParameterRows> g_parameterCategoryIndex = std::to_array<int32_t>({
    CATEGORY_GENERAL, // 0 "Units"
    CATEGORY_GENERAL, // 1 "UserMode"
    CATEGORY_PLOT,    // 2 "Plot Text Scale"
    CATEGORY_PLOT,    // 3 "Left Curve Thickness"
    CATEGORY_PLOT,    // 4 "Right Curve Thickness"
    CATEGORY_MERGER,  // 5 "FixedStep"
    CATEGORY_GENERAL, // 6 "COM Port"
    CATEGORY_GENERAL, // 7 "Depth File Type"
    CATEGORY_GENERAL, // 8 "Output Decimals"
    CATEGORY_GENERAL, // 9 "Column Spaces"
    CATEGORY_GENERAL, // 10 "Separator"
    CATEGORY_VORN,    // 11 "Vorn Configuration"
    CATEGORY_VORN,    // 12 "Latitude"
    CATEGORY_VORN,    // 13 "Minimun Interval Time"
    CATEGORY_VORN,    // 14 "Maximun Noise Allowed"
    CATEGORY_VORN,    // 15 "Acel Minimun Interval Time"
    CATEGORY_VORN,    // 16 "Acel Maximun Noise Allowed"
    CATEGORY_VORN,    // 17 "FindStation Mode"
    CATEGORY_MERGER,  // 18 "Density Filter"
    CATEGORY_MERGER,  // 19 "Density Channel ON"
    CATEGORY_VORN,    // 20 "AcelFilter"
    CATEGORY_VORN,    // 21 "AcelCorr"
    CATEGORY_VORN,    // 22 "AcelThres"
    CATEGORY_VORN,    // 23 "AcelIgnoreTime"
    CATEGORY_VORN,    // 24 "RotorIgnoreTime"
    CATEGORY_VORN,    // 25 "Gyro Step Min Correction"
    CATEGORY_VORN,    // 26 "Acel Step Min Correction"
    CATEGORY_VORN,    // 27 "KO Angle"
    CATEGORY_VORN,    // 28 "NS Angle"
    CATEGORY_VORN,    // 29 "Acel Min Move Time"
    CATEGORY_VORN,    // 30 "Online Station Time"
    CATEGORY_VORN,    // 31 "Mule Shoe Date"
    CATEGORY_VORN,    // 32 "Mule Shoe Angle"
    CATEGORY_VORN,    // 33 "Mule Shoe SN"
    CATEGORY_VORN,    // 34 "AcelCorr NT"
    CATEGORY_VORN,    // 35 "Longitude"
    CATEGORY_GENERAL, CATEGORY_GENERAL, CATEGORY_GENERAL, CATEGORY_GENERAL,
});

constinit const std::array<int32_t, kProgramParameterRows> g_parameterValueTypes = std::to_array<int32_t>({
    PARAMETER_INTEGER, // 0 "Units"
    PARAMETER_INTEGER, // 1 "UserMode"
    PARAMETER_INTEGER, // 2 "Plot Text Scale"
    PARAMETER_INTEGER, // 3 "Left Curve Thickness"
    PARAMETER_INTEGER, // 4 "Right Curve Thickness"
    PARAMETER_INTEGER, // 5 "FixedStep"
    PARAMETER_INTEGER, // 6 "COM Port"
    PARAMETER_INTEGER, // 7 "Depth File Type"
    PARAMETER_INTEGER, // 8 "Output Decimals"
    PARAMETER_INTEGER, // 9 "Column Spaces"
    PARAMETER_INTEGER, // 10 "Separator"
    PARAMETER_INTEGER, // 11 "Vorn Configuration"
    PARAMETER_REAL,    // 12 "Latitude"
    PARAMETER_REAL,    // 13 "Minimun Interval Time"
    PARAMETER_REAL,    // 14 "Maximun Noise Allowed"
    PARAMETER_REAL,    // 15 "Acel Minimun Interval Time"
    PARAMETER_REAL,    // 16 "Acel Maximun Noise Allowed"
    PARAMETER_INTEGER, // 17 "FindStation Mode"
    PARAMETER_INTEGER, // 18 "Density Filter"
    PARAMETER_INTEGER, // 19 "Density Channel ON"
    PARAMETER_INTEGER, // 20 "AcelFilter"
    PARAMETER_INTEGER, // 21 "AcelCorr"
    PARAMETER_REAL,    // 22 "AcelThres"
    PARAMETER_REAL,    // 23 "AcelIgnoreTime"
    PARAMETER_REAL,    // 24 "RotorIgnoreTime"
    PARAMETER_REAL,    // 25 "Gyro Step Min Correction"
    PARAMETER_REAL,    // 26 "Acel Step Min Correction"
    PARAMETER_REAL,    // 27 "KO Angle"
    PARAMETER_REAL,    // 28 "NS Angle"
    PARAMETER_REAL,    // 29 "Acel Min Move Time"
    PARAMETER_REAL,    // 30 "Online Station Time"
    PARAMETER_TEXT,    // 31 "Mule Shoe Date"
    PARAMETER_REAL,    // 32 "Mule Shoe Angle"
    PARAMETER_INTEGER, // 33 "Mule Shoe SN"
    PARAMETER_REAL,    // 34 "AcelCorr NT"
    PARAMETER_REAL,    // 35 "Longitude"
    PARAMETER_INTEGER, PARAMETER_INTEGER, PARAMETER_INTEGER, PARAMETER_INTEGER,
});

constinit const std::array<const char*, kProgramParameterRows> g_parameterFormats =
    std::to_array<const char*>({
        "",      // 0 "Units"
        "",      // 1 "UserMode"
        "",      // 2 "Plot Text Scale"
        "",      // 3 "Left Curve Thickness"
        "",      // 4 "Right Curve Thickness"
        "",      // 5 "FixedStep"
        "",      // 6 "COM Port"
        "",      // 7 "Depth File Type"
        "",      // 8 "Output Decimals"
        "",      // 9 "Column Spaces"
        "",      // 10 "Separator"
        "",      // 11 "Vorn Configuration"
        "%0.4f", // 12 "Latitude"
        "%0.1f", // 13 "Minimun Interval Time"
        "%0.1f", // 14 "Maximun Noise Allowed"
        "%0.1f", // 15 "Acel Minimun Interval Time"
        "%0.2f", // 16 "Acel Maximun Noise Allowed"
        "",      // 17 "FindStation Mode"
        "",      // 18 "Density Filter"
        "",      // 19 "Density Channel ON"
        "",      // 20 "AcelFilter"
        "",      // 21 "AcelCorr"
        "%0.2f", // 22 "AcelThres"
        "%0.1f", // 23 "AcelIgnoreTime"
        "%0.1f", // 24 "RotorIgnoreTime"
        "%0.2f", // 25 "Gyro Step Min Correction"
        "%0.2f", // 26 "Acel Step Min Correction"
        "%0.2f", // 27 "KO Angle"
        "%0.2f", // 28 "NS Angle"
        "%0.1f", // 29 "Acel Min Move Time"
        "%0.1f", // 30 "Online Station Time"
        "",      // 31 "Mule Shoe Date"
        "%0.2f", // 32 "Mule Shoe Angle"
        "",      // 33 "Mule Shoe SN"
        "%0.1f", // 34 "AcelCorr NT"
        "%0.4f", // 35 "Longitude"
        "",      "", "", "",
    });

constinit const std::array<const char*, kParameterCategoryCount> g_parameterCategories =
    std::to_array<const char*>({"General", "Plot", "VORN", "Merger"});

// The fourth mode is a service mode that is set only in the stored settings.
constinit const std::array<uint8_t, kUserModeCount> g_userModeValues = std::to_array<uint8_t>({2, 0, 4, 8});
