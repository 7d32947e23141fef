#pragma once

#include "datafiles/DataFileRecord.h"
#include "datafiles/MinMaxPyramid.h"
#include "datafiles/PlotState.h"
#include "platform/CTime.h"
#include "prompts/DatePickerDlg.h"
#include "views/ChannelPropierties.h"
#include "views/PlotInteraction.h"
#include "views/PlotPainting.h"
#include "views/PlotPrint.h"
#include "views/TimeAxisProp.h"
#include "views/ViewHost.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAsciiView;
class MessageSink;
class QPainter;
class QPrinter;

// What the depth view needs of the application: the messages window, the two
// plot states, the time data's clock and window, the settings it keeps and
// the title. The application implements it; tests give their own.
class DepthViewHost {
public:
    virtual ~DepthViewHost() = default;

    virtual MessageSink& Messages() = 0;
    virtual PlotState& DepthAxis() = 0;
    virtual PlotState& TimeAxis() = 0;
    // The start of the loaded time data: the instant every plotted time
    // counts from.
    virtual int64_t LogStartTime() const = 0;
    virtual void SetLogStartTime(int64_t start) = 0;
    virtual bool TimeDataLoaded() const = 0;
    // Start date of the time view's file.
    virtual CTime TimeDataStart() const = 0;
    // The time view's full window on the clock (offset applied).
    virtual void TimeDataFullWindow(float& start, float& end) const = 0;
    virtual void SetDepthDataLoaded(bool loaded) = 0;
    virtual void SetDepthTrackCount(int tracks) = 0;
    virtual int32_t UnitsMask() const = 0;
    // The "Depth File Type" parameter: read, and stored when the operator
    // chose a file (or the synchronised file was written).
    virtual uint8_t DepthFileType() const = 0;
    virtual void SetDepthFileType(uint8_t type) = 0;
    virtual std::string LastUserFolder() const = 0;
    virtual void SetLastUserFolder(const std::string& folder) = 0;
    virtual std::string OutputFolder() const = 0;
    virtual void SetOutputFolder(const std::string& folder) = 0;
    virtual void SetDepthFilePath(const std::string& path) = 0;
    // Stores the depth file's title and shows it in the main window's title.
    virtual void SetDepthFileTitle(const std::string& title) = 0;
    virtual void ChooseAxisSteps(PlotState& state) = 0;
    virtual void RepaintMainWindow() = 0;
    // The data collection dialog is picking points.
    virtual bool Collecting() const = 0;
    // The shown temperature and pressure unit texts, for the channel labels.
    virtual std::string TempUnitLabel() const { return "degC"; }
    virtual std::string PressureUnitLabel() const { return "bar"; }
    // While it does: the pointer moved over the depth plot, and a left click
    // in cursor mode picked there (seconds of the time axis).
    virtual void CollectionCursorMove(double seconds) { (void)seconds; }
    virtual void CollectionPick(double seconds) { (void)seconds; }
    // A survey processing dialog owns the time view; which one is open.
    virtual bool PlotViewFree() const = 0;
    virtual bool VornMProcessOpen() const = 0;
    // The open survey dialog's depth synchronisation.
    virtual void SyncSurveyDepthData(bool vornM) = 0;
    // Seconds per shown time unit of the time axis.
    virtual float TimeUnitFactor() const { return 1.0f; }
    // The left and right edges of the time plot's area as last painted, so
    // that both plots share one time axis; false when there is none.
    virtual bool TimePlotSpan(int& left, int& right) const {
        (void)left;
        (void)right;
        return false;
    }
    // The depth plot moved the shared window: the time plot shows it as a
    // zoomed view and repaints.
    virtual void TimeFollowWindow() {}
    // The time plot returns to its full view with the depth plot.
    virtual void TimeReturnToFullView() {}
};

// The depth-plot pane, the second of the main window's three panes. It holds
// one depth-recorder file placed on the time data's clock and answers the
// program's depth questions from it.
class CVardexDepthView : public QWidget, public DepthViewLink {
public:
    explicit CVardexDepthView(QWidget* parent = nullptr);
    ~CVardexDepthView() override;

    void SetHost(std::unique_ptr<DepthViewHost> host);
    DepthViewHost* Host() const { return m_host.get(); }

    // --- Commands ---
    void OnPlotDepth();
    bool ChooseDepthFile();
    bool LoadDepthFile(const std::string& path, const std::string& fileName, bool confirmDate);
    // quiet: under the default name, without the save dialog.
    bool WriteSynchronizedLas(bool quiet);
    void ResyncStartTime() override;
    // The depth view's full window, for the time view to cover both.
    void DepthFullWindow(float& start, float& end) const;
    void FullWindow(float* start, float* end) const override { DepthFullWindow(*start, *end); }
    void ClearDepthData() override;
    void FollowWindow() override {
        m_zoomed = 1;
        update();
    }
    void ReturnToFullView() override {
        m_zoomed = 0;
        update();
    }
    // The filter of the open-file dialog, its entries ordered by the type of
    // the last file chosen.
    static std::string DepthFileFilter(uint8_t type);

    // --- Queries on record 0 (times on the time data's clock) ---
    float GetValue(int row, int column) const;
    float InterpolateValue(float frac, int row, int column) const;
    int FindRowForTime(float time, float* frac) const;
    int FindRowForDepth(float depth, int startRow, int sense, float* frac) const;
    float DepthAtTime(float time) const;
    float MotionAtTime(float time) const;
    int FindPassIntervals(float* out) const;
    void FlagMovingRows(float* flags, int halfWidth, float threshold) const;
    float ColumnMean(int column, int firstRow, int lastRow) const;
    float ColumnStdDev(int column, int firstRow, int lastRow) const;
    float ColumnStdDevAround(int row, int halfWidth, int track) const;
    void ColumnRangeInWindow(float from, float to, int column, float* minOut, float* maxOut) const;
    void ScaleColumn(int column, float factor);
    void ComputeMeanSpeed();
    void FindDepthChannels(int* out);

