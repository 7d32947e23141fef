/*
 * Holds the constant tables of the tool model to the rules that the code reading them depends on.
 * The program parameters come first, then the unit tables with the DisplayUnits built from a units
 * mask, then the channel, command and address tables of the tools. Many rows are linked only by
 * their index across parallel arrays, so most tests walk such arrays side by side and look for
 * duplicates, gaps or texts that do not match their numbers. The small helpers at the top parse,
 * print and trim the table texts.
 */
#include "tests/support/StoredUnits.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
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
    // snprintf cuts the text at 63 characters instead of running past the buffer.
    char buffer[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
    return buffer;
}

// True only when strtol uses up the whole text, so "12" passes and "12a" fails. The empty text
// needs its own test: strtol then leaves end at the start, where the terminator already stands.
bool IsWholeInteger(const char* text) {
    char* end = nullptr;
    std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0';
}

// The same test for reals. strtod also takes forms such as "1e3", so those count as numbers here.
bool IsWholeNumber(const char* text) {
    char* end = nullptr;
    std::strtod(text, &end);
    return *text != '\0' && *end == '\0';
}

// The width of one value written with a table's format.
size_t PrintedWidth(const char* format) {
    return Printf(format, 0.0).size();
}

// Strips blanks only, not tabs or newlines, and gives an empty view when nothing else is there.
// The result points into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool HasBlank(std::string_view text) {
    return text.find_first_of(" \t\n") != std::string_view::npos;
}

