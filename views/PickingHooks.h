#pragma once

#include <functional>

struct DataFileRecord;

// What the plot views ask of the data collection and of the survey dialogs'
// time selectors while the operator picks points on a plot. The dialogs
// fill these in when they open; an empty hook means nobody is picking.
struct PickingHooks {
    // The data collection dialog is collecting points.
    std::function<bool()> collecting;
    // Its collection mode: 0 picks on the time data, 1 and 3 on the depth data.
    std::function<int()> collectionMode;
    // The armed time selector in time mode takes the time and shows it;
    // false when no selector is armed.
    std::function<bool(float time)> showSelectorValue;
    std::function<void(const DataFileRecord& record)> snapToSample;
    std::function<void(int)> addPickedPoint;
    std::function<void(float time)> showCursorTime;

    bool Collecting() const { return collecting && collecting(); }
};
