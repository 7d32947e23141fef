/*
 * Checks the reading of gauge calibration text into 30 fixed places: 0 to 19 for pressure, 20 to
 * 23 for temperature, 24 to 29 for the auxiliary section. The helpers build sections whose numbers
 * tell their own place, so a value stored in the wrong one shows. Accepted texts are parsed and
 * then applied to a HurbCalibration; refused ones must leave the result as it was. The last test
 * takes the same path through files on disk.
 */
#include "datafiles/PressureCalFile.h"

#include "platform/Numbers.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A section with coefficient i holding 100 + i + 0.25, four numbers a line,
// separated by tabs and blanks as calibration sheets come.
std::string Section(const char* marker, int first, int count, const char* eol = "\n") {
    std::string text = std::string(marker) + eol;
    for (int i = 0; i < count; ++i) {
        // Quarters are exact in binary and six decimals write them in full (129.25 is
        // 1.292500e+02), so the tests can compare the parsed values for equality.
        text += numbers::Format("%s%.6e", i % 4 == 0 ? "" : " \t", 100.0 + first + i + 0.25);
        // A line ends after the fourth number and after the last, so six numbers take a line of
        // four and a line of two.
        if (i % 4 == 3 || i == count - 1)
            text += eol;
    }
    return text;
}
std::string Pressure(const char* eol = "\n") {
    return Section("&PRESSURE_COEFFICIENTS", 0, 20, eol);
}
std::string Temperature(const char* eol = "\n") {
    return Section("&TEMP_COEFFICIENTS", 20, 4, eol);
}
std::string Auxiliary(const char* eol = "\n") {
    return Section("&AUXILIAR_COEFFICIENTS", 24, 6, eol);
}

// No text here holds -7, so a place that still has it was not written.
PressureCalFile Sentinel() {
    PressureCalFile file;
    file.values.fill(-7.0);
    return file;
}

