/*
 * Runs short test exchanges with the interface box or the tool behind it and turns each into a
 * LinkOutcome. TestInterface and PingTool close the link, find and open the box at the slow speed,
 * then branch on the box kind and keep what they learn in the host's ConnectedTool. Go, Stop and
 * DalkCommand9 open nothing: they need a link already open, and the first two also need the
 * interface mode an earlier command stored. The port is purged before an exchange with the head so
 * that stale bytes are not taken for its reply.
 */
#include "link/TestCommands.h"

#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"

namespace {

constexpr const char* kCaption = "Message";
constexpr const char* kExpectedDriver = "SIUSBXP";

// USB serial numbers of the box kinds, for their driver services.
constexpr int kSerialDalkB = 1031;
constexpr int kSerialDalkC = 1032;
constexpr int kSerialVornM = 1044;
constexpr int kSerialVornMWireless = 1045;

constexpr uint32_t kSlowBaud = 19200;
constexpr uint32_t kFastBaud = 250000;
constexpr uint32_t kWirelessBaud = 256000;

constexpr uint8_t kCmdSpeed = 0x20;
constexpr uint8_t kCmdPing = 7;
constexpr uint8_t kCmdGo = 3;
constexpr uint8_t kCmdStop = 4;
constexpr uint8_t kCmdNine = 9;
constexpr uint8_t kCmdReadEeprom = 0x8B;
constexpr uint8_t kCmdFirmware = 0x82;
constexpr uint8_t kSerialAddress = 0x06;
// Heads from this firmware on take larger transfers.
constexpr uint8_t kLargeTransferFirmware = 0x21;

} // namespace

TestCommands::TestCommands(LinkHost& host, Port& port, LinkSenders& senders, Clock& clock, MessageSink& sink,
                           ProgressWindow& progress)
    : m_host(host), m_port(port), m_senders(senders), m_clock(clock), m_sink(sink), m_progress(progress) {}

// The caller passes ok because a shown result may still be a failure, as when CheckJobInProgress
// hears no signal; the kind stays MESSAGE even then.
LinkOutcome TestCommands::ShowResult(int code, unsigned stringId, const std::string& text,
                                     const std::string& caption, bool ok) {
    m_sink.ShowMessage(code, stringId, text, caption);
    return LinkOutcome{ok, code, MessageKind::MESSAGE, stringId, text};
}

// For success only, since ok is fixed to true; failures go through Error or ReplyTimeout.
LinkOutcome TestCommands::PostResult(int code, unsigned stringId, const std::string& text) {
    m_sink.LogAndShowMessage(code, stringId, text, kCaption);
    return LinkOutcome{true, code, MessageKind::MESSAGE, stringId, text};
}

LinkOutcome TestCommands::Error(int code, unsigned stringId, const std::string& text) {
    m_sink.PostError(code, stringId, text, kCaption);
    return LinkOutcome{false, code, MessageKind::ERROR, stringId, text};
}

LinkOutcome TestCommands::ReplyTimeout(int code) {
    m_sink.ShowError(code, kReplyTimeout, "", "Connection Error");
    return LinkOutcome{false, code, MessageKind::ERROR, kReplyTimeout, ""};
}

// The name is searched for the expected driver, so a longer service name containing it also
// passes. On a mismatch the warning is posted here, and the caller only decides whether to go on.
bool TestCommands::DriverOk(int boxSerial, bool withServiceName) {
    const std::string service = m_host.DriverService(boxSerial);
    if (service.find(kExpectedDriver) != std::string::npos)
        return true;
    m_sink.PostWarningAndShow(723, kUsbDriverWarning, withServiceName ? service : std::string(), kCaption);
    return false;
}

// Runs before the driver check and the ping, so these settings stay in the tool even when one of
// those fails.
void TestCommands::UseDalkC() {
    m_host.Tool().m_interfaceMode = uint8_t(BOX_DALKC);
    m_host.UseAddressMap(BOX_DALKC);
    m_host.Tool().SetTransferSizes(128, 64);
}

