// The time plot under the mouse and the keys: the legend, the arrows, the
// full view and Clear Plots. Every change of the window is handed to the
// depth plot, which shows the same time axis.
#include "views/VardexView.h"

#include "datafiles/JobHeader.h"
#include "platform/MessageSink.h"
#include "res/StringIds.h"
#include "views/AsciiView.h"
#include "views/PlotInteraction.h"
#include "views/ViewHost.h"

#include <algorithm>
#include <cctype>

namespace pi = plotinteraction;

// Without a host the count is 0, so the loops over channels do nothing. Otherwise it is capped at
// kMaxChannels: with a cap of 8, say, a log of 12 channels would give 8.
int CVardexView::PlotChannels() const {
    return m_host ? std::min(m_logs.Time().channelCount, int(PlotState::kMaxChannels)) : 0;
}

bool CVardexView::TakesPointer() const {
    return m_logs.Time().loaded;
}

// With the header switched off no point counts as above the band. The test is strict, so a point
// exactly at m_headerBandHeight already belongs to the plot.
bool CVardexView::AboveHeaderBand(const QPoint& point) const {
    return m_host && m_host->Header().m_showHeader && point.y() < m_headerBandHeight;
}

// The row number found here doubles as the channel index for the callers. If rows overlap, the
// first one wins; -1 means no row was hit, which is why callers test for row >= 0.
int CVardexView::LegendRowAt(const QPoint& point) const {
    for (size_t row = 0; row < m_legendRows.size(); ++row)
        if (m_legendRows[row].contains(point))
            return static_cast<int>(row);
    return -1;
}

// A value of 1 asks for confirmation and clears the depth data too; any other value clears the
// time data alone, without a question. Both ways are refused while a survey holds the time view or
// points are being collected.
void CVardexView::ClearPlots(int askUser) {
    if (!m_host)
        return;
    MessageSink& messages = m_host->Messages();
    if (m_logs.SurveyHoldsTimeView()) {
        messages.ShowMessage(411, kCloseIntervalSelectionToClear, {}, "Message");
        return;
    }
    if (m_picking.Collecting()) {
        messages.ShowMessage(412, kClosePointsCollection, {}, "Message");
        return;
    }
    if (askUser == 1 && messages.AskQuestionUnlogged(413, kEraseAllPlots, {}, "ATTENTION") != 1)
        return;
    // Opened only after every refusal, and held to the end of the function so that both clears
    // fall inside the same scope.
    LogDocument::ChangeScope scope(m_logs);
    m_logs.ClearTimeData();
    if (askUser == 1)
        m_logs.ClearDepthData();
}

// A press inside the plot moves the text cursor and then still goes on to PickOrStartBox, while a
// press on a legend row ends here. The left and right edges of the plot do not count as inside.
void CVardexView::OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point) {
    if (!m_host || AboveHeaderBand(point))
        return;
    const bool timeData = m_logs.Time().loaded;
    if (point.x() > m_plotRect.left() && point.x() < m_plotRect.right() && timeData) {
        SetTextCursor(pi::TimeAtX(m_view.Window(), m_plotRect, point.x()), 1);
        m_showTextMarks = true;
    } else if (const int row = LegendRowAt(point); row >= 0 && timeData) {
        if (modifiers & Qt::ControlModifier)
            ChangeAxis([row](PlotState& axis) { axis.hidden[row] = axis.hidden[row] ? 0 : 1; });
        else
            m_view.SetLeftChannel(row);
        update();
        return;
    }
    PickOrStartBox(point);
}

// On a legend row the right button picks the right channel, as the plain left button picks the
// left one; anywhere else it starts a pan.
void CVardexView::OnRButtonDown(const QPoint& point) {
    if (!m_host || AboveHeaderBand(point))
        return;
    if (const int row = LegendRowAt(point); row >= 0 && m_logs.Time().loaded) {
        m_view.SetRightChannel(row);
        update();
        return;
    }
    StartPan(point);
}

// The order of the tests matters: with nothing plotted, even a double click on the header band
// opens the file choice. A legend row is tried before the area below the plot, and whatever
// remains acts like a right double click.
void CVardexView::OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& point) {
    if (!m_host || m_cursorMode)
        return;
    if (!m_plotted) {
        ChooseDataFile();
        return;
    }
    if (AboveHeaderBand(point))
        return;
    if (const int row = LegendRowAt(point); row >= 0 && m_logs.Time().loaded) {
        if (modifiers & Qt::ControlModifier) {
            // The first click has toggled the row already: all follow it.
            ChangeAxis([this, row](PlotState& axis) {
                // For example, if row 2 was shown, the first click set its flag to 1, so hide is 1
                // and every channel is hidden; a second Ctrl double click then shows them all.
                const uint8_t hide = axis.hidden[row] ? 1 : 0;
                for (int c = 0; c < PlotChannels(); ++c)
                    axis.hidden[c] = hide;
            });
            update();
        } else {
            OpenChannelProperties(row);
        }
        return;
    }
    if (point.y() > m_plotRect.bottom()) {
        OpenTimeAxis();
        return;
    }
    OnRButtonDblClk();
}

void CVardexView::SetUpChannelDialog(CChannelPropierties& dialog, int channel, const DisplayUnits& units) {
    const PlotState& axis = m_logs.TimeAxis();
    std::string label =
        channel < int(axis.channelLabels.size()) ? axis.channelLabels[channel] : std::string();
    // Lower case lets "[degC]" and "[DEGC]" match alike. The unsigned char parameter is needed
    // because tolower is undefined for negative char values.
    std::transform(label.begin(), label.end(), label.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (label.find("[degc]") != std::string::npos) {
        dialog.m_factor = units.tempFactor;
        dialog.m_offset = units.tempOffset;
    } else if (label.find("[bar]") != std::string::npos) {
        dialog.m_factor = units.pressureFactor;
        dialog.m_offset = units.pressureOffset;
    }
    // The callback captures this view, so it must not be called after the view is gone. window()
    // returns the view itself when it is top-level, and then nothing is repainted.
    dialog.m_repaintText = [this] {
        if (QWidget* frame = window(); frame && frame != this)
            frame->update();
    };
}

void CVardexView::SetUpTimeAxisDialog(CTimeAxisProp& dialog, const DisplayUnits& units) {
    dialog.m_unit = units.timeLabel;
    dialog.m_repaintMainWindow = [this] {
        if (QWidget* frame = window())
            frame->update();
    };
}

// True tells the caller that the key was used; false leaves it for other handling.
bool CVardexView::OnKeyDown(int key) {
    if (!m_host)
        return false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        MoveWindow(
            [&](PlotRanges& ranges, TimeWindow& window) {
                pi::Step(ranges, window, PlotChannels(), key == Qt::Key_Up ? pi::Arrow::Up : pi::Arrow::Down);
                return true;
            },
            Steps::Own);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        MoveWindow(
            [&](PlotRanges& ranges, TimeWindow& window) {
                pi::Step(ranges, window, PlotChannels(),
                         key == Qt::Key_Left ? pi::Arrow::Left : pi::Arrow::Right);
                return true;
            },
            Steps::None);
        return true;
    default:
        return false;
    }
}

// The time is written even when null is returned. The pointer leads to the pane's own values, not
// a copy, so it follows later changes of the row.
const float* CVardexView::TextMarkRow(double& time) const {
    // Across, the mark stands at the cursor time itself, not the row's.
    time = m_view.CursorTime();
    return m_textPane->HasTimeRow() ? m_textPane->m_rowValues : nullptr;
}
