// The online survey report's text: header, legend, verification line and
// the grid's rows written as they are shown.
#include "online/OnlineReport.h"

#include "platform/OutputFile.h"
#include "platform/TextFile.h"
#include "platform/VerificationCode.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace or_ = online_report;

namespace {

// Eleven cell texts in the grid's column order. The first, the row number "1", belongs to the
// grid: the expected line in the next test starts with the type and has no place for it.
or_::GridRow Row(const std::string& type) {
    return {"1",    type,  "15-12-26, 10:20:30", "25.3", "12.34", "123.45", "10.00", "350.00", "100.0",
            "80.0", "95.2"};
}

or_::Header SampleHeader() {
    or_::Header h;
    h.date = "15-12-26, 10:20:30";
    h.wellName = "W-7";
    h.latitude = 48.0;
    h.longitude = -1.5;
    h.toolSerial = "SN: 007";
    h.viduSerial = "SN: 1234";
    h.calibrationDate = "15/3/2023";
    h.housingAngle = 0.15;
    h.housingDirection = 90.0;
    return h;
}

// Takes the report through its whole life: open, write, certify, read back. The checks are EXPECT
// because gtest's ASSERT macros need a function that returns void, so after a failed step the rest
// still runs and the caller sees the lines that could be read.
std::vector<std::string> WriteAndRead(const std::string& path, const or_::Header& h,
                                      const std::vector<or_::GridRow>& rows) {
    OutputFile f;
    EXPECT_TRUE(f.Open(path));
    int64_t offset = 0;
    // The lambda runs inside Write, at the point where the code line belongs, and leaves that
    // line's position in offset. FinishCertified needs this position, so it can't come before
    // Write.
    EXPECT_TRUE(or_::Write(
        f, h, rows, [&offset](TextFileWriter& w) { return verification::WritePlaceholder(w, offset); }));
    EXPECT_TRUE(f.FinishCertified(offset));
    std::vector<std::string> lines;
    EXPECT_TRUE(textfile::ReadLines(path, lines));
    return lines;
}

} // namespace

TEST(OnlineReport, RowsAreTheGridTextsRightAligned) {
    // The type fills 8 columns, the time 21 and the following cells 10 each, so "25.3" gets six
    // blanks in front and "123.45" gets four.
    EXPECT_EQ(or_::RowLine(Row("STA")),
              "     STA   15-12-26, 10:20:30      25.3     12.34    123.45     10.00    "
              "350.00     100.0      80.0      95.2");
    // A longer text is written whole and shifts the rest of its line.
    or_::GridRow wide = Row("CONTINUOUS");
    wide[3] = "123456789012";
    // 10 characters of type, 21 of time, 12 of the long number and 10 of the next cell make the 53
    // compared. Nothing is cut, and no blank parts the time from the long number.
    EXPECT_EQ(or_::RowLine(wide).substr(0, 53), "CONTINUOUS   15-12-26, 10:20:30123456789012     12.34");
}

TEST(OnlineReport, WritesHeaderLegendCodeAndRows) {
    TempDir dir;
    const std::string path = dir.Path() + "/r.txt";
    const std::vector<std::string> lines = WriteAndRead(path, SampleHeader(), {Row("STA"), Row("CM")});
    const std::vector<std::string> head = {
        "Northseeking Gyroscopic Online Survey Report - version: 1.8",
        "Date      : 15-12-26, 10:20:30  ",
        "",
        "Well Name      : W-7",
        "Well Latitude  : 48.000000 degrees",
        "Well Longitude : -1.500000 degrees",
        "",
        "VORN-M SN: 007 - VIDU-M SN: 1234 - Calibration Date  : 15/3/2023",
        "",
        "Housing Axis : 0.15,90.00 deg",
        "&Channels",
        "TYPE.STA/CM                   :Sample Type: STATION / CONTINUOUS MODE",
        "TSAMPLE.DD-MM-YY  HH:MM:SS   :SAMPLE Time",
        "TEMP.degC                     :Temperature",
        "DEVI.degrees                  :Deviation 0/180degrees",
        "HAZI.degrees                  :Hole Azimuth",
        "HSTF.degrees                  :High Side Tool Face",
        "TFACE.degrees                 :Tool Face",
        "COMQUAL.%                     :Comunicaction Quality Check",
        "SIGQUAL.%                     :Signals Quality Check",
        "STAQUAL.%                     :Station Quality Check",
        "",
    };
    // The five lines after the head are the code line, one line not compared here, the column
    // units and the two rows. ASSERT, since the indexing below needs them all to exist.
    ASSERT_EQ(lines.size(), head.size() + 5);
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]) << i;
    // rfind with start 0 is a prefix test. Only the label is compared here; whether the code fits
    // the text is left to Validate below.
    EXPECT_EQ(lines[head.size()].rfind("# Verification Code: ", 0), 0u);
    EXPECT_EQ(lines[head.size() + 2],
              "  STA/CM   DD-MM-YY  HH:MM:SS  degreesC   degrees   degrees   degrees   degrees"
              "         %         %         % ");
    EXPECT_EQ(lines[head.size() + 3], or_::RowLine(Row("STA")));
    EXPECT_EQ(lines[head.size() + 4], or_::RowLine(Row("CM")));
    EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);
    // Lines end in CR LF.
    EXPECT_NE(ReadBytes(path).find("1.8\r\n"), std::string::npos);
}

TEST(OnlineReport, DipLegendAndSerialLineWithoutCalibrationDate) {
    TempDir dir;
    or_::Header h = SampleHeader();
    h.dip = true;
    h.calibrationDate.clear();
    const std::vector<std::string> lines = WriteAndRead(dir.Path() + "/r.txt", h, {Row("STA")});
    EXPECT_EQ(lines[7], "VORN-M SN: 007 - VIDU-M SN: 1234");
    EXPECT_EQ(lines[14], "DIP.degrees                   :Deviation -90/+90degrees");
}

TEST(OnlineReport, NamesAndPaths) {
    // Serials are padded to three digits, so 7 becomes 007 while 1234 stays as it is. The date is
    // day, month and two-digit year, without the time.
    EXPECT_EQ(or_::DefaultName(7, 1234, CTime(2026, 12, 15, 10, 20, 30)),
              "VORNM_SN007_PELQM_SN1234_OnlineReport_15-12-26");
    const struct {
        const char* chosen;
        const char* text;
        const char* pdf;
    } cases[] = {
        {"/out/X.pdf", "/out/X.txt", "/out/X.pdf"},
        {"/out/X.PDF", "/out/X.txt", "/out/X.PDF"},
        // Only the final extension counts.
        {"/a.pdf/X.Pdf", "/a.pdf/X.txt", "/a.pdf/X.Pdf"},
        // No ".pdf": text and PDF must not share the one path.
        {"/out/X", "/out/X.txt", "/out/X.pdf"},
        {"/out/X.pdfx", "/out/X.pdfx.txt", "/out/X.pdfx.pdf"},
    };
    // The extension is matched without regard to case. A match is replaced for the text but keeps
    // its spelling for the PDF; otherwise both extensions are appended to the whole name.
    for (const auto& c : cases) {
        EXPECT_EQ(or_::TextPathFor(c.chosen), c.text);
        EXPECT_EQ(or_::PdfPathFor(c.chosen), c.pdf);
    }
}
