#include "views/TraceDecimator.h"

#include <QImage>
#include <QLine>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Pixel offsets are held within this; a point this far off the plot lies on
// the same visible line as the true one to well under a pixel.
constexpr float kPixelLimit = 1.0e6f;

int Truncated(float pixels) {
    if (!(pixels > -kPixelLimit))
        return static_cast<int>(-kPixelLimit);
    if (!(pixels < kPixelLimit))
        return static_cast<int>(kPixelLimit);
    return static_cast<int>(pixels);
}

// Columns this many rows or longer are worth the pyramid's look-ups.
constexpr int kPyramidRows = 2 * MinMaxPyramid::kFirstBucketRows;

} // namespace

int TraceDecimator::XOf(float time) const {
    return Truncated((time - m_window.windowStart) * m_window.pixelsPerSecond);
}

int TraceDecimator::YOf(float value, const TraceCurve& curve) {
    return Truncated((value - curve.scaleMin) * curve.pixelsPerUnit);
}

int TraceDecimator::PyramidColumnCount() const {
    if (!m_pyramid)
        return 0;
    return static_cast<int>(
        std::count_if(m_columns.begin(), m_columns.end(), [](const PixelColumn& c) { return !c.scan; }));
}

bool TraceDecimator::Highlighted(int row) const {
    if (!m_window.highlightOn)
        return false;
    const float t = m_matrix.Time(row);
    return t > m_window.highlightStart && t < m_window.highlightEnd;
}

void TraceDecimator::Prepare(const PlotMatrix& matrix, const MinMaxPyramid* pyramid,
                             const TraceWindow& window) {
    m_matrix = matrix;
    m_window = window;
    m_pyramid = pyramid && pyramid->IsBuiltFor(matrix) ? pyramid : nullptr;
    m_columns.clear();
    m_exit = false;
    m_startRow = matrix.rowCount;
    // A window of no width, or no plot, shows the frame alone.
    if (!matrix.data || matrix.rowCount <= 0 || matrix.columnCount < 2 || window.plotWidth <= 0 ||
        !(window.windowEnd > window.windowStart) || !(window.pixelsPerSecond > 0.0f) ||
        !std::isfinite(window.pixelsPerSecond))
        return;
    m_startRow = FindStartRow();
    if (matrix.timesNonDecreasing)
        FindColumnsBySearch();
    else
        FindColumnsByWalk();
    // The inner columns' extremes for every channel at once: one walk over
    // the envelopes, whose channels lie side by side, instead of one per curve.
    m_columnRanges.clear();
    if (!m_pyramid)
        return;
    const size_t channels = static_cast<size_t>(matrix.columnCount - 1);
    m_columnRanges.resize(m_columns.size() * channels);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const PixelColumn& column = m_columns[i];
        if (!column.scan)
            m_pyramid->ExtremesOfAll(matrix, column.first, column.end, m_columnRanges.data() + i * channels);
    }
}

int TraceDecimator::FindStartRow() const {
    const int rows = m_matrix.rowCount;
    const float start = m_window.windowStart;
    if (m_matrix.timesNonDecreasing) {
        int low = 0;
        int high = rows;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (m_matrix.Time(mid) < start)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }
    // Times out of order: a proportional guess, then a walk to a row at or
    // after the window start.
    const float first = m_matrix.Time(0);
    const float last = m_matrix.Time(rows - 1);
    int row = 0;
    if (last > first) {
        const double guess = std::floor(static_cast<double>(start - first) / (last - first) * rows) - 5.0;
        row = static_cast<int>(std::clamp(guess, 0.0, static_cast<double>(rows - 1)));
    }
    while (row > 0 && m_matrix.Time(row) > start)
        --row;
    while (row < rows && m_matrix.Time(row) < start)
        ++row;
    return row;
}

void TraceDecimator::FindColumnsBySearch() {
    const int rows = m_matrix.rowCount;
    const int width = m_window.plotWidth;
    const bool highlight = m_window.highlightOn;
    int first = m_startRow;
    while (first < rows) {
        const int x = XOf(m_matrix.Time(first));
        if (x > width) {
            m_exit = true;
            break;
        }
        // Gallop, then bisect, for the first row of a later column: short
        // columns of a zoomed window cost a step or two, long ones a search.
        int low = first + 1;
        int step = 1;
        int high = low;
        while (high < rows && XOf(m_matrix.Time(high)) == x) {
            low = high + 1;
            high = std::min(rows, high + step);
            step *= 2;
        }
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (XOf(m_matrix.Time(mid)) == x)
                low = mid + 1;
            else
                high = mid;
        }
        const int end = low;
        const bool edge = first == m_startRow || end == rows || XOf(m_matrix.Time(end)) > width;
        const bool boundary = highlight && Highlighted(first) != Highlighted(end - 1);
        m_columns.push_back({x, first, end, edge || boundary || end - first < kPyramidRows});
        first = end;
    }
}

