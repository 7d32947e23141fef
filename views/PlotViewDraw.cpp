// The pieces both plot painters draw alike: margins, frame, time axis and
// its grid, value scales, caption and titles, the pens of the curves, the
// text pane's marks and the job header band. Each piece is drawn the same
// on the screen and on paper (units of 0.01 mm there).
#include "views/PlotView.h"

#include "datafiles/JobHeader.h"
#include "datafiles/TimeDataLoader.h"
#include "platform/CTime.h"
#include "views/AsciiView.h"
#include "views/TextRows.h"
#include "views/ViewHost.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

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

CPlotView::PlotTexts CPlotView::TextsFor(const QPainter& painter, int textScale, int width, int titleHeight,
                                         int titleWidth, int captionHeight, int captionWidth) const {
    const bool printing = m_printing != 0;
    const plotpaint::TickText tickText = plotpaint::TickTextFor(painter, printing, textScale, width);
    PlotTexts texts;
    texts.tick = tickText.font;
    texts.gap = tickText.gap;
    texts.hasTitles = titleWidth != 0;
    // A turned title keeps the face's own proportions at its height, so
    // that it reads alike on a page of either orientation.
    texts.title = printing && texts.hasTitles ? plotpaint::PlotFont(titleHeight, 0) : texts.tick;
    texts.hasCaption = captionWidth != 0;
    texts.caption =
        printing && texts.hasCaption ? plotpaint::PlotFont(captionHeight, captionWidth) : texts.tick;
    return texts;
}

int CPlotView::LabelWidth(const QFont& font, const std::vector<plotaxes::AxisTick>& ticks) {
    const QFontMetricsF metrics(font);
    double widest = 0.0;
    for (const plotaxes::AxisTick& tick : ticks)
        widest = std::max(widest, metrics.horizontalAdvance(Text(tick.label)));
    return static_cast<int>(std::ceil(widest));
}

int CPlotView::ScaleRoom(const PlotTexts& texts, int labelWidth) {
    const int title = texts.hasTitles ? static_cast<int>(std::ceil(QFontMetricsF(texts.title).height())) : 0;
    return 3 * texts.gap + title + labelWidth;
}

int CPlotView::TimeLabelDrop(const PlotTexts& texts) {
    return std::max(texts.gap, static_cast<int>(std::ceil(QFontMetricsF(texts.tick).descent())) + 1);
}

CPlotView::Margins CPlotView::PlotMargins(const PlotTexts& texts, int labelWidth, int width,
                                          int height) const {
    Margins margins{width / 100 * 6, height / 100 * 7};
    const QFontMetricsF tick(texts.tick);
    if (!m_printing) {
        const QFontMetrics metrics(texts.tick);
        margins.side = std::max(margins.side, plotpaint::ValueScaleRoom(metrics, texts.gap));
    }
    margins.side = std::max(margins.side, ScaleRoom(texts, labelWidth));
    // Under the plot: the time labels, then the caption or the dates.
    const double caption =
        std::max(tick.height(), texts.hasCaption ? QFontMetricsF(texts.caption).height() : 0.0);
    const int band = TimeLabelDrop(texts) + static_cast<int>(std::ceil(tick.height() + caption)) + texts.gap;
    margins.band = std::max(margins.band, band);
    return margins;
}

bool CPlotView::DrawFrame(QPainter& painter, const QFont& tickFont) {
    const int left = m_plotRect.left();
    const int top = m_plotRect.top();
    const int right = m_plotRect.right();
    painter.setPen(PlotFramePen());
    painter.setBrush(Qt::white);
    const QRect frame(left, top, right - left, m_plotRect.bottom() - top);
    painter.drawRect(frame);
    if (m_textBoxes)
        m_textBoxes->AddFrame(painter, frame);
    painter.setFont(tickFont);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setBackground(Qt::white);
    m_pixelsPerSecond = plotaxes::PixelsPer(right - left, m_view.WindowStart(), m_view.WindowEnd());
    return m_pixelsPerSecond != 0.0f;
}

