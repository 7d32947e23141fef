// What the time plot and the depth plot do alike: the cached image and the
// overlay that follows the mouse, printing, the mouse and the wheel on the
// pane's own axis, and the two dialogs of its axes.
#include "views/PlotView.h"

#include "datafiles/DataFileQueries.h"
#include "views/AsciiView.h"
#include "views/PlotInteraction.h"
#include "views/ViewHost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPrinter>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>

namespace pi = plotinteraction;

CPlotView::CPlotView(LogDocument& logs, ViewState& view, QWidget* parent, Pane pane)
    : QWidget(parent), m_logs(logs), m_view(view), m_pane(pane) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    // Strong focus lets the pane take the keyboard by click or Tab, which keyPressEvent relies on.
    setFocusPolicy(Qt::StrongFocus);
    // The cursor line follows the mouse without a button held.
    setMouseTracking(true);
}

// A change of units or synchronisation drops the cached image outright. For other kinds the pane's
// FollowLogs decides, and PaintKey catches whatever it covers at the next paint.
void CPlotView::LogsChanged(LogChange what) {
    if (what.kind == LogChange::Units || what.kind == LogChange::Synchronisation)
        DataChanged();
    FollowLogs(what);
    update();
}

void CPlotView::ViewChanged(ViewChange what) {
    (void)what;
    // The cache is left alone here: the shown window and ranges are part of PaintKey, so the next
    // paint renders again only if they differ.
    update();
}

void CPlotView::OnRButtonDblClk() {
    if (!m_host || !m_view.Zoomed() || !PlotRecord().loaded || !TakesPointer())
        return;
    m_view.ShowFullView();
}

const PlotState& CPlotView::Axis() const {
    return m_pane == Pane::Time ? m_logs.TimeAxis() : m_logs.DepthAxis();
}

// The edit stays open until this function returns, so change has to do all its work inside the
// call and not keep the reference.
void CPlotView::ChangeAxis(const std::function<void(PlotState&)>& change) {
    LogDocument::Edit edit(m_logs, LogChange::Plot);
    change(edit.Axis(m_pane == Pane::Time));
}

void CPlotView::DataChanged() {
    // The generation is part of PaintKey, so an image made from the old data can't match even when
    // every other input is equal.
    ++m_dataGeneration;
    m_cacheValid = false;
}

// --- Painting and printing ---

void CPlotView::OnDraw(QPainter& painter, const QRect& area) {
    // An unplotted pane draws nothing, which leaves the white fill from paintEvent.
    if (!m_plotted)
        return;
    DrawPlot(painter, area);
    m_marksFresh = true;
}

// Whatever the plot's drawing reads has to be added here, or the pane keeps showing a stale image.
// The zoom box, cursor line and text marks are left out because paintEvent draws them over the
// image.
plotpaint::CacheKey CPlotView::PaintKey() const {
    plotpaint::CacheKey key;
    key.Add(width());
    key.Add(height());
    key.Add(devicePixelRatioF());
    key.Add(m_plotted);
    key.Add(m_dataGeneration);
    key.Add(m_showSamplePoints);
    // The units come from the host, so without one the key ends here. It is then shorter than a
    // full key and can't equal one.
    if (!m_host)
        return key;
    const PlotState& axis = Axis();
    const PlotRanges& ranges = Ranges();
    key.Add(m_view.WindowStart());
    key.Add(m_view.WindowEnd());
    key.Add(ranges.timeStep);
    key.Add(ranges.scaleMin);
    key.Add(ranges.scaleMax);
    key.Add(ranges.scaleStep);
    key.Add(axis.textScale);
    // Each label is stored with its length first, so "ab" and "c" don't give the same bytes as "a"
    // and "bc".
    for (const std::string& label : axis.channelLabels)
        key.Add(label);
    key.Add(axis.penWidth);
    key.Add(axis.channelColor);
    key.Add(axis.hidden);
    const DisplayUnits& units = m_host->Units();
    key.Add(units.mask);
    key.Add(units.timeFactor);
    const DataFileRecord& record = PlotRecord();
    // This is the address of the values, not the values themselves. Data rewritten in place leaves
    // it unchanged and needs DataChanged to be seen.
    key.Add(record.matrix.data());
    key.Add(record.rowCount);
    key.Add(record.timeOffset);
    AddToPaintKey(key);
    return key;
}

