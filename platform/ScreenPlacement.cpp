#include "platform/ScreenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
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

void KeepOnScreen(QWidget& window) {
    QScreen* screen = window.isVisible() ? window.screen() : nullptr;
    if (!screen)
        return;
    const QRect frame = window.frameGeometry();
    const QPoint kept = KeptInside(frame, screen->availableGeometry());
    if (kept != frame.topLeft())
        window.move(kept);
}

bool IsFramed(const QWidget& window) {
    return window.isVisible() && window.frameGeometry() != window.geometry();
}

namespace {

// Looks for the frame on each of the window's events and every few
// milliseconds, for a bounded time once the window shows.
class FrameWatch final : public QObject {
public:
    FrameWatch(QWidget& window, const char* name, std::function<void(QWidget&)> act)
        : QObject(&window), m_window(&window), m_act(std::move(act)) {
        setObjectName(QString::fromLatin1(name));
        window.installEventFilter(this);
        m_timer.setInterval(kPollMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Check(); });
        m_timer.start();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)
            Check();
        return false;
    }

public:
    // Looks no more; goes once control is back in the event loop.
    void Stop() {
        m_done = true;
        m_timer.stop();
        if (m_window)
            m_window->removeEventFilter(this);
        setParent(nullptr);
        deleteLater();
    }

private:
    static constexpr int kPollMs = 20;
    static constexpr int kShownPolls = 250; // 5 s after the window shows

    void Check() {
        if (m_done || !m_window || !m_window->isVisible())
            return;
        const bool framed = IsFramed(*m_window);
        if (!framed && ++m_shownPolls < kShownPolls)
            return;
        QWidget& window = *m_window;
        const std::function<void(QWidget&)> act = std::move(m_act);
        Stop();
        if (framed && act)
            act(window);
    }

    QPointer<QWidget> m_window;
    std::function<void(QWidget&)> m_act;
    QTimer m_timer;
    int m_shownPolls = 0;
    bool m_done = false;
};

} // namespace

void WhenFramed(QWidget& window, const char* name, std::function<void(QWidget&)> act) {
    for (auto* earlier :
         window.findChildren<FrameWatch*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) {
        earlier->Stop();
    }
    if (IsFramed(window)) {
        act(window);
        return;
    }
    new FrameWatch(window, name, std::move(act));
}

void MoveKeptOnScreen(QWidget& window, QPoint topLeft, const QWidget* caller) {
    const QWidget& on = caller ? *caller : window;
    QScreen* screen = QGuiApplication::screenAt(on.frameGeometry().center());
    if (!screen)
        screen = on.screen();
    const QRect frame(topLeft, window.frameGeometry().size());
    const QRect available = screen ? screen->availableGeometry() : QRect();
    window.move(KeptInside(frame, available));
    // Until the window manager has framed the window its frame is not
    // known: kept inside by its bare size, it still reaches past the edge
    // by the frame's sides. Once framed, the same place is kept inside again
    // with the frame the window manager drew.
    if (!IsFramed(window) && available.isValid())
        WhenFramed(window, "vardexFramedPlacement", [topLeft, available](QWidget& framed) {
            const QRect drawn = framed.frameGeometry();
            const QPoint kept = KeptInside(QRect(topLeft, drawn.size()), available);
            if (kept != drawn.topLeft())
                framed.move(kept);
        });
}
