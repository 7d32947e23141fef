// The pieces both plot painters draw alike: margins, frame, time axis and
// its grid, value scales, caption and titles, the pens of the curves, the
// text pane's marks and the job header band. Each piece is drawn the same
// on the screen and on paper (units of 0.01 mm there).
#include "views/PlotView.h"

#include "datafiles/HeaderInfoDlg.h"
#include "platform/CTime.h"
#include "views/AsciiView.h"
#include "views/TextRows.h"
#include "views/ViewHost.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

using plotpaint::HAlign;
using plotpaint::Text;
using plotpaint::VAlign;

namespace {

QPen PlotFramePen() {
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

std::string CPlotView::ChannelLabel(const PlotState& axis, int channel) {
    return channel >= 0 && channel < static_cast<int>(axis.channelLabels.size()) ? axis.channelLabels[channel]
                                                                                 : std::string();
}

int CPlotView::ScreenSideMargin(int width, const QFontMetrics& metrics) {
    return std::max(width / 100 * 6, plotpaint::ValueScaleRoom(metrics, plotpaint::kScreenTextGap));
}

CPlotView::Margins CPlotView::PlotMargins(const QPainter& painter, const QFont& tickFont, int gap, int width,
                                          int height) const {
    Margins margins{width / 100 * 6, height / 100 * 7};
    if (!m_printing) {
        const QFontMetrics metrics(tickFont, painter.device());
        margins.side = std::max(margins.side, plotpaint::ValueScaleRoom(metrics, gap));
        margins.band = std::max(margins.band, 2 * metrics.height() + gap);
    }
    return margins;
}

bool CPlotView::DrawFrame(QPainter& painter, const QFont& tickFont) {
    const int left = m_plotRect.left();
    const int top = m_plotRect.top();
    const int right = m_plotRect.right();
    painter.setPen(PlotFramePen());
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(left, top, right - left, m_plotRect.bottom() - top));
    painter.setFont(tickFont);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setBackground(Qt::white);
    const PlotState& axis = Axis();
    m_pixelsPerSecond = plotaxes::PixelsPer(right - left, axis.windowStart, axis.windowEnd);
    return m_pixelsPerSecond != 0.0f;
}

plotaxes::TimeTicks CPlotView::DrawTimeAxis(QPainter& painter, int gap, int bottom, bool clock,
                                            int startSecond, const CTime& start, float timeUnitFactor) {
    const PlotState& axis = Axis();
    const int plotLeft = m_plotRect.left();
    const int plotTop = m_plotRect.top();
    const int plotBottom = m_plotRect.bottom();
    const int plotMiddle = (plotLeft + m_plotRect.right()) / 2;
    plotaxes::TimeTicks timeTicks;
    if (clock) {
        timeTicks =
            plotaxes::ClockTimeTicks(axis.windowStart, axis.windowEnd, m_pixelsPerSecond, startSecond, start);
        if (!timeTicks.dayDate.empty())
            plotpaint::DrawText(painter, plotMiddle, bottom, Text(timeTicks.dayDate), HAlign::Center,
                                VAlign::Bottom);
    } else {
        timeTicks = plotaxes::ElapsedTimeTicks(axis.windowStart, axis.windowEnd, axis.timeStep,
                                               timeUnitFactor, m_pixelsPerSecond);
    }
    painter.setPen(plotprint::GridPen(m_printing != 0));
    for (const plotaxes::AxisTick& tick : timeTicks.ticks)
        if (tick.pixel != 0)
            painter.drawLine(plotLeft + tick.pixel, plotTop, plotLeft + tick.pixel, plotBottom);
    painter.setPen(Qt::black);
    for (const plotaxes::AxisTick& tick : timeTicks.ticks) {
        const int x = plotLeft + tick.pixel;
        plotpaint::DrawText(painter, x, plotBottom + gap, Text(tick.label), HAlign::Center, VAlign::Top);
        if (!tick.date.empty())
            plotpaint::DrawText(painter, x, bottom, Text(tick.date), HAlign::Center, VAlign::Bottom);
    }
    return timeTicks;
}

void CPlotView::DrawValueScale(QPainter& painter, const std::vector<plotaxes::AxisTick>& ticks,
                               const QFont& tickFont, int x, bool leftSide, bool grid) {
    const bool printing = m_printing != 0;
    const QPen gridPen = plotprint::GridPen(printing);
    plotpaint::LabelSpacing spacing(printing ? 0 : QFontMetrics(tickFont, painter.device()).height());
    for (const plotaxes::AxisTick& tick : ticks) {
        const int y = m_plotRect.bottom() - tick.pixel;
        if (grid && tick.pixel != 0) {
            painter.setPen(gridPen);
            painter.drawLine(m_plotRect.left(), y, m_plotRect.right(), y);
        }
        if (!spacing.Take(y))
            continue;
        painter.setPen(Qt::black);
        plotpaint::DrawText(painter, x, y, Text(tick.label), leftSide ? HAlign::Right : HAlign::Left,
                            VAlign::Baseline);
    }
}

void CPlotView::DrawTimeCaption(QPainter& painter, const QFont& tickFont, int captionWidth, int captionHeight,
                                int bottom, const std::string& caption) {
    if (captionWidth == 0)
        return;
    painter.setFont(m_printing ? plotpaint::PlotFont(captionHeight, captionWidth) : tickFont);
    plotpaint::DrawText(painter, (m_plotRect.left() + m_plotRect.right()) / 2, bottom, Text(caption),
                        HAlign::Center, VAlign::Bottom);
}

int CPlotView::SetTitleFont(QPainter& painter, const QFont& tickFont, int textScale, int width, int height) {
    const int titleWidth = textScale * std::abs(height / 86) / 100;
    if (titleWidth != 0)
        painter.setFont(m_printing ? plotpaint::PlotFont(textScale * std::abs(width / 69) / 100, titleWidth)
                                   : tickFont);
    return titleWidth;
}

TraceWindow CPlotView::CurveWindow(const QRect& plot, float pixelsPerSecond) const {
    const PlotState& axis = Axis();
    TraceWindow window;
    window.windowStart = axis.windowStart;
    window.windowEnd = axis.windowEnd;
    window.pixelsPerSecond = pixelsPerSecond;
    window.plotWidth = plot.right() - plot.left();
    return window;
}

TracePens CPlotView::CurvePens(int channel, const QRect& plot) const {
    const bool printing = m_printing != 0;
    const PlotState& axis = Axis();
    const QColor color = plotpaint::ColorOf(axis.channelColor[channel]);
    TracePens pens;
    pens.pen = QPen(color, plotprint::PenWidth(axis.penWidth[channel], printing));
    pens.pen.setCosmetic(!printing);
    pens.highlightPen = pens.pen;
    pens.brush = QBrush(color);
    pens.highlightBrush = pens.brush;
    // Paper's sample squares grow with the page.
    if (printing) {
        pens.squareHalfWidth = std::abs(plot.right() - plot.left()) / 1024 * 3;
        pens.squareHalfHeight = std::abs(plot.bottom() - plot.top()) / 768 * 3;
    }
    return pens;
}

void CPlotView::DrawCurve(QPainter& painter, const QRect& plot, TraceDecimator& decimator, int channel,
                          float pixelsPerUnit, JoinStyle style, const TracePens& pens,
                          std::vector<TracePrimitive>& primitives) const {
    const PlotState& axis = Axis();
    if (axis.hidden[channel] || pixelsPerUnit == 0.0f)
        return;
    primitives.clear();
    decimator.Decimate({channel + 1, axis.scaleMin[channel], pixelsPerUnit}, style, m_showSamplePoints,
                       primitives);
    DrawTrace(painter, plot, primitives, pens);
}

void CPlotView::DrawTextMarks(QPainter& painter) const {
    // Drawn from the pane's rows at every paint, so a repaint never loses
    // them and an old mark never stays behind.
    if (!m_showTextMarks || !m_plotted || !m_host || !m_textPane)
        return;
    double time = 0.0;
    const float* values = TextMarkRow(time);
    if (!values)
        return;
    const PlotState& axis = Axis();
    const int channels = std::min(PlotChannels(), static_cast<int>(CAsciiView::kMaxValues));
    for (int c = 0; c < channels; ++c) {
        if (axis.hidden[c])
            continue;
        textrows::DrawMark(painter, textrows::MarkRect(m_plotRect, axis.windowStart, m_pixelsPerSecond, time,
                                                       values[c], axis.scaleMin[c], m_pixelsPerUnit[c]));
    }
}

void CPlotView::DrawPrintHeader(QPainter& painter, int left, int top, int right, int W, int H) {
    if (!m_host)
        return;
    const bool printing = m_printing != 0;
    const CHeaderInfoDlg& header = m_host->HeaderDialog();
    const int band = m_headerBandHeight;
    const int e = W / 100 * 2;
    const int d = H / 100 * 3;
    painter.save();
    painter.setPen(PlotFramePen());
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(QPoint(left + e, top + d - band), QPoint(right - e, top + d)));