// A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. The test for
// a positive value rules out 0, which would otherwise pass, and the sign bit.
bool IsSingleBit(int32_t flag) {
    return flag > 0 && (flag & (flag - 1)) == 0;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// ---------------------------------------------------------------------------
// Program parameters

TEST(ProgramParameterTable, DefaultsParseAsTheirTypeAndRealsHaveAFormat) {
    for (int i = 0; i < kProgramParameterCount; ++i) {
        SCOPED_TRACE(i);
        const char* text = g_programParameters[i][PARAMETER_DEFAULT];
        // The value type decides how the default has to parse and whether a format belongs to it:
        // only reals have one. A new value type needs a case here, or it ends in the failure
        // below.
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
}

// The editor shows a real through its format; no default may lose digits there.
TEST(ProgramParameterTable, EditorShowsEveryRealDefaultWithoutLoss) {
    for (int i = 0; i < kProgramParameterCount; ++i) {
        if (g_parameterValueTypes[i] != PARAMETER_REAL)
            continue;
        SCOPED_TRACE(i);
        const double value = std::atof(g_programParameters[i][PARAMETER_DEFAULT]);
        // Prints the default and reads it back. A default of 0.001 with a two-digit format would
        // show as 0.00, come back as 0 and fail.
        const std::string shown = Printf(g_parameterFormats[i], value);
        EXPECT_EQ(std::atof(shown.c_str()), value) << g_parameterFormats[i] << " shows " << shown;
    }
}

TEST(ProgramParameterTable, StoredNamesAreDistinct) {
    std::set<std::string> names;
    for (int i = 0; i < kProgramParameterCount; ++i) {
        // The category is used as an index a few lines below, so a value out of range has to end
        // the test here.
        ASSERT_GE(g_parameterCategoryIndex[i], 0) << i;
        ASSERT_LT(g_parameterCategoryIndex[i], kParameterCategoryCount) << i;
        EXPECT_NE(std::string_view(g_programParameters[i][PARAMETER_NAME]), "") << i;
        // A parameter is identified by its category and name together, as in "General - Units", so
        // two categories may share a parameter name.
        names.insert(std::string(g_parameterCategories[g_parameterCategoryIndex[i]]) + " - " +
                     g_programParameters[i][PARAMETER_NAME]);
    }
    EXPECT_EQ(names.size(), size_t(kProgramParameterCount));
    EXPECT_TRUE(names.count("General - Units"));
    EXPECT_TRUE(names.count("VORN - Latitude"));
    EXPECT_TRUE(names.count("Merger - FixedStep"));
}

// Every editor page has a distinct title and at least one parameter.
TEST(ProgramParameterTable, EveryCategoryIsAPageWithParameters) {
    std::set<std::string_view> titles(g_parameterCategories.begin(), g_parameterCategories.end());
    EXPECT_EQ(titles.size(), size_t(kParameterCategoryCount));
    EXPECT_FALSE(titles.count(""));
    // Counting stops at kProgramParameterCount because the unused rows behind it also hold
    // category 0 and would make the first category look filled.
    for (int c = 0; c < kParameterCategoryCount; ++c)
        EXPECT_NE(std::count(g_parameterCategoryIndex.begin(),
                             g_parameterCategoryIndex.begin() + kProgramParameterCount, c),
                  0)
            << g_parameterCategories[c];
}

TEST(ProgramParameterTable, UnusedRowsAreEmpty) {
    // The rows past the count keep neutral values, so clearing or adding a parameter means keeping
    // all four arrays in step.
    for (int i = kProgramParameterCount; i < kProgramParameterRows; ++i) {
        SCOPED_TRACE(i);
        for (const char* text : g_programParameters[i])
            EXPECT_STREQ(text, "");
        EXPECT_EQ(g_parameterCategoryIndex[i], 0);
        EXPECT_EQ(g_parameterValueTypes[i], PARAMETER_INTEGER);
        EXPECT_STREQ(g_parameterFormats[i], "");
    }
}

TEST(UserModeValues, NormalBasicAdvancedAndOneMoreDistinct) {
    EXPECT_EQ(g_userModeValues[0], 2);
    EXPECT_EQ(g_userModeValues[1], 0);
    EXPECT_EQ(g_userModeValues[2], 4);
    // The fourth value is not fixed here; it only has to differ from the other three.
    std::set<int> values(g_userModeValues.begin(), g_userModeValues.end());
    EXPECT_EQ(values.size(), size_t(kUserModeCount));
}

// ---------------------------------------------------------------------------
// Units

// The lowest row whose bit is in the mask, -1 when none.
template <typename Flags> int SelectedRow(const Flags& flags, int32_t mask) {
    // Rows are tried from the top, so the order of the table settles which unit wins when a mask
    // holds several bits of one group.
    for (size_t i = 0; i < flags.size(); ++i)
        if (mask & flags[i])
            return int(i);
    return -1;
}

// Bits of the units mask that the shell keeps for time, depth, density and options.
constexpr int32_t kShellUnitBits = UNITS_ABSOLUTE_TIME | UNITS_SECONDS | UNITS_MINUTES | UNITS_HOURS |
                                   UNITS_METERS | UNITS_FEET | UNITS_DENSITY_GCC | UNITS_DENSITY_PPG |
                                   UNITS_DENSITY_KGM3;

TEST(UnitTables, EveryUnitHasABitOfItsOwn) {
    int32_t pressureBits = 0;
    // The last row is left out because it repeats the flag of row 1 and would fail the check for
    // overlapping bits.
    for (int i = 0; i < kPressureUnitCount - 1; ++i) {
        SCOPED_TRACE(g_pressureUnitKeys[i]);
        EXPECT_TRUE(IsSingleBit(g_pressureUnitFlags[i]));
        // Compared with the bits gathered so far, and only then added, so a flag never meets
        // itself.
        EXPECT_EQ(pressureBits & g_pressureUnitFlags[i], 0);
        pressureBits |= g_pressureUnitFlags[i];
    }
    // "psi" is reached only by its text.
    EXPECT_EQ(g_pressureUnitFlags[kPressureUnitCount - 1], g_pressureUnitFlags[1]);

    int32_t temperatureBits = 0;
    for (int i = 0; i < kTemperatureUnitCount; ++i) {
        SCOPED_TRACE(g_temperatureUnitKeys[i]);
        EXPECT_TRUE(IsSingleBit(g_temperatureUnitFlags[i]));
        EXPECT_EQ(temperatureBits & g_temperatureUnitFlags[i], 0);
        temperatureBits |= g_temperatureUnitFlags[i];
    }
    // All three groups live in one mask, so a bit shared between them would let the choice of one
    // unit change another.
    EXPECT_EQ(pressureBits & temperatureBits, 0);
    EXPECT_EQ(pressureBits & kShellUnitBits, 0);
    EXPECT_EQ(temperatureBits & kShellUnitBits, 0);
}

// Whatever the stored mask holds, the units it selects can be shown and
// offered again; and what the options offer selects itself.
TEST(UnitTables, EveryUnitMaskMapsToALabel) {
    int32_t pressureBits = 0;
    for (int32_t flag : g_pressureUnitFlags)
        pressureBits |= flag;
    int32_t temperatureBits = 0;
    for (int32_t flag : g_temperatureUnitFlags)
        temperatureBits |= flag;

    // Tries each combination of pressure and temperature bits below 0x10000 and skips masks with a
    // foreign bit. A unit flag of 0x10000 or more would need a longer sweep to be covered.
    for (int32_t mask = 0; mask < 0x10000; ++mask) {
        if ((mask & ~(pressureBits | temperatureBits)) != 0)
            continue;
        const int pressure = SelectedRow(g_pressureUnitFlags, mask);
        const int temperature = SelectedRow(g_temperatureUnitFlags, mask);
        EXPECT_EQ(pressure < 0, (mask & pressureBits) == 0) << mask;
        EXPECT_EQ(temperature < 0, (mask & temperatureBits) == 0) << mask;
        if (pressure >= 0) {
            EXPECT_NE(std::string_view(g_pressureUnitLabels[pressure]), "") << mask;
        }
        if (temperature >= 0) {
            EXPECT_NE(std::string_view(g_temperatureUnitNames[temperature]), "") << mask;
        }
    }

    for (int i = 0; i < kPressureUnitCount; ++i) {
        const std::string_view label = g_pressureUnitLabels[i];
        if (label.empty())
            continue;
        // Gathers the flags of all rows with this label, as choosing the label would set them, and
        // expects the lowest selected row to be the one started from. Row 5 shares its flag with
        // row 1, so a label on row 5 would select row 1 and fail.
        int32_t mask = 0;
        for (int j = 0; j < kPressureUnitCount; ++j)
            if (label == g_pressureUnitLabels[j])
                mask |= g_pressureUnitFlags[j];
        EXPECT_EQ(SelectedRow(g_pressureUnitFlags, mask), i) << label;
    }
    for (int i = 0; i < kTemperatureUnitCount; ++i)
        EXPECT_EQ(SelectedRow(g_temperatureUnitFlags, g_temperatureUnitFlags[i]), i)
            << g_temperatureUnitNames[i];

    // The default of the "Units" parameter selects psia and Celsius.
    const int32_t defaultMask = std::atoi(g_programParameters[0][PARAMETER_DEFAULT]);
    EXPECT_STREQ(g_pressureUnitKeys[SelectedRow(g_pressureUnitFlags, defaultMask)], "psia");
    EXPECT_STREQ(g_temperatureUnitKeys[SelectedRow(g_temperatureUnitFlags, defaultMask)], "degC");
}

// The key written with values and the label offered name the same unit.
TEST(UnitTables, KeysAndLabelsNameTheSameUnit) {
    std::set<std::string_view> keys, labels;
    for (int i = 0; i < kPressureUnitCount; ++i) {
        SCOPED_TRACE(g_pressureUnitKeys[i]);
        // insert reports false in its second member when the key is already there, which makes
        // this the test for duplicates.
        EXPECT_TRUE(keys.insert(g_pressureUnitKeys[i]).second);
        EXPECT_FALSE(HasBlank(g_pressureUnitKeys[i]));
        const std::string_view label = g_pressureUnitLabels[i];
        if (label.empty())
            continue;
        EXPECT_TRUE(labels.insert(label).second);
        // A label may differ from its key only by capitals, so one can be derived from the other.
        EXPECT_EQ(Lower(label), g_pressureUnitKeys[i]);
    }
    // A search by text for "psi" also finds it in "psia" and "psig".
    EXPECT_NE(std::string_view(g_pressureUnitKeys[1]).find(g_pressureUnitKeys[5]), std::string_view::npos);
    EXPECT_NE(std::string_view(g_pressureUnitKeys[4]).find(g_pressureUnitKeys[5]), std::string_view::npos);

    std::set<std::string_view> temperatureKeys, names;
    for (int i = 0; i < kTemperatureUnitCount; ++i) {
        const std::string_view key = g_temperatureUnitKeys[i];
        const std::string_view name = g_temperatureUnitNames[i];
        SCOPED_TRACE(key);
        EXPECT_TRUE(temperatureKeys.insert(key).second);
        EXPECT_TRUE(names.insert(name).second);
        // The check that follows takes the first letter of the name, so an empty name must stop
        // the test here.
        ASSERT_FALSE(name.empty());
        // Either the key is the name itself, as with Kelvin, or it is "deg" and the name's first
        // letter: Celsius gives degC.
        EXPECT_TRUE(key == name || key == "deg" + std::string(1, name[0])) << name;
    }
}

// Pressure values line up in the text outputs: ten characters, blank first.
TEST(UnitTables, PressureFormatsAreTenWide) {
    for (const char* format : g_pressureUnitFormats) {
        SCOPED_TRACE(format);
        // A format such as " %9.2f" gives one blank and a field of nine. Zero is enough to measure
        // it, as the field width pads short values.
        EXPECT_EQ(PrintedWidth(format), 10u);
        EXPECT_EQ(Printf(format, 0.0)[0], ' ');
    }
}

TEST(UnitTables, MaskSelectsTheLowestRowOfEachGroup) {
    struct Case {
        int32_t mask;
        int pressureRow;
        int temperatureRow;
    };
    const Case cases[] = {
        {66642, 1, 0},                            // the default: psia, degC
        {UNITS_BAR | UNITS_PSIA, 0, -1},          // bar wins over psia
        {UNITS_KG_CM2 | UNITS_PSIG, 2, -1},       // kg/cm2 wins over psig
        {UNITS_PSIG | UNITS_RANKINE, 4, 3},       // psig, Rankine
        {UNITS_FAHRENHEIT | UNITS_KELVIN, -1, 1}, // degF wins over Kelvin
        {UNITS_SECONDS | UNITS_METERS, -1, -1},   // time and depth bits belong to neither group
    };
    // Pressure and temperature are looked up separately in the same mask, so a mask may select a
    // row in one group and none, -1, in the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(SelectedRow(g_pressureUnitFlags, c.mask), c.pressureRow);
        EXPECT_EQ(SelectedRow(g_temperatureUnitFlags, c.mask), c.temperatureRow);
    }
}

// The display units the program shows, built once from the mask: a group
// without a bit keeps the units it had (the default mask's on a first build),
// so no mask leaves a factor of 0 or an empty label.
TEST(DisplayUnits, BuiltFromTheMask) {
    struct Case {
        int32_t mask;
        const char* pressure;
        float pressureFactor, pressureOffset;
        const char* format;
        const char* temperature;
        float tempFactor, tempOffset;
        const char* time;
        float timeFactor;
        const char* depth;
        bool feet;
    };
    // The factors here multiply, while those in the unit tables divide, hence the reciprocals: 1 /
    // 0.06894757 is about 14.5038 psi per bar. The offset is added after the factor, so psig has
    // -14.6959486 and Fahrenheit 32.
    const Case cases[] = {
        {kDefaultUnitsMask, "psia", 1.0f / 0.06894757f, 0.0f, " %9.2f", "degC", 1.0f, 0.0f, "sec", 1.0f,
         "Meters", false},
        {UNITS_PSIG | UNITS_FAHRENHEIT | UNITS_MINUTES | UNITS_FEET, "psig", 1.0f / 0.06894757f, -14.6959486f,
         " %9.2f", "degF", 1.0f / 0.5555556f, 32.0f, "min", 60.0f, "Feet", true},
        // Both depth bits: metres, the first row, for the label and the values.
        {UNITS_KPA | UNITS_KELVIN | UNITS_HOURS | UNITS_METERS | UNITS_FEET, "kpa", 100.0f, 0.0f, " %9.0f",
         "Kelvin", 1.0f, 273.15f, "hr", 3600.0f, "Meters", false},
        // No pressure and no depth bit: those of the default mask.
        {UNITS_RANKINE | UNITS_MINUTES | UNITS_HOURS, "psia", 1.0f / 0.06894757f, 0.0f, " %9.2f", "Rankine",
         1.0f / 0.5555556f, 491.67f, "min", 60.0f, "Meters", false},
        {0, "psia", 1.0f / 0.06894757f, 0.0f, " %9.2f", "degC", 1.0f, 0.0f, "sec", 1.0f, "Meters", false},
    };
    EXPECT_EQ(kDefaultUnitsMask, 66642);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const DisplayUnits u = DisplayUnits::FromMask(c.mask);
        // The mask is kept as it was given, even when a missing group was filled from the
        // defaults.
        EXPECT_EQ(u.mask, c.mask);
        EXPECT_EQ(u.pressureLabel, c.pressure);
        EXPECT_FLOAT_EQ(u.pressureFactor, c.pressureFactor);
        EXPECT_FLOAT_EQ(u.pressureOffset, c.pressureOffset);
        EXPECT_EQ(u.pressureFormat, c.format);
        EXPECT_EQ(u.tempLabel, c.temperature);
        EXPECT_FLOAT_EQ(u.tempFactor, c.tempFactor);
        EXPECT_FLOAT_EQ(u.tempOffset, c.tempOffset);
        EXPECT_EQ(u.timeLabel, c.time);
        EXPECT_EQ(u.timeFactor, c.timeFactor);
        EXPECT_STREQ(u.time.label, c.time);
        EXPECT_EQ(u.time.factor, c.timeFactor);
        EXPECT_EQ(u.depthLabel, c.depth);
        EXPECT_EQ(u.Feet(), c.feet);
    }

    // A later mask keeps the groups it has no bit of from the earlier units.
    const DisplayUnits bar = DisplayUnits::FromMask(UNITS_BAR | UNITS_FAHRENHEIT | UNITS_HOURS | UNITS_FEET);
    // Only the temperature bit of this mask names a unit; UNITS_ABSOLUTE_TIME is an option.
    // Pressure, time and depth therefore come from the second argument. Density has no bit in
    // either mask and stays at the default's first row.
    const DisplayUnits later = DisplayUnits::FromMask(UNITS_KELVIN | UNITS_ABSOLUTE_TIME, bar);
    EXPECT_EQ(later.pressureLabel, "bar");
    EXPECT_EQ(later.tempLabel, "Kelvin");
    EXPECT_EQ(later.timeLabel, "hr");
    EXPECT_EQ(later.timeFactor, 3600.0f);
    EXPECT_EQ(later.time, g_timeUnits[2]);
    EXPECT_EQ(later.depthLabel, "Feet");
    EXPECT_TRUE(later.Feet());
    EXPECT_EQ(later.density, g_densityUnits[0]);
    EXPECT_TRUE(later.AbsoluteTime());

    // Stored degrees Celsius and bar into the shown units.
    const DisplayUnits shown = DisplayUnits::FromMask(UNITS_PSIG | UNITS_FAHRENHEIT);
    // Worked values: 100 * 1.8 + 32 = 212, and -40 is the same in both scales. For psig, 1.01325
    // bar is 14.696 psi, less 14.696 gives 0, and 11 bar is 159.54 - 14.70 = 144.85.
    EXPECT_NEAR(shown.ShownTemperature(100.0f), 212.0f, 1e-3f);
    EXPECT_NEAR(shown.ShownTemperature(-40.0), -40.0, 1e-4);
    EXPECT_NEAR(shown.ShownPressure(1.01325f), 0.0f, 1e-3f);
    EXPECT_NEAR(shown.ShownPressure(11.0), 144.85, 1e-2);
}

