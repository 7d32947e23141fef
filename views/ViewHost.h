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
    // The operator confirms the depth record's start on the time data's
    // clock (the date picker); none for Cancel. Handed to the loads.
    virtual std::optional<CTime> ConfirmDepthStart(const DepthStartDates& dates) = 0;
    // The operator plotted a depth file of his choice (Plot Depth), once the
    // document told its observers: a survey working on the time data places
    // it on their clock.
    virtual void DepthFilePlotted() {}

    // --- The two plots in step ---
    // The left and right edges of the time plot's area as its next paint
    // lays it out, so that both plots share one time axis; false when there
    // is none.
    virtual bool TimePlotSpan(int& left, int& right) const = 0;
};
