#include "VornMTool.h"

#include <algorithm>

namespace toolsim {

namespace {

constexpr uint8_t kPing = 7;
constexpr uint8_t kGo = 3;
constexpr uint8_t kViduOff = 30;
constexpr uint8_t kReadSupply = 49;
constexpr uint8_t kReadClock = 54;
constexpr uint8_t kSetClock = 55;
constexpr uint8_t kReadViduWord = 80;
constexpr uint8_t kRotorPosition = 81;
constexpr uint8_t kTurnRotor = 84;
constexpr uint8_t kRotorReferences = 85;
constexpr uint8_t kDetectVidu = 102;
constexpr uint8_t kReadPage = 105;
constexpr uint8_t kWritePage = 106;
constexpr uint8_t kReadJobDirectory = 0x70;
constexpr uint8_t kResetJobs = 113;
constexpr uint8_t kStartStream = 120;
constexpr uint8_t kViduOn = 140;
constexpr uint8_t kReadMemory = 161;
constexpr uint8_t kWriteMemory = 162;
constexpr uint8_t kEnableWrite = 163;
constexpr uint8_t kReadSerial = 0xF2;
constexpr uint8_t kReadFirmware = 0xF3;

constexpr uint16_t kTurning = 0x1000;
constexpr size_t kTurnSequenceBytes = 23;

void PutU16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(uint8_t(v & 0xFF));
    out->push_back(uint8_t(v >> 8));
}

void PutU24(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v & 0xFF));
    out->push_back(uint8_t(v >> 8));
    out->push_back(uint8_t(v >> 16));
}

// FF FF FF, then the pair ten times.
bool IsTurnSequence(const std::vector<uint8_t>& tail, uint8_t first, uint8_t second) {
    if (tail.size() < kTurnSequenceBytes)
        return false;
    const uint8_t* s = tail.data() + tail.size() - kTurnSequenceBytes;
    if (s[0] != 0xFF || s[1] != 0xFF || s[2] != 0xFF)
        return false;
    for (size_t i = 3; i < kTurnSequenceBytes; i += 2) {
        if (s[i] != first || s[i + 1] != second)
            return false;
    }
    return true;
}

} // namespace

VornMTool::VornMTool() {
    m_config.fill(0xFF);
    m_jobDirectory.fill(0xFF);
    m_image.fill(0xFF);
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

std::vector<uint8_t> VornMTool::ConfigBytes(uint16_t address, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < size_t(count); ++i)
        out.push_back(address + i < m_config.size() ? m_config[address + i] : 0xFF);
    return out;
}

void VornMTool::SetClock(const std::array<uint8_t, 6>& clock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock;
}

std::array<uint8_t, 6> VornMTool::ToolClock() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clock;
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

int VornMTool::JobCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int jobs = 0;
    while (jobs < kJobDirectoryBytes / kJobEntryBytes &&
           !std::all_of(m_jobDirectory.begin() + jobs * kJobEntryBytes,
                        m_jobDirectory.begin() + (jobs + 1) * kJobEntryBytes,
                        [](uint8_t b) { return b == 0xFF; }))
        ++jobs;
    return jobs;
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

void VornMTool::SetVidu(uint8_t thousands, uint8_t units, std::chrono::milliseconds powerUp) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_viduSerial = {thousands, units};
    m_viduPowerUp = powerUp;
}

void VornMTool::SetViduAnnounce(std::optional<uint8_t> byte) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_viduAnnounce = byte;
}

void VornMTool::SetImage(const std::vector<uint8_t>& image) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_image.fill(0xFF);
    std::copy_n(image.begin(), std::min(image.size(), m_image.size()), m_image.begin());
}

std::vector<uint8_t> VornMTool::Image() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_image.begin(), m_image.end()};
}

void VornMTool::SetRotor(uint16_t pos0, uint16_t pos180, std::chrono::milliseconds turn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pos0 = pos0;
    m_pos180 = pos180;
    m_turnTime = turn;
    m_rotorFrom = m_rotorTo = pos0;
}

void VornMTool::SetRotorMiss(int counts) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rotorMiss = counts;
}

void VornMTool::RefusePage(uint8_t page, int times) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusedPage = page;
    m_refusals = times;
}

std::vector<VornMTool::Received> VornMTool::ReceivedCommands() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void VornMTool::ClearReceived() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
}

void VornMTool::SetToolFaceOffset(uint16_t hundredths) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_toolFaceOffset = hundredths;
}

void VornMTool::SetSensorSource(SensorSource source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source = std::move(source);
}

void VornMTool::SetStreamFaults(const StreamFaults& faults) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streamFaults = faults;
    if (m_streamFaults.periodUs < 1000)
        m_streamFaults.periodUs = 1000;
}

