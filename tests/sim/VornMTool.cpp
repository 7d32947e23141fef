/*
 * Simulates a VORN-M as a state machine driven from outside, with the time passed in. Framed
 * commands go through Answer and raw bytes through OnRawByte; what the tool sends unasked is
 * announced by NextSend and fetched with SendDue. Start times and counters are kept, so rotor
 * position, job messages and live frames are computed for the moment asked about. The attitude
 * source runs the calibration backwards, from a chosen attitude to the raw counts that would
 * produce it. Public calls take m_mutex; helpers such as NextJobSend, StartTurn and AppendPage
 * expect it to be held.
 */
#include "VornMTool.h"

#include "tests/kestrin/SyntheticRun.h"

#include <algorithm>
#include <cmath>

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
constexpr uint8_t kStartJob = 119;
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
constexpr uint8_t kPrepareTransfer = 179;
constexpr uint8_t kSendPages = 79;
constexpr uint8_t kResendPage = 72;
constexpr uint8_t kReadFirmware = 0xF3;

// Set in the rotor word while the rotor turns; the count has the twelve bits below it, 0 to 4095.
constexpr uint16_t kTurning = 0x1000;
// Three lead bytes and ten pairs: 3 + 10 * 2.
constexpr size_t kTurnSequenceBytes = 23;

// Low byte first: 0x1234 goes out as 34 12.
void PutU16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(uint8_t(v & 0xFF));
    out->push_back(uint8_t(v >> 8));
}

// Low byte first as well; bits above the 24th are dropped.
void PutU24(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v & 0xFF));
    out->push_back(uint8_t(v >> 8));
    out->push_back(uint8_t(v >> 16));
}

// FF FF FF, then the pair ten times.
bool IsTurnSequence(const std::vector<uint8_t>& tail, uint8_t first, uint8_t second) {
    if (tail.size() < kTurnSequenceBytes)
        return false;
    // Looks at the last 23 bytes alone, so whatever came before the sequence does not matter.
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
    // 0xFF is the erased state: JobCount takes an entry full of it as free, and reads past the
    // stored data give the same byte.
    m_config.fill(0xFF);
    m_jobDirectory.fill(0xFF);
    m_image.fill(0xFF);
    // kReadSupply indexes this list and takes a remainder by its size, so it must hold at least
    // one reading.
    m_supply.push_back({});
}

// Serial 4031 is given as 31 and 4.
void VornMTool::SetSerial(uint8_t low, uint8_t thousands) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serial = {low, thousands};
}

void VornMTool::SetFirmware(uint16_t version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firmware = version;
}

void VornMTool::SetConfigWord(uint16_t address, uint16_t value) {
    // No lock here: SetConfigBytes takes m_mutex, which a thread cannot lock twice.
    SetConfigBytes(address, {uint8_t(value & 0xFF), uint8_t(value >> 8)});
}

void VornMTool::SetConfigBytes(uint16_t address, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bytes that would run past the end of the memory are dropped.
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
    // Zeroing the entry also marks it as used, since a free one is all 0xFF.
    std::fill(entry, entry + kJobEntryBytes, 0);
    // 24 bits, low byte first: page 0x012345 is stored as 45 23 01.
    entry[0] = uint8_t(lastPage);
    entry[1] = uint8_t(lastPage >> 8);
    entry[2] = uint8_t(lastPage >> 16);
}

void VornMTool::SetJob(int index, uint32_t lastPage, const std::array<uint8_t, 6>& start, int viduSerial) {
    // Called before the lock is taken, because it locks m_mutex itself. It clears the entry, so
    // the start and the serial have to be written after it.
    SetJob(index, lastPage);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= kJobDirectoryBytes / kJobEntryBytes)
        return;
    uint8_t* entry = m_jobDirectory.data() + index * kJobEntryBytes;
    std::copy(start.begin(), start.end(), entry + 3);
    // 5123 is stored as 5 and 123; bytes 9 to 12 stay zero.
    entry[13] = uint8_t(viduSerial / 1000);
    entry[14] = uint8_t(viduSerial % 1000);
}

