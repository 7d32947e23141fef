#pragma once

#include "link/TestCommands.h"
#include "platform/DialogObject.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class LinkSenders;
class Port;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The DALK command console: single low-level commands to the DALK head
// (ping, raw EEPROM read and write, thresholds, current offset,
// stabilisation time, serial number) with the answer in engineering units.
// Every command sent is logged.
class LowLevelCommand : public DialogObject {
public:
    // A row of the DALK command table: name, help, heads that take it ("BC"
    // or "C").
    using CommandRow = std::array<const char*, 3>;
    static constexpr int kRows = 16;

    // Table rows by meaning.
    enum Row {
        NO_COMMAND = 0,
        PING = 1,
        READ_EEPROM = 2,
        WRITE_EEPROM = 3,
        READ_HC_THRESHOLD = 4,
        READ_LV_THRESHOLD = 5,
        READ_CURRENT_OFFSET = 6,
        READ_HVDRIFT_THRESHOLD = 7,
        READ_TSTABILIZATION = 8,
        WRITE_HC_THRESHOLD = 9,
        WRITE_LV_THRESHOLD = 10,
        WRITE_CURRENT_OFFSET = 11,
        WRITE_HVDRIFT_THRESHOLD = 12,
        WRITE_TSTABILIZATION = 13,
        READ_DALK_SN = 14,
        WRITE_DALK_SN = 15,
    };

    // rows: the DALK command table (its first 16 rows are used).
    LowLevelCommand(std::span<const CommandRow> rows, LinkHost& host, Port& port, LinkSenders& senders,
                    MessageSink& sink);

    // The connection the console needs before it opens: a DALK head that
    // answers the ping. Sets m_headVariant; false (reported) when the console
    // must not open.
    LinkOutcome Connect();

    // The list entries for the head and the table row of each.
    void FillCommandList();
    const std::vector<std::string>& Entries() const { return m_entries; }
    // A list entry was chosen (the logic of the list's selection change).
    void SelectEntry(int entry);
    // Sends the selected command and logs the exchange.
    void OnSendCommand();
    void OnSelChangeCommand();

    // Half rounds up.
    static int RoundToNearest(float x);
    // Whether the acknowledgement box shows for a row.
    static bool HasAcknowledge(int row);

    std::string m_arguments;
    int m_ackReceived = 0;
    std::string m_details;
    std::string m_response;
    int m_headVariant = 1; // 1 DALK-B head, 2 DALK-C head
    std::vector<int> m_commandIndex;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    // One purged exchange with one reply byte; false when it did not come.
    bool Exchange(uint8_t command, std::vector<uint8_t> data, uint8_t* reply);
    // Runs row r; false when its arguments were refused.
    bool SendRow(int row);
    void Refuse();
    void LogExchange(int row);

    std::vector<CommandRow> m_rows;
    LinkHost& m_host;
    Port& m_port;
    LinkSenders& m_senders;
    MessageSink& m_sink;
    std::vector<std::string> m_entries;
    int m_selection = 0;

    QComboBox* m_commandCombo = nullptr;
    QLineEdit* m_argumentsEdit = nullptr;
    QLabel* m_detailsLabel = nullptr;
    QCheckBox* m_ackCheck = nullptr;
    QLabel* m_ackLabel = nullptr;
    QLineEdit* m_responseEdit = nullptr;
};
