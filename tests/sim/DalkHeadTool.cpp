#include "DalkHeadTool.h"

#include <algorithm>

namespace toolsim {

namespace {

constexpr uint8_t kPing = 7;
constexpr uint8_t kReadFirmware = 0x82;
constexpr uint8_t kReadJobDirectory = 0x85;
constexpr uint8_t kReadModuleMap = 0x86;
constexpr uint8_t kReadClock = 0x8A;
constexpr uint8_t kReadRegister = 0x8B;
constexpr int kBlockBytes = 8;

} // namespace

std::array<uint8_t, DalkHeadTool::kMapBytes> DalkHeadTool::ModuleMap(const std::vector<Module>& modules) {
    std::array<uint8_t, kMapBytes> map{};
    size_t at = 0;
    for (const Module& m : modules) {
        uint8_t address = m.address;
        for (int left = m.recordBytes; left > 0 && at + 2 <= map.size(); left -= kBlockBytes) {
            map[at++] = address++;
            map[at++] = uint8_t(std::min(left, kBlockBytes));
        }
    }
    return map;
}

DalkHeadTool::DalkHeadTool(int jobDirectoryBytes)
    : m_jobDirectory(size_t(std::max(jobDirectoryBytes, 0)), 0) {}

void DalkHeadTool::SetRegister(uint8_t address, uint8_t value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_registers[address] = value;
}

void DalkHeadTool::SetFirmware(uint8_t version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firmware = version;
}

void DalkHeadTool::SetModules(std::vector<Module> modules) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_modules = std::move(modules);
}

void DalkHeadTool::SetClock(const std::array<uint8_t, 6>& clock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock;
}

void DalkHeadTool::SetJob(int index, uint16_t endBlock, const std::array<uint8_t, 6>& stamp) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t at = size_t(index) * kJobEntryBytes;
    if (index < 0 || at + kJobEntryBytes > m_jobDirectory.size())
        return;
    m_jobDirectory[at] = uint8_t(endBlock & 0xFF);
    m_jobDirectory[at + 1] = uint8_t(endBlock >> 8);
    std::copy(stamp.begin(), stamp.end(), m_jobDirectory.begin() + long(at) + 2);
}

void DalkHeadTool::SetJobDirectoryBytes(int bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobDirectory.resize(size_t(std::max(bytes, 0)), 0);
}

void DalkHeadTool::SetSilent(uint8_t command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent.insert(command);
}

std::optional<std::vector<uint8_t>> DalkHeadTool::Answer(const Command& command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (command.framing != Framing::Dalk || m_silent.count(command.code))
        return std::nullopt;
    switch (command.code) {
    case kPing:
        return std::vector<uint8_t>{0xBA};
    case kReadRegister:
        if (command.data.size() != 1)
            return std::nullopt;
        return std::vector<uint8_t>{m_registers[command.data[0]]};
    case kReadFirmware:
        return std::vector<uint8_t>{m_firmware};
    case kReadModuleMap: {
        const std::array<uint8_t, kMapBytes> map = ModuleMap(m_modules);
        return std::vector<uint8_t>(map.begin(), map.end());
    }
    case kReadClock:
        return std::vector<uint8_t>(m_clock.begin(), m_clock.end());
    case kReadJobDirectory:
        return m_jobDirectory;
    default:
        // Box commands and the like: taken without a word.
        return std::vector<uint8_t>{};
    }
}

} // namespace toolsim
