/*
 * Lets an operator pick a single command for a DALK head, sends it and shows and logs the answer.
 * Connect has to run first: it brings up the link and sets m_headVariant, on which the list, the
 * title and the high-current unit depend. A list entry leads through m_commandIndex to a table
 * row; OnSendCommand passes that row to SendRow, which turns the argument text into bytes, makes
 * one Exchange and leaves the result in m_response and m_ackReceived. StoreControls and
 * LoadControls carry state between the widgets and the members and do nothing without a window, so
 * the same logic also runs on the members alone.
 */
#include "link/LowLevelCommand.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "link/Serial.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

constexpr const char* kCaption = "Message";
// The acknowledgement of a DALK head. It differs from LinkSenders::kAck (0xAB), which belongs to
// the VORN framing, so the two must not be swapped.
constexpr uint8_t kAck = 0xBA;

constexpr uint8_t kCmdSpeed = 0x20;
constexpr uint8_t kCmdPing = 7;
constexpr uint8_t kCmdReadEeprom = 0x8B;
constexpr uint8_t kCmdWriteEeprom = 0x1C;

// Head EEPROM cells (the high-current threshold's cell depends on the box:
// entry 12 of its address map).
constexpr int kHcThresholdMapEntry = 12;
constexpr uint8_t kLvThresholdCell = 14;
constexpr uint8_t kCurrentOffsetCell = 15;
constexpr uint8_t kHvDriftCell = 247;
constexpr uint8_t kStabilisationCell = 251;
constexpr uint8_t kSerialCell = 6;

constexpr int kMaxStabilisationSec = 30;
constexpr int kMaxDalkSerial = 99;

// Engineering units per count of each cell.
constexpr double kHcDalkB = 3.749;
constexpr double kHcDalkC = 4.0 / 1024 * 3.8 * 225;      // 3.33984375
constexpr double kLvThreshold = 4.0 / 1024 * 3.8 * 22.3; // 0.331015625
constexpr double kCurrentOffset = 3.8 * 225 / 1024;      // 0.8349609375
constexpr double kHvDrift = 3.8 * 22.3 / 1024;           // 0.08275390625

// The argument conversions of the console: "%i" (decimal, octal or hex, as
// scanf reads it) and "%f". Nothing means the text gives no number.
std::optional<long> ReadInt(const std::string& text, size_t* used = nullptr) {
    // Base 0 lets the prefix choose the base: "31", "0x1F" and "037" all give 31. The number of
    // characters used is handed out even on failure, so a caller can go on parsing behind the
    // number. Text after the number is not refused here.
    size_t n = 0;
    const long value = numbers::ParseLong(text, &n, 0);
    if (used)
        *used = n;
    if (n == 0)
        return std::nullopt;
    return value;
}