void VornMTool::SetMemory(std::vector<uint8_t> memory, std::vector<uint32_t> badSumOnce) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_memory = std::move(memory);
    // Pages listed here go out with a wrong sum the first time they are sent; AppendPage then
    // strikes them off.
    m_badSumOnce = {badSumOnce.begin(), badSumOnce.end()};
}

int VornMTool::PagesSent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pagesSent;
}

// 256 data bytes and their plain sum, low byte first.
void VornMTool::AppendPage(std::vector<uint8_t>* out, uint32_t page) {
    uint16_t sum = 0;
    const size_t at = size_t(page) * kMemoryPageBytes;
    for (size_t i = 0; i < kMemoryPageBytes; ++i) {
        // Pages beyond the recording read as 0xFF. Their sum, 256 * 255 = 0xFF00, is the largest a
        // page can have, so 16 bits do not overflow.
        const uint8_t b = at + i < m_memory.size() ? m_memory[at + i] : 0xFF;
        out->push_back(b);
        sum = uint16_t(sum + b);
    }
    // erase finds the page the first time only, so a repeat carries the right sum. Flipping one
    // bit in both bytes makes the sum differ for certain: 0xFF00 becomes 0xFE01.
    if (m_badSumOnce.erase(page))
        sum = uint16_t(sum ^ 0x0101);
    PutU16(out, sum);
    ++m_pagesSent;
}

int VornMTool::JobCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts from the front and stops at the first free entry; a job stored after a gap is not
    // counted.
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
    // An empty list becomes one default reading, and the index starts over because the old one
    // could lie past the new list's end.
    m_supply = readings.empty() ? std::vector<Supply>{Supply{}} : std::move(readings);
    m_nextSupply = 0;
}

void VornMTool::SetSilent(uint8_t command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A silenced command gets no answer at all and does not appear among the received ones.
    m_silent.insert(command);
}

void VornMTool::SetVidu(uint8_t thousands, uint8_t units, std::chrono::milliseconds powerUp) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_viduSerial = {thousands, units};
    // Takes effect at the next power-on; one already under way keeps its time.
    m_viduPowerUp = powerUp;
}

void VornMTool::SetViduAnnounce(std::optional<uint8_t> byte) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_viduAnnounce = byte;
}

void VornMTool::SetImage(const std::vector<uint8_t>& image) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A shorter image leaves the rest erased, a longer one is cut off.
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
    // Equal ends mean a rotor at rest, here at pos0.
    m_rotorFrom = m_rotorTo = pos0;
}

void VornMTool::SetRotorMiss(int counts) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Added to the target of later kTurnRotor commands, while kRotorReferences goes on reporting
    // the positions without it.
    m_rotorMiss = counts;
}

void VornMTool::SetStreamingTurnMiss(int counts) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The same for turns asked for by the raw byte sequence during streaming.
    m_streamingTurnMiss = counts;
}

void VornMTool::RefusePage(uint8_t page, int times) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The next writes of this page, as many as given, are answered 0 and leave the image as it
    // was. A new call replaces the previous refusal.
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
    // LiveFrame calls the source with m_mutex held, so the source must not call the tool's locking
    // methods.
    m_source = std::move(source);
}

void VornMTool::SetAttitudeSource(std::shared_ptr<VornMAttitudeSource> source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_attitudeSource = std::move(source);
}

void VornMTool::SetJobScript(const JobScript& script) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobScript = script;
}

// Works out when the next job message is due from how many have been sent. With a self-test of 3
// s, a log start at 30 s and a heartbeat of 5 s, they fall at 3, 30, 35 and 40 s after the start
// command.
std::optional<TimePoint> VornMTool::NextJobSend() const {
    if (!m_jobAt)
        return std::nullopt;
    if (m_jobSent == 0)
        return *m_jobAt + m_jobScript.selfTest;
    // A self-test reply that does not begin with 0xA0 ends the job: nothing follows it.
    if (!m_jobScript.logStart || m_jobScript.selfTestReply[0] != 0xA0)
        return std::nullopt;
    // Counted from the start command, not from the end of the self-test.
    const TimePoint log = *m_jobAt + *m_jobScript.logStart;
    if (m_jobSent == 1)
        return log;
    if (m_jobScript.heartbeat.count() <= 0)
        return std::nullopt;
    // m_jobSent is 2 when the first beat is due, which puts it one heartbeat after the log start.
    return log + m_jobScript.heartbeat * (m_jobSent - 1);
}

