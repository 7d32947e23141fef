#pragma once

#include "platform/CTime.h"

#include <array>
#include <cstdint>
#include <span>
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
    static constexpr int kAddressMapBytes = 13;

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

    // Head EEPROM cells of the connected box.
    virtual std::array<uint8_t, kAddressMapBytes> BoxAddressMap() = 0;
    // 0 with a DALK-B box, the head's version byte with a DALK-C box.
    virtual int ToolFirmware() = 0;
    // The head's job directory as last read; its first 16-bit word is not 0
    // while the memory holds recorded data.
    virtual std::span<uint8_t> JobDirectory() = 0;
    // Bytes of the job directory the erase command empties.
    virtual int TransferBlockSize() = 0;
    // The head's logging settings as read by the programming dialog.
    virtual void SetInitialDelay(uint16_t seconds) = 0;
    virtual void SetSubsampleCode(uint8_t code) = 0;
    virtual void SetTotalSamplingTime(uint16_t seconds) = 0;

    // Local time now, for the head's clock.
    virtual CTime Now() = 0;
};
