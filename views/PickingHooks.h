#pragma once

#include <functional>

// What the plot views ask of the data collection and of the survey dialogs'
// time selectors while the operator picks points on a plot. The dialogs
// fill these in when they open; an empty hook means nobody is picking.
// Times are seconds of the time axis, as the pointer shows them.
struct PickingHooks {
    // The data collection dialog is collecting points.
    std::function<bool()> collecting;
    // The pointer moved over a plot while collecting.
    std::function<void(double seconds)> cursorMove;
    // A left click in cursor mode while collecting; the collection snaps
    // the time to a sample of the plot its mode picks from.
    std::function<void(double seconds, bool fromDepthView)> pick;
    // A left click in cursor mode with no collection open: an armed survey
    // time selector takes the time; false when none is armed.
    std::function<bool(float time)> showSelectorValue;
    // The text pane moved its cursor: a survey time selector collecting
    // points takes the cursor time and shows it.
    std::function<void(float time)> textCursorTime;

    bool Collecting() const { return collecting && collecting(); }
};
