#pragma once

#include "datafiles/DataFileRecord.h"
#include "datafiles/LogDocument.h"
#include "datafiles/ViewState.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class CVardexDepthView;
class CVardexView;
class QPainter;
class ViewHost;

// The text pane of values at the cursor, the last of the main window's three
// panes: the rows of the loaded time data and depth data at the cursor time
// that a click in either plot sets, under a line of names and a line of
// units, the cursor row highlighted and the rows after it as far as the pane
// reaches. Each paint chooses the rows afresh and tells the plots, which
// mark the cursor row's values on their curves.
class CAsciiView : public QWidget, public LogDocumentObserver, public ViewStateObserver {
public:
    static constexpr int kMaxValues = DataFileRecord::kMaxChannels;

    CAsciiView(LogDocument& logs, ViewState& view, QWidget* parent = nullptr);

    // The logs or the cursor changed: the rows are chosen afresh at the
    // next paint.
    void LogsChanged(LogChange what) override;
    void ViewChanged(ViewChange what) override;

    void SetHost(ViewHost* host) { m_host = host; }
    // The two plots whose data the pane shows; they learn the pane too, to
    // read its rows for their marks.
    void SetViews(CVardexView* timeView, CVardexDepthView* depthView);
    // A row of that data was chosen at this paint.
    bool HasTimeRow() const { return m_timeRowShown; }
    bool HasDepthRow() const { return m_depthRowShown; }

    void OnDraw(QPainter& painter);
    void DrawTimeRows(QPainter& painter);
    void DrawDepthRows(QPainter& painter);

    // Posted after a row is chosen: the cursor marks of the time plot (115)
    // and of the depth plot (180), run by the frame after this paint.
    std::function<void()> m_postTimeMarks;
    std::function<void()> m_postDepthMarks;

    float m_rowTime = 0.0f;
    float m_rowValues[kMaxValues] = {};
    float m_prevRowTime = 0.0f;
    float m_prevRowValues[kMaxValues] = {};
    float m_depthRowTime = 0.0f;
    float m_depthRowValues[kMaxValues] = {};
    float m_prevDepthRowTime = 0.0f;
    float m_prevDepthRowValues[kMaxValues] = {};
    // Which of the time view's records the time rows came from.
    int m_timeRecord = 0;
    // Pixel width of the time block's cursor row, where the depth block starts.
    int m_textWidth = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws a block's lines at x; returns the cursor row's character count.
    int DrawLines(QPainter& painter, int x, const std::vector<std::string>& lines);
    void SetFont(QPainter& painter);

    LogDocument& m_logs;
    ViewState& m_view;
    LogSubscription m_subscription{m_logs, this};
    ViewSubscription m_viewSubscription{m_view, this};
    ViewHost* m_host = nullptr;
    CVardexView* m_timeView = nullptr;
    CVardexDepthView* m_depthView = nullptr;
    bool m_timeRowShown = false;
    bool m_depthRowShown = false;
    int m_charWidth = 1;
};
