/*
 * Exchanges the program settings with the DALK head over the link: Read fetches them into a
 * ProgramSettings, Send checks and writes them, and Synchronize sets the head's clock. They work
 * through ReadCell, WriteCell and SendAcked, which turn a missing or wrong reply into a posted
 * error and false, so the caller stops at the first failure. Nothing is rolled back then: settings
 * already taken over or cells already written stay as they are. m_report gathers the values on the
 * way and is logged only when Read or Send completes.
 */
#include "toolmodel/HeadConfigExchange.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramHost.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/ToolTables.h"
#include "toolmodel/xTOOL.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// A write counts as done only when the head answers with this byte; another answer fails with the
// caller's noAck code.
constexpr uint8_t kAck = 0xBA;
constexpr uint8_t kReadCell = 0x8B;
constexpr uint8_t kWriteCell = 0x1C;
constexpr uint8_t kReadModuleMap = 0x86;
constexpr uint8_t kReadClock = 0x8A;
constexpr uint8_t kReadCommandFrame = 0x95;
constexpr uint8_t kSetClock = 0x1A;
constexpr uint8_t kWriteModuleMap = 0x18;
constexpr uint8_t kWriteCommandFrame = 0x23;
constexpr uint8_t kWriteModuleAddresses = 0x17;
constexpr uint8_t kCommand1B = 0x1B;
constexpr uint8_t kEraseData = 0x09;
constexpr uint8_t kCommand03 = 0x03;

constexpr int kMapBytes = 32;
constexpr int kClockBytes = 6;
// PlanModuleMap cuts a module's record into blocks of at most this size.
constexpr int kBlockBytes = 8;
// Limits the table searches in PlanModuleMap and CommandNameOf to the first seven types.
constexpr int kShownModuleTypes = 7;
// The pause the head needs after an acknowledged write.
constexpr int kWritePauseMs = 10;
constexpr int kClockPollMs = 1;

// Shared by both ways a clock read can fail, the time-out and the short read.
constexpr int kClockFailure = 456;

const char* const kCaption = "Message";
const char* const kQuestionCaption = "Warning";

} // namespace

// Read and Send both index this table by parameter number, so changing its order would move the
// parameters to other cells of the head.
const std::array<uint8_t, 8> HeadConfigExchange::kDalkRegAddresses{0xF0, 0xF1, 0xF8, 0xF9,
                                                                   0xF2, 0xF3, 0xFA, 0x00};

HeadConfigExchange::HeadConfigExchange(ProgramHost& host, Hooks hooks, int clockWaitMs)
    : m_host(host), m_hooks(std::move(hooks)), m_clockWaitMs(clockWaitMs) {}

// The bytes are hour, minute, second, day, month and two-digit year: 9, 5, 7, 15, 3, 24 gives
// "Time: 09:05:07  15/03/2024 ". Synchronize fills its bytes in the same order.
std::string HeadConfigExchange::ClockText(const uint8_t clock[6]) {
    return numbers::Format("Time: %02d:%02d:%02d  %02d/%02d/20%02d ", clock[0], clock[1], clock[2], clock[3],
                           clock[4], clock[5]);
}

HeadConfigExchange::ModuleMapPlan HeadConfigExchange::PlanModuleMap(const std::vector<std::string>& list) {
    ModuleMapPlan plan;
    plan.text = "ToolString: DALK";
    for (size_t line = 1; line < list.size(); ++line) {
        plan.text += " - " + list[line];
        for (int type = 0; type < kShownModuleTypes; ++type) {
            if (list[line] != g_toolTypeNames[size_t(type)])
                continue;
            ++plan.moduleCount;
            const uint8_t owner = g_toolAddresses[size_t(type)];
            uint8_t address = owner;
            // A record of 20 bytes becomes blocks of 8, 8 and 4 bytes at owner, owner + 1 and
            // owner + 2. Each block keeps the module's own address as its owner, which Send needs
            // for the address list.
            for (int left = g_toolRecordSizes[size_t(type)]; left > 0; left -= kBlockBytes)
                plan.blocks.push_back({address++, uint8_t(std::min(left, kBlockBytes)), owner});
        }
    }
    return plan;
}

