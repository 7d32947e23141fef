/*
 * Adapts the shared SurveyDialog to the VORN-C through overrides alone: the class adds no data
 * members, so whatever state it works on lives in the base or the survey.
 */
#pragma once

#include "survey/SurveyDialog.h"

// The VORN-C survey processing dialog ("VORN Interval Selection").
class CVornDataDialog : public SurveyDialog {
public:
    static constexpr int kResourceId = 199;

    explicit CVornDataDialog(SurveyHost& host);

    void DisableCommands() override;
    void EnableCommands() override;

protected:
    int ProgressId() const override { return IDC_PROGRESS_C; }
    int RollTestId() const override { return IDC_ROLL_TEST_C; }
    void BuildTwinControls(QDialog& window) override;
    void ApplyLayout() override;
};
