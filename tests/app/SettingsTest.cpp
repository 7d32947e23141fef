/*
 * Checks that stored settings and working state agree in both directions. Some tests write values
 * into the application's store, call LoadSettings and compare what it derives from them, such as
 * the command lock, the folders and the merge step. The saving tests go the other way and read the
 * settings file, or build a second application on it, so that a value held only in memory cannot
 * pass as stored. Unit masks are also tried by calling ApplyUnits directly. InitInstance is not
 * run here, so a test has to call LoadSettings itself before it looks at loaded values.
 */
#include "AppTestSupport.h"

#include "app/VardexApp.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "toolmodel/UnitTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <variant>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder is process-wide state, so it is set before the application is built;
        // LoadSettings falls back on it for the main program folder when none is stored.
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = NewApp();
    }
    void TearDown() override { programfolder::SetPathForTesting(""); }

    // Every application made here opens the same settings file, so a second one behaves like a
    // restart: it sees only what the first one stored.
    std::unique_ptr<CVardexApp> NewApp() {
        return std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(IniPath()));
    }
    std::string IniPath() const { return m_folder.File("settings.ini"); }
    // Values written as another run of the program would have left them.
    SettingsStore& Store() { return m_app->Settings(); }

    apptest::TempFolder m_folder;
    std::unique_ptr<CVardexApp> m_app;
};

uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// One row of the parameter table. The type is 0 for text, 1 for an integer and 2 for a real. The
// variant's alternative has to match it, because it decides which value field of the parameter is
// compared.
struct ExpectedParameter {
    const char* displayName;
    int type;
    std::variant<int, double, const char*> value;
};

TEST_F(SettingsTest, FreshMachineLoadsTheTableDefaults) {
    // The position of a row is its parameter index, so the order matters as much as the values:
    // row 6 is the serial port, row 13 has the unit "sec". The names double as keys in the
    // "Program Parameters" section, so with another spelling, even of "Maximun", values stored
    // earlier would not be found.
    const ExpectedParameter expected[36] = {
        {"General - Units", 1, 66642},
        {"General - UserMode", 1, 0},
        {"Plot - Plot Text Scale", 1, 100},
        {"Plot - Left Curve Thickness", 1, 1},
        {"Plot - Right Curve Thickness", 1, 1},
        {"Merger - FixedStep", 1, 4},
        {"General - COM Port", 1, 1},
        {"General - Depth File Type", 1, 0},
        {"General - Output Decimals", 1, 2},
        {"General - Column Spaces", 1, 8},
        {"General - Separator", 1, 2},
        {"VORN - Vorn Configuration", 1, 270},
        {"VORN - Latitude", 2, 0.0},
        {"VORN - Minimun Interval Time", 2, 10.0},
        {"VORN - Maximun Noise Allowed", 2, 20.0},
        {"VORN - Acel Minimun Interval Time", 2, 10.0},
        {"VORN - Acel Maximun Noise Allowed", 2, 1.5},
        {"VORN - FindStation Mode", 1, 1},
        {"Merger - Density Filter", 1, 1000},
        {"Merger - Density Channel ON", 1, 0},
        {"VORN - AcelFilter", 1, 45},
        {"VORN - AcelCorr", 1, 300},
        {"VORN - AcelThres", 2, 0.2},
        {"VORN - AcelIgnoreTime", 2, 3.0},
        {"VORN - RotorIgnoreTime", 2, 5.0},
        {"VORN - Gyro Step Min Correction", 2, 0.05},
        {"VORN - Acel Step Min Correction", 2, 0.02},
        {"VORN - KO Angle", 2, 0.6},
        {"VORN - NS Angle", 2, 60.0},
        {"VORN - Acel Min Move Time", 2, 15.0},
        {"VORN - Online Station Time", 2, 60.0},
        {"VORN - Mule Shoe Date", 0, "01/01/2022"},
        {"VORN - Mule Shoe Angle", 2, 0.0},
        {"VORN - Mule Shoe SN", 1, 0},
        {"VORN - AcelCorr NT", 2, 100.0},
        {"VORN - Longitude", 2, 0.0},
    };
    m_app->LoadSettings();

    for (int i = 0; i < 36; ++i) {
        SCOPED_TRACE(i);
        const ProgramParameter& p = m_app->context.m_parameters[i];
        EXPECT_EQ(p.m_displayName, expected[i].displayName);
        EXPECT_EQ(p.m_type, expected[i].type);
        // get_if gives null when the row holds another alternative, so exactly one branch runs.
        // For a real such as 0.2 the expected value is 0.2f widened to double, about 0.200000003,
        // and not the double 0.2.
        if (const int* v = std::get_if<int>(&expected[i].value))
            EXPECT_EQ(p.m_intValue, *v);
        else if (const double* d = std::get_if<double>(&expected[i].value))
            EXPECT_EQ(p.m_realValue,
                      static_cast<double>(static_cast<float>(*d))); // single precision, widened
        else
            EXPECT_EQ(p.m_text, std::get<const char*>(expected[i].value));
    }
    EXPECT_EQ(m_app->context.m_parameters[0].m_description, "System Units");
    EXPECT_EQ(m_app->context.m_parameters[13].m_unit, "sec");

    // From here on the derived values are checked: LoadSettings also has to hand the table's
    // defaults on to the units, the context and both log axes.
    EXPECT_EQ(m_app->units.mask, 66642);
    EXPECT_EQ(m_app->units.pressureLabel, "psia");
    EXPECT_EQ(m_app->units.tempLabel, "degC");
    EXPECT_EQ(m_app->units.timeLabel, "sec");
    EXPECT_EQ(m_app->units.depthLabel, "Meters");
    EXPECT_EQ(m_app->units.pressureFormat, " %9.2f");
    EXPECT_EQ(m_app->context.m_userMode, USER_BASIC);
    EXPECT_EQ(m_app->context.m_commandLock.count, 10);
    EXPECT_EQ(m_app->context.m_mainProgramFolder, programfolder::Path());
    EXPECT_EQ(m_app->context.m_wellFolder, "");
    EXPECT_EQ(m_app->context.m_mergeStepValue, 4);
    EXPECT_EQ(m_app->logs.TimeAxis().textScale, 100);
    EXPECT_EQ(m_app->logs.DepthAxis().textScale, 100);
    EXPECT_EQ(m_app->context.m_muleShoeDate, "01/01/2022");
}

