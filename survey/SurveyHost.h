#pragma once

#include "platform/CTime.h"

#include <cstdint>
#include <string>

class LogDocument;
class MessageSink;
class SurveyPrompts;
class TextFileWriter;
struct PlotState;

// What the survey processing needs of the application: units, user mode,
// program parameters, the well position, folders, the messages window, the
// verification code and PDF printing of reports, and the document of the
// loaded logs, whose time record a loaded log fills. survey/ reaches the
// application only through this; the application implements it, tests fake it.
class SurveyHost {
public:
    virtual ~SurveyHost() = default;

    virtual MessageSink& Messages() = 0;

    // The units mask (program parameter "Units") and the user mode.
    virtual uint32_t UnitsMask() const = 0;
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

    // The loaded logs: a survey's log is decoded into the time record, and
    // the depth synchronisation shifts the depth record's timeOffset.
    virtual LogDocument& Document() = 0;
    virtual void ChooseAxisSteps(PlotState* state) const = 0;

    // The depth view writes the synchronised depth file; quiet: under its
    // default name without a save dialog.
    virtual void WriteSynchronizedLas(bool quiet) = 0;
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

    // --- Added for the multishot survey report ---
    // The unit label of temperatures as the program shows them.
    virtual std::string TempUnitLabel() const { return "degC"; }
};
