/*
 * Finds the interface box, readies it according to its type and reads the tool behind it. Run
 * opens the box at the box speed and picks one Connect method; that method settles the box's
 * facts, sends what the box needs, reopens the port at the tool or radio speed and ends in
 * ReadDalk or ReadVornM. They share m_result, which Run sets, so none of them works outside a Run.
 * The two free functions at the end put the same readers on a fixed byte stream instead of a box.
 */
#include "link/ConnectionExchanges.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "link/Serial.h"
#include "link/XbeeRadio.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "res/StringIds.h"

#include <deque>
#include <utility>

namespace {

constexpr const char* kCaption = "Message";
constexpr const char* kAcceptedDriver = "SIUSBXP";

constexpr int kErrorInterface = 102;
constexpr int kWarningDriver = 723;

constexpr uint8_t kToolLinkCommand = 0x20;
constexpr uint8_t kWakeCommand = 0xB3;
// What command 0x20 tells each box about its tool link.
constexpr uint8_t kDalkCToolLink = 0x00;
constexpr uint8_t kVornMToolLink = 0x07;
constexpr uint8_t kWirelessToolLink = 0x0F;
constexpr uint8_t kWakeTool = 0x01;

constexpr int kStepMs = 10;
constexpr int kRadioSettleMs = 1000;
constexpr int kRadioPauseMs = 100;

// A tool that answers from a fixed stream of bytes, and a box that echoes
// what it is sent when its kind does: echoes come first, then the stream.
class ReplayPort : public Port {
public:
    // The span is a view: the reply bytes must outlive the port.
    ReplayPort(std::span<const uint8_t> replies, bool echoes) : m_replies(replies), m_echoes(echoes) {}

    int Read(uint8_t* buffer, int count) override {
        int n = 0;
        // Stops early when echoes and stream run out, so a short count means that no more bytes
        // will come unless a write adds echoes.
        while (n < count && ReadByte(buffer + n))
            ++n;
        return n;
    }
    int Write(const uint8_t* buffer, int count) override {
        if (m_echoes && buffer && count > 0)
            m_echo.insert(m_echo.end(), buffer, buffer + count);
        return count;
    }
    bool ReadByte(uint8_t* out) override {
        // A sender sees its own bytes come back before the answer, so the stream must not contain
        // the echoes itself.
        if (!m_echo.empty()) {
            *out = m_echo.front();
            m_echo.pop_front();
            return true;
        }
        if (m_next < m_replies.size()) {
            *out = m_replies[m_next++];
            return true;
        }
        return false;
    }
    // With echoes on, 3 bytes written and 5 reply bytes left count as 8; after a purge 5 remain.
    int BytesInQueue() override { return int(m_echo.size() + (m_replies.size() - m_next)); }
    // The stream is the tool's answers in order, so a purge drops only echoes.
    int Purge() override {
        m_echo.clear();
        return 1;
    }

private:
    std::span<const uint8_t> m_replies;
    size_t m_next = 0;
    bool m_echoes;
    std::deque<uint8_t> m_echo;
};

} // namespace

ToolConnection::ToolConnection(Box box, Port& port, LinkSenders& senders, Clock& clock, MessageSink& messages,
                               ConnectionProgress progress, Setup setup)
    : m_box(std::move(box)), m_port(port), m_senders(senders), m_clock(clock), m_messages(messages),
      m_progress(std::move(progress)), m_setup(std::move(setup)) {}

// The callbacks hold the link by reference, so it must outlive the Box. Index 0 is the first
// device of the enumeration.
ToolConnection::Box ToolConnection::BoxOf(Serial& link) {
    Box box;
    box.isOpen = [&link] { return link.m_isOpen != 0; };
    box.close = [&link] { link.Close(); };
    box.enumerate = [&link] { return int(link.EnumerateDevices()); };
    box.openFirst = [&link](uint32_t baud) { return link.OpenByIndex(baud, 0); };
    box.boxType = [&link] { return int(link.m_boxType); };
    return box;
}

void ToolConnection::Wait(int ms) {
    m_clock.WaitMs(ms);
}

// Returns false in every case, so a step can report, close the progress display and leave with one
// return statement.
bool ToolConnection::Fail(int code, unsigned stringId) {
    m_messages.PostError(code, stringId, "", kCaption);
    m_progress.Close();
    return false;
}

bool ToolConnection::DriverAccepted(int boxType) {
    // With no driverService hook the accepted name is compared with itself and the check passes. A
    // hook's answer need only contain the name, so a longer service name passes too.
    const std::string service = m_setup.driverService ? m_setup.driverService(boxType) : kAcceptedDriver;
    if (service.find(kAcceptedDriver) != std::string::npos)
        return true;
    m_messages.PostWarningAndShow(kWarningDriver, kUsbDriverWarning, "", kCaption);
    m_progress.Close();
    return false;
}