void CPlotView::paintEvent(QPaintEvent* event) {
    (void)event;
    const plotpaint::CacheKey key = PaintKey();
    if (!m_cacheValid || !(key == m_cacheKey)) {
        const qreal ratio = devicePixelRatioF();
        // The image is sized in device pixels: a 400 by 300 pane at ratio 2 gets 800 by 600.
        // Setting the ratio before the painter begins lets the plot still be drawn in widget
        // coordinates.
        m_cache = QImage(size() * ratio, QImage::Format_RGB32);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::white);
        QPainter cachePainter(&m_cache);
        // Made from two points, the area has right() equal to width() and bottom() equal to
        // height(), while the widget's own rect() would end one pixel earlier.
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
        // The box may have been dragged in any direction, so it is normalised when drawn.
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_boxRect.normalized());
    }
    // m_plotRect's bottom is the layout's edge, so the line's length is bottom minus top rather
    // than height(), which would be one pixel longer.
    if (m_cursorMode)
        painter.fillRect(QRect(m_cursorX, m_plotRect.top(), 1, m_plotRect.bottom() - m_plotRect.top()),
                         Qt::black);
    DrawTextMarks(painter);
    DrawOverlay(painter);
}

void CPlotView::OnShowSamplePoints() {
    // The flag is in PaintKey, so an update is enough to have the plot rendered anew.
    m_showSamplePoints = !m_showSamplePoints;
    update();
}

plotprint::PaintPage CPlotView::PagePainter() {
    // The painter's kept members describe the page until the next screen
    // paint, which the callers ask for.
    return [this](QPainter& painter, const QRect& area) {
        // The flag tells the drawing code that area is a page in 0.01 mm. It covers just this
        // call, as the next screen paint goes through the same OnDraw. The callback holds this
        // pane's pointer, so it mustn't outlive the pane.
        m_printing = 1;
        OnDraw(painter, area);
        m_printing = 0;
    };
}

bool CPlotView::PrintPlot(QPrinter& printer) {
    const bool printed = plotprint::PrintPage(printer, PagePainter());
    // PaintKey doesn't notice that the page was drawn. Without this the old image would be reused
    // and m_plotRect would keep the page's coordinates, against which the mouse code would then
    // work out times.
    m_cacheValid = false;
    update();
    return printed;
}

bool CPlotView::OnFilePrint(QPrinter& printer, QWidget* parent) {
    const bool printed = plotprint::RunPrintDialog(printer, parent, PagePainter());
    // This runs after a cancelled dialog too, where it costs one extra render.
    m_cacheValid = false;
    update();
    return printed;
}

void CPlotView::OnFilePrintPreview(QPrinter& printer, QWidget* parent,
                                   const std::function<QString()>& readTitle,
                                   const std::function<void(const QString&)>& writeTitle) {
    plotprint::RunPrintPreview(printer, parent, PagePainter(), readTitle, writeTitle);
    m_cacheValid = false;
    update();
}

// --- Mouse, wheel and keys ---

void CPlotView::SetTextCursor(double time, int source) {
    m_view.SetCursor(time, source);
}

// In cursor mode a click gives a time and doesn't start a box. While points are being collected
// the click belongs to the collection, even when no pick handler is set; otherwise it goes to the
// time selector, if one is armed.
void CPlotView::PickOrStartBox(const QPoint& point) {
    if (m_cursorMode) {
        const float time = pi::TimeAtX(m_view.Window(), m_plotRect, point.x());
        if (m_picking.Collecting()) {
            if (m_picking.pick)
                m_picking.pick(time, m_pane == Pane::Depth);
        } else if (m_picking.showSelectorValue) {
            m_picking.showSelectorValue(time);
        }
        return;
    }
    if (m_zoomBoxStartEnabled) {
        m_boxAnchor = point;
        // A rectangle from a point to itself is one pixel in size, not null, so paintEvent shows
        // the box from the press on.
        m_boxRect = QRect(point, point);
        m_draggingBox = true;
        update();
    }
}

// The copies protect the view state: a move that returns false may have altered them already, and
// they are simply discarded. On success ranges and window go out in one Show call, so observers
// don't see one without the other.
bool CPlotView::MoveWindow(const std::function<bool(PlotRanges&, TimeWindow&)>& move, Steps steps) {
    if (!m_host)
        return false;
    PlotRanges moved = Ranges();
    TimeWindow window = m_view.Window();
    if (!move(moved, window))
        return false;
    m_view.Show(PlotOf(), moved, window, steps);
    return true;
}

// The marks are drawn over the cached image, so following the text cursor costs a repaint but no
// render.
void CPlotView::OnTextCursorMarks() {
    if (!m_showTextMarks)
        return;
    if (m_picking.textCursorTime)
        m_picking.textCursorTime(static_cast<float>(m_view.CursorTime()));
    update();
}

void CPlotView::StartPan(const QPoint& point) {
    m_panning = true;
    m_panLast = point;
}

