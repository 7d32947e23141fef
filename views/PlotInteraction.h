#pragma once

#include "datafiles/PlotState.h"

#include <QRect>

// What the mouse and the keys do to the shown time window and a plot's value
// ranges, worked out on a window and a plot state apart from the panes. The
// plot area is the one the painter kept (right and bottom as the layout
// gives them); channel counts are held to the state's arrays.
namespace plotinteraction {

// The narrowest time window and value range a zoom leaves.
constexpr float kMinWindow = 0.001f;
constexpr float kMinRange = 0.0001f;
// A zoom box this many pixels or less across and high is a click.
constexpr int kMinBoxPixels = 10;

// The time under a pixel column of the plot.
float TimeAtX(const TimeWindow& window, const QRect& plot, int x);

// The box between the press and the pointer, corners in order.
QRect BoxBetween(const QPoint& anchor, const QPoint& pointer);
bool IsZoomBox(const QRect& box);

// The window and every channel's range become what the box shows; false,
// nothing changed, for a box wholly beside, above or below the plot. A box
// reaching past the plot is clipped to it.
bool ApplyZoomBox(PlotRanges& state, TimeWindow& window, int channels, const QRect& plot, QRect box);

// A drag by (dx, dy) pixels: the curves follow the pointer.
void Pan(PlotRanges& state, TimeWindow& window, int channels, const QRect& plot, int dx, int dy);

// Ctrl+wheel: the window moves a tenth of its width a notch, never wholly
// past the data [first, last].
void ShiftTime(TimeWindow& window, int notches, float first, float last);

// The wheel alone: every range moves a tenth of its size a notch, never
// wholly past its channel's data.
void ShiftChannels(PlotRanges& state, int channels, int notches, const float* dataMin, const float* dataMax);

// Shift+wheel: zoom about the pointer (time pointerTime, height y), a tenth
// a notch, in to kMinWindow and kMinRange and out to ten times the data.
// Notches are taken one at a time, so a fast wheel can neither collapse
// nor turn round the window.
void Zoom(PlotRanges& state, TimeWindow& window, int channels, const QRect& plot, int notches,
          float pointerTime, int y, float first, float last, const float* dataMin, const float* dataMax);

enum class Arrow { Up, Down, Left, Right };
// The arrow keys move the ranges or the window by a quarter.
void Step(PlotRanges& state, TimeWindow& window, int channels, Arrow arrow);

// Wheel angles in eighths of a degree, added up to whole notches of 120.
class WheelNotches {
public:
    int Add(int angleDelta) {
        m_angle += angleDelta;
        const int notches = m_angle / 120;
        m_angle -= notches * 120;
        return notches;
    }

private:
    int m_angle = 0;
};

} // namespace plotinteraction