// A box that cannot be opened again has gone from the bus: saying so beats
// the time-outs of every command that would follow.
bool ToolConnection::ReopenAtToolSpeed(uint32_t baud) {
    // A Box without an openFirst callback counts as one that cannot be opened. The wireless path
    // uses this with the radio speed.
    return m_box.openFirst && m_box.openFirst(baud);
}

// A null map marks a box that is not a DALK box; the two sizes are then ignored and the result
// keeps its defaults for them.
void ToolConnection::Settle(int interfaceMode, const std::array<uint8_t, DalkHeadRead::kAddressMapBytes>* map,
                            int directorySize, int slotBytes) {
    m_result->interfaceMode = interfaceMode;
    m_result->dalkBox = map != nullptr;
    if (map) {
        m_result->addressMap = *map;
        m_result->jobDirectorySize = directorySize;
        m_result->jobSlotBytes = slotBytes;
    }
    // Set before the callback, so the hook sees the box part finished. The tool has not been read
    // at this point, and the hook runs even if a later step fails.
    m_result->boxSettled = true;
    if (m_setup.boxSettled)
        m_setup.boxSettled(*m_result);
}

bool ToolConnection::Run(ToolConnectionResult* result) {
    *result = ToolConnectionResult{};
    // The later steps write through this pointer, so the caller's result must stay alive for the
    // whole run. It was reset just before, so nothing of an earlier run shows through.
    m_result = result;
    m_messages.LogMessage(0, kPingDalk, "", kCaption);
    // A port still open from earlier use is closed before the devices are enumerated and opened
    // afresh.
    if (m_box.isOpen && m_box.isOpen())
        m_box.close();

    m_progress.Label("Connecting to Interface...");
    m_progress.Range(0, 10);
    m_progress.Step();
    Wait(kStepMs);
    if (!m_box.enumerate || m_box.enumerate() <= 0)
        return Fail(kErrorInterface, kUsbInterfaceNotPresent);
    m_progress.Step();
    Wait(kStepMs);
    if (!m_box.openFirst || !m_box.openFirst(kBoxSpeed))
        return Fail(kErrorInterface, kUsbInterfaceNotPresent);
    m_progress.Step();
    Wait(kStepMs);

    result->boxType = m_box.boxType ? m_box.boxType() : 0;
    switch (result->boxType) {
    case BOX_DALKB:
        return ConnectDalkB();
    case BOX_DALKC:
        return ConnectDalkC();
    case BOX_VORNM:
        return ConnectVornM();
    case BOX_VORNM_WIRELESS:
        return ConnectWireless();
    default:
        // No box kind of this program: nothing is sent to it.
        m_progress.Close();
        return false;
    }
}

bool ToolConnection::ConnectDalkB() {
    // Uses a directory block of 48 bytes and job slots of 24; the DALK-C box below has 128 and 64.
    Settle(DalkHeadRead::kDalkBInterface, &m_setup.dalkBMap, 48, 24);
    // The DALK-B box has no box commands of its own: no driver check, no ping.
    if (!ReopenAtToolSpeed(kToolSpeed))
        return Fail(kErrorInterface, kUsbInterfaceNotPresent);
    return ReadDalk();
}

bool ToolConnection::ConnectDalkC() {
    Settle(DalkHeadRead::kDalkCInterface, &m_setup.dalkCMap, 128, 64);
    // Drops bytes left in the queue so that they cannot be taken for the answer to the ping.
    m_port.Purge();
    if (!DriverAccepted(BOX_DALKC))
        return false;
    if (!m_senders.PingInterface())
        return Fail(kErrorInterface, kUsbInterfaceNotResponding);
    m_progress.Step();
    Wait(kStepMs);
    const uint8_t toolLink = kDalkCToolLink;
    // Has to go out before the port is reopened, while box and program still talk at the box
    // speed. Its outcome is not checked here.
    m_senders.SendDalkCommand(kToolLinkCommand, 1, &toolLink, 0, nullptr);
    if (!ReopenAtToolSpeed(kToolSpeed))
        return Fail(kErrorInterface, kUsbInterfaceNotPresent);
    m_port.Purge();
    m_progress.Step();
    Wait(kStepMs);
    return ReadDalk();
}

bool ToolConnection::ConnectVornM() {
    // Mode 3 is the VORN-M, wired or wireless; it has no register map or transfer sizes.
    Settle(3, nullptr, 0, 0);
    if (!DriverAccepted(BOX_VORNM))
        return false;
    if (!m_senders.PingInterface())
        return Fail(kErrorInterface, kUsbInterfaceNotResponding);
    m_progress.Step();
    // Samples still streaming would mix with the command replies, so the stream is stopped before
    // the tool link is set, and again after the port has changed speed.
    m_senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    m_port.Purge();
    const uint8_t toolLink = kVornMToolLink;
    m_senders.SendVornCommand(kToolLinkCommand, 1, &toolLink, 0, nullptr);
    m_progress.Step();
    if (!ReopenAtToolSpeed(kToolSpeed))
        return Fail(kErrorInterface, kUsbInterfaceNotPresent);
    m_port.Purge();
    m_senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    const uint8_t wake = kWakeTool;
    // The wake command follows the tool link command and the speed change, since it is meant for
    // the tool and not for the box.
    m_senders.SendVornCommand(kWakeCommand, 1, &wake, 0, nullptr);
    m_progress.Step();
    return ReadVornM();
}