void TraceDecimator::FindColumnsByWalk() {
    const int rows = m_matrix.rowCount;
    const int width = m_window.plotWidth;
    int first = m_startRow;
    while (first < rows) {
        const int x = XOf(m_matrix.Time(first));
        if (x > width) {
            m_exit = true;
            break;
        }
        int end = first + 1;
        while (end < rows && XOf(m_matrix.Time(end)) == x)
            ++end;
        m_columns.push_back({x, first, end, true});
        first = end;
    }
}

TraceDecimator::ColumnShape TraceDecimator::Shape(const PixelColumn& column, const TraceCurve& curve) const {
    ColumnShape shape{};
    shape.yFirst = YOf(m_matrix.Value(column.first, curve.column), curve);
    shape.yLast = YOf(m_matrix.Value(column.end - 1, curve.column), curve);
    shape.highlight = Highlighted(column.end - 1);
    if (m_pyramid && !column.scan) {
        const size_t index = static_cast<size_t>(&column - m_columns.data());
        const MinMaxPyramid::Range& range =
            m_columnRanges[index * static_cast<size_t>(m_matrix.columnCount - 1) +
                           static_cast<size_t>(curve.column - 1)];
        const int a = YOf(range.min, curve);
        const int b = YOf(range.max, curve);
        shape.yMin = std::min(a, b);
        shape.yMax = std::max(a, b);
        return shape;
    }
    shape.yMin = shape.yFirst;
    shape.yMax = shape.yFirst;
    for (int row = column.first + 1; row < column.end; ++row) {
        const int y = YOf(m_matrix.Value(row, curve.column), curve);
        shape.yMin = std::min(shape.yMin, y);
        shape.yMax = std::max(shape.yMax, y);
    }
    return shape;
}

void TraceDecimator::Decimate(const TraceCurve& curve, JoinStyle style, bool samplePoints,
                              std::vector<TracePrimitive>& out) const {
    if (curve.column < 1 || curve.column >= m_matrix.columnCount)
        return;
    using Kind = TracePrimitive::Kind;
    auto line = [&out](bool hi, int x0, int y0, int x1, int y1) {
        out.push_back({Kind::Line, hi, x0, y0, x1, y1});
    };
    auto square = [&out](bool hi, int x, int y) { out.push_back({Kind::Square, hi, x, y, x, y}); };
    // The value where the line between two rows crosses a time.
    auto valueAt = [&](int before, int after, float time) {
        const float t0 = m_matrix.Time(before);
        const float t1 = m_matrix.Time(after);
        const float v0 = m_matrix.Value(before, curve.column);
        const float v1 = m_matrix.Value(after, curve.column);
        if (t1 == t0)
            return v1;
        return v0 + (v1 - v0) * (time - t0) / (t1 - t0);
    };
    const bool timePlot = style == JoinStyle::TimePlot;

    if (m_columns.empty()) {
        // A window zoomed in between two samples holds no sample, yet the
        // curve crosses it: one line from edge to edge, not an empty plot.
        if (m_startRow > 0 && m_startRow < m_matrix.rowCount)
            line(Highlighted(m_startRow), 0,
                 YOf(valueAt(m_startRow - 1, m_startRow, m_window.windowStart), curve), m_window.plotWidth,
                 YOf(valueAt(m_startRow - 1, m_startRow, m_window.windowEnd), curve));
        return;
    }

    ColumnShape previous{};
    int previousX = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const PixelColumn& column = m_columns[i];
        const ColumnShape c = Shape(column, curve);
        const int x = column.x;
        const bool hi = c.highlight;
        bool joinedToFirst = false; // a straight line ends at the column's first sample
        if (i == 0) {
            if (m_startRow > 0 && x != 0) {
                line(hi, 0, YOf(valueAt(m_startRow - 1, m_startRow, m_window.windowStart), curve), x,
                     c.yFirst);
                joinedToFirst = true;
            }
            line(hi, x, c.yMin, x, c.yMax);
        } else if (timePlot && x > previousX + 1) {
            const int nearest = std::abs(c.yFirst - previous.yMax) <= std::abs(c.yFirst - previous.yMin)
                                    ? previous.yMax
                                    : previous.yMin;
            line(hi, previousX, nearest, x, c.yFirst);
            joinedToFirst = true;
            line(hi, x, c.yMin, x, c.yMax);
        } else if (c.yMin >= previous.yMax) {
            line(hi, previousX, previous.yMax, x, timePlot ? c.yMax : c.yMin);
            if (timePlot)
                line(hi, x, c.yMax, x, c.yMin);
            else
                line(hi, x, c.yMin, x, c.yMax);
        } else if (c.yMax <= previous.yMin) {
            line(hi, previousX, previous.yMin, x, timePlot ? c.yMin : c.yMax);
            if (timePlot)
                line(hi, x, c.yMin, x, c.yMax);
            else
                line(hi, x, c.yMax, x, c.yMin);
        } else {
            line(hi, x, c.yMin, x, c.yMax);
        }
        if (samplePoints) {
            square(hi, x, c.yMin);
            if (c.yMax != c.yMin)
                square(hi, x, c.yMax);
            if (timePlot && joinedToFirst && c.yFirst != c.yMin && c.yFirst != c.yMax)
                square(hi, x, c.yFirst);
        }
        previous = c;
        previousX = x;
    }
    const PixelColumn& last = m_columns.back();
    if (m_exit && last.x < m_window.plotWidth)
        line(previous.highlight, last.x, previous.yLast, m_window.plotWidth,
             YOf(valueAt(last.end - 1, last.end, m_window.windowEnd), curve));
}

