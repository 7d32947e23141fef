#pragma once

#include "datafiles/BinFile.h"

#include "toolmodel/UnitTables.h"
#include <cstdint>
#include <string>
#include <vector>

class CTOOLS;

// The heading of a time-based data file (LAS 2.0 or the plain text layout)
// of filtered channel values: what the conversion of a .BIN file, the DALK
// download's data file and the later writers built on them put above the
// rows. Every writer fills one of these and calls the one formatter below,
// so the files agree line for line.
struct TimeFileHeading {
    struct Column {
        std::string mnemonic;
        std::string unit;        // "deg" and "press" become the display labels
        std::string description; // ends with its own line end
        std::string unitHeader;  // carries its own blanks
        std::string columnHeader;
        int filterHalfWidth = 0; // records
    };

    // "#Original BIN File: " and what follows it.
    std::string binName;
    // The whole "#ToolString..." line without its line end.
    std::string toolStringLine;
    std::vector<std::string> toolNames; // of the text layout's "ToolString:"
    BinTime connectionTime;
    unsigned jobInitialDelay = 0;
    uint8_t subsample = 15;
    // Lines after "#Sampling Period", each with its line end.
    std::vector<std::string> toolLines;
    // The synchronisation offset line with its line end, or empty.
    std::string offsetLine;
    // The download's heading spells the filter title with a capital W.
    bool filterTitleCapitalW = false;
    std::string client, well, field;
    // The time unit and the temperature and pressure labels.
    DisplayUnits units{};
    std::vector<Column> columns;
};

// The time column of a LAS file in the display time unit: the curve's unit
// after "ELTIM." (the unit's file word in 4 characters, "hr  ") and its
// heading on the "~A" line (the word right-aligned in `width`, then a blank).
std::string LasTimeCurveUnit(const TimeUnit& unit);
std::string LasTimeColumnHeading(const TimeUnit& unit, size_t width);

// Lines every LAS heading of the program shares with the time-based one (the
// merged depth files repeat them word for word), each with its line ends.
namespace laslines {
inline constexpr const char* kVersionBlock =
    "~VERSION INFORMATION\n VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0\n"
    " WRAP.                  NO:   ONE LINE PER DEPTH STEP\n";
inline constexpr const char* kWellBlockTitle =
    "~WELL INFORMATION BLOCK\n#MNEM.UNIT        DATA              "
    "DESCRIPTION OF MNEMONIC\n"
    "#---------    -------------         ------------------------\n";
inline constexpr const char* kNullLine = "NULL.      -999.2500             : NULL VALUE\n";
inline constexpr const char* kCurveBlockTitle =
    "~CURVE INFORMATION BLOCK\n#MNEM.UNIT      API CODE      CURVE "
    "DESCRIPTION\n#---------    -------------   "
    "------------------------------\n";
inline constexpr const char* kOtherSections = "~PARAMETER INFORMATION\n~OTHER INFORMATION SECTION\n";
inline constexpr const char* kWellData = "#WELL DATA\n";
} // namespace laslines

std::string FormatTimeLasHeader(const TimeFileHeading& heading);
std::string FormatTimeTextHeader(const TimeFileHeading& heading);

// The columns of a container's selected channels, in column order, with the
// filter half-widths it holds.
std::vector<TimeFileHeading::Column> SelectedColumns(const CTOOLS& tools);
// The names of the container's string tools, in string order.
std::vector<std::string> StringToolNames(const CTOOLS& tools);
// The serial, calibration-date and latitude lines of the string's gyro
// modules and the pressure sensor line of its HURB, in string order, with
// `prefix` ("#" in the LAS heading, "" in the dialog's summary).
std::vector<std::string> ToolDetailLines(const CTOOLS& tools, const std::string& prefix);
