#include "app/AppPlotViewHost.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

namespace {

// Folders are kept without their trailing separator.
std::string WithoutTrailingSlash(const std::string& folder) {
    std::string stored = folder;
    if (stored.size() > 1 && stored.back() == '/')
        stored.pop_back();
    return stored;
}

} // namespace

MessageSink& CAppPlotViewHost::Messages() {
    return m_app.m_messages;
}

JobHeader& CAppPlotViewHost::Header() {
    return m_app.m_jobHeader;
}

ViewUnits CAppPlotViewHost::Units() const {
    return m_app.Units();
}

void CAppPlotViewHost::ChooseAxisSteps(PlotState& state) {
    m_app.ChooseAxisSteps(&state);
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

uint8_t CAppPlotViewHost::DepthFileType() const {
    return m_app.params.m_depthFileType;
}

void CAppPlotViewHost::SetDepthFileType(uint8_t type) {
    m_app.params.m_depthFileType = type;
    m_app.params.m_parameters[PARAM_DEPTH_FILE_TYPE].m_intValue = type;
    m_app.SaveParameter(PARAM_DEPTH_FILE_TYPE);
}

std::string CAppPlotViewHost::LastUserFolder() const {
    return m_app.folders.m_lastUserFolder;
}

void CAppPlotViewHost::SetLastUserFolder(const std::string& folder) {
    m_app.folders.m_lastUserFolder = WithoutTrailingSlash(folder);
    m_app.SaveLastUsedFolder(m_app.folders.m_lastUserFolder);
}

std::string CAppPlotViewHost::OutputFolder() const {
    return m_app.folders.m_outputFolder;
}

void CAppPlotViewHost::SetOutputFolder(const std::string& folder) {
    m_app.folders.m_outputFolder = WithoutTrailingSlash(folder);
}
