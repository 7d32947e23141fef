#pragma once

#include <functional>
#include <string>

// What a tool read tells the progress window while it works; any member may
// be left empty. The window belongs to the caller: the read only says when to
// relabel it, restart its bar, step it and close it.
struct ConnectionProgress {
    std::function<void(const std::string& label)> setLabel;
    // A new bar range; the position goes back to its start.
    std::function<void(int low, int high)> setRange;
    std::function<void()> step;
    std::function<void()> close;

    void Label(const std::string& text) const {
        if (setLabel)
            setLabel(text);
    }
    void Range(int low, int high) const {
        if (setRange)
            setRange(low, high);
    }
    void Step() const {
        if (step)
            step();
    }
    void Close() const {
        if (close)
            close();
    }
};
