/*
 * Paints the motion indicator's lamps at run time and hands them out by id. A request looks in a
 * cache local to the function first; on a miss the id chooses a colour, DrawLamp paints the disc,
 * and the picture is stored for the next request. QPixmap needs a running QGuiApplication and
 * belongs to the GUI thread, and so does the unlocked cache.
 */
#include "res/MotionIcons.h"

#include <QPainter>
#include <QRadialGradient>

#include <map>

namespace {

// A lamp: a shaded disc in the colour, with a dark rim and a highlight.
QPixmap DrawLamp(const QColor& colour) {
    QPixmap pixmap(kMotionIconSize, kMotionIconSize);
    // A new pixmap has undefined contents, so without this fill the corners outside the disc could
    // show garbage.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre lies up and to the left of the disc's centre at (16, 16), so the lamp
    // looks lit from there. These coordinates are fixed and do not follow kMotionIconSize.
    QRadialGradient shade(QPointF(12, 11), 18);
    shade.setColorAt(0.0, colour.lighter(170));
    shade.setColorAt(0.6, colour);
    shade.setColorAt(1.0, colour.darker(160));
    p.setBrush(shade);
    p.setPen(QPen(colour.darker(250), 1.5));
    // The inset of 2 pixels leaves room for the 1.5 pixel rim, half of which falls outside the
    // rectangle.
    p.drawEllipse(QRectF(2, 2, kMotionIconSize - 4, kMotionIconSize - 4));
    // Without this the highlight would get the dark rim too.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QRectF(9, 7, 8, 5));
    return pixmap;
}

} // namespace

QPixmap MotionIconPixmap(int resourceId) {
    // QPixmap shares its data implicitly, so returning a copy from the cache does not copy the
    // pixels.
    static std::map<int, QPixmap> drawn;
    auto it = drawn.find(resourceId);
    if (it != drawn.end())
        return it->second;
    QPixmap pixmap;
    switch (resourceId) {
    case 273:
        pixmap = DrawLamp(QColor(0, 170, 0));
        break;
    case 274:
        pixmap = DrawLamp(QColor(150, 150, 150));
        break;
    case 275:
        pixmap = DrawLamp(QColor(215, 0, 0));
        break;
    default:
        // Returns before the store below, so unknown ids do not fill the cache with empty
        // pictures.
        return {};
    }
    drawn.emplace(resourceId, pixmap);
    return pixmap;
}
