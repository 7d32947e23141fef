#pragma once

#include "platform/DialogObject.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/ToolTables.h"
#include "toolmodel/ToolType.h"
#include "toolmodel/xTOOL.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class MessageSink;
class QComboBox;
class QLabel;
class QLineEdit;

// "Program String Command": composes the one module command that the DALK
// head sends down the tool string, from a list of the string's commands and
// an argument typed by the operator. The programming dialog fills the list
// (entry 0 is "No Command" by its convention), may hand over the command it
// holds in m_frameBytes, runs the composer and on OK takes m_frameBytes back.
//
// A command frame is byte 0 the number of bytes that follow, byte 1 the
// module's bus address, then the command; the module classes themselves turn
// the argument into bytes and a stored frame back into its argument, so the
// composer keeps one module object of each type that carries commands.
class CCommandWindow : public DialogObject {
public:
    static constexpr int kMaxEntries = 50;

    explicit CCommandWindow(MessageSink& messages);
    ~CCommandWindow() override;

    // Appends one list entry; false, with nothing added, when the list is full.
    bool AddEntry(ToolType type, uint8_t command, const std::string& name, const std::string& help);

    std::string m_argumentText; // the argument edit
    std::string m_argumentHelp; // help of the selected entry
    int m_selected = 0;         // entry chosen in the list; -1 none

    uint8_t m_entryCount = 0;
    std::array<uint8_t, kMaxEntries> m_entryToolType{};
    std::array<uint8_t, kMaxEntries> m_entryCommand{};
    std::array<std::string, kMaxEntries> m_entryNames;
    std::array<std::string, kMaxEntries> m_entryHelp;

    uint8_t m_frameLength = 0; // bytes of the composed command, 0 for none
    std::array<uint8_t, kCommandFrameSize> m_frameBytes{};

    // Opening: makes the module objects, selects entry 0 and, when a command
    // is stored in m_frameBytes, selects its entry and shows its argument.
    void InitCommand();
    // The list's selection changed: shows the help of the new entry.
    void OnSelChangeCommand();
    // OK: entry 0 clears the command; another entry has its module encode
    // the argument into m_frameBytes. False (after telling the operator)
    // when the module refuses the argument: the composer stays open.
    bool ComposeCommand();

    // The module object of a type that carries commands; nullptr before
    // InitCommand and for any other type.
    xTOOL* Module(int type) const;

    void OnOK() override;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    void CreateModules();
    int EntryCount() const;
    // The entry of that module command; -1 when the list has none.
    int FindEntry(int type, uint8_t command) const;
    void ShowUnknownCommand();

    MessageSink& m_messages;
    // One module object of each type, made when the composer opens.
    CTOOLS m_tools;
    QComboBox* m_commandCombo = nullptr;
    QLabel* m_helpLabel = nullptr;
    QLineEdit* m_argumentEdit = nullptr;
};