// Returns false in every case, so a caller can post the error and leave in one statement.
bool HeadConfigExchange::Fail(int code, unsigned stringId) {
    m_host.Messages().PostError(code, stringId, {}, kCaption);
    return false;
}

void HeadConfigExchange::Show() {
    if (m_hooks.showMembers)
        m_hooks.showMembers();
}

bool HeadConfigExchange::ReadCell(uint8_t cell, uint8_t* value, int failCode, bool purge) {
    // Discards bytes left over from an earlier exchange, which could otherwise be taken for this
    // reply. Callers turn it off for the later cells of a group read or written in direct
    // succession.
    if (purge)
        m_host.LinkPort().Purge();
    if (LinkSenders::DalkReplyComplete(m_host.Senders().SendDalkCommand(kReadCell, 1, &cell, 1, value), 1))
        return true;
    return Fail(failCode, kNoReplyFromInterface);
}

bool HeadConfigExchange::SendAcked(uint8_t command, const uint8_t* data, int length, int noReply, int noAck,
                                   bool purge, bool pause) {
    if (purge)
        m_host.LinkPort().Purge();
    // A missing reply and a wrong one are told apart by separate error codes, so the operator's
    // message shows whether the head was silent or refused.
    uint8_t reply = 0;
    if (!LinkSenders::DalkReplyComplete(m_host.Senders().SendDalkCommand(command, length, data, 1, &reply),
                                        1))
        return Fail(noReply, kNoReplyFromInterface);
    if (reply != kAck)
        return Fail(noAck, kNoAcknowledgeFromDalk);
    // Reached only after an acknowledge; a failed write returns without waiting.
    if (pause)
        m_host.LinkClock().WaitMs(kWritePauseMs);
    return true;
}

bool HeadConfigExchange::WriteCell(uint8_t cell, uint8_t value, int noReply, int noAck, bool purge) {
    const uint8_t data[2] = {cell, value};
    return SendAcked(kWriteCell, data, 2, noReply, noAck, purge);
}

bool HeadConfigExchange::ReadClock(ProgramSettings& s) {
    Port& port = m_host.LinkPort();
    Clock& clock = m_host.LinkClock();
    port.Purge();
    // Sent with an expected reply length of 0, so the answer is not collected by the sender but
    // polled for below, under this object's own time limit.
    m_host.Senders().SendDalkCommand(kReadClock, 0, nullptr, 0, nullptr);
    // A head that never answers must not hold the program: the wait ends
    // with the link's own read time-out.
    const int64_t start = clock.NowMs();
    // Waits for the complete reply, so that Read does not run on a partly received clock.
    while (port.BytesInQueue() < kClockBytes) {
        if (clock.NowMs() - start >= m_clockWaitMs) {
            m_host.Messages().PostError(kClockFailure, kReplyTimeout, {}, kCaption);
            return false;
        }
        clock.WaitMs(kClockPollMs);
    }
    uint8_t bytes[kClockBytes] = {};
    if (port.Read(bytes, kClockBytes) != kClockBytes) {
        m_host.Messages().PostError(kClockFailure, kReplyTimeout, {}, kCaption);
        return false;
    }
    // Set only after all six bytes have arrived; a failed read keeps the previous text.
    s.m_timeText = ClockText(bytes);
    return true;
}

