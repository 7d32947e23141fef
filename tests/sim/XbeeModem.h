#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace toolsim {

// The radio modem inside the wireless VORN-M box. Bytes pass through it to
// the tool until "+++" comes between two guard times of silence; it then
// answers "OK" and takes AT command lines (ended by a carriage return) until
// "ATCN" or a command time-out. It keeps working settings and the settings
// written to its memory ("ATWR").
class XbeeModem {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Settings {
        uint32_t id = 0x3332; // network
        uint32_t ch = 0x0C;   // radio channel
        uint32_t my = 0;      // own 16-bit address
        uint32_t dh = 0;      // destination, high 32 bits
        uint32_t dl = 0;      // destination, low 32 bits
        bool operator==(const Settings&) const = default;
    };

    struct Behaviour {
        std::chrono::milliseconds guardTime{1000};
        std::chrono::milliseconds commandTimeout{10000};
        bool silent = false;  // answers nothing at all
        int answerLimit = -1; // goes silent after this many answers (-1: never)
    };

    explicit XbeeModem(TimePoint start);

    void SetBehaviour(const Behaviour& behaviour) { m_behaviour = behaviour; }
    // A byte from the host at now: true when the modem took it as a command;
    // what it answers goes to the end of answer.
    bool OnByte(uint8_t byte, TimePoint now, std::vector<uint8_t>* answer);
    // When an escape under way completes, if one is.
    std::optional<TimePoint> Deadline() const { return m_escapeDue; }
    // Runs what is due by now.
    void OnTime(TimePoint now, std::vector<uint8_t>* answer);

    bool InCommandMode() const { return m_commandMode; }
    const Settings& Working() const { return m_working; }
    const Settings& Stored() const { return m_stored; }
    // Every command line taken, in order, without its carriage return.
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    void Say(const std::string& text, std::vector<uint8_t>* answer);
    std::string Execute(const std::string& line);

    Behaviour m_behaviour;
    Settings m_working;
    Settings m_stored;
    bool m_commandMode = false;
    TimePoint m_lastByteAt;
    TimePoint m_lastCommandAt;
    int m_pluses = 0;
    std::optional<TimePoint> m_escapeDue;
    std::string m_line;
    std::vector<std::string> m_lines;
};

} // namespace toolsim
