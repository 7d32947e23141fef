/*
 * Lays out the survey report as fixed-width text and derives the file names that go with it. Write
 * puts out the header, the legend, the caller's verification line and the column headings, then
 * passes each grid row through RowLine. The two path functions share one test for the extension,
 * so a chosen name leads to a matching pair of text and PDF paths. Nothing is kept between calls.
 */
#include "online/OnlineReport.h"

#include "platform/Numbers.h"
#include "platform/OutputFile.h"

#include <cctype>

namespace online_report {

namespace {

constexpr std::string_view kPdf = ".pdf";

// The size test comes first because the subtraction is unsigned and would wrap for a text longer
// than the width.
std::string RightAligned(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The cast matters: std::tolower is undefined for negative char values, which accented letters in
// a path can have.
bool EndsInPdf(const std::string& path) {
    if (path.size() < kPdf.size())
        return false;
    const size_t at = path.size() - kPdf.size();
    for (size_t i = 0; i < kPdf.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[at + i])) != kPdf[i])
            return false;
    return true;
}

} // namespace

// row[0] is not printed; columns 3 to 10 give the eight right-aligned texts.
std::string RowLine(const GridRow& row) {
    std::string line = RightAligned(row[1], 8) + "   " + row[2];
    for (size_t c = 3; c < kColumns; ++c)
        line += RightAligned(row[c], 10);
    return line;
}

// Each call stands to the left of "&& ok", so it runs even after an earlier failure, while one
// false result still holds to the end.
bool Write(OutputFile& f, const Header& h, const std::vector<GridRow>& rows,
           const std::function<bool(TextFileWriter&)>& placeholder) {
    bool ok = f.WriteLine("Northseeking Gyroscopic Online Survey Report - version: 1.8");
    ok = f.Write(numbers::Format("Date      : %s  \n\n", h.date.c_str())) && ok;
    ok = f.Write(numbers::Format("Well Name      : %s\n", h.wellName.c_str())) && ok;
    ok = f.Write(numbers::Format("Well Latitude  : %0.6f degrees\n", h.latitude)) && ok;
    ok = f.Write(numbers::Format("Well Longitude : %0.6f degrees\n\n", h.longitude)) && ok;
    std::string tool = "VORN-M " + h.toolSerial + " - VIDU-M " + h.viduSerial;
    if (!h.calibrationDate.empty())
        tool += " - Calibration Date  : " + h.calibrationDate;
    ok = f.Write(tool + "\n\n") && ok;
    ok = f.Write(numbers::Format("Housing Axis : %0.2f,%0.2f deg\n", h.housingAngle, h.housingDirection)) &&
         ok;
    static const char* const kLegend[] = {
        "&Channels",
        "TYPE.STA/CM                   :Sample Type: STATION / CONTINUOUS MODE",
        "TSAMPLE.DD-MM-YY  HH:MM:SS   :SAMPLE Time",
        "TEMP.degC                     :Temperature",
        nullptr, // the deviation or dip line
        "HAZI.degrees                  :Hole Azimuth",
        "HSTF.degrees                  :High Side Tool Face",
        "TFACE.degrees                 :Tool Face",
        "COMQUAL.%                     :Comunicaction Quality Check",
        "SIGQUAL.%                     :Signals Quality Check",
        "STAQUAL.%                     :Station Quality Check",
        "",
    };
    for (const char* line : kLegend) {
        // Only the loop's own pointer is replaced; the static table keeps its nullptr for the next
        // report.
        if (!line)
            line = h.dip ? "DIP.degrees                   :Deviation -90/+90degrees"
                         : "DEVI.degrees                  :Deviation 0/180degrees";
        ok = f.WriteLine(line) && ok;
    }
    ok = placeholder(f.Writer()) && ok;
    ok = f.WriteLine(
             "    TYPE               TSAMPLE      TEMP      DEVI      HAZI      HSTF     TFACE   COMQUAL   "
             "SIGQUAL   STAQUAL") &&
         ok;
    ok = f.WriteLine(
             "  STA/CM   DD-MM-YY  HH:MM:SS  degreesC   degrees   degrees   degrees   degrees         %    "
             "     %         % ") &&
         ok;
    for (const GridRow& row : rows)
        ok = f.WriteLine(RowLine(row)) && ok;
    return ok;
}

// The name has no extension; TextPathFor and PdfPathFor add theirs. The padding to three digits is
// a minimum, so 7 gives SN007 and 1234 stays whole.
std::string DefaultName(int toolSerial, int viduSerial, const CTime& when) {
    return numbers::Format("VORNM_SN%03d_PELQM_SN%i", toolSerial, viduSerial) + kNameSuffix +
           when.Format("_%d-%m-%y");
}

// "a.PDF" gives "a.txt", while "a.txt" gives "a.txt.txt" beside the PDF's "a.txt.pdf".
std::string TextPathFor(const std::string& chosen) {
    return EndsInPdf(chosen) ? chosen.substr(0, chosen.size() - kPdf.size()) + ".txt" : chosen + ".txt";
}

std::string PdfPathFor(const std::string& chosen) {
    return EndsInPdf(chosen) ? chosen : chosen + ".pdf";
}

} // namespace online_report
