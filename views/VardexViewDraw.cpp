// The time plot's painter: the same drawing on the screen, in the preview
// and on paper, the screen's copy kept as an image until what it shows
// changes.
#include "views/VardexView.h"

#include "datafiles/HeaderInfoDlg.h"
#include "views/PlotAxes.h"
#include "views/PlotPrint.h"
#include "views/TraceDecimator.h"
#include "views/ViewHost.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cstdlib>

using plotpaint::HAlign;
using plotpaint::Text;
using plotpaint::VAlign;

namespace {

// Bit of the units mask: the time axis shows the clock.
constexpr int32_t kClockTimeBit = 0x8;
// Legend rows on the screen are at most this high.
constexpr int kMaxScreenLegendRow = 32;

plotaxes::DisplayUnits DisplayUnitsOf(const ViewUnits& units) {
    plotaxes::DisplayUnits display;
    display.tempFactor = units.tempFactor;
    display.tempOffset = units.tempOffset;
    display.tempLabel = units.tempUnitLabel;
    display.pressureFactor = units.pressureFactor;
    display.pressureOffset = units.pressureOffset;
    display.pressureLabel = units.pressureUnitLabel;
    return display;
}

std::string LabelOf(const PlotState& axis, int channel) {
    return channel >= 0 && channel < static_cast<int>(axis.channelLabels.size()) ? axis.channelLabels[channel]
                                                                                 : std::string();
}

QPen FramePen() {
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

void CVardexView::OnDraw(QPainter& painter, const QRect& area) {
    if (!m_plotted)
        return;
    DrawPlot(painter, area);
    m_marksFresh = true;
}

int CVardexView::ScreenLeftMargin(int width, const QFontMetrics& metrics) {
    return std::max(width / 100 * 6, plotpaint::ValueScaleRoom(metrics, plotpaint::kScreenTextGap));
}

bool CVardexView::ScreenPlotSpan(int& left, int& right) const {
    if (!m_host || !m_plotted)
        return false;
    // Worked out for a device like the one the pane paints into (its cached
    // image), from the pane's present size: never from its last paint, which
    // a resize leaves behind until the pane paints again.
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDevicePixelRatio(devicePixelRatioF());
    const QFont font = plotpaint::ScreenTextFont(&probe, m_host->TimeAxis().textScale);
    const int W = width();
    const int margin = ScreenLeftMargin(W, QFontMetrics(font, &probe));
    left = margin;
    right = W - W / 6 - margin;
    return right > left;
}

void CVardexView::DrawPlot(QPainter& painter, const QRect& area) {
    if (!m_host)
        return;
    painter.save();
    const bool printing = m_printing != 0;
    const PlotState& axis = m_host->TimeAxis();
    const ViewUnits units = m_host->Units();
    const plotaxes::DisplayUnits display = DisplayUnitsOf(units);

    const int left = area.left();
    int top = area.top();
    const int W = area.right();
    const int H = area.bottom();
    m_headerBandHeight = (H - top) / 5;
    if (m_host->HeaderDialog().m_showHeader) {
        top += m_headerBandHeight;
        DrawPrintHeader(painter, left, top, W, H, W, H);
    }

    const int textScale = axis.textScale;
    // The screen widens the margins to hold its texts.
    const plotpaint::TickText tickText = plotpaint::TickTextFor(painter, printing, textScale, W);
    const QFont tickFont = tickText.font;
    const int gap = tickText.gap;
    int LM = W / 100 * 6;
    int BM = H / 100 * 7;
    if (!printing) {
        const QFontMetrics metrics(tickFont, painter.device());
        LM = ScreenLeftMargin(W, metrics);
        BM = std::max(BM, 2 * metrics.height() + gap);
    }
    m_plotRect = QRect(QPoint(left + LM, top + BM), QPoint(W - W / 6 - LM, H - BM));
    const int plotLeft = m_plotRect.left();
    const int plotTop = m_plotRect.top();
    const int plotRight = m_plotRect.right();
    const int plotBottom = m_plotRect.bottom();
    painter.setPen(FramePen());
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(plotLeft, plotTop, plotRight - plotLeft, plotBottom - plotTop));

    painter.setFont(tickFont);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setBackground(Qt::white);

    m_pixelsPerSecond = plotaxes::PixelsPer(plotRight - plotLeft, axis.windowStart, axis.windowEnd);
    const int channels = std::min<int>(m_host->ChannelCount(), PlotState::kMaxChannels);
    // A window of no width has no time scale: the frame alone.
    if (m_pixelsPerSecond == 0.0f) {
        painter.restore();
        return;
    }

    // Time axis.
    const bool clock = (units.unitsMask & kClockTimeBit) != 0;
    const QPen gridPen = plotprint::GridPen(printing);
    const int plotMiddle = (plotLeft + plotRight) / 2;
    plotaxes::TimeTicks timeTicks;
    if (clock) {
        const int startSecond = m_startTimeParts[0] * 3600 + m_startTimeParts[1] * 60 + m_startTimeParts[2];
        timeTicks = plotaxes::ClockTimeTicks(axis.windowStart, axis.windowEnd, m_pixelsPerSecond, startSecond,
                                             m_record.startTime);
        if (!timeTicks.dayDate.empty())
            plotpaint::DrawText(painter, plotMiddle, H, Text(timeTicks.dayDate), HAlign::Center,
                                VAlign::Bottom);
    } else {
        timeTicks = plotaxes::ElapsedTimeTicks(axis.windowStart, axis.windowEnd, axis.timeStep,
                                               units.timeUnitFactor, m_pixelsPerSecond);
    }
    painter.setPen(gridPen);
    for (const plotaxes::AxisTick& tick : timeTicks.ticks) {
        const int x = plotLeft + tick.pixel;
        if (tick.pixel != 0)
            painter.drawLine(x, plotTop, x, plotBottom);
    }
    painter.setPen(Qt::black);
    for (const plotaxes::AxisTick& tick : timeTicks.ticks) {
        const int x = plotLeft + tick.pixel;
        plotpaint::DrawText(painter, x, plotBottom + gap, Text(tick.label), HAlign::Center, VAlign::Top);
        if (!tick.date.empty())
            plotpaint::DrawText(painter, x, H, Text(tick.date), HAlign::Center, VAlign::Bottom);
    }

    // Value scales of the two chosen channels.
    const int plotHeight = plotBottom - plotTop;
    for (int c = 0; c < PlotState::kMaxChannels; ++c)
        m_pixelsPerUnit[c] =
            c < channels ? plotaxes::PixelsPer(plotHeight, axis.scaleMin[c], axis.scaleMax[c]) : 0.0f;
    auto scale = [&](int channel, bool leftSide) {
        if (channel < 0 || channel >= channels)
            return;
        const std::vector<plotaxes::AxisTick> ticks =
            plotaxes::ValueTicks(axis.scaleMin[channel], axis.scaleMax[channel], axis.scaleStep[channel],
                                 plotaxes::TimePlotDisplay(LabelOf(axis, channel), display),
                                 m_pixelsPerUnit[channel], plotaxes::LabelDecimals::ByShownStep);
        plotpaint::LabelSpacing spacing(printing ? 0 : QFontMetrics(tickFont, painter.device()).height());
        for (const plotaxes::AxisTick& tick : ticks) {
            const int y = plotBottom - tick.pixel;
            if (leftSide && tick.pixel != 0) {
                painter.setPen(gridPen);
                painter.drawLine(plotLeft, y, plotRight, y);
            }
            if (!spacing.Take(y))
                continue;
            painter.setPen(Qt::black);
            plotpaint::DrawText(painter, leftSide ? plotLeft - gap : plotRight + gap, y, Text(tick.label),
                                leftSide ? HAlign::Right : HAlign::Left, VAlign::Baseline);
        }
    };
    scale(m_leftChannel, true);
    scale(m_rightChannel, false);

    painter.setBackgroundMode(Qt::OpaqueMode);
    if (!clock) {
        const int captionWidth = textScale * std::abs(W / 200) / 100;
        if (captionWidth != 0) {
            painter.setFont(printing ? plotpaint::PlotFont(textScale * std::abs(H / 60) / 50, captionWidth)
                                     : tickFont);
            plotpaint::DrawText(painter, plotMiddle, H, Text(timeTicks.caption), HAlign::Center,
                                VAlign::Bottom);
        }
    }

    auto titleColor = [&](int channel) {
        return axis.hidden[channel] ? plotpaint::HiddenColor()
                                    : plotpaint::ColorOf(axis.channelColor[channel]);
    };
    auto title = [&](int channel) {
        return Text(plotaxes::TimePlotTitle(LabelOf(axis, channel), display, axis.hidden[channel] != 0));
    };
    const int titleWidth = textScale * std::abs(H / 86) / 100;
    if (titleWidth != 0) {
        painter.setFont(printing ? plotpaint::PlotFont(textScale * std::abs(W / 69) / 100, titleWidth)
                                 : tickFont);
        const int middle = (top + H) / 2;
        if (m_leftChannel >= 0 && m_leftChannel < channels) {
            painter.setPen(titleColor(m_leftChannel));
            plotpaint::DrawTurnedText(painter, left + LM / 4, middle, title(m_leftChannel), 90);
        }
        if (m_rightChannel >= 0 && m_rightChannel < channels) {
            painter.setPen(titleColor(m_rightChannel));
            plotpaint::DrawTurnedText(painter, plotRight + LM - LM / 8, middle, title(m_rightChannel), 270);
        }
    }

    // Legend: one row a channel, shrinking to fit many channels.
    m_legendRows.clear();
    if (channels > 0) {
        const int fontWidth = textScale * std::abs(W / 151) / 100;
        // Rows share the plot's height, not its bottom coordinate: under a
        // header band the rows would otherwise run off the window.
        int rowHeight = textScale * std::abs(plotHeight / channels) / 100;
        if (!printing)
            rowHeight = std::min(rowHeight, kMaxScreenLegendRow);
        if (fontWidth > 0)
            rowHeight = std::min(rowHeight, 5 * fontWidth);
        if (printing)
            painter.setFont(plotpaint::PlotFont(std::max(1, std::min(rowHeight, 2 * fontWidth)), fontWidth));
        else if (tickFont.pixelSize() <= rowHeight)
            painter.setFont(tickFont);
        else // many channels share the height
            painter.setFont(plotpaint::PlotFont(std::max(1, rowHeight), 0));
        const int x = W * 11 / 12;
        for (int c = 0; c < channels; ++c) {
            const int y = top + BM + (c + 1) * rowHeight;
            const QString text = title(c);
            painter.setPen(titleColor(c));
            plotpaint::DrawText(painter, x, y, text, HAlign::Center, VAlign::Bottom);
            // The row across the legend zone, as clicks find it.
            m_legendRows.push_back(QRect(QPoint(W * 5 / 6, y - rowHeight), QPoint(W, y - 1)));
        }
    }

    if (m_record.loaded && m_record.rowCount > 0) {
        m_currentRecord = 0;
        DrawRecord(painter, m_plotRect, m_pixelsPerSecond, m_pixelsPerUnit, 0);
    }
    painter.restore();
}

void CVardexView::DrawRecord(QPainter& painter, const QRect& plot, float pixelsPerSecond,
                             const float* pixelsPerUnit, int record) {
    if (!m_host || record != 0)
        return;
    const bool printing = m_printing != 0;
    const PlotState& axis = m_host->TimeAxis();
    const int channels =
        std::min<int>({m_host->ChannelCount(), m_record.Channels(), PlotState::kMaxChannels});
    if (channels <= 0)
        return;

    TraceWindow window;
    window.windowStart = axis.windowStart;
    window.windowEnd = axis.windowEnd;
    window.pixelsPerSecond = pixelsPerSecond;
    window.plotWidth = plot.right() - plot.left();
    // Paper keeps every curve in its own pen.
    window.highlightOn = axis.highlightOn == 1 && !printing;
    window.highlightStart = axis.highlightStart;
    window.highlightEnd = axis.highlightEnd;
    TraceDecimator decimator;
    decimator.Prepare(m_record.Plot(), &m_pyramid, window);

    const int plotWidth = plot.right() - plot.left();
    const int plotHeight = plot.bottom() - plot.top();
    std::vector<int> order;
    for (int c = 0; c < channels; ++c)
        if (c != m_leftChannel && c != m_rightChannel)
            order.push_back(c);
    if (m_rightChannel != m_leftChannel && channels >= 2 && m_rightChannel >= 0 && m_rightChannel < channels)
        order.push_back(m_rightChannel);
    if (m_leftChannel >= 0 && m_leftChannel < channels)
        order.push_back(m_leftChannel);

    std::vector<TracePrimitive> primitives;
    for (int c : order) {
        if (axis.hidden[c] || pixelsPerUnit[c] == 0.0f)
            continue;
        const QColor color = plotpaint::ColorOf(axis.channelColor[c]);
        TracePens pens;
        pens.pen = QPen(color, plotprint::PenWidth(axis.penWidth[c], printing));
        pens.pen.setCosmetic(!printing);
        pens.brush = QBrush(color);
        if (printing) {
            pens.highlightPen = pens.pen;
            pens.highlightBrush = pens.brush;
            pens.squareHalfWidth = plotWidth / 1024 * 3;
            pens.squareHalfHeight = plotHeight / 768 * 3;
        } else {
            pens.highlightPen = QPen(Qt::black, axis.penWidth[c] + 1);
            pens.highlightPen.setCosmetic(true);
            pens.highlightBrush = QBrush(Qt::black);
        }
        primitives.clear();
        decimator.Decimate({c + 1, axis.scaleMin[c], pixelsPerUnit[c]}, JoinStyle::TimePlot,
                           m_showSamplePoints, primitives);
        DrawTrace(painter, plot, primitives, pens);
    }
}

void CVardexView::DrawPrintHeader(QPainter& painter, int left, int top, int right, int bottom, int W, int H) {
    (void)bottom;
    if (!m_host)
        return;
    const bool printing = m_printing != 0;
    const CHeaderInfoDlg& header = m_host->HeaderDialog();
    const int band = m_headerBandHeight;
    const int e = W / 100 * 2;
    const int d = H / 100 * 3;
    painter.save();
    painter.setPen(FramePen());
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

plotpaint::CacheKey CVardexView::PaintKey() const {
    plotpaint::CacheKey key;
    key.Add(width());
    key.Add(height());
    key.Add(devicePixelRatioF());
    key.Add(m_plotted);
    key.Add(m_dataGeneration);
    if (!m_host)
        return key;
    const PlotState& axis = m_host->TimeAxis();
    key.Add(axis.windowStart);
    key.Add(axis.windowEnd);
    key.Add(axis.timeStep);
    key.Add(axis.highlightOn);
    key.Add(axis.highlightStart);
    key.Add(axis.highlightEnd);
    key.Add(axis.scaleMin);
    key.Add(axis.scaleMax);
    key.Add(axis.scaleStep);
    key.Add(axis.textScale);
    for (const std::string& label : axis.channelLabels)
        key.Add(label);
    key.Add(axis.penWidth);
    key.Add(axis.channelColor);
    key.Add(axis.hidden);
    key.Add(m_host->ChannelCount());
    const ViewUnits units = m_host->Units();
    key.Add(units.unitsMask);
    key.Add(units.timeUnitFactor);
    key.Add(units.tempFactor);
    key.Add(units.tempOffset);
    key.Add(units.tempUnitLabel);
    key.Add(units.pressureFactor);
    key.Add(units.pressureOffset);
    key.Add(units.pressureUnitLabel);
    const CHeaderInfoDlg& header = m_host->HeaderDialog();
    key.Add(header.m_showHeader);
    if (header.m_showHeader) {
        for (const std::string* text :
             {&header.m_client, &header.m_field, &header.m_well, &header.m_jobDescription,
              &header.m_startDateText, &header.m_testOperator, &header.m_comments, &header.m_comments2,
              &header.m_endDateText})
            key.Add(*text);
    }
    key.Add(m_leftChannel);
    key.Add(m_rightChannel);
    key.Add(m_showSamplePoints);
    key.Add(m_startTimeParts);
    key.Add(m_record.matrix.data());
    key.Add(m_record.rowCount);
    key.Add(m_record.timeOffset);
    key.Add(m_record.startTime.GetTime());
    return key;
}

void CVardexView::paintEvent(QPaintEvent* event) {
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
    // What follows the mouse lies over the plot, never in it: moving it
    // costs no render.
    if (m_draggingBox && !m_boxRect.isNull()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_boxRect.normalized());
    }
    if (m_cursorMode)
        painter.fillRect(QRect(m_cursorX, m_plotRect.top(), 1, m_plotRect.bottom() - m_plotRect.top()),
                         Qt::black);
    DrawTextMarks(painter);
    DrawOverlay(painter);
}

int CVardexView::RenderCount() const {
    return m_renderCount;
}

void CVardexView::OnShowSamplePoints() {
    m_showSamplePoints = !m_showSamplePoints;
    update();
}

plotprint::PaintPage CVardexView::PagePainter() {
    // The painter's kept members describe the page until the next screen
    // paint, which the callers ask for.
    return [this](QPainter& painter, const QRect& area) {
        m_printing = 1;
        OnDraw(painter, area);
        m_printing = 0;
    };
}

bool CVardexView::PrintPlot(QPrinter& printer) {
    const bool printed = plotprint::PrintPage(printer, PagePainter());
    m_cacheValid = false;
    update();
    return printed;
}

bool CVardexView::OnFilePrint(QPrinter& printer, QWidget* parent) {
    const bool printed = plotprint::RunPrintDialog(printer, parent, PagePainter());
    m_cacheValid = false;
    update();
    return printed;
}

void CVardexView::OnFilePrintPreview(QPrinter& printer, QWidget* parent,
                                     const std::function<QString()>& readTitle,
                                     const std::function<void(const QString&)>& writeTitle) {
    plotprint::RunPrintPreview(printer, parent, PagePainter(), readTitle, writeTitle);
    m_cacheValid = false;
    update();
}
