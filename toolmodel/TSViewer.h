#pragma once

#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

#include "toolmodel/ToolCatalogue.h"

class QPainter;

// The sketch of the tool string being composed: one shape per module, top
// first, one pixel per centimetre, names on the left, the distance of each
// module's lower end above the string's lower end on the right and the
// serial numbers under the names. It keeps no copy of the string: every
// paint reads the manager's structure list.
class CTSViewer {
public:
    // Paints the white framed area and the modules into client.
    void OnPaint(QPainter& painter, const QRect& client);
    void DrawModules(QPainter& painter, const QRect& client);

    static void DrawCone(QPainter& painter, const QRect& module, int centre);
    static void DrawDiamond(QPainter& painter, int centre, int top, int height);
    static void DrawHeadBlock(QPainter& painter, const QRect& module, int centre);
    static void DrawBowSpring(QPainter& painter, const QRect& module);
    static void DrawSpring(QPainter& painter, const QRect& module);
    static void DrawFskGyro(QPainter& painter, const QRect& module);
    static void DrawGyro(QPainter& painter, const QRect& module);

    // Pixels the string overflows the drawing area by (last paint).
    int m_scrollRange = 0;
    int m_scrollOffset = 0;
    const std::vector<ToolStructNode>* m_structHeadRef = nullptr;
};

// The sketch's control in the manager's window.
class CTSViewerWidget : public QWidget {
public:
    CTSViewerWidget(CTSViewer& viewer, QWidget* parent);

    // The wheel scrolls the sketch through its owner (delta as Qt gives it).
    std::function<void(int delta)> m_onWheel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CTSViewer& m_viewer;
};