TEST_F(SettingsTest, UnitsMaskSelectsLabelsFactorsAndOffsets) {
    struct Case {
        int32_t mask;
        const char* pressure;
        float pressureFactor, pressureOffset;
        const char* format;
        const char* temperature;
        float tempFactor, tempOffset;
        const char* time;
        const char* depth;
    };
    // Factor and offset lead from bar and degC to the shown unit as value * factor + offset: with
    // 1 / 0.5555556 and 32, 100 degC becomes about 212 degF. Some masks set two bits of one group
    // to fix which wins: bar over psia, kg/cm2 over psig, Celsius over Rankine, meters over feet.
    // The offset of -14.6959486 goes with psig as the chosen unit, so the kg/cm2 row keeps 0
    // although its psig bit is set.
    const Case cases[] = {
        {66642, "psia", 1.0f / 0.06894757f, 0.0f, " %9.2f", "degC", 1.0f, 0.0f, "sec", "Meters"},
        {UNITS_PSIG | UNITS_FAHRENHEIT | UNITS_MINUTES | UNITS_FEET, "psig", 1.0f / 0.06894757f, -14.6959486f,
         " %9.2f", "degF", 1.0f / 0.5555556f, 32.0f, "min", "Feet"},
        {UNITS_BAR | UNITS_PSIA | UNITS_KELVIN | UNITS_HOURS, "bar", 1.0f, 0.0f, " %9.3f", "Kelvin", 1.0f,
         273.15f, "hr", "Meters"},
        {UNITS_KG_CM2 | UNITS_PSIG | UNITS_RANKINE | UNITS_CELSIUS, "kg/cm2", 1.0f / 0.9806652f, 0.0f,
         " %9.3f", "degC", 1.0f, 0.0f, "sec", "Meters"},
        {UNITS_KPA | UNITS_RANKINE, "kpa", 100.0f, 0.0f, " %9.0f", "Rankine", 1.0f / 0.5555556f, 491.67f,
         "sec", "Meters"},
        // With several time bits the first of seconds, minutes, hours wins.
        {UNITS_PSIA | UNITS_CELSIUS | UNITS_SECONDS | UNITS_MINUTES | UNITS_HOURS, "psia", 1.0f / 0.06894757f,
         0.0f, " %9.2f", "degC", 1.0f, 0.0f, "sec", "Meters"},
        {UNITS_PSIA | UNITS_CELSIUS | UNITS_MINUTES | UNITS_HOURS | UNITS_METERS | UNITS_FEET, "psia",
         1.0f / 0.06894757f, 0.0f, " %9.2f", "degC", 1.0f, 0.0f, "min", "Meters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Each mask gets a new application, so a field that ApplyUnits left unset could not pass
        // with the value of the row before.
        CVardexApp app;
        app.ApplyUnits(c.mask);
        EXPECT_EQ(app.units.pressureLabel, c.pressure);
        EXPECT_EQ(BitsOf(app.units.pressureFactor), BitsOf(c.pressureFactor));
        EXPECT_EQ(BitsOf(app.units.pressureOffset), BitsOf(c.pressureOffset));
        EXPECT_EQ(app.units.pressureFormat, c.format);
        EXPECT_EQ(app.units.tempLabel, c.temperature);
        EXPECT_EQ(BitsOf(app.units.tempFactor), BitsOf(c.tempFactor));
        EXPECT_EQ(BitsOf(app.units.tempOffset), BitsOf(c.tempOffset));
        EXPECT_EQ(app.units.timeLabel, c.time);
        EXPECT_EQ(app.units.depthLabel, c.depth);
        // Pressures decoded from the tool come out in the same unit.
        EXPECT_EQ(BitsOf(app.m_pressureConverter.m_pressureFactor), BitsOf(c.pressureFactor));
        EXPECT_EQ(BitsOf(app.m_pressureConverter.m_pressureOffset), BitsOf(c.pressureOffset));
    }
}

// Two slots are filled and the position is moved, so that the reset is seen to cover both the
// values and the index.
TEST_F(SettingsTest, DownloadScratchClearsTheNegativeReadingRing) {
    PressureConverter& c = m_app->m_pressureConverter;
    c.m_negativePressureRing[0] = -1.5;
    c.m_negativePressureRing[2] = -0.5;
    c.m_negativePressurePos = 2;
    m_app->ClearDownloadScratch();
    EXPECT_EQ(c.m_negativePressurePos, 0);
    for (double v : c.m_negativePressureRing)
        EXPECT_EQ(v, 0.0);
}

TEST_F(SettingsTest, MaskWithoutAGroupTakesTheDefaultUnitOfIt) {
    // A stored mask without pressure, temperature, depth or density bits
    // never leaves a factor of 0 or an empty unit: each takes the default's.
    Store().SetInt("Program Parameters", "General - Units", UNITS_MINUTES);
    m_app->LoadSettings();
    // units.mask holds the completed mask while the parameter keeps the stored one, so filled-in
    // bits are not mistaken for something the user chose.
    EXPECT_EQ(m_app->units.mask,
              UNITS_MINUTES | UNITS_PSIA | UNITS_CELSIUS | UNITS_METERS | UNITS_DENSITY_GCC);
    EXPECT_EQ(m_app->units.pressureLabel, "psia");
    EXPECT_EQ(BitsOf(m_app->units.pressureFactor), BitsOf(1.0f / 0.06894757f));
    EXPECT_EQ(m_app->units.tempLabel, "degC");
    EXPECT_EQ(m_app->units.tempFactor, 1.0f);
    EXPECT_EQ(m_app->units.timeLabel, "min");
    EXPECT_EQ(m_app->units.depthLabel, "Meters");
    EXPECT_EQ(m_app->context.m_parameters[PARAM_UNITS].m_intValue, UNITS_MINUTES) << "the stored mask stays";

    // The default, not a unit chosen before, fills a group a later mask lacks.
    m_app->ApplyUnits(UNITS_FAHRENHEIT | UNITS_FEET);
    // This mask names only psig. Fahrenheit and feet from the call before must be gone, which
    // shows that each call builds the units from its own mask and not on top of the last one.
    m_app->ApplyUnits(UNITS_PSIG);
    EXPECT_EQ(m_app->units.tempLabel, "degC");
    EXPECT_EQ(m_app->units.pressureLabel, "psig");
    EXPECT_EQ(m_app->units.depthLabel, "Meters");
    EXPECT_FALSE(m_app->units.Feet());
}

// The factor is the number of seconds in one unit: 1, 60 or 3600. The masks with two bits check
// that the smaller unit wins, so minutes with hours gives 60.
TEST_F(SettingsTest, TimeUnitFactorFollowsTheFirstTimeBit) {
    const std::pair<int32_t, float> cases[] = {
        {UNITS_SECONDS | UNITS_HOURS, 1.0f}, {UNITS_MINUTES | UNITS_HOURS, 60.0f}, {UNITS_HOURS, 3600.0f}};
    for (const auto& [mask, factor] : cases) {
        m_app->ApplyUnits(mask);
        EXPECT_EQ(m_app->units.timeFactor, factor) << mask;
    }
    // No time bit: the default's seconds.
    m_app->ApplyUnits(UNITS_PSIA);
    EXPECT_EQ(m_app->units.timeFactor, 1.0f);
}

TEST_F(SettingsTest, ParametersRoundTripThroughTheStore) {
    m_app->LoadSettings();
    // 0.1 is not exact in binary, so what comes back is 0.1f widened, about 0.1000000015. The
    // negative port and the free-form date show that saving neither clamps nor reformats a value.
    m_app->context.m_parameters[PARAM_LATITUDE].m_realValue = 0.1;
    m_app->context.m_parameters[PARAM_COM_PORT].m_intValue = -3;
    m_app->context.m_parameters[PARAM_MULE_SHOE_DATE].m_text = "15-3-27";
    m_app->context.SaveParameter(PARAM_LATITUDE);
    m_app->context.SaveParameter(PARAM_COM_PORT);
    m_app->context.SaveParameter(PARAM_MULE_SHOE_DATE);

    // A real is stored as the integer bits of its single-precision value.
    EXPECT_EQ(Store().GetInt("Program Parameters", "VORN - Latitude", 0), 1036831949);

    auto again = NewApp();
    again->LoadSettings();
    EXPECT_EQ(again->context.m_parameters[PARAM_LATITUDE].m_realValue, static_cast<double>(0.1f));
    EXPECT_EQ(again->context.m_latitude, 0.1f);
    EXPECT_EQ(again->context.m_parameters[PARAM_COM_PORT].m_intValue, -3);
    EXPECT_EQ(again->context.m_parameters[PARAM_MULE_SHOE_DATE].m_text, "15-3-27");
    EXPECT_EQ(again->context.m_muleShoeDate, "15-3-27");
}

TEST_F(SettingsTest, SaveParameterOutsideTheTableStoresNothing) {
    m_app->LoadSettings();
    m_app->context.SaveAllParameters();
    const std::string before = apptest::ReadBytes(IniPath());
    // The file must have content first, since two empty reads would compare equal and prove
    // nothing. Valid indices run from 0 to 35, so 36 and -1 are the nearest ones outside.
    ASSERT_FALSE(before.empty());
    m_app->context.SaveParameter(36);
    m_app->context.SaveParameter(-1);
    EXPECT_EQ(apptest::ReadBytes(IniPath()), before);
}

TEST_F(SettingsTest, StoredValuesAreMendedWhenApplied) {
    // 99.9 lies just below the noise limit and is kept, while 100.0 is already converted, to 4.0.
    // The fixed steps 12 and -1 give a merge step of 0 and 9 is taken as it is, but the parameter
    // keeps the stored number in each case: only the noise value is corrected in place.
    struct Case {
        double noise;
        int fixedStep;
        double noiseAfter;
        double storedNoise;
        int mergeStep;
    };
    // A noise limit of 100 or more is an old-style value: converted and stored back.
    const Case cases[] = {
        {1000.0, 12, 43.0, 43.0, 0},
        {99.9, -1, static_cast<float>(99.9), static_cast<float>(99.9), 0},
        {100.0, 9, 4.0, 4.0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noise);
        Store().SetFloatBits("Program Parameters", "VORN - Maximun Noise Allowed",
                             static_cast<float>(c.noise));
        Store().SetInt("Program Parameters", "Merger - FixedStep", c.fixedStep);
        m_app->LoadSettings();
        EXPECT_EQ(m_app->context.m_parameters[PARAM_MAX_NOISE_ALLOWED].m_realValue, c.noiseAfter);
        // The store is read as well as the parameter, because a conversion made only in memory
        // would have to be repeated at every start.
        EXPECT_EQ(Store().GetFloatBits("Program Parameters", "VORN - Maximun Noise Allowed", 0.0f),
                  static_cast<float>(c.storedNoise));
        EXPECT_EQ(m_app->context.m_mergeStepValue, c.mergeStep);
        EXPECT_EQ(m_app->context.m_parameters[PARAM_FIXED_STEP].m_intValue, c.fixedStep);
    }
}

TEST_F(SettingsTest, UserModeSelectsTheCommandLock) {
    struct Case {
        int stored;
        uint8_t mode;
        std::vector<int> locked;
        bool basic, unlisted;
    };
    // Only the low byte of the stored number counts: 0x108 is 264, which leaves 8. The number 7
    // falls back to 0, the mode with the longest list of locked commands, while 8 is kept, locks
    // nothing and is reported as unlisted.
    const Case cases[] = {
        {0, 0, {32785, 32783, 32854, 32806, 32838, 32846, 32849, 32827, 32840, 32832}, true, false},
        {2, 2, {32854, 32849}, false, false},
        {4, 4, {}, false, false},
        {8, 8, {}, false, true},
        {7, 0, {32785, 32783, 32854, 32806, 32838, 32846, 32849, 32827, 32840, 32832}, true, false},
        {0x108, 8, {}, false, true}, // only the low byte is the mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Store().SetInt("Program Parameters", "General - UserMode", c.stored);
        m_app->LoadSettings();
        EXPECT_EQ(m_app->context.m_userMode, c.mode);
        EXPECT_EQ(std::vector<int>(m_app->context.m_commandLock.ids,
                                   m_app->context.m_commandLock.ids + m_app->context.m_commandLock.count),
                  c.locked);
        EXPECT_EQ(m_app->context.IsBasicUser(), c.basic);
        EXPECT_EQ(m_app->context.IsUnlistedUserMode(), c.unlisted);
    }
}

TEST_F(SettingsTest, FoldersAndMakerKeyValues) {
    const char* maker = "SOFTWARE\\Orvan Technologies";
    Store().SetString("Program Folders", "Main Program", "/data/vardex");
    Store().SetString("Program Folders", "Output", "/data/out");
    Store().SetString("Program Folders", "Calibrations", "/data/cal");
    Store().SetString(maker, "Vellumcraft Execution Folder", "/opt/vellumcraft");
    Store().SetString(maker, "Well Folders", "/wells");
    m_app->LoadSettings();
    EXPECT_EQ(m_app->context.m_mainProgramFolder, "/data/vardex");
    EXPECT_EQ(m_app->context.m_calibrationsFolder, "/data/cal");
    EXPECT_EQ(m_app->context.m_drawingProgramFolder, "/opt/vellumcraft");
    EXPECT_EQ(m_app->context.m_wellFolder, "/wells");

    // With both values stored the last well folder wins over "Well Folders", which the load above
    // used in its absence.
    Store().SetString(maker, "Last Well Folder", "/wells/W-7");
    m_app->LoadSettings();
    EXPECT_EQ(m_app->context.m_wellFolder, "/wells/W-7");

    std::string untouched = "keep";
    // "Last Well Folder" is still stored here, so the failure shows that ReadWellFolders looks at
    // "Well Folders" alone, and that it leaves its output untouched when that value is missing.
    Store().Remove(maker, "Well Folders");
    EXPECT_FALSE(m_app->context.ReadWellFolders(&untouched));
    EXPECT_EQ(untouched, "keep");

    // One call has to write two places, "Program Folders" and the maker's section, under different
    // key names.
    EXPECT_TRUE(m_app->context.SaveLastUsedFolder("/data/jobs"));
    EXPECT_EQ(Store().GetString("Program Folders", "Last User Accessed", ""), "/data/jobs");
    EXPECT_EQ(Store().GetString(maker, "Last Used Folder", ""), "/data/jobs");
    EXPECT_TRUE(m_app->context.SaveLastProcessedFile("/data/up.las", true));
    EXPECT_TRUE(m_app->context.SaveLastProcessedFile("/data/down.las", false));
    EXPECT_EQ(Store().GetString(maker, "Last Processed UP File", ""), "/data/up.las");
    EXPECT_EQ(Store().GetString(maker, "Last Processed DOWN File", ""), "/data/down.las");
    EXPECT_EQ(Store().GetString(maker, "Open Last Processed Files", ""), "True");
}

TEST_F(SettingsTest, TypedComPortPathIsUsedAgainAfterARestart) {
    m_app->LoadSettings();
    EXPECT_EQ(m_app->link.m_link.m_comPath, "");
    ASSERT_TRUE(m_app->context.SaveComPort(1, "/dev/pts/7"));

    auto again = NewApp();
    again->LoadSettings();
    // Parameter 6 stays the integer; the path stands beside it.
    EXPECT_EQ(again->context.m_parameters[PARAM_COM_PORT].m_intValue, 1);
    EXPECT_EQ(again->link.m_link.m_comPort, 1);
    EXPECT_EQ(again->link.m_link.m_comPath, "/dev/pts/7");
    EXPECT_EQ(again->link.m_link.ComPortPath(), "/dev/pts/7");

    // A port chosen by its number forgets the typed path.
    ASSERT_TRUE(again->context.SaveComPort(3, ""));
    auto third = NewApp();
    third->LoadSettings();
    // With no typed path the device comes from the number, which counts from 1 while the device
    // names count from 0: port 3 is /dev/ttyS2.
    EXPECT_EQ(third->link.m_link.m_comPort, 3);
    EXPECT_EQ(third->link.m_link.m_comPath, "");
    EXPECT_EQ(third->link.m_link.ComPortPath(), "/dev/ttyS2");
}

TEST_F(SettingsTest, StoreThatCannotBeWrittenIsReported) {
    // The settings file's folder is a file: nothing can be stored there,
    // whatever rights the tests run with.
    apptest::WriteBytes(m_folder.File("blocked"), "a file, not a folder");
    const std::string iniPath = m_folder.File("blocked/settings.ini");
    CVardexApp app(std::make_unique<SettingsStore>(iniPath));
    app.LoadSettings();
    // Loading from a file that does not exist is no error. The list has to be empty here so that
    // the entries counted below come from the saves.
    ASSERT_TRUE(app.m_messages.m_texts.empty());

    app.context.m_parameters[PARAM_LATITUDE].m_realValue = 12.5;
    EXPECT_FALSE(app.context.SaveParameter(PARAM_LATITUDE));
    EXPECT_FALSE(app.context.SaveAllParameters());
    EXPECT_FALSE(app.context.SaveLastUsedFolder("/data/jobs"));
    EXPECT_FALSE(app.context.SaveComPort(2, "/dev/pts/3"));

    // Each failed save is listed once as an error naming the file.
    const auto& texts = app.m_messages.m_texts;
    // Four calls give four entries: SaveAllParameters covers the whole table and
    // SaveLastUsedFolder two places, yet each reports once. texts refers to the live list, so the
    // last check of this test would see a late entry too.
    ASSERT_EQ(texts.size(), 4u);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(app.m_messages.m_types[i], "ERROR");
        EXPECT_EQ(texts[i], " The settings could not be stored in " + iniPath);
    }
    // An index outside the table is no store failure.
    EXPECT_FALSE(app.context.SaveParameter(36));
    EXPECT_EQ(texts.size(), 4u);
}

} // namespace
