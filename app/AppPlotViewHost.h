#pragma once

#include "prompts/DatePickerDlg.h"
#include "views/ViewHost.h"

#include <functional>

class CVardexApp;

// The application as the panes of the main window see it: its members and
// helpers behind the views' host interface.
class CAppPlotViewHost : public ViewHost {
public:
    explicit CAppPlotViewHost(CVardexApp& app);

    MessageSink& Messages() override;
    ProgramContext& Context() override;
    JobHeader& Header() override;
    const DisplayUnits& Units() const override;
    void RepaintMainWindow() override;
    std::optional<CTime> ConfirmDepthStart(const DepthStartDates& dates) override;
    void DepthFilePlotted() override;

    bool TimePlotSpan(int& left, int& right) const override;

    // The date picker the start question opens, and what runs it (IdOk or
    // IdCancel); tests answer it.
    CDatePickerDlg m_datePicker;
    std::function<int(CDatePickerDlg&)> m_runDatePicker;

private:
    CVardexApp& m_app;
};
