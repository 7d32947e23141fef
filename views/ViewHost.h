#pragma once

#include "toolmodel/UnitTables.h"

#include <cstdint>
#include <string>

struct JobHeader;
class MessageSink;
struct PlotState;

// What the panes of the main window need of the application: the two plot
// states, the units, the shared flags, folders and titles, the job header,
// the messages, and the few program-wide routines. The application gives
// one adapter to all of them; tests give their own.
class ViewHost {
public:
    virtual ~ViewHost() = default;

    virtual MessageSink& Messages() = 0;
    virtual JobHeader& Header() = 0;
    virtual PlotState& TimeAxis() = 0;
    virtual PlotState& DepthAxis() = 0;
    // The operator's display units, built once from the units mask.
    virtual const DisplayUnits& Units() const = 0;
    // The main window and the depth pane repaint.
    virtual void RepaintMainWindow() = 0;

    // --- The time data ---
    virtual bool TimeDataLoaded() const = 0;
    virtual void SetTimeDataLoaded(bool loaded) = 0;
    virtual int ChannelCount() const = 0;
    virtual void SetChannelCount(int channels) = 0;
    virtual void SetTimeDataFromSurvey(bool fromSurvey) = 0;
    // Seconds since 1970 of time 0 of the loaded time data: the instant
    // every plotted time counts from.
    virtual int64_t LogStartTime() const = 0;
    virtual void SetLogStartTime(int64_t start) = 0;
    virtual void SetTimeFilePath(const std::string& path) = 0;
    // Stores the time file's title and shows it in the main window's title.
    virtual void SetTimeFileTitle(const std::string& title) = 0;
    virtual void SetTimeFileStem(const std::string& stem) = 0;
    // The time view's full window on the clock (offset applied).
    virtual void TimeDataFullWindow(float& start, float& end) const = 0;
    // The left and right edges of the time plot's area as its next paint
    // lays it out, so that both plots share one time axis; false when there
    // is none.
    virtual bool TimePlotSpan(int& left, int& right) const = 0;
    // The depth plot moved the shared window: the time plot shows it as a
    // zoomed view and repaints.
    virtual void TimeFollowWindow() = 0;
    // The time plot returns to its full view with the depth plot.
    virtual void TimeReturnToFullView() = 0;

    // --- The depth data ---
    virtual bool DepthDataLoaded() const = 0;
    virtual void SetDepthDataLoaded(bool loaded) = 0;
    virtual int DepthTrackCount() const = 0;
    virtual void SetDepthTrackCount(int tracks) = 0;
    // The "Depth File Type" parameter: read, and stored when the operator
    // chose a file (or the synchronised file was written).
    virtual uint8_t DepthFileType() const = 0;
    virtual void SetDepthFileType(uint8_t type) = 0;
    virtual void SetDepthFilePath(const std::string& path) = 0;
    // Stores the depth file's title and shows it in the main window's title.
    virtual void SetDepthFileTitle(const std::string& title) = 0;

    // --- The survey processing dialogs ---
    // False while a survey processing dialog holds the time view.
    virtual bool PlotViewFree() const = 0;
    // The open one is the VORN-M dialog.
    virtual bool VornMProcessOpen() const = 0;
    // The open survey dialog's depth synchronisation.
    virtual void SyncSurveyDepthData(bool vornM) = 0;

    // --- Folders ---
    virtual std::string LastUserFolder() const = 0;
    // Stored, without a trailing separator, and kept for the next start.
    virtual void SetLastUserFolder(const std::string& folder) = 0;
    virtual std::string OutputFolder() const = 0;
    virtual void SetOutputFolder(const std::string& folder) = 0;
};

// What the time view hands to the depth view when time data arrive.
class DepthViewLink {
public:
    virtual ~DepthViewLink() = default;
    // Re-places the depth record on the clock of newly loaded time data.
    virtual void ResyncStartTime() = 0;
    // The depth view's full-view window, seconds on the time data's clock.
    virtual void FullWindow(float* start, float* end) const = 0;
    virtual void ClearDepthData() = 0;
    // The time view moved the shared window: the depth plot shows it as a
    // zoomed view.
    virtual void FollowWindow() {}
    // The depth plot returns to its full view with the time plot.
    virtual void ReturnToFullView() {}
};