bool HeadConfigExchange::Read(ProgramSettings& s) {
    // A copy, so the cell addresses stay the same throughout the exchange.
    const std::array<uint8_t, ProgramHost::kAddressMapBytes> cells = m_host.Tool().m_boxAddressMap;
    m_report.clear();
    uint8_t value = 0;

    if (!ReadCell(cells[kDelayLow], &value, 201))
        return false;
    // Summed in 32 bits: cells of a head that was never programmed may add
    // up past what the 16-bit setting holds.
    uint32_t delay = value + kMinInitialDelaySec;
    if (!ReadCell(cells[kDelayHigh], &value, 202, false))
        return false;
    // The head stores the delay above the minimum, low byte first: cells 44 and 1 mean 44 + 256 =
    // 300 seconds plus kMinInitialDelaySec. Send subtracts the minimum again.
    delay = std::min<uint32_t>(delay + 256u * value, kMaxInitialDelaySec);
    m_host.Tool().m_initialDelay = uint16_t(delay);
    s.m_initialDelaySec = delay;
    m_report = numbers::Format("Initial Delay: %i\n", int(delay));

    if (!ReadCell(cells[kSubsample], &value, 203))
        return false;
    m_host.Tool().m_subsampleCode = value;
    // A code that matches no choice leaves the session's selection alone, while the tool and the
    // report still get the code as read.
    if (const int index = SubsampleIndexOfCode(value); index >= 0)
        s.m_subsampleIndex = index;
    m_report += numbers::Format("Subsample: %i\n", int(value));

    if (!ReadCell(cells[kSamplingLow], &value, 204))
        return false;
    uint32_t total = value;
    if (!ReadCell(cells[kSamplingHigh], &value, 205, false))
        return false;
    // Unlike the delay, this time has no offset: cells 16 and 14 give 16 + 3584 = 3600 seconds,
    // shown as 1.0 hours.
    total = std::min<uint32_t>(total + 256u * value, kMaxTotalSamplingSec);
    m_host.Tool().m_totalSamplingTime = uint16_t(total);
    s.m_totalSamplingSec = total;
    s.m_totalSamplingHours = double(total) / 3600.0;
    m_report += numbers::Format("Total Sampling Time: %i\n", int(total));
    m_report += "ToolString: ";

    std::array<uint8_t, kMapBytes> map{};
    m_host.LinkPort().Purge();
    if (!LinkSenders::DalkReplyComplete(
            m_host.Senders().SendDalkCommand(kReadModuleMap, 0, nullptr, kMapBytes, map.data()), kMapBytes))
        return Fail(206, kReplyTimeout);

    CTOOLS& tools = m_host.Tools();
    tools.CreateTools();
    // The container has told the operator what is wrong with the map; a
    // string it could not read must not replace the session's.
    if (tools.SetToolStringFromMap(map) != CTOOLS::MapOk)
        return false;
    // The DALK goes in last here but first in the session's list, which is why the loop below
    // stops one short of the tool count.
    tools.AppendTool(TOOL_DALK);

    s.m_toolStringList = {"DALK"};
    m_report += "DALK";
    s.m_vornCInString = false;
    std::vector<std::string> moduleNames;
    for (int i = 0; i + 1 < tools.m_stringToolCount; ++i) {
        const xTOOL* module = tools.m_stringTools[size_t(i)];
        s.m_toolStringList.push_back(module->m_name);
        moduleNames.push_back(module->m_name);
        m_report += " - " + module->m_name;
        // Recognised by address, not by name. The flag decides whether the VORN-C cells are read
        // further down and written by Send.
        if (module->m_address == kVornCAddress)
            s.m_vornCInString = true;
    }
    // The hook gets the module names without the DALK.
    if (m_hooks.reconcileSession)
        m_hooks.reconcileSession(moduleNames);

    m_report += "\n";
    if (!ReadClock(s))
        return false;
    m_report += s.m_timeText + "\n";

    // Below this firmware the command frame is neither read nor written, and the session keeps the
    // one it has.
    if (m_host.Tool().m_toolFirmware >= kCommandFrameFirmware) {
        m_report += "Command Table: ";
        // Read into a local array, so a failed exchange does not leave half a frame in the
        // session.
        std::array<uint8_t, kCommandFrameBytes> frame{};
        m_host.LinkPort().Purge();
        if (!LinkSenders::DalkReplyComplete(m_host.Senders().SendDalkCommand(kReadCommandFrame, 0, nullptr,
                                                                             kCommandFrameBytes,
                                                                             frame.data()),
                                            kCommandFrameBytes))
            return Fail(250, kReplyTimeout);
        s.m_commandFrame = frame;
        for (uint8_t byte : frame)
            m_report += numbers::Format("%i ", int(byte));
        m_report += "\n";
    }

    if (!ReadCell(cells[kSyncFlag], &value, 207))
        return false;
    // A lacking flag only brings a warning; the rest of the configuration is still read.
    if (value == kSyncFlagLacking)
        m_host.Messages().PostWarning(208, kLackOfSyncFlag, {}, kCaption);

    if (!ReadCell(cells[kErrorDisable], &value, 209))
        return false;
    s.SetErrorDisable(value);
    m_report += numbers::Format("Disable Error Flags: %i\n", int(value));

    if (s.m_vornCInString) {
        if (!ReadCell(kVornCErrorCell, &value, 265))
            return false;
        s.m_vornCErrorFlags = value;
        m_report += numbers::Format("VORN-C Disable Error Flags: %i\n", int(value));
        m_report += "Vorn-C Parameters: ";
        for (int i = 0; i < kVornCParamCount; ++i) {
            // Each value goes straight into the session, so a failure partway leaves the earlier
            // parameters already replaced. Only the first read purges the port.
            if (!ReadCell(kDalkRegAddresses[size_t(i)], &s.m_vornCParams[size_t(i)], 252, i == 0))
                return false;
            m_report += numbers::Format(" %i ", int(s.m_vornCParams[size_t(i)]));
        }
        m_report += "\n";
    }

    Show();
    m_host.Messages().LogMessage(210, kConfigurationRead, m_report, kCaption);
    return true;
}

