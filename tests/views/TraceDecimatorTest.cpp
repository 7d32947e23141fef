/*
 * Checks that the decimator turns rows of samples into the same lines and squares as a plain
 * row-by-row reference, and that DrawTrace paints them in the right pixels. Fill builds random
 * data with its pyramid, Window sets the time scale, and ExpectSameAsBruteForce runs Prepare and
 * then Decimate by three routes, comparing each with BruteForce. The comparison is exact, so the
 * order of primitives and the rounding count as well as the shapes. Small cases with hand-worked
 * coordinates cover the window's edges, and the last tests compare image pixels.
 */
#include "views/TraceDecimator.h"

#include "tests/support/QtTestApplication.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Kind = TracePrimitive::Kind;

// Coordinates are relative to the plot: x runs right from its left edge and y runs up from its
// bottom. The last argument selects the highlight pen.
TracePrimitive Line(int x0, int y0, int x1, int y1, bool hi = false) {
    return {Kind::Line, hi, x0, y0, x1, y1};
}

// The curve as the painter draws it, one row after the other: a pixel
// column per run of rows with the same x, joined to the one before.
std::vector<TracePrimitive> BruteForce(const PlotMatrix& m, const TraceWindow& w, const TraceCurve& c,
                                       JoinStyle style, bool squares) {
    std::vector<TracePrimitive> out;
    // Both conversions drop the fraction. The decimator has to round in the same way, since a
    // difference of one pixel fails the comparison.
    auto X = [&](int row) { return static_cast<int>((m.Time(row) - w.windowStart) * w.pixelsPerSecond); };
    auto Y = [&](float v) { return static_cast<int>((v - c.scaleMin) * c.pixelsPerUnit); };
    // Both ends of the highlight are exclusive: a row exactly at its start or end keeps the normal
    // pen.
    auto lit = [&](int row) {
        return w.highlightOn && m.Time(row) > w.highlightStart && m.Time(row) < w.highlightEnd;
    };
    // The curve's value at time t on the straight line between two rows. Rows with equal times
    // would divide by zero, so the later value is taken.
    auto at = [&](int a, int b, float t) {
        const float t0 = m.Time(a), t1 = m.Time(b), v0 = m.Value(a, c.column), v1 = m.Value(b, c.column);
        return t1 == t0 ? v1 : v0 + (v1 - v0) * (t - t0) / (t1 - t0);
    };
    const bool timePlot = style == JoinStyle::TimePlot;
    // The first row at or after the window's start. The row before it, if there is one, is needed
    // for the line coming in from the left edge.
    int start = 0;
    while (start < m.rowCount && m.Time(start) < w.windowStart)
        ++start;

    // One pixel column: the lowest and highest y of its rows, and the y of the first and last of
    // them. The lines to the neighbouring columns need these, and lastRow is where the line to the
    // right edge starts.
    struct Col {
        int x, lo, hi, first, last, lastRow;
        bool lit;
    };
    bool havePrev = false;
    Col prev{};
    // Draws one finished column and its join to the previous one. Columns must come from left to
    // right, because each join depends on prev.
    auto drawColumn = [&](const Col& col) {
        bool joined = false;
        if (!havePrev) {
            // The curve enters from the left edge only if a row lies before the window and the
            // first column is not already on that edge.
            if (start > 0 && col.x != 0) {
                out.push_back(Line(0, Y(at(start - 1, start, w.windowStart)), col.x, col.first, col.lit));
                joined = true;
            }
            out.push_back(Line(col.x, col.lo, col.x, col.hi, col.lit));
        } else if (timePlot && col.x > prev.x + 1) {
            // Across a gap, a time plot joins from the end of the previous bar nearest to the new
            // first value. With a bar from 10 to 30 and a first value of 18, the distances are 12
            // and 8, so the line leaves from 10. A tie takes the upper end.
            const int nearest =
                std::abs(col.first - prev.hi) <= std::abs(col.first - prev.lo) ? prev.hi : prev.lo;
            out.push_back(Line(prev.x, nearest, col.x, col.first, col.lit));
            joined = true;
            out.push_back(Line(col.x, col.lo, col.x, col.hi, col.lit));
        } else if (col.lo >= prev.hi) {
            // The new bar lies wholly above the previous one. For bars 10..20 and 25..40, a time
            // plot joins 20 to 40 and draws back down to 25; a depth plot joins 20 to 25 and draws
            // up to 40.
            if (timePlot) {
                out.push_back(Line(prev.x, prev.hi, col.x, col.hi, col.lit));
                out.push_back(Line(col.x, col.hi, col.x, col.lo, col.lit));
            } else {
                out.push_back(Line(prev.x, prev.hi, col.x, col.lo, col.lit));
                out.push_back(Line(col.x, col.lo, col.x, col.hi, col.lit));
            }
        } else if (col.hi <= prev.lo) {
            // The mirror case, with the new bar below: a time plot joins to its far, lower end and
            // a depth plot to its near, upper end.
            if (timePlot) {
                out.push_back(Line(prev.x, prev.lo, col.x, col.lo, col.lit));
                out.push_back(Line(col.x, col.lo, col.x, col.hi, col.lit));
            } else {
                out.push_back(Line(prev.x, prev.lo, col.x, col.hi, col.lit));
                out.push_back(Line(col.x, col.hi, col.x, col.lo, col.lit));
            }
        } else {
            // The ranges overlap, so the bar is drawn without a join. In a depth plot this also
            // holds when pixel columns lie empty between the two.
            out.push_back(Line(col.x, col.lo, col.x, col.hi, col.lit));
        }
        if (squares) {
            // Squares mark the column's extremes, with one square when they coincide. A time plot
            // adds one where a slanted join meets the bar between its ends.
            out.push_back({Kind::Square, col.lit, col.x, col.lo, col.x, col.lo});
            if (col.hi != col.lo)
                out.push_back({Kind::Square, col.lit, col.x, col.hi, col.x, col.hi});
            if (timePlot && joined && col.first != col.lo && col.first != col.hi)
                out.push_back({Kind::Square, col.lit, col.x, col.first, col.x, col.first});
        }
        prev = col;
        havePrev = true;
    };

    // True while col holds rows that have not been drawn yet.
    bool open = false;
    Col col{};
    int row = start;
    for (; row < m.rowCount; ++row) {
        // A row exactly at plotWidth is still drawn. The first one beyond it ends the loop, and
        // row then tells the code below that the curve goes on past the right edge.
        const int x = X(row);
        if (x > w.plotWidth)
            break;
        const int y = Y(m.Value(row, c.column));
        if (open && x == col.x) {
            col.lo = std::min(col.lo, y);
            col.hi = std::max(col.hi, y);
            col.last = y;
            col.lastRow = row;
            // The last row of a column decides the pen for the whole column.
            col.lit = lit(row);
            continue;
        }
        if (open)
            drawColumn(col);
        col = {x, y, y, y, y, row, lit(row)};
        open = true;
    }
    // A column is otherwise drawn only when the next one begins, so the last one is still waiting
    // here.
    if (open)
        drawColumn(col);
    // The line out to the right edge leaves from the column's last value, not from an extreme, and
    // aims at the value interpolated at the window's end.
    if (havePrev && row < m.rowCount && prev.x < w.plotWidth)
        out.push_back(Line(prev.x, prev.last, w.plotWidth, Y(at(prev.lastRow, prev.lastRow + 1, w.windowEnd)),
                           prev.lit));
    // No row falls inside the window but rows lie on both sides of it, so a single line crosses
    // the plot.
    if (!havePrev && start > 0 && start < m.rowCount)
        out.push_back(Line(0, Y(at(start - 1, start, w.windowStart)), w.plotWidth,
                           Y(at(start - 1, start, w.windowEnd)), lit(start)));
    return out;
}

