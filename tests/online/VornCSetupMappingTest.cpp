/*
 * Checks the conversion between the setup fields and the seven parameter bytes plus the error
 * byte, in both directions and without a window. Most cases go from fields to bytes and back, and
 * the expected fields show what is lost on the way: the mode not in use returns as defaults, and
 * numbers are rounded to what a byte can hold. Other tests start from bytes the dialog itself
 * would not write.
 */
#include "online/VornCSetupMapping.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Params = std::array<uint8_t, VornCStationConfig::kParamCount>;

// Builds fields for Normal Mode. The drop values differ from the defaults 10, 60 and 30 that
// reading back shows, so a value that leaked into the bytes would be noticed.
VornCSetupFields NormalMode(int stationTime, int timeBetweenStations) {
    VornCSetupFields f;
    f.m_bNormalMode = 1;
    f.m_stationTime = stationTime;
    f.m_timeBetweenStations = timeBetweenStations;
    // Whatever the Drop Mode fields hold is not stored.
    f.m_validationTime = 77;
    f.m_stationTotalTime = 99;
    f.m_movementTime = 55;
    return f;
}

VornCSetupFields DropMode(int validation, int stationTotal, int movement) {
    VornCSetupFields f;
    f.m_bDropMode = 1;
    f.m_validationTime = validation;
    f.m_stationTotalTime = stationTotal;
    f.m_movementTime = movement;
    // Normal Mode values that must not be stored: reading drop bytes shows the defaults 30 and
    // 600, not 44 and 404.
    f.m_stationTime = 44;
    f.m_timeBetweenStations = 404;
    return f;
}

// Puts the mode and time fields into one string, so a failed comparison prints them all together.
// The error boxes are not part of it; they have their own test.
std::string Shown(const VornCSetupFields& f) {
    return "normal " + std::to_string(f.m_bNormalMode) + " drop " + std::to_string(f.m_bDropMode) + " st " +
           std::to_string(f.m_stationTime) + " between " + std::to_string(f.m_timeBetweenStations) +
           " total " + std::to_string(f.m_totalStationTime) + " validation " +
           std::to_string(f.m_validationTime) + " stationTotal " + std::to_string(f.m_stationTotalTime) +
           " movement " + std::to_string(f.m_movementTime);
}

} // namespace

