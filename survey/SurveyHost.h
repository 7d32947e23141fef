#pragma once

#include "platform/CTime.h"

#include <cstdint>
#include <string>

class CKestrin;
class MessageSink;
class ProgramContext;
class SurveyPrompts;
class TextFileWriter;
struct DataFileRecord;
struct PlotState;

// What the survey processing needs of the application: units, the program's
// settings (user mode, parameters, well, folders), the messages window, the
// verification code and PDF printing of reports, and the time view's data
// record and plot state that a loaded log fills. survey/ reaches the
// application only through this; the application implements it, tests fake it.
class SurveyHost {
public:
    virtual ~SurveyHost() = default;

    virtual MessageSink& Messages() = 0;

    // The program's settings: program parameters, user mode, the well
    // position and mule-shoe correction, folders and the version text.
    virtual ProgramContext& Context() = 0;

    // The units mask (program parameter "Units").
    virtual uint32_t UnitsMask() const = 0;

    // The verification code's placeholder line at the writer's position
    // (0 written); the writer completes the code once the file is whole.
    virtual int WriteVerificationPlaceholder(TextFileWriter& file) = 0;
    // A text report printed into a PDF file (its "#" lines left out).
    virtual bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                                  const std::string& documentName) = 0;

    // The time view's data record and plot state, which a loaded log fills.
    virtual DataFileRecord& SurveyTimeRecord() = 0;
    virtual PlotState& TimePlotState() = 0;
    virtual void ChooseAxisSteps(PlotState* state) const = 0;
    // A log was loaded into the record: the application takes its title and
    // start time, marks the time data as a survey's and shows them.
    virtual void SurveyDataLoaded(const std::string& title, int64_t logStartTime) = 0;

    // --- The depth view's record (the depth recorder's file) ---
    virtual bool DepthDataLoaded() const = 0;
    // The depth view's record 0; its timeOffset is what the depth
    // synchronisation shifts.
    virtual DataFileRecord& SurveyDepthRecord() = 0;
    // The record's depth track (matrix column track + 1); -1 for none.
    virtual int DepthTrack() const = 0;
    // The loaded file is itself a synchronised depth file.
    virtual bool DepthFileSynchronized() const = 0;
    // The depth file's start lies within 1,000,000 s of the log start.
    virtual bool DepthDateMatches() const = 0;
    // Fewer than 100 intervals of movement: a record of a few depths.
    virtual bool DepthRecordSparse() const = 0;
    // The depth view writes the synchronised depth file; quiet: under its
    // default name without a save dialog.
    virtual void WriteSynchronizedLas(bool quiet) = 0;
    // The computation object whose samples the depth-time offset estimate
    // reads.
    virtual void SetSyncKestrin(CKestrin* kestrin) = 0;
    // The depth view's plot state.
    virtual PlotState& DepthPlotState() = 0;
    // Marks the time view (and the depth view) zoomed, so that a right
    // double click restores their full windows, and repaints the main window.
    virtual void MarkViewsZoomed(bool depthView) = 0;

    // --- Added for the station computation, the settings commands and the
    // survey reports ---
    // The operator's modal questions.
    virtual SurveyPrompts& Prompts() = 0;
    // The local time now.
    virtual CTime Now() const = 0;

    // --- Added for the multishot survey report ---
    // The unit label of temperatures as the program shows them.
    virtual std::string TempUnitLabel() const { return "degC"; }
};
