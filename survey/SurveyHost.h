#pragma once

#include "platform/CTime.h"
#include "toolmodel/UnitTables.h"

#include <cstdint>
#include <string>

class CKestrin;
class MessageSink;
class SurveyPrompts;
class TextFileWriter;
struct DataFileRecord;
struct PlotState;

// What the survey processing needs of the application: units, user mode,
// program parameters, the well position, folders, the messages window, the
// verification code and PDF printing of reports, and the time view's data
// record and plot state that a loaded log fills. survey/ reaches the
// application only through this; the application implements it, tests fake it.
class SurveyHost {
public:
    virtual ~SurveyHost() = default;

    virtual MessageSink& Messages() = 0;

    // The operator's display units (built from program parameter "Units")
    // and the user mode.
    virtual const DisplayUnits& Units() const = 0;
    virtual bool IsBasicUser() const = 0;
    virtual bool IsUnlistedUserMode() const = 0;

    // Program parameters by number, as their type holds them. The setters
    // store the value and save it to the settings at once.
    virtual int ParameterInt(int index) const = 0;
    virtual double ParameterReal(int index) const = 0;
    virtual void SaveParameterInt(int index, int value) = 0;
    virtual void SaveParameterReal(int index, double value) = 0;

    // The well position (degrees, south and west negative).
    virtual float Latitude() const = 0;
    virtual float Longitude() const = 0;
    // The mule-shoe correction last stored: the angle (degrees), the day it
    // was stored ("%d-%m-%y") and the VORN-M it was stored for.
    virtual float MuleShoeAngle() const = 0;
    virtual std::string MuleShoeDate() const = 0;
    virtual int MuleShoeSerial() const = 0;

    // Folders and files of the program.
    virtual std::string ChannelFiltersPath() const = 0;
    virtual std::string DataFolder() const = 0;

    // The verification code's placeholder line at the writer's position
    // (0 written); the writer completes the code once the file is whole.
    virtual int WriteVerificationPlaceholder(TextFileWriter& file) = 0;
    // A text report printed into a PDF file (its "#" lines left out).
    virtual bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                                  const std::string& documentName) = 0;

    // The time view's data record and plot state, which a loaded log fills.
    virtual DataFileRecord& SurveyTimeRecord() = 0;
    virtual PlotState& TimePlotState() = 0;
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
    // A text parameter (the mule-shoe date) stored and saved.
    virtual void SaveParameterText(int index, const std::string& value) = 0;
    // The application's working copies of the mule-shoe correction.
    virtual void SetMuleShoe(float angle, const std::string& date, int serial) = 0;
    // The folder reports go to (DataFolder) set from the last report.
    virtual void SetDataFolder(const std::string& folder) = 0;
    // The program's version text, written into report headers.
    virtual std::string VersionText() const = 0;
    // The starting folder of the calibration file dialog.
    virtual std::string CalibrationsFolder() const = 0;
    virtual void SetCalibrationsFolder(const std::string& folder) = 0;
    // The local time now.
    virtual CTime Now() const = 0;
};