// The one rule for the time unit: the first of the seconds, minutes and hours
// bits; with none, seconds.
TEST(UnitTables, TimeUnitIsTheFirstTimeBitOfTheMask) {
    for (const int32_t mask : testunits::EveryTimeMask()) {
        // The order of these tests is the rule itself: a mask with both the minutes and the hours
        // bit gives minutes.
        const TimeUnit expected = (mask & UNITS_SECONDS)   ? g_timeUnits[0]
                                  : (mask & UNITS_MINUTES) ? g_timeUnits[1]
                                  : (mask & UNITS_HOURS)   ? g_timeUnits[2]
                                                           : g_timeUnits[0];
        // The absolute-time bit is added to every mask to show that it has no influence on the
        // choice of unit.
        const DisplayUnits u = DisplayUnits::FromMask(mask | UNITS_ABSOLUTE_TIME);
        EXPECT_EQ(u.time.bit, expected.bit) << mask;
        // Label and factor are held twice, on their own and within time, so the two copies have to
        // agree.
        EXPECT_EQ(u.timeLabel, u.time.label) << mask;
        EXPECT_EQ(u.timeFactor, u.time.factor) << mask;
    }
}

// Each unit against a known physical value, so a slipped factor or offset shows.
TEST(UnitTables, ConversionsFromBarAndCelsius) {
    // Shown value = value / factor - offset.
    auto pressure = [](int row, double bar) {
        return bar / g_pressureUnitFactors[row] - g_pressureUnitOffsets[row];
    };
    auto temperature = [](int row, double c) {
        return c / g_temperatureUnitFactors[row] - g_temperatureUnitOffsets[row];
    };
    EXPECT_NEAR(pressure(0, 1.0), 1.0, 1e-6);
    EXPECT_NEAR(pressure(1, 1.0), 14.503774, 1e-4);
    EXPECT_NEAR(pressure(2, 1.0), 1.0197162, 1e-5);
    EXPECT_NEAR(pressure(3, 1.0), 100.0, 1e-4);
    // One standard atmosphere, 1.01325 bar, is the zero point of gauge pressure.
    EXPECT_NEAR(pressure(4, 1.01325), 0.0, 1e-4);
    EXPECT_NEAR(pressure(5, 1.0), 14.503774, 1e-4);
    EXPECT_NEAR(temperature(0, 37.5), 37.5, 1e-6);
    EXPECT_NEAR(temperature(1, 100.0), 212.0, 1e-4);
    EXPECT_NEAR(temperature(2, 0.0), 273.15, 1e-4);
    EXPECT_NEAR(temperature(3, 0.0), 491.67, 1e-4);
    // Compared exactly: the table has to hold the float nearest to 5/9, not a shortened decimal.
    EXPECT_EQ(g_temperatureUnitFactors[1], 5.0f / 9.0f);
    EXPECT_EQ(g_temperatureUnitFactors[3], 5.0f / 9.0f);
}

