#pragma once

#include "datafiles/DataFileRecord.h"
#include "views/PlotView.h"

#include <QFontMetrics>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

// The time-plot pane, the first of the main window's three panes: it has a
// converted time data file loaded into the document's time record and plots
// the time record, following every change of it. Loading needs the host.
class CVardexView : public CPlotView {
public:
    CVardexView(LogDocument& logs, ViewState& view, QWidget* parent = nullptr)
        : CPlotView(logs, view, parent, Pane::Time) {}

    // Plot Data: refused while a survey dialog holds the view; otherwise the
    // file dialog and the load. The plot shows only after a good load; a
    // Cancel or a failure leaves no time data.
    void OnPlotData();
    // The file dialog in front of the load; false on Cancel or a failed load.
    bool ChooseDataFile();
    // Loads m_filePath in the layout m_textFormat names; true
    // when loaded (the pane plots it as the document tells).
    bool LoadDataFile();

    // --- Painting ---
    void DrawPlot(QPainter& painter, const QRect& area) override;
    void DrawRecord(QPainter& painter, const QRect& plot, float pixelsPerSecond, const float* pixelsPerUnit,
                    int record);
    // Left and right of the plot on screen at the pane's present size, as
    // its next paint lays it out: the depth pane puts its plot under it.
    // False while nothing is plotted.
    bool ScreenPlotSpan(int& left, int& right) const;

    // --- Mouse, keys and commands ---
    // Clear Plots: refused while a survey dialog holds the view or points
    // are collected; askUser asks first and clears the depth view as well.
    void ClearPlots(int askUser);
    void OnClearPlots() { ClearPlots(1); }
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point) override;
    void OnRButtonDown(const QPoint& point) override;
    // A legend row opens its channel's properties (Ctrl: all rows follow its
    // hiding), the band below the plot the time-axis dialog; with nothing
    // plotted, Plot Data.
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& point) override;
    bool OnKeyDown(int key) override;

    // Set by the caller before LoadDataFile.
    std::string m_filePath;
    std::string m_fileTitle;
    // The file is a text table (a ".txt" file) rather than a LAS file.
    bool m_textFormat = false;

    // Kept by the painter for the mouse code: each channel's legend row.
    std::vector<QRect> m_legendRows;

protected:
    int PlotChannels() const override;
    const DataFileRecord& PlotRecord() const override { return m_logs.Time().record; }
    const float* TextMarkRow(double& time) const override;
    // The time steps follow a wheel zoom; the depth plot keeps its own.
    Steps WheelZoomSteps() const override { return Steps::Own; }
    bool TakesPointer() const override;
    void AddToPaintKey(plotpaint::CacheKey& key) const override;
    void SetUpChannelDialog(CChannelPropierties& dialog, int channel, const DisplayUnits& units) override;
    void SetUpTimeAxisDialog(CTimeAxisProp& dialog, const DisplayUnits& units) override;
    // The time record was loaded, filled again, emptied or rescaled.
    void FollowLogs(LogChange what) override;

private:
    // The legend row under a point, or -1.
    int LegendRowAt(const QPoint& point) const;
    bool AboveHeaderBand(const QPoint& point) const;
    void DrawLegend(QPainter& painter, const PlotTexts& texts, int top, int W, int bottom);
    // A channel's value ticks, and the widest of their labels in the font
    // (0 for no channel).
    std::vector<plotaxes::AxisTick> ScaleTicks(int channel, float pixelsPerUnit) const;
    int ScaleLabelWidth(const QFont& font, int channel) const;
};
