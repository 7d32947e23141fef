/*
 * Turns a filled heading structure into the text that stands above the rows of a time-based data
 * file, in a LAS and a plain text layout. The helpers at the end gather columns, tool names and
 * tool detail lines from a tool container, in forms that fit the structure's fields. The
 * formatters then build one string from top to bottom and return it, so writing it out is left to
 * the caller. Columns keep their given order throughout, and the rows below must follow that order
 * with time first.
 */
#include "datafiles/TimeLasHeader.h"

#include "platform/Numbers.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/UnitTables.h"
#include "toolmodel/xHURB.h"
#include "toolmodel/xTOOL.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"

namespace {

// Text already at or over the width comes back whole, so a long label pushes later columns right
// instead of being cut.
std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Joined(const std::vector<std::string>& names, const char* separator) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : separator) + name;
    return text;
}

// A temperature label takes 8 characters and a pressure label 10, counting the closing blank.
// Other headers are added as they stand, so their own blanks must keep them in line with the rows.
std::string UnitHeaders(const TimeFileHeading& h) {
    std::string text;
    for (const TimeFileHeading::Column& c : h.columns) {
        if (c.unitHeader == "deg")
            text += PadLeft(h.units.tempLabel, 7) + " ";
        else if (c.unitHeader == "press")
            text += PadLeft(h.units.pressureLabel, 9) + " ";
        else
            text += c.unitHeader;
    }
    return text;
}

// The year is two digits after a fixed "20": 19 prints as 2019.
std::string ConnectionLine(const char* label, const BinTime& t) {
    return label + numbers::Format("%02d:%02d:%02d  %02d/%02d/20%02d \n", t.hour, t.minute, t.second, t.day,
                                   t.month, t.year);
}

} // namespace

std::string LasTimeCurveUnit(const TimeUnit& unit) {
    std::string word = unit.word;
    return word.size() >= 4 ? word : word + std::string(4 - word.size(), ' ');
}

// With width 9, "hr" becomes seven blanks, the word and one blank, 10 characters in all.
std::string LasTimeColumnHeading(const TimeUnit& unit, size_t width) {
    return PadLeft(unit.word, width) + " ";
}

std::string FormatTimeLasHeader(const TimeFileHeading& h) {
    const BinTime& t = h.connectionTime;
    std::string text = laslines::kVersionBlock;
    text += "#--------------------------------------------------\n";
    text += "#Original BIN File: " + h.binName + "\n";
    text += h.toolStringLine + "\n";
    text += ConnectionLine("#Connection Time: ", t);
    text += numbers::Format("#Initial Delay: %d\n", int(h.jobInitialDelay));
    // Dividing by 15.0 keeps the fraction: a subsample of 15 prints 1.0000 and 3 prints 0.2000.
    text += numbers::Format("#Sampling Period:  %2.4f  seconds\n", h.subsample / 15.0);
    for (const std::string& line : h.toolLines)
        text += line;
    text += h.offsetLine;
    text += laslines::kWellBlockTitle;
    text += "STRT.                            : START DEPTH\n"
            "STOP.                            : STOP DEPTH\n"
            "STEP.                            : STEP VALUE\n";
    text += laslines::kNullLine;
    text += "COMP." + h.client + "\t\t\t        : COMPANY NAME\n";
    text += "WELL." + h.well + "\t\t\t        : WELL NAME\n";
    text += "FLD." + h.field + "\t\t\t        : FIELD NAME\n";
    text += "LOC.                              : LOCATION\n"
            "API.                              : API REFERENCE NUMBER\n"
            "CTRY.                             : COUNTRY\n"
            "CNTY.                             : COUNTY\n"
            "STAT.                             : STATE\n"
            "SRVC.                             : SERVICE COMPANY\n";
    text += numbers::Format("DATE.%02d-%02d-20%02d", t.day, t.month, t.year) +
            "                   : LOGDATE {MM-DD-YYYY}\n";
    text += "UWI.                              : UNIQUE WELL IDENTIFIER\n";
    text += laslines::kCurveBlockTitle;
    // The time curve goes ahead of the channel curves because time is the first column on the "~A"
    // line too.
    text += "ELTIM." + LasTimeCurveUnit(h.units.time) + "                    : Sample Time\n";
    // One pass over the columns serves three places: curve lines go straight into the text, while
    // filter lines and column headings wait here for the sections further down.
    std::string filters;
    std::string columns;
    for (const TimeFileHeading::Column& c : h.columns) {
        std::string unitText = c.unit;
        if (unitText == "deg")
            unitText = h.units.tempLabel;
        else if (unitText == "press")
            unitText = h.units.pressureLabel;
        std::string line = c.mnemonic + "." + unitText;
        // Pads mnemonic, dot and unit to 30 characters so the colons line up; "GR.GAPI" gets 23
        // blanks. A longer entry is kept whole and its colon moves right.
        if (line.size() < 30)
            line.append(30 - line.size(), ' ');
        text += line + ": " + c.description;
        // A half-width of 0 gives the channel no filter line. Otherwise it is turned from records
        // into seconds: 5 records at subsample 3 print as 1.00.
        if (c.filterHalfWidth != 0) {
            std::string name = "#" + c.mnemonic;
            if (c.mnemonic.size() < 20)
                name.append(20 - c.mnemonic.size(), ' ');
            filters += name + numbers::Format("%0.2f", c.filterHalfWidth * h.subsample / 15.0) + "\n";
        }
        columns += c.columnHeader;
    }
    text += laslines::kOtherSections;
    // The title appears only when at least one channel has a filter line.
    if (!filters.empty())
        text += std::string("#Filtered Channels - Siliding window ") + (h.filterTitleCapitalW ? "W" : "w") +
                "idth (in seconds):\n" + filters;
    text += std::string(laslines::kWellData) + "#       Time " + columns + "\n";
    // The "~A" line must stay last, since the data rows follow it directly.
    return text + "~A " + LasTimeColumnHeading(h.units.time, 9) + UnitHeaders(h) + "\n";
}

