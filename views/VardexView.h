#pragma once

#include "datafiles/DataFileRecord.h"
#include "datafiles/MinMaxPyramid.h"
#include "datafiles/PlotState.h"
#include "views/ChannelPropierties.h"
#include "views/PickingHooks.h"
#include "views/PlotInteraction.h"
#include "views/PlotPainting.h"
#include "views/PlotPrint.h"
#include "views/TimeAxisProp.h"

#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

class CAsciiView;
class ViewHost;
class DepthViewLink;

// The time-plot pane, the first of the main window's three panes: it loads
// a converted time data file and answers the queries of the code that works
// on the loaded data. Loading needs the host (the application object).
class CVardexView : public QWidget {
public:
    explicit CVardexView(QWidget* parent = nullptr);

    void SetHost(ViewHost* host) { m_host = host; }
    // The depth view, told when time data arrive; null without one.
    void SetDepthLink(DepthViewLink* link) { m_depthLink = link; }

    // Plot Data: refused while a survey dialog holds the view; otherwise the
    // file dialog and the load. The plot shows only after a good load.
    void OnPlotData();
    // The file dialog in front of the load; false on Cancel or a failed load.
    bool ChooseDataFile();
    // Loads m_filePath in the layout m_textFormat names; true when plotted.
    bool LoadDataFile();

    // The loaded data file (empty before the first good load).
    const DataFileRecord& Record() const { return m_record; }
    DataFileRecord& Record() { return m_record; }

    // Queries on the loaded data (datafiles/DataFileQueries.h).
    float GetValue(int row, int column) const;
    float InterpolateValue(float frac, int row, int column) const;
    float InterpolateAngle(float frac, int row, int column) const;
    int FindRowForTime(float time, float* frac) const;
    float ValueAtTime(float time, int column) const;
    float PressureAtTime(float time) const;
    float InterpolateArrayAtTime(float time, const float* perRow) const;
    float ColumnMean(int column, int firstRow, int lastRow) const;
    float ColumnStdDev(int column, int firstRow, int lastRow) const;
    float ColumnStdDevAround(int row, int halfWidth, int channel) const;
    void ComputeMotionNoise(float* flags, float* noise, int halfWidth, float threshold) const;
    void FlagNoisyRows(float* flags, int halfWidth, float threshold, int channel) const;
    void ColumnRangeInWindow(float from, float to, int column, float* minOut, float* maxOut) const;
    // Scales a column; a channel's shown range follows, in the full view too.
    void ScaleChannel(int column, float gain, float offset);
    // A survey log was decoded into Record() outside the loader: the
    // envelopes, the full view and the plot follow it.
    void ShowSurveyRecord();
    // Switches the highlight pen of the time plot state and repaints.
    void SetIntervalHighlight(uint8_t on);

    // --- Painting ---
    // The plot into area (the client rectangle, or a page's drawing area in
    // 0.01 mm while m_printing is set), as the screen and the printer share it.
    void OnDraw(QPainter& painter, const QRect& area);
    void DrawPlot(QPainter& painter, const QRect& area);
    void DrawRecord(QPainter& painter, const QRect& plot, float pixelsPerSecond, const float* pixelsPerUnit,
                    int record);
    void DrawPrintHeader(QPainter& painter, int left, int top, int right, int bottom, int W, int H);
    // The envelopes of the loaded data, built when a load completes.
    const MinMaxPyramid& Pyramid() const { return m_pyramid; }

    // --- Mouse, keys and commands ---
    // Clear Plots: refused while a survey dialog holds the view or points
    // are collected; askUser asks first and clears the depth view as well.
    void ClearPlots(int askUser);
    void OnClearPlots() { ClearPlots(1); }
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnMouseMove(Qt::MouseButtons buttons, const QPoint& point);
    void OnLButtonUp();
    void ApplyZoomBox();
    void OnRButtonDown(const QPoint& point);
    void OnRButtonUp() { m_panning = false; }
    // The full view, in both plots.
    void OnRButtonDblClk();
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnMouseWheel(Qt::KeyboardModifiers modifiers, int notches, const QPoint& point);
    // True when the key was one of the plot's.
    bool OnKeyDown(int key);
    void OnCursorStart();
    void OnCursorStop();
    void MoveCursorLine(int x);
    // The channel properties of a legend row, and the time-axis dialog of
    // the band below the plot.
    void OpenChannelProperties(int channel);
    void OpenTimeAxis();
    // Run the two dialogs modally; tests answer them.
    std::function<int(CChannelPropierties&)> m_runChannelProperties;
    std::function<int(CTimeAxisProp&)> m_runTimeAxis;