void VornMTool::SetStreamFaults(const StreamFaults& faults) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streamFaults = faults;
    // SendDue steps from frame to frame by this period; at zero it would not get past the present,
    // and the attitude source divides by it.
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

// While turning, the position lies on a straight line between the ends: from 300 to 800 in 3 s,
// after 1.2 s it is 500 and the word is 0x11F4. Once there, the word is the plain count. A turn
// time of zero is caught by the first test, ahead of the division.
uint16_t VornMTool::RotorWordAt(TimePoint now) const {
    if (now >= m_turnStart + m_turnTime || m_rotorFrom == m_rotorTo)
        return m_rotorTo;
    const double done = std::chrono::duration<double>(now - m_turnStart) / m_turnTime;
    const int position = int(m_rotorFrom + (int(m_rotorTo) - int(m_rotorFrom)) * done);
    return uint16_t(kTurning | (position & 0x0FFF));
}

double VornMTool::RotorAngleAt(TimePoint now) const {
    // Equal positions give no scale, and the division below would be by zero.
    if (m_pos180 == m_pos0)
        return 0.0;
    // With positions 300 and 800, count 500 is (500 - 300) / 500 * 180 = 72 degrees.
    return double(int(RotorWordAt(now) & 0x0FFF) - int(m_pos0)) / double(int(m_pos180) - int(m_pos0)) * 180.0;
}

