// The depth plot's painter: its tracks against the time plot's time axis,
// track 0 on the left scale and one value column a further track, on the
// screen (from a cached image) and on paper.
#include "views/VardexDepthView.h"

#include "views/PlotAxes.h"
#include "views/TraceDecimator.h"
#include "views/ViewHost.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

using plotpaint::HAlign;
using plotpaint::Text;
using plotpaint::VAlign;

namespace {

constexpr int32_t kFeetBit = 0x800;
// However many tracks a file brings, the plot keeps this share of the width.
constexpr int kMinPlotPercent = 40;

} // namespace

void CVardexDepthView::DrawPlot(QPainter& painter, const QRect& area) {
    if (!m_host)
        return;
    painter.save();
    const PlotState& axis = m_host->DepthAxis();
    const ViewUnits units = m_host->Units();
    const bool feet = (units.unitsMask & kFeetBit) != 0;
    const int tracks = PlotChannels();

    const int R = area.right();
    const int B = area.bottom();
    const int textScale = axis.textScale;
    // The screen widens the margins to hold its texts.
    const plotpaint::TickText tickText = plotpaint::TickTextFor(painter, m_printing != 0, textScale, R);
    const QFont tickFont = tickText.font;
    const int gap = tickText.gap;
    const Margins margins = PlotMargins(painter, tickFont, gap, R, B);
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
    if (!m_printing && m_host->TimeDataLoaded() && m_host->TimePlotSpan(timeLeft, timeRight)) {
        plotLeft = timeLeft;
        plotRight = timeRight;
    }
    m_plotRect = QRect(QPoint(plotLeft, area.top() + margins.band), QPoint(plotRight, B - margins.band));
    if (!DrawFrame(painter, tickFont)) {
        painter.restore();
        return;
    }

    const bool clock = (units.unitsMask & kClockTimeBit) != 0;
    const CTime logStart(m_host->LogStartTime());
    const int startSecond = logStart.GetHour() * 3600 + logStart.GetMinute() * 60 + logStart.GetSecond();
    const plotaxes::TimeTicks timeTicks =
        DrawTimeAxis(painter, gap, B, clock, startSecond, logStart, units.timeUnitFactor);

    // Value scales: track 0 with the grid at the left, the others in their
    // columns at the right.
    const int plotHeight = m_plotRect.bottom() - m_plotRect.top();
    for (int t = 0; t < PlotState::kMaxChannels; ++t)
        m_pixelsPerUnit[t] =
            t < tracks ? plotaxes::PixelsPer(plotHeight, axis.scaleMin[t], axis.scaleMax[t]) : 0.0f;
    for (int t = 0; t < tracks; ++t) {
        const int x = t == 0 ? plotLeft - gap : plotRight + (t - 1) * m_valueColumnWidth + gap;
        DrawValueScale(painter,
                       plotaxes::ValueTicks(axis.scaleMin[t], axis.scaleMax[t], axis.scaleStep[t],
                                            plotaxes::DepthPlotDisplay(ChannelLabel(axis, t), feet),
                                            m_pixelsPerUnit[t], plotaxes::LabelDecimals::ByStoredStep),
                       tickFont, x, t == 0, t == 0);
    }

    painter.setBackgroundMode(Qt::OpaqueMode);
    if (!clock)
        DrawTimeCaption(painter, tickFont, textScale * std::abs(R / 151) / 100,
                        textScale * std::abs(B / 48) / 100, B, timeTicks.caption);

    if (SetTitleFont(painter, tickFont, textScale, R, B) != 0) {
        const int middle = (area.top() + B) / 2;
        for (int t = 0; t < tracks; ++t) {
            painter.setPen(axis.hidden[t] ? plotpaint::HiddenColor()
                                          : plotpaint::ColorOf(axis.channelColor[t]));
            const QString title =
                Text(plotaxes::DepthPlotTitle(ChannelLabel(axis, t), feet, axis.hidden[t] != 0));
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
    const int tracks = std::min(PlotChannels(), data.Channels());
    if (tracks <= 0)
        return;
    TraceDecimator decimator;
    decimator.Prepare(data.Plot(), record == 0 ? &m_pyramid : nullptr, CurveWindow(plot, pixelsPerSecond));

    std::vector<TracePrimitive> primitives;
    for (int t = 0; t < tracks; ++t)
        DrawCurve(painter, plot, decimator, t, pixelsPerUnit[t], JoinStyle::DepthPlot, CurvePens(t, plot),
                  primitives);
}

void CVardexDepthView::AddToPaintKey(plotpaint::CacheKey& key) const {
    // The tracks, the clock and where the time plot lies above.
    key.Add(m_host->DepthAxis().channelCount);
    key.Add(m_host->LogStartTime());
    int timeLeft = 0;
    int timeRight = 0;
    const bool shared = m_host->TimeDataLoaded() && m_host->TimePlotSpan(timeLeft, timeRight);
    key.Add(shared);
    key.Add(timeLeft);
    key.Add(timeRight);
}
