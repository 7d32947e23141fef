#pragma once

#include <functional>
#include <string>

// A progress window the link commands drive (the application's progress
// dialog; a recorder in tests).
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    // Creates the window modelessly (or keeps the one there is).
    virtual void Create() = 0;
    virtual void Destroy() = 0;
    virtual bool Exists() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetStep(int step) = 0;
    virtual void StepIt() = 0;
    virtual void SetPos(int position) = 0;
};

// What a tool read tells the progress window while it works; any member may
// be left empty. The window belongs to the caller: the read only says when to
// relabel it, restart its bar, step it and close it.
struct ConnectionProgress {
    std::function<void(const std::string& label)> setLabel;
    // A new bar range; the position goes back to its start.
    std::function<void(int low, int high)> setRange;
    std::function<void()> step;
    std::function<void()> close;

    // The same calls on a progress window, which the first label brings up;
    // the bar moves one at a time. window must outlive the result.
    static ConnectionProgress Over(ProgressWindow& window) {
        ConnectionProgress progress;
        progress.setLabel = [&window](const std::string& text) {
            if (!window.Exists())
                window.Create();
            window.SetText(text);
        };
        progress.setRange = [&window](int low, int high) {
            window.SetRange(low, high);
            window.SetStep(1);
            window.SetPos(low);
        };
        progress.step = [&window] { window.StepIt(); };
        progress.close = [&window] {
            if (window.Exists())
                window.Destroy();
        };
        return progress;
    }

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
