/*
 * Draws the values around the cursor time as fixed-pitch text, the time block at the left and the
 * depth block beside it. The order within a paint matters: OnDraw clears the row flags and the
 * block width, SetFont fixes the character width both blocks are measured in, the time block
 * leaves its width in m_textWidth, and the depth block starts from that. Each block also keeps the
 * chosen row's time and values, with those of the row drawn before, and then posts a callback so
 * that its plot can mark them.
 */
#include "views/AsciiView.h"

#include "views/TextRows.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"
#include "views/ViewHost.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

CAsciiView::CAsciiView(LogDocument& logs, ViewState& view, QWidget* parent)
    : QWidget(parent), m_logs(logs), m_view(view) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Qt fills the pane white before each paint, which wipes the old rows; DrawLines fills only
    // the cells behind its own text.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CAsciiView::LogsChanged(LogChange what) {
    (void)what;
    update();
}

// The rows depend on the view state through the cursor time alone, so its other changes need no
// repaint.
void CAsciiView::ViewChanged(ViewChange what) {
    if (what.kind == ViewChange::Cursor)
        update();
}

// Either plot may be null; its block is then left out, since the draw methods return before
// choosing a row.
void CAsciiView::SetViews(CVardexView* timeView, CVardexDepthView* depthView) {
    m_timeView = timeView;
    m_depthView = depthView;
    if (timeView)
        timeView->m_textPane = this;
    if (depthView)
        depthView->m_textPane = this;
}

void CAsciiView::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    OnDraw(painter);
}

void CAsciiView::SetFont(QPainter& painter) {
    // One font serves both blocks, so the depth rows follow the time axis's text scale too.
    const int scale = m_host ? m_logs.TimeAxis().textScale : 100;
    m_charWidth = textrows::CharacterWidth(scale, width());
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferQuality);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    // The height is the character cell's, descent included, as the lines
    // stand 15 pixels apart: the face's size is brought down until its cell
    // fits.
    const int cell = textrows::FontHeight(scale);
    int pixels = cell;
    font.setPixelSize(pixels);
    if (const int height = QFontMetrics(font).height(); height > cell) {
        // The first guess shrinks in proportion: a cell of 12 with a face 14 high gives 12 * 12 /
        // 14 = 10. The loop below takes off single pixels if that is still too tall.
        pixels = std::max(1, cell * cell / height);
        font.setPixelSize(pixels);
        while (pixels > 1 && QFontMetrics(font).height() > cell)
            font.setPixelSize(--pixels);
    }
    // The face's own advance at this height sets the stretch; the spacing
    // takes up what rounding leaves, so every character is exactly as wide
    // as the layout counts it and the depth block starts where it should.
    const double natural = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    if (natural > 0.0) {
        // With a character width of 8 and a natural advance of 7.2 the stretch is 111 percent, and
        // letter spacing adds the small rest.
        const double stretch = std::round(100.0 * m_charWidth / natural);
        font.setStretch(static_cast<int>(std::clamp(stretch, 1.0, 4000.0)));
        const double stretched = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_charWidth - stretched);
    }
    painter.setFont(font);
}

void CAsciiView::OnDraw(QPainter& painter) {
    // Cleared first, so that without a time row the depth block starts at the left margin.
    m_textWidth = 0;
    m_timeRowShown = false;
    m_depthRowShown = false;
    if (!m_host)
        return;
    SetFont(painter);
    if (m_logs.Time().loaded) {
        if (m_timeView)
            m_timeView->m_showTextMarks = true;
        DrawTimeRows(painter);
    }
    if (m_logs.Depth().loaded) {
        if (m_depthView)
            m_depthView->m_showTextMarks = true;
        DrawDepthRows(painter);
    }
}

