#pragma once

#include "datafiles/MinMaxPyramid.h"
#include "datafiles/PlotMatrix.h"

#include <QBrush>
#include <QPen>

#include <cstdint>
#include <vector>

class QPainter;
class QRect;

// What a curve turns into on the plot: at most one vertical bar per pixel
// column, the joins between columns, the lines in from the left edge and out
// to the right edge, and the sample squares. Coordinates are whole pixels of
// the plot area: x to the right of its left edge, y up from its bottom edge.
struct TracePrimitive {
    enum class Kind : uint8_t { Line, Square };
    Kind kind = Kind::Line;
    bool highlight = false; // drawn with the highlight pen and the black brush
    int x0 = 0;
    int y0 = 0;
    int x1 = 0; // a square has only (x0, y0)
    int y1 = 0;

    bool operator==(const TracePrimitive&) const = default;
};

// The two panes join neighbouring columns a little differently. The time
// plot slants from the previous column's nearer extreme to the new column's
// farther one and joins samples more than a column apart straight from the
// nearest extreme; the depth plot slants to the new column's nearer extreme.
enum class JoinStyle { TimePlot, DepthPlot };

// The shown time window in the painter's own scale, shared by all curves of
// one paint.
struct TraceWindow {
    float windowStart = 0.0f;
    float windowEnd = 0.0f;
    float pixelsPerSecond = 0.0f;
    int plotWidth = 0;
    // Samples strictly inside (highlightStart, highlightEnd) are highlighted.
    bool highlightOn = false;
    float highlightStart = 0.0f;
    float highlightEnd = 0.0f;
};

// One curve: a matrix column and its vertical scale.
struct TraceCurve {
    int column = 1;
    float scaleMin = 0.0f;
    float pixelsPerUnit = 0.0f;
};

// Reduces curves to what a plot can show. Prepare finds the pixel columns of
// the window once for every curve of a paint: with times in order by binary
// search with the painter's own x formula, otherwise by walking the rows as
// the painter always did. Decimate then takes each column's extremes from
// the envelope pyramid when one is given and the column is an inner one, and
// from the rows themselves at the window edges, at highlight boundaries,
// for curves with sample squares and when there is no pyramid. y is monotonic
// in the value, so both give the same bars.
class TraceDecimator {
public:
    void Prepare(const PlotMatrix& matrix, const MinMaxPyramid* pyramid, const TraceWindow& window);
    void Decimate(const TraceCurve& curve, JoinStyle style, bool samplePoints,
                  std::vector<TracePrimitive>& out) const;

    // The first row at or after the window start (row count when none).
    int StartRow() const { return m_startRow; }
    // Columns whose extremes come from the pyramid.
    int PyramidColumnCount() const;

    // The painter's pixel of a time and of a value, truncated as it always
    // was; far-off values are held to a range that pixels and QPainter
    // survive, which moves no visible point.
    int XOf(float time) const;
    static int YOf(float value, const TraceCurve& curve);

private:
    struct PixelColumn {
        int x;
        int first; // rows [first, end) of the column
        int end;
        bool scan; // take the extremes from the rows, not the pyramid
    };
    struct ColumnShape {
        int yMin;
        int yMax;
        int yFirst;
        int yLast;
        bool highlight;
    };

    bool Highlighted(int row) const;
    ColumnShape Shape(const PixelColumn& column, const TraceCurve& curve) const;
    int FindStartRow() const;
    void FindColumnsBySearch();
    void FindColumnsByWalk();

    PlotMatrix m_matrix;
    const MinMaxPyramid* m_pyramid = nullptr;
    TraceWindow m_window;
    int m_startRow = 0;
    std::vector<PixelColumn> m_columns;
    // Extremes of each pyramid column for every channel, column by column.
    std::vector<MinMaxPyramid::Range> m_columnRanges;
    bool m_exit = false; // a sample beyond the right edge follows the last column
};

// The pens of one curve.
struct TracePens {
    QPen pen;
    QPen highlightPen;
    QBrush brush;
    QBrush highlightBrush;
    int squareHalfWidth = 3;
    int squareHalfHeight = 3;
};

// Draws primitives into the plot area (left, top, right, bottom as the
// painter keeps them), clipped to it.
void DrawTrace(QPainter& painter, const QRect& plotRect, const std::vector<TracePrimitive>& primitives,
               const TracePens& pens);
