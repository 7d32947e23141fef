/*
 * Reads a DALK head over the serial link in one fixed sequence and fills a DalkHeadInfo as it
 * goes. Read drives everything: a ping, then identity on a DALK-C, the module map, the registers,
 * the clock, the job directory and the last status. Later steps lean on earlier ones, since the
 * firmware sets the directory size and the tool string's record size turns job blocks into
 * samples. Short replies come back through the sender, while longer blocks are requested with no
 * reply expected and then collected byte by byte to move the progress bar. A failed step posts its
 * own error code and ends the read, leaving what was gathered so far in the result.
 */
#include "link/DalkHeadRead.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "platform/Bytes.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint8_t kPing = 7;
constexpr uint8_t kPingAnswer = 0xBA;
constexpr uint8_t kReadRegister = 0x8B;
constexpr uint8_t kReadFirmware = 0x82;
constexpr uint8_t kReadModuleMap = 0x86;
constexpr uint8_t kReadClock = 0x8A;
constexpr uint8_t kReadJobDirectory = 0x85;
// These three registers are read at fixed addresses; the others go through the address map the
// caller passes in.
constexpr uint8_t kSerialRegister = 0x06;
constexpr uint8_t kImuFrequencyRegister = 0xF4;
constexpr uint8_t kMotorFrequencyRegister = 0xF5;
// From this firmware on the DALK-C head keeps fewer, larger job entries.
constexpr int kCompactDirectoryFirmware = 0x21;
// Room for 16 address and length pairs at the front of toolInfo; the register values start right
// behind it.
constexpr int kToolInfoMapBytes = 32;

// Head voltage per count of the status detail.
constexpr double kHeadVoltsPerCount = 3.75 * 22.52173913043478;

// Bit 7 is the sign and the low six bits the magnitude, in steps of 0.15625 Hz around 400 Hz; bit
// 6 is ignored. For example 0x10 gives 402.5 Hz and 0x88 gives 398.75 Hz.
double MotorFrequency(uint8_t b) {
    double f = double(b & 0x3F);
    if (b & 0x80)
        f = -f;
    return f * 0.15625 + 400.0;
}

} // namespace

DalkHeadRead::DalkHeadRead(LinkSenders& senders, Port& port, MessageSink& messages,
                           ConnectionProgress progress, Hooks hooks)
    : m_senders(senders), m_port(port), m_messages(messages), m_progress(std::move(progress)),
      m_hooks(std::move(hooks)) {}

// Always returns false, so a caller can post and leave in one statement. closeProgress is false
// only once the progress window has already been closed.
bool DalkHeadRead::Fail(int code, unsigned stringId, bool closeProgress) {
    m_messages.PostError(code, stringId);
    if (closeProgress)
        m_progress.Close();
    return false;
}

// Posts nothing on failure: the caller knows which error code belongs to the register. Input is
// purged first so that leftover bytes are not taken for the value.
bool DalkHeadRead::ReadRegister(uint8_t address, uint8_t* value) {
    m_port.Purge();
    return LinkSenders::DalkReplyComplete(m_senders.SendDalkCommand(kReadRegister, 1, &address, 1, value), 1);
}

// Stops at the first byte that does not arrive, leaving the earlier ones in out. Each byte
// received steps the bar, so the clock bytes move it too.
bool DalkHeadRead::ReadBytes(uint8_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        if (!m_port.ReadByte(&out[i]))
            return false;
        m_progress.Step();
    }
    return true;
}

int DalkHeadRead::CountJobs(std::vector<uint8_t>* directory, int slotBytes) {
    const int entries = int(directory->size()) / DalkHeadInfo::kJobEntryBytes;
    // Both limits agree for the sizes Read uses: 48 bytes with slot 24 give 6 jobs, 128 with 64
    // give 16, 112 with 56 give 14. Taking the smaller keeps other arguments inside the buffer.
    const int most = std::min(entries, slotBytes / 4);
    int jobs = 0;
    for (; jobs < most; ++jobs) {
        uint8_t* entry = directory->data() + jobs * DalkHeadInfo::kJobEntryBytes;
        // The first zero end block ends the list; entries behind it are neither counted nor
        // normalised.
        if (bytes::U16LE(entry) == 0)
            break;
        // An unset time-stamp byte reads 0xFF; the month byte carries flags
        // above its low four bits.
        for (int i = 2; i < DalkHeadInfo::kJobEntryBytes; ++i) {
            if (entry[i] == 0xFF)
                entry[i] = 1;
        }
        // Must follow the 0xFF replacement: an unset month has become 1 and stays 1, where masking
        // 0xFF first would give 15. A flagged month such as 0x85 becomes 5.
        entry[6] &= 0x0F;
    }
    return jobs;
}