// One move can serve several gestures, tested in order: panning first, then the cursor line, then
// the zoom box. The cursor line shuts out the box.
void CPlotView::OnMouseMove(Qt::MouseButtons buttons, const QPoint& point) {
    if (!m_host || !TakesPointer())
        return;
    if (m_panning) {
        // The release may not have reached this pane, so a move without the right button held also
        // ends the pan.
        if (!(buttons & Qt::RightButton)) {
            m_panning = false;
        } else {
            MoveWindow(
                [&](PlotRanges& ranges, TimeWindow& window) {
                    // The shift is measured from the previous move, not from the press: from x =
                    // 100 to 104 it is 4. m_panLast therefore has to advance after every step, or
                    // earlier distances would be added again.
                    pi::Pan(ranges, window, PlotChannels(), m_plotRect, point.x() - m_panLast.x(),
                            point.y() - m_panLast.y());
                    return true;
                },
                Steps::None);
            m_panLast = point;
        }
        // This holds also for the move that has just ended the pan; with the flag clear, such a
        // move goes on to the cursor line or the box.
        if (m_panEndsMove)
            return;
    }
    if (m_cursorMode) {
        MoveCursorLine(point.x());
        if (m_picking.Collecting() && m_picking.cursorMove)
            m_picking.cursorMove(pi::TimeAtX(m_view.Window(), m_plotRect, point.x()));
        return;
    }
    if (m_draggingBox) {
        // A missed release finishes the box here as it stood at the previous move; the present
        // point isn't added.
        if (!(buttons & Qt::LeftButton)) {
            OnLButtonUp();
            return;
        }
        m_boxRect = pi::BoxBetween(m_boxAnchor, point);
        update();
    }
}

void CPlotView::OnLButtonUp() {
    if (m_cursorMode || !m_draggingBox)
        return;
    m_draggingBox = false;
    const QRect box = m_boxRect;
    // The box is cleared first, so one that is too small, or that may not be applied, just
    // disappears.
    m_boxRect = QRect();
    if (pi::IsZoomBox(box) && m_zoomBoxApplyEnabled) {
        // ApplyZoomBox reads the box from m_boxRect rather than taking it as an argument, so it is
        // put back for the length of the call.
        m_boxRect = box;
        ApplyZoomBox();
        m_boxRect = QRect();
    }
    update();
}

void CPlotView::ApplyZoomBox() {
    if (!m_host)
        return;
    MoveWindow(
        [&](PlotRanges& ranges, TimeWindow& window) {
            return pi::ApplyZoomBox(ranges, window, PlotChannels(), m_plotRect, m_boxRect);
        },
        Steps::Both);
}

void CPlotView::OnMouseWheel(Qt::KeyboardModifiers modifiers, int notches, const QPoint& point) {
    const DataFileRecord& record = PlotRecord();
    // The host and the loaded record are checked before the record's times and extremes are used;
    // zero notches change nothing.
    if (!m_host || !record.loaded || notches == 0)
        return;
    // The comparisons are strict, so a pointer exactly on the frame doesn't work the wheel.
    if (!(point.x() > m_plotRect.left() && point.x() < m_plotRect.right() && point.y() > m_plotRect.top() &&
          point.y() < m_plotRect.bottom()))
        return;
    // The record's own times are moved by its offset to match the shown window: a first time of 10
    // with an offset of 5 counts as 15.
    const float first = record.firstTime + record.timeOffset;
    const float last = record.lastTime + record.timeOffset;
    // Ctrl is tested first and wins when Shift is held too. It shifts the time window and leaves
    // the value ranges alone.
    if (modifiers & Qt::ControlModifier) {
        MoveWindow(
            [&](PlotRanges&, TimeWindow& window) {
                pi::ShiftTime(window, notches, first, last);
                return true;
            },
            Steps::None);
    } else if (modifiers & Qt::ShiftModifier) {
        MoveWindow(
            [&](PlotRanges& ranges, TimeWindow& window) {
                // The time under the pointer is taken from the window before it is zoomed, which
                // makes it the zoom's reference. Here the pane chooses which tick steps follow.
                pi::Zoom(ranges, window, PlotChannels(), m_plotRect, notches,
                         pi::TimeAtX(window, m_plotRect, point.x()), point.y(), first, last,
                         record.dataMin.data(), record.dataMax.data());
                return true;
            },
            WheelZoomSteps());
    } else {
        // Without a modifier the wheel shifts the channels' value ranges and leaves the time
        // window alone.
        MoveWindow(
            [&](PlotRanges& ranges, TimeWindow&) {
                pi::ShiftChannels(ranges, PlotChannels(), notches, record.dataMin.data(),
                                  record.dataMax.data());
                return true;
            },
            Steps::None);
    }
}

