// The Data menu's points collections: each command checks what is loaded,
// then opens the one Data Points Collection window in its mode.

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/InputFile.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "views/AsciiView.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <filesystem>

#include <string>
#include <utility>

namespace {

// Checks that the loaded logs suit a points collection, then opens the shared collection dialog in
// mode 0 to 3, or runs a whole merge through it in one go. A check that fails returns before
// anything is opened. Opening keeps the text pane's cursor in m_textCursorBeforeCollection, and
// closing puts it back once the window is destroyed. The dialog's m_collecting is the common
// guard: while it is nonzero, no command here opens a second collection.
constexpr const char* kCollectionCaption = "Message";

} // namespace

void CMainFrame::RefuseCollection(int code, unsigned stringId) {
    m_app.m_messages.ShowMessage(code, stringId, {}, kCollectionCaption);
}

// Shows the refusal itself, so callers just return on false. A depthTrack of 0 counts as present;
// -1 is refused.
bool CMainFrame::DepthChannelPresent() {
    // Without a depth column there is nothing to pick depths from.
    if (m_logs.Depth().depthTrack >= 0)
        return true;
    RefuseCollection(148, kNoDepthChannel);
    return false;
}

void CMainFrame::KeepTextCursorForCollection() {
    const ViewState& view = m_app.view;
    m_textCursorBeforeCollection = std::make_pair(view.CursorTime(), uint8_t(view.CursorSource()));
}

// Empties the kept cursor as it reads it, so a second call, or one with nothing kept, leaves the
// cursor alone.
void CMainFrame::RestoreTextCursorAfterCollection() {
    const std::optional<std::pair<double, uint8_t>> kept = std::exchange(m_textCursorBeforeCollection, {});
    if (!kept)
        return;
    // The text pane finds its rows again as it paints and then marks them
    // anew.
    m_app.view.SetCursor(kept->first, kept->second);
    if (m_timeView)
        m_timeView->update();
    if (m_depthView)
        m_depthView->update();
}

// The cursor is kept first, before a pick can move it. Mode and frame rectangle are set ahead of
// Create, so they are in place when the window is made.
void CMainFrame::OpenDataCollection(int mode, const char* title) {
    CDataCollectionDlg& dialog = m_app.m_dataCollection;
    KeepTextCursorForCollection();
    dialog.m_mode = mode;
    dialog.m_frameRect = frameGeometry();
    dialog.Create(this);
    // With no window there is no collection to come back from, so the kept cursor is dropped.
    if (!dialog.HasWindow())
        m_textCursorBeforeCollection.reset();
    dialog.SetTitle(title);
}

void CMainFrame::OnStationIntervalSelection() {
    if (m_app.m_dataCollection.m_collecting)
        return;
    if (!m_logs.Time().loaded) {
        RefuseCollection(152, kRequiresDataFile);
        return;
    }
    // A loaded log is not enough: a title with .BIN anywhere in it, such as RUN1.BIN, is refused.
    if (m_logs.Time().title.find(".BIN") != std::string::npos) {
        RefuseCollection(152, kRequiresLasOrTxtDataFile);
        return;
    }
    if (m_app.IsVornCProcessingActive()) {
        RefuseCollection(153, kCloseVornIntervalSelection);
        return;
    }
    OpenDataCollection(0, "Station Interval Selection");
}

void CMainFrame::OnMergeIntervalSelection() {
    if (m_app.m_dataCollection.m_collecting)
        return;
    if (!m_logs.Time().loaded || !m_logs.Depth().loaded) {
        RefuseCollection(148, kRequiresDataAndDepthFiles);
        return;
    }
    if (m_logs.Time().fromSurvey) {
        RefuseCollection(148, kRequiresLasDataFile);
        return;
    }
    // Both kinds of processing block a merge; the station and synchronize commands test only the
    // first, the gradient command neither.
    if (m_app.IsVornCProcessingActive() || m_app.IsVornMProcessingActive()) {
        RefuseCollection(149, kCloseVornIntervalSelection);
        return;
    }
    if (!DepthChannelPresent())
        return;
    CDataCollectionDlg& dialog = m_app.m_dataCollection;
    // Set on each opening, because OnVornDataMerge leaves 1 in the same dialog object.
    dialog.m_basicUser = m_app.context.IsBasicUser() ? 1 : 0;
    OpenDataCollection(1, "Merge Files Intervals Selection");
    // A continuous-mode survey knows its passes: the grid starts with them.
    if (dialog.HasWindow() && dialog.m_continuousModeFile)
        dialog.AddPassIntervals();
}

