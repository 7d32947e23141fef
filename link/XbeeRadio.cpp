#include "link/XbeeRadio.h"

#include "platform/Clock.h"

#include <utility>

namespace {

constexpr int kStepMs = 10;
// About five seconds for the command mode and an answer line, half a second
// for a confirmation.
constexpr int kLongRounds = 500;
constexpr int kConfirmRounds = 50;
constexpr int kSettleMs = 50;
constexpr int kAfterConfigureMs = 100;
constexpr uint8_t kCr = 0x0D;

} // namespace

XbeeRadio::XbeeRadio(Port& port, Clock& clock, std::function<bool()> reopenAtModemSpeed)
    : m_port(port), m_clock(clock), m_reopen(std::move(reopenAtModemSpeed)) {}

bool XbeeRadio::WaitOk() {
    int waiting = m_port.BytesInQueue();
    if (waiting < 3)
        return false;
    uint8_t byte = 0;
    for (; waiting > 3; --waiting) {
        if (!m_port.ReadByte(&byte))
            return false;
    }
    uint8_t last[3] = {0, 0, 0};
    for (uint8_t& b : last) {
        if (!m_port.ReadByte(&b))
            return false;
    }
    return last[0] == 'O' && last[1] == 'K' && last[2] == kCr;
}

bool XbeeRadio::WaitForOk(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        m_clock.WaitMs(kStepMs);
        if (WaitOk())
            return true;
    }
    return false;
}

bool XbeeRadio::EnterCommandMode() {
    static const uint8_t escape[3] = {'+', '+', '+'};
    m_port.Purge();
    m_port.Write(escape, 3);
    // The modem answers only after its guard time of silence.
    return WaitForOk(kLongRounds);
}

int XbeeRadio::SendAtLine(const std::string& text, bool readReply, std::string* reply) {
    std::string line = text;
    line.push_back(char(kCr));
    m_port.Write(reinterpret_cast<const uint8_t*>(line.data()), int(line.size()));
    if (!readReply)
        return 0;

    std::string answer;
    for (int i = 0; i < kLongRounds; ++i) {
        m_clock.WaitMs(kStepMs);
        // Only what is waiting: the line ends at its carriage return, and
        // whatever follows it stays for the next exchange.
        for (int waiting = m_port.BytesInQueue(); waiting > 0; --waiting) {
            uint8_t byte = 0;
            if (!m_port.ReadByte(&byte))
                break;
            if (byte == kCr) {
                if (reply)
                    *reply = answer;
                return int(answer.size());
            }
            if (int(answer.size()) < kAnswerBufferSize - 1)
                answer.push_back(char(byte));
        }
    }
    return 0;
}

bool XbeeRadio::SetValue(const char* command, const std::string& value) {
    SendAtLine(command + value, false, nullptr);
    return WaitForOk(kConfirmRounds);
}

bool XbeeRadio::SetChannel(const std::string& value) {
    return SetValue("ATCH", value);
}

bool XbeeRadio::SetSourceAddress(const std::string& value) {
    return SetValue("ATMY", value);
}

bool XbeeRadio::SetDestinationLow(const std::string& value) {
    return SetValue("ATDL", value);
}

bool XbeeRadio::LeaveCommandMode(bool write) {
    SendAtLine(write ? "ATWR" : "ATCN", false, nullptr);
    return WaitForOk(kConfirmRounds);
}

int XbeeRadio::Configure(bool write) {
    if (!EnterCommandMode())
        return kNoCommandMode;
    m_clock.WaitMs(kSettleMs);
    if (!SetChannel("10"))
        return kChannelRefused;
    m_clock.WaitMs(kSettleMs);
    if (!SetSourceAddress("FFE0"))
        return kSourceRefused;
    m_clock.WaitMs(kSettleMs);
    if (!SetDestinationLow("FFF0"))
        return kDestinationRefused;
    m_clock.WaitMs(kSettleMs);
    if (!LeaveCommandMode(write))
        return kLeaveRefused;
    m_clock.WaitMs(kAfterConfigureMs);
    return kConfigured;
}

int XbeeRadio::ReadSettings() {
    // A box that cannot be reopened cannot reach the modem: no need to wait
    // out the command-mode time limit to learn that.
    if (m_reopen && !m_reopen())
        return kSettingsNoCommandMode;
    m_port.Purge();
    if (!EnterCommandMode())
        return kSettingsNoCommandMode;
    // The answers are only read off the line; nothing keeps them.
    std::string answer;
    for (const char* query : {"ATID", "ATCH", "ATMY", "ATDH", "ATDL"})
        SendAtLine(query, true, &answer);
    return LeaveCommandMode(false) ? kSettingsRead : kSettingsLeaveRefused;
}