void CPlotView::OnCursorStart() {
    if (!PlotRecord().loaded)
        return;
    m_cursorMode = true;
    // The line starts halfway across the plot as last painted: with edges at 50 and 451 it stands
    // at 250.
    m_cursorX = m_plotRect.left() + (m_plotRect.right() - m_plotRect.left()) / 2;
    update();
}

void CPlotView::OnCursorStop() {
    m_cursorMode = false;
    update();
}

void CPlotView::MoveCursorLine(int x) {
    m_cursorX = x;
    update();
}

void CPlotView::OpenChannelProperties(int channel) {
    if (!m_host || channel < 0 || channel >= PlotState::kMaxChannels)
        return;
    // The dialog works on copies: on OK the plot's settings go to the
    // document and what it shows to the view state, each telling its own
    // observers once.
    PlotState settings = Axis();
    PlotRanges ranges = Ranges();
    CChannelPropierties dialog;
    dialog.m_channel = static_cast<uint8_t>(channel);
    // The dialog points at these two local copies. They are declared before it and so outlive it.
    dialog.m_plotState = &settings;
    dialog.m_ranges = &ranges;
    dialog.m_shownWindow = m_view.Window();
    dialog.m_hide = settings.hidden[channel];
    dialog.m_host = m_host;
    dialog.m_columnRange = [this](float from, float to, int column, float* minOut, float* maxOut) {
        ::ColumnRangeInWindow(PlotRecord(), from, to, column, minOut, maxOut);
    };
    SetUpChannelDialog(dialog, channel, m_host->Units());
    const int result = m_runChannelProperties ? m_runChannelProperties(dialog) : dialog.DoModal(this);
    // Any other result leaves the document and the view state untouched, as the edits were made on
    // the copies.
    if (result != CChannelPropierties::IdOk)
        return;
    // The dialog keeps the hide choice in a member of its own, so it is written into the copy
    // before the comparison below.
    settings.hidden[channel] = dialog.m_hide ? 1 : 0;
    const PlotState& before = Axis();
    const auto same = [](const auto& a, const auto& b) {
        return std::equal(std::begin(a), std::end(a), std::begin(b));
    };
    // A difference in one of these five arrays opens an edit; an OK that leaves them all equal
    // sends no plot change to the document's observers. The comparison has to come before
    // ChangeAxis, since before refers to the live settings.
    if (!same(before.hidden, settings.hidden) || !same(before.channelColor, settings.channelColor) ||
        !same(before.penWidth, settings.penWidth) || !same(before.inTempGroup, settings.inTempGroup) ||
        !same(before.inCclGroup, settings.inCclGroup))
        ChangeAxis([&settings](PlotState& axis) { axis = settings; });
    // The ranges go to the view state after every OK, along with whether the dialog marked them as
    // changed.
    m_view.SetChannelRanges(PlotOf(), ranges, dialog.m_changed != 0);
}

void CPlotView::OpenTimeAxis() {
    if (!m_host)
        return;
    CTimeAxisProp dialog;
    const TimeWindow full = m_view.FullWindow();
    dialog.m_dataStart = full.start;
    dialog.m_dataEnd = full.end;
    dialog.m_shownWindow = m_view.Window();
    const DisplayUnits& units = m_host->Units();
    dialog.m_timeUnitFactor = units.timeFactor;
    // The dialog is given the view state itself, so there is nothing to copy back and its result
    // isn't needed here.
    dialog.m_view = &m_view;
    SetUpTimeAxisDialog(dialog, units);
    const int result = m_runTimeAxis ? m_runTimeAxis(dialog) : dialog.DoModal(this);
    (void)result;
}

void CPlotView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->modifiers(), event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
}

void CPlotView::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->buttons(), event->position().toPoint());
}

void CPlotView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    else if (event->button() == Qt::RightButton)
        OnRButtonUp();
}

void CPlotView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press of a double-click does not run the press handler again.
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->modifiers(), event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDblClk();
}

void CPlotView::wheelEvent(QWheelEvent* event) {
    // Qt reports the turn in eighths of a degree, usually 120 to a notch, and fine wheels and
    // touchpads send smaller amounts. m_wheel is kept between events and gives the whole number
    // OnMouseWheel works with.
    const int notches = m_wheel.Add(event->angleDelta().y());
    OnMouseWheel(event->modifiers(), notches, event->position().toPoint());
    // The event is accepted even when nothing moved, so it doesn't go on to a parent widget.
    event->accept();
}

void CPlotView::keyPressEvent(QKeyEvent* event) {
    // A key the plot doesn't use goes to the base class, which lets it travel on to the parent.
    if (!OnKeyDown(event->key()))
        QWidget::keyPressEvent(event);
}
