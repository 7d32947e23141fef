#pragma once

#include "ToolSim.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace toolsim {

// A DALK memory head with the modules below it: its EEPROM registers, its
// firmware, its module map, its clock and its job directory, as the tool
// connection and the programming read them. Everything it answers can be set
// while it runs.
class DalkHeadTool : public Tool {
public:
    static constexpr int kMapBytes = 32;
    static constexpr int kJobEntryBytes = 8;

    // A module below the head: its bus address and its record length.
    struct Module {
        uint8_t address;
        int recordBytes;
    };

    // The module map a head reports for these modules: {address, length}
    // blocks of at most 8 bytes, a longer record spread over consecutive
    // addresses from the module's own, the rest of the 32 bytes 0.
    static std::array<uint8_t, kMapBytes> ModuleMap(const std::vector<Module>& modules);

    // A head of the given job directory size (48 for a DALK-B head, 128 or,
    // from firmware 0x21, 112 for a DALK-C head) with every register 0, no
    // module and no job.
    explicit DalkHeadTool(int jobDirectoryBytes = 48);

    void SetRegister(uint8_t address, uint8_t value);
    void SetFirmware(uint8_t version);
    void SetModules(std::vector<Module> modules);
    // hour, minute, second, day, month, year - 2000
    void SetClock(const std::array<uint8_t, 6>& clock);
    // Job entry index: end block and the six time-stamp bytes as stored.
    void SetJob(int index, uint16_t endBlock, const std::array<uint8_t, 6>& stamp);
    void SetJobDirectoryBytes(int bytes);
    // The memory the block reads give: a 1056-byte block by its number.
    // Without one every block reads erased (FF).
    void SetMemory(std::function<std::vector<uint8_t>(uint16_t block)> memory);

    // How the job download misbehaves. Block numbers count from the start
    // of the memory; -1 switches a fault off.
    struct DownloadFaults {
        int loseBlock = -1;       // the reads of this block go unanswered...
        int loseTimes = 1;        // ...this many times, then it is sent
        int cutFromBlock = -1;    // every reply of this block and later...
        int cutBy = 100;          // ...comes this many bytes short
        int silentFromBlock = -1; // once this block is selected or read, the head answers nothing more
    };
    void SetDownloadFaults(const DownloadFaults& faults);
    // The block the head reads next, as the host selected or advanced it.
    uint16_t SelectedBlock() const;

    // The command goes unanswered.
    void SetSilent(uint8_t command);
    // The command goes unanswered when its first data byte is this (a cell).
    void SetSilent(uint8_t command, uint8_t firstData);
    // The command is answered with 0x55 in place of its acknowledgement BA;
    // with firstData, only when its first data byte is that.
    void SetWrongAnswer(uint8_t command, std::optional<uint8_t> firstData = std::nullopt);

    // The configuration the programming has written, as the head holds it:
    // the module map (its blocks, reported by 0x86 from then on), the module
    // address list, the tool command frame, and how often each of the
    // plain commands (0x1B, 0x09, 0x03) came.
    uint8_t Register(uint8_t address) const;
    std::optional<std::vector<uint8_t>> WrittenModuleMap() const;
    std::vector<uint8_t> ModuleAddresses() const;
    std::array<uint8_t, 16> CommandFrame() const;
    std::array<uint8_t, 6> Clock() const;
    int CommandCount(uint8_t command) const;

    std::optional<std::vector<uint8_t>> Answer(const Command& command) override;

private:
    mutable std::mutex m_mutex;
    std::array<uint8_t, 256> m_registers{};
    uint8_t m_firmware = 0x20;
    std::vector<Module> m_modules;
    std::array<uint8_t, 6> m_clock{12, 0, 0, 1, 1, 26};
    std::vector<uint8_t> m_jobDirectory;
    std::set<uint8_t> m_silent;
    std::set<std::pair<uint8_t, uint8_t>> m_silentWithData;
    std::set<uint8_t> m_wrongAnswer;
    std::set<std::pair<uint8_t, uint8_t>> m_wrongAnswerWithData;
    std::optional<std::vector<uint8_t>> m_writtenMap;
    std::vector<uint8_t> m_moduleAddresses;
    std::array<uint8_t, 16> m_commandFrame{};
    std::map<uint8_t, int> m_commandCounts;
    std::function<std::vector<uint8_t>(uint16_t)> m_memory;
    DownloadFaults m_downloadFaults;
    int m_lostReads = 0;
    uint16_t m_selectedBlock = 0;
    bool m_fallenSilent = false;

    std::optional<std::vector<uint8_t>> AnswerBlockCommand(const Command& command);
};

} // namespace toolsim
