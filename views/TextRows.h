#pragma once

#include "datafiles/DataFileRecord.h"
#include "datafiles/PlotState.h"
#include "toolmodel/UnitTables.h"
#include "views/ViewHost.h"

#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

class QPainter;

// The text pane's rows of values at the cursor, worked out apart from the
// window: which row of a record lies at the cursor time, the lines of text
// of a block (names, units, the cursor row and the rows after it), and the
// marks the plots draw at the cursor row's values.
namespace textrows {

// Where the lines of a block go: the names at y = 10, the units at 25, the
// cursor row at 40, then one row every 15 pixels.
constexpr int kBlockLeft = 10;
constexpr int kFirstLineY = 10;
constexpr int kLineStep = 15;
constexpr int kCursorLine = 2;
// Rows after the cursor row stop this far above the pane's bottom.
constexpr int kBottomMargin = 20;

// The row nearest to the cursor time (seconds, the record's time offset
// included), the earlier of two rows at the same distance; a time before
// the data gives the first row and one after it the last. -1 when the
// record has no rows.
int ChooseRow(const DataFileRecord& record, double cursorTime);

// The cells of a row: the time (the clock with UNITS_ABSOLUTE_TIME, otherwise the
// elapsed time in the shown unit), a value of the time data in the unit
// its label asks for, and a value of the depth data (feet for a "Meters"
// column when feet are chosen).
std::string TimeCell(double rowTime, const DisplayUnits& units, int64_t logStartTime);
std::string ValueCell(float value, const std::string& label, int decimals, const DisplayUnits& units);
std::string DepthCell(float value, const std::string& label, const DepthUnit& unit);

// What one block shows: a record, the plot state whose hidden flags and
// labels go with it, and how many of its columns are channels.
struct Block {
    const DataFileRecord* record = nullptr;
    const PlotState* axis = nullptr;
    int channels = 0;
    bool depth = false; // the depth data's block
};

std::string NamesLine(const Block& block, const DisplayUnits& units);
std::string UnitsLine(const Block& block, const DisplayUnits& units);
std::string RowLine(const Block& block, int row, const DisplayUnits& units, int64_t logStartTime);

// Every line of a block with row at the cursor, in a pane clientHeight
// pixels high: the names, the units, the cursor row (index kCursorLine) and
// the rows after it while they fit. Empty when row is not one of the record.
std::vector<std::string> BlockLines(const Block& block, int row, const DisplayUnits& units,
                                    int64_t logStartTime, int clientHeight);

// The pane's font: height and average width from the "Plot Text Scale"
// percentage and the pane's width.
int FontHeight(int textScale);
// The character width the layout counts with; never below 1.
int CharacterWidth(int textScale, int clientWidth);

// The 10 x 10 mark of a value at a time in a plot: x from the time in the
// window, y from the value in the channel's shown range, both held to the
// plot. A null rectangle when time or value is no number.
QRect MarkRect(const QRect& plot, float windowStart, float pixelsPerSecond, double time, float value,
               float scaleMin, float pixelsPerUnit);
// Draws a mark as a 3-pixel frame that inverts what lies under it.
void DrawMark(QPainter& painter, const QRect& mark);

} // namespace textrows
