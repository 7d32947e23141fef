/*
 * Constant tables that describe the module types, their channels and commands, and the head's own
 * commands and register maps. Channels and tool commands are written as short lists of filled rows
 * and copied at compile time into fixed-size tables whose spare rows hold empty texts.
 * Compile-time checks tie the length of each list to the count of rows in use. constinit gives the
 * exported tables their values before any dynamic initialisation runs, so start-up code in other
 * source files can read them.
 */
#include "toolmodel/ToolTables.h"

#include <iterator>

// to_array takes its length from the list, so a missing or extra entry is a type mismatch and
// fails to compile, where a plain braced array would pad the end with null pointers. The order is
// that of ToolType, which puts VORN-M last, after the head.
constinit const std::array<const char*, kToolTypeCount> g_toolTypeNames =
    std::to_array<const char*>({"FENQ", "VORN-B", "VORN-C", "JOXL", "HURB", "NIBR", "DALK", "VORN-M"});
// Sorted by type, not by address: VORN-M's 0xF2 follows the head's 0xFF. The values must stay
// distinct, because a lookup from address to module can return only one type.
constinit const std::array<uint8_t, kToolTypeCount> g_toolAddresses =
    std::to_array<uint8_t>({0xD2, 0xE0, 0xE3, 0xE6, 0xE8, 0xEB, 0xFF, 0xF2});
// Example: the blocks of FENQ, HURB and the head together take 5 + 16 + 4 = 25 bytes.
constinit const std::array<uint8_t, kToolTypeCount> g_toolRecordSizes =
    std::to_array<uint8_t>({5, 24, 24, 6, 16, 6, 4, 35});