namespace {

// The image a paint goes to, when vertical bars can be written into it
// directly: plain pixels, no smoothing, no scaling. The painter's own line
// drawing costs a dozen instructions a pixel, and the bars of a full view
// of a long file are millions of pixels; the slanted joins stay with it.
struct DirectImage {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    QRect clip; // device pixels the plot may touch
    int dx = 0;
    int dy = 0;
};

bool FindDirectImage(QPainter& painter, const QRect& plotRect, DirectImage& out) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (painter.testRenderHint(QPainter::Antialiasing) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::trunc(transform.dx()) ||
        transform.dy() != std::trunc(transform.dy()) || std::abs(transform.dx()) > 1.0e6 ||
        std::abs(transform.dy()) > 1.0e6)
        return false;
    out.dx = static_cast<int>(transform.dx());
    out.dy = static_cast<int>(transform.dy());
    out.clip = plotRect.translated(out.dx, out.dy) & image->rect();
    // The painter made the image its own when it began, so this does not
    // detach it from the buffer the painter draws into.
    out.bits = image->bits();
    out.bytesPerLine = image->bytesPerLine();
    return true;
}

// A pen the direct bars reproduce pixel for pixel: one opaque pixel wide.
bool IsDirectPen(const QPen& pen) {
    return pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && pen.widthF() <= 1.0 &&
           pen.color().alpha() == 255 && (pen.capStyle() == Qt::FlatCap || pen.capStyle() == Qt::SquareCap);
}

// A vertical line as the painter draws it with a thin pen: both ends lit,
// or with a flat cap the lower end left out unless the line is a point.
void DrawVertical(const DirectImage& image, int x, int y0, int y1, uint32_t color, bool flat) {
    x += image.dx;
    if (x < image.clip.left() || x > image.clip.right())
        return;
    int low = std::min(y0, y1) + image.dy;
    int high = std::max(y0, y1) + image.dy;
    if (flat && high > low)
        --high;
    low = std::max(low, image.clip.top());
    high = std::min(high, image.clip.bottom());
    if (low > high)
        return;
    uchar* pixel =
        image.bits + static_cast<qsizetype>(low) * image.bytesPerLine + static_cast<qsizetype>(x) * 4;
    for (int y = low; y <= high; ++y, pixel += image.bytesPerLine)
        *reinterpret_cast<uint32_t*>(pixel) = color;
}

} // namespace

void DrawTrace(QPainter& painter, const QRect& plotRect, const std::vector<TracePrimitive>& primitives,
               const TracePens& pens) {
    painter.save();
    painter.setClipRect(plotRect);
    const int left = plotRect.left();
    const int bottom = plotRect.bottom();
    DirectImage image;
    const bool direct = FindDirectImage(painter, plotRect, image);
    // Lines go out in runs of one pen: one call per run instead of one per bar.
    std::vector<QLine> run;
    run.reserve(primitives.size());
    bool runHighlight = false;
    auto flush = [&] {
        if (run.empty())
            return;
        const QPen& pen = runHighlight ? pens.highlightPen : pens.pen;
        painter.setPen(pen);
        if (direct && IsDirectPen(pen)) {
            const uint32_t color = pen.color().rgba();
            const bool flat = pen.capStyle() == Qt::FlatCap;
            size_t slanted = 0;
            for (const QLine& line : run) {
                if (line.x1() == line.x2())
                    DrawVertical(image, line.x1(), line.y1(), line.y2(), color, flat);
                else
                    run[slanted++] = line;
            }
            run.resize(slanted);
        }
        painter.drawLines(run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    for (const TracePrimitive& p : primitives) {
        if (p.kind == TracePrimitive::Kind::Square) {
            flush();
            const QRect square(left + p.x0 - pens.squareHalfWidth, bottom - p.y0 - pens.squareHalfHeight,
                               2 * pens.squareHalfWidth, 2 * pens.squareHalfHeight);
            painter.fillRect(square, p.highlight ? pens.highlightBrush : pens.brush);
            continue;
        }
        if (p.highlight != runHighlight) {
            flush();
            runHighlight = p.highlight;
        }
        run.emplace_back(left + p.x0, bottom - p.y0, left + p.x1, bottom - p.y1);
    }
    flush();
    painter.restore();
}