    // Renders of the plot into its cached image so far.
    int RenderCount() const;

    // Show Sample Points: a square at every drawn extreme, on and off.
    void OnShowSamplePoints();
    // One page on the printer as it is set up; false when nothing printed.
    bool PrintPlot(QPrinter& printer);
    // Print: the print dialog, then the page.
    bool OnFilePrint(QPrinter& printer, QWidget* parent);
    // Print Preview, the main window's title read before and put back after.
    void OnFilePrintPreview(QPrinter& printer, QWidget* parent, const std::function<QString()>& readTitle,
                            const std::function<void(const QString&)>& writeTitle);

    // Set by the caller before LoadDataFile.
    std::string m_filePath;
    std::string m_fileTitle;
    bool m_textFormat = false;

    // Set by the load.
    int m_rowSkipBytes = 0;
    uint8_t m_startTimeParts[6] = {}; // hour, minute, second, day, month, year - 2000
    int m_accelZChannel = -1;
    int m_pressureChannel = -1;
    int m_temperatureChannel = -1;
    int m_leftChannel = 0;
    int m_rightChannel = 0;
    bool m_panning = false;
    // The full view the zoom commands return to.
    PlotState m_fullState;

    uint8_t m_plotted = 0;
    uint8_t m_zoomBoxStartEnabled = 0;
    uint8_t m_zoomBoxApplyEnabled = 0;

    // Kept by the painter for the mouse code: the plot area of the last
    // paint (right and bottom as the layout gives them), its scales, the
    // band the job header takes, and each channel's legend row.
    QRect m_plotRect;
    // Left and right of the plot on screen at the pane's present size, as
    // its next paint lays it out: the depth pane puts its plot under it.
    // False while nothing is plotted.
    bool ScreenPlotSpan(int& left, int& right) const;
    float m_pixelsPerSecond = 0.0f;
    float m_pixelsPerUnit[PlotState::kMaxChannels] = {};
    int m_currentRecord = 0;
    int m_headerBandHeight = 100;
    std::vector<QRect> m_legendRows;
    uint8_t m_printing = 0;
    bool m_showSamplePoints = false;
    // Set after every paint: the cursor marks are drawn afresh.
    bool m_marksFresh = true;

    PickingHooks m_picking;
    uint8_t m_zoomed = 0;
    bool m_draggingBox = false;
    QRect m_boxRect;
    QPoint m_boxAnchor;
    QPoint m_panLast;
    bool m_cursorMode = false;
    int m_cursorX = 0;
    // The text pane: a click in the plot sets its cursor time, and its
    // cursor row's values are marked on the curves (set by the pane, null
    // without one). The pane sets m_showTextMarks as it draws.
    CAsciiView* m_textPane = nullptr;
    bool m_showTextMarks = false;
    // Command 115: the pane chose its rows at a new cursor time.
    void OnTextCursorMarks();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Drawn over the cached plot on every paint: what follows the mouse.
    virtual void DrawOverlay(QPainter& painter) { (void)painter; }

private:
    // The screen layout's left margin (and the right one before the legend).
    static int ScreenLeftMargin(int width, const QFontMetrics& metrics);
    plotpaint::CacheKey PaintKey() const;
    plotprint::PaintPage PagePainter();
    // The legend row under a point, or -1.
    int LegendRowAt(const QPoint& point) const;
    // The marks of the text pane's cursor row, over the cached plot.
    void DrawTextMarks(QPainter& painter) const;
    bool AboveHeaderBand(const QPoint& point) const;
    int Channels() const;
    // The window changed: the depth plot follows and both repaint.
    void WindowChanged(bool steps);
    // The data changed under the plot: the next paint draws it afresh.
    void DataChanged();

    void ReportFailure(int code, unsigned stringId, const std::string& extraText);
    void CleanUpFailedLoad();

    ViewHost* m_host = nullptr;
    DepthViewLink* m_depthLink = nullptr;
    DataFileRecord m_record;
    MinMaxPyramid m_pyramid;
    uint64_t m_dataGeneration = 0;
    QImage m_cache; // an image, so that curves can be written into it directly
    plotpaint::CacheKey m_cacheKey;
    bool m_cacheValid = false;
    plotinteraction::WheelNotches m_wheel;
    int m_renderCount = 0;
};
