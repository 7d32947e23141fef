// The time plot's painter: the job header band, the scales of the two
// chosen channels, their titles, the legend and the curves, the same on the
// screen, in the preview and on paper.
#include "views/VardexView.h"

#include "datafiles/ChannelLabels.h"
#include "datafiles/JobHeader.h"
#include "toolmodel/UnitTables.h"
#include "views/PaneLayout.h"
#include "views/PlotAxes.h"
#include "views/PlotPrint.h"
#include "views/TraceDecimator.h"
#include "views/ViewHost.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using plotpaint::HAlign;
using plotpaint::Text;
using plotpaint::VAlign;

namespace {

// Legend rows on the screen are at most this high.
constexpr int kMaxScreenLegendRow = 32;

QColor ChannelTitleColor(const PlotState& axis, int channel) {
    return axis.hidden[channel] ? plotpaint::HiddenColor() : plotpaint::ColorOf(axis.channelColor[channel]);
}

QString ChannelTitle(const PlotState& axis, const DisplayUnits& units, int channel) {
    return Text(
        plotaxes::TimePlotTitle(CPlotView::ChannelLabel(axis, channel), units, axis.hidden[channel] != 0));
}

} // namespace

std::vector<plotaxes::AxisTick> CVardexView::ScaleTicks(int channel, float pixelsPerUnit) const {
    const PlotState& axis = m_logs.TimeAxis();
    const PlotRanges& ranges = Ranges();
    const DisplayUnits& units = m_host->Units();
    return plotaxes::ValueTicks(ranges.scaleMin[channel], ranges.scaleMax[channel], ranges.scaleStep[channel],
                                plotaxes::TimePlotDisplay(ChannelLabel(axis, channel), units), pixelsPerUnit,
                                plotaxes::LabelDecimals::ByShownStep);
}

int CVardexView::ScaleLabelWidth(const QFont& font, int channel) const {
    if (channel < 0 || channel >= PlotChannels())
        return 0;
    return LabelWidth(font, ScaleTicks(channel, 0.0f));
}

bool CVardexView::ScreenPlotSpan(int& left, int& right) const {
    if (!m_host || !m_plotted)
        return false;
    // Worked out for a device like the one the pane paints into (its cached
    // image), from the pane's present size: never from its last paint, which
    // a resize leaves behind until the pane paints again.
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDevicePixelRatio(devicePixelRatioF());
    const int textScale = m_logs.TimeAxis().textScale;
    PlotTexts texts;
    texts.tick = plotpaint::ScreenTextFont(&probe, textScale);
    texts.title = texts.tick;
    texts.caption = texts.tick;
    texts.gap = plotpaint::kScreenTextGap;
    texts.hasTitles = textScale * std::abs(height() / 86) / 100 != 0;
    const int W = width();
    const int labels = std::max(ScaleLabelWidth(texts.tick, m_view.LeftChannel()),
                                ScaleLabelWidth(texts.tick, m_view.RightChannel()));
    const int margin = PlotMargins(texts, labels, W, height()).side;
    left = margin;
    right = W - W / 6 - margin;
    return right > left;
}

