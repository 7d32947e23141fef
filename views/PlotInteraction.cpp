/*
 * Applies zoom boxes, drags, wheel notches and arrow keys to a time window and the value range of
 * each channel. The functions change the window and ranges passed in and keep nothing between
 * calls. Pixel rows grow downwards, so scaleMax belongs to the plot's top and scaleMin to its
 * bottom. Old widths and ranges are read before either end is overwritten, an order that any
 * change here must keep.
 */
#include "views/PlotInteraction.h"

#include <algorithm>
#include <cstdlib>

namespace plotinteraction {

namespace {

int Clamped(int channels) {
    // The result bounds each channel loop: a negative count runs none, and a larger one cannot
    // index past kMaxChannels. Data arrays passed by the caller must hold at least this many
    // entries.
    return std::clamp(channels, 0, PlotState::kMaxChannels);
}

} // namespace

float TimeAtX(const TimeWindow& window, const QRect& plot, int x) {
    const int width = plot.right() - plot.left();
    // Without width there is nothing to divide by. Columns outside the plot are not held back:
    // they give times beyond the window.
    if (width <= 0)
        return window.start;
    return window.start +
           static_cast<float>(x - plot.left()) / static_cast<float>(width) * (window.end - window.start);
}

QRect BoxBetween(const QPoint& anchor, const QPoint& pointer) {
    // QRect counts both corner points as inside, so right() minus left() is exactly the distance
    // dragged, in whichever direction.
    return QRect(QPoint(std::min(anchor.x(), pointer.x()), std::min(anchor.y(), pointer.y())),
                 QPoint(std::max(anchor.x(), pointer.x()), std::max(anchor.y(), pointer.y())));
}

bool IsZoomBox(const QRect& box) {
    // One long side is enough: 11 by 0 pixels is a zoom box, 10 by 10 is not.
    return box.right() - box.left() > kMinBoxPixels || box.bottom() - box.top() > kMinBoxPixels;
}

bool ApplyZoomBox(PlotRanges& state, TimeWindow& window, int channels, const QRect& plot, QRect box) {
    const int width = plot.right() - plot.left();
    const int height = plot.bottom() - plot.top();
    if (width <= 0 || height <= 0)
        return false;
    // Tested before the clipping, which would turn a box wholly outside into one with its corners
    // reversed, and before anything is changed.
    if (box.right() < plot.left() || box.left() > plot.right() || box.bottom() < plot.top() ||
        box.top() > plot.bottom())
        return false;
    box = QRect(QPoint(std::max(box.left(), plot.left()), std::max(box.top(), plot.top())),
                QPoint(std::min(box.right(), plot.right()), std::min(box.bottom(), plot.bottom())));

    // Both new ends are fractions of the old window, so its start and span are saved first. With 0
    // to 100 over 400 pixels, a box from pixel 100 to 300 gives 25 to 75.
    const float start = window.start;
    const float span = window.end - start;
    window.start = start + span * static_cast<float>(box.left() - plot.left()) / static_cast<float>(width);
    window.end = start + span * static_cast<float>(box.right() - plot.left()) / static_cast<float>(width);
    if (window.end - window.start < kMinWindow)
        window.end = window.start + kMinWindow;

    for (int c = 0; c < Clamped(channels); ++c) {
        // Measured down from the old maximum: for 0 to 10 over 200 pixels, a box from row 50 to
        // 100 gives 5 to 7.5.
        const float max = state.scaleMax[c];
        const float range = max - state.scaleMin[c];
        state.scaleMin[c] =
            max - range * static_cast<float>(box.bottom() - plot.top()) / static_cast<float>(height);
        state.scaleMax[c] =
            max - range * static_cast<float>(box.top() - plot.top()) / static_cast<float>(height);
        if (state.scaleMax[c] - state.scaleMin[c] < kMinRange)
            state.scaleMax[c] = state.scaleMin[c] + kMinRange;
    }
    return true;
}

void Pan(PlotRanges& state, TimeWindow& window, int channels, const QRect& plot, int dx, int dy) {
    const int width = plot.right() - plot.left();
    const int height = plot.bottom() - plot.top();
    if (width > 0) {
        // Dragging right shows earlier times, hence the subtraction: 40 of 400 pixels over a 20
        // second window is 2 seconds.
        const float dt = static_cast<float>(dx) / static_cast<float>(width) * (window.end - window.start);
        window.start -= dt;
        window.end -= dt;
    }
    if (height > 0) {
        for (int c = 0; c < Clamped(channels); ++c) {
            // A positive dy is a drag downwards; raising both limits makes the curves sink with
            // the pointer.
            const float dv =
                static_cast<float>(dy) / static_cast<float>(height) * (state.scaleMax[c] - state.scaleMin[c]);
            state.scaleMin[c] += dv;
            state.scaleMax[c] += dv;
        }
    }
}

void ShiftTime(TimeWindow& window, int notches, float first, float last) {
    const float width = window.end - window.start;
    const float offset = static_cast<float>(notches) * width * 0.1f;
    // The shifted window would start after the last data, so it is set to start right there. With
    // data to 12, a window 11 to 21 and two notches, it becomes 12 to 22, not 13 to 23.
    if (last < window.start + offset) {
        window.start = last;
        window.end = last + width;
    } else if (first > window.end + offset) {
        window.end = first;
        window.start = first - width;
    } else {
        window.start += offset;
        window.end += offset;
    }
}

void ShiftChannels(PlotRanges& state, int channels, int notches, const float* dataMin, const float* dataMax) {
    for (int c = 0; c < Clamped(channels); ++c) {
        const float range = state.scaleMax[c] - state.scaleMin[c];
        const float shift = static_cast<float>(notches) * range * 0.1f;
        // The same stop as in ShiftTime, for each channel by itself, so one channel can be held
        // while others still move.
        if (dataMax[c] < state.scaleMin[c] + shift) {
            state.scaleMin[c] = dataMax[c];
            state.scaleMax[c] = dataMax[c] + range;
        } else if (dataMin[c] > state.scaleMax[c] + shift) {
            state.scaleMax[c] = dataMin[c];
            state.scaleMin[c] = dataMin[c] - range;
        } else {
            state.scaleMin[c] += shift;
            state.scaleMax[c] += shift;
        }
    }
}

void Zoom(PlotRanges& state, TimeWindow& window, int channels, const QRect& plot, int notches,
          float pointerTime, int y, float first, float last, const float* dataMin, const float* dataMax) {
    const int height = plot.bottom() - plot.top();
    const float dataSpan = last - first;
    const float sign = notches > 0 ? 1.0f : -1.0f;
    // The value under the pointer of each channel stays where it is.
    float pointerValue[PlotState::kMaxChannels] = {};
    // Taken once, before the ranges change; without height the lower limit serves as the fixed
    // point.
    for (int c = 0; c < Clamped(channels); ++c) {
        const float range = state.scaleMax[c] - state.scaleMin[c];
        pointerValue[c] = height > 0 ? state.scaleMax[c] - range * static_cast<float>(y - plot.top()) /
                                                               static_cast<float>(height)
                                     : state.scaleMin[c];
    }
    // The width is read anew for each notch, so notches compound: three inwards leave 0.729 of it.
    for (int n = 0; n < std::abs(notches); ++n) {
        const float width = window.end - window.start;
        float f = 0.1f;
        // Near a limit, f is chosen to land on it exactly. Outwards with a data span of 100, a
        // width of 950 would become 1045, so f is 0.0526 and the width 1000.
        if (sign > 0 && width * 0.9f < kMinWindow)
            f = 1.0f - kMinWindow / width;
        else if (sign < 0 && width * 1.1f > 10.0f * dataSpan)
            f = 10.0f * dataSpan / width - 1.0f;
        // At a limit already: no further.
        f = std::max(f, 0.0f);
        // Each end moves by the fraction f of its distance to the pointer, which keeps its
        // relative place: 0 to 100 about 25 becomes 2.5 to 92.5, with 25 still a quarter of the
        // way in.
        window.start += sign * (pointerTime - window.start) * f;
        window.end -= sign * (window.end - pointerTime) * f;

        for (int c = 0; c < Clamped(channels); ++c) {
            const float range = state.scaleMax[c] - state.scaleMin[c];
            // The midpoint lets nearly flat data zoom out: values from 49 to 51 give 50 rather
            // than 2, so the range may grow to 500.
            const float s = std::max(dataMax[c] - dataMin[c], (dataMax[c] + dataMin[c]) / 2.0f);
            float g = 0.1f;
            if (sign > 0 && range * 0.9f < kMinRange)
                g = 1.0f - kMinRange / range;
            else if (sign < 0 && range * 1.1f > 10.0f * s)
                g = 10.0f * s / range - 1.0f;
            g = std::max(g, 0.0f);
            state.scaleMin[c] += sign * (pointerValue[c] - state.scaleMin[c]) * g;
            state.scaleMax[c] -= sign * (state.scaleMax[c] - pointerValue[c]) * g;
        }
    }
}

void Step(PlotRanges& state, TimeWindow& window, int channels, Arrow arrow) {
    if (arrow == Arrow::Left || arrow == Arrow::Right) {
        // Unlike ShiftTime and ShiftChannels, these steps do not stop at the data.
        const float quarter = (window.end - window.start) / 4.0f * (arrow == Arrow::Left ? -1.0f : 1.0f);
        window.start += quarter;
        window.end += quarter;
        return;
    }
    for (int c = 0; c < Clamped(channels); ++c) {
        // Up raises both limits, so the curves move down on the screen.
        const float quarter =
            (state.scaleMax[c] - state.scaleMin[c]) / 4.0f * (arrow == Arrow::Down ? -1.0f : 1.0f);
        state.scaleMin[c] += quarter;
        state.scaleMax[c] += quarter;
    }
}

} // namespace plotinteraction
