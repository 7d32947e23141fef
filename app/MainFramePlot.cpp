// The plot panes' commands that the frame routes to the focused pane (the
// depth plot when it holds the focus, the time plot otherwise), and the
// commands the panes post to each other.

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "views/AsciiView.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QApplication>

namespace {

bool HasFocus(const QWidget* pane) {
    const QWidget* focus = QApplication::focusWidget();
    return pane && focus && (focus == pane || pane->isAncestorOf(focus));
}

// A command posted to a plot pane by its id: the cursor line's start and
// stop, and the text pane's cursor marks (each plot has its own id).
template <class View> void RunPostedCommand(View& view, int id, int marksId) {
    if (id == ID_CURSOR_START)
        view.OnCursorStart();
    else if (id == ID_CURSOR_STOP)
        view.OnCursorStop();
    else if (id == marksId)
        view.OnTextCursorMarks();
}

} // namespace

void CMainFrame::WirePlotCommands() {
    // Each routes to the pane as the command runs, so the pane that had the
    // focus when the operator chose it is the one served.
    auto onPane = [this](auto onDepth, auto onTime) {
        return [this, onDepth, onTime] {
            if (HasFocus(m_depthView))
                onDepth(*m_depthView);
            else if (m_timeView)
                onTime(*m_timeView);
        };
    };
    const auto readTitle = [this] { return windowTitle(); };
    const auto writeTitle = [this](const QString& title) { setWindowTitle(title); };
    // The points collection picks on both plots.
    CDataCollectionDlg& collection = m_app.m_dataCollection;
    const auto pickForCollection = [&collection](PickingHooks& picking) {
        picking.collecting = [&collection] { return collection.m_collecting != 0; };
        picking.cursorMove = [&collection](double seconds) { collection.OnViewCursorMove(seconds); };
        picking.pick = [&collection](double seconds, bool fromDepthView) {
            collection.m_cursorTime = seconds;
            collection.OnViewPick(fromDepthView);
        };
    };
    if (m_depthView)
        pickForCollection(m_depthView->m_picking);
    if (m_timeView) {
        PickingHooks& picking = m_timeView->m_picking;
        pickForCollection(picking);
        // With no collection open, a click or the text pane's cursor feeds
        // the open survey dialog's armed time picker.
        picking.showSelectorValue = [this](float time) {
            StationGridEditor* editor = ActiveSurveyEditor();
            return editor != nullptr && editor->ShowSelectorValue(time);
        };
        picking.textCursorTime = [this](float time) {
            if (StationGridEditor* editor = ActiveSurveyEditor())
                editor->TextCursorTime(time);
        };
    }
    // Commands posted to the panes come queued, after the poster's handler:
    // the cursor commands of the collection and the time selectors, and the
    // cursor marks the text pane asks for after each paint.
    if (CVardexView* view = m_timeView)
        m_timeViewCommand = [view](int id) { RunPostedCommand(*view, id, ID_TEXT_CURSOR_MARKS); };
    if (CVardexDepthView* view = m_depthView)
        m_depthViewCommand = [view](int id) { RunPostedCommand(*view, id, ID_DEPTH_CURSOR_MARKS); };
    if (CAsciiView* pane = m_textPane) {
        pane->SetHost(&m_app.m_viewHost);
        pane->SetViews(m_timeView, m_depthView);
        pane->m_postTimeMarks = [this] { PostToTimeView(ID_TEXT_CURSOR_MARKS); };
        pane->m_postDepthMarks = [this] { PostToDepthView(ID_DEPTH_CURSOR_MARKS); };
    }
    // The cursor line of point picking runs in both plots at once.
    SetCommandHandler(ID_CURSOR_START, [this] {
        if (m_timeView)
            m_timeView->OnCursorStart();
        if (m_depthView)
            m_depthView->OnCursorStart();
    });
    SetCommandHandler(ID_CURSOR_STOP, [this] {
        if (m_timeView)
            m_timeView->OnCursorStop();
        if (m_depthView)
            m_depthView->OnCursorStop();
    });
    // Clear Plots from either pane clears both, through the time view.
    SetCommandHandler(ID_CLEAR_PLOTS, [this] {
        if (m_timeView)
            m_timeView->OnClearPlots();
    });
    SetCommandHandler(ID_SHOW_SAMPLE_POINTS, onPane([](CVardexDepthView& view) { view.OnShowSamplePoints(); },
                                                    [](CVardexView& view) { view.OnShowSamplePoints(); }));
    SetCommandHandler(ID_FILE_PRINT,
                      onPane([this](CVardexDepthView& view) { view.OnFilePrint(m_app.Printer(), this); },
                             [this](CVardexView& view) { view.OnFilePrint(m_app.Printer(), this); }));
    SetCommandHandler(ID_FILE_PRINT_PREVIEW,
                      onPane(
                          [=, this](CVardexDepthView& view) {
                              view.OnFilePrintPreview(m_app.Printer(), this, readTitle, writeTitle);
                          },
                          [=, this](CVardexView& view) {
                              view.OnFilePrintPreview(m_app.Printer(), this, readTitle, writeTitle);
                          }));
}

void CMainFrame::PostToTimeView(int command) {
    // Queued on the frame, so that a call still waiting goes with it.
    QMetaObject::invokeMethod(
        this,
        [this, command] {
            if (m_timeViewCommand)
                m_timeViewCommand(command);
        },
        Qt::QueuedConnection);
}

void CMainFrame::PostToDepthView(int command) {
    // Queued on the frame, so that a call still waiting goes with it.
    QMetaObject::invokeMethod(
        this,
        [this, command] {
            if (m_depthViewCommand)
                m_depthViewCommand(command);
        },
        Qt::QueuedConnection);
}