// The matrix points into values, so values must not be resized once Fill has set the matrix up.
struct Data {
    std::vector<float> values;
    PlotMatrix matrix;
    MinMaxPyramid pyramid;
};

// Random walks on three channels; times even, or uneven with repeats.
void Fill(Data& d, int rows, bool uneven, unsigned seed) {
    // The time column and three channels, stored row after row.
    constexpr int kColumns = 4;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> step(-5.0f, 5.0f);
    std::uniform_int_distribution<int> gap(0, 6);
    d.values.assign(static_cast<size_t>(rows) * kColumns, 0.0f);
    float t = 100.0f;
    float v[3] = {0, 50, -20};
    for (int r = 0; r < rows; ++r) {
        d.values[static_cast<size_t>(r) * kColumns] = t;
        // Uneven steps run from 0 to 1.5 s in quarters, and a step of 0 repeats a time. Even rows
        // are 0.5 s apart.
        t += uneven ? 0.25f * static_cast<float>(gap(random)) : 0.5f;
        for (int c = 0; c < 3; ++c) {
            v[c] += step(random) * static_cast<float>(c + 1);
            d.values[static_cast<size_t>(r) * kColumns + 1 + c] = v[c];
        }
    }
    // The pyramid is built from the matrix, so the values and the matrix must be complete first.
    d.matrix = {d.values.data(), rows, kColumns, 0.0f, true};
    d.pyramid.Build(d.matrix);
}

