/*
 * Questions the tool in one fixed sequence and turns its replies into a VornMInfo with report
 * text. Read drives it, from stopping a leftover stream through ping, identity, configuration and
 * job directory to battery and status. Its requests each follow a purge, so that leftovers are not
 * taken for a reply, and one two-byte buffer is reused, so a reply must be decoded before the next
 * request. A failed exchange ends the read and keeps the fields decoded so far; lost battery
 * readings are tolerated. The static functions decode without touching the port.
 */
#include "link/VornMInfoRead.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint8_t kPing = 7;
constexpr uint8_t kPingAnswer = 0xAB;
constexpr uint8_t kReadSerial = 0xF2;
constexpr uint8_t kReadFirmware = 0xF3;
constexpr uint8_t kReadConfig = 0xA1;
constexpr uint8_t kReadClock = 0x36;
constexpr uint8_t kReadJobDirectory = 0x70;
constexpr uint8_t kReadSupply = 0x31;

constexpr uint16_t kVersionAddress = 10;
constexpr uint16_t kInitialDelayAddress = 32;
constexpr uint16_t kSamplingTimeAddress = 34;
constexpr uint16_t kStatusAddress = 38;
constexpr uint16_t kStatusDetailAddress = 40;
constexpr uint16_t kAxisRecordsAddress = 64;

constexpr int kPauseMs = 100;
// A job's last memory page over the pages of the whole memory (2^17).
constexpr float kPagesToFraction = 7.62939453125e-06f;

constexpr unsigned kStringTimeout = 134;
constexpr unsigned kStringNoReply = 139;
constexpr unsigned kStringNotFound = 279;

} // namespace

VornMInfoRead::VornMInfoRead(LinkSenders& senders, Port& port, Clock& clock, MessageSink& messages,
                             ConnectionProgress progress)
    : m_senders(senders), m_port(port), m_clock(clock), m_messages(messages),
      m_progress(std::move(progress)) {}

// The result is false in every case, so that Read can post and leave in one statement. Once the
// directory is in, callers pass false because the progress window is already closed.
bool VornMInfoRead::Fail(int code, unsigned stringId, bool closeProgress) {
    m_messages.PostError(code, stringId);
    if (closeProgress)
        m_progress.Close();
    return false;
}

void VornMInfoRead::Pause() {
    m_clock.WaitMs(kPauseMs);
}

// The payload is address low byte, address high byte, count: 16 bytes from address 64 go out as 40
// 00 10 hex. The reply buffer must have room for count bytes.
bool VornMInfoRead::ReadConfig(uint16_t address, uint8_t count, uint8_t* reply) {
    const uint8_t data[3] = {uint8_t(address & 0xFF), uint8_t(address >> 8), count};
    return m_senders.SendVornCommand(kReadConfig, 3, data, count, reply) != 0;
}

int VornMInfoRead::CountJobs(const std::array<uint8_t, VornMInfo::kJobDirectoryBytes>& directory) {
    int jobs = 0;
    for (int at = 0; at + VornMInfo::kJobEntryBytes <= VornMInfo::kJobDirectoryBytes;
         at += VornMInfo::kJobEntryBytes, ++jobs) {
        const auto begin = directory.begin() + at;
        // One byte other than 0xFF makes the entry a job. Entries behind the first blank one are
        // not looked at; with no blank entry the count is 150 / 15 = 10.
        if (std::all_of(begin, begin + VornMInfo::kJobEntryBytes, [](uint8_t b) { return b == 0xFF; }))
            break;
    }
    return jobs;
}

float VornMInfoRead::UsedFraction(const std::array<uint8_t, VornMInfo::kJobDirectoryBytes>& directory,
                                  int jobs) {
    // The count picks the entry to read: 0 would address bytes before the array and 11 bytes
    // behind it.
    if (jobs <= 0 || jobs > VornMInfo::kJobDirectoryBytes / VornMInfo::kJobEntryBytes)
        return 0.0f;
    // The first three bytes of the entry are the page, low byte first: 00 00 01 hex is page 65536,
    // and 65536 / 131072 gives 0.5.
    const uint32_t lastPage = bytes::U24LE(directory.data() + (jobs - 1) * VornMInfo::kJobEntryBytes);
    // A page number past the memory's end is a damaged entry, not more than a full memory.
    return std::clamp(float(lastPage) * kPagesToFraction, 0.0f, 1.0f);
}