    // --- Mouse ---
    void OnLButtonDown(const QPoint& point);
    void OnMouseMove(Qt::MouseButtons buttons, const QPoint& point);
    void OnLButtonUp();
    void ApplyZoomBox();
    void OnRButtonDown(const QPoint& point);
    void OnRButtonUp() { m_panning = false; }
    void OnRButtonDblClk();
    // A value column opens its track's properties, the bottom band the
    // time-axis dialog; with nothing plotted, Plot Depth.
    void OnLButtonDblClk(const QPoint& point);
    void OpenChannelProperties(int track);
    void OpenTimeAxis();
    void OnMouseWheel(Qt::KeyboardModifiers modifiers, int notches, const QPoint& point);
    void OnCursorStart();
    void OnCursorStop();
    void MoveCursorLine(int x);
    int RenderCount() const { return m_renderCount; }

    // --- Painting ---
    // The plot into area (the client rectangle, or a page's drawing area in
    // 0.01 mm while m_printing is set).
    void OnDraw(QPainter& painter, const QRect& area);
    void DrawPlot(QPainter& painter, const QRect& area);
    void DrawRecord(QPainter& painter, const QRect& plot, float pixelsPerSecond, const float* pixelsPerUnit,
                    int record);
    // The envelopes of record 0, built when a load completes.
    const MinMaxPyramid& Pyramid() const { return m_pyramid; }
    void OnShowSamplePoints();
    bool PrintPlot(QPrinter& printer);
    bool OnFilePrint(QPrinter& printer, QWidget* parent);
    void OnFilePrintPreview(QPrinter& printer, QWidget* parent, const std::function<QString()>& readTitle,
                            const std::function<void(const QString&)>& writeTitle);

    // --- Members ---
    // Record 0 holds the loaded depth file; the others stay empty.
    std::array<DataFileRecord, 10> m_records;
    int m_depthTrack = -1;
    int m_speedTrack = -1;
    int m_tensionTrack = -1;
    float m_meanSpeed = 0.1f;
    uint8_t m_fewSpeedSamples = 1;
    uint8_t m_offsetValid = 0;
    uint8_t m_synchronizedFile = 0;
    uint8_t m_rowLeadingToken = 0;
    uint8_t m_plotted = 0;
    uint8_t m_zoomed = 0;
    uint8_t m_zoomBoxApplyEnabled = 0;
    uint8_t m_zoomBoxStartEnabled = 0;
    CDatePickerDlg m_datePicker;
    double m_lastClickTime = 0;
    // The depth plot state right after loading: the full view.
    PlotState m_fullState;
    std::string m_depthFilePath;

    // Runs the date picker; returns IdOk or IdCancel. Tests answer it.
    std::function<int(CDatePickerDlg&)> m_runDatePicker;
    // Run the channel properties and the time-axis dialogs; tests answer them.
    std::function<int(CChannelPropierties&)> m_runChannelProperties;
    std::function<int(CTimeAxisProp&)> m_runTimeAxis;

    // Kept by the painter for the mouse code.
    QRect m_plotRect;
    float m_pixelsPerSecond = 0.0f;
    float m_pixelsPerUnit[PlotState::kMaxChannels] = {};
    int m_currentRecord = 0;
    // Width of each track's value column right of the plot.
    int m_valueColumnWidth = 0;
    uint8_t m_printing = 0;
    bool m_showSamplePoints = false;
    bool m_marksFresh = true;
    // The text pane: a click in the plot sets its cursor time, and its
    // depth row's values are marked on the tracks (set by the pane, null
    // without one). The pane sets m_showTextMarks as it draws.
    CAsciiView* m_textPane = nullptr;
    bool m_showTextMarks = false;
    // Command 180: the pane chose its rows at a new cursor time.
    void OnTextCursorMarks();
    bool m_draggingBox = false;
    QRect m_boxRect;
    QPoint m_boxAnchor;
    bool m_panning = false;
    QPoint m_panLast;
    bool m_cursorMode = false;
    int m_cursorX = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Drawn over the cached plot on every paint: what follows the mouse.
    virtual void DrawOverlay(QPainter& painter) { (void)painter; }

private:
    plotpaint::CacheKey PaintKey() const;
    // The marks of the text pane's depth row, over the cached plot.
    void DrawTextMarks(QPainter& painter) const;
    void DataChanged();
    int TrackCount() const;
    // Paints a page in the printing state, the view put back after.
    plotprint::PaintPage PagePainter();

    // The start the operator confirms; Cancel takes the automatic one.
    CTime AskStartTime();
    CTime AutomaticStartTime() const;
    void ReleaseData();

    std::unique_ptr<DepthViewHost> m_host;
    MinMaxPyramid m_pyramid;
    uint64_t m_dataGeneration = 0;
    QImage m_cache; // an image, so that curves can be written into it directly
    plotpaint::CacheKey m_cacheKey;
    bool m_cacheValid = false;
    plotinteraction::WheelNotches m_wheel;
    int m_renderCount = 0;
    // The window changed: the time plot follows and both repaint.
    void WindowChanged(bool steps);
};
