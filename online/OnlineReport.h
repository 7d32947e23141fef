#pragma once

#include "platform/CTime.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class OutputFile;
class TextFileWriter;

// The online survey report: the header, the channel legend, the
// verification line and one line per row of the online station grid, the
// grid's texts written as they are shown.
namespace online_report {

inline constexpr int kColumns = 11;
using GridRow = std::array<std::string, kColumns>;

inline constexpr const char* kDocumentName = "Northseeking Online Survey Report";
inline constexpr const char* kFilter = "Report files (*.pdf)";
inline constexpr const char* kNameSuffix = "_OnlineReport";

struct Header {
    std::string date; // "%d-%m-%y, %H:%M:%S" of the time of writing
    std::string wellName;
    double latitude = 0.0;
    double longitude = 0.0;
    std::string toolSerial; // "SN: 007"
    std::string viduSerial; // "SN: 1234"
    std::string calibrationDate;
    double housingAngle = 0.0;
    double housingDirection = 0.0;
    bool dip = false; // the deviation column holds dips
};

// One data line: the type right-aligned in 8, three blanks, the time as it
// is, then the other eight texts right-aligned in 10; longer texts whole.
std::string RowLine(const GridRow& row);

// Writes the report; placeholder writes the verification line where the
// file stands. False once a write failed (the file's Finish says so too).
bool Write(OutputFile& file, const Header& header, const std::vector<GridRow>& rows,
           const std::function<bool(TextFileWriter&)>& placeholder);

// "VORNM_SN007_PELQM_SN1234_OnlineReport_15-12-26".
std::string DefaultName(int toolSerial, int viduSerial, const CTime& when);

// The text report's path for a chosen PDF path: a final ".pdf" of any case
// becomes ".txt". A name without it is taken as the PDF's name without its
// extension, so that text and PDF never share one path.
std::string TextPathFor(const std::string& chosen);
std::string PdfPathFor(const std::string& chosen);

} // namespace online_report
