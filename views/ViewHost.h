#pragma once

#include "datafiles/LogLoads.h"
#include "toolmodel/UnitTables.h"

#include <cstdint>
#include <optional>
#include <string>

struct JobHeader;
class MessageSink;
class ProgramContext;
struct PlotState;

// What the panes of the main window need of the application beside the
// logs (which they are built over): the units, folders, the job header, the
// messages, and the few program-wide routines. The application gives one
// adapter to all of them; tests give their own.
class ViewHost {
public:
    virtual ~ViewHost() = default;

    virtual MessageSink& Messages() = 0;
    // The program's settings: the "Depth File Type" parameter, the last
    // folder the user chose and the output folder.
    virtual ProgramContext& Context() = 0;
    virtual JobHeader& Header() = 0;
    // The operator's display units, built once from the units mask.
    virtual const DisplayUnits& Units() const = 0;
    // The main window and the depth pane repaint.
    virtual void RepaintMainWindow() = 0;

    // --- The two plots in step ---
    // The left and right edges of the time plot's area as its next paint
    // lays it out, so that both plots share one time axis; false when there
    // is none.
    virtual bool TimePlotSpan(int& left, int& right) const = 0;
    // The depth plot moved the shared window: the time plot shows it as a
    // zoomed view and repaints.
    virtual void TimeFollowWindow() = 0;
    // The time plot returns to its full view with the depth plot.
    virtual void TimeReturnToFullView() = 0;
};

// What the time view asks of the depth view.
class DepthViewLink {
public:
    virtual ~DepthViewLink() = default;
    // Time data arrived under depth data: the operator confirms the depth
    // record's start on their clock; none for Cancel.
    virtual std::optional<CTime> ConfirmStart(const DepthStartDates& dates) = 0;
    // The depth view's full-view window, seconds on the time data's clock.
    virtual void FullWindow(float* start, float* end) const = 0;
    // The time view moved the shared window: the depth plot shows it as a
    // zoomed view.
    virtual void FollowWindow() {}
    // The depth plot returns to its full view with the time plot.
    virtual void ReturnToFullView() {}
};
