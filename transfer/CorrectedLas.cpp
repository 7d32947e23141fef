/*
 * Rewrites LAS data for a depth correction in which each channel moves by whole rows and
 * everything moves by a general offset. ShiftedRows streams the input through a sliding window and
 * assembles output rows from different input rows; AppendRowText prints them. HeaderText copies
 * the header, inserts the correction block and replaces the start and stop depths, using the same
 * shifts as the rows so that both agree. Output rows are numbered like input rows, with negative
 * numbers before the first one.
 */
#include "transfer/CorrectedLas.h"

#include "platform/Numbers.h"
#include "platform/TextScanner.h"
#include "platform/VerificationCode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace correctedlas {

namespace {

constexpr std::string_view kWellDataLine = "#WELL DATA";
constexpr std::string_view kRuleStart = "#-------";

bool Has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// At least one blank is returned even for zero or negative counts, so neighbouring columns never
// run together.
std::string Spaces(int count) {
    return std::string(size_t(std::max(count, 1)), ' ');
}

// The mnemonic of a STRT or STOP line, leading blanks kept.
std::string_view MnemonicOf(std::string_view text) {
    // "  STRT.M   100.0" gives "  STRT.M"; a line of blanks alone is returned whole.
    size_t end = text.find_first_not_of(" \t");
    end = end == std::string_view::npos ? text.size() : text.find_first_of(" \t", end);
    return text.substr(0, end == std::string_view::npos ? text.size() : end);
}

// " %10.3f" with the file's separator.
std::string HeaderDepth(double value, char decimal) {
    std::string text = numbers::Format(" %10.3f", value);
    std::replace(text.begin(), text.end(), '.', decimal);
    return text;
}

// The lines of a text with LF ends, one at a time.
class LineCursor {
public:
    // Holds views into the text, which must outlive the cursor. "a\nb\n" yields two lines: the
    // final LF does not start an empty third one.
    explicit LineCursor(std::string_view text) : m_text(text) { Advance(); }
    bool Have() const { return m_have; }
    std::string_view Line() const { return m_line; }
    void Advance() {
        m_have = m_at < m_text.size();
        if (!m_have)
            return;
        const size_t lf = m_text.find('\n', m_at);
        const size_t end = lf == std::string_view::npos ? m_text.size() : lf;
        m_line = m_text.substr(m_at, end - m_at);
        m_at = lf == std::string_view::npos ? m_text.size() : lf + 1;
    }

private:
    std::string_view m_text;
    std::string_view m_line;
    size_t m_at = 0;
    bool m_have = false;
};

} // namespace

// ---------------------------------------------------------------------------
// Rows

int Shifts::Min() const {
    // Starting from 0 means the result is never positive, just as Max is never negative, so the
    // output always covers the unshifted range too.
    int least = 0;
    for (const int r : rows)
        least = std::min(least, r);
    return least;
}

int Shifts::Max() const {
    int most = 0;
    for (const int r : rows)
        most = std::max(most, r);
    return most;
}

float StartDepth(const Shifts& s) {
    // With first depth 100, step 0.5, least shift -2 and general shift 1 the start is 100 - 1 + 1
    // = 100.
    return s.firstDepth + float(s.Min()) * s.step + s.general;
}

float StopDepth(const Shifts& s, float inputStop) {
    // Snaps the input stop down to a whole number of steps; the 0.1 absorbs rounding, so a
    // quotient of 19.99 still counts as 20. With first depth 100, step 0.5, stop 110, largest
    // shift 3 and general shift 1 the result is 110 + 1.5 + 1 = 112.5. The step must not be zero.
    return std::floor((inputStop - s.firstDepth) / s.step + 0.1f) * s.step + s.firstDepth +
           float(s.Max()) * s.step + s.general;
}

// Min and Max are taken from m_shifts because the parameter has already been moved from. Output
// begins at the least shift, which is 0 or negative.
ShiftedRows::ShiftedRows(Shifts shifts, ReadRow read)
    : m_shifts(std::move(shifts)), m_read(std::move(read)), m_min(m_shifts.Min()), m_max(m_shifts.Max()),
      m_next(m_min), m_lastDepth(m_shifts.firstDepth) {}