TEST(PressureCalFile, GoodFilesGiveTheirSectionsInFixedPlaces) {
    struct Case {
        const char* name;
        std::string text;
        bool pressure, temperature, auxiliary, end;
    };
    // The flags tell which sections are read and whether the end marker is seen. A text is
    // accepted with the marker, or without it when the three sections occur once each. In the case
    // without a final line end, Section writes five numbers and the sixth, 129.25, is added bare.
    const Case cases[] = {
        {"all three and end", "Gauge 4411\n" + Pressure() + Temperature() + Auxiliary() + "&END\n", true,
         true, true, true},
        {"any order", Auxiliary() + Pressure() + Temperature() + "&END\n", true, true, true, true},
        {"CR LF", "Gauge 4411\r\n" + Pressure("\r\n") + Temperature("\r\n") + Auxiliary("\r\n") + "&END\r\n",
         true, true, true, true},
        {"end without line end", Pressure() + Temperature() + Auxiliary() + "&END", true, true, true, true},
        {"no end, each section once", Pressure() + Temperature() + Auxiliary(), true, true, true, false},
        {"no end and no final line end",
         Pressure() + Temperature() + Section("&AUXILIAR_COEFFICIENTS", 24, 5) +
             numbers::Format("%.6e", 100.0 + 29 + 0.25),
         true, true, true, false},
        {"end makes a missing section acceptable", Pressure() + Temperature() + "&END\n", true, true, false,
         true},
        {"what follows the end is not read",
         Pressure() + Temperature() + Auxiliary() + "&END\n&TEMP_COEFFICIENTS\nx\n", true, true, true, true},
        {"numbers on one line with the rest of it skipped",
         "&TEMP_COEFFICIENTS\n120.25 121.25 122.25 123.25 &END\n" + Pressure() + Auxiliary(), true, true,
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PressureCalFile file = Sentinel();
        const PressureCalResult result = ParsePressureCalText(c.text, file);
        ASSERT_TRUE(result.Ok()) << result.detail;
        EXPECT_EQ(file.pressureSections, c.pressure ? 1 : 0);
        EXPECT_EQ(file.temperatureSections, c.temperature ? 1 : 0);
        EXPECT_EQ(file.auxiliarySections, c.auxiliary ? 1 : 0);
        // The marker counts on a line of its own: in the last case &END follows the fourth number,
        // is skipped with the rest of that line, and endSeen stays false.
        EXPECT_EQ(file.endSeen, c.end);

        HurbCalibration gauge;
        // A different filler from the sentinel's -7 separates two outcomes: a coefficient still at
        // -1 was skipped by ApplyTo, one at -7 was copied from a section that was not read.
        gauge.c.fill(-1.0);
        file.ApplyTo(gauge);
        for (int i = 0; i < HurbCalibration::kCount; ++i) {
            // The places follow the section, not the order in the file: coefficient 22 is the
            // third temperature value even when the auxiliary section comes first.
            const bool read = i < 20 ? c.pressure : i < 24 ? c.temperature : c.auxiliary;
            EXPECT_EQ(gauge.c[size_t(i)], read ? 100.0 + i + 0.25 : -1.0) << "coefficient " << i;
        }
    }
}

TEST(PressureCalFile, RefusedFilesLeaveTheResultUntouched) {
    struct Case {
        const char* name;
        std::string text;
        PressureCalError error;
    };
    // Incomplete means that no end marker was found and the sections are not there once each.
    // Inside a section the next token must be a number, so an early &END is a BadNumber, while
    // running out of text is a ShortSection.
    const Case cases[] = {
        {"missing section without end", Pressure() + Temperature(), PressureCalError::Incomplete},
        // 12 + 12 + 12 made the old check sum of 36.
        {"three temperature sections", Temperature() + Temperature() + Temperature(),
         PressureCalError::Incomplete},
        {"a section twice without end", Pressure() + Temperature() + Auxiliary() + Temperature(),
         PressureCalError::Incomplete},
        {"marker with a trailing blank is no marker", Pressure() + Temperature() + "&END \n",
         PressureCalError::Incomplete},
        {"lower-case end is no marker", Pressure() + Auxiliary() + "&end\n", PressureCalError::Incomplete},
        {"empty file", "", PressureCalError::Incomplete},
        {"non-numeric token", "&TEMP_COEFFICIENTS\n1.5 2.5 abc 4\n&END\n", PressureCalError::BadNumber},
        {"number with junk", "&TEMP_COEFFICIENTS\n1.5 2.5x 3 4\n&END\n", PressureCalError::BadNumber},
        {"decimal comma", "&TEMP_COEFFICIENTS\n1,5 2 3 4\n&END\n", PressureCalError::BadNumber},
        {"nan", "&TEMP_COEFFICIENTS\n1 nan 3 4\n&END\n", PressureCalError::BadNumber},
        {"infinity", "&TEMP_COEFFICIENTS\n1 2 -inf 4\n&END\n", PressureCalError::BadNumber},
        {"hexadecimal", "&TEMP_COEFFICIENTS\n1 2 3 0x10\n&END\n", PressureCalError::BadNumber},
        {"beyond a double", "&TEMP_COEFFICIENTS\n1 2 3 1e999\n&END\n", PressureCalError::BadNumber},
        {"section cut short by the end marker", "&TEMP_COEFFICIENTS\n1 2\n&END\n",
         PressureCalError::BadNumber},
        {"file ends inside a section", Pressure() + "&AUXILIAR_COEFFICIENTS\n1 2 3\n",
         PressureCalError::ShortSection},
        {"far too large", std::string(PressureCalFile::kMaxFileSize + 1, ' '), PressureCalError::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PressureCalFile file = Sentinel();
        const PressureCalResult result = ParsePressureCalText(c.text, file);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.detail.empty());
        // Place 0 belongs to pressure and 22 to temperature. Some of these texts hold whole
        // sections before the fault, such as a full pressure section ahead of the short auxiliary
        // one, so the result must be filled in only after the text as a whole is accepted.
        EXPECT_EQ(file.values[0], -7.0);
        EXPECT_EQ(file.values[22], -7.0);
        EXPECT_EQ(file.temperatureSections, 0);
        EXPECT_FALSE(file.endSeen);
    }
}

TEST(PressureCalFile, BadNumberIsNamedWithItsLine) {
    PressureCalFile file;
    const PressureCalResult result =
        ParsePressureCalText("Gauge\r\n&TEMP_COEFFICIENTS\r\n1 2\r\n3 four\r\n&END\r\n", file);
    EXPECT_EQ(result.error, PressureCalError::BadNumber);
    EXPECT_EQ(result.detail, "line 4: \"four\" is not a number");
}

TEST(PressureCalFile, ReadsFromAPathAndRefusesWhatIsNoFile) {
    TempDir dir;
    const std::string good = dir.File("gauge.cal");
    WriteBytes(good, Pressure("\r\n") + Temperature("\r\n") + Auxiliary("\r\n") + "&END\r\n");
    PressureCalFile file;
    ASSERT_TRUE(ReadPressureCalFile(good, file).Ok());
    // The last auxiliary place: 100 + 29 + 0.25.
    EXPECT_EQ(file.values[29], 129.25);

    const std::string large = dir.File("large.cal");
    // The line ends alone fill the allowed size, so the sections around them take the file over
    // it.
    WriteBytes(large, Pressure() + std::string(PressureCalFile::kMaxFileSize, '\n') + "&END\n");
    EXPECT_EQ(ReadPressureCalFile(large, file).error, PressureCalError::TooLarge);
    EXPECT_EQ(ReadPressureCalFile(dir.File("missing.cal"), file).error, PressureCalError::Unreadable);
    // A folder is an existing path but cannot be read as a file.
    EXPECT_EQ(ReadPressureCalFile(dir.Path(), file).error, PressureCalError::Unreadable);
    // Three failed reads into the same object leave the values of the good file in place.
    EXPECT_EQ(file.values[29], 129.25);
}

} // namespace
