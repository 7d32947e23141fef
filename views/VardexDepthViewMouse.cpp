// The depth plot under the mouse: zoom box, panning, wheel, full view and
// the cursor line, every change of the window handed to the time plot.
#include "views/VardexDepthView.h"

#include "views/AsciiView.h"
#include "views/PlotInteraction.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace pi = plotinteraction;

void CVardexDepthView::WindowChanged(bool steps) {
    if (!m_host)
        return;
    PlotState& depth = m_host->DepthAxis();
    PlotState& time = m_host->TimeAxis();
    time.windowStart = depth.windowStart;
    time.windowEnd = depth.windowEnd;
    if (steps) {
        m_host->ChooseAxisSteps(depth);
        if (m_host->TimeDataLoaded())
            m_host->ChooseAxisSteps(time);
    }
    if (m_host->TimeDataLoaded())
        m_host->TimeFollowWindow();
    update();
}

void CVardexDepthView::OnLButtonDown(const QPoint& point) {
    if (!m_host)
        return;
    if (m_records[0].loaded && point.x() > m_plotRect.left() && point.x() < m_plotRect.right()) {
        m_lastClickTime = pi::TimeAtX(m_host->DepthAxis(), m_plotRect, point.x());
        if (m_textPane) {
            m_textPane->m_textCursorTime = m_lastClickTime;
            m_textPane->m_cursorSource = 0;
            m_textPane->update();
        }
    }
    if (m_cursorMode) {
        if (m_host->Collecting())
            m_host->CollectionPick(pi::TimeAtX(m_host->DepthAxis(), m_plotRect, point.x()));
        return;
    }
    if (m_zoomBoxStartEnabled) {
        m_boxAnchor = point;
        m_boxRect = QRect(point, point);
        m_draggingBox = true;
        update();
    }
}

void CVardexDepthView::OnMouseMove(Qt::MouseButtons buttons, const QPoint& point) {
    if (!m_host)
        return;
    if (m_panning) {
        if (!(buttons & Qt::RightButton)) {
            m_panning = false;
            return;
        }
        pi::Pan(m_host->DepthAxis(), TrackCount(), m_plotRect, point.x() - m_panLast.x(),
                point.y() - m_panLast.y());
        m_panLast = point;
        m_zoomed = 1;
        WindowChanged(false);
        return;
    }
    if (m_cursorMode) {
        MoveCursorLine(point.x());
        if (m_host->Collecting())
            m_host->CollectionCursorMove(pi::TimeAtX(m_host->DepthAxis(), m_plotRect, point.x()));
        return;
    }
    if (m_draggingBox) {
        if (!(buttons & Qt::LeftButton)) {
            OnLButtonUp();
            return;
        }
        m_boxRect = pi::BoxBetween(m_boxAnchor, point);
        update();
    }
}

void CVardexDepthView::OnLButtonUp() {
    if (m_cursorMode || !m_draggingBox)
        return;
    m_draggingBox = false;
    const QRect box = m_boxRect;
    m_boxRect = QRect();
    if (pi::IsZoomBox(box) && m_zoomBoxApplyEnabled) {
        m_boxRect = box;
        ApplyZoomBox();
        m_boxRect = QRect();
    }
    update();
}

void CVardexDepthView::ApplyZoomBox() {
    if (!m_host || !pi::ApplyZoomBox(m_host->DepthAxis(), TrackCount(), m_plotRect, m_boxRect))
        return;
    m_zoomed = 1;
    WindowChanged(true);
}

void CVardexDepthView::OnRButtonDown(const QPoint& point) {
    if (!m_records[0].loaded)
        return;
    m_panning = true;
    m_panLast = point;
}

void CVardexDepthView::OnRButtonDblClk() {
    if (!m_host || !m_zoomed || !m_records[0].loaded)
        return;
    PlotState& axis = m_host->DepthAxis();
    const bool timeData = m_host->TimeDataLoaded();
    float timeStart = 0.0f;
    float timeEnd = 0.0f;
    if (timeData)
        m_host->TimeDataFullWindow(timeStart, timeEnd);
    // The depth view's full window is on the time data's clock, where the
    // last synchronisation put the data.
    DepthFullWindow(m_fullState.windowStart, m_fullState.windowEnd);
    pi::FullView(axis, m_fullState, TrackCount(), 0.0f, timeData, timeStart, timeEnd);
    axis.loaded = m_fullState.loaded;
    m_host->ChooseAxisSteps(axis);
    m_zoomed = 0;
    update();
    if (timeData) {
        PlotState& time = m_host->TimeAxis();
        time.windowStart = axis.windowStart;
        time.windowEnd = axis.windowEnd;
        m_host->TimeReturnToFullView();
    }
}

void CVardexDepthView::OnLButtonDblClk(const QPoint& point) {
    if (!m_host)
        return;
    if (!m_plotted) {
        OnPlotDepth();
        return;
    }
    const int width = m_valueColumnWidth;
    if (point.x() > m_plotRect.right() && width > 0) {
        const int track = (point.x() - m_plotRect.right()) / width + 1;
        if (track < TrackCount())
            OpenChannelProperties(track);
        return;
    }
    if (point.x() < m_plotRect.left()) {
        OpenChannelProperties(0);
        return;
    }
    if (point.y() > height() - height() / 100 * 7)
        OpenTimeAxis();
}

