#pragma once

#include "link/ConnectedTool.h"
#include "link/ConnectionProgress.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <string>

class Clock;
class LinkSenders;
class Port;

// What the link commands need of the program around the port: opening and
// closing the box and the state the application keeps about the connection.
// The application implements it over its port object and its members; tests
// implement it over a fake port.
class LinkHost {
public:
    virtual ~LinkHost() = default;

    // Finds the boxes (when enumerate) and opens box 0 at baud; false when
    // there is no box or it does not open.
    virtual bool OpenBox(uint32_t baud, bool enumerate) = 0;
    virtual void CloseLink() = 0;
    // BoxType of the open box (0 for the COM port or none).
    virtual int BoxType() = 0;
    // The USB driver service found for the box kind with this serial number
    // (1031, 1032, 1044, 1045).
    virtual std::string DriverService(int boxSerial) = 0;
    // What the commands learn of the box and the tool (interface mode,
    // transfer sizes, serial, firmware, VORN-M connected) goes where Tool
    // Connection keeps it.
    virtual ConnectedTool& Tool() = 0;
    // Puts the head EEPROM address map of the box kind (BOX_DALKB or
    // BOX_DALKC) into the connected tool.
    virtual void UseAddressMap(int boxType) = 0;
    // Reads the radio modem's settings (the wireless VORN-M box).
    virtual void ReadRadioSettings() = 0;

    // The DALK console's own road to the box: the DALK-C box by its serial
    // text at 19200 baud, or box 0, or the COM port when no box is there.
    struct Opened {
        bool ok = false;
        bool isUsb = false;
        int boxType = 0;
    };
    // Opens by the serial text (bySerial) or by the box index kept from the
    // last call with bySerial.
    virtual Opened OpenForConsole(uint32_t baud, bool bySerial) = 0;
    // COM port: 2000 ms for the first byte, then what has come; 250000 baud,
    // no parity, 8 data bits, 1 stop bit. False when the port refuses.
    virtual bool ConfigureConsoleComPort() = 0;
};

// The final word of a link command: what was posted last, and whether the
// command reached what it tested for.
struct LinkOutcome {
    bool ok = false;
    int code = 0;
    MessageKind kind = MessageKind::MESSAGE;
    unsigned stringId = 0;
    std::string text;
};

// The low-level test commands of the Tool menu: each runs one short exchange
// with the box or the tool and reports it through the sink.
class TestCommands {
public:
    TestCommands(LinkHost& host, Port& port, LinkSenders& senders, Clock& clock, MessageSink& sink,
                 ProgressWindow& progress);

    // Test Interface: the box and its driver; the link stays open at 19200.
    LinkOutcome TestInterface();
    // Ping TOOL: the tool behind the box answers, with its serial number and
    // firmware for a DALK head.
    LinkOutcome PingTool();
    // GO and STOP: the tool's start and stop commands.
    LinkOutcome Go();
    LinkOutcome Stop();
    // DALK command 9; an acknowledged command shows nothing.
    LinkOutcome DalkCommand9();
    // Listens up to 32 s for the radio log signal (D0 D0) of the wireless
    // VORN-M box; the result shows in a "Warning" box.
    LinkOutcome CheckJobInProgress();

    static constexpr uint8_t kDalkAck = 0xBA;
    static constexpr uint8_t kVornMFound = 0xAB;
    static constexpr uint8_t kRadioLogByte = 0xD0;
    static constexpr int kJobCheckRounds = 32;

private:
    // A result in a box only, or shown and logged; returned as the outcome.
    LinkOutcome ShowResult(int code, unsigned stringId, const std::string& text, const std::string& caption,
                           bool ok);
    LinkOutcome PostResult(int code, unsigned stringId, const std::string& text);
    LinkOutcome Error(int code, unsigned stringId, const std::string& text = {});
    LinkOutcome ReplyTimeout(int code);
    // The driver warning; true when the driver is the expected one.
    bool DriverOk(int boxSerial, bool withServiceName);
    void UseDalkC();
    LinkOutcome StartStop(uint8_t command, bool go);

    LinkHost& m_host;
    Port& m_port;
    LinkSenders& m_senders;
    Clock& m_clock;
    MessageSink& m_sink;
    ProgressWindow& m_progress;
};