plotaxes::TimeTicks CPlotView::DrawTimeAxis(QPainter& painter, const PlotTexts& texts, int bottom, bool clock,
                                            int startSecond, const CTime& start, float timeUnitFactor) {
    using plotpaint::TextRole;
    const int plotLeft = m_plotRect.left();
    const int plotTop = m_plotRect.top();
    const int plotBottom = m_plotRect.bottom();
    const int plotMiddle = (plotLeft + m_plotRect.right()) / 2;
    painter.setFont(texts.tick);
    plotaxes::TimeTicks timeTicks;
    if (clock) {
        timeTicks = plotaxes::ClockTimeTicks(m_view.WindowStart(), m_view.WindowEnd(), m_pixelsPerSecond,
                                             startSecond, start);
        if (!timeTicks.dayDate.empty())
            plotpaint::DrawText(painter, plotMiddle, bottom, Text(timeTicks.dayDate), HAlign::Center,
                                VAlign::Bottom, m_textBoxes, TextRole::Date);
    } else {
        timeTicks = plotaxes::ElapsedTimeTicks(m_view.WindowStart(), m_view.WindowEnd(), Ranges().timeStep,
                                               timeUnitFactor, m_pixelsPerSecond);
    }
    painter.setPen(plotprint::GridPen(m_printing != 0));
    for (const plotaxes::AxisTick& tick : timeTicks.ticks)
        if (tick.pixel != 0)
            painter.drawLine(plotLeft + tick.pixel, plotTop, plotLeft + tick.pixel, plotBottom);

    // Labels a space apart at the widest; where every tick falls on a
    // midnight the dates under them count as well.
    const QFontMetricsF metrics(texts.tick);
    double widest = LabelWidth(texts.tick, timeTicks.ticks);
    if (timeTicks.step >= 86400.0)
        for (const plotaxes::AxisTick& tick : timeTicks.ticks)
            widest = std::max(widest, metrics.horizontalAdvance(Text(tick.date)));
    const double room = widest + std::max<double>(texts.gap, metrics.horizontalAdvance(QLatin1Char('0')));
    const int every = plotaxes::LabelEvery(timeTicks.step * m_pixelsPerSecond, room);
    const int labelTop = plotBottom + TimeLabelDrop(texts);
    painter.setPen(Qt::black);
    for (const plotaxes::AxisTick& tick : timeTicks.ticks) {
        const int x = plotLeft + tick.pixel;
        if (plotaxes::Labelled(tick, every))
            plotpaint::DrawText(painter, x, labelTop, Text(tick.label), HAlign::Center, VAlign::Top,
                                m_textBoxes, TextRole::TimeLabel);
        // A midnight under a shorter step is a day from the next: its date
        // always has room.
        if (!tick.date.empty() && (timeTicks.step < 86400.0 || plotaxes::Labelled(tick, every)))
            plotpaint::DrawText(painter, x, bottom, Text(tick.date), HAlign::Center, VAlign::Bottom,
                                m_textBoxes, TextRole::Date);
    }
    return timeTicks;
}

void CPlotView::DrawValueScale(QPainter& painter, const std::vector<plotaxes::AxisTick>& ticks,
                               const PlotTexts& texts, int x, bool leftSide, bool grid, double stepPixels) {
    const bool printing = m_printing != 0;
    const QPen gridPen = plotprint::GridPen(printing);
    painter.setFont(texts.tick);
    // Labels a gap apart one above the other, on every n-th tick.
    const int every = plotaxes::LabelEvery(stepPixels, QFontMetricsF(texts.tick).height() + texts.gap);
    for (const plotaxes::AxisTick& tick : ticks) {
        const int y = m_plotRect.bottom() - tick.pixel;
        if (grid && tick.pixel != 0) {
            painter.setPen(gridPen);
            painter.drawLine(m_plotRect.left(), y, m_plotRect.right(), y);
        }
        if (!plotaxes::Labelled(tick, every))
            continue;
        painter.setPen(Qt::black);
        plotpaint::DrawText(painter, x, y, Text(tick.label), leftSide ? HAlign::Right : HAlign::Left,
                            VAlign::Baseline, m_textBoxes, plotpaint::TextRole::ValueLabel);
    }
}

void CPlotView::DrawTimeCaption(QPainter& painter, const PlotTexts& texts, int bottom,
                                const std::string& caption) {
    if (!texts.hasCaption)
        return;
    painter.setFont(texts.caption);
    plotpaint::DrawText(painter, (m_plotRect.left() + m_plotRect.right()) / 2, bottom, Text(caption),
                        HAlign::Center, VAlign::Bottom, m_textBoxes, plotpaint::TextRole::Caption);
}

void CPlotView::DrawTitle(QPainter& painter, const PlotTexts& texts, int x, int middle, const QString& title,
                          int degrees) {
    painter.setFont(texts.title);
    plotpaint::DrawTurnedText(painter, x, middle, title, degrees, m_textBoxes, plotpaint::TextRole::Title);
}

