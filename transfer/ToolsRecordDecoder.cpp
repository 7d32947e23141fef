/*
 * Puts the text side of a data file on top of a CTOOLS container: records go in, and value rows
 * and the heading of a text or LAS file come out. A record is decoded first, and the row text is
 * then taken from the container's filtered values. Rows, column titles and unit lines walk the
 * same selected channels in the same order, which is what keeps each number under its title. Tool
 * loops and channel loops stop at the container's count or at its array limit, whichever comes
 * first.
 */
#include "transfer/ToolsRecordDecoder.h"

#include "platform/Numbers.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xDALK.h"
#include "toolmodel/xTOOL.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"

#include <array>
#include <cctype>

namespace {

// Stands in for a channel format that IsValueFormat refuses, so the value is still printed.
const char* const kFallbackFormat = " %9.3f";

// The time column's texts for each set bit, in this order; the last set bit
// gives the row format.
struct TimeUnit {
    // Tested against the heading's unitsMask.
    uint32_t bit;
    // Follows "ELTIM." in the LAS curve block.
    const char* curveUnit;
    // Heads the time column in the unit line of both layouts.
    const char* columnHeader;
};
// Bits are tested independently, not as alternatives: a mask of 0x280 writes the hr text and then
// the mins text.
constexpr std::array<TimeUnit, 3> kTimeUnits = {{
    {0x200, "hr  ", "       hr "},
    {0x80, "mins", "     mins "},
    {0x40, "secs", "     secs "},
}};

// Text that already fills the width is returned whole, never cut. "psi" at width 9 gets six spaces
// in front. Testing the size first also keeps the unsigned subtraction from wrapping.
std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

} // namespace

// Only these three values come from the DALK header. Units, labels and the client, well and field
// names keep the defaults of Heading until somebody sets them.
ToolsRecordDecoder::Heading ToolsRecordDecoder::Heading::FromHeader(const DalkHeaderFields& dalk) {
    Heading heading;
    heading.connectionTime = dalk.connectionTime;
    heading.jobInitialDelay = dalk.jobInitialDelay;
    heading.subsample = dalk.subsample;
    return heading;
}

ToolsRecordDecoder::ToolsRecordDecoder(CTOOLS& tools) : m_tools(tools) {}

size_t ToolsRecordDecoder::RecordSize() const {
    return m_tools.m_recordSize;
}

int ToolsRecordDecoder::MaxFilterWidth() const {
    return m_tools.m_maxFilterWidth;
}

// Rings and write position are reset together, so no earlier value stays in the rings and filling
// starts again at index 0.
void ToolsRecordDecoder::ResetHistory() {
    for (auto& ring : m_tools.m_history)
        ring.fill(0.0);
    m_tools.m_historyPos = 0;
}

// Slots of the string may be null and are passed over.
void ToolsRecordDecoder::ClearEmptyCounts() {
    for (int e = 0; e < m_tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e)
        if (xTOOL* tool = m_tools.m_stringTools[size_t(e)]) {
            tool->m_recordEmpty = false;
            tool->m_emptyRecordCount = 0;
        }
}

// Only the end marker gives false; whatever else the container returns counts as a record to go on
// from.
bool ToolsRecordDecoder::DecodeRecord(std::span<const uint8_t> record) {
    return m_tools.DecodeRecord(record) != CTOOLS::kEndMarker;
}

// FormatValue hands the format exactly one double, so a format asking for none, for two or for
// another type must not get through. " %9.3f" passes; "%d" fails at its letter, and "100%%" fails
// at the end because it holds no conversion.
bool ToolsRecordDecoder::IsValueFormat(const std::string& format) {
    // Literal text, one conversion of a double ([flags][width][.precision]
    // [l] f, e, g, E or G), literal text; "%%" is literal.
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // Steps over the second percent sign too, otherwise it would be taken for the start of a
        // conversion.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        ++i;
        while (i < format.size() && std::string_view("-+ 0#").find(format[i]) != std::string_view::npos)
            ++i;
        size_t digits = 0;
        // At most two digits are consumed. In "%123f" the 3 is left standing where the conversion
        // letter is expected, and the format is refused, so a width stays below 100. A "*" fails
        // the same way, as it would need an extra argument.
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && ++digits <= 2)
            ++i;
        // The digits after the point may be missing: "%9.f" is accepted and prints no decimals.
        if (i < format.size() && format[i] == '.') {
            ++i;
            digits = 0;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && ++digits <= 2)
                ++i;
        }
        if (i < format.size() && format[i] == 'l')
            ++i;
        // A format that breaks off inside a conversion, such as "%9", arrives here with the index
        // at the end and is refused.
        if (i >= format.size() || std::string_view("feEgG").find(format[i]) == std::string_view::npos)
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// Checks the format on each call because it is run-time text. The compiler cannot check such a
// format itself, hence the warning switched off around the call.
std::string ToolsRecordDecoder::FormatValue(const std::string& format, double value) {
    const char* checked = IsValueFormat(format) ? format.c_str() : kFallbackFormat;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return numbers::Format(checked, value);
#pragma GCC diagnostic pop
}

