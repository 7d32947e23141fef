#pragma once

#include "survey/SurveyDialog.h"

// The VORN-M survey processing dialog ("VORNM Interval Selection").
class CVornMProcess : public SurveyDialog {
public:
    static constexpr int kResourceId = 269;

    explicit CVornMProcess(SurveyHost& host);

    void DisableCommands() override;
    void EnableCommands() override;

protected:
    int ProgressId() const override { return IDC_PROGRESS_M; }
    int RollTestId() const override { return IDC_ROLL_TEST_M; }
    void BuildTwinControls(QDialog& window) override;
    void ApplyLayout() override;

private:
    // A Basic user surveys with the forced options and the automatic search.
    void ApplyBasicLayout();
};
