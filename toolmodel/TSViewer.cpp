/*
 * Draws a tool string as a vertical sketch, first node at the top, and shows it in a widget. A
 * paint event goes through OnPaint, which fills the frame, to DrawModules, which walks the node
 * list once, stacking modules downwards at one pixel per unit of length and a tenth of their
 * width, and hands each to a shape routine chosen by its kind. The shape routines rely on the
 * black pen and white brush that DrawModules sets. Scroll range and offset live in the viewer and
 * are brought up to date during painting, so they are current only after a paint.
 */
#include "toolmodel/TSViewer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/Numbers.h"

namespace {

const QColor kTitleColour(150, 0, 200);
const QColor kLengthColour(200, 0, 0);
constexpr uint32_t kVornBAddress = 0xE0;
constexpr uint32_t kVornCAddress = 0xE3;
// Compared with the number ToolStructNode::Kind() returns, so the values can't be renumbered here
// alone.
enum Kind : uint32_t {
    KIND_MODULE = 1,
    KIND_HEAD = 2,
    KIND_BOX = 3,
    KIND_DIAMOND = 4,
    KIND_CONE = 5,
    KIND_BOW_SPRING = 6,
    KIND_SPRING = 7
};

// The module's edges as the drawing rules give them: right and bottom are
// the first pixels outside.
struct Edges {
    int L, T, R, B;
    // QRect::right() and bottom() name the last pixel inside, so the outer edges come from width
    // and height: left 10 and width 18 give R = 28.
    explicit Edges(const QRect& r)
        : L(r.left()), T(r.top()), R(r.left() + r.width()), B(r.top() + r.height()) {}
};

// A frame drawn with the current pen inside (L, T) .. (R - 1, B - 1),
// filled with the current brush.
void Box(QPainter& painter, int L, int T, int R, int B) {
    if (R - L < 1 || B - T < 1)
        return;
    // A one-pixel pen makes drawRect cover one pixel more than the size it is given, hence the
    // minus 1: L = 10, R = 20 paints columns 10 to 19.
    painter.drawRect(L, T, R - L - 1, B - T - 1);
}

// Text with its top-left corner at (x, y) on an opaque white background.
void TextOut(QPainter& painter, int x, int y, const QString& text, const QColor& colour) {
    const QPen pen = painter.pen();
    painter.setPen(colour);
    // drawText wants the baseline, so the ascent turns the top edge into one. The white background
    // appears only while the painter is in opaque mode, which DrawModules sets.
    painter.drawText(x, y + painter.fontMetrics().ascent(), text);
    painter.setPen(pen);
}

// Counter-clockwise arc of the ellipse in (L, T, R, B) from the direction of
// point `from` to that of point `to`.
void Arc(QPainter& painter, int L, int T, int R, int B, QPoint from, QPoint to) {
    const double cx = (L + R) / 2.0, cy = (T + B) / 2.0;
    const auto angle = [&](QPoint p) {
        // Screen y grows downwards, so it is subtracted from the centre to get counter-clockwise
        // angles. The points give directions only and need not lie on the ellipse.
        return std::atan2(cy - p.y(), p.x() - cx) * 180.0 / std::numbers::pi;
    };
    const double start = angle(from);
    double span = angle(to) - start;
    // atan2 jumps from 180 to -180 degrees on the left side: an arc from 135 to -135 gives -270,
    // which becomes the wanted 90. Equal directions give the full ellipse.
    if (span <= 0.0)
        span += 360.0;
    painter.drawArc(QRectF(L, T, R - L, B - T), int(std::lround(start * 16)), int(std::lround(span * 16)));
}

int Trunc(double v) {
    // Converting a double outside the int range is undefined; the bound also leaves room for the
    // small offsets callers add.
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

} // namespace

void CTSViewer::OnPaint(QPainter& painter, const QRect& client) {
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    Box(painter, client.left(), client.top(), client.left() + client.width(), client.top() + client.height());
    DrawModules(painter, client);
}

void CTSViewer::DrawModules(QPainter& painter, const QRect& client) {
    const Edges c(client);
    const int cx = (c.R - c.L) / 2;
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    if (m_structHeadRef == nullptr || m_structHeadRef->empty())
        return;
    const std::vector<ToolStructNode>& nodes = *m_structHeadRef;

    TextOut(painter, 10, 10, QStringLiteral("TOOL STRING SKETCH"), kTitleColour);
    // Keeps scrolled modules off the title and off the frame's bottom row, which lies at c.B - 1.
    painter.setClipRect(QRect(QPoint(c.L, c.T + 50), QPoint(c.R - 1, c.B - 2)));

    float total = 0.0f;
    // Diamonds take no room of their own; they are laid over the node that follows.
    for (const ToolStructNode& node : nodes)
        if (node.Kind() != KIND_DIAMOND)
            total += node.length;
    // At full scroll the string ends 20 pixels above the bottom edge: with c.B = 600 and a total
    // of 900 the range is 380, so drawing starts at 60 - 380 = -320 and ends at 580. For a short
    // string the range can be negative, and the offset is then forced to 0.
    m_scrollRange = Trunc(total) - c.B + 80;
    if (m_scrollOffset < 0)
        m_scrollOffset = 0;
    if (total > float(c.B - 60))
        m_scrollOffset = std::min(m_scrollOffset, m_scrollRange);
    else
        m_scrollOffset = 0;

    const int a = painter.fontMetrics().horizontalAdvance(QLatin1Char('A'));
    // 64 bits, because each length may reach the bound in Trunc and their sum would overflow an
    // int.
    int64_t y = 60 - m_scrollOffset;
    const int firstHalf = Trunc(nodes.front().width / 10.0f);
    painter.drawLine(cx + firstHalf + 5, int(y), cx + firstHalf + 15, int(y));
    TextOut(painter, cx + firstHalf + 15, int(y) - a,
            QString::fromStdString(numbers::Format("%0.1f", double(total))), kLengthColour);

    // Each joint is labelled with the length still below it: modules of 100 and 50 give 150.0 at
    // the top, then 50.0 and 0.0.
    float remaining = total;
    for (size_t k = 0; k < nodes.size(); ++k) {
        const ToolStructNode& node = nodes[k];
        // Nothing further down can show.
        if (y > c.B)
            break;
        const uint32_t kind = node.Kind();
        const int hw = Trunc(node.width / 10.0f);
        if (kind == KIND_DIAMOND) {
            const int n = Trunc(node.length);
            int64_t t = y;
            // Centres the diamond on the next node: height 20 before a length of 100 starts 40
            // below y. As the last node it starts at y itself. y stays put, and a following module
            // drawn as a filled box covers the part of the diamond it overlaps.
            if (k + 1 < nodes.size())
                t += Trunc((nodes[k + 1].length - float(n)) * 0.5f);
            if (t > -2 * int64_t(n) - 1000)
                DrawDiamond(painter, cx, int(t), n);
            continue;
        }
        const int64_t top = y;
        const int64_t bottom = y + Trunc(node.length);
        // Position and remaining length must advance before the skip below, or every later module
        // and label would be off.
        y = bottom;
        remaining -= node.length;
        // Modules wholly above the area are only counted.
        if (bottom < -1000)
            continue;
        const QRect module(cx - hw, int(top), 2 * hw, int(bottom - top));
        const int right = cx + hw;
        painter.drawLine(right + 5, int(bottom), right + 15, int(bottom));
        TextOut(painter, right + 15, int(bottom) - a,
                QString::fromStdString(numbers::Format("%0.1f", double(remaining))), kLengthColour);
        TextOut(painter, 5, int(top) - a, QString::fromStdString(node.name), kLengthColour);
        // Serial number 0 means none is shown. The font is put back afterwards because the other
        // labels are placed with a, measured in that font.
        if (node.Serial() != 0) {
            const QFont previous = painter.font();
            QFont small;
            small.setPixelSize(10);
            small.setStyleHint(QFont::Decorative);
            painter.setFont(small);
            TextOut(painter, 5, int(top) + a,
                    QString::fromStdString(numbers::Format("SN %3.3u", node.Serial())), Qt::black);
            painter.setFont(previous);
        }

        // Only the low byte decides the shape. The two gyro addresses share one drawing unless the
        // name is exactly the FSK one for that address.
        const uint32_t address = node.address & 0xFF;
        switch (kind) {
        case KIND_MODULE:
            if ((address == kVornBAddress && node.name == "VORNB-FSK") ||
                (address == kVornCAddress && node.name == "VORNC-FSK"))
                DrawFskGyro(painter, module);
            else if (address == kVornBAddress || address == kVornCAddress)
                DrawGyro(painter, module);
            else
                Box(painter, module.left(), int(top), right, int(bottom));
            break;
        case KIND_HEAD:
            DrawHeadBlock(painter, module, cx);
            break;
        case KIND_BOX:
            Box(painter, module.left(), int(top), right, int(bottom));
            break;
        case KIND_CONE:
            DrawCone(painter, module, cx);
            break;
        case KIND_BOW_SPRING:
            DrawBowSpring(painter, module);
            break;
        case KIND_SPRING:
            DrawSpring(painter, module);
            break;
        default:
            break;
        }
    }
    painter.setClipping(false);
}

void CTSViewer::DrawCone(QPainter& painter, const QRect& module, int centre) {
    const Edges e(module);
    // The point faces down; repeating the first corner closes the outline, which a polyline leaves
    // unfilled.
    const QPoint points[] = {{e.L, e.T}, {centre, e.B}, {e.R - 1, e.T}, {e.L, e.T}};
    painter.drawPolyline(points, 4);
}

void CTSViewer::DrawDiamond(QPainter& painter, int centre, int top, int height) {
    const QPoint points[] = {{centre, top},
                             {centre - 15, top + height / 2},
                             {centre, top + height},
                             {centre + 15, top + height / 2},
                             {centre, top}};
    painter.drawPolyline(points, 5);
}

void CTSViewer::DrawHeadBlock(QPainter& painter, const QRect& module, int centre) {
    const Edges e(module);
    // The top six pixels hold a short stem and two lines sloping to the corners; the box takes the
    // rest.
    painter.drawLine(centre, e.T, centre, e.T + 3);
    painter.drawLine(centre, e.T + 3, e.L, e.T + 6);
    painter.drawLine(centre, e.T + 3, e.R, e.T + 6);
    Box(painter, e.L, e.T + 6, e.R, e.B);
}

void CTSViewer::DrawBowSpring(QPainter& painter, const QRect& module) {
    const Edges e(module);
    const int h = e.B - e.T, w = e.R - e.L;
    // Quarter, half, quarter: height 100 and width 40 give end blocks of 25 and a middle 50 high
    // and 20 wide.
    const int q = h / 4, q3 = 3 * h / 4, v = w / 4;
    Box(painter, e.L, e.T, e.R, e.T + q);
    Box(painter, e.L + v, e.T + q, e.R - v, e.T + q3);
    Box(painter, e.L, e.T + q3, e.R, e.B);
    const int bl = e.L - 3 * w, br = e.R + 3 * w;
    // Both bows are cut from one ellipse seven module widths wide. The second runs from bottom to
    // top, since arcs go counter-clockwise.
    Arc(painter, bl, e.T + q, br, e.T + q3, {e.L + v, e.T + q}, {e.L + v, e.T + q3});
    Arc(painter, bl, e.T + q, br, e.T + q3, {e.R - v, e.T + q3}, {e.R - v, e.T + q});
}

void CTSViewer::DrawSpring(QPainter& painter, const QRect& module) {
    const Edges e(module);
    const int h = e.B - e.T, w = e.R - e.L;
    const int s = h / 6, s5 = 5 * h / 6, v = w / 4;
    Box(painter, e.L, e.T, e.R, e.T + s);
    Box(painter, e.L + v, e.T + s, e.R - v, e.T + s5);
    Box(painter, e.L, e.T + s5, e.R, e.B);
    QPolygon zigzag;
    zigzag << QPoint(e.L, e.T + s);
    for (int k = 0; k < 4; ++k) {
        // Multiplying before dividing keeps rounding from adding up. For h = 120 the points fall
        // at 20, 30, 40 and so on to 100, exactly where the lower block begins.
        zigzag << QPoint(e.R, e.T + (3 * h + 2 * k * h) / 12);
        zigzag << QPoint(e.L, e.T + (4 * h + 2 * k * h) / 12);
    }
    painter.drawPolyline(zigzag);
}

void CTSViewer::DrawFskGyro(QPainter& painter, const QRect& module) {
    const Edges e(module);
    const int h = e.B - e.T, w = e.R - e.L;
    // For h = 100 and w = 40 the upper box ends at 40, the sides flare out by 10 until 42 and run
    // straight to 44, the wide box reaches 94 and the last 6 taper back.
    const int v = w / 4, a = 4 * h / 10, d = a / 16, g = a + 2 * d, half = h / 2;
    Box(painter, e.L, e.T, e.R, e.T + a);
    painter.drawLine(e.R - 1, e.T + a, e.R + v - 1, e.T + a + d);
    painter.drawLine(e.R + v - 1, e.T + a + d, e.R + v - 1, e.T + g);
    painter.drawLine(e.L, e.T + a, e.L - v, e.T + a + d);
    painter.drawLine(e.L - v, e.T + a + d, e.L - v, e.T + g);
    Box(painter, e.L - v, e.T + g, e.R + v, e.T + g + half);
    painter.drawLine(e.R + v - 1, e.T + g + half, e.R - 1, e.B);
    painter.drawLine(e.L - v, e.T + g + half, e.L, e.B);
    painter.drawLine(e.L, e.B, e.R, e.B);
}

void CTSViewer::DrawGyro(QPainter& painter, const QRect& module) {
    const Edges e(module);
    const int h = e.B - e.T, w = e.R - e.L;
    // Six tenths narrow, three tenths wider by an eighth on each side, and the remainder tapers
    // back to the module's width.
    const int u = w / 8, a6 = 6 * h / 10, a3 = 3 * h / 10;
    Box(painter, e.L, e.T, e.R, e.T + a6);
    Box(painter, e.L - u, e.T + a6, e.R + u, e.T + a6 + a3);
    painter.drawLine(e.R + u - 1, e.T + a6 + a3, e.R - 1, e.B);
    painter.drawLine(e.L - u, e.T + a6 + a3, e.L, e.B);
    painter.drawLine(e.L, e.B, e.R, e.B);
}

CTSViewerWidget::CTSViewerWidget(CTSViewer& viewer, QWidget* parent) : QWidget(parent), m_viewer(viewer) {
    setFocusPolicy(Qt::ClickFocus);
}

void CTSViewerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_viewer.OnPaint(painter, rect());
}

void CTSViewerWidget::mousePressEvent(QMouseEvent* event) {
    setFocus();
    QWidget::mousePressEvent(event);
}

void CTSViewerWidget::wheelEvent(QWheelEvent* event) {
    // The vertical turn is passed on in Qt's eighths of a degree; scrolling itself is left to the
    // callback. The event is accepted even without one, so a parent widget doesn't scroll instead.
    if (m_onWheel)
        m_onWheel(event->angleDelta().y());
    event->accept();
}