// The scale puts the window's end at x = width: 5 to 15 s on 100 pixels gives 10 pixels a second.
// The end must differ from the start, as their difference is the divisor.
TraceWindow Window(float start, float end, int width) {
    TraceWindow w;
    w.windowStart = start;
    w.windowEnd = end;
    w.plotWidth = width;
    w.pixelsPerSecond = static_cast<float>(width) / (end - start);
    return w;
}

// Every road through the decimator draws what the row-by-row painter draws.
void ExpectSameAsBruteForce(const Data& d, const TraceWindow& w, bool expectPyramid) {
    // Two styles, with and without squares, on three channels make 12 combinations, and each runs
    // through all three routes.
    for (JoinStyle style : {JoinStyle::TimePlot, JoinStyle::DepthPlot}) {
        for (bool squares : {false, true}) {
            for (int column = 1; column < 4; ++column) {
                const TraceCurve curve{column, -300.0f + 40.0f * column, 0.5f + 0.3f * column};
                const std::vector<TracePrimitive> want = BruteForce(d.matrix, w, curve, style, squares);
                SCOPED_TRACE(testing::Message() << "style " << static_cast<int>(style) << " squares "
                                                << squares << " column " << column);
                TraceDecimator fast;
                fast.Prepare(d.matrix, &d.pyramid, w);
                // Without this check the comparison could pass although no column had been taken
                // from the pyramid.
                if (expectPyramid) {
                    EXPECT_GT(fast.PyramidColumnCount(), 0);
                }
                std::vector<TracePrimitive> got;
                fast.Decimate(curve, style, squares, got);
                ASSERT_EQ(got, want) << "through the pyramid";

                TraceDecimator scan;
                scan.Prepare(d.matrix, nullptr, w);
                got.clear();
                scan.Decimate(curve, style, squares, got);
                ASSERT_EQ(got, want) << "searched, rows scanned";

                // The copy shares the same values and only gives up the claim of ordered times.
                // The data is still in order, so the drawing must not change.
                PlotMatrix unordered = d.matrix;
                unordered.timesNonDecreasing = false;
                TraceDecimator walk;
                walk.Prepare(unordered, &d.pyramid, w);
                got.clear();
                walk.Decimate(curve, style, squares, got);
                ASSERT_EQ(got, want) << "walked";
            }
        }
    }
}

TEST(TraceDecimatorTest, FullWindowOfRandomDataEqualsTheRowByRowPainter) {
    for (bool uneven : {false, true}) {
        SCOPED_TRACE(uneven ? "uneven times" : "even times");
        // 40000 rows on 400 pixels average about a hundred rows a column, which gives the pyramid
        // something to sum up.
        Data d;
        Fill(d, 40000, uneven, uneven ? 3 : 4);
        const float first = d.matrix.Time(0);
        const float last = d.matrix.Time(d.matrix.rowCount - 1);
        ExpectSameAsBruteForce(d, Window(first, last, 400), true);
        // Wider than the data: columns far apart, joined straight.
        ExpectSameAsBruteForce(d, Window(first - 50.0f, last + 50.0f, 397), true);
    }
}

