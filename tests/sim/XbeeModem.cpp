/*
 * Plays the modem's command side as a state machine driven by the caller's clock. OnByte first
 * lets OnTime finish a due escape, then either collects the byte into a command line or counts
 * pluses and hands the byte back as traffic for the tool. A carriage return sends the line through
 * Execute, which works on the settings, and Say appends the result to the caller's buffer. Time
 * moves only through the now arguments, so they must not run backwards.
 */
#include "XbeeModem.h"

#include <cctype>
#include <cstdio>

namespace toolsim {

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr size_t kLongestLine = 64;

// Eight digits at most, so v cannot overflow: "1A" gives 1 * 16 + 10 = 26. On failure value is
// left untouched.
bool ParseHex(const std::string& text, uint32_t* value) {
    if (text.empty() || text.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 16 +
            uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    *value = v;
    return true;
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

} // namespace

// The last byte is dated an hour back so that a plus sent right at the start already has its
// silence before it.
XbeeModem::XbeeModem(TimePoint start) : m_lastByteAt(start - std::chrono::hours(1)), m_lastCommandAt(start) {}

void XbeeModem::Say(const std::string& text, std::vector<uint8_t>* answer) {
    if (m_behaviour.silent || m_behaviour.answerLimit == 0)
        return;
    // A limit of 2 counts down to 0 and then mutes; -1 skips the countdown. Commands still take
    // effect while muted.
    if (m_behaviour.answerLimit > 0)
        --m_behaviour.answerLimit;
    answer->insert(answer->end(), text.begin(), text.end());
    answer->push_back(kCr);
}

void XbeeModem::OnTime(TimePoint now, std::vector<uint8_t>* answer) {
    if (!m_escapeDue || now < *m_escapeDue)
        return;
    m_escapeDue.reset();
    m_pluses = 0;
    m_commandMode = true;
    m_lastCommandAt = now;
    m_line.clear();
    Say("OK", answer);
}

bool XbeeModem::OnByte(uint8_t byte, TimePoint now, std::vector<uint8_t>* answer) {
    // An escape whose guard time has passed is complete, whether or not the
    // clock has been looked at since.
    OnTime(now, answer);
    // Expiry is noticed when a byte arrives, which then counts as traffic.
    if (m_commandMode && now - m_lastCommandAt > m_behaviour.commandTimeout)
        m_commandMode = false;

    if (m_commandMode) {
        m_lastCommandAt = now;
        m_lastByteAt = now;
        if (byte != kCr) {
            // Characters past the limit are dropped, but the line still runs at its carriage
            // return.
            if (m_line.size() < kLongestLine)
                m_line.push_back(char(byte));
            return true;
        }
        std::string line;
        line.swap(m_line);
        m_lines.push_back(line);
        Say(Execute(line), answer);
        return true;
    }

    // The escape is three pluses with a guard time of silence before them and
    // after them; any other byte in between breaks it.
    if (byte == '+' && m_pluses < 3 && (m_pluses > 0 || now - m_lastByteAt >= m_behaviour.guardTime)) {
        // With a 1000 ms guard, pluses at 0, 100 and 200 ms set the deadline to 1200 ms. A fourth
        // plus before then cancels it.
        if (++m_pluses == 3)
            m_escapeDue = now + m_behaviour.guardTime;
    } else {
        m_pluses = 0;
        m_escapeDue.reset();
    }
    m_lastByteAt = now;
    return false;
}

std::string XbeeModem::Execute(const std::string& text) {
    std::string line;
    for (char c : text)
        line.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    if (line.compare(0, 2, "AT") != 0)
        return "ERROR";
    if (line.size() == 2)
        return "OK";
    // "ATCH0C" splits into CH and 0C.
    const std::string command = line.substr(2, 2);
    const std::string value = line.size() > 4 ? line.substr(4) : std::string();
    if (command == "CN" && value.empty()) {
        m_commandMode = false;
        return "OK";
    }
    if (command == "WR" && value.empty()) {
        m_stored = m_working;
        return "OK";
    }
    struct Register {
        const char* name;
        uint32_t Settings::*field;
        uint32_t low, high;
    };
    static const Register registers[] = {
        {"ID", &Settings::id, 0, 0xFFFF},     {"CH", &Settings::ch, 0x0B, 0x1A},
        {"MY", &Settings::my, 0, 0xFFFF},     {"DH", &Settings::dh, 0, 0xFFFFFFFF},
        {"DL", &Settings::dl, 0, 0xFFFFFFFF},
    };
    for (const Register& r : registers) {
        if (command != r.name)
            continue;
        if (value.empty())
            return Hex(m_working.*r.field);
        uint32_t v = 0;
        // CH takes 0x0B to 0x1A, so "ATCH1B" (27) is refused and the old value stays.
        if (!ParseHex(value, &v) || v < r.low || v > r.high)
            return "ERROR";
        m_working.*r.field = v;
        return "OK";
    }
    return "ERROR";
}

} // namespace toolsim
