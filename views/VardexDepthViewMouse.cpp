// The depth plot under the mouse: its value columns, the full view and the
// time-axis band; every change of the window handed to the time plot.
#include "views/VardexDepthView.h"

#include "toolmodel/UnitTables.h"
#include "views/AsciiView.h"
#include "views/PlotInteraction.h"

#include <algorithm>

namespace pi = plotinteraction;

int CVardexDepthView::PlotChannels() const {
    if (!m_host)
        return 0;
    // Capped because the painter fills m_pixelsPerUnit only up to kMaxChannels.
    return std::min<int>(m_logs.DepthAxis().channelCount, PlotState::kMaxChannels);
}

void CVardexDepthView::OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point) {
    (void)modifiers;
    if (!m_host)
        return;
    // Only x is tested, so a press above or below the plot still moves the cursor, while one on
    // the left or right edge does not. PickOrStartBox gets the press either way.
    if (m_logs.Depth().record.loaded && point.x() > m_plotRect.left() && point.x() < m_plotRect.right()) {
        m_lastClickTime = pi::TimeAtX(m_view.Window(), m_plotRect, point.x());
        SetTextCursor(m_lastClickTime, 0);
    }
    PickOrStartBox(point);
}

void CVardexDepthView::OnRButtonDown(const QPoint& point) {
    if (m_logs.Depth().record.loaded)
        StartPan(point);
}

void CVardexDepthView::OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& point) {
    (void)modifiers;
    if (!m_host)
        return;
    if (!m_plotted) {
        OnPlotDepth();
        return;
    }
    const int width = m_valueColumnWidth;
    // The painter can squeeze the columns to width 0; the second test keeps the division below
    // from dividing by zero.
    if (point.x() > m_plotRect.right() && width > 0) {
        // Track 0 has its scale at the left, so the columns count from 1: with the plot ending at
        // 600 and a width of 50, x 649 gives track 1 and x 650 track 2.
        const int track = (point.x() - m_plotRect.right()) / width + 1;
        if (track < PlotChannels())
            OpenChannelProperties(track);
        return;
    }
    if (point.x() < m_plotRect.left()) {
        OpenChannelProperties(0);
        return;
    }
    // The integer division comes first: a pane 480 high gives 4 * 7 = 28, so the band starts below
    // y 452.
    if (point.y() > height() - height() / 100 * 7)
        OpenTimeAxis();
}

void CVardexDepthView::SetUpChannelDialog(CChannelPropierties& dialog, int channel,
                                          const DisplayUnits& units) {
    const PlotState& axis = m_logs.DepthAxis();
    dialog.m_depthPlot = 1;
    const std::string label =
        channel < int(axis.channelLabels.size()) ? axis.channelLabels[channel] : std::string();
    if (label.find("Meters") != std::string::npos && units.Feet())
        dialog.m_factor = 3.2808399f;
    dialog.m_repaintText = [this] { m_host->RepaintMainWindow(); };
}

void CVardexDepthView::SetUpTimeAxisDialog(CTimeAxisProp& dialog, const DisplayUnits& units) {
    (void)units;
    dialog.m_repaintMainWindow = [this] { m_host->RepaintMainWindow(); };
}

const float* CVardexDepthView::TextMarkRow(double& time) const {
    time = m_textPane->m_depthRowTime;
    // The time is written even without a depth row, so the caller must go by the returned pointer,
    // which refers to the pane's own values.
    return m_textPane->HasDepthRow() ? m_textPane->m_depthRowValues : nullptr;
}