std::optional<double> ReadReal(const std::string& text) {
    size_t n = 0;
    const double value = numbers::ParseDouble(text, '.', &n);
    // Infinity and NaN are refused along with text that holds no number, so CountsOf gets finite
    // values only.
    if (n == 0 || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool IsByte(long value) {
    return value >= 0 && value <= 255;
}

// Counts for a value in engineering units, kept within what a cell holds.
uint8_t CountsOf(double value, double unitsPerCount, int maxCount) {
    // On a DALK-C head 100 mA gives 100 / 3.33984375 = 29.94, which is sent as 30 counts. Negative
    // values become 0 and values past the top become maxCount, so an out-of-range number is
    // limited, not refused.
    const double counts = value / unitsPerCount;
    // Clamped before rounding: a typed 1e30 must not overflow the conversion.
    if (counts <= 0)
        return 0;
    if (counts >= maxCount)
        return uint8_t(maxCount);
    return uint8_t(std::clamp(LowLevelCommand::RoundToNearest(float(counts)), 0, maxCount));
}

} // namespace

// At most kRows rows are taken over, but only their pointers are copied: the strings of the table
// must outlive this object, as must the host, port, senders and sink held by reference.
LowLevelCommand::LowLevelCommand(std::span<const CommandRow> rows, LinkHost& host, Port& port,
                                 LinkSenders& senders, MessageSink& sink)
    : DialogObject("DALK-B Commands"),
      m_rows(rows.begin(), rows.begin() + std::min<size_t>(rows.size(), kRows)), m_host(host), m_port(port),
      m_senders(senders), m_sink(sink) {}

int LowLevelCommand::RoundToNearest(float x) {
    // Written as a negated range test so that NaN lands here as well and gives 0. float(INT_MAX)
    // rounds up to 2147483648, which no int holds, so the strict comparison is needed before the
    // cast below.
    if (!(x > float(INT_MIN) && x < float(INT_MAX)))
        return std::isnan(x) ? 0 : (x > 0 ? INT_MAX : INT_MIN);
    const float down = std::floor(x);
    const float up = std::ceil(x);
    // A tie fails the strict comparison and goes up: 2.5 gives 3 and -2.5 gives -2. For a whole
    // number both candidates are the same.
    return int(x - down < up - x ? down : up);
}

// The head has a single reply byte per command. For the reads that byte is the cell's value, so
// only the ping and the writes can show an acknowledgement.
bool LowLevelCommand::HasAcknowledge(int row) {
    switch (row) {
    case PING:
    case WRITE_EEPROM:
    case WRITE_HC_THRESHOLD:
    case WRITE_LV_THRESHOLD:
    case WRITE_CURRENT_OFFSET:
    case WRITE_HVDRIFT_THRESHOLD:
    case WRITE_TSTABILIZATION:
    case WRITE_DALK_SN:
        return true;
    default:
        return false;
    }
}

LinkOutcome LowLevelCommand::Connect() {
    auto notForVornM = [this] {
        m_sink.ShowMessage(0, kBlankText, "Not Available for VORN-M", kCaption);
        return LinkOutcome{false, 0, MessageKind::MESSAGE, kBlankText, "Not Available for VORN-M"};
    };
    // Reports the error and returns an outcome with the same code and string, so what the operator
    // sees and what the caller gets cannot drift apart.
    auto error = [this](int code, unsigned stringId) {
        m_sink.PostError(code, stringId);
        return LinkOutcome{false, code, MessageKind::ERROR, stringId, {}};
    };

    // Tested before CloseLink, so a VORN-M connection already in use is left as it was.
    if (m_host.Tool().m_interfaceMode == BOX_VORNM)
        return notForVornM();

    // DALK-B settings are the starting point. They stay in force when the slow opening below fails
    // or finds something other than a USB DALK-C box. Resetting m_headVariant also removes a 2
    // left by an earlier Connect.
    m_host.CloseLink();
    m_host.UseAddressMap(BOX_DALKB);
    m_host.Tool().m_interfaceMode = uint8_t(BOX_DALKB);
    m_host.Tool().SetTransferSizes(48, 24);
    m_headVariant = 1;

    // A DALK-C box is told its head speed at the slow rate first.
    LinkHost::Opened opened = m_host.OpenForConsole(19200, true);
    // A failure at the slow rate is not reported: the opening at 250000 decides whether there is a
    // box.
    if (opened.ok) {
        m_host.Tool().m_interfaceMode = uint8_t(opened.boxType);
        if (opened.isUsb && opened.boxType == BOX_DALKC) {
            m_sink.LogMessage(0, kInterfaceModelDalkC);
            m_headVariant = 2;
            m_host.UseAddressMap(BOX_DALKC);
            m_host.Tool().SetTransferSizes(128, 64);
            m_port.Purge();
            const uint8_t speed = 0x00;
            // With a reply count of 0 the sender reads no answer, so nothing here tells whether
            // the head took the speed. The ping at the end of Connect is the test.
            m_senders.SendDalkCommand(kCmdSpeed, 1, &speed, 0, nullptr);
        }
        // The slow link is closed in either case, because the console itself works on the fast one
        // opened next.
        m_host.CloseLink();
    }

    opened = m_host.OpenForConsole(250000, false);
    if (!opened.ok)
        return error(102, kUsbInterfaceNotPresent);
    // DALK frames mean nothing to a VORN-M box; the console stays shut.
    if (opened.isUsb && (opened.boxType == BOX_VORNM || opened.boxType == BOX_VORNM_WIRELESS)) {
        m_host.CloseLink();
        return notForVornM();
    }
    // A box that is not on USB is on a COM port, which needs its own setup before the first frame.
    if (!opened.isUsb && !m_host.ConfigureConsoleComPort())
        return error(101, kComPortConfigurationError);

    // An open port proves only the box; the ping proves the head behind it. No byte at all is
    // reported as a reply time-out (103), while a byte other than kAck means that something
    // answered which is not a DALK head (105).
    uint8_t reply = 0;
    if (!Exchange(kCmdPing, {}, &reply)) {
        m_sink.ShowError(103, kReplyTimeout, "", "Connection Error");
        return LinkOutcome{false, 103, MessageKind::ERROR, kReplyTimeout, {}};
    }
    if (reply != kAck)
        return error(105, kDalkNotFound);
    return LinkOutcome{true, 0, MessageKind::MESSAGE, 0, {}};
}

// Builds two vectors that run in step: entry i of the list is table row m_commandIndex[i]. Rows
// the head does not take are left out, so the two numbers can differ: if row 1 were marked "C"
// only, a B head would show row 2 as entry 1. Code that needs a Row value must go through
// m_commandIndex. A row without a heads string is never listed.
void LowLevelCommand::FillCommandList() {
    m_entries.clear();
    m_commandIndex.clear();
    const char head = m_headVariant == 2 ? 'C' : 'B';
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const char* heads = m_rows[row][2];
        if (heads && std::string(heads).find(head) != std::string::npos) {
            m_entries.push_back(m_rows[row][0] ? m_rows[row][0] : "");
            m_commandIndex.push_back(int(row));
        }
    }
    m_selection = 0;
}

