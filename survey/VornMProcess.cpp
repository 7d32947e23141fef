/*
 * Adapts the shared survey dialog to the VORN-M: it adds the mule shoe and TF correction controls,
 * then sets which controls show and which accept input for the current user mode.
 * BuildTwinControls creates the widgets and ApplyLayout decides their visibility afterwards.
 * DisableCommands and EnableCommands switch the command controls off and on again, and the Basic
 * user's restrictions are put back on each enable.
 */
#include "survey/VornMProcess.h"
#include "toolmodel/ProgramContext.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace {

// The noise intervals come back only through their own command.
const std::vector<int> kEnabledAgain = {
    SurveyDialog::IDC_MULTISHOT,      SurveyDialog::IDC_CLEAR_TABLE,     SurveyDialog::IDC_SAVE_INTERVALS,
    SurveyDialog::IDC_LOAD_INTERVALS, SurveyDialog::IDC_FIND_STATIONS,   SurveyDialog::IDC_SEARCH_PARAMETERS,
    SurveyDialog::IDC_GRID,           SurveyDialog::IDC_CONTINUOUS_MODE, SurveyDialog::IDC_CHANGE_LATITUDE,
    SurveyDialog::IDC_CHANGE_CAL,     SurveyDialog::IDC_OVERWRITE,
};
// What a Basic user may not use.
const std::vector<int> kBasicDisabled = {
    SurveyDialog::IDC_CLEAR_TABLE,       SurveyDialog::IDC_LOAD_INTERVALS,
    SurveyDialog::IDC_SAVE_INTERVALS,    SurveyDialog::IDC_FIND_STATIONS,
    SurveyDialog::IDC_SEARCH_PARAMETERS, SurveyDialog::IDC_ONLY_DIFFERENTIAL,
    SurveyDialog::IDC_COMPLETE_REPORT,   SurveyDialog::IDC_RAW_VALUES,
    SurveyDialog::IDC_ACCEL_CORRECTION,  SurveyDialog::IDC_MATCH_NS,
    SurveyDialog::IDC_WRAP_ANGLES,       SurveyDialog::IDC_OVERWRITE,
    SurveyDialog::IDC_CHANGE_CAL,
};

} // namespace

CVornMProcess::CVornMProcess(SurveyHost& host)
    : SurveyDialog(VornKind::VornM, host, "VORNM Interval Selection") {}

void CVornMProcess::DisableCommands() {
    // The overwrite box is switched off on its own here; it comes back through kEnabledAgain.
    EnableSurveyCommands(false);
    EnableControl(IDC_OVERWRITE, false);
}

void CVornMProcess::EnableCommands() {
    // The full list goes first and the Basic restrictions second. Clear Table, for one, is in both
    // lists, so the reverse order would hand it back to a Basic user.
    EnableControls(kEnabledAgain, true);
    if (Survey().Host().Context().IsBasicUser())
        EnableControls(kBasicDisabled, false);
}

void CVornMProcess::BuildTwinControls(QDialog& window) {
    QCheckBox* muleShoe = AddCheck(window, IDC_MULE_SHOE, "MuleShoe", QRect(776, 440, 120, 20));
    AddStatic(window, IDC_MULE_SHOE_LABEL, "MuleShoe Angle:", QRect(776, 466, 110, 16))->setEnabled(false);
    auto* angle = new QLineEdit(&window);
    angle->setGeometry(890, 463, 80, 22);
    angle->setEnabled(false);
    AddControl(IDC_MULE_SHOE_ANGLE, angle);
    AddCheck(window, IDC_APPLY_TF_CORR, "SU: Apply TF corr", QRect(528, 462, 240, 20));
    // Hidden only until ApplyLayout shows it again.
    ShowControl(IDC_ROLL_TEST_M, false);
    // clicked and textEdited fire on the operator's input only, so setting these controls from
    // code does not call the handlers.
    QObject::connect(muleShoe, &QCheckBox::clicked, &window, [this] { OnMuleShoe(); });
    QObject::connect(angle, &QLineEdit::textEdited, &window, [this] { OnMuleShoeAngleChanged(); });
    QObject::connect(angle, &QLineEdit::editingFinished, &window, [this] { OnKillFocusMuleShoeAngle(); });
}

void CVornMProcess::ApplyLayout() {
    VornSurvey& s = Survey();
    // ToolFace starts off, and the mule shoe waits for it.
    s.m_muleShoe.checkEnabled = false;
    s.m_muleShoe.angleEnabled = false;
    ShowControl(IDC_ONLY_DIFFERENTIAL, true);
    const bool unlisted = s.Host().Context().IsUnlistedUserMode();
    for (int id : {IDC_APPLY_TF_CORR, IDC_APPLY_AXIS_CORR, IDC_RAW_VALUES})
        ShowControl(id, unlisted);
    // Must come before ApplyBasicLayout, which hides the roll test again for a Basic user.
    ShowControl(IDC_ROLL_TEST_M, true);
    if (s.Host().Context().IsBasicUser())
        ApplyBasicLayout();
}

void CVornMProcess::ApplyBasicLayout() {
    for (int id : {IDC_ROLL_TEST_M, IDC_NOISE_INTERVALS, IDC_ONLY_DIFFERENTIAL, IDC_COMPLETE_REPORT,
                   IDC_ACCEL_CORRECTION, IDC_MATCH_NS, IDC_WRAP_ANGLES})
        ShowControl(id, false);
    // These are only greyed. EnableCommands would enable several of them again, which is why it
    // repeats the restriction through kBasicDisabled.
    EnableControls({IDC_CLEAR_TABLE, IDC_LOAD_INTERVALS, IDC_SAVE_INTERVALS, IDC_FIND_STATIONS,
                    IDC_SEARCH_PARAMETERS, IDC_RAW_VALUES, IDC_OVERWRITE, IDC_CHANGE_CAL},
                   false);
}