namespace {

// The size checks below need a constexpr array; the exported g_toolChannelCount is const but not
// constexpr, so a static_assert cannot read it. Leaving out an entry here would compile and put a
// zero at the end, but those checks would then fail.
constexpr std::array<uint8_t, kToolTypeCount> kChannelCounts = {3, 17, 26, 4, 9, 3, 4, 29};
// Has eight entries although g_toolCommands has blocks for types 0 to 6 only. The last entry must
// therefore stay 0, or code that loops up to the count would index block 7, past the end. The 9
// belongs to VORN-C and the 1 to HURB.
constexpr std::array<uint8_t, kToolTypeCount> kCommandCounts = {0, 0, 9, 0, 1, 0, 0, 0};

// clang-format off
// FENQ
constexpr ChannelDescriptor kFENQChannels[] = {
    {"FENQ - GR", "GR", "GAPI", "GammaRay\n", "     GR ", "   GAPI ", " %7.2f", "165", "1", "0"},
    {"FENQ - Temp", "GRTemp", "deg", "GammaRay Temperature\n", " GRTemp ", "deg", " %7.1f", "0", "1", "0"},
    {"FENQ - 5V", "GR-DVOL", "Volt", "GammaRay Digital Voltage\n", "  GR-5V ", "   Volt ", " %7.2f", "0", "1", "0"},
};

// VORN-B
constexpr ChannelDescriptor kVORNBChannels[] = {
    {"VORNB-RawRateX", "RawRateX", "mV", "Raw Rate X\n", "     RRateX ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNB-RawRateY", "RawRateY", "mV", "Raw Rate Y\n", "     RRateY ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNB-RawAcelX", "RawAcelX", "mV", "Raw Acel X\n", "     RAcelX ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNB-RawAcelY", "RawAcelY", "mV", "Raw Acel Y\n", "     RAcelY ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNB-TempG", "TempG", "deg", "Gyro Temperature\n", "  TempG ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNB-TempAX", "TempAX", "deg", "Acel X Temperature\n", " TempAX ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNB-TempAY", "TempAY", "deg", "Acel Y Temperature\n", " TempAY ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNB-TempADCX", "TempADCX", "deg", "ADC X Temperature\n", "  TAdcX ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNB-TempADCY", "TempADCY", "deg", "ADC Y Temperature\n", "  TAdcY ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNB-RateX", "RateX", "degrees/hr", "Rate X\n", "      RateX ", " degrees/hr ", " %11.3f", "0", "1", "0"},
    {"VORNB-RateY", "RateY", "degrees/hr", "Rate Y\n", "      RateY ", " degrees/hr ", " %11.3f", "0", "1", "0"},
    {"VORNB-AcelX", "AcelX", "G", "Acel X\n", "  AcelX ", "      G ", " %7.4f", "0", "1", "0"},
    {"VORNB-AcelY", "AcelY", "G", "Acel Y\n", "  AcelY ", "      G ", " %7.4f", "0", "1", "0"},
    {"VORNB-DEVI", "DEVI", "degrees", "Vertical Deviation\n", "   DEVI ", "degrees ", " %7.1f", "0", "1", "0"},
    {"VORNB-HAZI", "HAZI", "degrees", "Horizontal Azimuth\n", "   HAZI ", "degrees ", " %7.1f", "0", "1", "0"},
    {"VORNB-TFACE", "TFACE", "degrees", "Tool Face\n", "  TFACE ", "degrees ", " %7.1f", "0", "1", "0"},
    {"VORNB-RB", "RB", "degrees", "Relative Bearing\n", "     RB ", "degrees ", " %7.1f", "0", "1", "0"},
};

// VORN-C
constexpr ChannelDescriptor kVORNCChannels[] = {
    {"VORNC-RawRateX", "RawRateX", "mV", "Raw Rate X\n", "     RRateX ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNC-RawRateY", "RawRateY", "mV", "Raw Rate Y\n", "     RRateY ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNC-RawRateZ", "RawRateZ", "mV", "Raw Rate Z\n", "     RRateZ ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNC-RawAcelX", "RawAcelX", "mV", "Raw Acel X\n", "     RAcelX ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNC-RawAcelY", "RawAcelY", "mV", "Raw Acel Y\n", "     RAcelY ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNC-RawAcelZ", "RawAcelZ", "mV", "Raw Acel Z\n", "     RAcelZ ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNC-RateX", "RateX", "degrees/hr", "Rate X\n", "      RateX ", " degrees/hr ", " %11.3f", "0", "1", "0"},
    {"VORNC-RateY", "RateY", "degrees/hr", "Rate Y\n", "      RateY ", " degrees/hr ", " %11.3f", "0", "1", "0"},
    {"VORNC-RateZ", "RateZ", "degrees/hr", "Rate Z\n", "      RateZ ", " degrees/hr ", " %11.3f", "0", "1", "0"},
    {"VORNC-AcelX", "AcelX", "G", "Acel X\n", "  AcelX ", "      G ", " %7.4f", "0", "1", "0"},
    {"VORNC-AcelY", "AcelY", "G", "Acel Y\n", "  AcelY ", "      G ", " %7.4f", "0", "1", "0"},
    {"VORNC-AcelZ", "AcelZ", "G", "Acel Z\n", "  AcelZ ", "      G ", " %7.4f", "0", "1", "0"},
    {"VORNC-TempGxy", "TempGXY", "deg", "GyroXY Temperature\n", "TempGXY ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNC-TempGz", "TempGZ", "deg", "GyroZ Temperature\n", " TempGZ ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNC-TempAX", "TempAX", "deg", "Acel X Temperature\n", " TempAX ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNC-TempAY", "TempAY", "deg", "Acel Y Temperature\n", " TempAY ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNC-TempAZ", "TempAZ", "deg", "Acel Z Temperature\n", " TempAZ ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNC-DEVI", "DEVI", "degrees", "Vertical Deviation\n", "   DEVI ", "degrees ", " %7.2f", "0", "1", "0"},
    {"VORNC-HAZI", "HAZI", "degrees", "Horizontal Azimuth\n", "   HAZI ", "degrees ", " %7.1f", "0", "1", "0"},
    {"VORNC-TFACE", "TFACE", "degrees", "Tool Face\n", "  TFACE ", "degrees ", " %7.1f", "0", "1", "0"},
    {"VORNC-HSTF", "HSTF", "degrees", "High Side Tool Face\n", "   HSTF ", "degrees ", " %7.1f", "0", "1", "0"},
    {"VORNC-GDEVI", "GDEVI", "degrees", "Gyro Vertical Deviation\n", "  GDEVI ", "degrees ", " %7.2f", "0", "1", "0"},
    {"VORNC-GHSTF", "GHSTF", "degrees", "Gyro High Side Tool Face\n", "  GHSTF ", "degrees ", " %7.1f", "0", "1", "0"},
    {"VORNC-MotPos", "MotPOS", "degrees", "Motor Position\n", " MotPos ", "degrees ", " %7.0f", "0", "1", "0"},
    {"VORNC-CtrlWord", "CtrlWord", "####", "CtrlWord\n", " CtrlWord ", "     #### ", " %9.0f", "0", "1", "0"},
    {"VORNC-IMUMoving", "IMUmov", "##", "IMUmov\n", " IMUmov ", "     ## ", " %7.0f", "0", "1", "0"},
};

// JOXL
constexpr ChannelDescriptor kJOXLChannels[] = {
    {"SPINNER - RPS", "SPINNER", "RPS", "Spinner\n", "    RPS ", "    rps ", " %7.1f", "0", "1", "0"},
    {"SPINNER - INVERTED RPS", "INVERTEDSPINNER", "RPS", "Inverted Spinner\n", "   -RPS ", "    rps ", " %7.1f", "0", "1", "0"},
    {"SPINNER - 5V", "JO-DVOL", "Volt", "Spinner Digital Voltage\n", "  JO-5V ", "   Volt ", " %7.2f", "0", "1", "0"},
    {"SPINNER - Temp", "JOTemp", "deg", "Spinner Temperature\n", " JOTemp ", "deg", " %7.1f", "0", "1", "0"},
};

// HURB
constexpr ChannelDescriptor kHURBChannels[] = {
    {"HURB - PT100", "TEMP", "deg", "Well Temperature\n", "  PT100 ", "deg", " %7.3f", "130", "1", "1"},
    {"HURB - PTemp", "PTEMP", "deg", "Pressure Temperature\n", "  PTemp ", "deg", " %7.2f", "154", "1", "0"},
    {"HURB - Pressure", "PRESS", "press", "Well Pressure\n", "    Press ", "press", " %9.2f", "154", "1", "0"},
    {"HURB - 5V", "HU-DVOL", "Volt", "Digital Voltage\n", "  HU-5V ", "   Volt ", " %7.2f", "0", "1", "0"},
    {"HURB - CCL1", "CCL1", "vol", "Casing Collar Location 1\n", "   CCL1 ", "   MOHM ", " %7.0f", "520", "1", "0"},
    {"HURB - CCL2", "CCL2", "vol", "Casing Collar Location 2\n", "   CCL2 ", "   MOHM ", " %7.0f", "520", "1", "0"},
    {"HURB - CCL3", "CCL3", "vol", "Casing Collar Location 3\n", "   CCL3 ", "   MOHM ", " %7.0f", "520", "1", "0"},
    {"HURB - CCL4", "CCL4", "vol", "Casing Collar Location 4\n", "   CCL4 ", "   MOHM ", " %7.0f", "520", "1", "0"},
    {"HURB - CCL", "CCL", "vol", "Casing Collar Location\n", "    CCL ", "   MOHM ", " %7.0f", "520", "1", "0"},
};

// NIBR
constexpr ChannelDescriptor kNIBRChannels[] = {
    {"NIBR", "CAP", "cps", "Capacitance\n", "   NIBR ", "     Hz ", " %7.1f", "145", "1", "0"},
    {"NIBR - 5V", "NI-DVOL", "Volt", "NIBR Digital Voltage\n", "  NI-5V ", "   Volt ", " %7.2f", "0", "1", "0"},
    {"NIBR - Temp", "NITemp", "deg", "NIBR Temperature\n", " NITemp ", "deg", " %7.1f", "0", "1", "0"},
};

// DALK
constexpr ChannelDescriptor kDALKChannels[] = {
    {"DALK - HVolt", "HVolt", "volt", "Head Voltage\n", "  HVolt ", "   Volt ", " %7.2f", "0", "1", "0"},
    {"DALK - HCurr", "HCurr", "mA", "Head Current\n", "  HCurr ", "     mA ", " %7.2f", "0", "1", "1"},
    {"DALK - Temp", "CTEMP", "deg", "Cartridge Temperature\n", "   Temp ", "deg", " %7.1f", "0", "1", "0"},
    {"DALK - BVolt", "BVolt", "Volt", "Battery Voltage\n", "   BVolt ", "   Volt ", " %7.2f", "0", "1", "0"},
};

// VORN-M
constexpr ChannelDescriptor kVORNMChannels[] = {
    {"VORNM-RawRateX", "RawRateX", "mV", "Raw Rate X\n", "     RRateX ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNM-RawRateY", "RawRateY", "mV", "Raw Rate Y\n", "     RRateY ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNM-RawRateZ", "RawRateZ", "mV", "Raw Rate Z\n", "     RRateZ ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNM-RawAcelX", "RawAcelX", "mV", "Raw Acel X\n", "     RAcelX ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNM-RawAcelY", "RawAcelY", "mV", "Raw Acel Y\n", "     RAcelY ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNM-RawAcelZ", "RawAcelZ", "mV", "Raw Acel Z\n", "     RAcelZ ", "         mV ", " %11.4f", "0", "1", "0"},
    {"VORNM-RateX", "RateX", "degrees/hr", "Rate X\n", "      RateX ", " degrees/hr ", " %11.3f", "0", "0", "0"},
    {"VORNM-RateY", "RateY", "degrees/hr", "Rate Y\n", "      RateY ", " degrees/hr ", " %11.3f", "0", "0", "0"},
    {"VORNM-RateZ", "RateZ", "degrees/hr", "Rate Z\n", "      RateZ ", " degrees/hr ", " %11.3f", "0", "0", "0"},
    {"VORNM-AcelX", "AcelX", "G", "Acel X\n", "  AcelX ", "      G ", " %7.4f", "0", "0", "0"},
    {"VORNM-AcelY", "AcelY", "G", "Acel Y\n", "  AcelY ", "      G ", " %7.4f", "0", "0", "0"},
    {"VORNM-AcelZ", "AcelZ", "G", "Acel Z\n", "  AcelZ ", "      G ", " %7.4f", "0", "0", "0"},
    {"VORNM-TempGX", "TempGX", "deg", "GyroX Temperature\n", " TempGX ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNM-TempGY", "TempGY", "deg", "GyroY Temperature\n", " TempGY ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNM-TempGZ", "TempGZ", "deg", "GyroZ Temperature\n", " TempGZ ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNM-TempA", "TempAX", "deg", "Acel Temperature\n", " TempA ", "deg", " %7.1f", "0", "1", "0"},
    {"VORNM-TempE", "TempE", "deg", "Electronics Temperature\n", "  TempE ", "deg", " %7.1f", "0", "1", "2"},
    {"VORNM-DEVI", "DEVI", "degrees", "Vertical Deviation\n", "     DEVI ", "  degrees ", " %9.2f", "0", "0", "0"},
    {"VORNM-HAZI", "HAZI", "degrees", "Horizontal Azimuth\n", "     HAZI ", "  degrees ", " %9.1f", "0", "0", "0"},
    {"VORNM-TFACE", "TFACE", "degrees", "Tool Face\n", "    TFACE ", "  degrees ", " %9.1f", "0", "0", "0"},
    {"VORNM-HSTF", "HSTF", "degrees", "High Side Tool Face\n", "     HSTF ", "  degrees ", " %9.1f", "0", "0", "0"},
    {"VORNM-GDEVI", "GDEVI", "degrees", "Gyro Vertical Deviation\n", "    GDEVI ", "  degrees ", " %9.2f", "0", "0", "0"},
    {"VORNM-GHSTF", "GHSTF", "degrees", "Gyro High Side Tool Face\n", "    GHSTF ", "  degrees ", " %9.1f", "0", "0", "0"},
    {"VORNM-MotPos", "MotPOS", "degrees", "Motor Position\n", "   MotPos ", "  degrees ", " %9.0f", "0", "1", "0"},
    {"VORNM-CtrlWord", "CtrlWord", "####", "CtrlWord\n", " CtrlWord ", "     #### ", " %9.0f", "0", "1", "0"},
    {"VORNM-IMUMoving", "IMUmov", "##", "IMUmov\n", " IMUmov ", "     ## ", " %7.0f", "0", "1", "0"},
    {"VORNM-BVOLT", "BVolt", "V", "BVolt\n", "  BVolt ", "   Volt ", " %7.1f", "0", "1", "0"},
    {"VORNM-HVOLT", "HVolt", "V", "HVolt\n", "  HVolt ", "   Volt ", " %7.1f", "0", "1", "0"},
    {"VORNM-HCurr", "HCurr", "mA", "Hcurr\n", "  HCurr ", "     mA ", " %7.1f", "0", "1", "1"},
};
// clang-format on

template <size_t N>
constexpr void FillChannels(ToolChannelDescriptors& rows, const ChannelDescriptor (&filled)[N]) {
    // The longest list, VORN-M's, fills 29 of the 30 rows. A list of 31 stops the build here.
    static_assert(N <= kMaxToolChannels);
    // N is deduced from the list, so no length is passed by hand. Rows from N on are left as they
    // were, so the caller must have put empty texts in them first.
    for (size_t i = 0; i < N; ++i)
        rows[i] = filled[i];
}

// Works in two passes: every cell gets an empty text, then each type's list overwrites its first
// rows. For JOXL, rows 0 to 3 come from the list and rows 4 to 29 stay empty.
constexpr std::array<ToolChannelDescriptors, kToolTypeCount> BuildChannelDescriptors() {
    // The braces make each cell a null pointer. The loops that follow replace it with an empty
    // string, so code that reads a spare row as text does not meet a null.
    std::array<ToolChannelDescriptors, kToolTypeCount> table{};
    for (auto& rows : table)
        for (auto& row : rows)
            row.fill("");
    // The enumerator picks the block, so the order of these calls does not matter. A new type
    // needs its own call: without one its rows stay empty, and the size checks below still pass,
    // because they compare list with count and do not look at this table.
    FillChannels(table[TOOL_FENQ], kFENQChannels);
    FillChannels(table[TOOL_VORNB], kVORNBChannels);
    FillChannels(table[TOOL_VORNC], kVORNCChannels);
    FillChannels(table[TOOL_JOXL], kJOXLChannels);
    FillChannels(table[TOOL_HURB], kHURBChannels);
    FillChannels(table[TOOL_NIBR], kNIBRChannels);
    FillChannels(table[TOOL_DALK], kDALKChannels);
    FillChannels(table[TOOL_VORNM], kVORNMChannels);
    return table;
}

// The count must equal the list length exactly. Too low a count would hide filled rows from code
// that loops up to it, and too high a count would expose empty ones. Adding a channel therefore
// means changing both the list and kChannelCounts.
static_assert(std::size(kFENQChannels) == kChannelCounts[TOOL_FENQ]);
static_assert(std::size(kVORNBChannels) == kChannelCounts[TOOL_VORNB]);
static_assert(std::size(kVORNCChannels) == kChannelCounts[TOOL_VORNC]);
static_assert(std::size(kJOXLChannels) == kChannelCounts[TOOL_JOXL]);
// The collar locator takes five rows, CCL1 to CCL4 and CCL, beside two temperatures, the pressure
// and the supply voltage: 5 + 4 = 9.
static_assert(std::size(kHURBChannels) == kChannelCounts[TOOL_HURB]);
static_assert(std::size(kNIBRChannels) == kChannelCounts[TOOL_NIBR]);
static_assert(std::size(kDALKChannels) == kChannelCounts[TOOL_DALK]);
static_assert(std::size(kVORNMChannels) == kChannelCounts[TOOL_VORNM]);

// One tool command together with its place in the table. With type and index written in the row,
// CommandRowsMatchCounts can prove that the list has no gap, duplicate or misplaced entry.
struct CommandRow {
    // A ToolType value written as a plain number: the rows use 2 for VORN-C and 4 for HURB. It
    // must lie in 0 to 6.
    int type;
    // Row within the type's block, counted from 0 for each type. The tool object has to use the
    // same number, so a command cannot be moved on this side alone.
    int index;
    const char* name;
    const char* help;
};

// clang-format off
constexpr CommandRow kCommandRows[] = {
    {2, 0, "VORN-C Umbral GX", "Arg: U\n Channel GX Allowed mV Span (Default=10)\n[0;1000]"},
    {2, 1, "VORN-C Umbral GY", "Arg: U\n Channel GY Allowed mV Span (Default=10)\n[0;1000]"},
    {2, 2, "VORN-C Umbral GX & GY", "Arg: U\n Channel GX & GY Allowed mV Span (Default=10)\n[0;1000]"},
    {2, 3, "VORN-C Time Window", "Arg: T\n Time Window Cheking \nMovement in Seconds (Default=2)\n[0;17]"},
    {2, 4, "VORN-C MovementCheck Parameters", "Arg: U,T\n U: Channel GX & GY Allowed mV Span (Default=10) [0;1000]\n T: Time Window Cheking \nMovement in Seconds (Default=2) [0;17]"},
    {2, 5, "VORN-C DTG Motor Speed Write", "Arg: Freq,flag\n Freq: [Hz] [390;410] (Default=400)\n flag: =0 TURN ON off; =1 TURN ON on"},
    {2, 6, "VORN-C IMU Cal Freq Write", "Arg: Freq,flag\n Freq: [Hz] [390;410] (Default=400)\n flag: =0 TURN ON off; =1 TURN ON on"},
    {2, 7, "VORN-C ROTOR PosA Write", "Arg: PosA"},
    {2, 8, "VORN-C ROTOR PosB Write", "Arg: PosB"},
    {4, 0, "HURB - CCLGain", "Arg: G \n G=0 -> Gain0 dB\n G=1 -> Gain12dB \n G=2 -> Gain24dB  (Default) \n G=3 -> Gain36dB"},
};
// clang-format on

constexpr std::array<ToolCommands, kCommandToolTypes> BuildToolCommands() {
    // As with the channels, spare rows must read as empty texts and not as null pointers. Types 0,
    // 1, 3, 5 and 6 have no commands, so their whole blocks stay empty.
    std::array<ToolCommands, kCommandToolTypes> table{};
    for (auto& rows : table)
        for (auto& row : rows)
            row.fill("");
    // Each row goes straight to its own coordinates: the HURB entry lands in table[4][0], and
    // table[4][1] to table[4][9] stay empty. The pair of name and help follows the order of
    // ToolCommandColumn. A coordinate outside the table is not allowed in a constant expression,
    // so it stops the build.
    for (const CommandRow& row : kCommandRows)
        table[row.type][row.index] = {row.name, row.help};
    return table;
}

// Each type's commands fill rows 0 to count - 1, in order, and nothing else.
constexpr bool CommandRowsMatchCounts() {
    // next[t] is the index that the next row of type t must carry. After the loop it has become
    // the number of rows found for t, so one array serves both the order check and the count
    // check.
    int next[kCommandToolTypes] = {};
    for (const CommandRow& row : kCommandRows) {
        // The range tests must come first, because next[row.type] would otherwise be read out of
        // bounds. The last test catches gaps and duplicates: after VORN-C rows 0 to 3, next[2] is
        // 4, so a second row 3 or an early row 5 fails. Rows of different types may be
        // interleaved, as each type has its own counter.
        if (row.type < 0 || row.type >= kCommandToolTypes || row.index != next[row.type])
            return false;
        ++next[row.type];
    }
    // At this point next[2] is 9, next[4] is 1 and the others are 0, which agrees with
    // kCommandCounts. This pass catches a count that was raised without adding a row, or a row
    // added without raising the count; the loop above sees neither.
    for (int t = 0; t < kCommandToolTypes; ++t)
        if (next[t] != kCommandCounts[t] || next[t] > kMaxToolCommands)
            return false;
    // The loop ends at type 6, so the count of type 7 needs its own test. It must be 0, as
    // g_toolCommands has no block for VORN-M.
    return kCommandCounts[TOOL_VORNM] == 0;
}
// BuildToolCommands does not test its indices itself; it relies on this check.
static_assert(CommandRowsMatchCounts());

} // namespace

