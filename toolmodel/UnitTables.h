#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Units, channel mnemonics with their plot colours, and depth steps. Tables of
// one subject are parallel: row n of each describes the same unit, channel or
// step. None of them changes at run time.

// A colour as the program stores it: red in the low byte, then green, then
// blue, top byte 0.
constexpr uint32_t RgbColor(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16);
}
constexpr uint8_t RedOf(uint32_t color) {
    return uint8_t(color);
}
constexpr uint8_t GreenOf(uint32_t color) {
    return uint8_t(color >> 8);
}
constexpr uint8_t BlueOf(uint32_t color) {
    return uint8_t(color >> 16);
}

// Bits of the units mask (program parameter "Units"). The pressure and
// temperature bits are those of the unit tables below; the others choose the
// time, depth and density units, and UNITS_ABSOLUTE_TIME shows times as a
// date and clock.
enum UnitsMaskBit : int32_t {
    UNITS_BAR = 0x1,
    UNITS_PSIA = 0x2,
    UNITS_KG_CM2 = 0x4,
    UNITS_ABSOLUTE_TIME = 0x8,
    UNITS_CELSIUS = 0x10,
    UNITS_FAHRENHEIT = 0x20,
    UNITS_SECONDS = 0x40,
    UNITS_MINUTES = 0x80,
    UNITS_HOURS = 0x200,
    UNITS_METERS = 0x400,
    UNITS_FEET = 0x800,
    UNITS_KPA = 0x1000,
    UNITS_KELVIN = 0x2000,
    UNITS_RANKINE = 0x4000,
    UNITS_PSIG = 0x8000,
    UNITS_DENSITY_GCC = 0x10000,
    UNITS_DENSITY_PPG = 0x20000,
    UNITS_DENSITY_KGM3 = 0x40000,
};

// The mask a first start uses: psia, degrees Celsius, seconds, metres, g/cc.
inline constexpr int32_t kDefaultUnitsMask =
    UNITS_PSIA | UNITS_CELSIUS | UNITS_SECONDS | UNITS_METERS | UNITS_DENSITY_GCC;

// A unit of elapsed time (seconds from the log start) with what the program
// shows and writes for it. Every view, table and file takes its time unit
// from DisplayUnits::time, so all of them agree.
struct TimeUnit {
    int32_t bit = UNITS_SECONDS;  // its units-mask bit
    float factor = 1.0f;          // seconds per unit: 1, 60 or 3600
    int decimals = 2;             // of a time in this unit: 2, 4 or 6
    const char* label = "sec";    // labels, table titles, the text pane, survey reports
    const char* word = "secs";    // LAS curve units and time columns, station and merged files
    const char* name = "Seconds"; // the options dialog's item

    bool operator==(const TimeUnit& other) const { return bit == other.bit; }
    // A time in seconds in this unit.
    double Shown(double seconds) const { return seconds / double(factor); }
};

// Seconds, minutes, hours, in the order the mask's time bits are tested.
inline constexpr int kTimeUnitCount = 3;
inline constexpr std::array<TimeUnit, kTimeUnitCount> g_timeUnits{{
    {UNITS_SECONDS, 1.0f, 2, "sec", "secs", "Seconds"},
    {UNITS_MINUTES, 60.0f, 4, "min", "mins", "Minutes"},
    {UNITS_HOURS, 3600.0f, 6, "hr", "hr", "Hours"},
}};

// A unit of depth with every form the program writes it in. Depths are
// stored in metres; a depth shown in this unit is metres * perMetre.
struct DepthUnit {
    int32_t bit = UNITS_METERS;    // its units-mask bit
    float perMetre = 1.0f;         // shown units per metre: 1 or 3.2808399
    const char* label = "Meters";  // labels, plot titles, table titles, the options dialog's item
    const char* word = "Mts";      // collection table titles, station files
    const char* symbol = "m";      // continuous LAS, merge steps and density filter
    const char* bracketed = "[m]"; // the station table's depth title

    bool operator==(const DepthUnit& other) const { return bit == other.bit; }
    // Depths are shown in feet.
    bool Feet() const { return bit == UNITS_FEET; }
};

// Metres, feet, in the order the mask's depth bits are tested.
inline constexpr int kDepthUnitCount = 2;
inline constexpr std::array<DepthUnit, kDepthUnitCount> g_depthUnits{{
    {UNITS_METERS, 1.0f, "Meters", "Mts", "m", "[m]"},
    {UNITS_FEET, 3.2808399f, "Feet", "Feet", "ft", "[ft]"},
}};

// A unit of fluid density. Densities are computed in g/cc; one shown in
// this unit is g/cc * perGcc.
struct DensityUnit {
    int32_t bit = UNITS_DENSITY_GCC; // its units-mask bit
    float perGcc = 1.0f;             // shown units per g/cc: 1, 8.345404452 or 1000
    int decimals = 3;                // of a density in this unit: 3, 3 or 1
    const char* label = "G/CC";      // file columns and headers, the options dialog's item

    bool operator==(const DensityUnit& other) const { return bit == other.bit; }
};

// G/CC, PPG, KG/M3, in the order the mask's density bits are tested.
inline constexpr int kDensityUnitCount = 3;
inline constexpr std::array<DensityUnit, kDensityUnitCount> g_densityUnits{{
    {UNITS_DENSITY_GCC, 1.0f, 3, "G/CC"},
    {UNITS_DENSITY_PPG, 8.345404452f, 3, "PPG"},
    {UNITS_DENSITY_KGM3, 1000.0f, 1, "KG/M3"},
}};

// The mask with a unit of every group (pressure, temperature, time, depth,
// density): a group `mask` has no bit of takes its bit of the default mask,
// and its name ("temperature") is added to `filled` when given. A group with
// several bits is left as it is (its first unit is the one read).
int32_t WithEveryUnitGroup(int32_t mask, std::vector<std::string>* filled = nullptr);