// The word holds patch in bits 12 to 15, major in bits 4 to 7 and minor in bits 0 to 3; bits 8 to
// 11 are ignored. 0x3012 thus asks for 1.2.3.
bool VornMInfoRead::NeedsNewerProgram(uint16_t versionWord, const std::array<uint8_t, 3>& programVersion,
                                      std::array<int, 3>* needed) {
    // All bits set counts as no requirement. This path leaves needed untouched, so the caller must
    // initialize it.
    if (versionWord == 0xFFFF)
        return false;
    const int major = (versionWord >> 4) & 0x0F;
    const int minor = versionWord & 0x0F;
    const int patch = (versionWord >> 12) & 0x0F;
    if (needed)
        *needed = {major, minor, patch};
    // Packing in base 16 lets one comparison cover all three parts: 1.2.3 becomes 291 and a 1.2.2
    // program 290, so a newer one is needed. Equal versions pass. The order holds while the
    // program's minor and patch stay below 16.
    const int asked = (major * 16 + minor) * 16 + patch;
    const int have = (programVersion[0] * 16 + programVersion[1]) * 16 + programVersion[2];
    return asked > have;
}

// The detail is shown in decimal for statuses 133 to 135 and dropped for the others. Statuses 4 to
// 6 share code 139 and differ by string.
void VornMInfoRead::PostLastStatus(MessageSink& messages, uint16_t status, uint16_t detail) {
    const std::string number = numbers::Format("%i", int(detail));
    switch (status) {
    case 0:
        return;
    case 1:
        messages.PostError(136, kStatusMaxJobsReached);
        return;
    case 2:
        messages.PostError(137, kStatusMemoryFull);
        return;
    case 3:
        messages.PostError(138, kStatusRtcNotResponding);
        return;
    case 4:
        messages.PostError(139, kStatusSupplyFailed);
        return;
    case 5:
        messages.PostError(139, kStatusVornMPowerOnConsumption);
        return;
    case 6:
        messages.PostError(139, kStatusSupplyTooHigh);
        return;
    case 133:
        messages.PostError(162, kStatusTurnDeviceFailed, number);
        return;
    case 134:
        messages.PostError(161, kStatusAccelerometerFailed, number);
        return;
    case 135:
        messages.PostError(269, kStatusGyroscopeFailed, number);
        return;
    case 136:
        messages.PostError(148, kStatusViduMNotDetected);
        return;
    default:
        messages.PostWarning(147, kStatusErrorNumber, numbers::Format("%X", unsigned(status)));
        return;
    }
}