// Gives the text for Send's confirmation question. The address in byte 1 selects the module type,
// the decoder yields the command number, and that number indexes the type's command names.
std::string HeadConfigExchange::CommandNameOf(const std::array<uint8_t, kCommandFrameBytes>& frame) {
    const std::string unknown = numbers::Format("Unknown command (module address %i)", int(frame[1]));
    int type = -1;
    for (int t = 0; t < kShownModuleTypes && type < 0; ++t)
        if (g_toolAddresses[size_t(t)] == frame[1])
            type = t;
    if (type < 0)
        return unknown;
    // Decoded by objects of their own, so the application's modules keep
    // their state.
    CTOOLS decoder;
    decoder.CreateTools();
    uint8_t command = kUnknownReply;
    // The decoded argument is dropped; only the command number is wanted.
    decoder.m_toolByType[size_t(type)]->DecodeReply(frame, &command);
    const xTOOL* module = m_host.Tools().m_toolByType[size_t(type)];
    // The names come from the application's own modules, so a type without an object there, or a
    // number beyond its name list, falls back to the unknown text.
    if (!module || command >= module->m_commandCount)
        return unknown;
    return module->m_commandNames[command];
}

// Runs before the first byte is sent, which is what makes the "Nothing was written" text true.
bool HeadConfigExchange::Validate(const ProgramSettings& s, const ModuleMapPlan& plan) {
    MessageSink& messages = m_host.Messages();
    auto refuse = [&](const std::string& text) {
        messages.PostError(0, kBlankText, text + " Nothing was written to the tool.", kCaption);
        return false;
    };
    if (s.m_initialDelaySec < kMinInitialDelaySec || s.m_initialDelaySec > kMaxInitialDelaySec)
        return refuse(numbers::Format("Initial Delay %u s is out of range (%u to %u s).", s.m_initialDelaySec,
                                      kMinInitialDelaySec, kMaxInitialDelaySec));
    if (s.m_subsampleIndex < 0 || s.m_subsampleIndex >= kSubsampleChoices)
        return refuse("No Subsample is selected.");
    // Send rounds the hours down in the same way, so the value checked is the value written:
    // 1.0001 hours is 3600.36 and becomes 3600 seconds.
    const double seconds = std::floor(s.m_totalSamplingHours * 3600.0);
    // Written as a negated range so that NaN is refused as well.
    if (!(seconds >= kMinTotalSamplingSec && seconds <= kMaxTotalSamplingSec))
        return refuse(numbers::Format("Total Sampling time %.0f s is out of range (%u to %u s).", seconds,
                                      kMinTotalSamplingSec, kMaxTotalSamplingSec));
    // One place of the string is kept for the DALK, which Read appends to the modules. Blocks are
    // limited separately, since a module with a long record takes several.
    if (int(plan.blocks.size()) > kMaxMapBlocks || plan.moduleCount > CTOOLS::kMaxStringTools - 1)
        return refuse(numbers::Format(
            "The tool string needs %i modules in %i blocks; the head takes at most %i "
            "modules in %i blocks.",
            plan.moduleCount, int(plan.blocks.size()), CTOOLS::kMaxStringTools - 1, kMaxMapBlocks));
    return true;
}

