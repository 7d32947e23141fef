#include "platform/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint KeptInside(const QRect& frame, const QRect& available) {
    if (!available.isValid())
        return frame.topLeft();
    const auto within = [](int wanted, int size, int low, int high) {
        // The near edge wins where the frame is larger than the room.
        return std::max(low, std::min(wanted, high - size));
    };
    const int right = available.x() + available.width();
    const int bottom = available.y() + available.height();
    return {within(frame.x(), frame.width(), available.x(), right),
            within(frame.y(), frame.height(), available.y(), bottom)};
}

void MoveKeptOnScreen(QWidget& window, QPoint topLeft, const QWidget* caller) {
    const QWidget& on = caller ? *caller : window;
    QScreen* screen = QGuiApplication::screenAt(on.frameGeometry().center());
    if (!screen)
        screen = on.screen();
    const QRect frame(topLeft, window.frameGeometry().size());
    window.move(screen ? KeptInside(frame, screen->availableGeometry()) : topLeft);
}