bool VornMTool::Streaming() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streaming;
}

int VornMTool::FramesSent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesSent;
}

int VornMTool::StreamingTurns() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamingTurns;
}

uint16_t VornMTool::RotorWordAt(TimePoint now) const {
    if (now >= m_turnStart + m_turnTime || m_rotorFrom == m_rotorTo)
        return m_rotorTo;
    const double done = std::chrono::duration<double>(now - m_turnStart) / m_turnTime;
    const int position = int(m_rotorFrom + (int(m_rotorTo) - int(m_rotorFrom)) * done);
    return uint16_t(kTurning | (position & 0x0FFF));
}

void VornMTool::StartTurn(uint16_t target, TimePoint now) {
    const uint16_t at = uint16_t(RotorWordAt(now) & 0x0FFF);
    // A repeat of the request already under way changes nothing.
    if (target == m_rotorTo)
        return;
    m_rotorFrom = at;
    m_rotorTo = target;
    m_turnStart = now;
}

std::optional<std::vector<uint8_t>> VornMTool::Answer(const Command& command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (command.framing != Framing::Vorn || m_silent.count(command.code))
        return std::nullopt;
    m_received.push_back({command.code, command.data});
    const std::vector<uint8_t>& data = command.data;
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
    case kReadMemory: {
        if (data.size() != 3)
            return reply;
        const size_t address = size_t(data[0] | (data[1] << 8));
        for (size_t i = 0; i < data[2]; ++i)
            reply.push_back(address + i < m_config.size() ? m_config[address + i] : 0xFF);
        return reply;
    }
    case kEnableWrite:
        m_writeEnabled = true;
        return reply;
    case kWriteMemory: {
        // Each write needs its own enable; without one the tool acknowledges
        // and keeps its memory.
        const bool enabled = m_writeEnabled;
        m_writeEnabled = false;
        if (!enabled || data.size() < 3 || data.size() != size_t(3 + data[2]))
            return reply;
        const size_t address = size_t(data[0] | (data[1] << 8));
        for (size_t i = 0; i < data[2] && address + i < m_config.size(); ++i)
            m_config[address + i] = data[3 + i];
        return reply;
    }
    case kReadClock:
        return std::vector<uint8_t>(m_clock.begin(), m_clock.end());
    case kSetClock:
        if (data.size() == 6)
            std::copy(data.begin(), data.end(), m_clock.begin());
        return reply;
    case kReadJobDirectory:
        return std::vector<uint8_t>(m_jobDirectory.begin(), m_jobDirectory.end());
    case kResetJobs:
        m_jobDirectory.fill(0xFF);
        return reply;
    case kReadSupply: {
        const Supply& s = m_supply[m_nextSupply];
        m_nextSupply = (m_nextSupply + 1) % m_supply.size();
        PutU16(&reply, s.battery);
        PutU16(&reply, s.headVoltage);
        PutU16(&reply, s.temperature);
        PutU16(&reply, s.current);
        return reply;
    }
    case kViduOn:
        if (!m_viduOnAt) {
            m_viduOnAt = command.at + m_viduPowerUp;
            m_viduAnnounced = false;
        }
        return reply;
    case kViduOff:
        m_viduOnAt.reset();
        return reply;
    case kDetectVidu:
        if (m_viduOnAt && command.at >= *m_viduOnAt)
            return std::vector<uint8_t>{1, 0, m_viduSerial[0], m_viduSerial[1], 0, 0, 0, 0, 0};
        return std::vector<uint8_t>(9, 0xFF);
    case kReadPage: {
        reply.assign(1 + kPageBytes, 0xFF);
        reply[0] = 0;
        if (data.size() == 1 && data[0] < kImagePages)
            std::copy_n(m_image.begin() + data[0] * kPageBytes, kPageBytes, reply.begin() + 1);
        return reply;
    }
    case kWritePage:
        if (data.size() != 1 + kPageBytes || data[0] >= kImagePages)
            return std::vector<uint8_t>{0};
        if (data[0] == m_refusedPage && m_refusals > 0) {
            --m_refusals;
            return std::vector<uint8_t>{0};
        }
        std::copy(data.begin() + 1, data.end(), m_image.begin() + data[0] * kPageBytes);
        return std::vector<uint8_t>{1};
    case kReadViduWord:
        if (data.size() == 3 && data[2] == 0x30)
            PutU16(&reply, RotorWordAt(command.at));
        else if (data.size() == 3 && data[2] == 0x34)
            PutU16(&reply, m_toolFaceOffset);
        else
            PutU16(&reply, 0);
        return reply;
    case kRotorPosition:
        PutU16(&reply, RotorWordAt(command.at));
        return reply;
    case kTurnRotor:
        if (data.size() == 1 && (data[0] == 0 || data[0] == 2))
            StartTurn(uint16_t((data[0] == 0 ? m_pos0 : m_pos180) + m_rotorMiss), command.at);
        return reply;
    case kRotorReferences:
        PutU16(&reply, m_pos0);
        PutU16(&reply, 0);
        PutU16(&reply, m_pos180);
        PutU16(&reply, 0);
        return reply;
    case kStartStream:
        m_streaming = true;
        m_streamStart = command.at;
        m_framesSent = 0;
        return reply;
    default:
        // Mode switches and the like: the acknowledgement alone.
        return reply;
    }
}