// Clears the arguments and the response, so text typed for one command cannot be sent with the
// next. An entry out of range, such as -1 from an empty list, changes nothing.
void LowLevelCommand::SelectEntry(int entry) {
    if (entry < 0 || entry >= int(m_commandIndex.size()))
        return;
    m_selection = entry;
    const int row = m_commandIndex[size_t(entry)];
    m_details = m_rows[size_t(row)][1] ? m_rows[size_t(row)][1] : "";
    m_arguments.clear();
    m_response.clear();
    if (HasAcknowledge(row))
        m_ackReceived = 0;
}

// The order matters: StoreControls fetches the new list position into m_selection, SelectEntry
// clears the arguments just stored, and LoadControls shows the cleared fields.
void LowLevelCommand::OnSelChangeCommand() {
    StoreControls();
    SelectEntry(m_selection);
    LoadControls();
}

// The purge comes first so that a late byte of an earlier exchange is not taken for this command's
// reply. Without data the sender is given a null pointer, which it accepts for length 0.
bool LowLevelCommand::Exchange(uint8_t command, std::vector<uint8_t> data, uint8_t* reply) {
    m_port.Purge();
    const uint8_t got =
        m_senders.SendDalkCommand(command, int(data.size()), data.empty() ? nullptr : data.data(), 1, reply);
    return LinkSenders::DalkReplyComplete(got, 1);
}

// The old response is cleared so that it does not stand beside the error as if it were the answer.
void LowLevelCommand::Refuse() {
    m_response.clear();
    m_sink.LogAndShowError(0, kBlankText, "Incorrect Arguments", "Error");
}