void CVardexView::DrawPlot(QPainter& painter, const QRect& area) {
    if (!m_host)
        return;
    painter.save();
    const PlotState& axis = m_logs.TimeAxis();
    const PlotRanges& ranges = Ranges();
    const int leftChannel = m_view.LeftChannel();
    const int rightChannel = m_view.RightChannel();
    const DisplayUnits& units = m_host->Units();

    const int left = area.left();
    int top = area.top();
    const int W = area.right();
    const int H = area.bottom();
    const int textScale = axis.textScale;
    // The margins hold the texts as measured in their fonts.
    const PlotTexts texts = TextsFor(painter, textScale, W, textScale * std::abs(W / 69) / 100,
                                     textScale * std::abs(H / 86) / 100, textScale * std::abs(H / 60) / 50,
                                     textScale * std::abs(W / 200) / 100);
    const int leftLabels = ScaleLabelWidth(texts.tick, leftChannel);
    const int rightLabels = ScaleLabelWidth(texts.tick, rightChannel);
    const Margins margins = PlotMargins(texts, std::max(leftLabels, rightLabels), W, H);
    const int LM = margins.side;
    const int BM = margins.band;
    // The band shares the area with the plot and its margins.
    const panelayout::HeaderBand band = HeaderBandHeight(painter, top, H, 2 * BM);
    m_headerBandHeight = band.height;
    if (m_host->Header().m_showHeader) {
        top += m_headerBandHeight;
        DrawPrintHeader(painter, left, top, W, W, H, band.rows);
    }
    m_plotRect = QRect(QPoint(left + LM, top + BM), QPoint(W - W / 6 - LM, H - BM));
    const int plotLeft = m_plotRect.left();
    const int plotTop = m_plotRect.top();
    const int plotRight = m_plotRect.right();
    const int plotBottom = m_plotRect.bottom();
    const int channels = PlotChannels();
    if (!DrawFrame(painter, texts.tick)) {
        painter.restore();
        return;
    }

    const bool clock = units.AbsoluteTime();
    // Time 0 is the log's start, whichever load set it.
    const CTime logStart(m_logs.LogStartTime());
    const int startSecond = logStart.GetHour() * 3600 + logStart.GetMinute() * 60 + logStart.GetSecond();
    const plotaxes::TimeTicks timeTicks =
        DrawTimeAxis(painter, texts, H, clock, startSecond, logStart, units.timeFactor);

    // Value scales of the two chosen channels.
    const int plotHeight = plotBottom - plotTop;
    for (int c = 0; c < PlotState::kMaxChannels; ++c)
        m_pixelsPerUnit[c] =
            c < channels ? plotaxes::PixelsPer(plotHeight, ranges.scaleMin[c], ranges.scaleMax[c]) : 0.0f;
    for (const bool leftSide : {true, false}) {
        const int channel = leftSide ? leftChannel : rightChannel;
        if (channel < 0 || channel >= channels)
            continue;
        DrawValueScale(painter, ScaleTicks(channel, m_pixelsPerUnit[channel]), texts,
                       leftSide ? plotLeft - texts.gap : plotRight + texts.gap, leftSide, leftSide,
                       double(ranges.scaleStep[channel]) * m_pixelsPerUnit[channel]);
    }

    painter.setBackgroundMode(Qt::OpaqueMode);
    if (!clock)
        DrawTimeCaption(painter, texts, H, timeTicks.caption);

    if (texts.hasTitles) {
        // Each title in its margin, clear of the labels beside it.
        const int middle = (top + H) / 2;
        const int thickness = static_cast<int>(std::ceil(QFontMetricsF(texts.title).height()));
        if (leftChannel >= 0 && leftChannel < channels) {
            painter.setPen(ChannelTitleColor(axis, leftChannel));
            const int labelsLeft = plotLeft - texts.gap - leftLabels;
            const int x = std::max(left, std::min(left + LM / 4, labelsLeft - texts.gap - thickness));
            DrawTitle(painter, texts, x, middle, ChannelTitle(axis, units, leftChannel), 90);
        }
        if (rightChannel >= 0 && rightChannel < channels) {
            painter.setPen(ChannelTitleColor(axis, rightChannel));
            const int labelsRight = plotRight + texts.gap + rightLabels;
            const int x = std::min(plotRight + LM - texts.gap,
                                   std::max(plotRight + LM - LM / 8, labelsRight + texts.gap + thickness));
            DrawTitle(painter, texts, x, middle, ChannelTitle(axis, units, rightChannel), 270);
        }
    }
    DrawLegend(painter, texts, top + BM, W, H);

    if (m_logs.Time().record.loaded && m_logs.Time().record.rowCount > 0) {
        m_currentRecord = 0;
        DrawRecord(painter, m_plotRect, m_pixelsPerSecond, m_pixelsPerUnit, 0);
    }
    painter.restore();
}

void CVardexView::DrawLegend(QPainter& painter, const PlotTexts& texts, int top, int W, int bottom) {
    // One row a channel at the plot text's size at the least; on the screen
    // rows beyond the plot's height go on below it to the area's bottom,
    // and beyond that in further columns.
    const bool printing = m_printing != 0;
    const PlotState& axis = m_logs.TimeAxis();
    const DisplayUnits& units = m_host->Units();
    const int channels = PlotChannels();
    const int textScale = axis.textScale;
    m_legendRows.clear();
    if (channels <= 0)
        return;
    const int fontWidth = textScale * std::abs(W / 151) / 100;
    const int plotHeight = m_plotRect.bottom() - m_plotRect.top();
    // Rows share the plot's height, not its bottom coordinate: under a
    // header band the rows would otherwise run off the window.
    int rowHeight = textScale * std::abs(plotHeight / channels) / 100;
    if (!printing)
        rowHeight = std::min(rowHeight, kMaxScreenLegendRow);
    if (fontWidth > 0)
        rowHeight = std::min(rowHeight, 5 * fontWidth);
    const QFont font = printing && fontWidth > 0
                           ? plotpaint::PlotFontOfWidth(fontWidth, texts.tick.pixelSize())
                           : texts.tick;
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const int line = static_cast<int>(std::ceil(metrics.height()));
    rowHeight = std::max(rowHeight, line + std::max(1, line / 8));
    const int rowsRoom = printing ? plotHeight : std::max(plotHeight, bottom - texts.gap - top);
    const int rowsPerColumn = std::max(1, rowsRoom / rowHeight);
    const int columns = (channels + rowsPerColumn - 1) / rowsPerColumn;
    const int zoneLeft = W * 5 / 6;
    const int columnWidth = (W - zoneLeft) / columns;
    // A title wider than its column is shortened so that it still tells
    // its channel from the others.
    std::vector<panelayout::LegendName> names;
    for (int c = 0; c < channels; ++c) {
        std::string name;
        labels::SplitChannelLabel(ChannelLabel(axis, c), &name, nullptr);
        names.push_back({ChannelTitle(axis, units, c).toStdString(), name});
    }
    const std::vector<std::string> shown = panelayout::LegendTexts(
        names, std::max(0, columnWidth - texts.gap),
        [&metrics](const std::string& text) { return metrics.horizontalAdvance(Text(text)); });
    for (int c = 0; c < channels; ++c) {
        const int column = c / rowsPerColumn;
        const int y = top + (c % rowsPerColumn + 1) * rowHeight;
        const int columnLeft = columns == 1 ? zoneLeft : zoneLeft + column * columnWidth;
        const int x = columns == 1 ? W * 11 / 12 : columnLeft + columnWidth / 2;
        painter.setPen(ChannelTitleColor(axis, c));
        plotpaint::DrawText(painter, x, y, Text(shown[size_t(c)]), HAlign::Center, VAlign::Bottom,
                            m_textBoxes, plotpaint::TextRole::Legend);
        // The row across its column of the legend zone, as clicks find it.
        const int columnRight = columns == 1 ? W : columnLeft + columnWidth - 1;
        m_legendRows.push_back(QRect(QPoint(columnLeft, y - rowHeight), QPoint(columnRight, y - 1)));
    }
}