void VornMTool::OnRawByte(uint8_t byte, TimePoint now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rawTail.push_back(byte);
    if (m_rawTail.size() > kTurnSequenceBytes)
        m_rawTail.erase(m_rawTail.begin());
    const size_t n = m_rawTail.size();
    if (n >= 3 && m_rawTail[n - 3] == 0xFF && m_rawTail[n - 2] == 0x33 && m_rawTail[n - 1] == 0xCC) {
        m_streaming = false;
        m_rawTail.clear();
        return;
    }
    if (!m_streaming)
        return;
    const bool toPos0 = IsTurnSequence(m_rawTail, 0x6F, 0x90);
    if (toPos0 || IsTurnSequence(m_rawTail, 0x70, 0x8F)) {
        ++m_streamingTurns;
        StartTurn(toPos0 ? m_pos0 : m_pos180, now);
        m_rawTail.clear();
    }
}

std::optional<TimePoint> VornMTool::NextSend() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<TimePoint> next;
    if (m_viduAnnounce && m_viduOnAt && !m_viduAnnounced)
        next = *m_viduOnAt;
    if (!m_streaming || (m_streamFaults.silentAfter >= 0 && m_framesSent >= m_streamFaults.silentAfter))
        return next;
    const TimePoint frame =
        m_streamStart + std::chrono::microseconds(int64_t(m_framesSent + 1) * m_streamFaults.periodUs);
    return next && *next < frame ? *next : frame;
}

std::vector<uint8_t> VornMTool::SendDue(TimePoint now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint8_t> out;
    if (m_viduAnnounce && m_viduOnAt && !m_viduAnnounced && *m_viduOnAt <= now) {
        out.push_back(*m_viduAnnounce);
        m_viduAnnounced = true;
    }
    while (m_streaming && (m_streamFaults.silentAfter < 0 || m_framesSent < m_streamFaults.silentAfter)) {
        const TimePoint due =
            m_streamStart + std::chrono::microseconds(int64_t(m_framesSent + 1) * m_streamFaults.periodUs);
        if (due > now)
            break;
        std::vector<uint8_t> frame = LiveFrame(m_framesSent, due);
        out.insert(out.end(), frame.begin(), frame.end());
        ++m_framesSent;
    }
    return out;
}

// AA 23 DC, 35 payload bytes, a checksum that makes FF + payload + checksum
// a multiple of 256, BB.
std::vector<uint8_t> VornMTool::LiveFrame(int n, TimePoint at) {
    const LiveSample s = m_source ? m_source(n) : LiveSample{};
    auto every = [n](int period) { return period > 0 && (n + 1) % period == 0; };
    std::vector<uint8_t> frame{0xAA, 0x23, 0xDC};
    PutU16(&frame, s.battery);
    PutU16(&frame, 0);
    PutU16(&frame, 0);
    PutU16(&frame, s.current);
    PutU16(&frame, RotorWordAt(at));
    frame.push_back(every(m_streamFaults.statusEvery) ? 1 : 0);
    PutU24(&frame, s.rate[0]);
    PutU24(&frame, s.accel[0]);
    PutU16(&frame, 0);
    PutU24(&frame, s.rate[1]);
    PutU24(&frame, s.accel[1]);
    PutU16(&frame, s.temperatureA);
    PutU24(&frame, s.rate[2] & 0xFFFFFF);
    PutU24(&frame, s.accel[2]);
    PutU16(&frame, s.temperatureB);
    uint8_t sum = 0xFF;
    for (size_t i = 3; i < frame.size(); ++i)
        sum = uint8_t(sum + frame[i]);
    frame.push_back(uint8_t(0x100 - sum));
    frame.push_back(0xBB);
    if (every(m_streamFaults.corruptEvery))
        frame[38] ^= 0x5A;
    if (every(m_streamFaults.loseByteEvery))
        frame.erase(frame.begin() + 20);
    if (every(m_streamFaults.strayEvery))
        frame.insert(frame.end(), m_streamFaults.stray.begin(), m_streamFaults.stray.end());
    return frame;
}

} // namespace toolsim
