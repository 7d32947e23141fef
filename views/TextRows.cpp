/*
 * Turns a block of recorded data into fixed-width text lines and draws the marks that show a row's
 * values on the plot. ChooseRow finds the row nearest a time, and BlockLines builds the names, the
 * units, that row and the rows after it as far as the height allows. Names, units and rows all
 * take their channels from ShownChannels and their time format from the same units, so one block
 * must be built with one set of units. For the plot, CPlotView::DrawTextMarks passes each value
 * through MarkRect to DrawMark. Nothing here keeps state between calls.
 */
#include "views/TextRows.h"

#include "datafiles/DataFileQueries.h"
#include "platform/CTime.h"
#include "platform/Numbers.h"
#include "toolmodel/UnitTables.h"
#include "views/PlotAxes.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace textrows {

namespace {

// Decimals come from the digits of the file's first row; a long token must
// not make a line of thousands of characters.
constexpr int kMaxDecimals = 20;
constexpr double kMetresToFeet = 3.2808399;

// The counts must be positive and the matrix must hold them: 3 rows of 4 columns need 12 values.
// The product is taken in size_t so that large counts do not overflow an int.
bool RecordUsable(const DataFileRecord& record) {
    return record.rowCount > 0 && record.columnCount > 0 &&
           record.matrix.size() >=
               static_cast<size_t>(record.rowCount) * static_cast<size_t>(record.columnCount);
}

// Text already at the width or over it is returned whole, so a long name widens its line rather
// than being cut.
std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Lowered(std::string text) {
    // The character goes through unsigned char because tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string LabelOf(const PlotState& axis, int channel) {
    return channel < static_cast<int>(axis.channelLabels.size()) ? axis.channelLabels[size_t(channel)]
                                                                 : std::string();
}

// The channels a block shows, in order.
std::vector<int> ShownChannels(const Block& block) {
    std::vector<int> shown;
    if (!block.record || !block.axis)
        return shown;
    // The smallest count wins, so a channel index from here stays inside the record's and the
    // axis's arrays. With 8 channels in the block and 5 in the record, 0 to 4 are considered.
    const int channels = std::min(
        {block.channels, block.record->Channels(), DataFileRecord::kMaxChannels, PlotState::kMaxChannels});
    for (int c = 0; c < channels; ++c)
        if (!block.axis->hidden[c])
            shown.push_back(c);
    return shown;
}

std::string ShownUnit(const Block& block, int channel, const DisplayUnits& units) {
    std::string unit = block.record->channelUnit[size_t(channel)];
    if (block.depth) {
        // The search resumes 4 characters on, just past the "Feet" it has put in, so every
        // occurrence is replaced.
        if (units.Feet())
            for (size_t at = unit.find("Meters"); at != std::string::npos; at = unit.find("Meters", at + 4))
                unit.replace(at, 6, "Feet");
        return unit;
    }
    // The values of these two are shown converted (ValueCell), so their
    // unit is the shown one.
    const std::string key = Lowered(Trimmed(unit));
    if (key == "degc")
        return units.tempLabel;
    if (key == "bar")
        return units.pressureLabel;
    return unit;
}

} // namespace

// Returns -1 for an unusable record, which BlockLines and RowLine answer with nothing. Row times
// are expected to ascend.
int ChooseRow(const DataFileRecord& record, double cursorTime) {
    if (!RecordUsable(record))
        return -1;
    const int rows = record.rowCount;
    if (rows == 1)
        return 0;
    // The shared search gives the row at or before the time; the nearer of
    // it and the next is the one shown.
    int before = FindRowForTime(record, static_cast<float>(cursorTime), nullptr);
    if (before < 0) {
        // Past the data as the search's guess sees it: walk back from the end.
        before = rows - 2;
        while (before > 0 && cursorTime < record.TimeAt(before))
            --before;
    }
    // Keeps both rows of the pair inside the record, even when the search gives the last row.
    before = std::clamp(before, 0, rows - 2);
    const double earlier = record.TimeAt(before);
    const double later = record.TimeAt(before + 1);
    // With rows at 10 and 20, a cursor at 16 takes the later row (4 against 6), while 15 is a tie
    // and keeps the earlier. A cursor beyond the last row makes the left side negative and so
    // takes that row.
    return later - cursorTime < cursorTime - earlier ? before + 1 : before;
}

// Clock cells are 20 characters wide and elapsed ones at least 12; NamesLine and UnitsLine pad to
// the same widths.
std::string TimeCell(double rowTime, const DisplayUnits& units, int64_t logStartTime) {
    if (units.AbsoluteTime()) {
        // The clock to the nearest second. The leading blank keeps the clock
        // apart from the block drawn to its left.
        return CTime(logStartTime).PlusRounded(rowTime).Format(" %d-%m-%y, %H:%M:%S ");
    }
    return " " + numbers::Format("%11.*f", units.time.decimals, units.time.Shown(rowTime));
}

std::string ValueCell(float value, const std::string& label, int decimals, const DisplayUnits& units) {
    const plotaxes::ValueDisplay display = plotaxes::TimePlotDisplay(label, units);
    const float shown = value * static_cast<float>(display.factor) + static_cast<float>(display.offset);
    return numbers::Format("  %8.*f", std::clamp(decimals, 0, kMaxDecimals), static_cast<double>(shown));
}

// The axis label decides the conversion: with feet chosen and "Meters" in the label, 100 is shown
// as 328.08.
std::string DepthCell(float value, const std::string& label, const DepthUnit& unit) {
    double shown = value;
    if (unit.Feet() && label.find("Meters") != std::string::npos)
        shown *= kMetresToFeet;
    return numbers::Format("  %10.2f", shown);
}

