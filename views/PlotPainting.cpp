/*
 * Turns sizes into fonts and places text by a reference point. Screen text goes from the
 * application's point size through ScreenTextPixels to PlotFont; paper text goes from a wanted
 * average character width through PlotFontOfWidth to PlotFont. TextBox works out where a text
 * lies, DrawText paints from that box and reports it when given a TextBoxes, and DrawTurnedText
 * calls DrawText under a rotated painter. What is measured and what is drawn therefore agree as
 * long as the painter's font stays the same between the two.
 */
#include "views/PlotPainting.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plotpaint {

namespace {

// Pixel size of a font of height 0: what the device would choose.
constexpr int kDefaultHeight = 13;

} // namespace

QFont PlotFont(int height, int width) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif, QFont::PreferQuality);
    font.setWeight(QFont::Normal);
    // The sign of the height is dropped, so -20 and 20 give the same font.
    const int pixels = height != 0 ? std::abs(height) : kDefaultHeight;
    font.setPixelSize(pixels);
    if (width != 0) {
        // The face's own average width at this height sets the stretch that
        // gives the asked width.
        const double natural = QFontMetricsF(font).averageCharWidth();
        if (natural > 0.0) {
            // A natural width of 8 and a wanted width of 6 give a stretch of 75 percent. The clamp
            // keeps extreme requests inside the range QFont accepts.
            const double stretch = std::round(100.0 * std::abs(width) / natural);
            font.setStretch(static_cast<int>(std::clamp(stretch, 1.0, 4000.0)));
        }
    }
    return font;
}

QFont PlotFontOfWidth(int width, int minimumHeight) {
    constexpr int kProbe = 1000;
    const double natural = QFontMetricsF(PlotFont(kProbe, 0)).averageCharWidth();
    // Measuring at 1000 pixels keeps rounding small: if the average character is 500 wide there, a
    // wanted width of 60 gives 120 pixels. A face that reports no width gets twice the wanted
    // width as its height.
    const double pixels = natural > 0.0 ? kProbe * std::abs(width) / natural : std::abs(width) * 2.0;
    // The floor of 1 matters because PlotFont takes a height of 0 as a request for the default
    // size.
    return PlotFont(std::max({1, minimumHeight, static_cast<int>(std::lround(pixels))}), 0);
}

int ValueScaleRoom(const QFontMetrics& metrics, int gap) {
    // The title's line, the widest usual label and a little air between.
    return metrics.height() * 3 / 2 + gap + metrics.horizontalAdvance(QStringLiteral("-0000.00"));
}

int ScreenTextPixels(double applicationPoints, int textScale, int dotsPerInch) {
    // The minimum applies after scaling: 9 points at 50 percent is 4.5, raised to 8, which at 96
    // dpi is 10.67 and rounds to 11 pixels.
    const double points = std::max(kMinScreenTextPoints, applicationPoints * textScale / 100.0);
    return std::max(1, static_cast<int>(std::lround(points * dotsPerInch / 72.0)));
}

TickText TickTextFor(const QPainter& painter, bool printing, int textScale, int width) {
    // The integer division comes first: a width of 27000 at 100 percent asks for characters 135
    // wide, and a width under 200 asks for 0, leaving the minimum height to decide.
    if (printing)
        return {PlotFontOfWidth(textScale * std::abs(width / 200) / 100, kMinPrintTextHeight), kPrintTextGap};
    return {ScreenTextFont(painter, textScale), kScreenTextGap};
}

QFont ScreenTextFont(const QPainter& painter, int textScale) {
    return ScreenTextFont(painter.device(), textScale);
}

QFont ScreenTextFont(const QPaintDevice* device, int textScale) {
    const QFont application = QApplication::font();
    double points = application.pointSizeF();
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    // Qt reports a point size of -1 for such a font. Using the same dpi as the conversion back
    // means 16 pixels become 12 points at 96 dpi and 16 pixels again.
    if (points <= 0.0) // a font given in pixels
        points = application.pixelSize() * 72.0 / dpi;
    return PlotFont(ScreenTextPixels(points, textScale, dpi), 0);
}

void TextBoxes::AddFrame(const QPainter& painter, const QRectF& frame) {
    frames.push_back(painter.transform().mapRect(frame));
}

QRectF TextBox(const QPainter& painter, int x, int y, const QString& text, HAlign h, VAlign v) {
    const QFontMetricsF metrics(painter.font());
    const double width = metrics.horizontalAdvance(text);
    double left = x;
    if (h == HAlign::Center)
        left -= width / 2.0;
    else if (h == HAlign::Right)
        left -= width;
    // With an ascent of 12 and a descent of 4, Bottom at y = 100 puts the baseline at 96 and the
    // box from 84 to 100; Top puts the box from 100 to 116.
    double baseline = y;
    if (v == VAlign::Top)
        baseline += metrics.ascent();
    else if (v == VAlign::Bottom)
        baseline -= metrics.descent();
    return QRectF(left, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent());
}

void DrawText(QPainter& painter, int x, int y, const QString& text, HAlign h, VAlign v, TextBoxes* boxes,
              TextRole role) {
    const QRectF box = TextBox(painter, x, y, text, h, v);
    if (painter.backgroundMode() == Qt::OpaqueMode)
        painter.fillRect(box, painter.background());
    // QPainter places text by its baseline, so the ascent is added back to the box's top.
    painter.drawText(QPointF(box.left(), box.top() + QFontMetricsF(painter.font()).ascent()), text);
    if (boxes)
        boxes->texts.push_back({role, text, painter.transform().mapRect(box)});
}

void DrawTurnedText(QPainter& painter, int x, int y, const QString& text, int degrees, TextBoxes* boxes,
                    TextRole role) {
    painter.save();
    painter.translate(x, y);
    // QPainter turns clockwise for positive angles, hence the minus. The translation comes first
    // so that the text turns about (x, y).
    painter.rotate(-degrees);
    DrawText(painter, 0, 0, text, HAlign::Center, VAlign::Top, boxes, role);
    painter.restore();
}

} // namespace plotpaint