LinkOutcome TestCommands::TestInterface() {
    m_sink.LogMessage(0, kPingDalk);
    // Cleared before the box is opened, so it is 0 even when no box is found.
    m_host.Tool().m_vornMConnected = 0;
    m_host.CloseLink();
    if (!m_host.OpenBox(kSlowBaud, true))
        return Error(102, kUsbInterfaceNotPresent);

    auto found = [this](unsigned stringId) { return ShowResult(102, stringId, "", kCaption, true); };
    // Only builds the outcome to return; DriverOk has already posted the warning it describes.
    auto warned = [](int) { return LinkOutcome{false, 723, MessageKind::WARNING, kUsbDriverWarning, {}}; };

    switch (m_host.BoxType()) {
    case BOX_DALKC:
        UseDalkC();
        m_port.Purge();
        if (!DriverOk(kSerialDalkC, false))
            return warned(0);
        return m_senders.PingInterface() ? found(kDalkCInterfaceFound)
                                         : Error(102, kUsbInterfaceNotResponding);
    case BOX_VORNM:
        m_host.Tool().m_interfaceMode = uint8_t(BOX_VORNM);
        // A foreign driver may still carry the box: warn and try it.
        DriverOk(kSerialVornM, true);
        return m_senders.PingInterface() ? found(kVornMInterfaceFound)
                                         : Error(102, kUsbInterfaceNotResponding);
    case BOX_VORNM_WIRELESS: {
        m_host.Tool().m_interfaceMode = uint8_t(BOX_VORNM);
        if (!DriverOk(kSerialVornMWireless, true))
            return warned(0);
        // No ping is sent to a wireless box: the driver check alone decides. The outcome is fixed
        // before the radio settings are read, so that read cannot change it.
        LinkOutcome outcome = found(kWirelessInterfaceFound);
        m_host.ReadRadioSettings();
        return outcome;
    }
    // Like the wireless box, this kind counts as found without a ping.
    case BOX_DALKB:
        m_host.Tool().m_interfaceMode = uint8_t(BOX_DALKB);
        if (!DriverOk(kSerialDalkB, false))
            return warned(0);
        return found(kDalkBInterfaceFound);
    default:
        return Error(102, kUsbInterfaceNotPresent);
    }
}

LinkOutcome TestCommands::PingTool() {
    m_sink.LogMessage(0, kPingDalk);
    m_host.CloseLink();
    if (!m_host.OpenBox(kSlowBaud, true))
        return Error(102, kUsbInterfaceNotPresent);

    const int box = m_host.BoxType();
    if (box == BOX_DALKB) {
        // The DALK-B box cannot reach the head on its own: only the settings.
        m_host.UseAddressMap(BOX_DALKB);
        m_host.Tool().m_interfaceMode = uint8_t(BOX_DALKB);
        m_host.Tool().SetTransferSizes(48, 24);
        // Drops the firmware version an earlier ping of a DALK-C head may have stored.
        m_host.Tool().m_toolFirmware = 0;
        return LinkOutcome{true, 0, MessageKind::MESSAGE, 0, {}};
    }

    uint8_t reply = 0;
    if (box == BOX_DALKC) {
        UseDalkC();
        m_port.Purge();
        if (!DriverOk(kSerialDalkC, false))
            return LinkOutcome{false, 723, MessageKind::WARNING, kUsbDriverWarning, {}};
        if (!m_senders.PingInterface())
            return Error(102, kUsbInterfaceNotResponding);
        // The speed command must leave at 19200, before the link is reopened at 250000; the other
        // way round it would go out at the new speed. No reply is asked for, so the ping that
        // follows is what proves the head has changed speed.
        const uint8_t speed = 0x00;
        m_senders.SendDalkCommand(kCmdSpeed, 1, &speed, 0, nullptr);
        m_host.OpenBox(kFastBaud, false);
        m_port.Purge();
        if (!LinkSenders::DalkReplyComplete(m_senders.SendDalkCommand(kCmdPing, 0, nullptr, 1, &reply), 1))
            return ReplyTimeout(103);
        if (reply != kDalkAck)
            return Error(105, kDalkNotFound);

        std::string lines;
        m_port.Purge();
        const uint8_t address = kSerialAddress;
        if (!LinkSenders::DalkReplyComplete(m_senders.SendDalkCommand(kCmdReadEeprom, 1, &address, 1, &reply),
                                            1))
            return Error(167, kNoReplyFromInterface);
        // An unprogrammed head reads FF: no serial number.
        const int serial = reply == 0xFF ? 0 : reply;
        m_host.Tool().m_toolSerial = serial;
        // A reply of 0x2A adds "SN: 042"; replies of 0 and 0xFF both store 0 and add no line.
        if (serial >= 1 && serial <= 254)
            lines += numbers::Format("SN: %.3d\n", serial);
        m_port.Purge();
        // A failure here leaves the serial number just read in the tool, because each value is
        // stored as soon as it arrives.
        if (!LinkSenders::DalkReplyComplete(m_senders.SendDalkCommand(kCmdFirmware, 0, nullptr, 1, &reply),
                                            1))
            return Error(168, kNoReplyFromInterface);
        m_host.Tool().m_toolFirmware = reply;
        lines += numbers::Format("Firmware Version: 0x%.2x", reply);
        if (reply >= kLargeTransferFirmware)
            m_host.Tool().SetTransferSizes(112, 56);
        return PostResult(169, kDalkFound, "\n" + lines);
    }

    if (box != BOX_VORNM && box != BOX_VORNM_WIRELESS)
        return Error(102, kUsbInterfaceNotPresent);
    m_host.Tool().m_interfaceMode = uint8_t(BOX_VORNM);
    const bool wireless = box == BOX_VORNM_WIRELESS;
    if (!DriverOk(wireless ? kSerialVornMWireless : kSerialVornM, true))
        return LinkOutcome{false, 723, MessageKind::WARNING, kUsbDriverWarning, {}};
    // The wireless box moves to 256000 before its first ping and stays there. A wired box is
    // pinged at 19200 and moves to 250000 only after the speed command below.
    if (wireless)
        m_host.OpenBox(kWirelessBaud, false);
    if (!m_senders.PingInterface())
        return Error(102, kUsbInterfaceNotResponding);
    m_port.Purge();
    const uint8_t speed = wireless ? 0x0F : 0x07;
    m_senders.SendVornCommand(kCmdSpeed, 1, &speed, 0, nullptr);
    if (!wireless)
        m_host.OpenBox(kFastBaud, false);
    m_port.Purge();
    // The VORN-M sender reports no reply as 0, so its result is tested directly and not through
    // DalkReplyComplete.
    if (m_senders.SendVornCommand(kCmdPing, 0, nullptr, 1, &reply) == 0)
        return ReplyTimeout(103);
    if (reply != kVornMFound)
        return Error(105, kVornMNotFound);
    return PostResult(169, kVornMToolFound, "\n");
}

