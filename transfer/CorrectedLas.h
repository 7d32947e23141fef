#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The rows and texts of the sensor-offset corrected LAS file, over plain
// inputs: the shifter reads the input file, computes its shifts and writes
// these texts into the corrected file in order.
namespace correctedlas {

// --- Rows ---

// One data row of the input: its depth and one value text per channel.
struct InputRow {
    float depth = 0.0f;
    std::vector<std::string_view> values;
};

// How the input's rows move: each channel by its own whole number of rows,
// every depth by the general shift.
struct Shifts {
    std::vector<int> rows; // per channel
    float firstDepth = 0.0f;
    float step = 0.0f;
    float general = 0.0f;
    // The smallest and largest of the channel shifts and 0.
    int Min() const;
    int Max() const;
};

// The corrected file's start depth, and its stop depth from the input's
// (brought onto the input's step first).
float StartDepth(const Shifts& shifts);
float StopDepth(const Shifts& shifts, float inputStop);

// One row of the corrected file: its depth and, per channel, the input's
// value text, empty where the shift leaves the channel without a value.
struct OutputRow {
    float depth = 0.0f;
    std::vector<std::string_view> values;
};

// The rows of the corrected file: output row r (counted in input rows)
// carries the depth of input row r and, for channel i, the value of input
// row r - shift i; beyond the input the depths go on by the step and the
// values are empty. Only the input rows the shifts span are held, so a file
// of any length goes through in little memory. The value texts must outlive
// the rows (they point into the input's text).
class ShiftedRows {
public:
    // Gives the next input row; false at the end of the data.
    using ReadRow = std::function<bool(InputRow&)>;
    ShiftedRows(Shifts shifts, ReadRow read);
    // The next output row; false when there is none.
    bool Next(OutputRow& row);

private:
    Shifts m_shifts;
    ReadRow m_read;
    int m_min = 0;
    int m_max = 0;
    std::deque<InputRow> m_window;
    int64_t m_windowFirst = 0;
    int64_t m_rowsRead = 0;
    int64_t m_next = 0;
    bool m_ended = false;
    float m_lastDepth = 0.0f;
};

// --- Text ---

// One channel column of the file: its name and its width (from the end of
// the previous column's name).
struct Column {
    std::string name;
    int width = 0;
};

// How the data lines write their numbers.
struct RowLayout {
    int depthWidth = 0;
    int depthDecimals = 0;
    char decimal = '.';
    std::string nullText;
    std::vector<int> widths; // per channel
};
// "%*.*f" with the file's separator.
std::string FormatDepth(double depth, int width, int decimals, char decimal);
// The data line of one row (LF ended), the values right-aligned in their
// columns and NULL where a row has none.
void AppendRowText(std::string& out, const OutputRow& row, const RowLayout& layout);

// What the header copy changes: the correction block after the first rule
// line, and the start and stop depths.
struct HeaderEdits {
    std::vector<Column> columns;
    Shifts shifts; // rows per column
    std::string generalOffsetText;
    bool channelCorrection = true;
    bool feet = false;
    char decimal = '.';
};
// The correction block ("#----...", "#Depth Correction: ", the general
// shift and, with the channel correction on, the channel shifts).
std::string CorrectionBlockText(const HeaderEdits& e);
// The header of the corrected file from the input's text (LF line ends):
// copied line by line up to "#WELL DATA", the correction block added after
// the first rule line and the start and stop depths rewritten; verification
// lines of the input are left out (the file gets its own). Ends with the
// "#WELL DATA" line.
std::string HeaderText(std::string_view lasText, const HeaderEdits& e);

// The names and units lines after the verification line: the input's first
// token of each, the depth column, then every channel in its width.
std::string ColumnLinesText(std::string_view namesFirst, std::string_view unitsFirst,
                            std::string_view depthUnit, const std::vector<std::string_view>& units,
                            int depthWidth, const std::vector<Column>& columns);

} // namespace correctedlas
