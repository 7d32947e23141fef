/*
 * Connects the main window's panes to the application's state and to each other through the frame.
 * State is handed out by reference, while the time and depth views are looked up in the frame on
 * each call, since there may be no frame yet. The depth start question fills one reusable date
 * picker and runs it through a replaceable function. A newly plotted depth file is announced to
 * the survey dialogs that hold the time view.
 */
#include "app/AppPlotViewHost.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

CAppPlotViewHost::CAppPlotViewHost(CVardexApp& app) : m_app(app) {
    m_datePicker.m_offerFileDates = 1;
    // The main frame is looked up when the picker runs, not here, so this host can be constructed
    // before the frame exists.
    m_runDatePicker = [this](CDatePickerDlg& dialog) { return dialog.DoModal(m_app.MainFrame()); };
}

MessageSink& CAppPlotViewHost::Messages() {
    return m_app.m_messages;
}

ProgramContext& CAppPlotViewHost::Context() {
    return m_app.context;
}

JobHeader& CAppPlotViewHost::Header() {
    return m_app.m_jobHeader;
}

const DisplayUnits& CAppPlotViewHost::Units() const {
    return m_app.units;
}

namespace {

// The frame's time plot; null without a frame or before it made its panes.
CVardexView* TimeViewOf(const CVardexApp& app) {
    const CMainFrame* frame = app.MainFrame();
    return frame ? frame->TimeView() : nullptr;
}

} // namespace

void CAppPlotViewHost::RepaintMainWindow() {
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->update();
        if (CVardexDepthView* view = frame->DepthView())
            view->update();
    }
}

bool CAppPlotViewHost::TimePlotSpan(int& left, int& right) const {
    const CVardexView* view = TimeViewOf(m_app);
    return view && view->ScreenPlotSpan(left, right);
}

std::optional<CTime> CAppPlotViewHost::ConfirmDepthStart(const DepthStartDates& dates) {
    // The picker is reused between questions, so every date and its known flag is written again;
    // otherwise a date from an earlier file could still be offered.
    m_datePicker.m_initialDate = dates.initial;
    m_datePicker.m_depthFileDateKnown = dates.depthFileDateKnown ? 1 : 0;
    m_datePicker.m_depthFileDate = dates.depthFileDate;
    m_datePicker.m_dataFileDateKnown = dates.dataFileDateKnown ? 1 : 0;
    m_datePicker.m_dataFileDate = dates.dataFileDate;
    if (m_runDatePicker(m_datePicker) == DialogObject::IdOk)
        return m_datePicker.Chosen();
    return std::nullopt;
}

void CAppPlotViewHost::DepthFilePlotted() {
    // Both entries are cast to the base pointer because the braced list needs a single element
    // type.
    for (SurveyDialog* dialog : {static_cast<SurveyDialog*>(&m_app.m_vornDataDlg),
                                 static_cast<SurveyDialog*>(&m_app.m_vornMProcess)})
        if (dialog->HoldsTimeView())
            dialog->OnDepthFilePlotted();
}
