// The depth plot's painter: its tracks against the time plot's time axis,
// track 0 on the left scale and one value column a further track, on the
// screen (from a cached image) and on paper.
#include "views/VardexDepthView.h"

#include "views/PlotAxes.h"
#include "views/PlotPrint.h"
#include "views/TraceDecimator.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cstdlib>

using plotpaint::HAlign;
using plotpaint::Text;
using plotpaint::VAlign;

namespace {

constexpr int32_t kClockTimeBit = 0x8;
constexpr int32_t kFeetBit = 0x800;
// However many tracks a file brings, the plot keeps this share of the width.
constexpr int kMinPlotPercent = 40;

std::string LabelOf(const PlotState& axis, int track) {
    return track >= 0 && track < static_cast<int>(axis.channelLabels.size()) ? axis.channelLabels[track]
                                                                             : std::string();
}

} // namespace

int CVardexDepthView::TrackCount() const {
    if (!m_host)
        return 0;
    return std::min<int>(m_host->DepthAxis().channelCount, PlotState::kMaxChannels);
}

void CVardexDepthView::OnDraw(QPainter& painter, const QRect& area) {
    if (!m_plotted)
        return;
    DrawPlot(painter, area);
    m_marksFresh = true;
}

void CVardexDepthView::DrawPlot(QPainter& painter, const QRect& area) {
    if (!m_host)
        return;
    painter.save();
    const bool printing = m_printing != 0;
    const PlotState& axis = m_host->DepthAxis();
    const int32_t unitsMask = m_host->UnitsMask();
    const bool feet = (unitsMask & kFeetBit) != 0;
    const int tracks = TrackCount();

    const int R = area.right();
    const int B = area.bottom();
    const int textScale = axis.textScale;
    // The screen widens the margins to hold its texts.
    const plotpaint::TickText tickText = plotpaint::TickTextFor(painter, printing, textScale, R);
    const QFont tickFont = tickText.font;
    const int gap = tickText.gap;
    int columnWidth = R / 100 * 6;
    int margin = B / 100 * 7;
    if (!printing) {
        const QFontMetrics metrics(tickFont, painter.device());
        columnWidth = std::max(columnWidth, plotpaint::ValueScaleRoom(metrics, gap));
        margin = std::max(margin, 2 * metrics.height() + gap);
    }
    int plotLeft = area.left() + columnWidth;
    const int plotTop = area.top() + margin;
    const int plotBottom = B - margin;
    // Each further track takes a value column; many tracks share at most
    // what leaves the plot its minimum width.
    m_valueColumnWidth = columnWidth;
    if (tracks > 1) {
        const int room = (R - area.left()) * (100 - kMinPlotPercent) / 100 - columnWidth;
        m_valueColumnWidth = std::clamp(room / (tracks - 1), 0, columnWidth);
    }
    int plotRight = R - std::max(0, tracks - 1) * m_valueColumnWidth;
    int timeLeft = 0;
    int timeRight = 0;
    if (!printing && m_host->TimeDataLoaded() && m_host->TimePlotSpan(timeLeft, timeRight)) {
        plotLeft = timeLeft;
        plotRight = timeRight;
    }
    m_plotRect = QRect(QPoint(plotLeft, plotTop), QPoint(plotRight, plotBottom));
    QPen framePen(Qt::black, 1);
    framePen.setCosmetic(true);
    painter.setPen(framePen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(plotLeft, plotTop, plotRight - plotLeft, plotBottom - plotTop));

    const QPen gridPen = plotprint::GridPen(printing);
    painter.setFont(tickFont);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setBackground(Qt::white);

    m_pixelsPerSecond = plotaxes::PixelsPer(plotRight - plotLeft, axis.windowStart, axis.windowEnd);
    // A window of no width has no time scale: the frame alone.
    if (m_pixelsPerSecond == 0.0f) {
        painter.restore();
        return;
    }

    const bool clock = (unitsMask & kClockTimeBit) != 0;
    const int plotMiddle = (plotLeft + plotRight) / 2;
    plotaxes::TimeTicks timeTicks;
    if (clock) {
        const CTime logStart(m_host->LogStartTime());
        const int startSecond = logStart.GetHour() * 3600 + logStart.GetMinute() * 60 + logStart.GetSecond();
        timeTicks = plotaxes::ClockTimeTicks(axis.windowStart, axis.windowEnd, m_pixelsPerSecond, startSecond,
                                             logStart);
        if (!timeTicks.dayDate.empty())
            plotpaint::DrawText(painter, plotMiddle, B, Text(timeTicks.dayDate), HAlign::Center,
                                VAlign::Bottom);
    } else {
        timeTicks = plotaxes::ElapsedTimeTicks(axis.windowStart, axis.windowEnd, axis.timeStep,
                                               m_host->TimeUnitFactor(), m_pixelsPerSecond);
    }
    painter.setPen(gridPen);
    for (const plotaxes::AxisTick& tick : timeTicks.ticks)
        if (tick.pixel != 0)
            painter.drawLine(plotLeft + tick.pixel, plotTop, plotLeft + tick.pixel, plotBottom);
    painter.setPen(Qt::black);
    for (const plotaxes::AxisTick& tick : timeTicks.ticks) {
        plotpaint::DrawText(painter, plotLeft + tick.pixel, plotBottom + gap, Text(tick.label),
                            HAlign::Center, VAlign::Top);
        if (!tick.date.empty())
            plotpaint::DrawText(painter, plotLeft + tick.pixel, B, Text(tick.date), HAlign::Center,
                                VAlign::Bottom);
    }

    // Value scales: track 0 with the grid at the left, the others in their
    // columns at the right.
    const int plotHeight = plotBottom - plotTop;
    for (int t = 0; t < PlotState::kMaxChannels; ++t)
        m_pixelsPerUnit[t] =
            t < tracks ? plotaxes::PixelsPer(plotHeight, axis.scaleMin[t], axis.scaleMax[t]) : 0.0f;
    for (int t = 0; t < tracks; ++t) {
        const std::vector<plotaxes::AxisTick> ticks =
            plotaxes::ValueTicks(axis.scaleMin[t], axis.scaleMax[t], axis.scaleStep[t],
                                 plotaxes::DepthPlotDisplay(LabelOf(axis, t), feet), m_pixelsPerUnit[t],
                                 plotaxes::LabelDecimals::ByStoredStep);
        const int x = t == 0 ? plotLeft - gap : plotRight + (t - 1) * m_valueColumnWidth + gap;
        plotpaint::LabelSpacing spacing(printing ? 0 : QFontMetrics(tickFont, painter.device()).height());
        for (const plotaxes::AxisTick& tick : ticks) {
            const int y = plotBottom - tick.pixel;
            if (t == 0 && tick.pixel != 0) {
                painter.setPen(gridPen);
                painter.drawLine(plotLeft, y, plotRight, y);
            }
            if (!spacing.Take(y))
                continue;
            painter.setPen(Qt::black);
            plotpaint::DrawText(painter, x, y, Text(tick.label), t == 0 ? HAlign::Right : HAlign::Left,
                                VAlign::Baseline);
        }
    }

    painter.setBackgroundMode(Qt::OpaqueMode);
    const int captionWidth = textScale * std::abs(R / 151) / 100;
    if (!clock && captionWidth != 0) {
        painter.setFont(printing ? plotpaint::PlotFont(textScale * std::abs(B / 48) / 100, captionWidth)
                                 : tickFont);
        plotpaint::DrawText(painter, plotMiddle, B, Text(timeTicks.caption), HAlign::Center, VAlign::Bottom);
    }

    const int titleWidth = textScale * std::abs(B / 86) / 100;
    if (titleWidth != 0) {
        painter.setFont(printing ? plotpaint::PlotFont(textScale * std::abs(R / 69) / 100, titleWidth)
                                 : tickFont);
        const int middle = (area.top() + B) / 2;
        for (int t = 0; t < tracks; ++t) {
            painter.setPen(axis.hidden[t] ? plotpaint::HiddenColor()
                                          : plotpaint::ColorOf(axis.channelColor[t]));
            const QString title = Text(plotaxes::DepthPlotTitle(LabelOf(axis, t), feet, axis.hidden[t] != 0));
            if (t == 0)
                plotpaint::DrawTurnedText(painter, area.left() + columnWidth / 4, middle, title, 90);
            else
                plotpaint::DrawTurnedText(
                    painter, t * m_valueColumnWidth + plotRight - m_valueColumnWidth / 4, middle, title, 270);
        }
    }

    for (int k = 0; k < static_cast<int>(m_records.size()) && m_records[k].loaded; ++k) {
        m_currentRecord = k;
        DrawRecord(painter, m_plotRect, m_pixelsPerSecond, m_pixelsPerUnit, k);
    }
    painter.restore();
}

