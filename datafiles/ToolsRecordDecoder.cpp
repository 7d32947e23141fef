/*
 * Puts the record-decoding interface over a tool-string container held by reference, which must
 * outlive this object. DecodeRecord passes a record to the container, and FilteredRowText then
 * turns the container's filtered values into one row of text. The channel selection, formats,
 * filter history and empty-record counts all stay in the container, so each call sees their
 * current state. ResetHistory and ClearEmptyCounts zero what earlier records left there.
 */
#include "datafiles/ToolsRecordDecoder.h"

#include "datafiles/TimeLasHeader.h"

#include "platform/Numbers.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xDALK.h"
#include "toolmodel/xTOOL.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"

#include <array>
#include <cctype>

namespace {

// The leading space keeps neighbouring columns apart even when a value fills or exceeds the nine
// characters.
const char* const kFallbackFormat = " %9.3f";

} // namespace

// Client, well, field and units keep their defaults here; the caller has to fill them in.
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

void ToolsRecordDecoder::ResetHistory() {
    for (auto& ring : m_tools.m_history)
        ring.fill(0.0);
    m_tools.m_historyPos = 0;
}

void ToolsRecordDecoder::ClearEmptyCounts() {
    // Bounded by the array's capacity as well as the count, and slots may be null.
    for (int e = 0; e < m_tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e)
        if (xTOOL* tool = m_tools.m_stringTools[size_t(e)]) {
            tool->m_recordEmpty = false;
            tool->m_emptyRecordCount = 0;
        }
}

bool ToolsRecordDecoder::DecodeRecord(std::span<const uint8_t> record) {
    // Only the end marker gives false; every other result reads as true, so callers cannot tell
    // those apart.
    return m_tools.DecodeRecord(record) != CTOOLS::kEndMarker;
}

bool ToolsRecordDecoder::IsValueFormat(const std::string& format) {
    // Literal text, one conversion of a double ([flags][width][.precision]
    // [l] f, e, g, E or G), literal text; "%%" is literal.
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        ++i;
        while (i < format.size() && std::string_view("-+ 0#").find(format[i]) != std::string_view::npos)
            ++i;
        size_t digits = 0;
        // A third digit ends the loop without being consumed, so "%123f" stops at the 3 and fails
        // the conversion check below. A '*' fails there too, as it would take an argument nobody
        // passes.
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && ++digits <= 2)
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            digits = 0;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && ++digits <= 2)
                ++i;
        }
        if (i < format.size() && format[i] == 'l')
            ++i;
        if (i >= format.size() || std::string_view("feEgG").find(format[i]) == std::string_view::npos)
            return false;
        ++conversions;
    }
    // With none the value would not be printed; a second would read an argument that was never
    // passed.
    return conversions == 1;
}

std::string ToolsRecordDecoder::FormatValue(const std::string& format, double value) {
    const char* checked = IsValueFormat(format) ? format.c_str() : kFallbackFormat;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return numbers::Format(checked, value);
#pragma GCC diagnostic pop
}

std::string ToolsRecordDecoder::FilteredRowText() {
    std::array<double, CTOOLS::kMaxSelected> values{};
    m_tools.GetFilteredValues(values.data());
    std::string text;
    // No separator is added between values: column spacing comes entirely from the channel
    // formats.
    for (int i = 0; i < m_tools.m_selectedCount && i < CTOOLS::kMaxSelected; ++i)
        text += FormatValue(m_tools.m_channelFormats[size_t(i)], values[size_t(i)]);
    return text;
}

bool ToolsRecordDecoder::DecodeHeadVoltage(std::span<const uint8_t, 4> raw) {
    // Without a head in the string this is false and the bytes go undecoded.
    return m_tools.m_dalk && m_tools.m_dalk->DecodeHeadVoltage(raw);
}

bool ToolsRecordDecoder::DecodeHeadCurrent(std::span<const uint8_t, 4> raw) {
    return m_tools.m_dalk && m_tools.m_dalk->DecodeHeadCurrent(raw);
}

std::vector<RecordDecoder::ToolEmptyCount> ToolsRecordDecoder::EmptyRecordCounts() const {
    std::vector<ToolEmptyCount> tools;
    for (int e = 0; e < m_tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e) {
        const xTOOL* tool = m_tools.m_stringTools[size_t(e)];
        if (!tool)
            continue;
        bool selected = false;
        // The map's first entry is compared with the slot index, not the position in the result,
        // since null slots are skipped. First entries 2, 2, 0 mark slots 0 and 2 as selected; slot
        // 1 is still listed, unselected.
        for (int i = 0; i < m_tools.m_selectedCount && i < CTOOLS::kMaxSelected; ++i)
            selected = selected || m_tools.m_channelMap[size_t(i)][0] == e;
        tools.push_back({tool->m_name, selected, tool->m_emptyRecordCount});
    }
    return tools;
}

std::string ToolsRecordDecoder::DataFileHeader(const std::string& binPath, bool textLayout) {
    // Without a callback the heading falls back to its defaults: subsample 15 and empty job texts.
    const Heading h = m_heading ? m_heading() : Heading{};
    TimeFileHeading heading;
    heading.binName = binPath;
    heading.toolNames = StringToolNames(m_tools);
    std::string names;
    for (const std::string& name : heading.toolNames)
        names += (names.empty() ? "" : " - ") + name;
    heading.toolStringLine = "#ToolString: " + names;
    heading.connectionTime = h.connectionTime;
    heading.jobInitialDelay = h.jobInitialDelay;
    heading.subsample = h.subsample;
    heading.toolLines = ToolDetailLines(m_tools, "#");
    heading.filterTitleCapitalW = true;
    heading.client = h.client;
    heading.well = h.well;
    heading.field = h.field;
    heading.units = h.units;
    heading.columns = SelectedColumns(m_tools);
    return textLayout ? FormatTimeTextHeader(heading) : FormatTimeLasHeader(heading);
}