int DalkHeadRead::RecordsPerPage(int recordSize) {
    // Whole records only: 100-byte records give 10 per 1056-byte page, the remainder being
    // dropped. The zero check also prevents a division by zero.
    return recordSize > 0 ? DalkHeadInfo::kMemoryPageBytes / recordSize : 0;
}

float DalkHeadRead::TelemetryErrorPercent(uint16_t canErrors, int toolCount, int slotCount, uint8_t subsample,
                                          int lastEndBlock, int recordsPerPage) {
    if (toolCount <= 1)
        return 0.0f;
    // Starting from a double keeps the whole product in floating point, so large counts cannot
    // overflow an int. With 4 slots, subsample 2, end block 10 and 10 records per page there are
    // 800 samples; 5 errors then give 10 percent.
    const double samples = double(slotCount) * subsample * lastEndBlock * recordsPerPage;
    if (!(samples > 0.0))
        return 0.0f;
    return float(std::min(100.0, double(canErrors) / samples * 100.0 * 16.0));
}

// The result tells whether the status could be reported, not whether it is a good one: a posted
// head error still returns true and lets Read complete.
bool DalkHeadRead::PostLastStatus(uint8_t status, const std::array<uint8_t, kAddressMapBytes>& addressMap) {
    uint8_t detail = 0;
    auto readDetail = [&](int failCode) {
        if (ReadRegister(addressMap[kStatusDetail], &detail))
            return true;
        m_messages.PostError(failCode, kNoReplyFromInterface);
        return false;
    };
    // Uses the detail byte as it stands when called, so readDetail must have succeeded before.
    // Without a hook or a known name the number itself is shown.
    auto moduleText = [&] {
        std::string name = m_hooks.moduleName ? m_hooks.moduleName(detail) : std::string();
        return name.empty() ? numbers::Format(" ID=  %i", int(detail)) : name;
    };
    switch (status) {
    case 0:
        return true;
    case 1:
        m_messages.PostError(136, kStatusMaxJobsReached);
        return true;
    case 2:
        m_messages.PostError(137, kStatusMemoryFull);
        return true;
    case 3:
        m_messages.PostError(138, kStatusRtcNotResponding);
        return true;
    case 4:
        m_messages.PostError(139, kStatusSupplyFailed);
        return true;
    case 5:
        if (!readDetail(163))
            return false;
        if (detail == 10)
            m_messages.PostWarning(164, kStatusPowerOnConsumption);
        else
            m_messages.PostWarning(146, kStatusLongConsumption);
        return true;
    case 0x81:
        if (!readDetail(140))
            return false;
        m_messages.PostWarning(141, kStatusMissingTool, moduleText());
        return true;
    case 0x82:
        if (!readDetail(142))
            return false;
        m_messages.PostWarning(143, kStatusUnscheduledTool, moduleText());
        return true;
    case 0x83:
        if (!readDetail(144))
            return false;
        // One count is 1/256 of the scale here, about 0.33 V, so a detail of 64 shows as 21.11 V.
        // Status 0x89 uses 1/1024 instead, where 64 shows as 5.3 V.
        m_messages.PostWarning(145, kStatusLowHeadVoltage,
                               numbers::Format("%2.2f V", detail * 0.00390625 * kHeadVoltsPerCount));
        return true;
    case 0x84:
        if (!readDetail(144))
            return false;
        m_messages.PostError(161, kStatusAccelerometerFailed, numbers::Format("%i", int(detail)));
        return true;
    case 0x85:
        if (!readDetail(144))
            return false;
        m_messages.PostError(162, kStatusVornCTurnDeviceFailed, numbers::Format("%i", int(detail)));
        return true;
    // Needs two values, so it reads both frequency registers directly instead of the status
    // detail, each with its own failure code.
    case 0x86: {
        uint8_t imu = 0, motor = 0;
        if (!ReadRegister(kImuFrequencyRegister, &imu)) {
            m_messages.PostError(171, kNoReplyFromInterface);
            return false;
        }
        if (!ReadRegister(kMotorFrequencyRegister, &motor)) {
            m_messages.PostError(172, kNoReplyFromInterface);
            return false;
        }
        m_messages.PostError(170, kStatusMotorImuMismatch,
                             numbers::Format("Imu Frequency:%0.1f Hz - Motor Frequency:%0.1f Hz",
                                             MotorFrequency(imu), MotorFrequency(motor)));
        return true;
    }
    case 0x87:
        if (!readDetail(268))
            return false;
        m_messages.PostError(269, kStatusVornCGyroscopeFailed, numbers::Format("%i", int(detail)));
        return true;
    case 0x88:
        m_messages.PostError(148, kStatusViduCNotDetected);
        return true;
    case 0x89:
        if (!readDetail(144))
            return false;
        m_messages.PostWarning(149, kStatusHeadVoltageDrop,
                               numbers::Format(" %2.1f V \n (Batteries may be passivated)",
                                               detail * 0.0009765625 * kHeadVoltsPerCount));
        return true;
    default:
        // Unlisted statuses are shown in hexadecimal and do not fail the read.
        m_messages.PostWarning(147, kStatusErrorNumber, numbers::Format("%X", unsigned(status)));
        return true;
    }
}