void CVardexDepthView::DrawRecord(QPainter& painter, const QRect& plot, float pixelsPerSecond,
                                  const float* pixelsPerUnit, int record) {
    if (!m_host || record < 0 || record >= static_cast<int>(m_records.size()))
        return;
    const DataFileRecord& data = m_records[record];
    const bool printing = m_printing != 0;
    const PlotState& axis = m_host->DepthAxis();
    const int tracks = std::min(TrackCount(), data.Channels());
    if (tracks <= 0)
        return;
    TraceWindow window;
    window.windowStart = axis.windowStart;
    window.windowEnd = axis.windowEnd;
    window.pixelsPerSecond = pixelsPerSecond;
    window.plotWidth = plot.right() - plot.left();
    TraceDecimator decimator;
    decimator.Prepare(data.Plot(), record == 0 ? &m_pyramid : nullptr, window);

    std::vector<TracePrimitive> primitives;
    for (int t = 0; t < tracks; ++t) {
        if (axis.hidden[t] || pixelsPerUnit[t] == 0.0f)
            continue;
        const QColor color = plotpaint::ColorOf(axis.channelColor[t]);
        TracePens pens;
        pens.pen = QPen(color, plotprint::PenWidth(axis.penWidth[t], printing));
        pens.pen.setCosmetic(!printing);
        pens.highlightPen = pens.pen;
        pens.brush = QBrush(color);
        pens.highlightBrush = pens.brush;
        if (printing) {
            pens.squareHalfWidth = std::abs(plot.right() - plot.left()) / 1024 * 3;
            pens.squareHalfHeight = std::abs(plot.bottom() - plot.top()) / 768 * 3;
        }
        primitives.clear();
        decimator.Decimate({t + 1, axis.scaleMin[t], pixelsPerUnit[t]}, JoinStyle::DepthPlot,
                           m_showSamplePoints, primitives);
        DrawTrace(painter, plot, primitives, pens);
    }
}

