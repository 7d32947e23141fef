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

void CAppPlotViewHost::TimeFollowWindow() {
    if (CVardexView* view = TimeViewOf(m_app)) {
        view->m_zoomed = 1;
        view->update();
    }
}

void CAppPlotViewHost::TimeReturnToFullView() {
    if (CVardexView* view = TimeViewOf(m_app)) {
        view->m_zoomed = 1;
        view->OnRButtonDblClk();
    }
}
