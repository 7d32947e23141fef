/*
 * Unit tables and the code that turns a bit mask of selected units into ready-to-use display
 * settings. The tables of one quantity are parallel: a row number means the same unit in each, so
 * entries must be added or moved in all of them together. Factors and offsets are written in the
 * direction from the display unit to bar or Celsius, and DisplayUnits::FromMask inverts them for
 * output. WithEveryUnitGroup adds default bits for quantities a mask leaves open, while FromMask
 * takes such quantities from a set of kept or default units.
 */
#include "toolmodel/UnitTables.h"

constinit const std::array<const char*, kPressureUnitCount> g_pressureUnitKeys =
    std::to_array<const char*>({"bar", "psia", "kg/cm2", "kpa", "psig", "psi"});
constinit const std::array<const char*, kPressureUnitCount> g_pressureUnitLabels =
    std::to_array<const char*>({"BAR", "PSIA", "Kg/cm2", "Kpa", "PSIG", ""});
constinit const std::array<const char*, kPressureUnitCount> g_pressureUnitFormats =
    std::to_array<const char*>({" %9.3f", " %9.2f", " %9.3f", " %9.0f", " %9.2f", " %9.2f"});
// Rows 1 and 5, psia and psi, share UNITS_PSIA. A search by flag that stops at the first match, as
// in FromMask, therefore yields row 1 and never row 5.
constinit const std::array<int32_t, kPressureUnitCount> g_pressureUnitFlags =
    std::to_array<int32_t>({UNITS_BAR, UNITS_PSIA, UNITS_KG_CM2, UNITS_KPA, UNITS_PSIG, UNITS_PSIA});
// Bar per unit: 250 kPa x 0.01 = 2.5 bar. No entry may be zero, since FromMask divides by it.
constinit const std::array<float, kPressureUnitCount> g_pressureUnitFactors =
    std::to_array<float>({1.0f, 0.06894757f, 0.9806652f, 0.01f, 0.06894757f, 0.06894757f});
// One standard atmosphere in psi turns a gauge reading into an absolute one.
constinit const std::array<float, kPressureUnitCount> g_pressureUnitOffsets =
    std::to_array<float>({0.0f, 0.0f, 0.0f, 0.0f, 14.6959486f, 0.0f});

constinit const std::array<const char*, kTemperatureUnitCount> g_temperatureUnitKeys =
    std::to_array<const char*>({"degC", "degF", "Kelvin", "Rankine"});
constinit const std::array<const char*, kTemperatureUnitCount> g_temperatureUnitNames =
    std::to_array<const char*>({"Celsius", "Fahrenheit", "Kelvin", "Rankine"});
constinit const std::array<int32_t, kTemperatureUnitCount> g_temperatureUnitFlags =
    std::to_array<int32_t>({UNITS_CELSIUS, UNITS_FAHRENHEIT, UNITS_KELVIN, UNITS_RANKINE});
// A row converts as (value + offset) x factor, with the offset applied first: 212 degF gives (212
// - 32) x 0.5555556, or 100 degC.
constinit const std::array<float, kTemperatureUnitCount> g_temperatureUnitFactors =
    std::to_array<float>({1.0f, 0.5555556f, 1.0f, 0.5555556f});
constinit const std::array<float, kTemperatureUnitCount> g_temperatureUnitOffsets =
    std::to_array<float>({0.0f, -32.0f, -273.15f, -491.67f});

// Case and punctuation count: "Ft" and "ft", or "Mts" and "Mts.", are separate rows.
constinit const std::array<const char*, kDepthUnitSpellingCount> g_depthUnitSpellings =
    std::to_array<const char*>({
        "Ft/min",      // 0
        "Ft/m",        // 1
        "f/m",         // 2
        "Ft",          // 3
        "ft",          // 4
        "m/min",       // 5
        "M/Min.",      // 6
        "Mts.",        // 7
        "Mts/minute",  // 8
        "mt",          // 9
        "m/m",         // 10
        "Mts",         // 11
        "f",           // 12
        "m",           // 13
        "Feet/minute", // 14
    });

