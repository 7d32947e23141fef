#pragma once

#include "online/VornCSetupMapping.h"
#include "platform/DialogObject.h"
#include "toolmodel/VornCSetupRunner.h"

#include <QDialog>

#include <array>

class MessageSink;
class QCheckBox;
class QLineEdit;
class QObject;

// "VORN-C Setup": how a VORN-C in a DALK string takes its stations on its
// own during a memory run (Normal Mode: fixed station and spacing times; Drop
// Mode: stations found when the tool comes to rest) and which initialisation
// errors it ignores. The programming dialog fills the fields, runs it and on
// OK reads them back.
class CVornCInitSetup : public DialogObject, public VornCSetupFields {
public:
    // A number field and the range the controls are checked against.
    struct NumberField {
        int VornCSetupFields::*member;
        int minimum;
        int maximum;
        const char* objectName;
    };
    static const std::array<NumberField, 5> kNumberFields;

    // Leaving the station time keeps it within what the tool can count.
    static constexpr int kStationTimeFloor = 15;
    static constexpr int kStationTimeCeiling = 255;

    explicit CVornCInitSetup(MessageSink& messages);

    // The fields in range, checked in the dialog's order: the first one that
    // is not is reported and the result is false.
    bool ValidateFields();
    // The station time and spacing are the fields in use (else the three
    // Drop Mode times are).
    bool NormalModeFieldsEnabled() const { return m_bNormalMode == 1; }

    // The mode boxes: each one's state decides the other.
    void OnNormalMode();
    void OnDropMode();
    // The station time edit lost the focus.
    void OnKillFocusStationTime();

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnDestroy() override;

private:
    // Reads every control into its member. With `validate`, the first field
    // (in the dialog's order) that is no integer or out of range is reported
    // and the result is false; without, a text that is no integer leaves its
    // member unchanged.
    bool ReadControls(bool validate);
    bool ReportField(const NumberField& field, bool isNumber);

    MessageSink& m_messages;
    bool m_leavingStationTime = false;
    std::array<QCheckBox*, 6> m_checks{};
    std::array<QLineEdit*, 5> m_edits{};
    QLineEdit* m_totalEdit = nullptr;
    QObject* m_focusFilter = nullptr;
};

// The setup dialog as the programming dialog runs it, through the bytes it
// keeps for the tool.
class VornCSetupDialogRunner : public VornCSetupRunner {
public:
    explicit VornCSetupDialogRunner(MessageSink& messages) : m_messages(messages) {}

    bool RunVornCSetup(VornCStationConfig& config) override;

private:
    MessageSink& m_messages;
};
