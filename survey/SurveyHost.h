#pragma once

#include "datafiles/ViewState.h"
#include "platform/CTime.h"
#include "toolmodel/UnitTables.h"

#include <cstdint>
#include <string>

class LogDocument;
class MessageSink;
class ProgramContext;
class SurveyPrompts;
struct PlotState;

// What the survey processing needs of the application: units, the program's
// settings (user mode, parameters, well, folders), the messages window, the
// verification code and PDF printing of reports, and the document of the
// loaded logs, whose time record a loaded log fills. survey/ reaches the
// application only through this; the application implements it, tests fake it.
class SurveyHost {
public:
    virtual ~SurveyHost() = default;

    virtual MessageSink& Messages() = 0;

    // The program's settings: program parameters, user mode, the well
    // position and mule-shoe correction, folders and the version text.
    virtual ProgramContext& Context() = 0;

    // The operator's display units (built from program parameter "Units").
    virtual const DisplayUnits& Units() const = 0;

    // A text report printed into a PDF file (its "#" lines left out), stored
    // whole or not at all: true only when this print's PDF is on disk; false
    // once the failure was posted.
    virtual bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                                  const std::string& documentName) = 0;

    // The loaded logs: a survey's log is decoded into the time record, and
    // the depth synchronisation shifts the depth record's timeOffset.
    virtual LogDocument& Document() = 0;

    // The depth view writes the synchronised depth file; quiet: under its
    // default name without a save dialog.
    virtual void WriteSynchronizedLas(bool quiet) = 0;
    // What the panes show of the logs: the shared window, the cursor and
    // the highlighted station.
    virtual ViewState& View() = 0;

    // --- Added for the station computation, the settings commands and the
    // survey reports ---
    // The operator's modal questions.
    virtual SurveyPrompts& Prompts() = 0;
    // The local time now.
    virtual CTime Now() const = 0;
};