// Uses the same unit helpers as the LAS heading, so both layouts label units alike, but leaves out
// the tool detail, offset, well and filter lines.
std::string FormatTimeTextHeader(const TimeFileHeading& h) {
    std::string text = "Memory Module - Data\n ToolString: " + Joined(h.toolNames, " - ") + "\n";
    text += ConnectionLine(" Connection Time: ", h.connectionTime);
    text += numbers::Format(" Initial Delay: %d\n", int(h.jobInitialDelay));
    text += numbers::Format(" Sampling Period:  %f\n\n", h.subsample / 15.0);
    text += "\tTime";
    for (const TimeFileHeading::Column& c : h.columns)
        text += c.columnHeader;
    return text + "\n  " + LasTimeColumnHeading(h.units.time, 9) + UnitHeaders(h) + "\n";
}

// Entries with a tool or channel index out of range are skipped, so the result can be shorter than
// the selection and a column's position can differ from its selection index. The filter width is
// therefore taken by selection index.
std::vector<TimeFileHeading::Column> SelectedColumns(const CTOOLS& tools) {
    std::vector<TimeFileHeading::Column> columns;
    for (int i = 0; i < tools.m_selectedCount && i < CTOOLS::kMaxSelected; ++i) {
        const auto& map = tools.m_channelMap[size_t(i)];
        if (map[0] >= tools.m_stringToolCount || map[1] >= kMaxToolChannels)
            continue;
        const xCHANNEL& channel = tools.m_stringTools[map[0]]->m_channels[map[1]];
        columns.push_back({channel.m_mnemonic, channel.m_unit, channel.m_description, channel.m_unitHeader,
                           channel.m_columnHeader, tools.m_filterWidth[size_t(i)]});
    }
    return columns;
}

// Empty slots are passed over, so an index in the result need not be the tool's place in the
// string.
std::vector<std::string> StringToolNames(const CTOOLS& tools) {
    std::vector<std::string> names;
    for (int e = 0; e < tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e)
        if (const xTOOL* tool = tools.m_stringTools[size_t(e)])
            names.push_back(tool->m_name);
    return names;
}

// A tool's kind is decided by comparing its pointer with the container's own module pointers;
// tools matching none add no lines. Each line carries its own line end, as the heading's tool
// lines require.
std::vector<std::string> ToolDetailLines(const CTOOLS& tools, const std::string& prefix) {
    std::vector<std::string> lines;
    for (int e = 0; e < tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e) {
        const xTOOL* tool = tools.m_stringTools[size_t(e)];
        // Skipping empty slots first also keeps a null entry from matching a module pointer that
        // is itself null.
        if (tool == nullptr)
            continue;
        if (tool == tools.m_hurb) {
            lines.push_back(prefix + numbers::Format("Pressure Sensor SN: %0.0f \n",
                                                     tools.m_hurb->m_pressureSensorSerial));
            continue;
        }
        int serial = 0;
        std::string date;
        double latitude = 0.0;
        if (tool == tools.m_vornC) {
            serial = tools.m_vornC->m_serialNumber;
            date = tools.m_vornC->m_calibrationDateText;
            latitude = tools.m_vornC->m_kestrin.GetLatitud();
        } else if (tool == tools.m_vornB) {
            serial = tools.m_vornB->m_serialNumber;
            date = tools.m_vornB->m_calibrationDateText;
            latitude = tools.m_vornB->m_latitude;
        } else {
            continue;
        }
        // A serial of 0 or less, or an empty date, drops just its own line; the latitude line is
        // written for either gyro module regardless.
        if (serial > 0)
            lines.push_back(prefix + numbers::Format("Gyroscope SN: %i \n", serial));
        if (!date.empty())
            lines.push_back(prefix + "Calibration Date: " + date + " \n");
        lines.push_back(prefix + numbers::Format("Well Latitude: %0.4f \n", latitude));
    }
    return lines;
}
