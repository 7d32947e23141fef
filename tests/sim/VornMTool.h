#pragma once

#include "ToolSim.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace toolsim {

// A VORN-M behind its box: identity, configuration memory, clock, job
// directory and supply readings, as the tool connection and the
// programming read them. Everything it answers can be set while it runs.
class VornMTool : public Tool {
public:
    static constexpr int kConfigBytes = 512;
    static constexpr int kJobDirectoryBytes = 150;
    static constexpr int kJobEntryBytes = 15;

    // One answer to the supply command: four 16-bit counts.
    struct Supply {
        uint16_t battery = 0;
        uint16_t headVoltage = 0;
        uint16_t temperature = 0;
        uint16_t current = 0;
    };

    // A tool with no configuration written (all 0xFF), no job recorded and a
    // steady supply.
    VornMTool();

    // Serial reply: byte 0 and byte 1 (the thousands).
    void SetSerial(uint8_t low, uint8_t thousands);
    void SetFirmware(uint16_t version);
    void SetConfigWord(uint16_t address, uint16_t value);
    void SetConfigBytes(uint16_t address, const std::vector<uint8_t>& bytes);
    // second, minute, hour, day, month, year - 2000
    void SetClock(const std::array<uint8_t, 6>& clock);
    // Job entry index with its last memory page; the other bytes stay 0.
    void SetJob(int index, uint32_t lastPage);
    // Supply readings, answered in turn and over again.
    void SetSupply(std::vector<Supply> readings);
    // The command goes unanswered (no acknowledgement either).
    void SetSilent(uint8_t command);

    std::optional<std::vector<uint8_t>> Answer(const Command& command) override;

private:
    std::mutex m_mutex;
    std::array<uint8_t, 2> m_serial{7, 2};
    uint16_t m_firmware = 0x0100;
    std::array<uint8_t, kConfigBytes> m_config{};
    std::array<uint8_t, 6> m_clock{0, 0, 12, 1, 1, 26};
    std::array<uint8_t, kJobDirectoryBytes> m_jobDirectory{};
    std::vector<Supply> m_supply;
    size_t m_nextSupply = 0;
    std::set<uint8_t> m_silent;
};

} // namespace toolsim
