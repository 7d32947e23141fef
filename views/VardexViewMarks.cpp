// The text pane's cursor marks on the time plot: one square on every shown
// curve at the value of the pane's cursor row.
#include "views/VardexView.h"

#include "views/AsciiView.h"
#include "views/TextRows.h"
#include "views/ViewHost.h"

#include <QPainter>

#include <algorithm>

void CVardexView::OnTextCursorMarks() {
    if (!m_showTextMarks)
        return;
    // A survey time selector collecting points follows the pane's cursor.
    if (m_textPane && m_picking.textCursorTime)
        m_picking.textCursorTime(static_cast<float>(m_textPane->m_textCursorTime));
    update();
}

void CVardexView::DrawTextMarks(QPainter& painter) const {
    // Drawn from the pane's rows at every paint, so a repaint never loses
    // them and an old mark never stays behind.
    if (!m_showTextMarks || !m_plotted || !m_host || !m_textPane || !m_textPane->HasTimeRow())
        return;
    const PlotState& axis = m_host->TimeAxis();
    const int channels = std::min(Channels(), static_cast<int>(CAsciiView::kMaxValues));
    for (int c = 0; c < channels; ++c) {
        if (axis.hidden[c])
            continue;
        // Across, the mark stands at the cursor time itself, not the row's.
        textrows::DrawMark(painter,
                           textrows::MarkRect(m_plotRect, axis.windowStart, m_pixelsPerSecond,
                                              m_textPane->m_textCursorTime, m_textPane->m_rowValues[c],
                                              axis.scaleMin[c], m_pixelsPerUnit[c]));
    }
}