void CMainFrame::OnSynchronizeFiles() {
    if (m_app.m_dataCollection.m_collecting)
        return;
    if (!m_logs.Time().loaded || !m_logs.Depth().loaded) {
        RefuseCollection(150, kRequiresDataAndDepthFiles);
        return;
    }
    if (m_app.IsVornCProcessingActive()) {
        RefuseCollection(151, kCloseVornIntervalSelection);
        return;
    }
    if (!DepthChannelPresent())
        return;
    OpenDataCollection(2, "Synchronize Files Points Selection");
}

void CMainFrame::OnCollectGradientPoints() {
    if (m_app.m_dataCollection.m_collecting)
        return;
    if (!m_logs.Time().loaded || !m_logs.Depth().loaded) {
        RefuseCollection(150, kRequiresDataAndDepthFiles);
        return;
    }
    // A negative number means the log lacks that channel, and both are needed: pressure 0 with
    // temperature -1 is refused.
    if (m_logs.Time().pressureChannel < 0 || m_logs.Time().temperatureChannel < 0) {
        RefuseCollection(141, kRequiresPressureAndTemperature);
        return;
    }
    if (!DepthChannelPresent())
        return;
    OpenDataCollection(3, "Gradient Data Collection");
}

void CMainFrame::OnCloseDataCollection() {
    // The plots' picking hooks read this flag, so it is cleared first: while the window goes and
    // the cursor moves back, they already see no collection.
    m_app.m_dataCollection.m_collecting = 0;
    m_app.m_dataCollection.DestroyWindow();
    RestoreTextCursorAfterCollection();
}

void CMainFrame::OnVornDataMerge() {
    if (!m_logs.Time().loaded || !m_logs.Depth().loaded) {
        RefuseCollection(148, kRequiresDataAndDepthFiles);
        return;
    }
    if (m_logs.Time().fromSurvey) {
        RefuseCollection(148, kRequiresLasDataFile);
        return;
    }
    if (m_app.IsVornCProcessingActive() || m_app.IsVornMProcessingActive()) {
        RefuseCollection(149, kCloseVornIntervalSelection);
        return;
    }
    // Readability is tested before the mode, so a file that cannot be read is reported with its
    // path and the reason in failure.
    if (std::string failure; !inputfile::CanRead(m_logs.Time().filePath, &failure)) {
        m_app.m_messages.PostError(155, kRequestedFileNotOpened,
                                   inputfile::Said(m_logs.Time().filePath, failure));
        return;
    }
    if (!IsContinuousModeFile(m_logs.Time().filePath)) {
        RefuseCollection(150, kRequiresContinuousModeLas);
        return;
    }
    if (!DepthChannelPresent() || m_app.m_dataCollection.m_collecting)
        return;

    CDataCollectionDlg& dialog = m_app.m_dataCollection;
    // Emptied so that the names saved after the merge come from this run, not from an earlier one
    // through the same dialog object.
    dialog.m_lastPassDownFile.clear();
    dialog.m_lastPassUpFile.clear();
    dialog.m_basicUser = 1;
    OpenDataCollection(1, "Merge Files Intervals Selection");
    if (!dialog.HasWindow())
        return;
    dialog.AddPassIntervals();
    dialog.OnMergeFiles();
    m_app.context.SaveLastProcessedFile(dialog.m_lastPassDownFile, false);
    m_app.context.SaveLastProcessedFile(dialog.m_lastPassUpFile, true);
    if (QWidget* window = dialog.Window())
        window->showMinimized();
    // Same closing order as OnCloseDataCollection, done directly here, so the cursor is back
    // before the question below is asked.
    dialog.m_collecting = 0;
    dialog.DestroyWindow();
    RestoreTextCursorAfterCollection();

    if (m_app.m_messages.AskQuestionUnlogged(300, kOpenMergedFilesQuestion, {}, kCollectionCaption) != 1)
        return;
    // Started as the operator's own program: no elevation, no arguments.
    const std::string program =
        (std::filesystem::path(m_app.context.m_drawingProgramFolder) / "Vellumcraft").string();
    Ui().StartProgram(program, {});
}

void CMainFrame::OnAnalysisModule() {
    RefuseCollection(147, kNoAnalysisModule);
}
