/*
 * Answers the depth view's requests by reading and writing the application object directly,
 * keeping no copies, so a change made elsewhere is seen at the next call. Most methods forward to
 * one member; the others also save a parameter, refresh the title, repaint, or pass an event on to
 * the data collection, a survey dialog or the time view. Flags held as integers in the application
 * become bool here and go back as 1 or 0. Views and the main frame are reached through pointers
 * that may be null, and the request is then skipped.
 */
#include "app/AppDepthViewHost.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "views/VardexView.h"

MessageSink& CAppDepthViewHost::Messages() {
    return m_app.m_messages;
}

PlotState& CAppDepthViewHost::DepthAxis() {
    return m_app.plots.m_depthAxis;
}

PlotState& CAppDepthViewHost::TimeAxis() {
    return m_app.plots.m_timeAxis;
}

int64_t CAppDepthViewHost::LogStartTime() const {
    return m_app.plots.m_logStartTime;
}

void CAppDepthViewHost::SetLogStartTime(int64_t start) {
    m_app.plots.m_logStartTime = start;
}

bool CAppDepthViewHost::TimeDataLoaded() const {
    return m_app.plots.m_timeDataLoaded != 0;
}

// The time loader sets the log start to its file's start date.
CTime CAppDepthViewHost::TimeDataStart() const {
    // The start is read from the shared log start, so a later SetLogStartTime changes this answer
    // too.
    return CTime(m_app.plots.m_logStartTime);
}

void CAppDepthViewHost::TimeDataFullWindow(float& start, float& end) const {
    // The callback is optional: when none is installed, the time axis's current window is
    // returned, which follows any zoom held there.
    if (m_timeFullWindow) {
        m_timeFullWindow(start, end);
        return;
    }
    start = m_app.plots.m_timeAxis.windowStart;
    end = m_app.plots.m_timeAxis.windowEnd;
}

void CAppDepthViewHost::SetDepthDataLoaded(bool loaded) {
    m_app.plots.m_depthDataLoaded = loaded ? 1 : 0;
}

void CAppDepthViewHost::SetDepthTrackCount(int tracks) {
    // The count is stored in one byte, so callers must keep it within 0 to 255.
    m_app.plots.m_depthTrackCount = static_cast<uint8_t>(tracks);
}

int32_t CAppDepthViewHost::UnitsMask() const {
    return m_app.units.m_unitsMask;
}

uint8_t CAppDepthViewHost::DepthFileType() const {
    return m_app.params.m_depthFileType;
}

void CAppDepthViewHost::SetDepthFileType(uint8_t type) {
    // The type lives in two places, the working member and the parameter table. Both are set
    // before SaveParameter is called with the parameter's index, so they agree by the time it is
    // saved.
    m_app.params.m_depthFileType = type;
    m_app.params.m_parameters[PARAM_DEPTH_FILE_TYPE].m_intValue = type;
    m_app.SaveParameter(PARAM_DEPTH_FILE_TYPE);
}

std::string CAppDepthViewHost::LastUserFolder() const {
    return m_app.folders.m_lastUserFolder;
}

void CAppDepthViewHost::SetLastUserFolder(const std::string& folder) {
    std::string stored = folder;
    // One trailing slash is dropped, so "/data/logs/" is kept as "/data/logs". The length test
    // leaves the root folder "/" whole, as it would otherwise become an empty path.
    if (stored.size() > 1 && stored.back() == '/')
        stored.pop_back();
    m_app.folders.m_lastUserFolder = stored;
    m_app.SaveLastUsedFolder(stored);
}

std::string CAppDepthViewHost::OutputFolder() const {
    return m_app.folders.m_outputFolder;
}

void CAppDepthViewHost::SetOutputFolder(const std::string& folder) {
    // Trimmed by the same rule as the last user folder, but kept in memory only: no save is called
    // from here.
    std::string stored = folder;
    if (stored.size() > 1 && stored.back() == '/')
        stored.pop_back();
    m_app.folders.m_outputFolder = stored;
}

void CAppDepthViewHost::SetDepthFilePath(const std::string& path) {
    m_app.plots.m_depthFilePath = path;
}

void CAppDepthViewHost::SetDepthFileTitle(const std::string& title) {
    m_app.plots.m_depthFileTitle = title;
    m_app.UpdateMainTitle();
}

void CAppDepthViewHost::ChooseAxisSteps(PlotState& state) {
    m_app.ChooseAxisSteps(&state);
}

void CAppDepthViewHost::RepaintMainWindow() {
    // The frame and the depth view are tested separately, so either one is repainted when the
    // other does not exist.
    if (CMainFrame* frame = m_app.MainFrame())
        frame->update();
    if (m_app.plots.m_depthView)
        m_app.plots.m_depthView->update();
}

bool CAppDepthViewHost::Collecting() const {
    return m_app.m_dataCollection.m_collecting != 0;
}

std::string CAppDepthViewHost::TempUnitLabel() const {
    return m_app.units.m_tempUnitLabel;
}

std::string CAppDepthViewHost::PressureUnitLabel() const {
    return m_app.units.m_pressureUnitLabel;
}

void CAppDepthViewHost::CollectionCursorMove(double seconds) {
    m_app.m_dataCollection.OnViewCursorMove(seconds);
}

void CAppDepthViewHost::CollectionPick(double seconds) {
    // The picked time is stored before OnViewPick is called, so it is already in place when the
    // handler runs.
    m_app.m_dataCollection.m_cursorTime = seconds;
    m_app.m_dataCollection.OnViewPick(true);
}

bool CAppDepthViewHost::PlotViewFree() const {
    return m_app.plots.m_plotViewFree != 0;
}

bool CAppDepthViewHost::VornMProcessOpen() const {
    return m_app.survey.m_vornMProcessOpen != 0;
}

void CAppDepthViewHost::SyncSurveyDepthData(bool vornM) {
    // The two dialogs are of different classes; casting one to SurveyDialog gives the conditional
    // a common type and binds the reference to the real dialog, not a copy.
    SurveyDialog& dialog = vornM ? static_cast<SurveyDialog&>(m_app.m_vornMProcess) : m_app.m_vornDataDlg;
    // The grid is mirrored after the synchronisation so that it is taken from the survey's updated
    // state.
    dialog.Survey().SyncDepthData();
    dialog.MirrorGrid();
}

float CAppDepthViewHost::TimeUnitFactor() const {
    return m_app.units.m_timeUnitFactor;
}

bool CAppDepthViewHost::TimePlotSpan(int& left, int& right) const {
    const CVardexView* view = m_app.plots.m_plotView;
    // Without a time view the result is false and left and right keep the caller's values, so they
    // may be used only after true.
    return view && view->ScreenPlotSpan(left, right);
}

void CAppDepthViewHost::TimeFollowWindow() {
    if (CVardexView* view = m_app.plots.m_plotView) {
        view->m_zoomed = 1;
        view->update();
    }
}

void CAppDepthViewHost::TimeReturnToFullView() {
    if (CVardexView* view = m_app.plots.m_plotView) {
        // The zoomed flag is set first, then the view's own right double-click handler is run, so
        // the return to the full view takes the same path as that mouse action.
        view->m_zoomed = 1;
        view->OnRButtonDblClk();
    }
}