// Validation and all questions come before the first write, so an operator who declines leaves the
// tool unchanged. After that the steps run in a fixed order, each only when the one before was
// acknowledged.
bool HeadConfigExchange::Send(ProgramSettings& s) {
    MessageSink& messages = m_host.Messages();
    const ModuleMapPlan plan = PlanModuleMap(s.m_toolStringList);
    if (!Validate(s, plan))
        return false;

    const std::span<uint8_t> directory = m_host.Tool().JobDirectory();
    // A nonzero value in either of the first two directory bytes counts as recorded data; a
    // directory shorter than that is not examined.
    if (directory.size() >= 2 && (directory[0] | directory[1]) != 0 &&
        !messages.AskQuestionUnlogged(211, kMemoryHasData, {}, kQuestionCaption))
        return false;

    // The search skips the DALK at entry 0; the size test keeps begin() + 1 from passing the end
    // of an empty list.
    if (s.m_subsampleIndex > 0 && std::find(s.m_toolStringList.begin() + (s.m_toolStringList.empty() ? 0 : 1),
                                            s.m_toolStringList.end(), "HURB") != s.m_toolStringList.end()) {
        if (messages.AskQuestionUnlogged(212, kHurbSubsampleAdvice, {}, kQuestionCaption)) {
            // The change stays in the session even if the operator declines the next question.
            s.m_subsampleIndex = 0;
            Show();
        }
    }

    // Byte 0 is the number of bytes that follow, so 0 means there is no command to confirm.
    if (s.m_commandFrame[0] != 0 &&
        !messages.AskQuestionUnlogged(264, kConfirmProgrammedCommand, CommandNameOf(s.m_commandFrame),
                                      kQuestionCaption))
        return false;

    const std::array<uint8_t, ProgramHost::kAddressMapBytes> cells = m_host.Tool().m_boxAddressMap;
    const uint32_t delay = s.m_initialDelaySec - kMinInitialDelaySec;
    // A delay of 300 seconds above the minimum is written as 44 and 1. The || stops at the first
    // failed write, so the high cell is not sent after a failed low one.
    if (!WriteCell(cells[kDelayLow], uint8_t(delay & 0xFF), 213, 214) ||
        !WriteCell(cells[kDelayHigh], uint8_t(delay >> 8), 215, 216, false))
        return false;
    m_report = numbers::Format("Initial Delay: %i\n", int(delay + kMinInitialDelaySec));

    const uint8_t code = kSubsampleCodes[size_t(s.m_subsampleIndex)];
    if (!WriteCell(cells[kSubsample], code, 217, 218))
        return false;
    m_report += numbers::Format("Subsample: %i\n", int(code));

    // Derived from the hours, so a value in seconds left from an earlier Read is overwritten.
    s.m_totalSamplingSec = uint32_t(std::floor(s.m_totalSamplingHours * 3600.0));
    if (!WriteCell(cells[kSamplingLow], uint8_t(s.m_totalSamplingSec & 0xFF), 219, 220) ||
        !WriteCell(cells[kSamplingHigh], uint8_t((s.m_totalSamplingSec >> 8) & 0xFF), 221, 222, false))
        return false;
    m_report += numbers::Format("Total Sampling Time: %i\n", int(s.m_totalSamplingSec));

    std::vector<uint8_t> map;
    std::vector<uint8_t> addresses;
    // The map gets an address and a length for each block, the second list only the owner. A
    // 20-byte record thus adds six map bytes and its module address three times, in the same block
    // order.
    for (const MapBlock& block : plan.blocks) {
        map.push_back(block.address);
        map.push_back(block.length);
        addresses.push_back(block.owner);
    }
    Show();
    if (!SendAcked(kWriteModuleMap, map.data(), int(map.size()), 1223, 224))
        return false;
    m_report += plan.text + "\n";

    if (m_host.Tool().m_toolFirmware >= kCommandFrameFirmware) {
        // The frame goes out even when it holds no command.
        if (!SendAcked(kWriteCommandFrame, s.m_commandFrame.data(), kCommandFrameBytes, 2223, 251))
            return false;
        m_report += "Command Table: ";
        for (uint8_t byte : s.m_commandFrame)
            m_report += numbers::Format("%i ", int(byte));
        m_report += "\n";
    }

    Show();
    // Both lists describe the same blocks, so they must come from the same plan. The sync flag and
    // the two last-error cells are set to 0 afterwards.
    if (!SendAcked(kWriteModuleAddresses, addresses.data(), int(addresses.size()), 225, 226) ||
        !SendAcked(kCommand1B, nullptr, 0, 227, 228) || !WriteCell(cells[kSyncFlag], 0, 229, 230) ||
        !WriteCell(cells[kLastError], 0, 231, 232) || !WriteCell(cells[kLastErrorDetail], 0, 233, 234))
        return false;

    if (!SendAcked(kEraseData, nullptr, 0, 235, 236, true, false))
        return false;
    // The directory now describes an empty memory; never past its own end.
    const size_t cleared = std::min(directory.size(), size_t(std::max(m_host.Tool().TransferBlockSize(), 0)));
    std::fill(directory.begin(), directory.begin() + long(cleared), uint8_t(0));

    if (!SendAcked(kCommand03, nullptr, 0, 237, 238))
        return false;

    // Taken from the check boxes and kept in the session, so the session holds the value sent to
    // the head.
    s.m_errorDisableFlags = s.ErrorDisableFromBoxes();
    if (!WriteCell(cells[kErrorDisable], s.m_errorDisableFlags, 239, 240))
        return false;
    m_report += numbers::Format("Error Disable Flag: %i\n", int(s.m_errorDisableFlags));

    if (s.m_vornCInString) {
        m_report += "VORN-C Parameters: ";
        for (int i = 0; i < kVornCParamCount; ++i) {
            // The same cells in the same order as in Read, with a purge only before the first.
            if (!WriteCell(kDalkRegAddresses[size_t(i)], s.m_vornCParams[size_t(i)], 256, 257, i == 0))
                return false;
            m_report += numbers::Format(" %i ", int(s.m_vornCParams[size_t(i)]));
        }
        m_report += "\n";
        if (!WriteCell(kVornCErrorCell, s.m_vornCErrorFlags, 266, 267))
            return false;
        m_report += numbers::Format("Vorn-C Disable Errors Flag: %i\n", int(s.m_vornCErrorFlags));
    }

    messages.LogAndShowMessage(241, kConfigurationProgrammed, {}, kCaption);
    messages.LogMessage(0, kConfigurationWrite, m_report, kCaption);
    return true;
}

bool HeadConfigExchange::Synchronize(ProgramSettings& s) {
    const CTime now = m_host.Now();
    // Adding 48 makes the low byte count from 2000, because 2000 + 48 is 8 * 256: 2024 + 48 = 2072
    // leaves 24. This is the two-digit year that ClockText puts after "20".
    const uint8_t clock[kClockBytes] = {uint8_t(now.GetHour()),   uint8_t(now.GetMinute()),
                                        uint8_t(now.GetSecond()), uint8_t(now.GetDay()),
                                        uint8_t(now.GetMonth()),  uint8_t((now.GetYear() + 48) & 0xFF)};
    if (!SendAcked(kSetClock, clock, kClockBytes, 242, 243, true, false))
        return false;
    // Both reads must succeed; the text of the second one is what Show then finds in the session.
    if (!ReadClock(s) || !ReadClock(s))
        return false;
    Show();
    m_host.Messages().LogAndShowMessage(244, kRtcSynchronised, {}, kCaption);
    return true;
}