// The lambdas below hold the common shapes of a command (read a cell, write a cell, write in
// units), and the switch supplies cell, unit and text. False means only that the arguments were
// refused, in which case nothing was sent. A head that does not answer still gives true, with an
// empty response.
bool LowLevelCommand::SendRow(int row) {
    uint8_t reply = 0;
    const bool dalkC = m_headVariant == 2;
    const double hcUnits = dalkC ? kHcDalkC : kHcDalkB;

    // A read of one cell shown in units.
    auto readCell = [&](uint8_t cell, auto show) {
        if (Exchange(kCmdReadEeprom, {cell}, &reply))
            m_response = show(reply);
        else
            m_response.clear();
    };
    auto inUnits = [](double unitsPerCount, const char* unit) {
        // Captured by value, because the returned function is called after inUnits has returned.
        // For the low-voltage cell a reply of 30 gives 30 * 0.331015625, shown as "9.9 V".
        return [=](uint8_t n) { return numbers::Format("%0.1f %s", n * unitsPerCount, unit); };
    };
    // A write of one cell: the value sent is shown as soon as any reply came.
    auto writeCell = [&](uint8_t cell, uint8_t n, const std::string& shown) {
        // The text and the acknowledgement are judged apart: a reply other than kAck still shows
        // the value sent, but leaves the acknowledgement unset.
        const bool replied = Exchange(kCmdWriteEeprom, {cell, n}, &reply);
        m_response = replied ? shown : std::string();
        m_ackReceived = replied && reply == kAck ? 1 : 0;
    };
    auto writeUnits = [&](uint8_t cell, double unitsPerCount, const char* unit) {
        const std::optional<double> x = ReadReal(m_arguments);
        if (!x)
            return false;
        // What is shown is worked out from the rounded counts, not from the typed text, so the
        // operator sees what the cell was sent. On a DALK-C head 100 mA is shown as 30 counts,
        // "100.2 mA", and 5000 mA as 255 counts, "851.7 mA".
        const uint8_t n = CountsOf(*x, unitsPerCount, 255);
        writeCell(cell, n, inUnits(unitsPerCount, unit)(n));
        return true;
    };
    // A register value after its label.
    auto decimal = [](const char* prefix, const char* suffix) {
        return [=](uint8_t n) { return prefix + numbers::Format("%i", int(n)) + suffix; };
    };

    switch (row) {
    case PING: {
        const bool replied = Exchange(kCmdPing, {}, &reply);
        // The reply is shown in decimal, so an acknowledging head reads as 186 (0xBA).
        m_response = replied ? numbers::Format("%i", int(reply)) : std::string();
        m_ackReceived = replied && reply == kAck ? 1 : 0;
        return true;
    }
    case READ_EEPROM: {
        const std::optional<long> address = ReadInt(m_arguments);
        if (!address || !IsByte(*address))
            return false;
        const bool replied = Exchange(kCmdReadEeprom, {uint8_t(*address)}, &reply);
        m_response = replied ? numbers::Format("%i", int(reply)) : std::string();
        if (!replied)
            m_ackReceived = 0;
        return true;
    }
    case WRITE_EEPROM: {
        size_t used = 0;
        const std::optional<long> address = ReadInt(m_arguments, &used);
        // The comma must follow the address directly. "14,0x20" stops at index 2 and writes 32 to
        // cell 14; "14" alone is refused because used has reached the end of the text. That bound
        // is tested before the character is read.
        if (!address || !IsByte(*address) || used >= m_arguments.size() || m_arguments[used] != ',')
            return false;
        const std::optional<long> value = ReadInt(m_arguments.substr(used + 1));
        if (!value || !IsByte(*value))
            return false;
        const bool replied = Exchange(kCmdWriteEeprom, {uint8_t(*address), uint8_t(*value)}, &reply);
        m_response = replied ? numbers::Format("%i", int(reply)) : std::string();
        m_ackReceived = replied && reply == kAck ? 1 : 0;
        return true;
    }
    case READ_HC_THRESHOLD:
        readCell(m_host.Tool().AddressMapEntry(kHcThresholdMapEntry), inUnits(hcUnits, "mA"));
        return true;
    case READ_LV_THRESHOLD:
        readCell(kLvThresholdCell, inUnits(kLvThreshold, "V"));
        return true;
    case READ_CURRENT_OFFSET:
        readCell(kCurrentOffsetCell, inUnits(kCurrentOffset, "mA"));
        return true;
    case READ_HVDRIFT_THRESHOLD:
        readCell(kHvDriftCell, inUnits(kHvDrift, "V"));
        return true;
    case READ_TSTABILIZATION:
        readCell(kStabilisationCell, decimal("", " sec"));
        return true;
    case WRITE_HC_THRESHOLD:
        return writeUnits(m_host.Tool().AddressMapEntry(kHcThresholdMapEntry), hcUnits, "mA");
    case WRITE_LV_THRESHOLD:
        return writeUnits(kLvThresholdCell, kLvThreshold, "V");
    case WRITE_CURRENT_OFFSET:
        return writeUnits(kCurrentOffsetCell, kCurrentOffset, "mA");
    case WRITE_HVDRIFT_THRESHOLD:
        return writeUnits(kHvDriftCell, kHvDrift, "V");
    case WRITE_TSTABILIZATION: {
        const std::optional<double> x = ReadReal(m_arguments);
        if (!x)
            return false;
        // One count is one second, so the unit is 1.0 and the limit is in seconds: 12.5 is sent as
        // 13 and 45 as 30.
        const uint8_t n = CountsOf(*x, 1.0, kMaxStabilisationSec);
        writeCell(kStabilisationCell, n, numbers::Format("%i sec", int(n)));
        return true;
    }
    case READ_DALK_SN:
        readCell(kSerialCell, decimal("DALK SN: ", ""));
        return true;
    case WRITE_DALK_SN: {
        const std::optional<long> serial = ReadInt(m_arguments);
        if (!serial || !IsByte(*serial))
            return false;
        // Two limits apply: a number that is no byte, such as 256 or -1, was refused above, while
        // 100 to 255 are lowered to 99.
        const uint8_t s = uint8_t(std::min<long>(*serial, kMaxDalkSerial));
        writeCell(kSerialCell, s, numbers::Format("DALK SN: %i", int(s)));
        return true;
    }
    // NO_COMMAND ends here: nothing is sent, yet true is returned, so it is not reported as a
    // wrong argument.
    default:
        return true;
    }
}

// Logs the table row, not the list position, so that a number means the same command for both
// heads.
void LowLevelCommand::LogExchange(int row) {
    std::string text = numbers::Format(" Command #:%i \n", row);
    text += "Arguments:\n   " + m_arguments + "\n";
    text += "Response:\n   " + m_response + "\n";
    text += m_ackReceived ? "ACK received\n" : "NO ACK\n";
    m_sink.LogMessage(232, kLowLevelCommandLog, text, kCaption);
}