int CAsciiView::DrawLines(QPainter& painter, int x, const std::vector<std::string>& lines) {
    const QFontMetricsF metrics(painter.font());
    const int lineHeight = textrows::FontHeight(m_host ? m_logs.TimeAxis().textScale : 100);
    int y = textrows::kFirstLineY;
    for (size_t i = 0; i < lines.size(); ++i, y += textrows::kLineStep) {
        const bool cursor = i == static_cast<size_t>(textrows::kCursorLine);
        // Latin-1 makes one character of each byte, so the filled width agrees with the byte count
        // returned below.
        const QString text = QString::fromLatin1(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
        painter.fillRect(QRect(x, y, text.size() * m_charWidth, lineHeight), cursor ? Qt::blue : Qt::white);
        painter.setPen(cursor ? Qt::white : Qt::black);
        // drawText places the baseline, hence the ascent added to the top of the line.
        painter.drawText(QPointF(x, y + metrics.ascent()), text);
    }
    return lines.size() > static_cast<size_t>(textrows::kCursorLine)
               ? static_cast<int>(lines[textrows::kCursorLine].size())
               : 0;
}

void CAsciiView::DrawTimeRows(QPainter& painter) {
    if (!m_host || !m_timeView)
        return;
    const DataFileRecord& record = m_logs.Time().record;
    m_timeRecord = m_timeView->m_currentRecord;
    const int row = textrows::ChooseRow(record, m_view.CursorTime());
    if (row < 0)
        return;
    // The smallest count keeps the loop below inside both the record's columns and the value
    // arrays.
    const int channels =
        std::min({static_cast<int>(m_logs.Time().channelCount), record.Channels(), kMaxValues});
    // Reached only when a row was found, so a paint without one keeps both sets of values.
    // Repainting the same row makes the two sets equal.
    m_prevRowTime = m_rowTime;
    std::copy(std::begin(m_rowValues), std::end(m_rowValues), std::begin(m_prevRowValues));
    m_rowTime = record.TimeAt(row);
    for (int c = 0; c < kMaxValues; ++c)
        m_rowValues[c] = c < channels ? record.At(row, c + 1) : 0.0f;
    m_timeRowShown = true;
    if (m_postTimeMarks)
        m_postTimeMarks();

    const textrows::Block block{&record, &m_logs.TimeAxis(), channels, false};
    const auto lines = textrows::BlockLines(block, row, m_host->Units(), m_logs.LogStartTime(), height());
    m_textWidth = DrawLines(painter, textrows::kBlockLeft, lines) * m_charWidth;
}

void CAsciiView::DrawDepthRows(QPainter& painter) {
    if (!m_host || !m_depthView)
        return;
    // The depth block belongs to record 0 of the depth plot; on another record it is left out and
    // HasDepthRow stays false.
    if (m_depthView->m_currentRecord != 0)
        return;
    const DataFileRecord& record = m_logs.Depth().record;
    // Depth rows too are looked up by the cursor's time, not by a depth.
    const int row = textrows::ChooseRow(record, m_view.CursorTime());
    if (row < 0)
        return;
    const int channels = std::min({m_logs.DepthTrackCount(), record.Channels(), kMaxValues});
    m_prevDepthRowTime = m_depthRowTime;
    std::copy(std::begin(m_depthRowValues), std::end(m_depthRowValues), std::begin(m_prevDepthRowValues));
    m_depthRowTime = record.TimeAt(row);
    for (int c = 0; c < kMaxValues; ++c)
        m_depthRowValues[c] = c < channels ? record.At(row, c + 1) : 0.0f;
    m_depthRowShown = true;
    if (m_postDepthMarks)
        m_postDepthMarks();

    const textrows::Block block{&record, &m_logs.DepthAxis(), channels, true};
    const auto lines = textrows::BlockLines(block, row, m_host->Units(), m_logs.LogStartTime(), height());
    // A time cursor row of 60 characters at 8 pixels puts this block 480 pixels further right,
    // just where that row's fill ends.
    DrawLines(painter, m_textWidth + textrows::kBlockLeft, lines);
}