void CVardexView::DrawRecord(QPainter& painter, const QRect& plot, float pixelsPerSecond,
                             const float* pixelsPerUnit, int record) {
    if (!m_host || record != 0)
        return;
    const bool printing = m_printing != 0;
    const PlotState& axis = m_logs.TimeAxis();
    const int channels = std::min(PlotChannels(), m_logs.Time().record.Channels());
    if (channels <= 0)
        return;

    TraceWindow window = CurveWindow(plot, pixelsPerSecond);
    // Paper keeps every curve in its own pen.
    const ViewState::Highlight& highlight = m_view.StationHighlight();
    window.highlightOn = highlight.on && !printing;
    window.highlightStart = highlight.start;
    window.highlightEnd = highlight.end;
    TraceDecimator decimator;
    decimator.Prepare(m_logs.Time().record.Plot(), &m_pyramid, window);

    // The chosen channels are drawn last, over the others.
    const int leftChannel = m_view.LeftChannel();
    const int rightChannel = m_view.RightChannel();
    std::vector<int> order;
    for (int c = 0; c < channels; ++c)
        if (c != leftChannel && c != rightChannel)
            order.push_back(c);
    if (rightChannel != leftChannel && channels >= 2 && rightChannel >= 0 && rightChannel < channels)
        order.push_back(rightChannel);
    if (leftChannel >= 0 && leftChannel < channels)
        order.push_back(leftChannel);

    std::vector<TracePrimitive> primitives;
    for (int c : order) {
        TracePens pens = CurvePens(c, plot);
        // The screen shows the highlighted interval in black.
        if (!printing) {
            pens.highlightPen = QPen(Qt::black, axis.penWidth[c] + 1);
            pens.highlightPen.setCosmetic(true);
            pens.highlightBrush = QBrush(Qt::black);
        }
        DrawCurve(painter, plot, decimator, c, pixelsPerUnit[c], JoinStyle::TimePlot, pens, primitives);
    }
}

void CVardexView::AddToPaintKey(plotpaint::CacheKey& key) const {
    // The highlight, the units and the header band the time plot shows.
    const ViewState::Highlight& highlight = m_view.StationHighlight();
    key.Add(highlight.on);
    key.Add(highlight.start);
    key.Add(highlight.end);
    key.Add(m_logs.Time().channelCount);
    const DisplayUnits& units = m_host->Units();
    key.Add(units.tempFactor);
    key.Add(units.tempOffset);
    key.Add(units.tempLabel);
    key.Add(units.pressureFactor);
    key.Add(units.pressureOffset);
    key.Add(units.pressureLabel);
    const JobHeader& header = m_host->Header();
    key.Add(header.m_showHeader);
    if (header.m_showHeader) {
        for (const std::string* text :
             {&header.m_client, &header.m_field, &header.m_well, &header.m_jobDescription,
              &header.m_startDateText, &header.m_testOperator, &header.m_comments, &header.m_comments2,
              &header.m_endDateText})
            key.Add(*text);
    }
    for (const std::string& date : SurveyLogDates())
        key.Add(date);
    key.Add(m_view.LeftChannel());
    key.Add(m_view.RightChannel());
    key.Add(m_logs.LogStartTime());
    key.Add(m_logs.Time().record.startTime.GetTime());
}