TEST(UnitTables, DepthUnitSpellings) {
    // Only an exact match is replaced; a text that is not in the list comes back unchanged, which
    // is why "FT" and "Meters" stay as they are.
    auto normalised = [](std::string_view spelling) -> std::string {
        for (int i = 0; i < kDepthUnitSpellingCount; ++i)
            if (spelling == g_depthUnitSpellings[i])
                return g_depthUnitNames[i];
        return std::string(spelling);
    };
    EXPECT_EQ(normalised("ft"), "Feet");
    EXPECT_EQ(normalised("Mts/minute"), "Meters/min");
    EXPECT_EQ(normalised("M/Min."), "Meters/min");
    EXPECT_EQ(normalised("m"), "Meters");
    EXPECT_EQ(normalised("FT"), "FT"); // case matters
    EXPECT_EQ(normalised("Meters"), "Meters");
    std::set<std::string_view> spellings(g_depthUnitSpellings.begin(), g_depthUnitSpellings.end());
    EXPECT_EQ(spellings.size(), size_t(kDepthUnitSpellingCount));

    // A spelling says its unit by its first letter and a speed by its slash.
    for (int i = 0; i < kDepthUnitSpellingCount; ++i) {
        const std::string_view spelling = g_depthUnitSpellings[i];
        const std::string_view name = g_depthUnitNames[i];
        SCOPED_TRACE(spelling);
        const bool speed = spelling.find('/') != std::string_view::npos;
        const bool feet = std::tolower(static_cast<unsigned char>(spelling[0])) == 'f';
        // Builds the expected name from the spelling alone: "Mts/minute" starts with m and has a
        // slash, so it must map to "Meters/min". A new spelling that breaks this pattern fails
        // here.
        EXPECT_EQ(name, std::string(feet ? "Feet" : "Meters") + (speed ? "/min" : ""));
        EXPECT_TRUE(feet || std::tolower(static_cast<unsigned char>(spelling[0])) == 'm');
    }
}

