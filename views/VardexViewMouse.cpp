// The time plot under the mouse and the keys: zoom box, panning, wheel,
// arrows, full view, the legend, the cursor line and Clear Plots. Every
// change of the window is handed to the depth plot, which shows the same
// time axis.
#include "views/VardexView.h"

#include "datafiles/HeaderInfoDlg.h"
#include "platform/MessageSink.h"
#include "res/StringIds.h"
#include "views/AsciiView.h"
#include "views/PlotInteraction.h"
#include "views/ViewHost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>

namespace pi = plotinteraction;

int CVardexView::Channels() const {
    return m_host ? std::min<int>(m_host->ChannelCount(), PlotState::kMaxChannels) : 0;
}

bool CVardexView::AboveHeaderBand(const QPoint& point) const {
    return m_host && m_host->HeaderDialog().m_showHeader && point.y() < m_headerBandHeight;
}

int CVardexView::LegendRowAt(const QPoint& point) const {
    for (size_t row = 0; row < m_legendRows.size(); ++row)
        if (m_legendRows[row].contains(point))
            return static_cast<int>(row);
    return -1;
}

void CVardexView::WindowChanged(bool steps) {
    if (!m_host)
        return;
    PlotState& axis = m_host->TimeAxis();
    PlotState& depth = m_host->DepthAxis();
    depth.windowStart = axis.windowStart;
    depth.windowEnd = axis.windowEnd;
    if (steps) {
        m_host->ChooseAxisSteps(&depth);
        m_host->ChooseAxisSteps(&axis);
    }
    if (m_depthLink && m_host->DepthDataLoaded())
        m_depthLink->FollowWindow();
    update();
}

void CVardexView::ClearPlots(int askUser) {
    if (!m_host)
        return;
    MessageSink& messages = m_host->Messages();
    if (m_host->PlotViewFree() == 0) {
        messages.ShowMessage(411, kCloseIntervalSelectionToClear, {}, "Message");
        return;
    }
    if (m_picking.Collecting()) {
        messages.ShowMessage(412, kClosePointsCollection, {}, "Message");
        return;
    }
    if (askUser == 1 && messages.AddMessage(413, MessageKind::QUESTION, kEraseAllPlots, {}, false, false,
                                            true, "ATTENTION") != 1)
        return;
    m_plotted = 0;
    m_zoomBoxStartEnabled = 0;
    m_zoomBoxApplyEnabled = 0;
    m_record.Clear();
    m_pyramid.Clear();
    DataChanged();
    if (askUser == 1 && m_depthLink)
        m_depthLink->ClearDepthData();
    m_host->TimeDataLoaded() = 0;
    m_host->DataFileTitle().clear();
    m_host->UpdateMainTitle();
    update();
    if (m_textPane)
        m_textPane->update();
    if (QWidget* frame = window(); frame && frame != this)
        frame->update();
}

void CVardexView::OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point) {
    if (!m_host || AboveHeaderBand(point))
        return;
    const bool timeData = m_host->TimeDataLoaded() != 0;
    PlotState& axis = m_host->TimeAxis();
    if (point.x() > m_plotRect.left() && point.x() < m_plotRect.right() && timeData) {
        if (m_textPane) {
            m_textPane->m_textCursorTime = pi::TimeAtX(axis, m_plotRect, point.x());
            m_textPane->m_cursorSource = 1;
            m_textPane->update();
        }
        m_showTextMarks = true;
    } else if (const int row = LegendRowAt(point); row >= 0 && timeData) {
        if (modifiers & Qt::ControlModifier)
            axis.hidden[row] = axis.hidden[row] ? 0 : 1;
        else
            m_leftChannel = row;
        update();
        return;
    }
    if (m_cursorMode) {
        const float time = pi::TimeAtX(axis, m_plotRect, point.x());
        if (m_picking.Collecting()) {
            if (m_picking.pick)
                m_picking.pick(time, false);
        } else if (m_picking.showSelectorValue) {
            m_picking.showSelectorValue(time);
        }
        return;
    }
    if (m_zoomBoxStartEnabled) {
        m_boxAnchor = point;
        m_boxRect = QRect(point, point);
        m_draggingBox = true;
        update();
    }
}