TEST(TraceDecimatorTest, ZoomedWindowsAndHighlightsEqualTheRowByRowPainter) {
    Data d;
    Fill(d, 20000, true, 9);
    const float first = d.matrix.Time(0);
    const float last = d.matrix.Time(d.matrix.rowCount - 1);
    std::mt19937 random(17);
    std::uniform_real_distribution<float> where(first, last);
    for (int i = 0; i < 12; ++i) {
        float a = where(random);
        float b = where(random);
        if (a > b)
            std::swap(a, b);
        // Every third window shrinks to a five-hundredth of its length, so single samples end up
        // far apart.
        if (i % 3 == 0)
            b = a + (b - a) / 500.0f; // a few samples across the whole plot
        SCOPED_TRACE(testing::Message() << "window " << a << ".." << b);
        TraceWindow w = Window(a, b, 300 + i);
        // Narrow windows may have too few rows per column for the pyramid, so its use is not
        // demanded here.
        ExpectSameAsBruteForce(d, w, false);
        w.highlightOn = true;
        // The highlight covers the stretch from 30 to 60 percent of the window, so both of its
        // edges fall inside the plot.
        w.highlightStart = a + (b - a) * 0.3f;
        w.highlightEnd = a + (b - a) * 0.6f;
        ExpectSameAsBruteForce(d, w, false);
    }
}

