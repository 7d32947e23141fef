#pragma once

#include "platform/CTime.h"

#include <cstdint>
#include <span>
#include <string>

class Clock;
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

    virtual int JobCount() const = 0;
    virtual void SetJobCount(int jobs) = 0;
    virtual std::span<const uint8_t> ToolJobDirectory() const = 0;

    virtual CTime Now() const = 0;

    virtual Port& LinkPort() = 0;
    virtual Clock& GetClock() = 0;
    virtual LinkSenders& Senders() = 0;
};
