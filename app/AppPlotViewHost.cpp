#include "app/AppPlotViewHost.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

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

void CAppPlotViewHost::RepaintMainWindow() {
    if (CMainFrame* frame = m_app.MainFrame())
        frame->update();
    if (m_app.plots.m_depthView)
        m_app.plots.m_depthView->update();
}

void CAppPlotViewHost::TimeDataFullWindow(float& start, float& end) const {
    const PlotState& full =
        m_app.plots.m_plotView ? m_app.plots.m_plotView->m_fullState : m_app.logs.timeAxis;
    start = full.windowStart;
    end = full.windowEnd;
}

bool CAppPlotViewHost::TimePlotSpan(int& left, int& right) const {
    const CVardexView* view = m_app.plots.m_plotView;
    return view && view->ScreenPlotSpan(left, right);
}

void CAppPlotViewHost::TimeFollowWindow() {
    if (CVardexView* view = m_app.plots.m_plotView) {
        view->m_zoomed = 1;
        view->update();
    }
}

void CAppPlotViewHost::TimeReturnToFullView() {
    if (CVardexView* view = m_app.plots.m_plotView) {
        view->m_zoomed = 1;
        view->OnRButtonDblClk();
    }
}