void VornMTool::StartTurn(uint16_t target, TimePoint now) {
    // Read before the turn's fields change, so a rotor still moving starts the new turn from where
    // it is. The new turn takes m_turnTime whatever the distance.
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
    // nullopt means no answer at all; an empty reply is different, as it still stands for an
    // acknowledgement.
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
        // The request is the address, low byte first, then the number of bytes.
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
        // The enable is used up even when the command turns out to be malformed.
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
    case kPrepareTransfer:
        return reply;
    case kSendPages:
        // 0, first page (24 bits), page count.
        if (data.size() == 5) {
            const uint32_t first = uint32_t(data[1] | (data[2] << 8) | (data[3] << 16));
            for (uint32_t p = first; p < first + data[4]; ++p)
                AppendPage(&reply, p);
        }
        return reply;
    case kResendPage:
        // Laid out like kSendPages without the count. A page whose sum was spoilt on its first
        // sending comes out right here.
        if (data.size() == 4)
            AppendPage(&reply, uint32_t(data[1] | (data[2] << 8) | (data[3] << 16)));
        return reply;
    case kResetJobs:
        // The directory alone is erased; the recorded pages can still be read.
        m_jobDirectory.fill(0xFF);
        return reply;
    case kReadSupply: {
        // Readings are handed out in turn and start over after the last.
        const Supply& s = m_supply[m_nextSupply];
        m_nextSupply = (m_nextSupply + 1) % m_supply.size();
        PutU16(&reply, s.battery);
        PutU16(&reply, s.headVoltage);
        PutU16(&reply, s.temperature);
        PutU16(&reply, s.current);
        return reply;
    }
    case kViduOn:
        // Switching on while already on neither restarts the power-up nor repeats the
        // announcement.
        if (!m_viduOnAt) {
            m_viduOnAt = command.at + m_viduPowerUp;
            m_viduAnnounced = false;
        }
        return reply;
    case kViduOff:
        m_viduOnAt.reset();
        return reply;
    case kDetectVidu:
        // Nine 0xFF bytes are the reply without a VIDU, and also while it is still powering up.
        if (m_viduOnAt && command.at >= *m_viduOnAt)
            return std::vector<uint8_t>{1, 0, m_viduSerial[0], m_viduSerial[1], 0, 0, 0, 0, 0};
        return std::vector<uint8_t>(9, 0xFF);
    case kReadPage: {
        // A leading 0, then the page; a malformed request gets 0xFF throughout the page.
        reply.assign(1 + kPageBytes, 0xFF);
        reply[0] = 0;
        if (data.size() == 1 && data[0] < kImagePages)
            std::copy_n(m_image.begin() + data[0] * kPageBytes, kPageBytes, reply.begin() + 1);
        return reply;
    }
    case kWritePage:
        // The reply is 1 for a page written and 0 for one refused.
        if (data.size() != 1 + kPageBytes || data[0] >= kImagePages)
            return std::vector<uint8_t>{0};
        if (data[0] == m_refusedPage && m_refusals > 0) {
            --m_refusals;
            return std::vector<uint8_t>{0};
        }
        std::copy(data.begin() + 1, data.end(), m_image.begin() + data[0] * kPageBytes);
        return std::vector<uint8_t>{1};
    case kReadViduWord:
        // The third byte picks the word; anything else reads as zero.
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
        // 0 selects pos0 and 2 selects pos180. With a miss of 12 the rotor ends at 812 instead of
        // 800.
        if (data.size() == 1 && (data[0] == 0 || data[0] == 2))
            StartTurn(uint16_t((data[0] == 0 ? m_pos0 : m_pos180) + m_rotorMiss), command.at);
        return reply;
    case kRotorReferences:
        PutU16(&reply, m_pos0);
        PutU16(&reply, 0);
        PutU16(&reply, m_pos180);
        PutU16(&reply, 0);
        return reply;
    case kStartJob:
        // A second start command begins the script over.
        m_jobAt = command.at;
        m_jobSent = 0;
        return reply;
    case kStartStream:
        m_streaming = true;
        // Frames are timed from here; the first is due one period later.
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
    // Keeps the last 23 bytes, enough for the longest sequence looked for below.
    if (m_rawTail.size() > kTurnSequenceBytes)
        m_rawTail.erase(m_rawTail.begin());
    const size_t n = m_rawTail.size();
    // FF 33 CC stops both the stream and the job, whether or not the tool is streaming. The tail
    // is cleared so that its bytes cannot count towards a later sequence.
    if (n >= 3 && m_rawTail[n - 3] == 0xFF && m_rawTail[n - 2] == 0x33 && m_rawTail[n - 1] == 0xCC) {
        m_streaming = false;
        m_jobAt.reset();
        m_rawTail.clear();
        return;
    }
    // The turn sequences have an effect during streaming only; at other times the rotor is turned
    // with kTurnRotor.
    if (!m_streaming)
        return;
    const bool toPos0 = IsTurnSequence(m_rawTail, 0x6F, 0x90);
    if (toPos0 || IsTurnSequence(m_rawTail, 0x70, 0x8F)) {
        // Counted even when the rotor is already headed there and StartTurn changes nothing.
        ++m_streamingTurns;
        StartTurn(uint16_t((toPos0 ? m_pos0 : m_pos180) + m_streamingTurnMiss), now);
        m_rawTail.clear();
    }
}

std::optional<TimePoint> VornMTool::NextSend() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The earliest of announcement, job message and frame. The conditions have to match those in
    // SendDue, or the caller would be sent back for something that does not come.
    std::optional<TimePoint> next;
    if (m_viduAnnounce && m_viduOnAt && !m_viduAnnounced)
        next = *m_viduOnAt;
    if (const auto job = NextJobSend(); job && (!next || *job < *next))
        next = job;
    // With silentAfter below zero there is no limit; otherwise the stream stays on but sends
    // nothing after that many frames.
    if (!m_streaming || (m_streamFaults.silentAfter >= 0 && m_framesSent >= m_streamFaults.silentAfter))
        return next;
    // Computed from the stream's start, not from the last frame, so late calls do not shift the
    // rhythm: with 10000 us, frame 0 is due at 10 ms and frame 2 at 30 ms.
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
    // A late call sends all that was missed. Output is grouped by kind: the announcement, then job
    // messages, then frames, even where their times overlap.
    for (auto job = NextJobSend(); job && *job <= now; job = NextJobSend()) {
        if (m_jobSent == 0) {
            out.insert(out.end(), m_jobScript.selfTestReply.begin(), m_jobScript.selfTestReply.end());
        } else if (m_jobSent == 1) {
            out.push_back(0xA0);
            out.push_back(m_jobScript.jobByte);
        } else {
            out.push_back(0xD0);
            out.push_back(0xD0);
        }
        ++m_jobSent;
    }
    while (m_streaming && (m_streamFaults.silentAfter < 0 || m_framesSent < m_streamFaults.silentAfter)) {
        const TimePoint due =
            m_streamStart + std::chrono::microseconds(int64_t(m_framesSent + 1) * m_streamFaults.periodUs);
        if (due > now)
            break;
        // Built for its own due time, so a frame that is caught up late still holds the rotor
        // position and attitude of its moment.
        std::vector<uint8_t> frame = LiveFrame(m_framesSent, due);
        out.insert(out.end(), frame.begin(), frame.end());
        ++m_framesSent;
    }
    return out;
}

