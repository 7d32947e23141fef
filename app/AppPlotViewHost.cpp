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

PlotState& CAppPlotViewHost::TimeAxis() {
    return m_app.plots.m_timeAxis;
}

PlotState& CAppPlotViewHost::DepthAxis() {
    return m_app.plots.m_depthAxis;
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

bool CAppPlotViewHost::TimeDataLoaded() const {
    return m_app.plots.m_timeDataLoaded != 0;
}

void CAppPlotViewHost::SetTimeDataLoaded(bool loaded) {
    m_app.plots.m_timeDataLoaded = loaded ? 1 : 0;
}

int CAppPlotViewHost::ChannelCount() const {
    return m_app.plots.m_channelCount;
}

void CAppPlotViewHost::SetChannelCount(int channels) {
    m_app.plots.m_channelCount = static_cast<uint8_t>(channels);
}

void CAppPlotViewHost::SetTimeDataFromSurvey(bool fromSurvey) {
    m_app.plots.m_timeDataFromSurvey = fromSurvey ? 1 : 0;
}

int64_t CAppPlotViewHost::LogStartTime() const {
    return m_app.plots.m_logStartTime;
}

void CAppPlotViewHost::SetLogStartTime(int64_t start) {
    m_app.plots.m_logStartTime = start;
}

void CAppPlotViewHost::SetTimeFilePath(const std::string& path) {
    m_app.plots.m_dataFilePath = path;
}

void CAppPlotViewHost::SetTimeFileTitle(const std::string& title) {
    m_app.plots.m_dataFileTitle = title;
    m_app.UpdateMainTitle();
}

void CAppPlotViewHost::SetTimeFileStem(const std::string& stem) {
    m_app.plots.m_dataFileStem = stem;
}

void CAppPlotViewHost::TimeDataFullWindow(float& start, float& end) const {
    const PlotState& full =
        m_app.plots.m_plotView ? m_app.plots.m_plotView->m_fullState : m_app.plots.m_timeAxis;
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

bool CAppPlotViewHost::DepthDataLoaded() const {
    return m_app.plots.m_depthDataLoaded != 0;
}

void CAppPlotViewHost::SetDepthDataLoaded(bool loaded) {
    m_app.plots.m_depthDataLoaded = loaded ? 1 : 0;
}

int CAppPlotViewHost::DepthTrackCount() const {
    return m_app.plots.m_depthTrackCount;
}

void CAppPlotViewHost::SetDepthTrackCount(int tracks) {
    m_app.plots.m_depthTrackCount = static_cast<uint8_t>(tracks);
}

uint8_t CAppPlotViewHost::DepthFileType() const {
    return m_app.params.m_depthFileType;
}

void CAppPlotViewHost::SetDepthFileType(uint8_t type) {
    m_app.params.m_depthFileType = type;
    m_app.params.m_parameters[PARAM_DEPTH_FILE_TYPE].m_intValue = type;
    m_app.SaveParameter(PARAM_DEPTH_FILE_TYPE);
}

void CAppPlotViewHost::SetDepthFilePath(const std::string& path) {
    m_app.plots.m_depthFilePath = path;
}

void CAppPlotViewHost::SetDepthFileTitle(const std::string& title) {
    m_app.plots.m_depthFileTitle = title;
    m_app.UpdateMainTitle();
}

bool CAppPlotViewHost::PlotViewFree() const {
    return m_app.plots.m_plotViewFree != 0;
}

bool CAppPlotViewHost::VornMProcessOpen() const {
    return m_app.survey.m_vornMProcessOpen != 0;
}

void CAppPlotViewHost::SyncSurveyDepthData(bool vornM) {
    SurveyDialog& dialog = vornM ? static_cast<SurveyDialog&>(m_app.m_vornMProcess) : m_app.m_vornDataDlg;
    dialog.Survey().SyncDepthData();
    dialog.MirrorGrid();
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