bool ToolConnection::ConnectWireless() {
    Settle(3, nullptr, 0, 0);
    if (!DriverAccepted(BOX_VORNM_WIRELESS))
        return false;
    m_progress.Label("Configuring RF link...");
    // The radio gets the reopening as a callback, so it can renew the port at the radio speed
    // during its own exchanges.
    XbeeRadio radio(m_port, m_clock, [this] { return ReopenAtToolSpeed(kRadioSpeed); });
    // A modem that does not take its settings may still carry the link with
    // the ones it has: the operator is told and the connection goes on.
    const auto radioFailed = [this] {
        m_messages.PostError(kErrorInterface, kBlankText, "Xbee init ERROR", kCaption);
    };
    if (radio.ReadSettings() != XbeeRadio::kSettingsRead)
        radioFailed();
    m_progress.Step();
    // The modem gets two waits of 1000 ms, 2 seconds in all, between reading its settings and
    // configuring it; they are split so that the progress display moves in between.
    Wait(kRadioSettleMs);
    m_progress.Step();
    Wait(kRadioSettleMs);
    if (radio.Configure(false) != XbeeRadio::kConfigured)
        radioFailed();
    Wait(kRadioPauseMs);
    // From here on failures end the run again, unlike those of the modem settings above.
    if (!ReopenAtToolSpeed(kRadioSpeed))
        return Fail(kErrorInterface, kUsbInterfaceNotPresent);
    Wait(kRadioPauseMs);
    m_progress.Step();
    // The ping comes after the modem setup and at the radio speed, whereas the wired boxes are
    // pinged at the box speed.
    if (!m_senders.PingInterface())
        return Fail(kErrorInterface, kUsbInterfaceNotResponding);
    m_progress.Step();
    m_port.Purge();
    m_senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    const uint8_t toolLink = kWirelessToolLink;
    m_senders.SendVornCommand(kToolLinkCommand, 1, &toolLink, 0, nullptr);
    m_progress.Step();
    m_port.Purge();
    m_senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    Wait(kRadioPauseMs);
    return ReadVornM();
}

// Relies on Settle having stored the interface mode and register map in the result. The road is
// noted before reading, so a failed read still shows which tool was tried.
bool ToolConnection::ReadDalk() {
    m_result->road = ToolConnectionResult::Road::Dalk;
    DalkHeadRead reader(m_senders, m_port, m_messages, m_progress, m_setup.toolString);
    m_result->complete = reader.Read(m_result->interfaceMode, m_result->addressMap, &m_result->dalk);
    return m_result->complete;
}

bool ToolConnection::ReadVornM() {
    m_result->road = ToolConnectionResult::Road::VornM;
    VornMInfoRead reader(m_senders, m_port, m_clock, m_messages, m_progress);
    // The return value is also kept in complete, so a caller holding just the result can tell a
    // full read from a broken one.
    m_result->complete = reader.Read(m_setup.programVersion, &m_result->vornM);
    return m_result->complete;
}

bool ReadDalkHeadFromReplies(std::span<const uint8_t> replies, int interfaceMode,
                             const std::array<uint8_t, DalkHeadRead::kAddressMapBytes>& addressMap,
                             const DalkHeadRead::Hooks& hooks, MessageSink& messages, DalkHeadInfo* info) {
    VirtualClock clock;
    // Echoes are played for the DALK-C mode and not for DALK-B, so the same replies suit one mode
    // and not the other.
    ReplayPort port(replies, interfaceMode == DalkHeadRead::kDalkCInterface);
    LinkSenders senders(port, clock, LinkSenders::Context{[interfaceMode] { return interfaceMode; }, {}, {}});
    DalkHeadRead reader(senders, port, messages, {}, hooks);
    return reader.Read(interfaceMode, addressMap, info);
}

bool ReadVornMFromReplies(std::span<const uint8_t> replies, const std::array<uint8_t, 3>& programVersion,
                          MessageSink& messages, VornMInfo* info) {
    VirtualClock clock;
    // The VORN-M replay echoes in every case, and the senders are told mode 3 to match.
    ReplayPort port(replies, true);
    LinkSenders senders(port, clock, LinkSenders::Context{[] { return 3; }, {}, {}});
    VornMInfoRead reader(senders, port, clock, messages);
    return reader.Read(programVersion, info);
}