// Works on the members, with the widgets read before and written after. The range test covers -1,
// which the list box gives when it has no current entry.
void LowLevelCommand::OnSendCommand() {
    StoreControls();
    if (m_selection < 0 || m_selection >= int(m_commandIndex.size()))
        return;
    const int row = m_commandIndex[size_t(m_selection)];
    // Nothing goes to the head on an argument it cannot have meant.
    if (!SendRow(row)) {
        // Refuse empties m_response before LogExchange runs, so a refused command is logged as
        // well, with its arguments and no response.
        Refuse();
        if (HasAcknowledge(row))
            m_ackReceived = 0;
    }
    LogExchange(row);
    LoadControls();
}

void LowLevelCommand::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    auto* form = new QFormLayout();
    m_commandCombo = new QComboBox(&window);
    m_commandCombo->setObjectName("command");
    m_argumentsEdit = new QLineEdit(&window);
    m_argumentsEdit->setObjectName("arguments");
    m_detailsLabel = new QLabel(&window);
    m_detailsLabel->setObjectName("details");
    m_responseEdit = new QLineEdit(&window);
    m_responseEdit->setObjectName("response");
    m_responseEdit->setReadOnly(true);
    form->addRow(m_commandCombo);
    form->addRow("Arguments:", m_argumentsEdit);
    form->addRow("Command Details:", m_detailsLabel);

    auto* send = new QPushButton("Send Command", &window);
    send->setObjectName("send");
    m_ackCheck = new QCheckBox(&window);
    m_ackCheck->setObjectName("ack");
    // Disabled because the box only displays m_ackReceived; the operator must not tick it.
    m_ackCheck->setEnabled(false);
    m_ackLabel = new QLabel("ACKNOWLEDGE RECEIVED", &window);
    auto* ackRow = new QHBoxLayout();
    ackRow->addWidget(send);
    ackRow->addWidget(m_ackCheck);
    ackRow->addWidget(m_ackLabel, 1);
    form->addRow(ackRow);
    form->addRow("Response:", m_responseEdit);
    layout->addLayout(form);

    auto* close = new QPushButton("Close", &window);
    close->setObjectName("close");
    layout->addWidget(close, 0, Qt::AlignRight);

    // activated is emitted for a choice by the user, not for setCurrentIndex. With
    // currentIndexChanged instead, LoadControls would trigger a selection change of its own and
    // clear the arguments.
    QObject::connect(m_commandCombo, &QComboBox::activated, &window, [this](int) { OnSelChangeCommand(); });
    QObject::connect(send, &QPushButton::clicked, &window, [this] { OnSendCommand(); });
    QObject::connect(close, &QPushButton::clicked, &window, [this] { OnOK(); });
}

// Needs the m_headVariant set by Connect, since title and list follow from it. The list is filled
// before SelectEntry, which looks the row up in m_commandIndex.
bool LowLevelCommand::OnInitDialog() {
    SetTitle(m_headVariant == 2 ? "DALK-C Commands" : "DALK-B Commands");
    FillCommandList();
    m_commandCombo->clear();
    for (const std::string& entry : m_entries)
        m_commandCombo->addItem(QString::fromStdString(entry));
    m_commandCombo->setCurrentIndex(m_entries.empty() ? -1 : 0);
    SelectEntry(0);
    LoadControls();
    return true;
}

void LowLevelCommand::LoadControls() {
    if (!HasWindow())
        return;
    m_commandCombo->setCurrentIndex(m_selection < m_commandCombo->count() ? m_selection : -1);
    m_argumentsEdit->setText(QString::fromStdString(m_arguments));
    m_detailsLabel->setText(QString::fromStdString(m_details));
    m_responseEdit->setText(QString::fromStdString(m_response));
    // The acknowledgement box is hidden for the reads, where the reply byte is data. The range
    // test keeps an empty list or a selection of -1 from indexing m_commandIndex.
    const bool ack = m_selection >= 0 && m_selection < int(m_commandIndex.size()) &&
                     HasAcknowledge(m_commandIndex[size_t(m_selection)]);
    m_ackCheck->setVisible(ack);
    m_ackLabel->setVisible(ack);
    m_ackCheck->setChecked(m_ackReceived != 0);
}

bool LowLevelCommand::StoreControls() {
    if (!HasWindow())
        return true;
    // Only the two inputs are read back. Details and response are output and travel the other way,
    // in LoadControls.
    m_selection = m_commandCombo->currentIndex();
    m_arguments = m_argumentsEdit->text().toStdString();
    return true;
}
