#pragma once

#include "datafiles/PlotState.h"
#include "datafiles/ViewState.h"
#include "platform/DialogObject.h"

#include <QPointer>

#include <functional>
#include <string>

class QLineEdit;

// "X Axis - Time": the start and end of the shown time window, typed in the
// display time unit, for both plots at once.
class CTimeAxisProp : public DialogObject {
public:
    CTimeAxisProp();

    // Set by the opener: the full data range (seconds), the window shown
    // (seconds), the unit text and the seconds per display unit.
    float m_dataStart = 0.0f;
    float m_dataEnd = 0.0f;
    TimeWindow m_shownWindow;
    std::string m_unit;
    float m_timeUnitFactor = 1.0f;
    // What OK shows the window in: both plots (none: the dialog only
    // checks it).
    ViewState* m_view = nullptr;
    std::function<void()> m_repaintMainWindow;

    float m_start = 0.0f;
    float m_end = 0.0f;

    bool OnInitDialog() override;
    void OnAutoScale();
    void OnOK() override;

protected:
    void BuildWindow(QDialog& window) override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    float Factor() const { return m_timeUnitFactor > 0.0f ? m_timeUnitFactor : 1.0f; }

    QPointer<QLineEdit> m_startEdit;
    QPointer<QLineEdit> m_endEdit;
};