TEST(UnitTables, ChannelColours) {
    EXPECT_EQ(RgbColor(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(RgbColor(0, 0, 255), 0xFF0000u);
    // Red sits in the lowest byte and blue in the third, so (127, 64, 200) is 0xC8407F. The three
    // readers have to undo exactly that order.
    const uint32_t mixed = RgbColor(127, 64, 200);
    EXPECT_EQ(RedOf(mixed), 127);
    EXPECT_EQ(GreenOf(mixed), 64);
    EXPECT_EQ(BlueOf(mixed), 200);

    std::set<std::string_view> mnemonics(g_channelMnemonics.begin(), g_channelMnemonics.end());
    EXPECT_EQ(mnemonics.size(), size_t(kChannelMnemonicCount));
    EXPECT_FALSE(mnemonics.count("press"));
    for (int i = 0; i < kChannelMnemonicCount; ++i) {
        SCOPED_TRACE(g_channelMnemonics[i]);
        // A time-data label is matched up to its first blank.
        EXPECT_FALSE(HasBlank(g_channelMnemonics[i]));
        EXPECT_NE(std::string_view(g_channelMnemonics[i]), "");
        // A colour takes up 24 bits, and the top byte stays zero.
        EXPECT_EQ(g_channelColors[i] >> 24, 0u);
        // Black is what an unknown channel gets.
        EXPECT_NE(g_channelColors[i], 0u);
    }

    // Names of one quantity are drawn alike.
    auto colorOf = [](std::string_view mnemonic) -> uint32_t {
        for (int i = 0; i < kChannelMnemonicCount; ++i)
            if (mnemonic == g_channelMnemonics[i])
                return g_channelColors[i];
        // Recording a failure does not stop the test, and two unknown names would both give 0 and
        // compare equal. This message is what reveals a misspelt name in the families below.
        ADD_FAILURE() << "no mnemonic " << mnemonic;
        return 0;
    };
    const std::initializer_list<std::string_view> families[] = {
        {"Depth", "DEPT", "DEP"},
        {"Press", "Pressure"},
        {"Temp", "Temperature"},
        {"RPS", "-RPS"},
        {"LSPD", "SPEED"},
        {"RRateX", "RateX"},
        {"RRateY", "RateY"},
        {"RRateZ", "RateZ"},
        {"AcelX", "RAcelX"},
        {"AcelY", "RAcelY"},
        {"AcelZ", "RAcelZ"},
        {"NITemp", "JOTemp", "GRTemp"},
        {"TempA", "TempAX", "TempAY", "TempAZ"},
        {"TempGXY", "TempGX", "TempGY"},
    };
    // Each name is compared with the first of its family, so the colours can be changed freely as
    // long as a whole family changes together.
    for (const auto& family : families)
        for (std::string_view mnemonic : family)
            EXPECT_EQ(colorOf(mnemonic), colorOf(*family.begin())) << mnemonic;
}

// The supply channels are found by the headings the text outputs give them.
TEST(UnitTables, PowerMnemonicsAreSupplyChannelHeadings) {
    std::set<std::string_view> distinct(g_powerMnemonics.begin(), g_powerMnemonics.end());
    EXPECT_EQ(distinct.size(), size_t(kPowerMnemonicCount));
    for (const char* mnemonic : g_powerMnemonics) {
        SCOPED_TRACE(mnemonic);
        bool found = false;
        for (int t = 0; t < kToolTypeCount; ++t)
            for (int ch = 0; ch < g_toolChannelCount[t]; ++ch) {
                const ChannelDescriptor& row = g_channelDescriptors[t][ch];
                // Headings are padded with blanks to their column width, so they are trimmed
                // before the comparison. One heading can occur in several tools, and every row
                // that matches must have a unit of volts or milliamperes.
                if (Trimmed(row[CHANNEL_COLUMN_HEADING]) != mnemonic)
                    continue;
                found = true;
                const std::string unit = Lower(row[CHANNEL_UNIT]);
                EXPECT_TRUE(unit == "volt" || unit == "v" || unit == "ma") << row[CHANNEL_LONG_NAME];
            }
        // Without this check, a mnemonic that matches no heading would pass, as the unit test
        // above would never run for it.
        EXPECT_TRUE(found);
    }
}

TEST(UnitTables, ScaleStepTextsMatchTheirValues) {
    for (int i = 0; i < kScaleStepCount; ++i) {
        SCOPED_TRACE(i);
        // The texts and the values are separate arrays linked by index. strtof rounds the text to
        // the same float as the literal, so exact equality can be asked for.
        EXPECT_EQ(std::strtof(g_scaleStepTextsA[i], nullptr), g_scaleStepsA[i]) << g_scaleStepTextsA[i];
        EXPECT_EQ(std::strtof(g_scaleStepTextsB[i], nullptr), g_scaleStepsB[i]) << g_scaleStepTextsB[i];
        EXPECT_TRUE(IsWholeNumber(g_scaleStepTextsA[i])) << g_scaleStepTextsA[i];
        EXPECT_TRUE(IsWholeNumber(g_scaleStepTextsB[i])) << g_scaleStepTextsB[i];
        // The list offers the steps from fine to coarse.
        if (i > 0) {
            EXPECT_GT(g_scaleStepsA[i], g_scaleStepsA[i - 1]);
            EXPECT_GT(g_scaleStepsB[i], g_scaleStepsB[i - 1]);
        }
    }
}

// ---------------------------------------------------------------------------
// Tool tables

TEST(ToolTables, TypeNamesAndAddressesAreDistinct) {
    std::set<std::string_view> names(g_toolTypeNames.begin(), g_toolTypeNames.end());
    EXPECT_EQ(names.size(), size_t(kToolTypeCount));
    EXPECT_FALSE(names.count(""));
    std::set<uint8_t> addresses(g_toolAddresses.begin(), g_toolAddresses.end());
    EXPECT_EQ(addresses.size(), size_t(kToolTypeCount));
    for (int t = 0; t < kToolTypeCount; ++t) {
        SCOPED_TRACE(g_toolTypeNames[t]);
        EXPECT_GT(g_toolRecordSizes[t], 0);
        EXPECT_GT(g_toolChannelCount[t], 0);
        // The channel and command tables have a fixed number of rows for each type. A count above
        // that limit would send the loops below past the end of a table.
        EXPECT_LE(g_toolChannelCount[t], kMaxToolChannels);
        EXPECT_LE(g_toolCommandCount[t], kMaxToolCommands);
    }
}

TEST(ToolTables, BusAddressLookupOverTypesZeroToSix) {
    auto typeOf = [](uint8_t address) {
        // Only the first kCommandToolTypes types are searched, so the VORN-M gives -1 although it
        // has an address in the table.
        for (int t = 0; t < kCommandToolTypes; ++t)
            if (g_toolAddresses[t] == address)
                return t;
        return -1;
    };
    EXPECT_EQ(typeOf(0xE8), TOOL_HURB);
    EXPECT_EQ(typeOf(0xFF), TOOL_DALK);
    EXPECT_EQ(typeOf(0xF2), -1); // the VORN-M is never named by a head's tool string
    EXPECT_EQ(typeOf(0x00), -1);
}

TEST(ToolTables, ChannelRowsFilledUpToTheCountAndEmptyBeyond) {
    std::set<std::string_view> longNames;
    for (int t = 0; t < kToolTypeCount; ++t) {
        // A module's channels carry its name (the spinner module's its own).
        std::string prefix = t == TOOL_JOXL ? "SPINNER" : g_toolTypeNames[t];
        // Channel names leave out the dash of the type name: "VORN-B" becomes "VORNB".
        std::erase(prefix, '-');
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
            // The set is kept across all tools because a channel is selected by its long name
            // alone; a name used twice would be ambiguous.
            EXPECT_TRUE(longNames.insert(row[CHANNEL_LONG_NAME]).second) << row[CHANNEL_LONG_NAME];
            EXPECT_TRUE(std::string_view(row[CHANNEL_LONG_NAME]).starts_with(prefix))
                << row[CHANNEL_LONG_NAME];
            // LAS curve lines take mnemonic and unit as single words.
            EXPECT_FALSE(HasBlank(row[CHANNEL_MNEMONIC])) << row[CHANNEL_MNEMONIC];
            EXPECT_FALSE(HasBlank(row[CHANNEL_UNIT])) << row[CHANNEL_UNIT];
            std::string_view description = row[CHANNEL_DESCRIPTION];
            // The description has to end with its only newline. If there were none, find would
            // give npos, which differs from the last index of a text that is not empty.
            EXPECT_EQ(description.find('\n'), description.size() - 1) << description;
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

// The text outputs line headings up over their values: both headings are as
// wide as one written value, save the placeholders (replaced by the unit
// key) and two headings kept as the files have always had them.
TEST(ToolTables, HeadingsAreAsWideAsTheirValues) {
    struct Odd {
        ToolType type;
        int channel;
        size_t headingWidth;
    };
    // Two headings have a width of their own, looked up by tool and channel; they take the place
    // of the format's width below. An entry here must move along if the channel rows are
    // reordered.
    const Odd oddHeadings[] = {{TOOL_DALK, 3, 9}, {TOOL_VORNM, 15, 7}};
    for (int t = 0; t < kToolTypeCount; ++t) {
        for (int ch = 0; ch < g_toolChannelCount[t]; ++ch) {
            SCOPED_TRACE(testing::Message() << g_toolTypeNames[t] << " channel " << ch);
            const ChannelDescriptor& row = g_channelDescriptors[t][ch];
            const std::string_view format = row[CHANNEL_FORMAT];
            ASSERT_TRUE(format.starts_with(" %") && format.ends_with("f")) << format;
            // A format of " %7.2f" prints 8 characters, so both its headings need 8. The column
            // heading must also end in a blank, which keeps neighbouring columns apart.
            const size_t width = PrintedWidth(row[CHANNEL_FORMAT]);
            size_t headingWidth = width;
            for (const Odd& odd : oddHeadings)
                if (odd.type == t && odd.channel == ch)
                    headingWidth = odd.headingWidth;
            EXPECT_EQ(std::string_view(row[CHANNEL_COLUMN_HEADING]).size(), headingWidth)
                << '"' << row[CHANNEL_COLUMN_HEADING] << '"';
            EXPECT_TRUE(std::string_view(row[CHANNEL_COLUMN_HEADING]).ends_with(' '));
            const std::string_view unitHeading = row[CHANNEL_UNIT_HEADING];
            if (unitHeading != "deg" && unitHeading != "press") {
                EXPECT_EQ(unitHeading.size(), width) << '"' << unitHeading << '"';
            }
        }
    }
}

// Names the written files have always carried, odd as they look.
TEST(ToolTables, NamesKeptAsTheFilesHaveThem) {
    EXPECT_STREQ(g_channelDescriptors[TOOL_VORNM][15][CHANNEL_LONG_NAME], "VORNM-TempA");
    EXPECT_STREQ(g_channelDescriptors[TOOL_VORNM][15][CHANNEL_MNEMONIC], "TempAX");
    EXPECT_STREQ(g_channelDescriptors[TOOL_VORNM][23][CHANNEL_MNEMONIC], "MotPOS");
    EXPECT_STREQ(g_channelDescriptors[TOOL_VORNM][23][CHANNEL_COLUMN_HEADING], "   MotPos ");
}

TEST(ToolTables, ToolCommands) {
    std::set<std::string_view> names;
    for (int t = 0; t < kCommandToolTypes; ++t) {
        for (int i = 0; i < kMaxToolCommands; ++i) {
            SCOPED_TRACE(testing::Message() << g_toolTypeNames[t] << " command " << i);
            for (const char* text : g_toolCommands[t][i]) {
                ASSERT_NE(text, nullptr);
                // One comparison covers both halves of the table: up to the count no text may be
                // empty, and beyond it every text must be.
                EXPECT_EQ(std::string_view(text).empty(), i >= g_toolCommandCount[t]);
            }
            if (i >= g_toolCommandCount[t])
                continue;
            // The command window lists the commands of every module by name.
            const std::string_view name = g_toolCommands[t][i][COMMAND_NAME];
            EXPECT_TRUE(names.insert(name).second) << name;
            // Here the prefix is the type name with its dash, unlike the channel names, where the
            // dash is dropped.
            EXPECT_TRUE(name.starts_with(g_toolTypeNames[t])) << name;
            EXPECT_TRUE(std::string_view(g_toolCommands[t][i][COMMAND_HELP]).starts_with("Arg: "));
        }
    }
    EXPECT_EQ(g_toolCommandCount[TOOL_VORNM], 0);
}

TEST(ToolTables, DalkCommandsByHead) {
    // Lists the rows whose heads text contains the given letter; a row marked "BC" appears for
    // both heads.
    auto listed = [](char head) {
        std::vector<int> rows;
        for (int i = 0; i < kDalkCommandCount; ++i)
            if (std::string_view(g_dalkCommands[i][DALK_COMMAND_HEADS]).find(head) != std::string_view::npos)
                rows.push_back(i);
        return rows;
    };
    EXPECT_EQ(listed('B'), (std::vector<int>{0, 1, 2, 3, 4, 9, 14, 15}));
    // Every row is marked either "BC" or "C", so head C is offered all 16 commands and head B only
    // 8 of them.
    EXPECT_EQ(listed('C').size(), 16u);
    for (int i = kDalkCommandCount; i < kDalkCommandRows; ++i)
        for (const char* text : g_dalkCommands[i])
            EXPECT_STREQ(text, "");

    // Rows 2 to 15 read or write; the help says which and what comes back.
    std::set<std::string_view> texts;
    for (int i = 0; i < kDalkCommandCount; ++i) {
        const std::string_view text = g_dalkCommands[i][DALK_COMMAND_TEXT];
        const std::string_view help = g_dalkCommands[i][DALK_COMMAND_HELP];
        const std::string_view heads = g_dalkCommands[i][DALK_COMMAND_HEADS];
        SCOPED_TRACE(text);
        EXPECT_TRUE(texts.insert(text).second);
        EXPECT_TRUE(heads == "BC" || heads == "C") << heads;
        // Row 0 has no help text at all. Row 1 has a response line but is neither a read nor a
        // write, so it leaves the loop after that check.
        if (i == 0) {
            EXPECT_EQ(help, "");
            continue;
        }
        EXPECT_NE(help.find("\nResponse: "), std::string_view::npos) << help;
        if (i < 2)
            continue;
        const bool reads = text.starts_with("READ ");
        // The first word of the command and that of its help must agree: "READ " goes with "Reads
        // " and "WRITE " with "Writes ".
        EXPECT_TRUE(reads || text.starts_with("WRITE ")) << text;
        EXPECT_TRUE(help.starts_with(reads ? "Reads " : "Writes ")) << help;
    }
}

// Both boxes reach the same first cells; every used cell is a cell of its own.
// The cells themselves are the head's, which nothing else here pins down: a
// slipped cell would read or write the wrong byte of a real head.
TEST(ToolTables, BoxAddressMaps) {
    const BoxAddressMap dalkB = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xB0,
                                 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x07};
    const BoxAddressMap dalkC = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07,
                                 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
    EXPECT_EQ(g_boxAddressMaps[0], dalkB);
    EXPECT_EQ(g_boxAddressMaps[1], dalkC);
    for (int box = 0; box < kBoxAddressMapRows; ++box) {
        SCOPED_TRACE(box);
        const BoxAddressMap& map = g_boxAddressMaps[box];
        // Only the used part goes into the set; the entries behind it are zero and would count as
        // duplicates of cell 0x00.
        std::set<uint8_t> cells(map.begin(), map.begin() + kBoxAddressMapUsed);
        EXPECT_EQ(cells.size(), size_t(kBoxAddressMapUsed));
        for (int i = kBoxAddressMapUsed; i < kBoxAddressMapSize; ++i)
            EXPECT_EQ(map[i], 0);
        // The first six cells are compared with those of box 0, so code that uses only these need
        // not know which box is connected. From the seventh on the maps differ: 0xB0 against 0x07.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(map[i], g_boxAddressMaps[0][i]) << i;
    }
}

} // namespace
