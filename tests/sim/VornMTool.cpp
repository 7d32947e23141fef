#include "VornMTool.h"

#include <algorithm>

namespace toolsim {

namespace {

constexpr uint8_t kPing = 7;
constexpr uint8_t kGo = 3;
constexpr uint8_t kReadSupply = 0x31;
constexpr uint8_t kReadClock = 0x36;
constexpr uint8_t kReadJobDirectory = 0x70;
constexpr uint8_t kReadConfig = 0xA1;
constexpr uint8_t kReadSerial = 0xF2;
constexpr uint8_t kReadFirmware = 0xF3;

void PutU16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(uint8_t(v & 0xFF));
    out->push_back(uint8_t(v >> 8));
}

} // namespace

VornMTool::VornMTool() {
    m_config.fill(0xFF);
    m_jobDirectory.fill(0xFF);
    m_supply.push_back({});
}

void VornMTool::SetSerial(uint8_t low, uint8_t thousands) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serial = {low, thousands};
}

void VornMTool::SetFirmware(uint16_t version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firmware = version;
}

void VornMTool::SetConfigWord(uint16_t address, uint16_t value) {
    SetConfigBytes(address, {uint8_t(value & 0xFF), uint8_t(value >> 8)});
}

void VornMTool::SetConfigBytes(uint16_t address, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < bytes.size() && address + i < m_config.size(); ++i)
        m_config[address + i] = bytes[i];
}

void VornMTool::SetClock(const std::array<uint8_t, 6>& clock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock;
}

void VornMTool::SetJob(int index, uint32_t lastPage) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= kJobDirectoryBytes / kJobEntryBytes)
        return;
    uint8_t* entry = m_jobDirectory.data() + index * kJobEntryBytes;
    std::fill(entry, entry + kJobEntryBytes, 0);
    entry[0] = uint8_t(lastPage);
    entry[1] = uint8_t(lastPage >> 8);
    entry[2] = uint8_t(lastPage >> 16);
}

void VornMTool::SetSupply(std::vector<Supply> readings) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_supply = readings.empty() ? std::vector<Supply>{Supply{}} : std::move(readings);
    m_nextSupply = 0;
}

void VornMTool::SetSilent(uint8_t command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent.insert(command);
}

std::optional<std::vector<uint8_t>> VornMTool::Answer(const Command& command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (command.framing != Framing::Vorn || m_silent.count(command.code))
        return std::nullopt;
    std::vector<uint8_t> reply;
    switch (command.code) {
    case kPing:
        return std::vector<uint8_t>{0xAB};
    case kGo:
        return std::vector<uint8_t>{0xBA};
    case kReadSerial:
        return std::vector<uint8_t>{m_serial[0], m_serial[1]};
    case kReadFirmware:
        PutU16(&reply, m_firmware);
        return reply;
    case kReadConfig: {
        if (command.data.size() != 3)
            return std::vector<uint8_t>{};
        const size_t address = size_t(command.data[0] | (command.data[1] << 8));
        for (size_t i = 0; i < command.data[2]; ++i)
            reply.push_back(address + i < m_config.size() ? m_config[address + i] : 0xFF);
        return reply;
    }
    case kReadClock:
        return std::vector<uint8_t>(m_clock.begin(), m_clock.end());
    case kReadJobDirectory:
        return std::vector<uint8_t>(m_jobDirectory.begin(), m_jobDirectory.end());
    case kReadSupply: {
        const Supply& s = m_supply[m_nextSupply];
        m_nextSupply = (m_nextSupply + 1) % m_supply.size();
        PutU16(&reply, s.battery);
        PutU16(&reply, s.headVoltage);
        PutU16(&reply, s.temperature);
        PutU16(&reply, s.current);
        return reply;
    }
    default:
        // Mode switches and the like: the acknowledgement alone.
        return reply;
    }
}

} // namespace toolsim
