/*
 * Plays a DALK memory head by turning each command frame into reply bytes. Answer is the way in:
 * it drops silenced commands, counts the rest, applies writes and then serves reads, handing the
 * block commands to AnswerBlockCommand. No value means the head stays silent, while an empty
 * vector means it took the command and sends no bytes. One mutex guards the state so settings can
 * change while commands arrive; it is not recursive, so code running under Answer must not call
 * the locking methods.
 */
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
constexpr uint8_t kReadCommandFrame = 0x95;
constexpr uint8_t kWriteRegister = 0x1C;
constexpr uint8_t kSetClock = 0x1A;
constexpr uint8_t kWriteModuleMap = 0x18;
constexpr uint8_t kWriteCommandFrame = 0x23;
constexpr uint8_t kWriteModuleAddresses = 0x17;
constexpr uint8_t kEraseData = 0x09;
constexpr uint8_t kSelectBlock = 5;
constexpr uint8_t kReadBlock = 128;
constexpr uint8_t kReadNextBlock = 129;
constexpr size_t kMemoryBlockBytes = 1056;
constexpr uint8_t kAck = 0xBA;
constexpr uint8_t kWrongAck = 0x55;
constexpr int kBlockBytes = 8;
constexpr size_t kCommandFrameBytes = 16;

} // namespace

// Writes address and length pairs until the map is full. Modules {0xD2, 5} and {0xE8, 16} give D2
// 05 E8 08 E9 08 and 26 zero bytes. The map holds 16 pairs; whatever does not fit is left out, and
// a record length of 0 or less adds no pair.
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

// An entry that does not lie wholly inside the directory is ignored: 48 bytes hold indexes 0 to 5,
// and index 6 would end at byte 56. The end block is stored low byte first, so 0x0123 becomes 23
// 01.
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

void DalkHeadTool::SetMemory(std::function<std::vector<uint8_t>(uint16_t block)> memory) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_memory = std::move(memory);
}

// Also clears the count of lost reads and the latched silence, so this is what brings a
// fallen-silent head back. The selected block stays.
void DalkHeadTool::SetDownloadFaults(const DownloadFaults& faults) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_downloadFaults = faults;
    m_lostReads = 0;
    m_fallenSilent = false;
}

uint16_t DalkHeadTool::SelectedBlock() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_selectedBlock;
}

// Select, read, and advance-and-read, with the download's fault switches.
std::optional<std::vector<uint8_t>> DalkHeadTool::AnswerBlockCommand(const Command& command) {
    const DownloadFaults& f = m_downloadFaults;
    // Latches: once a block at or past the limit is touched, the flag stays set, and Answer then
    // refuses every command before it gets here.
    auto fallsSilent = [&](uint16_t block) {
        if (f.silentFromBlock >= 0 && block >= f.silentFromBlock)
            m_fallenSilent = true;
        return m_fallenSilent;
    };
    if (command.code == kSelectBlock) {
        if (command.data.size() != 2)
            return std::nullopt;
        const uint16_t block = uint16_t(command.data[0] | (command.data[1] << 8));
        if (fallsSilent(block))
            return std::nullopt;
        m_selectedBlock = block;
        return std::vector<uint8_t>{kAck};
    }
    // The step comes before the fault checks, so an unanswered advance still moves on: from block
    // 4, a lost 129 leaves block 5 selected, and 128 then reads block 5.
    if (command.code == kReadNextBlock)
        ++m_selectedBlock;
    if (fallsSilent(m_selectedBlock))
        return std::nullopt;
    // With loseBlock 3 and loseTimes 2, the first two reads of block 3 get nothing and the third
    // gets the data.
    if (f.loseBlock >= 0 && m_selectedBlock == f.loseBlock && m_lostReads < f.loseTimes) {
        ++m_lostReads;
        return std::nullopt;
    }
    // The memory function runs with the mutex held, so it must not call this head's locking
    // methods. Its result is padded with FF or trimmed to 1056 bytes.
    std::vector<uint8_t> block = m_memory ? m_memory(m_selectedBlock) : std::vector<uint8_t>{};
    block.resize(kMemoryBlockBytes, 0xFF);
    // The default cut of 100 leaves 956 bytes. The max and min turn a negative cut into none and a
    // cut beyond 1056 into an empty reply.
    if (f.cutFromBlock >= 0 && m_selectedBlock >= f.cutFromBlock)
        block.resize(block.size() - std::min(block.size(), size_t(std::max(f.cutBy, 0))));
    return block;
}