bool DalkHeadRead::Read(int interfaceMode, const std::array<uint8_t, kAddressMapBytes>& addressMap,
                        DalkHeadInfo* info) {
    DalkHeadInfo& out = *info;
    out = DalkHeadInfo{};
    // Any mode other than the DALK-C one is handled as a DALK-B.
    const bool dalkC = interfaceMode == kDalkCInterface;
    out.jobDirectorySize = dalkC ? 128 : 48;
    out.jobSlotBytes = dalkC ? 64 : 24;

    m_port.Purge();
    uint8_t reply = 0;
    if (!LinkSenders::DalkReplyComplete(m_senders.SendDalkCommand(kPing, 0, nullptr, 1, &reply), 1))
        return Fail(123, kReplyTimeout, true);
    if (reply != kPingAnswer)
        return Fail(124, kNotAValidDevice, true);

    if (dalkC) {
        if (!ReadRegister(kSerialRegister, &reply))
            return Fail(165, kNoReplyFromInterface, true);
        // 0xFF stands for an unset serial; it is stored as 0 and left out of the report.
        out.toolSerial = reply == 0xFF ? 0 : reply;
        if (out.toolSerial != 0)
            out.reportText += numbers::Format("DALK-C SN: %i\n", out.toolSerial);
        m_port.Purge();
        if (!LinkSenders::DalkReplyComplete(m_senders.SendDalkCommand(kReadFirmware, 0, nullptr, 1, &reply),
                                            1))
            return Fail(166, kNoReplyFromInterface, true);
        out.toolFirmware = reply;
        // Has to be settled before the directory is requested, because these sizes decide how many
        // bytes are awaited and how many jobs can be counted: 14 instead of 16.
        if (out.toolFirmware >= kCompactDirectoryFirmware) {
            out.jobDirectorySize = 112;
            out.jobSlotBytes = 56;
        }
        out.reportText += numbers::Format("DALK-C FirmwareVersion: %i\n", out.toolFirmware);
    }

    m_progress.Label("Reading Tool String...");
    m_port.Purge();
    m_senders.SendDalkCommand(kReadModuleMap, 0, nullptr, 0, nullptr);
    m_progress.Range(0, DalkHeadInfo::kMapBytes);
    if (!ReadBytes(out.moduleMap.data(), DalkHeadInfo::kMapBytes))
        return Fail(125, kReplyTimeout, true);

    if (m_hooks.buildToolString)
        out.toolString = m_hooks.buildToolString(out.moduleMap);
    // The hook has already told the operator why, so nothing is posted here. With no hook set the
    // default tool string counts as valid, with no modules and a record size of 0.
    if (!out.toolString.valid) {
        m_progress.Close();
        return false;
    }
    // Address and record length of each module, as far as the map area holds them.
    for (const auto& [address, length] : out.toolString.modules) {
        // Pairs are never split: a 17th module is left out of toolInfo but still counts in
        // toolCount.
        if (out.toolInfoLength + 2 > kToolInfoMapBytes)
            break;
        out.toolInfo[size_t(out.toolInfoLength++)] = address;
        out.toolInfo[size_t(out.toolInfoLength++)] = length;
    }
    // Skips to offset 32 however few modules there were, so the register values sit at fixed
    // places; the unused map bytes stay zero.
    out.toolInfoLength = kToolInfoMapBytes;
    const int toolCount = int(out.toolString.modules.size());
    out.reportText += numbers::Format("# Tools Programmed: %i \n", toolCount);

    struct RegisterRead {
        MapEntry entry;
        int failCode;
    };
    // Each low byte must come before its high byte, since the 16-bit value is put together when
    // the high one arrives. The order also fixes the layout of toolInfo from offset 32 to 38.
    static const RegisterRead registers[] = {
        {kDelayLow, 126},  {kDelayHigh, 127},    {kSamplingLow, 128},   {kSamplingHigh, 129},
        {kSubsample, 130}, {kCanErrorsLow, 131}, {kCanErrorsHigh, 132},
    };
    uint8_t values[kAddressMapBytes] = {};
    for (const RegisterRead& r : registers) {
        if (!ReadRegister(addressMap[r.entry], &values[r.entry]))
            return Fail(r.failCode, kNoReplyFromInterface, true);
        out.toolInfo[size_t(out.toolInfoLength++)] = values[r.entry];
        switch (r.entry) {
        case kDelayHigh:
            out.initialDelay = bytes::U16LE(&values[kDelayLow]);
            out.reportText += numbers::Format("Initial Delay: %i\n", int(out.initialDelay));
            break;
        case kSamplingHigh:
            out.totalSamplingTime = bytes::U16LE(&values[kSamplingLow]);
            out.reportText += numbers::Format("Total Sampling Time: %i\n", int(out.totalSamplingTime));
            break;
        case kSubsample:
            out.subsample = values[kSubsample];
            out.reportText += numbers::Format("Subsample: %i\n", int(out.subsample));
            break;
        case kCanErrorsHigh:
            out.canErrors = bytes::U16LE(&values[kCanErrorsLow]);
            out.reportText += numbers::Format("CAN Errors: %i\n", int(out.canErrors));
            break;
        default:
            break;
        }
    }

    m_port.Purge();
    m_senders.SendDalkCommand(kReadClock, 0, nullptr, 0, nullptr);
    if (!ReadBytes(out.toolClock.data(), int(out.toolClock.size())))
        return Fail(133, kReplyTimeout, true);

    m_progress.Label("Reading Job Information...");
    m_progress.Range(0, out.jobDirectorySize - 1);
    m_port.Purge();
    m_senders.SendDalkCommand(kReadJobDirectory, 0, nullptr, 0, nullptr);
    std::vector<uint8_t> directory(size_t(out.jobDirectorySize), 0);
    if (!ReadBytes(directory.data(), out.jobDirectorySize))
        return Fail(134, kReplyTimeout, true);
    // The window closes here, ahead of the status read, so failures from now on must not close it
    // again.
    m_progress.Close();

    // Count before the move: CountJobs normalises the time stamps in place, and the stored
    // directory is to hold the cleaned entries.
    out.jobCount = CountJobs(&directory, out.jobSlotBytes);
    out.jobDirectory = std::move(directory);
    out.recordedJobs = numbers::Format("%d", out.jobCount);
    // With no jobs there is no last entry to index, and the sample and error figures keep their
    // zeros.
    if (out.jobCount > 0) {
        const int perPage = RecordsPerPage(out.toolString.recordSize);
        const int lastEndBlock =
            bytes::U16LE(out.jobDirectory.data() + (out.jobCount - 1) * DalkHeadInfo::kJobEntryBytes);
        // The last job's end block stands for all the memory used: end block 20 with 10 records
        // per page gives 200 samples.
        out.allocatedSamples = int64_t(lastEndBlock) * perPage;
        out.telemetryErrors = TelemetryErrorPercent(out.canErrors, toolCount, out.toolString.slotCount,
                                                    out.subsample, lastEndBlock, perPage);
    }
    out.allocatedSamplesText = numbers::Format("%lld", static_cast<long long>(out.allocatedSamples));
    out.reportText += numbers::Format("# Jobs: %i\n", out.jobCount);

    if (!ReadRegister(addressMap[kStatus], &out.lastStatus))
        return Fail(135, kNoReplyFromInterface, false);
    if (!PostLastStatus(out.lastStatus, addressMap))
        return false;
    // Reached only after the status, and any detail it needed, was read; a failure there leaves
    // complete false although the other fields are filled.
    out.complete = true;
    return true;
}