bool VornMInfoRead::Read(const std::array<uint8_t, 3>& programVersion, VornMInfo* info) {
    VornMInfo& out = *info;
    // Without the reset, a reused object would keep values of an earlier read past the point where
    // this one fails.
    out = VornMInfo{};
    m_progress.Label("Reading Tool Information...");
    m_progress.Range(0, 10);

    // The tool may still be streaming samples from an earlier session.
    m_senders.StopSampleStream(LinkSenders::StreamStop::Burst);
    // Gives samples already under way time to arrive, so that the purge can drop them before the
    // one-byte ping reply is awaited.
    Pause();
    m_port.Purge();
    uint8_t ping = 0;
    if (m_senders.SendVornCommand(kPing, 0, nullptr, 1, &ping) == 0)
        return Fail(103, kStringTimeout, true);
    if (ping != kPingAnswer)
        return Fail(105, kStringNotFound, true);

    m_progress.Step();
    Pause();
    m_port.Purge();
    uint8_t two[2] = {0, 0};
    if (m_senders.SendVornCommand(kReadSerial, 0, nullptr, 2, two) == 0)
        return Fail(165, kStringNoReply, true);
    out.toolSerial = two[0];
    if (out.toolSerial != 0)
        out.reportText += numbers::Format("VORN-M SN: %03d\n", out.toolSerial);
    m_progress.Step();
    Pause();
    // Reply bytes 37 and 2 give 037 in the report line above, from the first byte alone, but 2 x
    // 1000 + 37 = 2037 here.
    out.serialText = numbers::Format("%d", two[1] * 1000 + two[0]);

    m_port.Purge();
    if (m_senders.SendVornCommand(kReadFirmware, 0, nullptr, 2, two) == 0)
        return Fail(166, kStringNoReply, true);
    out.toolFirmware = bytes::U16LE(two);
    out.reportText += numbers::Format("VORN-M FirmwareVersion: %i\n", out.toolFirmware);
    m_progress.Step();
    Pause();
    m_port.Purge();

    if (!ReadConfig(kVersionAddress, 2, two))
        return Fail(126, kStringNoReply, true);
    out.versionWord = bytes::U16LE(two);
    std::array<int, 3> needed{};
    out.newerProgramNeeded = NeedsNewerProgram(out.versionWord, programVersion, &needed);
    // An old program is warned about, but the read goes on.
    if (out.newerProgramNeeded)
        m_messages.PostWarningAndShow(
            723, kNeedsNewerProgram,
            numbers::Format("\n(At least Version %i.%i.%i)", needed[0], needed[1], needed[2]), "Message");

    m_port.Purge();
    if (!ReadConfig(kInitialDelayAddress, 2, two))
        return Fail(126, kStringNoReply, true);
    out.initialDelay = bytes::U16LE(two);
    m_progress.Step();
    out.reportText += numbers::Format("Initial Delay: %i\n", int(out.initialDelay));
    Pause();
    m_port.Purge();

    if (!ReadConfig(kSamplingTimeAddress, 2, two))
        return Fail(126, kStringNoReply, true);
    // The tool keeps minutes; the program's member holds 16 bits of seconds.
    out.totalSamplingTime = uint16_t(uint32_t(bytes::U16LE(two)) * 60u);
    // Prints the value after the cut to 16 bits: 1092 minutes give 65520, while 1093 give 65580 -
    // 65536 = 44.
    out.reportText += numbers::Format("Total Sampling Time: %i\n", int(out.totalSamplingTime));
    m_progress.Step();
    Pause();
    m_port.Purge();

    if (m_senders.SendVornCommand(kReadClock, 0, nullptr, 6, out.toolClock.data()) == 0)
        return Fail(126, kStringNoReply, true);
    m_progress.Step();
    Pause();

    m_progress.Label("Reading Job Information...");
    out.jobDirectorySize = VornMInfo::kJobDirectoryBytes;
    m_progress.Range(0, VornMInfo::kJobDirectoryBytes - 1);
    m_port.Purge();
    // Without the acknowledgement the bytes that follow are not the directory.
    if (m_senders.SendVornCommand(kReadJobDirectory, 0, nullptr, 0, nullptr) == 0)
        return Fail(134, kStringTimeout, true);
    // No purge may stand between the acknowledgement and this loop, since directory bytes may
    // already be waiting. On a timeout the bytes received stay in jobDirectory while jobCount is
    // still 0.
    for (uint8_t& b : out.jobDirectory) {
        if (!m_port.ReadByte(&b))
            return Fail(134, kStringTimeout, true);
        m_progress.Step();
    }
    m_progress.Close();

    out.jobCount = CountJobs(out.jobDirectory);
    out.recordedJobs = numbers::Format("%d", out.jobCount);
    // Needs the count from above. A last page of 32768 gives 0.25, hence 25.0 percent used and
    // 0.75 x 17.5 = 13.125, shown as 13.1 hours left.
    out.usedFraction = UsedFraction(out.jobDirectory, out.jobCount);
    out.memoryUsage = numbers::Format("%0.1f", double(out.usedFraction * 100.0f));
    out.memoryRemaining = numbers::Format("%0.1f", double((1.0f - out.usedFraction) * kMemoryHours));
    out.reportText += numbers::Format("# Jobs: %i\n", out.jobCount);

    Pause();
    // Only readings that came count: a lost one is no reading of 0 V.
    double countSum = 0.0;
    for (int i = 0; i < kBatteryReadings; ++i) {
        m_port.Purge();
        uint8_t supply[8] = {};
        if (m_senders.SendVornCommand(kReadSupply, 0, nullptr, 8, supply) == 0)
            continue;
        countSum += bytes::U16LE(supply);
        ++out.batteryReadings;
    }
    // Divides by the replies that came, so three answers out of five still give their mean; with
    // none the read carries on.
    out.batteryCount = out.batteryReadings > 0 ? countSum / out.batteryReadings : 0.0;

    m_port.Purge();
    uint8_t axes[16] = {};
    if (!ReadConfig(kAxisRecordsAddress, 16, axes))
        return Fail(126, kStringNoReply, false);
    std::copy(axes, axes + 8, out.axisRecordA.begin());
    std::copy(axes + 8, axes + 16, out.axisRecordB.begin());

    m_port.Purge();
    if (!ReadConfig(kStatusAddress, 2, two))
        return Fail(126, kStringNoReply, false);
    out.lastStatus = bytes::U16LE(two);
    m_port.Purge();
    if (!ReadConfig(kStatusDetailAddress, 2, two))
        return Fail(126, kStringNoReply, false);
    out.statusDetail = bytes::U16LE(two);

    // Runs after both words are in, because some messages quote the detail. A bad status is
    // reported but does not fail the read.
    PostLastStatus(m_messages, out.lastStatus, out.statusDetail);
    out.connected = true;
    Pause();
    return true;
}
