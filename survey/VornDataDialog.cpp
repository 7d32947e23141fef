#include "survey/VornDataDialog.h"
#include "toolmodel/ProgramContext.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

CVornDataDialog::CVornDataDialog(SurveyHost& host)
    : SurveyDialog(VornKind::VornC, host, "VORN Interval Selection") {}

// A long operation switches the survey commands off, and the continuous
// mode's report with them.
void CVornDataDialog::DisableCommands() {
    EnableSurveyCommands(false);
    EnableControl(IDC_CM_MULTISHOT_REPORT, false);
}

void CVornDataDialog::EnableCommands() {
    EnableSurveyCommands(true);
    EnableControl(IDC_CM_MULTISHOT_REPORT, true);
}

void CVornDataDialog::BuildTwinControls(QDialog& window) {
    AddCheck(window, IDC_CSV_FILE, "CSV file", QRect(776, 440, 200, 20));
    AddCheck(window, IDC_HER_GTOTAL, "HER Gtotal", QRect(776, 462, 200, 20));
    AddCheck(window, IDC_AVERAGE_NORM, "Average Norm", QRect(776, 484, 200, 20));
    QPushButton* kvb =
        AddButton(window, IDC_EXPORT_KVB, "Export to KVB File", QRect(378, 442, 140, 26), nullptr);
    kvb->hide();
    kvb->setEnabled(false);
    AddButton(window, IDC_CM_MULTISHOT_REPORT, "CM MULTISHOT REPORT", QRect(378, 472, 140, 26), nullptr)
        ->hide();
    // The VORN-C has no roll-test button in its window.
    ShowControl(IDC_ROLL_TEST_C, false);
}

void CVornDataDialog::ApplyLayout() {
    const VornSurvey& s = Survey();
    ShowControl(IDC_ONLY_DIFFERENTIAL, s.m_ids.hasVornC);
    ShowControl(IDC_RAW_VALUES, s.m_ids.hasVornC);
    ShowControl(IDC_APPLY_AXIS_CORR, Survey().Host().Context().IsUnlistedUserMode());
    // The noise-interval window is for the users who edit the stations by
    // hand; a Basic user keeps the automatic search alone.
    const bool noiseWindow = !Survey().Host().Context().IsBasicUser();
    ShowControl(IDC_NOISE_INTERVALS, noiseWindow);
    EnableControl(IDC_NOISE_INTERVALS, noiseWindow);
}