std::string NamesLine(const Block& block, const DisplayUnits& units) {
    if (!block.record || !block.axis)
        return {};
    // The name heads the time column, as wide as its cells: 20 characters
    // of clock time (the name in 19 and a blank), 12 of elapsed time.
    const bool clock = units.AbsoluteTime();
    std::string line = PadLeft(" " + block.record->timeName, clock ? 19 : 12) + (clock ? " " : "");
    for (int c : ShownChannels(block))
        line += PadLeft(" " + block.record->channelName[size_t(c)], 10);
    return line;
}

std::string UnitsLine(const Block& block, const DisplayUnits& units) {
    if (!block.record || !block.axis)
        return {};
    std::string line = units.AbsoluteTime() ? " DD-MM-YY  HH:MM:SS " : PadLeft(units.time.label, 12);
    for (int c : ShownChannels(block))
        line += PadLeft(" " + ShownUnit(block, c, units), 10);
    return line;
}

std::string RowLine(const Block& block, int row, const DisplayUnits& units, int64_t logStartTime) {
    if (!block.record || !block.axis || !RecordUsable(*block.record) || row < 0 ||
        row >= block.record->rowCount)
        return {};
    const DataFileRecord& record = *block.record;
    std::string line = TimeCell(record.TimeAt(row), units, logStartTime);
    for (int c : ShownChannels(block)) {
        // Channels count from 0, but their columns in the record start at 1.
        const float value = record.At(row, c + 1);
        const std::string label = LabelOf(*block.axis, c);
        line += block.depth ? DepthCell(value, label, units.depth)
                            : ValueCell(value, label, record.decimals[size_t(c)], units);
    }
    return line;
}

// The two headings and the chosen row are returned whatever the height; only the rows after them
// depend on it.
std::vector<std::string> BlockLines(const Block& block, int row, const DisplayUnits& units,
                                    int64_t logStartTime, int clientHeight) {
    std::vector<std::string> lines;
    if (!block.record || !block.axis || !RecordUsable(*block.record) || row < 0 ||
        row >= block.record->rowCount)
        return lines;
    lines.push_back(NamesLine(block, units));
    lines.push_back(UnitsLine(block, units));
    lines.push_back(RowLine(block, row, units, logStartTime));
    // The position of the first row after the cursor line. It must advance in step with the lines
    // added, or the height test stops at the wrong row.
    int y = kFirstLineY + kLineStep * (kCursorLine + 1);
    for (int next = row + 1; next < block.record->rowCount && y < clientHeight - kBottomMargin; ++next) {
        lines.push_back(RowLine(block, next, units, logStartTime));
        y += kLineStep;
    }
    return lines;
}

// A scale of 100 gives 16 and 90 gives 14, the fraction being dropped; the result is at least 1.
int FontHeight(int textScale) {
    return std::max(1, std::abs(textScale * 16 / 100));
}

int CharacterWidth(int textScale, int clientWidth) {
    // The width is divided first, in whole numbers: 850 at scale 100 gives 8, and a width under
    // 100 falls back to 1.
    return std::max(1, std::abs(clientWidth / 100) * textScale / 100);
}

// Values off the plot are held at its edge, so the mark stays visible. With the plot's left at
// 100, a window starting at 0 and 2 pixels per second, time 50 centres the mark at 200 if the plot
// reaches that far.
QRect MarkRect(const QRect& plot, float windowStart, float pixelsPerSecond, double time, float value,
               float scaleMin, float pixelsPerUnit) {
    const double x = (time - windowStart) * pixelsPerSecond;
    const double y = (double(value) - scaleMin) * pixelsPerUnit;
    // Checked before the conversion to int, which is undefined for NaN; DrawMark skips the null
    // rectangle returned here.
    if (!std::isfinite(x) || !std::isfinite(y))
        return {};
    const double width = std::max(0, plot.right() - plot.left());
    const double height = std::max(0, plot.bottom() - plot.top());
    const int centreX = plot.left() + static_cast<int>(std::clamp(x, 0.0, width));
    const int centreY = plot.bottom() - static_cast<int>(std::clamp(y, 0.0, height));
    return QRect(centreX - 5, centreY - 5, 10, 10);
}

void DrawMark(QPainter& painter, const QRect& mark) {
    if (mark.isNull())
        return;
    constexpr int kBorder = 3;
    painter.save();
    // Inverted, the mark shows on every curve colour and on the background.
    const bool invert =
        painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    if (invert)
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    const QColor colour = invert ? QColor(Qt::white) : QColor(Qt::black);
    // The side strips fill only the height between the top and bottom ones, 4 of 10 pixels.
    // Overlapping corners would be inverted twice and vanish.
    const int inner = mark.height() - 2 * kBorder;
    painter.fillRect(QRect(mark.left(), mark.top(), mark.width(), kBorder), colour);
    // QRect's bottom and right are the last pixel inside, hence the + 1 to get a strip of full
    // thickness.
    painter.fillRect(QRect(mark.left(), mark.bottom() - kBorder + 1, mark.width(), kBorder), colour);
    painter.fillRect(QRect(mark.left(), mark.top() + kBorder, kBorder, inner), colour);
    painter.fillRect(QRect(mark.right() - kBorder + 1, mark.top() + kBorder, kBorder, inner), colour);
    painter.restore();
}

} // namespace textrows
