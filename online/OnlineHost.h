#pragma once

#include "platform/CTime.h"

#include <cstdint>
#include <span>
#include <string>

class Clock;
class LinkSenders;
class MessageSink;
class Port;

// What the online session needs of the application: the messages window,
// the program parameters, the user mode, the well position and mule-shoe
// working copies, what the tool connection learnt of the tool, the folders,
// the wall clock, the report's last steps and the link. The application
// implements it; tests hand in a small host of their own.
class OnlineHost {
public:
    virtual ~OnlineHost() = default;

    virtual MessageSink& Messages() = 0;

    virtual int ParameterInt(int index) const = 0;
    virtual double ParameterReal(int index) const = 0;
    // Sets the parameter's value and stores it at once.
    virtual void SaveParameterInt(int index, int value) = 0;
    virtual void SaveParameterReal(int index, double value) = 0;
    virtual void SaveParameterText(int index, const std::string& value) = 0;

    virtual bool IsBasicUser() const = 0;

    // The working copies of the well position (degrees, south and west
    // negative) and of the mule-shoe settings.
    virtual float Latitude() const = 0;
    virtual float Longitude() const = 0;
    virtual void SetWellLatitude(float degrees) = 0;
    virtual void SetWellLongitude(float degrees) = 0;
    virtual float MuleShoeAngle() const = 0;
    virtual std::string MuleShoeDate() const = 0;
    virtual int MuleShoeSerial() const = 0;
    virtual void SetMuleShoe(float angle, const std::string& date, int serial) = 0;

    // What the tool connection read of the connected tool.
    virtual int ToolFirmware() const = 0;
    virtual std::span<const uint8_t> ToolJobDirectory() const = 0;

    virtual std::string DataFolder() const = 0;
    virtual std::string ProgramFolder() const = 0;
    // The wall-clock time (dates of the mule-shoe reset and the assembly check).
    virtual CTime Now() const = 0;

    // The report's printed copy.
    virtual bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                                  const std::string& documentName) = 0;

    // The interface link, the clock of its waits and the framed sender on it.
    virtual Port& LinkPort() = 0;
    virtual Clock& GetClock() = 0;
    virtual LinkSenders& Senders() = 0;

    // The unlisted user mode shows reports as text.
    virtual bool IsUnlistedUserMode() const = 0;
    // The output folder (DataFolder) becomes the folder last written to.
    virtual void SetDataFolder(const std::string& folder) = 0;
    // The operator's choice between two azimuth candidates (degrees) with
    // the prompt; 1 (OK) with the choice in *chosen, anything else when
    // the question was dismissed (it is then asked again).
    virtual int ChooseAzimuth(double candidate1, double candidate2, const std::string& prompt,
                              double* chosen) = 0;
    // The session ended with its link to the tool lost: the tool counts as
    // not connected until Tool Connection reads it again.
    virtual void ToolLinkLost() {}
};