// The units the operator sees values in, built from the units mask. Values
// are stored in seconds, degrees Celsius, bar and metres; a value built
// without a mask shows them as stored and has no unit texts.
struct DisplayUnits {
    int32_t mask = 0;
    // The time unit: the first of the seconds, minutes and hours bits the
    // mask has; timeFactor and timeLabel repeat its factor and label.
    TimeUnit time{};
    float timeFactor = 1.0f; // seconds per shown time unit
    std::string timeLabel{};
    // The rows of the pressure and temperature tables the mask chose; -1
    // for none (the stored units).
    int pressureRow = -1;
    int temperatureRow = -1;
    // shown = stored * factor + offset, stored in degrees Celsius
    float tempFactor = 1.0f;
    float tempOffset = 0.0f;
    std::string tempLabel{};
    // shown = stored * factor + offset, stored in bar
    float pressureFactor = 1.0f;
    float pressureOffset = 0.0f;
    std::string pressureLabel{};
    std::string pressureFormat{}; // printf format of one shown pressure
    // The depth unit: the first of the metres and feet bits the mask has;
    // depthLabel repeats its label.
    DepthUnit depth{};
    std::string depthLabel{};
    // The density unit: the first of the G/CC, PPG and KG/M3 bits the mask has.
    DensityUnit density{};

    // The units of `mask`. A group (pressure, temperature, time, depth,
    // density) the mask has no bit of keeps the units of `kept`: a stored
    // mask that lacks a group never leaves a factor of 0 or an empty label
    // behind. With several bits of a group the first row of its table (time:
    // seconds, minutes, hours; depth: metres, feet; density: G/CC, PPG,
    // KG/M3) wins.
    static DisplayUnits FromMask(int32_t mask, const DisplayUnits& kept);
    // As above, the missing groups from the default mask's units.
    static DisplayUnits FromMask(int32_t mask);
    // Bar and degrees Celsius, with the labels; the rest as the default mask's.
    static DisplayUnits AsStored();

    // Depths are shown in feet.
    bool Feet() const { return depth.Feet(); }
    // Times are shown as a date and clock rather than from the log start.
    bool AbsoluteTime() const { return AbsoluteTimeIn(mask); }
    static bool AbsoluteTimeIn(int32_t mask) { return (mask & UNITS_ABSOLUTE_TIME) != 0; }
    // `mask` with times shown as a date and clock, or from the log start.
    static int32_t WithAbsoluteTime(int32_t mask, bool absolute) {
        return absolute ? (mask | UNITS_ABSOLUTE_TIME) : (mask & ~int32_t(UNITS_ABSOLUTE_TIME));
    }

    float ShownTemperature(float degC) const { return degC * tempFactor + tempOffset; }
    double ShownTemperature(double degC) const { return degC * double(tempFactor) + double(tempOffset); }
    float ShownPressure(float bar) const { return bar * pressureFactor + pressureOffset; }
    double ShownPressure(double bar) const { return bar * double(pressureFactor) + double(pressureOffset); }
};

// Pressure units. A pressure p in a row's unit is (p + offset) * factor bar.
// The last row ("psi") shares its mask bit with "psia" and has no label, so
// only a search by unit text reaches it.
inline constexpr int kPressureUnitCount = 6;
extern const std::array<const char*, kPressureUnitCount> g_pressureUnitKeys;
extern const std::array<const char*, kPressureUnitCount> g_pressureUnitLabels;
extern const std::array<const char*, kPressureUnitCount> g_pressureUnitFormats;
extern const std::array<int32_t, kPressureUnitCount> g_pressureUnitFlags;
extern const std::array<float, kPressureUnitCount> g_pressureUnitFactors;
extern const std::array<float, kPressureUnitCount> g_pressureUnitOffsets;

// Temperature units. A temperature t in a row's unit is (t + offset) * factor
// degrees Celsius.
inline constexpr int kTemperatureUnitCount = 4;
extern const std::array<const char*, kTemperatureUnitCount> g_temperatureUnitKeys;
extern const std::array<const char*, kTemperatureUnitCount> g_temperatureUnitNames;
extern const std::array<int32_t, kTemperatureUnitCount> g_temperatureUnitFlags;
extern const std::array<float, kTemperatureUnitCount> g_temperatureUnitFactors;
extern const std::array<float, kTemperatureUnitCount> g_temperatureUnitOffsets;

// Spellings of depth and speed units met in depth-recorder files, and the
// unit each stands for.
inline constexpr int kDepthUnitSpellingCount = 15;
extern const std::array<const char*, kDepthUnitSpellingCount> g_depthUnitSpellings;
extern const std::array<const char*, kDepthUnitSpellingCount> g_depthUnitNames;

// Channel names with their default plot colour; a name matches exactly, with case.
inline constexpr int kChannelMnemonicCount = 50;
extern const std::array<const char*, kChannelMnemonicCount> g_channelMnemonics;
extern const std::array<uint32_t, kChannelMnemonicCount> g_channelColors;

// Supply channels, loaded hidden in the time plot.
inline constexpr int kPowerMnemonicCount = 7;
extern const std::array<const char*, kPowerMnemonicCount> g_powerMnemonics;

// Depth steps of data collection: series A in metres, series B in feet.
inline constexpr int kScaleStepCount = 10;
extern const std::array<const char*, kScaleStepCount> g_scaleStepTextsA;
extern const std::array<float, kScaleStepCount> g_scaleStepsA;
extern const std::array<const char*, kScaleStepCount> g_scaleStepTextsB;
extern const std::array<float, kScaleStepCount> g_scaleStepsB;
