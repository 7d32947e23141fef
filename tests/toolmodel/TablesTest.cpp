#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "toolmodel/ParameterTable.h"
#include "toolmodel/ToolTables.h"
#include "toolmodel/UnitTables.h"

namespace {

// The formats under test are the tables' own.
std::string Printf(const char* format, double value) {
    char buffer[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
    return buffer;
}

bool IsWholeInteger(const char* text) {
    char* end = nullptr;
    std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0';
}

bool IsWholeNumber(const char* text) {
    char* end = nullptr;
    std::strtod(text, &end);
    return *text != '\0' && *end == '\0';
}

// ---------------------------------------------------------------------------
// Program parameters

struct ParameterCase {
    int row;
    const char* name;
    const char* description;
    const char* defaultText;
    const char* unit;
    const char* category;
    int type;
    const char* format;
};

// clang-format off
const ParameterCase kParameterCases[] = {
    {0, "Units", "System Units", "66642", "", "General", PARAMETER_INTEGER, ""},
    {1, "UserMode", "", "0", "", "General", PARAMETER_INTEGER, ""},
    {2, "Plot Text Scale", "", "100", "%", "Plot", PARAMETER_INTEGER, ""},
    {3, "Left Curve Thickness", "", "1", "", "Plot", PARAMETER_INTEGER, ""},
    {4, "Right Curve Thickness", "", "1", "", "Plot", PARAMETER_INTEGER, ""},
    {5, "FixedStep", "Merger Step Value", "4", "", "Merger", PARAMETER_INTEGER, ""},
    {6, "COM Port", "Legacy Mode", "1", "", "General", PARAMETER_INTEGER, ""},
    {7, "Depth File Type", "", "0", "", "General", PARAMETER_INTEGER, ""},
    {8, "Output Decimals", "", "2", "", "General", PARAMETER_INTEGER, ""},
    {9, "Column Spaces", "", "8", "", "General", PARAMETER_INTEGER, ""},
    {10, "Separator", "", "2", "", "General", PARAMETER_INTEGER, ""},
    {11, "Vorn Configuration", "", "270", "", "VORN", PARAMETER_INTEGER, ""},
    {12, "Latitude", "", "0.0", "degrees", "VORN", PARAMETER_REAL, "%0.4f"},
    {13, "Minimun Interval Time", "", "10", "sec", "VORN", PARAMETER_REAL, "%0.1f"},
    {14, "Maximun Noise Allowed", "", "20", "deg/hr", "VORN", PARAMETER_REAL, "%0.1f"},
    {15, "Acel Minimun Interval Time", "", "10", "sec", "VORN", PARAMETER_REAL, "%0.1f"},
    {16, "Acel Maximun Noise Allowed", "", "1.5", "mG", "VORN", PARAMETER_REAL, "%0.2f"},
    {17, "FindStation Mode", "", "1", "", "VORN", PARAMETER_INTEGER, ""},
    {18, "Density Filter", "", "1000", "", "Merger", PARAMETER_INTEGER, ""},
    {19, "Density Channel ON", "", "0", "", "Merger", PARAMETER_INTEGER, ""},
    {20, "AcelFilter", "", "45", "Samples", "VORN", PARAMETER_INTEGER, ""},
    {21, "AcelCorr", "", "300", "Samples", "VORN", PARAMETER_INTEGER, ""},
    {22, "AcelThres", "", "0.2", "degrees", "VORN", PARAMETER_REAL, "%0.2f"},
    {23, "AcelIgnoreTime", "", "3", "sec", "VORN", PARAMETER_REAL, "%0.1f"},
    {24, "RotorIgnoreTime", "", "5", "sec", "VORN", PARAMETER_REAL, "%0.1f"},
    {25, "Gyro Step Min Correction", "", "0.05", "degrees", "VORN", PARAMETER_REAL, "%0.2f"},
    {26, "Acel Step Min Correction", "", "0.02", "degrees", "VORN", PARAMETER_REAL, "%0.2f"},
    {27, "KO Angle", "Kick Off Angle - 0/180 degrees Scale", "0.6", "degrees", "VORN", PARAMETER_REAL, "%0.2f"},
    {28, "NS Angle", "NS Threshold - 0/180 degrees Scale", "60", "degrees", "VORN", PARAMETER_REAL, "%0.2f"},
    {29, "Acel Min Move Time", "", "15.0", "sec", "VORN", PARAMETER_REAL, "%0.1f"},
    {30, "Online Station Time", "", "60.0", "sec", "VORN", PARAMETER_REAL, "%0.1f"},
    {31, "Mule Shoe Date", "", "01/01/2022", "", "VORN", PARAMETER_TEXT, ""},
    {32, "Mule Shoe Angle", "", "0.00", "degrees", "VORN", PARAMETER_REAL, "%0.2f"},
    {33, "Mule Shoe SN", "", "0", "", "VORN", PARAMETER_INTEGER, ""},
    {34, "AcelCorr NT", "AcelCorr Noise Threshold", "100.0", "mG", "VORN", PARAMETER_REAL, "%0.1f"},
    {35, "Longitude", "", "0.0", "degrees", "VORN", PARAMETER_REAL, "%0.4f"},
};
// clang-format on

TEST(ProgramParameterTable, EveryRowAsDefined) {
    ASSERT_EQ(std::size(kParameterCases), size_t(kProgramParameterCount));
    for (const ParameterCase& c : kParameterCases) {
        SCOPED_TRACE(c.row);
        const ParameterRow& row = g_programParameters[c.row];
        EXPECT_STREQ(row[PARAMETER_NAME], c.name);
        EXPECT_STREQ(row[PARAMETER_DESCRIPTION], c.description);
        EXPECT_STREQ(row[PARAMETER_DEFAULT], c.defaultText);
        EXPECT_STREQ(row[PARAMETER_UNIT], c.unit);
        ASSERT_GE(g_parameterCategoryIndex[c.row], 0);
        ASSERT_LT(g_parameterCategoryIndex[c.row], kParameterCategoryCount);
        EXPECT_STREQ(g_parameterCategories[g_parameterCategoryIndex[c.row]], c.category);
        EXPECT_EQ(g_parameterValueTypes[c.row], c.type);
        EXPECT_STREQ(g_parameterFormats[c.row], c.format);
    }
}

TEST(ProgramParameterTable, DefaultsParseAsTheirTypeAndRealsHaveAFormat) {
    for (int i = 0; i < kProgramParameterCount; ++i) {
        SCOPED_TRACE(i);
        const char* text = g_programParameters[i][PARAMETER_DEFAULT];
        switch (g_parameterValueTypes[i]) {
        case PARAMETER_INTEGER:
            EXPECT_TRUE(IsWholeInteger(text)) << text;
            EXPECT_STREQ(g_parameterFormats[i], "");
            break;
        case PARAMETER_REAL:
            EXPECT_TRUE(IsWholeNumber(text)) << text;
            EXPECT_NE(std::string_view(g_parameterFormats[i]), "");
            break;
        case PARAMETER_TEXT:
            EXPECT_STREQ(g_parameterFormats[i], "");
            break;
        default:
            ADD_FAILURE() << "unknown value type " << g_parameterValueTypes[i];
        }
    }
    // The only text parameter, and its default stays text.
    EXPECT_EQ(g_parameterValueTypes[31], PARAMETER_TEXT);
    EXPECT_STREQ(g_programParameters[31][PARAMETER_DEFAULT], "01/01/2022");
}

TEST(ProgramParameterTable, EditorShowsRealsWithTheirFormat) {
    EXPECT_EQ(Printf(g_parameterFormats[12], std::atof(g_programParameters[12][PARAMETER_DEFAULT])),
              "0.0000");
    EXPECT_EQ(Printf(g_parameterFormats[16], std::atof(g_programParameters[16][PARAMETER_DEFAULT])), "1.50");
    EXPECT_EQ(Printf(g_parameterFormats[30], std::atof(g_programParameters[30][PARAMETER_DEFAULT])), "60.0");
}

TEST(ProgramParameterTable, StoredNamesAreDistinct) {
    std::set<std::string> names;
    for (int i = 0; i < kProgramParameterCount; ++i)
        names.insert(std::string(g_parameterCategories[g_parameterCategoryIndex[i]]) + " - " +
                     g_programParameters[i][PARAMETER_NAME]);
    EXPECT_EQ(names.size(), size_t(kProgramParameterCount));
    EXPECT_TRUE(names.count("General - Units"));
    EXPECT_TRUE(names.count("VORN - Latitude"));
    EXPECT_TRUE(names.count("Merger - FixedStep"));
}

TEST(ProgramParameterTable, UnusedRowsAreEmpty) {
    for (int i = kProgramParameterCount; i < kProgramParameterRows; ++i) {
        SCOPED_TRACE(i);
        for (const char* text : g_programParameters[i])
            EXPECT_STREQ(text, "");
        EXPECT_EQ(g_parameterCategoryIndex[i], 0);
        EXPECT_EQ(g_parameterValueTypes[i], PARAMETER_INTEGER);
        EXPECT_STREQ(g_parameterFormats[i], "");
    }
    EXPECT_STREQ(g_parameterCategories[0], "General");
    EXPECT_STREQ(g_parameterCategories[1], "Plot");
    EXPECT_STREQ(g_parameterCategories[2], "VORN");
    EXPECT_STREQ(g_parameterCategories[3], "Merger");
}

TEST(UserModeValues, NormalBasicAdvancedAndOneMoreDistinct) {
    EXPECT_EQ(g_userModeValues[0], 2);
    EXPECT_EQ(g_userModeValues[1], 0);
    EXPECT_EQ(g_userModeValues[2], 4);
    std::set<int> values(g_userModeValues.begin(), g_userModeValues.end());
    EXPECT_EQ(values.size(), size_t(kUserModeCount));
}

// ---------------------------------------------------------------------------
// Units

// The lowest row whose bit is in the mask, -1 when none.
template <typename Flags> int SelectedRow(const Flags& flags, int32_t mask) {
    for (size_t i = 0; i < flags.size(); ++i)
        if (mask & flags[i])
            return int(i);
    return -1;
}

TEST(UnitTables, PressureRows) {
    EXPECT_STREQ(g_pressureUnitKeys[0], "bar");
    EXPECT_STREQ(g_pressureUnitLabels[0], "BAR");
    EXPECT_STREQ(g_pressureUnitFormats[0], " %9.3f");
    EXPECT_EQ(g_pressureUnitFlags[0], 0x0001);
    EXPECT_EQ(g_pressureUnitFactors[0], 1.0f);

    EXPECT_STREQ(g_pressureUnitKeys[3], "kpa");
    EXPECT_STREQ(g_pressureUnitFormats[3], " %9.0f");
    EXPECT_EQ(g_pressureUnitFlags[3], 0x1000);
    EXPECT_EQ(g_pressureUnitFactors[3], 0.01f);

    EXPECT_STREQ(g_pressureUnitKeys[4], "psig");
    EXPECT_EQ(g_pressureUnitFlags[4], 0x8000);
    EXPECT_EQ(g_pressureUnitOffsets[4], 14.6959486f);

    // Reached only by unit text: same bit as "psia", no label.
    EXPECT_STREQ(g_pressureUnitKeys[5], "psi");
    EXPECT_STREQ(g_pressureUnitLabels[5], "");
    EXPECT_EQ(g_pressureUnitFlags[5], g_pressureUnitFlags[1]);
    EXPECT_EQ(g_pressureUnitFactors[5], 0.06894757f);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(std::string_view(g_pressureUnitLabels[i]), "") << i;
}

TEST(UnitTables, TemperatureRows) {
    const char* keys[] = {"degC", "degF", "Kelvin", "Rankine"};
    const char* names[] = {"Celsius", "Fahrenheit", "Kelvin", "Rankine"};
    const int32_t flags[] = {0x0010, 0x0020, 0x2000, 0x4000};
    for (int i = 0; i < kTemperatureUnitCount; ++i) {
        EXPECT_STREQ(g_temperatureUnitKeys[i], keys[i]);
        EXPECT_STREQ(g_temperatureUnitNames[i], names[i]);
        EXPECT_EQ(g_temperatureUnitFlags[i], flags[i]);
    }
    EXPECT_EQ(g_temperatureUnitFactors[1], 0.5555556f);
    EXPECT_EQ(g_temperatureUnitFactors[1], 5.0f / 9.0f);
}

TEST(UnitTables, MaskSelectsTheLowestRowOfEachGroup) {
    struct Case {
        int32_t mask;
        int pressureRow;
        int temperatureRow;
    };
    const Case cases[] = {
        {66642, 1, 0},             // the default: psia, degC
        {0x0001 | 0x0002, 0, -1},  // bar wins over psia
        {0x0004 | 0x8000, 2, -1},  // kg/cm2 wins over psig
        {0x8000 | 0x4000, 4, 3},   // psig, Rankine
        {0x0020 | 0x2000, -1, 1},  // degF wins over Kelvin
        {0x0040 | 0x0400, -1, -1}, // time and depth bits belong to neither group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(SelectedRow(g_pressureUnitFlags, c.mask), c.pressureRow);
        EXPECT_EQ(SelectedRow(g_temperatureUnitFlags, c.mask), c.temperatureRow);
    }
}

TEST(UnitTables, ConversionsFromBarAndCelsius) {
    // Shown value = value / factor - offset.
    auto pressure = [](int row, double bar) {
        return bar / g_pressureUnitFactors[row] - g_pressureUnitOffsets[row];
    };
    auto temperature = [](int row, double c) {
        return c / g_temperatureUnitFactors[row] - g_temperatureUnitOffsets[row];
    };
    EXPECT_NEAR(pressure(4, 1.01325), 0.0, 1e-4);
    EXPECT_NEAR(pressure(1, 1.0), 14.503774, 1e-4);
    EXPECT_NEAR(pressure(3, 1.0), 100.0, 1e-4);
    EXPECT_NEAR(temperature(1, 100.0), 212.0, 1e-4);
    EXPECT_NEAR(temperature(2, 0.0), 273.15, 1e-4);
    EXPECT_NEAR(temperature(3, 0.0), 491.67, 1e-4);
}

TEST(UnitTables, DepthUnitSpellings) {
    auto normalised = [](std::string_view spelling) -> std::string {
        for (int i = 0; i < kDepthUnitSpellingCount; ++i)
            if (spelling == g_depthUnitSpellings[i])
                return g_depthUnitNames[i];
        return std::string(spelling);
    };
    EXPECT_STREQ(g_depthUnitSpellings[0], "Ft/min");
    EXPECT_STREQ(g_depthUnitNames[0], "Feet/min");
    EXPECT_STREQ(g_depthUnitSpellings[14], "Feet/minute");
    EXPECT_STREQ(g_depthUnitNames[14], "Feet/min");
    EXPECT_EQ(normalised("ft"), "Feet");
    EXPECT_EQ(normalised("Mts/minute"), "Meters/min");
    EXPECT_EQ(normalised("M/Min."), "Meters/min");
    EXPECT_EQ(normalised("m"), "Meters");
    EXPECT_EQ(normalised("FT"), "FT"); // case matters
    EXPECT_EQ(normalised("Meters"), "Meters");
    std::set<std::string_view> spellings(g_depthUnitSpellings.begin(), g_depthUnitSpellings.end());
    EXPECT_EQ(spellings.size(), size_t(kDepthUnitSpellingCount));
}

TEST(UnitTables, ChannelColours) {
    EXPECT_EQ(RgbColor(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(RgbColor(0, 0, 255), 0xFF0000u);

    struct Case {
        int row;
        const char* mnemonic;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {0, "Speed", 0, 255, 0},  {6, "HCurr", 255, 0, 0},      {7, "Press", 0, 0, 255},
        {11, "HVolt", 64, 0, 64}, {14, "RRateZ", 127, 0, 255},  {25, "NIBR", 200, 200, 0},
        {26, "GR", 40, 140, 40},  {35, "MotPos", 128, 128, 64}, {44, "TFACE", 64, 0, 64},
        {49, "DIP", 0, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_STREQ(g_channelMnemonics[c.row], c.mnemonic);
        EXPECT_EQ(g_channelColors[c.row], RgbColor(c.r, c.g, c.b));
        EXPECT_EQ(RedOf(g_channelColors[c.row]), c.r);
        EXPECT_EQ(GreenOf(g_channelColors[c.row]), c.g);
        EXPECT_EQ(BlueOf(g_channelColors[c.row]), c.b);
    }
    std::set<std::string_view> mnemonics(g_channelMnemonics.begin(), g_channelMnemonics.end());
    EXPECT_EQ(mnemonics.size(), size_t(kChannelMnemonicCount));
    EXPECT_FALSE(mnemonics.count("press"));
    for (uint32_t color : g_channelColors)
        EXPECT_EQ(color >> 24, 0u);
}

TEST(UnitTables, PowerMnemonics) {
    const char* expected[] = {"HVolt", "HCurr", "BVolt", "NI-5V", "HU-5V", "JO-5V", "GR-5V"};
    for (int i = 0; i < kPowerMnemonicCount; ++i)
        EXPECT_STREQ(g_powerMnemonics[i], expected[i]);
}

TEST(UnitTables, ScaleStepTextsMatchTheirValues) {
    for (int i = 0; i < kScaleStepCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::strtof(g_scaleStepTextsA[i], nullptr), g_scaleStepsA[i]) << g_scaleStepTextsA[i];
        EXPECT_EQ(std::strtof(g_scaleStepTextsB[i], nullptr), g_scaleStepsB[i]) << g_scaleStepTextsB[i];
    }
    EXPECT_STREQ(g_scaleStepTextsA[0], "0.01");
    EXPECT_STREQ(g_scaleStepTextsA[3], "0.10");
    EXPECT_STREQ(g_scaleStepTextsA[9], "10.0");
    EXPECT_STREQ(g_scaleStepTextsB[0], "0.0625");
    EXPECT_STREQ(g_scaleStepTextsB[2], "0.250");
    EXPECT_STREQ(g_scaleStepTextsB[9], "30.0");
}

// ---------------------------------------------------------------------------
// Tool tables

TEST(ToolTables, PerTypeRows) {
    struct Case {
        ToolType type;
        const char* name;
        uint8_t address, recordSize, channels, commands;
    };
    const Case cases[] = {
        {TOOL_FENQ, "FENQ", 0xD2, 5, 3, 0},      {TOOL_VORNB, "VORN-B", 0xE0, 24, 17, 0},
        {TOOL_VORNC, "VORN-C", 0xE3, 24, 26, 9}, {TOOL_JOXL, "JOXL", 0xE6, 6, 4, 0},
        {TOOL_HURB, "HURB", 0xE8, 16, 9, 1},     {TOOL_NIBR, "NIBR", 0xEB, 6, 3, 0},
        {TOOL_DALK, "DALK", 0xFF, 4, 4, 0},      {TOOL_VORNM, "VORN-M", 0xF2, 35, 29, 0},
    };
    ASSERT_EQ(std::size(cases), size_t(kToolTypeCount));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(g_toolTypeNames[c.type], c.name);
        EXPECT_EQ(g_toolAddresses[c.type], c.address);
        EXPECT_EQ(g_toolRecordSizes[c.type], c.recordSize);
        EXPECT_EQ(g_toolChannelCount[c.type], c.channels);
        EXPECT_EQ(g_toolCommandCount[c.type], c.commands);
    }
}

TEST(ToolTables, BusAddressLookupOverTypesZeroToSix) {
    auto typeOf = [](uint8_t address) {
        for (int t = 0; t < kCommandToolTypes; ++t)
            if (g_toolAddresses[t] == address)
                return t;
        return -1;
    };
    EXPECT_EQ(typeOf(0xE8), TOOL_HURB);
    EXPECT_EQ(typeOf(0xFF), TOOL_DALK);
    EXPECT_EQ(typeOf(0xF2), -1); // the VORN-M is never named by a head's tool string
    EXPECT_EQ(typeOf(0x00), -1);
    std::set<uint8_t> addresses(g_toolAddresses.begin(), g_toolAddresses.end());
    EXPECT_EQ(addresses.size(), size_t(kToolTypeCount));
}

TEST(ToolTables, ChannelRowsFilledUpToTheCountAndEmptyBeyond) {
    std::set<std::string_view> longNames;
    for (int t = 0; t < kToolTypeCount; ++t) {
        for (int ch = 0; ch < kMaxToolChannels; ++ch) {
            SCOPED_TRACE(testing::Message() << g_toolTypeNames[t] << " channel " << ch);
            const ChannelDescriptor& row = g_channelDescriptors[t][ch];
            for (const char* text : row)
                ASSERT_NE(text, nullptr);
            if (ch >= g_toolChannelCount[t]) {
                for (const char* text : row)
                    EXPECT_STREQ(text, "");
                continue;
            }
            for (const char* text : row)
                EXPECT_NE(std::string_view(text), "");
            EXPECT_TRUE(longNames.insert(row[CHANNEL_LONG_NAME]).second) << row[CHANNEL_LONG_NAME];
            std::string_view description = row[CHANNEL_DESCRIPTION];
            EXPECT_EQ(description.back(), '\n');
            EXPECT_EQ(row[CHANNEL_FORMAT][0], ' ');
            EXPECT_TRUE(IsWholeInteger(row[CHANNEL_SENSOR_OFFSET])) << row[CHANNEL_SENSOR_OFFSET];
            EXPECT_TRUE(std::string_view(row[CHANNEL_LISTING_FLAG]) == "0" ||
                        std::string_view(row[CHANNEL_LISTING_FLAG]) == "1");
            EXPECT_TRUE(IsWholeInteger(row[CHANNEL_DEFAULT_FILTER])) << row[CHANNEL_DEFAULT_FILTER];
            // The unit placeholders stand in both unit columns or in neither.
            for (std::string_view placeholder : {"deg", "press"})
                EXPECT_EQ(placeholder == row[CHANNEL_UNIT], placeholder == row[CHANNEL_UNIT_HEADING]);
        }
    }
}

TEST(ToolTables, ChannelSpotChecks) {
    struct Case {
        ToolType type;
        int channel;
        ChannelDescriptor texts;
    };
    // clang-format off
    const Case cases[] = {
        {TOOL_FENQ, 0, {"FENQ - GR", "GR", "GAPI", "GammaRay\n", "     GR ", "   GAPI ", " %7.2f", "165", "1", "0"}},
        {TOOL_FENQ, 2, {"FENQ - 5V", "GR-DVOL", "Volt", "GammaRay Digital Voltage\n", "  GR-5V ", "   Volt ", " %7.2f", "0", "1", "0"}},
        {TOOL_VORNB, 0, {"VORNB-RawRateX", "RawRateX", "mV", "Raw Rate X\n", "     RRateX ", "         mV ", " %11.4f", "0", "1", "0"}},
        {TOOL_VORNB, 7, {"VORNB-TempADCX", "TempADCX", "deg", "ADC X Temperature\n", "  TAdcX ", "deg", " %7.1f", "0", "1", "0"}},
        {TOOL_VORNB, 16, {"VORNB-RB", "RB", "degrees", "Relative Bearing\n", "     RB ", "degrees ", " %7.1f", "0", "1", "0"}},
        {TOOL_VORNC, 12, {"VORNC-TempGxy", "TempGXY", "deg", "GyroXY Temperature\n", "TempGXY ", "deg", " %7.1f", "0", "1", "0"}},
        {TOOL_VORNC, 23, {"VORNC-MotPos", "MotPOS", "degrees", "Motor Position\n", " MotPos ", "degrees ", " %7.0f", "0", "1", "0"}},
        {TOOL_VORNC, 25, {"VORNC-IMUMoving", "IMUmov", "##", "IMUmov\n", " IMUmov ", "     ## ", " %7.0f", "0", "1", "0"}},
        {TOOL_JOXL, 0, {"SPINNER - RPS", "SPINNER", "RPS", "Spinner\n", "    RPS ", "    rps ", " %7.1f", "0", "1", "0"}},
        {TOOL_JOXL, 3, {"SPINNER - Temp", "JOTemp", "deg", "Spinner Temperature\n", " JOTemp ", "deg", " %7.1f", "0", "1", "0"}},
        {TOOL_HURB, 0, {"HURB - PT100", "TEMP", "deg", "Well Temperature\n", "  PT100 ", "deg", " %7.3f", "130", "1", "1"}},
        {TOOL_HURB, 2, {"HURB - Pressure", "PRESS", "press", "Well Pressure\n", "    Press ", "press", " %9.2f", "154", "1", "0"}},
        {TOOL_HURB, 8, {"HURB - CCL", "CCL", "vol", "Casing Collar Location\n", "    CCL ", "   MOHM ", " %7.0f", "520", "1", "0"}},
        {TOOL_NIBR, 0, {"NIBR", "CAP", "cps", "Capacitance\n", "   NIBR ", "     Hz ", " %7.1f", "145", "1", "0"}},
        {TOOL_NIBR, 2, {"NIBR - Temp", "NITemp", "deg", "NIBR Temperature\n", " NITemp ", "deg", " %7.1f", "0", "1", "0"}},
        {TOOL_DALK, 1, {"DALK - HCurr", "HCurr", "mA", "Head Current\n", "  HCurr ", "     mA ", " %7.2f", "0", "1", "1"}},
        {TOOL_DALK, 3, {"DALK - BVolt", "BVolt", "Volt", "Battery Voltage\n", "   BVolt ", "   Volt ", " %7.2f", "0", "1", "0"}},
        {TOOL_VORNM, 0, {"VORNM-RawRateX", "RawRateX", "mV", "Raw Rate X\n", "     RRateX ", "         mV ", " %11.4f", "0", "1", "0"}},
        {TOOL_VORNM, 6, {"VORNM-RateX", "RateX", "degrees/hr", "Rate X\n", "      RateX ", " degrees/hr ", " %11.3f", "0", "0", "0"}},
        {TOOL_VORNM, 15, {"VORNM-TempA", "TempAX", "deg", "Acel Temperature\n", " TempA ", "deg", " %7.1f", "0", "1", "0"}},
        {TOOL_VORNM, 16, {"VORNM-TempE", "TempE", "deg", "Electronics Temperature\n", "  TempE ", "deg", " %7.1f", "0", "1", "2"}},
        {TOOL_VORNM, 23, {"VORNM-MotPos", "MotPOS", "degrees", "Motor Position\n", "   MotPos ", "  degrees ", " %9.0f", "0", "1", "0"}},
        {TOOL_VORNM, 28, {"VORNM-HCurr", "HCurr", "mA", "Hcurr\n", "  HCurr ", "     mA ", " %7.1f", "0", "1", "1"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts[CHANNEL_LONG_NAME]);
        for (int col = 0; col < kChannelColumns; ++col)
            EXPECT_STREQ(g_channelDescriptors[c.type][c.channel][col], c.texts[col]) << "column " << col;
    }
    // Headings that are not as wide as their values are kept as the files have them.
    EXPECT_EQ(std::string_view(g_channelDescriptors[TOOL_DALK][3][CHANNEL_COLUMN_HEADING]).size(), 9u);
    EXPECT_EQ(std::string_view(g_channelDescriptors[TOOL_VORNM][15][CHANNEL_COLUMN_HEADING]).size(), 7u);
}

TEST(ToolTables, ToolCommands) {
    for (int t = 0; t < kCommandToolTypes; ++t) {
        for (int i = 0; i < kMaxToolCommands; ++i) {
            SCOPED_TRACE(testing::Message() << g_toolTypeNames[t] << " command " << i);
            for (const char* text : g_toolCommands[t][i]) {
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(std::string_view(text).empty(), i >= g_toolCommandCount[t]);
            }
        }
    }
    EXPECT_EQ(g_toolCommandCount[TOOL_VORNM], 0);
    EXPECT_STREQ(g_toolCommands[TOOL_VORNC][0][COMMAND_NAME], "VORN-C Umbral GX");
    EXPECT_STREQ(g_toolCommands[TOOL_VORNC][0][COMMAND_HELP],
                 "Arg: U\n Channel GX Allowed mV Span (Default=10)\n[0;1000]");
    EXPECT_STREQ(
        g_toolCommands[TOOL_VORNC][4][COMMAND_HELP],
        "Arg: U,T\n U: Channel GX & GY Allowed mV Span (Default=10) [0;1000]\n T: Time Window Cheking "
        "\nMovement in Seconds (Default=2) [0;17]");
    EXPECT_STREQ(g_toolCommands[TOOL_VORNC][5][COMMAND_NAME], "VORN-C DTG Motor Speed Write");
    EXPECT_STREQ(g_toolCommands[TOOL_VORNC][8][COMMAND_NAME], "VORN-C ROTOR PosB Write");
    EXPECT_STREQ(g_toolCommands[TOOL_VORNC][8][COMMAND_HELP], "Arg: PosB");
    EXPECT_STREQ(g_toolCommands[TOOL_HURB][0][COMMAND_NAME], "HURB - CCLGain");
    EXPECT_STREQ(
        g_toolCommands[TOOL_HURB][0][COMMAND_HELP],
        "Arg: G \n G=0 -> Gain0 dB\n G=1 -> Gain12dB \n G=2 -> Gain24dB  (Default) \n G=3 -> Gain36dB");
}

TEST(ToolTables, DalkCommandsByHead) {
    auto listed = [](char head) {
        std::vector<int> rows;
        for (int i = 0; i < kDalkCommandCount; ++i)
            if (std::string_view(g_dalkCommands[i][DALK_COMMAND_HEADS]).find(head) != std::string_view::npos)
                rows.push_back(i);
        return rows;
    };
    EXPECT_EQ(listed('B'), (std::vector<int>{0, 1, 2, 3, 4, 9, 14, 15}));
    EXPECT_EQ(listed('C').size(), 16u);
    for (int i = kDalkCommandCount; i < kDalkCommandRows; ++i)
        for (const char* text : g_dalkCommands[i])
            EXPECT_STREQ(text, "");

    EXPECT_STREQ(g_dalkCommands[0][DALK_COMMAND_TEXT], "NO COMMAND");
    EXPECT_STREQ(g_dalkCommands[0][DALK_COMMAND_HELP], "");
    EXPECT_STREQ(g_dalkCommands[1][DALK_COMMAND_TEXT], "PING");
    EXPECT_STREQ(g_dalkCommands[1][DALK_COMMAND_HELP], "Pings the DALK\nNo Arguments\nResponse: ACKNOWLEDGE");
    EXPECT_STREQ(g_dalkCommands[3][DALK_COMMAND_HELP],
                 "Writes 'Value' in EEPROM,\n at position 'address'\nArguments: 'address,Value'\nResponse: "
                 "ACKNOWLEDGE");
    EXPECT_STREQ(g_dalkCommands[9][DALK_COMMAND_TEXT], "WRITE HC_TDRESHOLD");
    EXPECT_STREQ(g_dalkCommands[12][DALK_COMMAND_TEXT], "WRITE HVDRIFT_THRESHOLD");
    EXPECT_STREQ(g_dalkCommands[12][DALK_COMMAND_HEADS], "C");
    EXPECT_STREQ(g_dalkCommands[15][DALK_COMMAND_TEXT], "WRITE DALK SN");
    EXPECT_STREQ(g_dalkCommands[15][DALK_COMMAND_HELP],
                 "Writes the DALK SN\nArguments: SN [01-99]\nResponse: DALK SN");
}

TEST(ToolTables, BoxAddressMaps) {
    const BoxAddressMap dalkB = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xB0,
                                 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x07};
    const BoxAddressMap dalkC = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07,
                                 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
    EXPECT_EQ(g_boxAddressMaps[0], dalkB);
    EXPECT_EQ(g_boxAddressMaps[1], dalkC);
}

} // namespace
