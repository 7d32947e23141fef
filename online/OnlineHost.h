#pragma once

#include "platform/CTime.h"

#include <cstdint>
#include <string>

class Clock;
class ConnectedTool;
class LinkSenders;
class MessageSink;
class Port;
class ProgramContext;

// What the online session needs of the application: the messages window,
// the program's settings (parameters, user mode, the well position and
// mule-shoe working copies, folders), what the tool connection learnt of the
// tool, the wall clock, the report's last steps and the link. The application
// implements it; tests hand in a small host of their own.
class OnlineHost {
public:
    virtual ~OnlineHost() = default;

    virtual MessageSink& Messages() = 0;
    // The program's settings: program parameters, user mode, the working
    // copies of the well position and mule-shoe correction, and folders.
    virtual ProgramContext& Context() = 0;

    // What the tool connection read of the connected tool (its firmware and
    // job directory). A session that ends with its link to the tool lost
    // marks it (ConnectedTool::LinkLost): the tool counts as not connected
    // until Tool Connection reads it again.
    virtual ConnectedTool& Tool() = 0;

    // The wall-clock time (dates of the mule-shoe reset and the assembly check).
    virtual CTime Now() const = 0;

    // The report's printed copy, stored whole or not at all: true only when
    // this print's PDF is on disk; false once the failure was posted.
    virtual bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                                  const std::string& documentName) = 0;

    // The interface link, the clock of its waits and the framed sender on it.
    virtual Port& LinkPort() = 0;
    virtual Clock& GetClock() = 0;
    virtual LinkSenders& Senders() = 0;

    // The operator's choice between two azimuth candidates (degrees) with
    // the prompt; 1 (OK) with the choice in *chosen, anything else when
    // the question was dismissed (it is then asked again).
    virtual int ChooseAzimuth(double candidate1, double candidate2, const std::string& prompt,
                              double* chosen) = 0;
};