plotpaint::CacheKey CVardexDepthView::PaintKey() const {
    plotpaint::CacheKey key;
    key.Add(width());
    key.Add(height());
    key.Add(devicePixelRatioF());
    key.Add(m_plotted);
    key.Add(m_dataGeneration);
    key.Add(m_showSamplePoints);
    if (!m_host)
        return key;
    const PlotState& axis = m_host->DepthAxis();
    key.Add(axis.windowStart);
    key.Add(axis.windowEnd);
    key.Add(axis.timeStep);
    key.Add(axis.scaleMin);
    key.Add(axis.scaleMax);
    key.Add(axis.scaleStep);
    key.Add(axis.textScale);
    for (const std::string& label : axis.channelLabels)
        key.Add(label);
    key.Add(axis.penWidth);
    key.Add(axis.channelColor);
    key.Add(axis.hidden);
    key.Add(axis.channelCount);
    key.Add(m_host->UnitsMask());
    key.Add(m_host->TimeUnitFactor());
    key.Add(m_host->LogStartTime());
    int timeLeft = 0;
    int timeRight = 0;
    const bool shared = m_host->TimeDataLoaded() && m_host->TimePlotSpan(timeLeft, timeRight);
    key.Add(shared);
    key.Add(timeLeft);
    key.Add(timeRight);
    const DataFileRecord& record = m_records[0];
    key.Add(record.matrix.data());
    key.Add(record.rowCount);
    key.Add(record.timeOffset);
    return key;
}

void CVardexDepthView::paintEvent(QPaintEvent* event) {
    (void)event;
    const plotpaint::CacheKey key = PaintKey();
    if (!m_cacheValid || !(key == m_cacheKey)) {
        const qreal ratio = devicePixelRatioF();
        m_cache = QImage(size() * ratio, QImage::Format_RGB32);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::white);
        QPainter cachePainter(&m_cache);
        OnDraw(cachePainter, QRect(QPoint(0, 0), QPoint(width(), height())));
        cachePainter.end();
        ++m_renderCount;
        m_cacheKey = key;
        m_cacheValid = true;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_cache);
    if (m_draggingBox && !m_boxRect.isNull()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_boxRect);
    }
    if (m_cursorMode)
        painter.fillRect(QRect(m_cursorX, m_plotRect.top(), 1, m_plotRect.bottom() - m_plotRect.top()),
                         Qt::black);
    DrawTextMarks(painter);
    DrawOverlay(painter);
}

void CVardexDepthView::OnShowSamplePoints() {
    m_showSamplePoints = !m_showSamplePoints;
    update();
}

plotprint::PaintPage CVardexDepthView::PagePainter() {
    return [this](QPainter& painter, const QRect& area) {
        m_printing = 1;
        OnDraw(painter, area);
        m_printing = 0;
    };
}

bool CVardexDepthView::PrintPlot(QPrinter& printer) {
    const bool printed = plotprint::PrintPage(printer, PagePainter());
    m_cacheValid = false;
    update();
    return printed;
}

bool CVardexDepthView::OnFilePrint(QPrinter& printer, QWidget* parent) {
    const bool printed = plotprint::RunPrintDialog(printer, parent, PagePainter());
    m_cacheValid = false;
    update();
    return printed;
}

void CVardexDepthView::OnFilePrintPreview(QPrinter& printer, QWidget* parent,
                                          const std::function<QString()>& readTitle,
                                          const std::function<void(const QString&)>& writeTitle) {
    plotprint::RunPrintPreview(printer, parent, PagePainter(), readTitle, writeTitle);
    m_cacheValid = false;
    update();
}
