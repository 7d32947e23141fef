#pragma once
// The enabled, shown and caption state of a dialog's controls, kept apart
// from the window so that the dialog logic runs, and is tested, without
// one. A control never set is enabled, shown and without caption.
#include <map>
#include <string>

class ControlStates {
public:
    bool IsEnabled(int control) const {
        auto it = m_states.find(control);
        return it == m_states.end() || it->second.enabled;
    }
    bool IsShown(int control) const {
        auto it = m_states.find(control);
        return it == m_states.end() || it->second.shown;
    }
    std::string Caption(int control) const {
        auto it = m_states.find(control);
        return it == m_states.end() ? std::string() : it->second.caption;
    }
    void Enable(int control, bool enabled) { m_states[control].enabled = enabled; }
    void Show(int control, bool shown) { m_states[control].shown = shown; }
    void SetCaption(int control, const std::string& caption) { m_states[control].caption = caption; }

private:
    struct State {
        bool enabled = true;
        bool shown = true;
        std::string caption;
    };
    std::map<int, State> m_states;
};
