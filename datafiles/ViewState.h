#pragma once

#include "datafiles/LogDocument.h"
#include "platform/ObserverList.h"

#include <memory>
#include <vector>

// What a change of the view state was about.
struct ViewChange {
    enum Kind {
        // The shown time window moved (a zoom, a pan, a load, a station
        // zoomed to); the value ranges a plot shows may have moved with it.
        Window,
        // Back to the full view: the window covers the loaded logs and each
        // plot shows its full value ranges again.
        FullView,
        // The cursor time moved.
        Cursor,
        // The highlighted station interval changed or went.
        Highlight,
    };

    ViewChange(Kind k) : kind(k) {} // NOLINT(google-explicit-constructor): a kind is a change
    bool operator==(const ViewChange&) const = default;

    Kind kind;
};

// Told by the view state whenever it changes.
class ViewStateObserver {
public:
    virtual ~ViewStateObserver() = default;
    virtual void ViewChanged(ViewChange what) = 0;
};

class ViewState;

// An observer's place in a view state's list while it lives.
class ViewSubscription : public ObserverList<ViewStateObserver>::Subscription {
public:
    ViewSubscription(ViewState& state, ViewStateObserver* observer);
};

// What the panes show of the loaded logs, shared by all of them and owned
// by none: the time window both plots show, whether it is zoomed from the
// full view, the cursor time the text pane shows its rows at, and the
// station interval the time plot highlights. It lives beside the document
// (the application owns both); the panes and the features read it here and
// change it only through its calls, each of which tells the observers once.
// Times are seconds on the time data's clock (offsets included).
class ViewState : public LogDocumentObserver {
public:
    // units: the display units the tick steps are chosen in (read at each
    // change, so the owner's later units count).
    ViewState(LogDocument& logs, const DisplayUnits& units);
    ViewState(const ViewState&) = delete;
    ViewState& operator=(const ViewState&) = delete;

    // --- The time window ---
    const TimeWindow& Window() const { return m_window; }
    float WindowStart() const { return m_window.start; }
    float WindowEnd() const { return m_window.end; }
    // The window was moved away from the full view (or the full view moved
    // under it): a return to the full view does something.
    bool Zoomed() const { return m_zoomed; }
    // The full view's window: every loaded log where it lies on the clock
    // now (0, 0 with none).
    TimeWindow FullWindow() const;
    // Both plots show [start, end] (seconds), zoomed from the full view;
    // steps: the tick steps of both are chosen for it (otherwise each keeps
    // its own).
    void ShowWindow(float start, float end, bool steps);
    // Both plots return to the full view, their steps chosen for it.
    void ShowFullView();
    // A plot's value ranges left their full view (the window stayed): a
    // return to the full view does something. Nothing else shows it.
    void RangesZoomed() { m_zoomed = true; }

    // --- The cursor ---
    // Seconds; before the first click the first rows show.
    double CursorTime() const { return m_cursorTime; }
    // 1 when the time plot set the cursor last, 0 when the depth plot did.
    int CursorSource() const { return m_cursorSource; }
    void SetCursor(double time, int source);

    // --- The highlighted station ---
    struct Highlight {
        bool on = false;
        float start = 0.0f; // seconds
        float end = 0.0f;   // seconds
    };
    const Highlight& StationHighlight() const { return m_highlight; }
    // Samples strictly inside (start, end) are drawn with the highlight pen.
    void HighlightStation(float start, float end);
    void ClearHighlight();

    // New display units: both plots' tick steps are chosen for the window
    // in them. Nothing is told: the document's units notice that follows
    // has every pane draw anew.
    void ChooseSteps();

    // A load shows the full view of what is loaded now; a move of the depth
    // record on the clock moves the full view away from the window.
    void LogsChanged(LogChange what) override;

private:
    friend class ViewSubscription;
    void Tell(ViewChange what);
    // The window both plots show; steps: with the tick steps of both plot
    // states chosen for it.
    void Store(float start, float end, bool steps);
    // The full view stored as the window, not zoomed.
    void StoreFullView();

    LogDocument& m_logs;
    const DisplayUnits& m_units;
    TimeWindow m_window;
    bool m_zoomed = false;
    double m_cursorTime = 1.0;
    int m_cursorSource = 0;
    Highlight m_highlight;
    ObserverList<ViewStateObserver> m_observers;
    LogSubscription m_subscription{m_logs, this};
};