TraceWindow CPlotView::CurveWindow(const QRect& plot, float pixelsPerSecond) const {
    TraceWindow window;
    window.windowStart = m_view.WindowStart();
    window.windowEnd = m_view.WindowEnd();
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
    decimator.Decimate({channel + 1, Ranges().scaleMin[channel], pixelsPerUnit}, style, m_showSamplePoints,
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
    const PlotRanges& ranges = Ranges();
    const int channels = std::min(PlotChannels(), static_cast<int>(CAsciiView::kMaxValues));
    for (int c = 0; c < channels; ++c) {
        if (axis.hidden[c])
            continue;
        textrows::DrawMark(painter,
                           textrows::MarkRect(m_plotRect, m_view.WindowStart(), m_pixelsPerSecond, time,
                                              values[c], ranges.scaleMin[c], m_pixelsPerUnit[c]));
    }
}

namespace {

// The screen's header rows: a thirtieth of the area apart, or a line and a
// quarter of the font where that is more.
int ScreenHeaderLineStep(const QFont& font, int H) {
    const double line = QFontMetricsF(font).height();
    return std::max(H / 30, static_cast<int>(std::ceil(line * 1.25)));
}

} // namespace

panelayout::HeaderBand CPlotView::HeaderBandHeight(const QPainter& painter, int top, int H,
                                                   int plotMargins) const {
    const int fifth = (H - top) / 5;
    if (m_printing)
        return {fifth, panelayout::kHeaderRows};
    // The band's frame runs from H / 100 x 3 below its top edge to as far
    // below its lower edge; the first row stands H / 20 below the top
    // edge, the others a line step apart, and a quarter line of the frame
    // is left under the last.
    const QFont font = plotpaint::ScreenTextFont(painter, Axis().textScale);
    const double line = QFontMetricsF(font).height();
    const int step = ScreenHeaderLineStep(font, H);
    const auto rowsHeight = [&](int rows) {
        return H / 20 - H / 100 * 3 + (rows - 1) * step + static_cast<int>(std::ceil(line * 1.25)) + 1;
    };
    return panelayout::ScreenHeaderBand(H - top, plotMargins,
                                        std::max(fifth, rowsHeight(panelayout::kHeaderRows)), rowsHeight);
}

std::array<std::string, 2> CPlotView::SurveyLogDates() const {
    const LogDocument::TimeLog& time = m_logs.Time();
    if (!time.loaded || !time.fromSurvey)
        return {};
    const CTime start(m_logs.LogStartTime());
    return {LogDateText(start), LogDateText(start.PlusRounded(time.fullEnd))};
}

void CPlotView::DrawPrintHeader(QPainter& painter, int left, int top, int right, int W, int H, int rows) {
    if (!m_host)
        return;
    using plotpaint::TextRole;
    const bool printing = m_printing != 0;
    const JobHeader& header = m_host->Header();
    const int band = m_headerBandHeight;
    const int e = W / 100 * 2;
    const int d = H / 100 * 3;
    painter.save();
    painter.setPen(PlotFramePen());
    painter.setBrush(Qt::white);
    const QRect frame(QPoint(left + e, top + d - band), QPoint(right - e, top + d));
    painter.drawRect(frame);
    if (m_textBoxes)
        m_textBoxes->AddFrame(painter, frame);

    // The rows keep a quarter of a line between them. On paper a face too
    // tall for the line step is made smaller, its characters keeping their
    // width; the screen writes them at the plot text size, in a band made
    // tall enough for them.
    const int fontWidth = std::abs(W / 150);
    int lineStep = H / 45;
    QFont font;
    if (printing) {
        int fontHeight = std::abs(H / 50);
        font = plotpaint::PlotFont(fontHeight, fontWidth);
        while (fontHeight > 1 && QFontMetricsF(font).height() * 5 > std::abs(lineStep) * 4) {
            fontHeight = std::max(1, std::min(fontHeight - 1, static_cast<int>(fontHeight * 0.95)));
            font = plotpaint::PlotFont(fontHeight, fontWidth);
        }
    } else {
        font = plotpaint::ScreenTextFont(painter, Axis().textScale);
        lineStep = ScreenHeaderLineStep(font, H);
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetricsF metrics(font);
    const int y0 = top + H / 20 - band;
    const int leftColumn = left + 2 * e;
    const int rightEnd = right - e;
    const int columns = panelayout::HeaderColumns(rows);
    const std::vector<panelayout::HeaderSlot> placed = panelayout::HeaderSlots(rows);
    // Each entry's caption and text, in the order of the entries.
    struct EntryText {
        const char* caption;
        const std::string JobHeader::*value;
    };
    static constexpr EntryText kEntryTexts[] = {
        {"Client: ", &JobHeader::m_client},
        {"Field: ", &JobHeader::m_field},
        {"Well Name: ", &JobHeader::m_well},
        {"Job Description: ", &JobHeader::m_jobDescription},
        {"Starting Date: ", &JobHeader::m_startDateText},
        {"Test Operator: ", &JobHeader::m_testOperator},
        {"Comments: ", &JobHeader::m_comments},
        {"", &JobHeader::m_comments2},
        {"Ending Date: ", &JobHeader::m_endDateText},
    };
    static_assert(std::size(kEntryTexts) == size_t(panelayout::HeaderEntry::EndingDate) + 1);
    const auto caption = [](panelayout::HeaderEntry entry) { return kEntryTexts[size_t(entry)].caption; };
    // The dates are the loaded log's: a survey's log is not the job the
    // header was read with.
    const std::array<std::string, 2> surveyDates = SurveyLogDates();
    const auto value = [&](panelayout::HeaderEntry entry) -> const std::string& {
        if (!surveyDates[0].empty() && entry == panelayout::HeaderEntry::StartingDate)
            return surveyDates[0];
        if (!surveyDates[0].empty() && entry == panelayout::HeaderEntry::EndingDate)
            return surveyDates[1];
        return header.*kEntryTexts[size_t(entry)].value;
    };
    const auto width = [&metrics](const QString& text) {
        return static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
    };
    const auto captionsWidth = [&](int column) {
        int widest = 0;
        for (const panelayout::HeaderSlot& slot : placed)
            if (slot.column == column)
                widest = std::max(widest, width(QString::fromLatin1(caption(slot.entry))));
        return widest;
    };
    const int space = width(QString(QLatin1Char(' ')));
    // The standard band's second column stands 80 characters in (60 on
    // paper). A band of fewer rows shares its width among more columns,
    // the dates whole before the descriptive fields.
    std::vector<int> columnLefts{leftColumn};
    if (rows < panelayout::kHeaderRows) {
        std::vector<panelayout::HeaderColumnNeed> needs(static_cast<size_t>(columns));
        for (const panelayout::HeaderSlot& slot : placed) {
            panelayout::HeaderColumnNeed& need = needs[size_t(slot.column)];
            const int whole = captionsWidth(slot.column) + width(Text(value(slot.entry))) + space;
            need.whole = std::max(need.whole, whole);
            if (slot.entry == panelayout::HeaderEntry::StartingDate ||
                slot.entry == panelayout::HeaderEntry::EndingDate)
                need.dates = std::max(need.dates, whole);
        }
        for (const int columnWidth : panelayout::HeaderColumnWidths(needs, rightEnd - leftColumn))
            columnLefts.push_back(columnLefts.back() + columnWidth);
    }
    const auto columnX = [&](int column) {
        if (rows >= panelayout::kHeaderRows)
            return column == 0 ? leftColumn : left + (printing ? 60 : 80) * fontWidth + 2 * e;
        return columnLefts[size_t(column)];
    };
    // Values 18 characters after their captions, or after the longest
    // caption of the column where that is wider (in a band of more columns
    // right after it); a value longer than its room ends in an ellipsis
    // rather than running into the next column. A column too narrow for
    // its captions and a useful part of its values shows the values alone.
    const auto valueOffset = [&](int column, int end) {
        const int captions = captionsWidth(column);
        if (rows >= panelayout::kHeaderRows)
            return std::max(18 * fontWidth, captions);
        return 3 * captions <= 2 * (end - columnX(column)) ? captions : 0;
    };
    for (const panelayout::HeaderSlot& slot : placed) {
        const int x = columnX(slot.column);
        const int end = slot.column + 1 < columns ? columnX(slot.column + 1) : rightEnd;
        const int offset = valueOffset(slot.column, end);
        const int valueX = x + offset;
        const int y = y0 + slot.row * lineStep;
        const char* const text = caption(slot.entry);
        if (*text != '\0' && offset > 0)
            plotpaint::DrawText(painter, x, y, QString::fromLatin1(text), HAlign::Left, VAlign::Top,
                                m_textBoxes, TextRole::Header);
        const QString shown =
            metrics.elidedText(Text(value(slot.entry)), Qt::ElideRight, std::max(0, end - valueX - space));
        if (!shown.isEmpty())
            plotpaint::DrawText(painter, valueX, y, shown, HAlign::Left, VAlign::Top, m_textBoxes,
                                TextRole::Header);
    }
    painter.restore();
}
