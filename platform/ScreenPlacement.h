#pragma once

#include <QPoint>
#include <QRect>

#include <functional>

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

// Moves a shown top-level window that has grown past the edge of its
// screen's available geometry (its frame included) back just far enough to
// show it whole.
void KeepOnScreen(QWidget& window);

// Whether the window manager has framed `window`: it is shown and its frame
// (sides and title bar) is known.
bool IsFramed(const QWidget& window);

// Runs `act` once the window manager has framed `window` (at once when it is
// framed already). The frame of a window just shown comes a moment later,
// when the window manager has taken it; it is looked for as the window's
// events come and on a short timer, and given up after a few seconds (a
// desktop without a window manager frames nothing). A later call for the
// same `name` replaces an earlier one not yet run.
void WhenFramed(QWidget& window, const char* name, std::function<void(QWidget&)> act);