// Row n is the full name for row n of the spellings. The type checks only the length, so the row
// comments are what shows a wrong pairing.
constinit const std::array<const char*, kDepthUnitSpellingCount> g_depthUnitNames =
    std::to_array<const char*>({
        "Feet/min",   // 0 "Ft/min"
        "Feet/min",   // 1 "Ft/m"
        "Feet/min",   // 2 "f/m"
        "Feet",       // 3 "Ft"
        "Feet",       // 4 "ft"
        "Meters/min", // 5 "m/min"
        "Meters/min", // 6 "M/Min."
        "Meters",     // 7 "Mts."
        "Meters/min", // 8 "Mts/minute"
        "Meters",     // 9 "mt"
        "Meters/min", // 10 "m/m"
        "Meters",     // 11 "Mts"
        "Feet",       // 12 "f"
        "Meters",     // 13 "m"
        "Feet/min",   // 14 "Feet/minute"
    });

// "Speed" in row 0 and "SPEED" in row 34 have different colours, so the case of a mnemonic
// matters.
constinit const std::array<const char*, kChannelMnemonicCount> g_channelMnemonics =
    std::to_array<const char*>({
        "Speed",       // 0
        "Depth",       // 1
        "Tension",     // 2
        "RPS",         // 3
        "-RPS",        // 4
        "PT100",       // 5
        "HCurr",       // 6
        "Press",       // 7
        "Pressure",    // 8
        "Temp",        // 9
        "Temperature", // 10
        "HVolt",       // 11
        "RRateX",      // 12
        "RRateY",      // 13
        "RRateZ",      // 14
        "RateX",       // 15
        "RateY",       // 16
        "RateZ",       // 17
        "AcelX",       // 18
        "AcelY",       // 19
        "AcelZ",       // 20
        "RAcelX",      // 21
        "RAcelY",      // 22
        "RAcelZ",      // 23
        "TempG",       // 24
        "NIBR",        // 25
        "GR",          // 26
        "PTemp",       // 27
        "NITemp",      // 28
        "JOTemp",      // 29
        "GRTemp",      // 30
        "DEPT",        // 31
        "DEP",         // 32
        "LSPD",        // 33
        "SPEED",       // 34
        "MotPos",      // 35
        "TempGXY",     // 36
        "TempGZ",      // 37
        "TempAX",      // 38
        "TempAY",      // 39
        "TempAZ",      // 40
        "DEVI",        // 41
        "HAZI",        // 42
        "HSTF",        // 43
        "TFACE",       // 44
        "TempA",       // 45
        "TempGY",      // 46
        "TempGX",      // 47
        "TempE",       // 48
        "DIP",         // 49
    });