void CVardexDepthView::OpenChannelProperties(int track) {
    if (!m_host || track < 0 || track >= PlotState::kMaxChannels)
        return;
    PlotState& axis = m_host->DepthAxis();
    CChannelPropierties dialog;
    dialog.m_channel = static_cast<uint8_t>(track);
    dialog.m_plotState = &axis;
    dialog.m_depthPlot = 1;
    dialog.m_hide = axis.hidden[track];
    dialog.m_unitsMask = m_host->UnitsMask();
    dialog.m_tempUnitLabel = m_host->TempUnitLabel();
    dialog.m_pressureUnitLabel = m_host->PressureUnitLabel();
    const std::string label =
        track < int(axis.channelLabels.size()) ? axis.channelLabels[track] : std::string();
    if (label.find("Meters") != std::string::npos && (dialog.m_unitsMask & 0x800))
        dialog.m_factor = 3.2808399f;
    dialog.m_columnRange = [this](float from, float to, int column, float* minOut, float* maxOut) {
        ColumnRangeInWindow(from, to, column, minOut, maxOut);
    };
    dialog.m_repaintText = [this] { m_host->RepaintMainWindow(); };
    const int result = m_runChannelProperties ? m_runChannelProperties(dialog) : dialog.DoModal(this);
    if (result == CChannelPropierties::IdOk) {
        axis.hidden[track] = dialog.m_hide ? 1 : 0;
        if (dialog.m_changed)
            m_zoomed = 1;
    }
    m_host->ChooseAxisSteps(axis);
    update();
}

void CVardexDepthView::OpenTimeAxis() {
    if (!m_host)
        return;
    PlotState& axis = m_host->DepthAxis();
    CTimeAxisProp dialog;
    DepthFullWindow(dialog.m_dataStart, dialog.m_dataEnd);
    if (m_host->TimeDataLoaded()) {
        float start = 0.0f;
        float end = 0.0f;
        m_host->TimeDataFullWindow(start, end);
        dialog.m_dataStart = std::min(dialog.m_dataStart, start);
        dialog.m_dataEnd = std::max(dialog.m_dataEnd, end);
    }
    CopyPlotState(dialog.m_plotState, axis);
    dialog.m_timeUnitFactor = m_host->TimeUnitFactor();
    dialog.m_timeAxis = &m_host->TimeAxis();
    dialog.m_depthAxis = &axis;
    dialog.m_repaintMainWindow = [this] { m_host->RepaintMainWindow(); };
    const int result = m_runTimeAxis ? m_runTimeAxis(dialog) : dialog.DoModal(this);
    if (result != CTimeAxisProp::IdOk)
        return;
    m_zoomed = 1;
    WindowChanged(true);
}

void CVardexDepthView::OnMouseWheel(Qt::KeyboardModifiers modifiers, int notches, const QPoint& point) {
    const DataFileRecord& record = m_records[0];
    if (!m_host || !record.loaded || notches == 0)
        return;
    if (!(point.x() > m_plotRect.left() && point.x() < m_plotRect.right() && point.y() > m_plotRect.top() &&
          point.y() < m_plotRect.bottom()))
        return;
    PlotState& axis = m_host->DepthAxis();
    const float first = record.firstTime + record.timeOffset;
    const float last = record.lastTime + record.timeOffset;
    m_zoomed = 1;
    if (modifiers & Qt::ControlModifier) {
        pi::ShiftTime(axis, notches, first, last);
        WindowChanged(false);
    } else if (modifiers & Qt::ShiftModifier) {
        pi::Zoom(axis, TrackCount(), m_plotRect, notches, pi::TimeAtX(axis, m_plotRect, point.x()), point.y(),
                 first, last, record.dataMin.data(), record.dataMax.data());
        WindowChanged(true);
    } else {
        pi::ShiftChannels(axis, TrackCount(), notches, record.dataMin.data(), record.dataMax.data());
        update();
    }
}

void CVardexDepthView::OnCursorStart() {
    if (!m_records[0].loaded)
        return;
    m_cursorMode = true;
    m_cursorX = m_plotRect.left() + (m_plotRect.right() - m_plotRect.left()) / 2;
    update();
}

void CVardexDepthView::OnCursorStop() {
    m_cursorMode = false;
    update();
}

void CVardexDepthView::MoveCursorLine(int x) {
    m_cursorX = x;
    update();
}

void CVardexDepthView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
}

void CVardexDepthView::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->buttons(), event->position().toPoint());
}

void CVardexDepthView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    else if (event->button() == Qt::RightButton)
        OnRButtonUp();
}

void CVardexDepthView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        OnRButtonDblClk();
    else if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->position().toPoint());
}

void CVardexDepthView::wheelEvent(QWheelEvent* event) {
    OnMouseWheel(event->modifiers(), m_wheel.Add(event->angleDelta().y()), event->position().toPoint());
    event->accept();
}
