#pragma once

#include <QPoint>
#include <QSize>

#include <vector>

class QWidget;

// Layouts given in dialog units were drawn for a narrower font than today's
// desktop fonts, so a label, check box, radio button, push button or group
// title placed by them can be narrower than its own text. FitControlsToTexts
// widens each such control of `window` (placed by position, not by a layout)
// to the right until its text shows whole. Where a widened control would run
// into a control to its right or out of the box around it, the whole window
// is stretched at the control's right edge: every control right of that line
// moves right by the same amount, the boxes and the window that span the
// line grow with it, so rows and columns stay lined up and nothing comes to
// overlap. Heights, order and everything left of the line stay as they were.
// A window of fixed size keeps a fixed size, the new one. Each control
// remembers where it was designed: fitting again starts from there (a
// control moved by other code since keeps its new place as its design).
void FitControlsToTexts(QWidget& window);

// The width a window needs to show its title whole in a title bar drawn by
// the desktop (the bar's icon and buttons estimated from the font); 0 for a
// window without a title.
int TitleWidthNeeded(const QWidget& window);

// Keeps a window at least TitleWidthNeeded wide: a window with a layout gets
// that as its minimum width, one of placed controls is widened at its right.
// Every fit does this; a window whose title changes while it is open calls
// it again.
void KeepTitleWhole(QWidget& window);

// The width a control needs to show its text whole in its own font and
// style; 0 for a control that shows no text of its own.
int TextWidthNeeded(const QWidget& control);

// Where a window's code places its controls itself (a mode of the window
// that moves its buttons, say), it does so through PlaceControls rather than
// by setting geometry over the fit. Each place gives a control's new
// position and, where a size component is not negative, its new size; the
// window gets `windowSize` when that is valid. These become the window's
// design, which is then fitted as FitControlsToTexts fits a window as built:
// a placed control keeps the width its text needs and pushes the controls
// right of it along, and controls the placement put in one another's way
// (that were clear of each other as built) are parted again, the one that
// lay right of or below the other moving on with every control beyond it.
// The window grows as far as that needs. Placing again, or fitting again,
// starts from the design, not from the last fit.
struct ControlPlace {
    QWidget* control = nullptr;
    QPoint at;
    QSize size{-1, -1};
};
void PlaceControls(QWidget& window, const std::vector<ControlPlace>& places, QSize windowSize = {});