    const int fontWidth = std::abs(W / 150);
    painter.setFont(plotpaint::PlotFont(printing ? std::abs(H / 50) : std::abs(H / 35), fontWidth));
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    const int lineStep = printing ? H / 45 : H / 30;
    const int y0 = top + H / 20 - band;
    auto line = [&](int x, int k, const std::string& caption, const std::string& value) {
        const int y = y0 + k * lineStep;
        if (!caption.empty())
            plotpaint::DrawText(painter, x, y, Text(caption), HAlign::Left, VAlign::Top);
        plotpaint::DrawText(painter, x + 18 * fontWidth, y, Text(value), HAlign::Left, VAlign::Top);
    };
    const int leftColumn = left + 2 * e;
    line(leftColumn, 0, "Client: ", header.m_client);
    line(leftColumn, 1, "Field: ", header.m_field);
    line(leftColumn, 2, "Well Name: ", header.m_well);
    line(leftColumn, 3, "Job Description: ", header.m_jobDescription);
    line(leftColumn, 4, "Starting Date: ", header.m_startDateText);
    const int rightColumn = left + (printing ? 60 : 80) * fontWidth + 2 * e;
    line(rightColumn, 0, "Test Operator: ", header.m_testOperator);
    line(rightColumn, 1, "Comments: ", header.m_comments);
    line(rightColumn, 2, "", header.m_comments2);
    line(rightColumn, 4, "Ending Date: ", header.m_endDateText);
    painter.restore();
}