// Nothing is put between the values, so spacing has to come from the channel formats: two channels
// with "%9.3f" and the values 1.5 and 20 give "    1.500   20.000". The array has room for
// kMaxSelected values because GetFilteredValues receives only a bare pointer.
std::string ToolsRecordDecoder::FilteredRowText() {
    std::array<double, CTOOLS::kMaxSelected> values{};
    m_tools.GetFilteredValues(values.data());
    std::string text;
    for (int i = 0; i < m_tools.m_selectedCount && i < CTOOLS::kMaxSelected; ++i)
        text += FormatValue(m_tools.m_channelFormats[size_t(i)], values[size_t(i)]);
    return text;
}

// Without a DALK in the string the answer is false and the bytes are not looked at.
bool ToolsRecordDecoder::DecodeHeadVoltage(std::span<const uint8_t, 4> raw) {
    return m_tools.m_dalk && m_tools.m_dalk->DecodeHeadVoltage(raw);
}

bool ToolsRecordDecoder::DecodeHeadCurrent(std::span<const uint8_t, 4> raw) {
    return m_tools.m_dalk && m_tools.m_dalk->DecodeHeadCurrent(raw);
}

// Lists the tools in string order, including those without a selected channel; these carry
// selected as false.
std::vector<RecordDecoder::ToolEmptyCount> ToolsRecordDecoder::EmptyRecordCounts() const {
    std::vector<ToolEmptyCount> tools;
    for (int e = 0; e < m_tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e) {
        const xTOOL* tool = m_tools.m_stringTools[size_t(e)];
        if (!tool)
            continue;
        bool selected = false;
        // The first number of a channel map entry is the tool's slot in the string, so one match
        // among the selected channels is enough.
        for (int i = 0; i < m_tools.m_selectedCount && i < CTOOLS::kMaxSelected; ++i)
            selected = selected || m_tools.m_channelMap[size_t(i)][0] == e;
        tools.push_back({tool->m_name, selected, tool->m_emptyRecordCount});
    }
    return tools;
}

// The separator goes in front of each name once some text is there, so none trails at the end.
std::string ToolsRecordDecoder::StringNames(const char* separator) const {
    std::string names;
    for (int e = 0; e < m_tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e)
        if (const xTOOL* tool = m_tools.m_stringTools[size_t(e)])
            names += (names.empty() ? "" : separator) + tool->m_name;
    return names;
}

// "deg" and "press" are placeholders for the units in the heading; they become columns 8 and 10
// characters wide, trailing space included. Other unit texts are taken as they are and must bring
// their own padding.
std::string ToolsRecordDecoder::UnitHeaders(const Heading& heading) const {
    std::string text;
    for (int i = 0; i < m_tools.m_selectedCount && i < CTOOLS::kMaxSelected; ++i) {
        const auto& map = m_tools.m_channelMap[size_t(i)];
        // A map entry is a pair of tool slot and channel index. The slot is dereferenced directly,
        // so a selected channel has to refer to a filled slot.
        const xCHANNEL& channel = m_tools.m_stringTools[map[0]]->m_channels[map[1]];
        if (channel.m_unitHeader == "deg")
            text += PadLeft(heading.tempUnitLabel, 7) + " ";
        else if (channel.m_unitHeader == "press")
            text += PadLeft(heading.pressureUnitLabel, 9) + " ";
        else
            text += channel.m_unitHeader;
    }
    return text;
}

// The heading is asked for anew at each call, so a header shows the units and names in force at
// that moment. With no heading source set, a default Heading is used.
std::string ToolsRecordDecoder::DataFileHeader(const std::string& binPath, bool textLayout) {
    const Heading heading = m_heading ? m_heading() : Heading{};
    return textLayout ? TextHeader(heading) : LasHeader(binPath, heading);
}

std::string ToolsRecordDecoder::TextHeader(const Heading& h) const {
    const BinTime& t = h.connectionTime;
    std::string text = "Memory Module - Data\n ToolString: " + StringNames(" - ") + "\n";
    // The year is kept as two digits and the century is literal text: 7 prints as 2007.
    text += numbers::Format(" Connection Time: %02d:%02d:%02d  %02d/%02d/20%02d \n", t.hour, t.minute,
                            t.second, t.day, t.month, t.year);
    text += numbers::Format(" Initial Delay: %d\n", int(h.jobInitialDelay));
    // The subsample counts fifteenths of a second, so 30 gives 2.000000.
    text += numbers::Format(" Sampling Period:  %f\n\n", h.subsample / 15.0);
    text += "\tTime";
    for (int i = 0; i < m_tools.m_selectedCount && i < CTOOLS::kMaxSelected; ++i) {
        const auto& map = m_tools.m_channelMap[size_t(i)];
        text += m_tools.m_stringTools[map[0]]->m_channels[map[1]].m_columnHeader;
    }
    text += "\n  ";
    for (const TimeUnit& unit : kTimeUnits)
        if (h.unitsMask & unit.bit)
            text += unit.columnHeader;
    // The channel units follow the time unit in the order of the column titles one line above.
    return text + UnitHeaders(h) + "\n";
}