// AA 23 DC, 35 payload bytes, a checksum that makes FF + payload + checksum
// a multiple of 256, BB.
std::vector<uint8_t> VornMTool::LiveFrame(int n, TimePoint at) {
    LiveSample s = m_source ? m_source(n) : LiveSample{};
    // The attitude source replaces the whole sample. It gets the rotor angle at both ends of the
    // frame, because a turning rotor shows in the gyro rates.
    if (m_attitudeSource) {
        const auto period = std::chrono::microseconds(m_streamFaults.periodUs);
        const double seconds = std::chrono::duration<double>(at - m_streamStart).count();
        s = m_attitudeSource->Sample(n, seconds, std::chrono::duration<double>(period).count(),
                                     RotorAngleAt(at), RotorAngleAt(at + period));
    }
    // A period of 5 picks frames 4, 9 and so on; 0 switches the fault off.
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
    // A payload sum of 0x10 brings this to 0x0F and the checksum to 0xF1; 0xFF + 0x10 + 0xF1 is
    // 0x200.
    uint8_t sum = 0xFF;
    for (size_t i = 3; i < frame.size(); ++i)
        sum = uint8_t(sum + frame[i]);
    frame.push_back(uint8_t(0x100 - sum));
    frame.push_back(0xBB);
    // Index 38 is the checksum of a complete frame, so this has to come before a byte is taken
    // out.
    if (every(m_streamFaults.corruptEvery))
        frame[38] ^= 0x5A;
    // The frame shrinks from 40 to 39 bytes, with its header and end byte in place.
    if (every(m_streamFaults.loseByteEvery))
        frame.erase(frame.begin() + 20);
    if (every(m_streamFaults.strayEvery))
        frame.insert(frame.end(), m_streamFaults.stray.begin(), m_streamFaults.stray.end());
    return frame;
}

} // namespace toolsim

