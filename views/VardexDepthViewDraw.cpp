// The depth plot's painter: its tracks against the time plot's time axis,
// track 0 on the left scale and one value column a further track, on the
// screen (from a cached image) and on paper.
#include "views/VardexDepthView.h"

#include "toolmodel/UnitTables.h"
#include "views/PlotAxes.h"
#include "views/TraceDecimator.h"
#include "views/ViewHost.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using plotpaint::Text;

namespace {

// However many tracks a file brings, the plot keeps this share of the width.
constexpr int kMinPlotPercent = 40;

} // namespace

void CVardexDepthView::DrawPlot(QPainter& painter, const QRect& area) {
    if (!m_host)
        return;
    painter.save();
    const PlotState& axis = m_logs.DepthAxis();
    const PlotRanges& ranges = Ranges();
    const DisplayUnits& units = m_host->Units();
    const bool feet = units.Feet();
    const int tracks = PlotChannels();

    const int R = area.right();
    const int B = area.bottom();
    const int textScale = axis.textScale;
    // The margins hold the texts as measured in their fonts.
    const PlotTexts texts = TextsFor(painter, textScale, R, textScale * std::abs(R / 69) / 100,
                                     textScale * std::abs(B / 86) / 100, textScale * std::abs(B / 48) / 100,
                                     textScale * std::abs(R / 151) / 100);
    const auto ticksOf = [&](int t, float pixelsPerUnit) {
        return plotaxes::ValueTicks(ranges.scaleMin[t], ranges.scaleMax[t], ranges.scaleStep[t],
                                    plotaxes::DepthPlotDisplay(ChannelLabel(axis, t), feet), pixelsPerUnit,
                                    plotaxes::LabelDecimals::ByStoredStep);
    };
    std::vector<int> labelWidths(static_cast<size_t>(std::max(0, tracks)));
    int widest = 0;
    for (int t = 0; t < tracks; ++t) {
        labelWidths[t] = LabelWidth(texts.tick, ticksOf(t, 0.0f));
        widest = std::max(widest, labelWidths[t]);
    }
    const Margins margins = PlotMargins(texts, widest, R, B);
    const int columnWidth = margins.side;
    int plotLeft = area.left() + columnWidth;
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
    if (!m_printing && m_logs.Time().loaded && m_host->TimePlotSpan(timeLeft, timeRight)) {
        plotLeft = timeLeft;
        plotRight = timeRight;
        // The columns stay inside the pane right of the shared plot.
        if (tracks > 1)
            m_valueColumnWidth = std::clamp((R - plotRight) / (tracks - 1), 0, m_valueColumnWidth);
    }
    m_plotRect = QRect(QPoint(plotLeft, area.top() + margins.band), QPoint(plotRight, B - margins.band));
    if (!DrawFrame(painter, texts.tick)) {
        painter.restore();
        return;
    }

    const bool clock = units.AbsoluteTime();
    const CTime logStart(m_logs.LogStartTime());
    const int startSecond = logStart.GetHour() * 3600 + logStart.GetMinute() * 60 + logStart.GetSecond();
    const plotaxes::TimeTicks timeTicks =
        DrawTimeAxis(painter, texts, B, clock, startSecond, logStart, units.timeFactor);

    // Value scales: track 0 with the grid at the left, the others in their
    // columns at the right. A column too narrow for its labels beside its
    // title keeps the title alone (many tracks squeezed into the width).
    const int plotHeight = m_plotRect.bottom() - m_plotRect.top();
    for (int t = 0; t < PlotState::kMaxChannels; ++t)
        m_pixelsPerUnit[t] =
            t < tracks ? plotaxes::PixelsPer(plotHeight, ranges.scaleMin[t], ranges.scaleMax[t]) : 0.0f;
    const int thickness =
        texts.hasTitles ? static_cast<int>(std::ceil(QFontMetricsF(texts.title).height())) : 0;
    std::vector<bool> labelled(static_cast<size_t>(std::max(0, tracks)), true);
    for (int t = 1; t < tracks; ++t)
        labelled[t] = ScaleRoom(texts, labelWidths[t]) <= m_valueColumnWidth;
    for (int t = 0; t < tracks; ++t) {
        if (!labelled[t])
            continue;
        const int x = t == 0 ? plotLeft - texts.gap : plotRight + (t - 1) * m_valueColumnWidth + texts.gap;
        DrawValueScale(painter, ticksOf(t, m_pixelsPerUnit[t]), texts, x, t == 0, t == 0,
                       double(ranges.scaleStep[t]) * m_pixelsPerUnit[t]);
    }

    painter.setBackgroundMode(Qt::OpaqueMode);
    if (!clock)
        DrawTimeCaption(painter, texts, B, timeTicks.caption);

    if (texts.hasTitles) {
        const int middle = (area.top() + B) / 2;
        PlotTexts narrow = texts;
        narrow.title = texts.tick;
        const int narrowThickness = static_cast<int>(std::ceil(QFontMetricsF(narrow.title).height()));
        for (int t = 0; t < tracks; ++t) {
            painter.setPen(axis.hidden[t] ? plotpaint::HiddenColor()
                                          : plotpaint::ColorOf(axis.channelColor[t]));
            const QString title =
                Text(plotaxes::DepthPlotTitle(ChannelLabel(axis, t), feet, axis.hidden[t] != 0));
            if (t == 0) {
                const int labelsLeft = plotLeft - texts.gap - labelWidths[0];
                const int x = std::max(
                    area.left(), std::min(area.left() + columnWidth / 4, labelsLeft - texts.gap - thickness));
                DrawTitle(painter, texts, x, middle, title, 90);
                continue;
            }
            // In its column, right of the labels, half a gap inside the
            // column's edges; a column too narrow for the title's face
            // takes it in the tick labels' (never smaller).
            const int columnLeft = plotRight + (t - 1) * m_valueColumnWidth;
            const int columnRight = columnLeft + m_valueColumnWidth;
            if (thickness + texts.gap > m_valueColumnWidth &&
                narrowThickness + texts.gap <= m_valueColumnWidth) {
                const int labelsRight = labelled[t] ? columnLeft + texts.gap + labelWidths[t] : columnLeft;
                const int x =
                    std::min(columnRight - texts.gap / 2, labelsRight + texts.gap + narrowThickness);
                DrawTitle(painter, narrow, x, middle, title, 270);
                continue;
            }
            if (thickness + texts.gap > m_valueColumnWidth)
                continue;
            const int labelsRight = labelled[t] ? columnLeft + texts.gap + labelWidths[t] : columnLeft;
            const int x =
                std::min(columnRight - texts.gap / 2,
                         std::max(columnRight - m_valueColumnWidth / 4, labelsRight + texts.gap + thickness));
            DrawTitle(painter, texts, x, middle, title, 270);
        }
    }

    if (m_logs.Depth().record.loaded) {
        m_currentRecord = 0;
        DrawRecord(painter, m_plotRect, m_pixelsPerSecond, m_pixelsPerUnit, 0);
    }
    painter.restore();
}

