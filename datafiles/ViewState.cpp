#include "datafiles/ViewState.h"

#include <algorithm>

ViewSubscription::ViewSubscription(ViewState& state, ViewStateObserver* observer)
    : Subscription(state.m_observers, observer) {}

ViewState::ViewState(LogDocument& logs, const DisplayUnits& units) : m_logs(logs), m_units(units) {}

void ViewState::Tell(ViewChange what) {
    m_observers.TellEach([what](ViewStateObserver& observer) { observer.ViewChanged(what); });
}

void ViewState::Store(float start, float end, bool steps) {
    m_window = {start, end};
    if (steps)
        ChooseSteps();
}

void ViewState::ChooseSteps() {
    for (PlotState* axis : {&m_logs.m_timeAxis, &m_logs.m_depthAxis})
        ChooseAxisSteps(*axis, m_window, m_units);
}

TimeWindow ViewState::FullWindow() const {
    TimeWindow window;
    bool any = false;
    const auto cover = [&](float from, float to) {
        window.start = any ? std::min(window.start, from) : from;
        window.end = any ? std::max(window.end, to) : to;
        any = true;
    };
    const LogDocument::TimeLog& time = m_logs.Time();
    if (time.loaded)
        cover(time.fullStart + time.record.timeOffset, time.fullEnd + time.record.timeOffset);
    const DataFileRecord& depth = m_logs.DepthRecord();
    if (m_logs.Depth().loaded && depth.loaded)
        cover(depth.firstTime + depth.timeOffset, depth.lastTime + depth.timeOffset);
    return window;
}

void ViewState::ShowWindow(float start, float end, bool steps) {
    Store(start, end, steps);
    m_zoomed = true;
    Tell(ViewChange::Window);
}

void ViewState::StoreFullView() {
    const TimeWindow full = FullWindow();
    Store(full.start, full.end, true);
    m_zoomed = false;
}

void ViewState::ShowFullView() {
    StoreFullView();
    Tell(ViewChange::FullView);
}

void ViewState::SetCursor(double time, int source) {
    m_cursorTime = time;
    m_cursorSource = source;
    Tell(ViewChange::Cursor);
}

void ViewState::HighlightStation(float start, float end) {
    m_highlight = {true, start, end};
    Tell(ViewChange::Highlight);
}

void ViewState::ClearHighlight() {
    m_highlight.on = false;
    Tell(ViewChange::Highlight);
}

void ViewState::LogsChanged(LogChange what) {
    switch (what.kind) {
    case LogChange::TimeRows:
    case LogChange::DepthRows: {
        // Whatever is loaded now shows whole; what went leaves the window
        // as it was.
        const bool loaded = what.kind == LogChange::TimeRows ? m_logs.Time().loaded : m_logs.Depth().loaded;
        if (!loaded)
            return;
        StoreFullView();
        Tell(ViewChange::Window);
        return;
    }
    case LogChange::Synchronisation:
        // The window stays; the full view moved away from it.
        m_zoomed = true;
        return;
    default:
        return;
    }
}