LinkOutcome TestCommands::StartStop(uint8_t command, bool go) {
    m_port.Purge();
    uint8_t reply = 0;
    // Covers the wireless box too, since both commands that detect it store BOX_VORNM as the mode.
    const bool vorn = m_host.Tool().m_interfaceMode == BOX_VORNM;
    const bool answered =
        vorn ? m_senders.SendVornCommand(command, 0, nullptr, 1, &reply) != 0
             : LinkSenders::DalkReplyComplete(m_senders.SendDalkCommand(command, 0, nullptr, 1, &reply), 1);
    // Only STOP on a DALK head has codes of its own.
    const int base = (go || vorn) ? 110 : 112;
    // The base code means no reply and the next one a wrong reply: 110 and 111 for GO and for a
    // VORN-M STOP, 112 and 113 for STOP on a DALK head.
    if (!answered)
        return ReplyTimeout(base);
    // Both tool kinds must answer 0xBA here, although a VORN-M answers a ping with 0xAB.
    if (reply != kDalkAck)
        return Error(base + 1, kCommandNotReceived);
    return PostResult(0, go ? kGoCommandOk : kStopCommandOk, "");
}

LinkOutcome TestCommands::Go() {
    return StartStop(kCmdGo, true);
}

LinkOutcome TestCommands::Stop() {
    return StartStop(kCmdStop, false);
}

// Goes through the DALK sender whatever the interface mode is. No complete reply gives 119, a
// reply other than 0xBA gives 120.
LinkOutcome TestCommands::DalkCommand9() {
    m_port.Purge();
    uint8_t reply = 0;
    if (!LinkSenders::DalkReplyComplete(m_senders.SendDalkCommand(kCmdNine, 0, nullptr, 1, &reply), 1))
        return ReplyTimeout(119);
    if (reply != kDalkAck)
        return Error(120, kCommandNotReceived);
    return LinkOutcome{true, 0, MessageKind::MESSAGE, 0, {}};
}

LinkOutcome TestCommands::CheckJobInProgress() {
    if (!m_host.OpenBox(kFastBaud, true))
        return Error(102, kUsbInterfaceNotPresent);

    bool found = false;
    std::string text = "Only available with wireless Interface";
    if (m_host.BoxType() == BOX_VORNM_WIRELESS) {
        m_progress.Create();
        m_progress.SetText("Waiting for RF Log Signal...");
        m_port.Purge();
        m_progress.SetRange(0, kJobCheckRounds);
        m_progress.SetPos(0);
        m_progress.SetStep(1);
        // Each round waits a second, so the bar moves once a second and the search ends after 32
        // rounds or at the first match.
        for (int round = 0; round < kJobCheckRounds && !found; ++round) {
            m_clock.WaitMs(1000);
            m_progress.StepIt();
            // A single waiting byte is left in the queue and counts towards the next round. With
            // two or more, the first two are tested and the rest purged, so the next round sees
            // only newer bytes: D0 D0 ends the search, D0 41 does not.
            if (m_port.BytesInQueue() > 1) {
                uint8_t pair[2] = {0, 0};
                const int got = m_port.Read(pair, 2);
                m_port.Purge();
                found = got == 2 && pair[0] == kRadioLogByte && pair[1] == kRadioLogByte;
            }
        }
        m_progress.Destroy();
        text = found ? "RF LOG signal found" : "No LOG was detected";
    }
    // The outcome is not ok both when nothing was heard and when the box is not the wireless one;
    // only the text tells them apart.
    return ShowResult(0, kBlankText, text, "Warning", found);
}
