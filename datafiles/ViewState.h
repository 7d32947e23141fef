#pragma once

// The one rule between the document and the view state: the document is
// what was loaded, the view state is what is shown. A fact belongs to the
// document when a file, a program parameter or a dialog on the logs' own
// settings gives it and it stays until the next of them (the records, the
// labels, pens, colours, hidden channels and groups, and the value ranges
// the load gave). It belongs to the view state when looking at the logs
// changes it (a gesture, a zoom to a station, the full view, a new log): the
// shown time window and value ranges with their tick steps, the full view's
// ranges with the groups' common ranges, the scale channels, zoom, cursor
// and highlight. The view state observes the document and never writes it;
// it tells its own observers after the document has told its own of the
// change that caused it.

#include "datafiles/LogDocument.h"
#include "platform/ObserverList.h"

#include <vector>

// What a change of the view state was about.
struct ViewChange {
    enum Kind {
        // What the plots show moved: the time window, the value ranges or
        // their steps (a gesture, a load, a station zoomed to, new units).
        Window,
        // Back to the full view: the window covers the loaded logs and each
        // plot shows its full value ranges again.
        FullView,
        // The channel whose scale the time plot draws on the left or the
        // right changed.
        Scales,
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
// by none. It lives beside the document (the application owns both); the
// panes and the features read it here and change it only through its calls,
// each of which is one change told to the observers once. Times are seconds
// on the time data's clock (offsets included); ranges are in stored units.
class ViewState : public LogDocumentObserver {
public:
    enum class Plot { Time, Depth };
    // Whose tick steps a change chooses for what it shows: nobody's, the
    // changed plot's own, or both plots'.
    enum class Steps { None, Own, Both };

    // units: the display units the tick steps are chosen in (the owner's,
    // read at each change).
    ViewState(const LogDocument& logs, const DisplayUnits& units);
    ViewState(const ViewState&) = delete;
    ViewState& operator=(const ViewState&) = delete;

    // --- The time window ---
    const TimeWindow& Window() const { return m_window; }
    float WindowStart() const { return m_window.start; }
    float WindowEnd() const { return m_window.end; }
    // What is shown left the full view (or the full view moved under it): a
    // return to the full view does something.
    bool Zoomed() const { return m_zoomed; }
    // The full view's window: every loaded log where it lies on the clock
    // now (0, 0 with none).
    TimeWindow FullWindow() const;
    // Both plots show [start, end] (seconds), zoomed from the full view;
    // steps: the tick steps of both are chosen for it (otherwise each keeps
    // its own).
    void ShowWindow(float start, float end, bool steps);
    // A gesture or a zoom to a station: the plot shows ranges and both
    // plots the window, zoomed from the full view; one change.
    void Show(Plot plot, const PlotRanges& ranges, const TimeWindow& window, Steps steps);
    // Both plots return to the full view, their steps chosen for it.
    void ShowFullView();

    // --- The value ranges ---
    // What the plot shows now.
    const PlotRanges& Shown(Plot plot) const { return m_plots[Index(plot)].shown; }
    // The plot's full view: the ranges its load gave, with the common ranges
    // of the groups as the load or the channel properties left them.
    const ValueRanges& Full(Plot plot) const { return m_plots[Index(plot)].full; }
    // The channel properties dialog's OK: the plot shows ranges (their steps
    // chosen for the window) and its full view takes their common ranges;
    // zoomed: a range was typed.
    void SetChannelRanges(Plot plot, const PlotRanges& ranges, bool zoomed);

    // --- The scale channels of the time plot ---
    int LeftChannel() const { return m_leftChannel; }
    int RightChannel() const { return m_rightChannel; }
    void SetLeftChannel(int channel);
    void SetRightChannel(int channel);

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

    // A new log starts the view afresh from it; a scaled column, a move on
    // the clock or new units carry what is shown along. What follows is
    // told once the document has told its own observers.
    void LogsChanged(LogChange what) override;
    void LogsSettled() override;

private:
    friend class ViewSubscription;
    struct PlotView {
        PlotRanges shown;
        ValueRanges full;
    };
    static int Index(Plot plot) { return plot == Plot::Time ? 0 : 1; }
    const PlotState& Settings(Plot plot) const;
    void Tell(ViewChange what);
    // The steps of the plots steps names chosen for the window.
    void ChooseSteps(Plot plot, Steps steps);
    // The plot starts from its new log: shown and full view its load's.
    void StartFrom(Plot plot);
    // The full view stored as the window, both plots on their full ranges.
    void StoreFullView();
    // A change that follows one of the document's, told after it.
    void Follow(ViewChange what);

    const LogDocument& m_logs;
    const DisplayUnits& m_units;
    TimeWindow m_window;
    bool m_zoomed = false;
    PlotView m_plots[2];
    int m_leftChannel = 0;
    int m_rightChannel = 0;
    double m_cursorTime = 1.0;
    int m_cursorSource = 0;
    Highlight m_highlight;
    std::vector<ViewChange> m_following;
    ObserverList<ViewStateObserver> m_observers;
    LogSubscription m_subscription;
};