void DalkHeadTool::SetSilent(uint8_t command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent.insert(command);
}

void DalkHeadTool::SetSilent(uint8_t command, uint8_t firstData) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silentWithData.insert({command, firstData});
}

void DalkHeadTool::SetWrongAnswer(uint8_t command, std::optional<uint8_t> firstData) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (firstData)
        m_wrongAnswerWithData.insert({command, *firstData});
    else
        m_wrongAnswer.insert(command);
}

uint8_t DalkHeadTool::Register(uint8_t address) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registers[address];
}

std::optional<std::vector<uint8_t>> DalkHeadTool::WrittenModuleMap() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writtenMap;
}

std::vector<uint8_t> DalkHeadTool::ModuleAddresses() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_moduleAddresses;
}

std::array<uint8_t, 16> DalkHeadTool::CommandFrame() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commandFrame;
}

std::array<uint8_t, 6> DalkHeadTool::Clock() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clock;
}

int DalkHeadTool::CommandCount(uint8_t command) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_commandCounts.find(command);
    return it == m_commandCounts.end() ? 0 : it->second;
}

// The silence checks come before the count, so CommandCount leaves out silenced commands but
// includes those answered with 0x55 or dropped for a bad length.
std::optional<std::vector<uint8_t>> DalkHeadTool::Answer(const Command& command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (command.framing != Framing::Dalk || m_silent.count(command.code) || m_fallenSilent)
        return std::nullopt;
    const bool hasData = !command.data.empty();
    if (hasData && m_silentWithData.count({command.code, command.data[0]}))
        return std::nullopt;
    ++m_commandCounts[command.code];
    const bool wrong = m_wrongAnswer.count(command.code) ||
                       (hasData && m_wrongAnswerWithData.count({command.code, command.data[0]}));
    // A write the head refuses changes nothing.
    const std::vector<uint8_t> ack{wrong ? kWrongAck : kAck};
    switch (command.code) {
    case kWriteRegister:
        if (command.data.size() != 2)
            return std::nullopt;
        if (!wrong)
            m_registers[command.data[0]] = command.data[1];
        return ack;
    case kWriteModuleMap:
        // The stored map is padded or cut to 32 bytes, and from then on it is reported in place of
        // the one built from the modules, even after SetModules.
        if (!wrong) {
            m_writtenMap = command.data;
            m_writtenMap->resize(kMapBytes, 0);
        }
        return ack;
    case kWriteModuleAddresses:
        if (!wrong)
            m_moduleAddresses = command.data;
        return ack;
    case kWriteCommandFrame:
        // The exact length is needed because the copy below fills a fixed 16-byte array.
        if (command.data.size() != kCommandFrameBytes)
            return std::nullopt;
        if (!wrong)
            std::copy(command.data.begin(), command.data.end(), m_commandFrame.begin());
        return ack;
    case kReadCommandFrame:
        return std::vector<uint8_t>(m_commandFrame.begin(), m_commandFrame.end());
    case kSetClock:
        if (command.data.size() != m_clock.size())
            return std::nullopt;
        if (!wrong)
            std::copy(command.data.begin(), command.data.end(), m_clock.begin());
        return ack;
    case kEraseData:
        // Zeroes the directory entries only; the directory's size, the block memory and the
        // selected block stay.
        if (!wrong)
            std::fill(m_jobDirectory.begin(), m_jobDirectory.end(), uint8_t(0));
        return ack;
    case 0x1B:
    case 0x03:
        return ack;
    default:
        break;
    }
    // A wrong answer to a command that gets here is the single byte 0x55, and nothing moves: a
    // refused advance keeps the selected block.
    if (wrong)
        return ack;
    switch (command.code) {
    case kSelectBlock:
    case kReadBlock:
    case kReadNextBlock:
        return AnswerBlockCommand(command);
    case kPing:
        return std::vector<uint8_t>{0xBA};
    case kReadRegister:
        if (command.data.size() != 1)
            return std::nullopt;
        return std::vector<uint8_t>{m_registers[command.data[0]]};
    case kReadFirmware:
        return std::vector<uint8_t>{m_firmware};
    case kReadModuleMap: {
        if (m_writtenMap)
            return *m_writtenMap;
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