// Paired by row with g_channelMnemonics. Both arrays share one length, so a name added without a
// colour fails to compile, but two swapped rows do not.
constinit const std::array<uint32_t, kChannelMnemonicCount> g_channelColors = std::to_array<uint32_t>({
    RgbColor(0, 255, 0),     // 0 "Speed"
    RgbColor(0, 0, 255),     // 1 "Depth"
    RgbColor(255, 0, 0),     // 2 "Tension"
    RgbColor(0, 255, 0),     // 3 "RPS"
    RgbColor(0, 255, 0),     // 4 "-RPS"
    RgbColor(255, 0, 0),     // 5 "PT100"
    RgbColor(255, 0, 0),     // 6 "HCurr"
    RgbColor(0, 0, 255),     // 7 "Press"
    RgbColor(0, 0, 255),     // 8 "Pressure"
    RgbColor(255, 128, 0),   // 9 "Temp"
    RgbColor(255, 128, 0),   // 10 "Temperature"
    RgbColor(64, 0, 64),     // 11 "HVolt"
    RgbColor(0, 0, 255),     // 12 "RRateX"
    RgbColor(255, 0, 0),     // 13 "RRateY"
    RgbColor(127, 0, 255),   // 14 "RRateZ"
    RgbColor(0, 0, 255),     // 15 "RateX"
    RgbColor(255, 0, 0),     // 16 "RateY"
    RgbColor(127, 0, 255),   // 17 "RateZ"
    RgbColor(0, 128, 255),   // 18 "AcelX"
    RgbColor(255, 0, 128),   // 19 "AcelY"
    RgbColor(0, 127, 0),     // 20 "AcelZ"
    RgbColor(0, 128, 255),   // 21 "RAcelX"
    RgbColor(255, 0, 128),   // 22 "RAcelY"
    RgbColor(0, 127, 0),     // 23 "RAcelZ"
    RgbColor(0, 255, 0),     // 24 "TempG"
    RgbColor(200, 200, 0),   // 25 "NIBR"
    RgbColor(40, 140, 40),   // 26 "GR"
    RgbColor(255, 64, 128),  // 27 "PTemp"
    RgbColor(255, 192, 0),   // 28 "NITemp"
    RgbColor(255, 192, 0),   // 29 "JOTemp"
    RgbColor(255, 192, 0),   // 30 "GRTemp"
    RgbColor(0, 0, 255),     // 31 "DEPT"
    RgbColor(0, 0, 255),     // 32 "DEP"
    RgbColor(0, 128, 0),     // 33 "LSPD"
    RgbColor(0, 128, 0),     // 34 "SPEED"
    RgbColor(128, 128, 64),  // 35 "MotPos"
    RgbColor(255, 64, 0),    // 36 "TempGXY"
    RgbColor(255, 128, 128), // 37 "TempGZ"
    RgbColor(255, 128, 64),  // 38 "TempAX"
    RgbColor(255, 128, 64),  // 39 "TempAY"
    RgbColor(255, 128, 64),  // 40 "TempAZ"
    RgbColor(0, 255, 0),     // 41 "DEVI"
    RgbColor(0, 0, 255),     // 42 "HAZI"
    RgbColor(255, 0, 0),     // 43 "HSTF"
    RgbColor(64, 0, 64),     // 44 "TFACE"
    RgbColor(255, 128, 64),  // 45 "TempA"
    RgbColor(255, 64, 0),    // 46 "TempGY"
    RgbColor(255, 64, 0),    // 47 "TempGX"
    RgbColor(255, 128, 64),  // 48 "TempE"
    RgbColor(0, 255, 0),     // 49 "DIP"
});

// These match the column headings of the channel tables without their padding, not the mnemonics:
// "NI-5V" is the heading of the channel whose mnemonic is "NI-DVOL".
constinit const std::array<const char*, kPowerMnemonicCount> g_powerMnemonics =
    std::to_array<const char*>({"HVolt", "HCurr", "BVolt", "NI-5V", "HU-5V", "JO-5V", "GR-5V"});

constinit const std::array<const char*, kScaleStepCount> g_scaleStepTextsA = std::to_array<const char*>(
    {"0.01", "0.02", "0.05", "0.10", "0.20", "0.50", "1.00", "2.00", "5.00", "10.0"});
// Row n is the numeric value of the text in row n of g_scaleStepTextsA; the B pair below works the
// same way.
constinit const std::array<float, kScaleStepCount> g_scaleStepsA =
    std::to_array<float>({0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f});
constinit const std::array<const char*, kScaleStepCount> g_scaleStepTextsB = std::to_array<const char*>(
    {"0.0625", "0.125", "0.250", "0.500", "1.0", "2.0", "5.0", "10.0", "20.0", "30.0"});
constinit const std::array<float, kScaleStepCount> g_scaleStepsB =
    std::to_array<float>({0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 30.0f});

