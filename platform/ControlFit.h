#pragma once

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
// A window of fixed size keeps a fixed size, the new one.
void FitControlsToTexts(QWidget& window);

// The width a control needs to show its text whole in its own font and
// style; 0 for a control that shows no text of its own.
int TextWidthNeeded(const QWidget& control);