// Copies the checked constants, so the numbers other files loop up to are the ones proved above.
// Change kChannelCounts, not this line.
constinit const std::array<uint8_t, kToolTypeCount> g_toolChannelCount = kChannelCounts;
constinit const std::array<uint8_t, kToolTypeCount> g_toolCommandCount = kCommandCounts;
// constinit rejects an initialiser that would have to run at start-up. The cells point to string
// literals, so nothing here is owned or freed.
constinit const std::array<ToolChannelDescriptors, kToolTypeCount> g_channelDescriptors =
    BuildChannelDescriptors();
constinit const std::array<ToolCommands, kCommandToolTypes> g_toolCommands = BuildToolCommands();

// clang-format off
constinit const std::array<DalkCommand, kDalkCommandRows> g_dalkCommands = std::to_array<DalkCommand>({
    {"NO COMMAND", "", "BC"}, // 0
    {"PING", "Pings the DALK\nNo Arguments\nResponse: ACKNOWLEDGE", "BC"}, // 1
    {"READ EEPROM", "Reads a Value in EEPROM,\n at position 'address'\nArguments: 'address'\nResponse: 'Value'", "BC"}, // 2
    {"WRITE EEPROM", "Writes 'Value' in EEPROM,\n at position 'address'\nArguments: 'address,Value'\nResponse: ACKNOWLEDGE", "BC"}, // 3
    {"READ HC_THRESHOLD", "Reads the High Current Threshold programmed\nNo Arguments\nResponse: HCTHRESHOLD [mA]", "BC"}, // 4
    {"READ LV_THRESHOLD", "Reads the Low Voltage Threshold programmed\nNo Arguments\nResponse: LVTHRESHOLD [V]", "C"}, // 5
    {"READ CURRENTOFFSET", "Reads the Current Offset programmed\nNo Arguments\nResponse: CurrOffset [mA]", "C"}, // 6
    {"READ HVDRIFT_THRESHOLD", "Reads the Battery Voltage Drift Threshold programmed\nNo Arguments\nResponse: HVDRIFTTHRESHOLD [V]", "C"}, // 7
    {"READ TSTABILIZATION", "Reads the Stabilization Time programmed\nNo Arguments\nResponse: TSTABILIZACION [sec]", "C"}, // 8
    {"WRITE HC_TDRESHOLD", "Writes the High Current Threshold\nArguments: HCTHRESHOLD [mA]\nResponse: Programmed HCTHRESHOLD [mA]", "BC"}, // 9
    {"WRITE LV_TDRESHOLD", "Writes the Low Voltage Threshold\nArguments: LVTHRESHOLD [V]\nResponse: Programmed LVTHRESHOLD [V]", "C"}, // 10
    {"WRITE CURRENTOFFSET", "Writes the Current Offset\nArguments: CurrOffset [mA]\nResponse: Programmed CurrOffset [mA]", "C"}, // 11
    {"WRITE HVDRIFT_THRESHOLD", "Writes the Battery Voltage Drift Threshold\nArguments: HVDRIFTTHRESHOLD [V]\nResponse: Programmed HVDRIFTTHRESHOLD [V]", "C"}, // 12
    {"WRITE TSTABILIZATION", "Writes the Stabilization Time\nArguments: TSTABILIZACION [sec]\nResponse: Programmed TSTABILIZACION [sec]", "C"}, // 13
    {"READ DALK SN", "Reads the DALK SN\nNo Arguments\nResponse: DALK SN", "BC"}, // 14
    {"WRITE DALK SN", "Writes the DALK SN\nArguments: SN [01-99]\nResponse: DALK SN", "BC"}, // 15
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
});
// clang-format on

constinit const std::array<BoxAddressMap, kBoxAddressMapRows> g_boxAddressMaps = {{
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x07, 0, 0, 0},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0},
}};