namespace toolsim {

namespace {

// The size of one count: 2500 is spread over 2^23 counts.
constexpr double kCountScale = 2500.0 / 8388608.0;
constexpr uint32_t kMidScale = 0x800000;

// Zero sits at 0x800000, so 1250 becomes 0xC00000 and -2500 becomes 0. Values beyond the range
// stick at its ends instead of wrapping.
uint32_t OffsetBinary(double value) {
    const double c = std::round(value / kCountScale) + double(kMidScale);
    return uint32_t(std::clamp(c, 0.0, double(0xFFFFFF)));
}

// Zero is 0 here: 1250 becomes 0x400000 and -1250 becomes 0xC00000. The upper limit is 0x7FFFFF,
// one count short of 2500.
uint32_t TwosComplement(double value) {
    const double c = std::clamp(std::round(value / kCountScale), -double(kMidScale), double(kMidScale - 1));
    return uint32_t(int32_t(c)) & 0xFFFFFF;
}

// The thermometers' counts for a temperature (the inverses of the module's
// conversions).
uint16_t DiodeCount(double celsius) {
    // 45 degrees gives 1340 * 32768 / 2500, rounded to 17564. Above about -54 degrees the count
    // stays below 0x8000, which leaves the top bit free for the mark that Sample sets.
    return uint16_t(std::lround(((45.0 - celsius) * 11.7 + 1340.0) * 32768.0 / 2500.0));
}

uint16_t GyroZCount(double celsius) {
    // 25 degrees gives 52.1 * 14.7, rounded to 766.
    return uint16_t(std::lround((celsius + 27.1) * 14.7));
}

// The raw values r that an affine calibration f reads as target:
// f(r) = A r + f(0), A found from unit steps.
template <typename F> synthetic::Vec3 Invert(const F& f, const synthetic::Vec3& target) {
    // The step's size cancels out for an affine f, so one call at zero and one along each axis are
    // enough. A has to be invertible.
    constexpr double kStep = 100.0;
    const synthetic::Vec3 zero = f({0.0, 0.0, 0.0});
    const synthetic::Vec3 cx = (1.0 / kStep) * (f({kStep, 0.0, 0.0}) - zero);
    const synthetic::Vec3 cy = (1.0 / kStep) * (f({0.0, kStep, 0.0}) - zero);
    const synthetic::Vec3 cz = (1.0 / kStep) * (f({0.0, 0.0, kStep}) - zero);
    return synthetic::Mat3::FromColumns(cx, cy, cz).Inverse() * (target - zero);
}

} // namespace

VornMAttitudeSource::VornMAttitudeSource(const CKestrin& calibration, uint32_t seed)
    : m_calibration(calibration), m_random(seed) {
    m_tool.mechToGyro = synthetic::Mat3::From(calibration.m_mechToGyro);
}

void VornMAttitudeSource::SetLatitude(double degrees) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tool.latitude = degrees;
}

void VornMAttitudeSource::SetMisalignment(double angle, double direction) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tool.moduleTilt = angle;
    m_tool.moduleTiltDirection = direction;
}

void VornMAttitudeSource::SetAttitude(const synthetic::Attitude& well) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Equal ends without a duration: a move under way is dropped and the tool is at the new
    // attitude at once.
    m_from = m_to = well;
    m_moveSeconds = 0.0;
    m_moveStartPending = false;
}

void VornMAttitudeSource::MoveTo(const synthetic::Attitude& well, double seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Starts from the attitude at the last sample, so one move can interrupt another without a
    // jump. It has to be worked out before the fields below change, since AttitudeAt reads them.
    m_from = AttitudeAt(m_lastSeconds);
    m_to = well;
    m_moveSeconds = seconds;
    // The stream's time is known from Sample alone, so the next sample sets the start: if it comes
    // at 4.1 s, a move of 10 s is halfway at 9.1 s.
    m_moveStartPending = true;
}

void VornMAttitudeSource::SetNoise(double rate, double accel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rateNoise = rate;
    m_accelNoise = accel;
}

void VornMAttitudeSource::SetGyroBias(const synthetic::Vec3& bias) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gyroBias = bias;
}

void VornMAttitudeSource::SetTemperatures(double gyro, double accel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gyroTemp = gyro;
    m_accelTemp = accel;
}

synthetic::Attitude VornMAttitudeSource::Attitude() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return AttitudeAt(m_lastSeconds);
}

synthetic::Attitude VornMAttitudeSource::AttitudeAt(double seconds) const {
    // A move not yet begun stays at its start; one with no duration has already arrived and must
    // not reach the division below.
    if (m_moveStartPending || m_moveSeconds <= 0.0)
        return m_moveStartPending ? m_from : m_to;
    const double s = std::clamp((seconds - m_moveStart) / m_moveSeconds, 0.0, 1.0);
    // The angles are interpolated as plain numbers: an azimuth going from 350 to 10 passes through
    // 180, not through north.
    return {m_from.inclination + (m_to.inclination - m_from.inclination) * s,
            m_from.azimuth + (m_to.azimuth - m_from.azimuth) * s,
            m_from.toolFace + (m_to.toolFace - m_from.toolFace) * s};
}

synthetic::Mat3 VornMAttitudeSource::Imu(double seconds, double rotor) const {
    // A copy, so that Sample can ask for two rotor angles without changing m_tool.
    synthetic::SyntheticTool tool = m_tool;
    tool.indexAngle = rotor;
    return tool.ImuMatrix(AttitudeAt(seconds));
}