bool ShiftedRows::Next(OutputRow& out) {
    const int64_t r = m_next;
    // The deepest input row a channel takes from is r - the least shift.
    while (!m_ended && m_rowsRead <= r - m_min) {
        InputRow row;
        if (m_read && m_read(row)) {
            m_lastDepth = row.depth;
            m_window.push_back(std::move(row));
            ++m_rowsRead;
        } else {
            m_ended = true;
        }
    }
    // The last output row is the last input row plus the largest shift: 10 input rows and a shift
    // of 3 end at row 12. Empty input produces no rows at all.
    if (m_ended && (m_rowsRead == 0 || r > m_rowsRead - 1 + m_max))
        return false;
    // Rows older than r - Max are no longer needed by any channel. m_windowFirst must advance with
    // each removal, because it turns an input row number into a window index.
    while (!m_window.empty() && m_windowFirst < r - m_max) {
        m_window.pop_front();
        ++m_windowFirst;
    }
    const Shifts& s = m_shifts;
    // Inside the input the row's own depth is used, so uneven spacing is kept; before and after it
    // the depth is extrapolated by whole steps. With 10 rows ending at 104.5 and step 0.5, row 11
    // lies at 105.5 before the general shift.
    if (r < 0)
        out.depth = s.firstDepth + float(r) * s.step + s.general;
    else if (r < m_rowsRead)
        out.depth = m_window[size_t(r - m_windowFirst)].depth + s.general;
    else
        out.depth = m_lastDepth + float(r - (m_rowsRead - 1)) * s.step + s.general;
    // The values are views, not copies, so the caller should use them before asking for the next
    // row. Those left empty mean that no input exists there.
    out.values.assign(s.rows.size(), std::string_view());
    for (size_t i = 0; i < s.rows.size(); ++i) {
        // A positive shift moves a channel deeper: with shift 3, output row 5 takes its value from
        // input row 2.
        const int64_t source = r - s.rows[i];
        if (source >= 0 && source < m_rowsRead) {
            const std::vector<std::string_view>& values = m_window[size_t(source - m_windowFirst)].values;
            if (i < values.size())
                out.values[i] = values[i];
        }
    }
    ++m_next;
    return true;
}

// ---------------------------------------------------------------------------
// Text

std::string FormatDepth(double depth, int width, int decimals, char decimal) {
    std::string text = numbers::Format("%*.*f", width, decimals, depth);
    std::replace(text.begin(), text.end(), '.', decimal);
    return text;
}

void AppendRowText(std::string& out, const OutputRow& row, const RowLayout& layout) {
    out += FormatDepth(row.depth, layout.depthWidth, layout.depthDecimals, layout.decimal);
    const int nullLength = int(layout.nullText.size());
    for (size_t i = 0; i < row.values.size(); ++i) {
        // A column without a stated width counts as 0 wide and is set off by a single blank. For
        // width 10, "12.345" gets four blanks; an empty value is replaced by the null text,
        // aligned the same way.
        const int width = i < layout.widths.size() ? layout.widths[i] : 0;
        const std::string_view value = row.values[i];
        if (value.empty()) {
            out += Spaces(width - nullLength);
            out += layout.nullText;
        } else {
            out += Spaces(width - int(value.size()));
            out += value;
        }
    }
    out += "\n";
}

std::string CorrectionBlockText(const HeaderEdits& e) {
    std::string out = "#--------------------------------------------------\n";
    out += "#Depth Correction: \n";
    out += "# General Depth Shift: " + e.generalOffsetText + (e.feet ? " ft \n" : " m \n");
    if (!e.channelCorrection)
        return out;
    out += e.feet ? "# Channel Relative Correction [ft]:" : "# Channel Relative Correction [m]:";
    for (const Column& column : e.columns)
        out += Spaces(column.width - int(column.name.size())) + column.name;
    out += "\n#                                 ";
    for (size_t i = 0; i < e.columns.size(); ++i) {
        // Shifts are kept in rows and printed as lengths: 3 rows of 0.1524 give 0.457. A column
        // without a shift prints as zero.
        const int rows = i < e.shifts.rows.size() ? e.shifts.rows[i] : 0;
        std::string value =
            numbers::WithoutNegativeZero(numbers::Format("%0.3f", double(float(rows) * e.shifts.step)));
        std::replace(value.begin(), value.end(), '.', e.decimal);
        out += Spaces(e.columns[i].width - int(value.size())) + value;
    }
    out += "\n";
    return out;
}

