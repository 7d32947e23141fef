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

// What the VORN-M programming dialog needs of the application: the messages
// window, the user mode, the job count and directory the tool connection
// read, the two file-dialog folders, the wall clock and the link.
class VornMProgramHost {
public:
    virtual ~VornMProgramHost() = default;

    virtual MessageSink& Messages() = 0;
    // The program's settings: the user mode (Send to Tool stays off in the
    // one no dialog offers) and the two file-dialog folders.
    virtual ProgramContext& Context() = 0;

    // The job count and directory the tool connection read; an erase
    // empties the count.
    virtual ConnectedTool& Tool() = 0;

    virtual CTime Now() const = 0;

    virtual Port& LinkPort() = 0;
    virtual Clock& GetClock() = 0;
    virtual LinkSenders& Senders() = 0;
};