// One pass over the selected channels writes the curve lines and collects the filter list and
// column titles, which belong to later sections.
std::string ToolsRecordDecoder::LasHeader(const std::string& binPath, const Heading& h) const {
    const BinTime& t = h.connectionTime;
    std::string text =
        "~VERSION INFORMATION\n VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0\n"
        " WRAP.                  NO:   ONE LINE PER DEPTH STEP\n"
        "#--------------------------------------------------\n";
    text += "#Original BIN File: " + binPath + "\n";
    text += "#ToolString: " + StringNames(" - ") + "\n";
    text += numbers::Format("#Connection Time: %02d:%02d:%02d  %02d/%02d/20%02d \n", t.hour, t.minute,
                            t.second, t.day, t.month, t.year);
    text += numbers::Format("#Initial Delay: %d\n", int(h.jobInitialDelay));
    text += numbers::Format("#Sampling Period:  %2.4f  seconds\n", h.subsample / 15.0);
    for (int e = 0; e < m_tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e) {
        const xTOOL* tool = m_tools.m_stringTools[size_t(e)];
        int serial = 0;
        std::string date;
        double latitude = 0.0;
        // Gyro tools are recognised by being the very object the container holds as its VORN-C or
        // VORN-B; other tools add no lines.
        if (tool && tool == m_tools.m_vornC) {
            serial = m_tools.m_vornC->m_serialNumber;
            date = m_tools.m_vornC->m_calibrationDateText;
            latitude = m_tools.m_vornC->m_kestrin.GetLatitud();
        } else if (tool && tool == m_tools.m_vornB) {
            serial = m_tools.m_vornB->m_serialNumber;
            date = m_tools.m_vornB->m_calibrationDateText;
            latitude = m_tools.m_vornB->m_latitude;
        } else {
            continue;
        }
        // A serial number of zero or an empty date leaves its line out, while the latitude line is
        // written for each gyro tool found.
        if (serial > 0)
            text += numbers::Format("#Gyroscope SN: %i \n", serial);
        if (!date.empty())
            text += "#Calibration Date: " + date + " \n";
        text += numbers::Format("#Well Latitude: %0.4f \n", latitude);
    }
    text += "~WELL INFORMATION BLOCK\n#MNEM.UNIT        DATA              DESCRIPTION OF MNEMONIC\n"
            "#---------    -------------         ------------------------\n";
    text += "STRT.                            : START DEPTH\n"
            "STOP.                            : STOP DEPTH\n"
            "STEP.                            : STEP VALUE\n"
            "NULL.      -999.2500             : NULL VALUE\n";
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
    text += "~CURVE INFORMATION BLOCK\n#MNEM.UNIT      API CODE      CURVE DESCRIPTION\n"
            "#---------    -------------   ------------------------------\n";
    text += "ELTIM.";
    for (const TimeUnit& unit : kTimeUnits)
        if (h.unitsMask & unit.bit)
            text += unit.curveUnit;
    text += "                    : Sample Time\n";
    std::string filters;
    std::string columns;
    for (int i = 0; i < m_tools.m_selectedCount && i < CTOOLS::kMaxSelected; ++i) {
        const auto& map = m_tools.m_channelMap[size_t(i)];
        const xCHANNEL& channel = m_tools.m_stringTools[map[0]]->m_channels[map[1]];
        // The placeholders are replaced as in UnitHeaders but without padding, because here the
        // unit directly follows the dot.
        std::string unit = channel.m_unit;
        if (unit == "deg")
            unit = h.tempUnitLabel;
        else if (unit == "press")
            unit = h.pressureUnitLabel;
        std::string line = channel.m_mnemonic + "." + unit;
        // Pads to 30 characters so the colons line up: "TEMP.degF" has 9 and gets 21 spaces. A
        // longer line is not cut.
        if (line.size() < 30)
            line.append(30 - line.size(), ' ');
        text += line + ": " + channel.m_description;
        // The width is a number of samples, turned into seconds for the list: width 5 at subsample
        // 30 gives 5 * 30 / 15 = 10.00. Zero means that the channel is not listed as filtered.
        const int width = m_tools.m_filterWidth[size_t(i)];
        if (width != 0) {
            std::string name = "#" + channel.m_mnemonic;
            if (channel.m_mnemonic.size() < 20)
                name.append(20 - channel.m_mnemonic.size(), ' ');
            filters += name + numbers::Format("%0.2f", width * h.subsample / 15.0) + "\n";
        }
        columns += channel.m_columnHeader;
    }
    text += "~PARAMETER INFORMATION\n~OTHER INFORMATION SECTION\n";
    // The title is written only when at least one channel has a filter width.
    if (!filters.empty())
        text += "#Filtered Channels - Siliding window Width (in seconds):\n" + filters;
    text += "#WELL DATA\n#       Time " + columns + "\n";
    // The "~A" line opens the data section, so it has to be the last line of the header, with the
    // rows coming straight after it.
    text += "~A ";
    for (const TimeUnit& unit : kTimeUnits)
        if (h.unitsMask & unit.bit)
            text += unit.columnHeader;
    return text + UnitHeaders(h) + "\n";
}