// Adds the default unit of each quantity for which the mask has no bit, and leaves the others
// alone. For a mask of UNITS_PSIA only, pressure is kept and the other four groups are filled in.
// Their names are appended to filled, which may be null and is not cleared first.
int32_t WithEveryUnitGroup(int32_t mask, std::vector<std::string>* filled) {
    struct Group {
        const char* name;
        int32_t bits;
    };
    // Each group must list all the bits of its quantity. If one were left out, a mask that selects
    // just that unit would look empty and get the default bit as well.
    static constexpr Group kGroups[] = {
        {"pressure", UNITS_BAR | UNITS_PSIA | UNITS_KG_CM2 | UNITS_KPA | UNITS_PSIG},
        {"temperature", UNITS_CELSIUS | UNITS_FAHRENHEIT | UNITS_KELVIN | UNITS_RANKINE},
        {"time", UNITS_SECONDS | UNITS_MINUTES | UNITS_HOURS},
        {"depth", UNITS_METERS | UNITS_FEET},
        {"density", UNITS_DENSITY_GCC | UNITS_DENSITY_PPG | UNITS_DENSITY_KGM3},
    };
    for (const Group& group : kGroups) {
        if (mask & group.bits)
            continue;
        mask |= kDefaultUnitsMask & group.bits;
        if (filled)
            filled->push_back(group.name);
    }
    return mask;
}

// Starts from a copy of kept and overwrites only the quantities that have a bit in the mask; the
// rest keep their old values. units.mask still takes the mask exactly as given. If several bits of
// one quantity are set, the first table row that matches wins.
DisplayUnits DisplayUnits::FromMask(int32_t mask, const DisplayUnits& kept) {
    DisplayUnits units = kept;
    units.mask = mask;
    for (int row = 0; row < kPressureUnitCount; ++row) {
        if (mask & g_pressureUnitFlags[row]) {
            units.pressureLabel = g_pressureUnitKeys[row];
            units.pressureFactor = 1.0f / g_pressureUnitFactors[row];
            // Inverting (value + offset) x factor gives value x (1 / factor) - offset, hence the
            // change of sign. For psig, 10 bar becomes 10 x 14.5038 - 14.6959, about 130.34.
            // Subtracting from 0.0f keeps a zero offset at +0.0, where a unary minus would make it
            // -0.0.
            units.pressureOffset = 0.0f - g_pressureUnitOffsets[row];
            units.pressureFormat = g_pressureUnitFormats[row];
            units.pressureRow = row;
            break;
        }
    }
    for (int row = 0; row < kTemperatureUnitCount; ++row) {
        if (mask & g_temperatureUnitFlags[row]) {
            units.tempLabel = g_temperatureUnitKeys[row];
            units.tempFactor = 1.0f / g_temperatureUnitFactors[row];
            // For Fahrenheit the factor becomes 1.8 and the offset +32, so 100 degC gives 212.
            units.tempOffset = 0.0f - g_temperatureUnitOffsets[row];
            units.temperatureRow = row;
            break;
        }
    }
    for (const TimeUnit& time : g_timeUnits) {
        if (mask & time.bit) {
            units.time = time;
            units.timeLabel = time.label;
            units.timeFactor = time.factor;
            break;
        }
    }
    for (const DepthUnit& depth : g_depthUnits) {
        if (mask & depth.bit) {
            units.depth = depth;
            units.depthLabel = depth.label;
            break;
        }
    }
    for (const DensityUnit& density : g_densityUnits) {
        if (mask & density.bit) {
            units.density = density;
            break;
        }
    }
    return units;
}

// Bar and Celsius have factor 1 and offset 0, so values pass through unchanged. Time, depth and
// density have no bit here and come from the defaults.
DisplayUnits DisplayUnits::AsStored() {
    return FromMask(UNITS_BAR | UNITS_CELSIUS);
}

// The defaults are built once, on the first call, through the two-argument overload, so this
// function does not call itself. Any quantity the mask leaves open then shows its default unit.
DisplayUnits DisplayUnits::FromMask(int32_t mask) {
    static const DisplayUnits defaults = FromMask(kDefaultUnitsMask, DisplayUnits{});
    return FromMask(mask, defaults);
}
