#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// A window placed by an offset from the window that opened it (a picker set
// beside the table it edits, a dialog set against the main window's corner)
// lands partly off the screen when its caller sits near an edge. These keep
// such a window where it was wanted when it fits and otherwise move it back
// just far enough to show it whole.

// The top-left for a frame of `frame`'s size, wanted at `frame`'s top-left,
// that keeps the whole frame inside `available`; a frame larger than
// `available` keeps its top-left corner (its title bar) on the screen.
QPoint KeptInside(const QRect& frame, const QRect& available);

// Moves the top-level `window` so that its frame's top-left is `topLeft`,
// kept inside the available geometry of the screen `caller` is on (the
// window's own screen when there is no caller).
void MoveKeptOnScreen(QWidget& window, QPoint topLeft, const QWidget* caller);
