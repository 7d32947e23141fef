#pragma once

#include "link/Port.h"

#include <functional>
#include <string>

class Clock;

// The radio modem behind the wireless VORN-M box, spoken to with its AT
// command set through the box: "+++" and a guard time open its command mode,
// each command is a line ended by a carriage return, and the modem confirms
// with "OK" and a carriage return or answers the value asked for. The object
// keeps no state of its own; every wait goes through the clock.
class XbeeRadio {
public:
    // Status of Configure.
    enum ConfigureStatus {
        kConfigured = 0,
        kNoCommandMode = 1,
        kChannelRefused = 2,
        kSourceRefused = 3,
        kDestinationRefused = 4,
        kLeaveRefused = 5,
    };
    // Status of ReadSettings.
    enum ReadStatus { kSettingsRead = 0, kSettingsNoCommandMode = 1, kSettingsLeaveRefused = 2 };

    // The answer buffer of one AT line, terminator included: a longer answer
    // is cut to its first kAnswerBufferSize - 1 bytes.
    static constexpr int kAnswerBufferSize = 100;

    // reopenAtModemSpeed reopens the box at the modem's 256000 baud (false when
    // the box cannot be opened); ReadSettings calls it first.
    XbeeRadio(Port& port, Clock& clock, std::function<bool()> reopenAtModemSpeed = {});

    // True when at least three bytes wait and the last three are "OK" and a
    // carriage return; what comes before them is dropped.
    bool WaitOk();
    // Purges, sends "+++" and waits up to about five seconds for the modem's OK.
    bool EnterCommandMode();
    // Sends text and a carriage return. With readReply, waits up to about five
    // seconds for the answer line and stores it without its carriage return in
    // reply; returns its length, 0 when none came or none was asked for.
    int SendAtLine(const std::string& text, bool readReply, std::string* reply);
    // Each sends its AT line with the value and waits up to about half a
    // second for the modem's OK.
    bool SetChannel(const std::string& value);
    bool SetSourceAddress(const std::string& value);
    bool SetDestinationLow(const std::string& value);
    // "ATWR" (settings kept in the modem's memory) or "ATCN" (working settings
    // only), confirmed by OK.
    bool LeaveCommandMode(bool write);

    // Channel 0x10, own address 0xFFE0, destination 0xFFF0; a ConfigureStatus.
    int Configure(bool write);
    // Reopens the box at the modem's speed and queries ID, CH, MY, DH and DL;
    // a ReadStatus.
    int ReadSettings();

private:
    bool WaitForOk(int rounds);
    bool SetValue(const char* command, const std::string& value);

    Port& m_port;
    Clock& m_clock;
    std::function<bool()> m_reopen;
};
