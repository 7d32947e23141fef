#pragma once

#include <array>
#include <cstdint>

// The program parameters: what each one is called, how it is stored and shown,
// and its default. The application builds its parameter records from these
// rows at start-up; the rows never change at run time.

inline constexpr int kProgramParameterRows = 40;  // table rows, the last four unused and empty
inline constexpr int kProgramParameterCount = 36; // rows 0 to 35 are parameters
inline constexpr int kParameterColumns = 4;
inline constexpr int kParameterCategoryCount = 4;

// Columns of g_programParameters.
enum ParameterColumn : int {
    PARAMETER_NAME = 0,
    PARAMETER_DESCRIPTION = 1,
    PARAMETER_DEFAULT = 2,
    PARAMETER_UNIT = 3,
};

// Values of g_parameterValueTypes.
enum ParameterValueType : int32_t {
    PARAMETER_TEXT = 0,
    PARAMETER_INTEGER = 1,
    PARAMETER_REAL = 2,
};

// Values of g_parameterCategoryIndex, rows of g_parameterCategories.
enum ParameterCategory : int32_t {
    CATEGORY_GENERAL = 0,
    CATEGORY_PLOT = 1,
    CATEGORY_VORN = 2,
    CATEGORY_MERGER = 3,
};

using ParameterRow = std::array<const char*, kParameterColumns>;

// Name, description, default text and unit of each parameter.
extern const std::array<ParameterRow, kProgramParameterRows> g_programParameters;
extern const std::array<int32_t, kProgramParameterRows> g_parameterCategoryIndex;
extern const std::array<int32_t, kProgramParameterRows> g_parameterValueTypes;
// printf format of a real parameter in the parameter editor; "" for the others.
extern const std::array<const char*, kProgramParameterRows> g_parameterFormats;
// Page titles of the parameter editor, also the first part of a parameter's stored name.
extern const std::array<const char*, kParameterCategoryCount> g_parameterCategories;

// User modes that parameter "UserMode" may hold: Normal, Basic, Advanced and
// the service mode that no dialog offers. Any other stored value means Basic.
inline constexpr int kUserModeCount = 4;
extern const std::array<uint8_t, kUserModeCount> g_userModeValues;
