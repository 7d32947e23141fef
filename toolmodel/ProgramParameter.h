#pragma once

#include <string>

// One program parameter as the application holds it: the texts of its table
// row, its type and category, and its current value.
struct ProgramParameter {
    std::string m_name;        // e.g. "Units"
    std::string m_displayName; // category + " - " + name; also the stored value's name
    std::string m_description;
    std::string m_unit;
    int m_type = 0;  // 0 text, 1 integer, 2 real
    int m_group = 0; // 0 General, 1 Plot, 2 VORN, 3 Merger
    double m_realValue = 0.0;
    int m_intValue = 0;
    std::string m_text; // value of a text parameter; the default text for the others
};

// Parameter numbers: the index into ProgramContext::m_parameters and the row of
// the parameter table.
enum ProgramParameterIndex : int {
    PARAM_UNITS = 0,
    PARAM_USER_MODE = 1,
    PARAM_PLOT_TEXT_SCALE = 2,
    PARAM_LEFT_CURVE_THICKNESS = 3,
    PARAM_RIGHT_CURVE_THICKNESS = 4,
    PARAM_FIXED_STEP = 5,
    PARAM_COM_PORT = 6,
    PARAM_DEPTH_FILE_TYPE = 7,
    PARAM_OUTPUT_DECIMALS = 8,
    PARAM_COLUMN_SPACES = 9,
    PARAM_SEPARATOR = 10,
    PARAM_VORN_CONFIGURATION = 11,
    PARAM_LATITUDE = 12,
    PARAM_MIN_INTERVAL_TIME = 13,
    PARAM_MAX_NOISE_ALLOWED = 14,
    PARAM_ACEL_MIN_INTERVAL_TIME = 15,
    PARAM_ACEL_MAX_NOISE_ALLOWED = 16,
    PARAM_FIND_STATION_MODE = 17,
    PARAM_DENSITY_FILTER = 18,
    PARAM_DENSITY_CHANNEL_ON = 19,
    PARAM_ACEL_FILTER = 20,
    PARAM_ACEL_CORR = 21,
    PARAM_ACEL_THRES = 22,
    PARAM_ACEL_IGNORE_TIME = 23,
    PARAM_ROTOR_IGNORE_TIME = 24,
    PARAM_GYRO_STEP_MIN_CORRECTION = 25,
    PARAM_ACEL_STEP_MIN_CORRECTION = 26,
    PARAM_KO_ANGLE = 27,
    PARAM_NS_ANGLE = 28,
    PARAM_ACEL_MIN_MOVE_TIME = 29,
    PARAM_ONLINE_STATION_TIME = 30,
    PARAM_MULE_SHOE_DATE = 31,
    PARAM_MULE_SHOE_ANGLE = 32,
    PARAM_MULE_SHOE_SN = 33,
    PARAM_ACEL_CORR_NT = 34,
    PARAM_LONGITUDE = 35,
};