std::string HeaderText(std::string_view lasText, const HeaderEdits& e) {
    std::string out;
    LineCursor in(lasText);
    const auto copyLine = [&] {
        out += in.Line();
        out += '\n';
        in.Advance();
    };
    // Copies lines up to the marker without consuming the marker line, dropping verification lines
    // on the way. It returns false at the end of the text or at "#WELL DATA"; the cursor then
    // stays there, so later searches fail at once and copy nothing. An empty marker copies up to
    // that point.
    const auto copyUntil = [&](std::string_view marker) {
        while (in.Have() && in.Line() != kWellDataLine && (marker.empty() || !Has(in.Line(), marker))) {
            if (!Has(in.Line(), verification::kLineMarker)) {
                out += in.Line();
                out += '\n';
            }
            in.Advance();
        }
        return in.Have() && in.Line() != kWellDataLine;
    };
    const std::string_view tail = e.feet ? "             : " : "           : ";

    const bool ruleFound = copyUntil(kRuleStart);
    // The block goes in front of the first rule line, or at the end of the header when there is
    // none.
    out += CorrectionBlockText(e);
    if (ruleFound) {
        copyLine();
        if (copyUntil("~WELL INFORMATION BLOCK"))
            copyLine();
    }
    // The cursor only moves forward, so STRT has to come before STOP. If STRT is absent, this
    // search copies the rest of the header, STOP line included, unchanged.
    if (copyUntil("STRT.")) {
        out += std::string(MnemonicOf(in.Line())) + HeaderDepth(StartDepth(e.shifts), e.decimal) +
               std::string(tail) + "START DEPTH\n";
        in.Advance();
    }
    if (copyUntil("STOP.")) {
        const std::string_view line = in.Line();
        const std::string_view mnemonic = MnemonicOf(line);
        const std::string_view rest = line.substr(mnemonic.size());
        const size_t at = rest.find_first_not_of(" \t");
        float stop = 0.0f;
        if (at != std::string_view::npos && numbers::ParseFloatPrefix(rest.substr(at), e.decimal, stop) > 0) {
            out += std::string(mnemonic) + HeaderDepth(StopDepth(e.shifts, stop), e.decimal) +
                   std::string(tail) + "STOP DEPTH\n";
            in.Advance();
        } else {
            // A stop depth that does not read is left as it stands.
            copyLine();
        }
    }
    copyUntil({});
    // Written even when the input ended without this line; anything following it in the input is
    // not copied.
    out += "#WELL DATA\n";
    return out;
}

std::string ColumnLinesText(std::string_view namesFirst, std::string_view unitsFirst,
                            std::string_view depthUnit, const std::vector<std::string_view>& units,
                            int depthWidth, const std::vector<Column>& columns) {
    std::string text(namesFirst);
    // The depth name ends at depthWidth - 1 and the unit below at depthWidth - 2, counted after
    // each line's leading text.
    text += Spaces(depthWidth - 5) + "DEPT";
    for (const Column& column : columns)
        text += Spaces(column.width - int(column.name.size())) + column.name;
    text += "\n";
    text += unitsFirst;
    text += Spaces(depthWidth - int(depthUnit.size()) - 2);
    text += depthUnit;
    // Stops at the shorter of the two lists, so columns without a unit leave the line short.
    for (size_t i = 0; i < columns.size() && i < units.size(); ++i)
        text += Spaces(columns[i].width - int(units[i].size())) + std::string(units[i]);
    text += "\n";
    return text;
}

} // namespace correctedlas