TEST(TraceDecimatorTest, EdgesOfAZoomedWindowAreInterpolated) {
    // Samples at 0, 10 and 20 s with values 0, 100, 0; one unit per pixel.
    const std::vector<float> values = {0, 0, 10, 100, 20, 0};
    const PlotMatrix m{values.data(), 3, 2, 0.0f, true};
    const TraceCurve curve{1, 0.0f, 1.0f};
    struct Case {
        const char* what;
        float start, end;
        std::vector<TracePrimitive> want;
    };
    // In the first case the scale is 10 pixels a second: the sample at 10 s lands at (50, 100),
    // and both edges are halfway between samples at 50. A column of one sample is a line of no
    // length. In the second, 20 s on 100 pixels put the samples at x = 25 and 75.
    const Case cases[] = {
        {"in from the left edge, out to the right edge",
         5,
         15,
         {Line(0, 50, 50, 100), Line(50, 100, 50, 100), Line(50, 100, 100, 50)}},
        {"window before the data: no line in",
         -5,
         15,
         {Line(25, 0, 25, 0), Line(25, 0, 75, 100), Line(75, 100, 75, 100), Line(75, 100, 100, 50)}},
        {"between two samples: one line across", 2, 8, {Line(0, 20, 100, 80)}},
        {"nothing to draw after the data", 25, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceDecimator decimator;
        decimator.Prepare(m, nullptr, Window(c.start, c.end, 100));
        std::vector<TracePrimitive> got;
        decimator.Decimate(curve, JoinStyle::DepthPlot, false, got);
        EXPECT_EQ(got, c.want);
    }
}

// The window is filled in by hand because Window would divide by zero. A sample lies exactly at 1
// s, yet nothing may be drawn.
TEST(TraceDecimatorTest, AWindowOfNoWidthDrawsNothing) {
    const std::vector<float> values = {0, 1, 1, 2, 2, 3};
    const PlotMatrix m{values.data(), 3, 2, 0.0f, true};
    TraceWindow w;
    w.windowStart = w.windowEnd = 1.0f;
    w.plotWidth = 100;
    w.pixelsPerSecond = 0.0f;
    TraceDecimator decimator;
    decimator.Prepare(m, nullptr, w);
    std::vector<TracePrimitive> got;
    decimator.Decimate({1, 0.0f, 1.0f}, JoinStyle::TimePlot, true, got);
    EXPECT_TRUE(got.empty());
}

TEST(TraceDecimatorTest, PrimitivesLandInThePlotAreaWithTheirPens) {
    qttest::EnsureQtApplication();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Built from two corner points, both inside the rectangle, so it covers x 10 to 29 and y 5 to
    // 24.
    const QRect plot(QPoint(10, 5), QPoint(29, 24)); // left 10, bottom 24
    const std::vector<TracePrimitive> primitives = {Line(0, 0, 0, 5),
                                                    Line(2, 3, 2, 3, true),
                                                    {Kind::Square, false, 15, 10, 15, 10},
                                                    Line(-30, 0, 60, 0)}; // clipped to the plot
    TracePens pens;
    pens.pen = QPen(Qt::red, 1);
    pens.highlightPen = QPen(Qt::black, 1);
    pens.brush = QBrush(Qt::blue);
    pens.squareHalfWidth = pens.squareHalfHeight = 2;
    {
        QPainter painter(&image);
        DrawTrace(painter, plot, primitives, pens);
    }
    // Plot coordinates become image pixels as left + x and bottom - y, so the highlighted point
    // (2, 3) is at (12, 21) and the square's centre (15, 10) at (25, 14).
    EXPECT_EQ(image.pixelColor(10, 24 - 4), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(12, 24 - 3), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(25, 24 - 10), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(29, 24), QColor(Qt::red));
    // The long line runs past both sides of the plot; the pixels next to its edges must stay
    // white.
    EXPECT_EQ(image.pixelColor(9, 24), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(30, 24), QColor(Qt::white));
}

// Compares DrawTrace with plain drawLine calls under the same clip, pixel by pixel over the whole
// image. The random ranges reach past all four sides of the plot, so bars cut short or left out
// are covered too.
TEST(TraceDecimatorTest, BarsWrittenIntoTheImageEqualThePaintersLines) {
    qttest::EnsureQtApplication();
    const QRect plot(QPoint(10, 5), QPoint(69, 44));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(-5, 65);
    std::uniform_int_distribution<int> y(-10, 50);
    std::vector<TracePrimitive> primitives;
    for (int i = 0; i < 300; ++i) {
        const int at = x(random);
        // Every seventh bar takes the highlight pen, which is two pixels wide below, so both pens
        // mix in one list and the order of painting matters.
        primitives.push_back(Line(at, y(random), at, y(random), i % 7 == 0));
    }
    primitives.push_back(Line(20, 3, 20, 3));              // a point
    primitives.push_back(Line(30, -1000000, 30, 1000000)); // held far off
    primitives.push_back(Line(0, 0, 59, 39));              // a slanted join
    struct Case {
        Qt::PenCapStyle cap;
        int width;
        bool cosmetic;
        QPoint shift;
    };
    // Caps change which end pixels are filled, and the shift checks that bars follow the painter's
    // translation.
    const Case cases[] = {{Qt::SquareCap, 1, true, {0, 0}},
                          {Qt::FlatCap, 1, true, {3, -2}},
                          {Qt::SquareCap, 1, false, {0, 0}},
                          {Qt::SquareCap, 2, true, {0, 0}}}; // wide: the painter's own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        TracePens pens;
        pens.pen = QPen(QColor(200, 30, 40), c.width, Qt::SolidLine, c.cap);
        pens.pen.setCosmetic(c.cosmetic);
        pens.highlightPen = QPen(Qt::black, 2, Qt::SolidLine, c.cap);
        pens.highlightPen.setCosmetic(true);
        QImage got(80, 50, QImage::Format_RGB32);
        QImage want = got;
        // A new image has undefined pixels, so both are filled before anything is compared.
        got.fill(Qt::white);
        want.fill(Qt::white);
        {
            // The scope ends the painter before the image is compared.
            QPainter painter(&got);
            painter.translate(c.shift);
            DrawTrace(painter, plot, primitives, pens);
        }
        {
            QPainter painter(&want);
            painter.translate(c.shift);
            // The clip is set after the translation, so it moves with the plot.
            painter.setClipRect(plot);
            for (const TracePrimitive& p : primitives) {
                painter.setPen(p.highlight ? pens.highlightPen : pens.pen);
                painter.drawLine(plot.left() + p.x0, plot.bottom() - p.y0, plot.left() + p.x1,
                                 plot.bottom() - p.y1);
            }
        }
        EXPECT_EQ(got, want);
    }
}

} // namespace
