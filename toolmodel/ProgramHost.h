#pragma once

#include "link/ConnectedTool.h"
#include "platform/CTime.h"

#include <cstdint>
#include <string>

class CTOOLS;
class Clock;
class LinkSenders;
class MessageSink;
class Port;
class ProgramContext;

// What the tool programming dialog and its head exchange need of the
// application: the link, the connected tool's state as the tool connection
// left it, the folders and the messages window. The application implements
// it; tests give plain values.
class ProgramHost {
public:
    static constexpr int kAddressMapBytes = ConnectedTool::kAddressMapBytes;

    virtual ~ProgramHost() = default;

    virtual MessageSink& Messages() = 0;
    // The program's settings: the main program folder (ToolList.txt,
    // UserSession.txt), the output folder where file dialogs start, and the
    // version text of program files.
    virtual ProgramContext& Context() = 0;
    // The application's tool-string container: module objects and the tool
    // string of the connected tool.
    virtual CTOOLS& Tools() = 0;
    virtual LinkSenders& Senders() = 0;
    virtual Port& LinkPort() = 0;
    virtual Clock& LinkClock() = 0;

    // The connected tool as the tool connection left it: the box's head
    // EEPROM cells, the firmware (0 with a DALK-B box, the head's version
    // byte with a DALK-C box) and the job directory, whose first 16-bit word
    // is not 0 while the memory holds recorded data. The programming dialog
    // writes back the head's logging settings it read.
    virtual ConnectedTool& Tool() = 0;

    // Local time now, for the head's clock.
    virtual CTime Now() = 0;
};