VornMTool::LiveSample VornMAttitudeSource::Sample(int frame, double seconds, double frameSeconds,
                                                  double rotorNow, double rotorNext) {
    using synthetic::Vec3;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Settled before the calls to Imu below, which need the move's start.
    if (m_moveStartPending) {
        m_moveStart = seconds;
        m_moveStartPending = false;
    }
    m_lastSeconds = seconds;
    const synthetic::Mat3 now = Imu(seconds, rotorNow);
    // The orientation one frame later; the rate sent is the turn between the two, averaged over
    // the frame.
    const synthetic::Mat3 next = Imu(seconds + frameSeconds, rotorNext);
    // The inertial turn of the module over the frame (the earth's included),
    // mechanical frame, deg/h.
    const Vec3 earth = m_tool.EarthRate();
    // The earth's rate in deg/h times seconds / 3600 is an angle in degrees: 15 deg/h over 0.1 s
    // is about 0.0004.
    const synthetic::Mat3 earthTurn =
        synthetic::Rotation(synthetic::Norm(earth) * frameSeconds / 3600.0, earth);
    // The factor takes radians per frame to degrees per hour. For a tool at rest, now and next are
    // equal and what remains is the earth's rate as the module sees it.
    const Vec3 turn = (synthetic::Deg(1.0) * 3600.0 / frameSeconds) *
                      synthetic::RotationLog(now.Transposed() * earthTurn * next);
    // A deviation of zero draws no random number, so switching one noise off changes the values
    // the other gets from the same seed.
    auto noise = [this](double sd) { return sd > 0.0 ? sd * m_normal(m_random) : 0.0; };
    const Vec3 accel =
        m_tool.AcelFor(now) + Vec3{noise(m_accelNoise), noise(m_accelNoise), noise(m_accelNoise)};
    // Bias and noise are added after the mounting matrix, in the gyros' own frame.
    const Vec3 rate = m_tool.mechToGyro * turn + m_gyroBias +
                      Vec3{noise(m_rateNoise), noise(m_rateNoise), noise(m_rateNoise)};

    const CARTXYZ accelTemp(m_accelTemp, m_accelTemp, m_accelTemp);
    const CARTXYZ gyroTemp(m_gyroTemp, m_gyroTemp, m_gyroTemp);
    // Finds the raw readings that the calibration would turn into accel, because a live frame
    // carries uncorrected values.
    const Vec3 rawAccel = Invert(
        [&](const Vec3& r) {
            return synthetic::FromCart(m_calibration.CalibrarAcel(synthetic::ToCart(r), accelTemp));
        },
        accel);
    // The gyros' g-sensitivity reads the calibrated accelerations.
    const CARTXYZ calibratedAccel = m_calibration.CalibrarAcel(synthetic::ToCart(rawAccel), accelTemp);
    // Acceleration and temperature are held fixed here, since Invert needs a function that is
    // affine in the raw rate alone. The accelerations therefore have to be solved first.
    const Vec3 rawRate = Invert(
        [&](const Vec3& r) {
            return synthetic::FromCart(
                m_calibration.CalibrarGyroSen(synthetic::ToCart(r), calibratedAccel, gyroTemp));
        },
        rate);

    VornMTool::LiveSample s;
    // The x and y gyros are mounted reversed.
    s.rate = {OffsetBinary(-rawRate.x), OffsetBinary(-rawRate.y), TwosComplement(rawRate.z)};
    s.accel = {OffsetBinary(rawAccel.x), OffsetBinary(rawAccel.y), OffsetBinary(rawAccel.z)};
    // The thermometers take turns: accelerometer and gyro 1, then gyros 3 and 2.
    if (frame % 2 == 0) {
        // The top bit marks the pair sent in even frames, so a reader can tell which thermometers
        // a frame carries.
        s.temperatureA = uint16_t(0x8000 | DiodeCount(m_accelTemp));
        s.temperatureB = uint16_t(0x8000 | DiodeCount(m_gyroTemp));
    } else {
        s.temperatureA = GyroZCount(m_gyroTemp);
        s.temperatureB = DiodeCount(m_gyroTemp);
    }
    return s;
}

} // namespace toolsim
