// The text pane's cursor marks on the depth plot: one square on every shown
// track at the pane's depth row.
#include "views/VardexDepthView.h"

#include "views/AsciiView.h"
#include "views/TextRows.h"

#include <QPainter>

#include <algorithm>

void CVardexDepthView::OnTextCursorMarks() {
    if (m_showTextMarks)
        update();
}

void CVardexDepthView::DrawTextMarks(QPainter& painter) const {
    // Drawn from the pane's rows at every paint, so a repaint never loses
    // them and an old mark never stays behind.
    if (!m_showTextMarks || !m_plotted || !m_host || !m_textPane || !m_textPane->HasDepthRow())
        return;
    const PlotState& axis = m_host->DepthAxis();
    const int tracks = std::min(TrackCount(), static_cast<int>(CAsciiView::kMaxValues));
    for (int t = 0; t < tracks; ++t) {
        if (axis.hidden[t])
            continue;
        textrows::DrawMark(painter,
                           textrows::MarkRect(m_plotRect, axis.windowStart, m_pixelsPerSecond,
                                              m_textPane->m_depthRowTime, m_textPane->m_depthRowValues[t],
                                              axis.scaleMin[t], m_pixelsPerUnit[t]));
    }
}