void CVardexDepthView::DrawRecord(QPainter& painter, const QRect& plot, float pixelsPerSecond,
                                  const float* pixelsPerUnit, int record) {
    if (!m_host || record != 0)
        return;
    const DataFileRecord& data = m_logs.Depth().record;
    const int tracks = std::min(PlotChannels(), data.Channels());
    if (tracks <= 0)
        return;
    TraceDecimator decimator;
    decimator.Prepare(data.Plot(), &m_pyramid, CurveWindow(plot, pixelsPerSecond));

    std::vector<TracePrimitive> primitives;
    for (int t = 0; t < tracks; ++t)
        DrawCurve(painter, plot, decimator, t, pixelsPerUnit[t], JoinStyle::DepthPlot, CurvePens(t, plot),
                  primitives);
}

void CVardexDepthView::AddToPaintKey(plotpaint::CacheKey& key) const {
    // The tracks, the clock and where the time plot lies above.
    key.Add(m_logs.DepthAxis().channelCount);
    key.Add(m_logs.LogStartTime());
    int timeLeft = 0;
    int timeRight = 0;
    const bool shared = m_logs.Time().loaded && m_host->TimePlotSpan(timeLeft, timeRight);
    key.Add(shared);
    key.Add(timeLeft);
    key.Add(timeRight);
}
