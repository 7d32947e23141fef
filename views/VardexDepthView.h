#pragma once

#include "datafiles/DataFileRecord.h"
#include "datafiles/MinMaxPyramid.h"
#include "datafiles/PlotState.h"
#include "platform/CTime.h"
#include "views/PlotView.h"
#include "views/ViewHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The depth-plot pane, the second of the main window's three panes. It has
// one depth-recorder file loaded into the document, placed on the time
// data's clock, and plots the depth record, following every change of it.
class CVardexDepthView : public CPlotView {
public:
    CVardexDepthView(LogDocument& logs, ViewState& view, QWidget* parent = nullptr);
    ~CVardexDepthView() override;

    // --- Commands ---
    void OnPlotDepth();
    bool ChooseDepthFile();
    // Loads the file into the document (the pane plots it as the document
    // tells); confirmDate: the operator confirms the start.
    bool LoadDepthFile(const std::string& path, const std::string& fileName, bool confirmDate);
    // The filter of the open-file dialog, its entries ordered by the type of
    // the last file chosen.
    static std::string DepthFileFilter(uint8_t type);

    // --- Mouse ---
    using CPlotView::OnLButtonDblClk;
    using CPlotView::OnLButtonDown;
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point) override;
    void OnLButtonDown(const QPoint& point) { OnLButtonDown(Qt::NoModifier, point); }
    void OnRButtonDown(const QPoint& point) override;
    // A value column opens its track's properties, the bottom band the
    // time-axis dialog; with nothing plotted, Plot Depth.
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& point) override;
    void OnLButtonDblClk(const QPoint& point) { OnLButtonDblClk(Qt::NoModifier, point); }

    // --- Painting ---
    void DrawPlot(QPainter& painter, const QRect& area) override;
    void DrawRecord(QPainter& painter, const QRect& plot, float pixelsPerSecond, const float* pixelsPerUnit,
                    int record);

    // --- Members ---
    double m_lastClickTime = 0;

    // Width of each track's value column right of the plot.
    int m_valueColumnWidth = 0;

protected:
    int PlotChannels() const override;
    const DataFileRecord& PlotRecord() const override { return m_logs.DepthRecord(); }
    const float* TextMarkRow(double& time) const override;
    void AddToPaintKey(plotpaint::CacheKey& key) const override;
    void SetUpChannelDialog(CChannelPropierties& dialog, int channel, const DisplayUnits& units) override;
    void SetUpTimeAxisDialog(CTimeAxisProp& dialog, const DisplayUnits& units) override;
    // The depth record was loaded, emptied or moved on the clock.
    void FollowLogs(LogChange what) override;
};