// Normal Mode stores the station time twice and the spacing divided by 4. Drop Mode stores the
// validation time, half the total less the validation time, the sum of those two, the movement
// time and its double up to 250.
TEST(VornCSetupMappingTest, StationSettingsBecomeTheToolBytesAndReadBack) {
    struct Case {
        const char* what;
        VornCSetupFields fields;
        Params params;
        // What the fields show after reading the bytes, which need not equal the fields that were
        // stored.
        const char* reopened;
    };
    // Worked cases: a spacing of 603 gives 603 / 4 = 150 and returns as 600. An odd total of 91
    // gives a half of 45 and returns as 90. Validation 50 against a total of 90 would leave 45 -
    // 50, so the difference is held at 0, the half becomes 50 and the total returns as 100.
    // Movement 124 doubles to 248 and 125 to exactly 250; from there on the last byte stays at
    // 250.
    const Case cases[] = {
        {"programming dialog defaults",
         NormalMode(20, 600),
         {20, 20, 0, 0, 150, 0, 0},
         "normal 1 drop 0 st 20 between 600 total 50 validation 10 stationTotal 60 movement 30"},
        {"normal",
         NormalMode(60, 900),
         {60, 60, 0, 0, 225, 0, 0},
         "normal 1 drop 0 st 60 between 900 total 130 validation 10 stationTotal 60 movement 30"},
        {"spacing in units of 4 s",
         NormalMode(200, 1000),
         {200, 200, 0, 0, 250, 0, 0},
         "normal 1 drop 0 st 200 between 1000 total 410 validation 10 stationTotal 60 movement 30"},
        {"spacing rounded down",
         NormalMode(20, 603),
         {20, 20, 0, 0, 150, 0, 0},
         "normal 1 drop 0 st 20 between 600 total 50 validation 10 stationTotal 60 movement 30"},
        {"drop",
         DropMode(20, 90, 15),
         {20, 0, 25, 45, 0, 15, 30},
         "normal 0 drop 1 st 30 between 600 total 70 validation 20 stationTotal 90 movement 15"},
        {"drop, usual values",
         DropMode(10, 60, 30),
         {10, 0, 20, 30, 0, 30, 60},
         "normal 0 drop 1 st 30 between 600 total 70 validation 10 stationTotal 60 movement 30"},
        // The total cannot be shorter than twice the validation time.
        {"validation beyond half the total",
         DropMode(50, 90, 15),
         {50, 0, 0, 50, 0, 15, 30},
         "normal 0 drop 1 st 30 between 600 total 70 validation 50 stationTotal 100 movement 15"},
        {"validation equal to half the total",
         DropMode(45, 90, 15),
         {45, 0, 0, 45, 0, 15, 30},
         "normal 0 drop 1 st 30 between 600 total 70 validation 45 stationTotal 90 movement 15"},
        {"odd total",
         DropMode(20, 91, 15),
         {20, 0, 25, 45, 0, 15, 30},
         "normal 0 drop 1 st 30 between 600 total 70 validation 20 stationTotal 90 movement 15"},
        {"movement 125",
         DropMode(10, 60, 125),
         {10, 0, 20, 30, 0, 125, 250},
         "normal 0 drop 1 st 30 between 600 total 70 validation 10 stationTotal 60 movement 125"},
        {"movement 124",
         DropMode(10, 60, 124),
         {10, 0, 20, 30, 0, 124, 248},
         "normal 0 drop 1 st 30 between 600 total 70 validation 10 stationTotal 60 movement 124"},
        {"movement 130",
         DropMode(10, 60, 130),
         {10, 0, 20, 30, 0, 130, 250},
         "normal 0 drop 1 st 30 between 600 total 70 validation 10 stationTotal 60 movement 130"},
        {"movement 250",
         DropMode(0, 250, 250),
         {0, 0, 125, 125, 0, 250, 250},
         "normal 0 drop 1 st 30 between 600 total 70 validation 0 stationTotal 250 movement 250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VornCStationConfig config = VornCConfigFromFields(c.fields);
        EXPECT_EQ(config.params, c.params);
        // Neither helper ticks an error box, so the error byte has to stay zero.
        EXPECT_EQ(config.errorFlags, 0);
        // Read from the bytes just written, not from the case's own, so this covers the whole way
        // there and back.
        EXPECT_EQ(Shown(VornCFieldsFromConfig(config)), c.reopened);
    }
}

TEST(VornCSetupMappingTest, DropModeUnlessNormalModeIsSet) {
    // Neither box ticked, or a value other than 1, stores Drop Mode.
    VornCSetupFields f = DropMode(20, 90, 15);
    f.m_bDropMode = 0;
    EXPECT_EQ(VornCConfigFromFields(f).params, (Params{20, 0, 25, 45, 0, 15, 30}));
    // Any test for nonzero would take 2 as Normal Mode; the mapping compares with 1.
    f.m_bNormalMode = 2;
    EXPECT_EQ(VornCConfigFromFields(f).params, (Params{20, 0, 25, 45, 0, 15, 30}));

    // Stored bytes are Drop Mode exactly when the movement byte is set.
    VornCStationConfig config;
    // The last byte is 9 but the movement byte before it is 0, so this is Normal Mode: the doubled
    // time does not decide.
    config.params = {30, 30, 0, 0, 0, 0, 9};
    EXPECT_EQ(VornCFieldsFromConfig(config).m_bNormalMode, 1);
    // The reverse: a movement byte of 1 is enough for Drop Mode, even with its double at 0.
    config.params = {30, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(VornCFieldsFromConfig(config).m_bDropMode, 1);
}

TEST(VornCSetupMappingTest, ErrorBoxesAndTheErrorByte) {
    struct Case {
        std::array<int, 4> boxes; // accelerometers, turn device, frequencies, gyros
        uint8_t stored;
    };
    // Each box has its own bits, so all four together are 0x03 + 0x04 + 0x08 + 0x30 = 0x3F.
    // Accelerometers and gyros take two bits, the other two boxes one.
    const Case written[] = {
        {{0, 0, 0, 0}, 0x00}, {{1, 0, 0, 0}, 0x03}, {{0, 1, 0, 0}, 0x04},
        {{0, 0, 1, 0}, 0x08}, {{0, 0, 0, 1}, 0x30}, {{1, 1, 1, 1}, 0x3F},
    };
    for (const Case& c : written) {
        VornCSetupFields f = NormalMode(20, 600);
        f.m_bIgnoreAccelError = c.boxes[0];
        f.m_bIgnoreTurnDeviceError = c.boxes[1];
        f.m_bIgnoreFrequencyError = c.boxes[2];
        f.m_bIgnoreGyroError = c.boxes[3];
        const VornCStationConfig config = VornCConfigFromFields(f);
        EXPECT_EQ(config.errorFlags, c.stored);
        const VornCSetupFields back = VornCFieldsFromConfig(config);
        // The boxes must survive the round trip, which works because writing sets the lower bit
        // that reading looks at.
        EXPECT_EQ((std::array<int, 4>{back.m_bIgnoreAccelError, back.m_bIgnoreTurnDeviceError,
                                      back.m_bIgnoreFrequencyError, back.m_bIgnoreGyroError}),
                  c.boxes);
    }
    // Reading looks at the lower bit of each two-bit error; the other bits
    // of the byte mean nothing here.
    const Case read[] = {
        {{1, 0, 0, 0}, 0x01}, {{0, 0, 0, 0}, 0x02}, {{0, 0, 0, 1}, 0x10},
        {{0, 0, 0, 0}, 0x20}, {{0, 0, 0, 0}, 0xC0}, {{1, 1, 1, 1}, 0xFF},
    };
    // These cases only read. A byte such as 0x01 would not come back unchanged from a round trip,
    // because a ticked accelerometer box writes 0x03.
    for (const Case& c : read) {
        VornCStationConfig config;
        config.errorFlags = c.stored;
        const VornCSetupFields f = VornCFieldsFromConfig(config);
        EXPECT_EQ((std::array<int, 4>{f.m_bIgnoreAccelError, f.m_bIgnoreTurnDeviceError,
                                      f.m_bIgnoreFrequencyError, f.m_bIgnoreGyroError}),
                  c.boxes)
            << int(c.stored);
    }
}

TEST(VornCSetupMappingTest, StoredBytesOutsideTheDialogsRangesStillShow) {
    // Bytes from a program file are shown as they are; the dialog's range
    // check then asks for values it accepts before anything is stored again.
    VornCStationConfig config;
    // The movement byte is nonzero, so these bytes are read as Drop Mode.
    config.params = {255, 255, 255, 255, 255, 255, 255};
    const VornCSetupFields f = VornCFieldsFromConfig(config);
    EXPECT_EQ(f.m_validationTime, 255);
    // The total comes from the first and third bytes: 2 * (255 + 255) = 1020. Doubling the fourth
    // byte would give 510.
    EXPECT_EQ(f.m_stationTotalTime, 1020);
    EXPECT_EQ(f.m_movementTime, 255);
    // With the movement byte at 0 the same kind of bytes are read as Normal Mode.
    config.params = {255, 255, 0, 0, 255, 0, 0};
    const VornCSetupFields normal = VornCFieldsFromConfig(config);
    EXPECT_EQ(normal.m_stationTime, 255);
    // 255 units of 4 s. The fields are ints, so products above 255 are not cut off.
    EXPECT_EQ(normal.m_timeBetweenStations, 1020);
    // 2 * 255 + 10, the same total the dialog shows for a station time of 255.
    EXPECT_EQ(normal.m_totalStationTime, 520);
}

TEST(VornCSetupMappingTest, ProgrammingDialogExamples) {
    VornCSetupFields drop;
    drop.m_bDropMode = 1;
    drop.m_validationTime = 10;
    drop.m_stationTotalTime = 60;
    drop.m_movementTime = 200;
    const VornCStationConfig dropConfig = VornCConfigFromFields(drop);
    // 60 / 2 - 10 = 20 and 10 + 20 = 30. Twice 200 would not fit a byte and is held at 250.
    EXPECT_EQ(dropConfig.params, (std::array<uint8_t, 7>{10, 0, 20, 30, 0, 200, 250}));
    const VornCSetupFields back = VornCFieldsFromConfig(dropConfig);
    EXPECT_EQ(back.m_bDropMode, 1);
    EXPECT_EQ(back.m_validationTime, 10);
    EXPECT_EQ(back.m_stationTotalTime, 60);
    // Taken from the movement byte itself. Half of the capped last byte would give 125.
    EXPECT_EQ(back.m_movementTime, 200);

    VornCSetupFields normal;
    normal.m_bNormalMode = 1;
    normal.m_stationTime = 20;
    normal.m_timeBetweenStations = 600;
    // Ticked together with Normal Mode to show that the error byte is filled independently of the
    // parameter bytes.
    normal.m_bIgnoreAccelError = 1;
    const VornCStationConfig normalConfig = VornCConfigFromFields(normal);
    EXPECT_EQ(normalConfig.params, (std::array<uint8_t, 7>{20, 20, 0, 0, 150, 0, 0}));
    EXPECT_EQ(normalConfig.errorFlags, 0x03);
}