void CVardexView::OnMouseMove(Qt::MouseButtons buttons, const QPoint& point) {
    if (!m_host || !m_host->TimeDataLoaded())
        return;
    if (m_panning) {
        if (!(buttons & Qt::RightButton)) {
            m_panning = false;
        } else {
            pi::Pan(m_host->TimeAxis(), Channels(), m_plotRect, point.x() - m_panLast.x(),
                    point.y() - m_panLast.y());
            m_panLast = point;
            m_zoomed = 1;
            WindowChanged(false);
        }
    }
    if (m_cursorMode) {
        MoveCursorLine(point.x());
        if (m_picking.Collecting() && m_picking.cursorMove)
            m_picking.cursorMove(pi::TimeAtX(m_host->TimeAxis(), m_plotRect, point.x()));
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

void CVardexView::OnLButtonUp() {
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

void CVardexView::ApplyZoomBox() {
    if (!m_host)
        return;
    if (!pi::ApplyZoomBox(m_host->TimeAxis(), Channels(), m_plotRect, m_boxRect))
        return;
    m_zoomed = 1;
    WindowChanged(true);
}

void CVardexView::OnRButtonDown(const QPoint& point) {
    if (!m_host || AboveHeaderBand(point))
        return;
    if (const int row = LegendRowAt(point); row >= 0 && m_host->TimeDataLoaded()) {
        m_rightChannel = row;
        update();
        return;
    }
    m_panning = true;
    m_panLast = point;
}

void CVardexView::OnRButtonDblClk() {
    if (!m_host || !m_zoomed || !m_host->TimeDataLoaded())
        return;
    float depthStart = 0.0f;
    float depthEnd = 0.0f;
    const bool depth = m_host->DepthDataLoaded() && m_depthLink;
    if (depth)
        m_depthLink->FullWindow(&depthStart, &depthEnd);
    PlotState& axis = m_host->TimeAxis();
    pi::FullView(axis, m_fullState, Channels(), m_record.timeOffset, depth, depthStart, depthEnd);
    m_zoomed = 0;
    PlotState& depthAxis = m_host->DepthAxis();
    depthAxis.windowStart = axis.windowStart;
    depthAxis.windowEnd = axis.windowEnd;
    m_host->ChooseAxisSteps(&depthAxis);
    m_host->ChooseAxisSteps(&axis);
    if (depth)
        m_depthLink->ReturnToFullView();
    update();
}

void CVardexView::OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& point) {
    if (!m_host || m_cursorMode)
        return;
    if (!m_plotted) {
        if (ChooseDataFile()) {
            m_plotted = 1;
            m_zoomBoxStartEnabled = 1;
            m_zoomBoxApplyEnabled = 1;
            update();
            if (m_textPane)
                m_textPane->update();
        }
        return;
    }
    if (AboveHeaderBand(point))
        return;
    PlotState& axis = m_host->TimeAxis();
    if (const int row = LegendRowAt(point); row >= 0 && m_host->TimeDataLoaded()) {
        if (modifiers & Qt::ControlModifier) {
            // The first click has toggled the row already: all follow it.
            const uint8_t hide = axis.hidden[row] ? 1 : 0;
            for (int c = 0; c < Channels(); ++c)
                axis.hidden[c] = hide;
            update();
        } else {
            OpenChannelProperties(row);
        }
        return;
    }
    if (point.y() > m_plotRect.bottom()) {
        OpenTimeAxis();
        return;
    }
    if (m_zoomed && m_host->TimeDataLoaded())
        OnRButtonDblClk();
}

void CVardexView::OpenChannelProperties(int channel) {
    if (!m_host || channel < 0 || channel >= PlotState::kMaxChannels)
        return;
    PlotState& axis = m_host->TimeAxis();
    const ViewUnits units = m_host->Units();
    CChannelPropierties dialog;
    dialog.m_channel = static_cast<uint8_t>(channel);
    dialog.m_plotState = &axis;
    dialog.m_hide = axis.hidden[channel];
    dialog.m_tempUnitLabel = units.tempUnitLabel;
    dialog.m_pressureUnitLabel = units.pressureUnitLabel;
    dialog.m_unitsMask = units.unitsMask;
    dialog.m_tempFactor = units.tempFactor;
    dialog.m_tempOffset = units.tempOffset;
    std::string label =
        channel < int(axis.channelLabels.size()) ? axis.channelLabels[channel] : std::string();
    std::transform(label.begin(), label.end(), label.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (label.find("[degc]") != std::string::npos) {
        dialog.m_factor = units.tempFactor;
        dialog.m_offset = units.tempOffset;
    } else if (label.find("[bar]") != std::string::npos) {
        dialog.m_factor = units.pressureFactor;
        dialog.m_offset = units.pressureOffset;
    }
    dialog.m_columnRange = [this](float from, float to, int column, float* minOut, float* maxOut) {
        ColumnRangeInWindow(from, to, column, minOut, maxOut);
    };
    dialog.m_repaintText = [this] {
        if (QWidget* frame = window(); frame && frame != this)
            frame->update();
    };
    const int result = m_runChannelProperties ? m_runChannelProperties(dialog) : dialog.DoModal(this);
    if (result == CChannelPropierties::IdOk) {
        axis.hidden[channel] = dialog.m_hide ? 1 : 0;
        if (dialog.m_changed)
            m_zoomed = 1;
    }
    m_host->ChooseAxisSteps(&axis);
    update();
}

void CVardexView::OpenTimeAxis() {
    if (!m_host)
        return;
    PlotState& axis = m_host->TimeAxis();
    CTimeAxisProp dialog;
    dialog.m_dataStart = m_fullState.windowStart + m_record.timeOffset;
    dialog.m_dataEnd = m_fullState.windowEnd + m_record.timeOffset;
    if (m_depthLink && m_host->DepthDataLoaded()) {
        float start = 0.0f;
        float end = 0.0f;
        m_depthLink->FullWindow(&start, &end);
        dialog.m_dataStart = std::min(dialog.m_dataStart, start);
        dialog.m_dataEnd = std::max(dialog.m_dataEnd, end);
    }
    CopyPlotState(dialog.m_plotState, axis);
    const ViewUnits units = m_host->Units();
    dialog.m_unit = units.timeUnitLabel;
    dialog.m_timeUnitFactor = units.timeUnitFactor;
    dialog.m_timeAxis = &axis;
    dialog.m_depthAxis = &m_host->DepthAxis();
    dialog.m_repaintMainWindow = [this] {
        if (QWidget* frame = window())
            frame->update();
    };
    const int result = m_runTimeAxis ? m_runTimeAxis(dialog) : dialog.DoModal(this);
    if (result != CTimeAxisProp::IdOk)
        return;
    m_zoomed = 1;
    WindowChanged(true);
}

void CVardexView::OnMouseWheel(Qt::KeyboardModifiers modifiers, int notches, const QPoint& point) {
    if (!m_host || !m_record.loaded || notches == 0)
        return;
    if (!(point.x() > m_plotRect.left() && point.x() < m_plotRect.right() && point.y() > m_plotRect.top() &&
          point.y() < m_plotRect.bottom()))
        return;
    PlotState& axis = m_host->TimeAxis();
    const float first = m_record.firstTime + m_record.timeOffset;
    const float last = m_record.lastTime + m_record.timeOffset;
    m_zoomed = 1;
    if (modifiers & Qt::ControlModifier) {
        pi::ShiftTime(axis, notches, first, last);
        WindowChanged(false);
    } else if (modifiers & Qt::ShiftModifier) {
        pi::Zoom(axis, Channels(), m_plotRect, notches, pi::TimeAtX(axis, m_plotRect, point.x()), point.y(),
                 first, last, m_record.dataMin.data(), m_record.dataMax.data());
        m_host->ChooseAxisSteps(&axis);
        WindowChanged(false);
    } else {
        pi::ShiftChannels(axis, Channels(), notches, m_record.dataMin.data(), m_record.dataMax.data());
        update();
    }
}

bool CVardexView::OnKeyDown(int key) {
    if (!m_host)
        return false;
    PlotState& axis = m_host->TimeAxis();
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        pi::Step(axis, Channels(), key == Qt::Key_Up ? pi::Arrow::Up : pi::Arrow::Down);
        m_host->ChooseAxisSteps(&axis);
        m_zoomed = 1;
        update();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        pi::Step(axis, Channels(), key == Qt::Key_Left ? pi::Arrow::Left : pi::Arrow::Right);
        m_zoomed = 1;
        WindowChanged(false);
        return true;
    default:
        return false;
    }
}

void CVardexView::OnCursorStart() {
    if (!m_record.loaded)
        return;
    m_cursorMode = true;
    m_cursorX = m_plotRect.left() + (m_plotRect.right() - m_plotRect.left()) / 2;
    update();
}

void CVardexView::OnCursorStop() {
    m_cursorMode = false;
    update();
}

void CVardexView::MoveCursorLine(int x) {
    m_cursorX = x;
    update();
}

void CVardexView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->modifiers(), event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
}

void CVardexView::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->buttons(), event->position().toPoint());
}

void CVardexView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    else if (event->button() == Qt::RightButton)
        OnRButtonUp();
}

void CVardexView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press of a double-click does not run the press handler again.
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->modifiers(), event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDblClk();
}

void CVardexView::wheelEvent(QWheelEvent* event) {
    const int notches = m_wheel.Add(event->angleDelta().y());
    OnMouseWheel(event->modifiers(), notches, event->position().toPoint());
    event->accept();
}

void CVardexView::keyPressEvent(QKeyEvent* event) {
    if (!OnKeyDown(event->key()))
        QWidget::keyPressEvent(event);
}
