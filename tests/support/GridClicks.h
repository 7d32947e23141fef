#pragma once

#include "platform/Grid.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTableView>

#include <utility>

// Mouse presses on the cells of a grid control, as the operator makes them.
namespace gridclicks {

// The grid's frozen header rows are a view of their own.
inline QTableView* HeaderView(CMSFlexGrid* grid) {
    for (QTableView* view : grid->findChildren<QTableView*>())
        if (view != grid)
            return view;
    return nullptr;
}

// The viewport that shows a cell and the cell's centre in it.
inline std::pair<QWidget*, QPoint> CellPoint(CMSFlexGrid* grid, int row, int col) {
    QWidget* viewport = row < grid->GetFixedRows() ? HeaderView(grid)->viewport() : grid->viewport();
    return {viewport, viewport->mapFrom(grid, grid->CellRectPixels(row, col).center())};
}

inline void Send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button,
                 Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

inline void ClickCell(CMSFlexGrid* grid, int row, int col, Qt::MouseButton button = Qt::LeftButton) {
    const auto [viewport, at] = CellPoint(grid, row, col);
    Send(viewport, QEvent::MouseButtonPress, at, button, button);
    Send(viewport, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

inline void DoubleClickCell(CMSFlexGrid* grid, int row, int col) {
    ClickCell(grid, row, col);
    const auto [viewport, at] = CellPoint(grid, row, col);
    Send(viewport, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

} // namespace gridclicks
