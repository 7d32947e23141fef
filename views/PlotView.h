#pragma once

#include "datafiles/DataFileRecord.h"
#include "datafiles/LogDocument.h"
#include "datafiles/MinMaxPyramid.h"
#include "datafiles/PlotState.h"
#include "datafiles/ViewState.h"
#include "toolmodel/UnitTables.h"
#include "views/ChannelPropierties.h"
#include "views/PaneLayout.h"
#include "views/PickingHooks.h"
#include "views/PlotAxes.h"
#include "views/PlotInteraction.h"
#include "views/PlotPainting.h"
#include "views/PlotPrint.h"
#include "views/TimeAxisProp.h"
#include "views/TraceDecimator.h"
#include "views/ViewHost.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QPainter;
class QPrinter;

class CAsciiView;
class CTime;

// A plot pane over the shared time axis: what the time plot and the depth
// plot have alike. It keeps the painted plot as an image until what it
// shows changes, prints the same drawing on paper, and runs the zoom box,
// panning, the wheel, the cursor line and the text pane's marks on what
// the view state shows of its own axis. A pane adds its data, its layout and the
// commands of its own.
class CPlotView : public QWidget, public LogDocumentObserver, public ViewStateObserver {
public:
    // Which of the document's two plot states the pane shows.
    enum class Pane { Time, Depth };
    CPlotView(LogDocument& logs, ViewState& view, QWidget* parent, Pane pane);

    // The logs changed: the pane rebuilds what it derives from the part
    // that changed (envelopes, whether it plots) and shows them at its next
    // paint. Texts are formed anew after a change of units.
    void LogsChanged(LogChange what) override;
    // The shared view changed: the pane shows it at its next paint.
    void ViewChanged(ViewChange what) override;

    void SetHost(ViewHost* host) { m_host = host; }
    ViewHost* Host() const { return m_host; }

    // --- Painting ---
    // The plot into area (the client rectangle, or a page's drawing area in
    // 0.01 mm while m_printing is set), as the screen and the printer share it.
    void OnDraw(QPainter& painter, const QRect& area);
    virtual void DrawPlot(QPainter& painter, const QRect& area) = 0;
    // Renders of the plot into its cached image so far.
    int RenderCount() const { return m_renderCount; }
    // Show Sample Points: a square at every drawn extreme, on and off.
    void OnShowSamplePoints();
    // One page on the printer as it is set up; false when nothing printed.
    bool PrintPlot(QPrinter& printer);
    // Print: the print dialog, then the page.
    bool OnFilePrint(QPrinter& printer, QWidget* parent);
    // Print Preview, the main window's title read before and put back after.
    void OnFilePrintPreview(QPrinter& printer, QWidget* parent, const std::function<QString()>& readTitle,
                            const std::function<void(const QString&)>& writeTitle);

    // The stored label of a channel, empty past the labels.
    static std::string ChannelLabel(const PlotState& axis, int channel);

    // --- Mouse and keys ---
    virtual void OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point) = 0;
    void OnMouseMove(Qt::MouseButtons buttons, const QPoint& point);
    void OnLButtonUp();
    void ApplyZoomBox();
    virtual void OnRButtonDown(const QPoint& point) = 0;
    void OnRButtonUp() { m_panning = false; }
    // The full view, in both plots.
    void OnRButtonDblClk();
    virtual void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& point) = 0;
    void OnMouseWheel(Qt::KeyboardModifiers modifiers, int notches, const QPoint& point);
    // The text pane chose its rows at a new cursor time: the marks follow,
    // and a survey time selector collecting points takes the cursor time.
    void OnTextCursorMarks();
    // True when the key was one of the plot's.
    virtual bool OnKeyDown(int key) {
        (void)key;
        return false;
    }
    void OnCursorStart();
    void OnCursorStop();
    void MoveCursorLine(int x);
    // The properties of a channel (a track of the depth plot), and the
    // time-axis dialog.
    void OpenChannelProperties(int channel);
    void OpenTimeAxis();
    // Run the two dialogs modally; tests answer them.
    std::function<int(CChannelPropierties&)> m_runChannelProperties;
    std::function<int(CTimeAxisProp&)> m_runTimeAxis;

    uint8_t m_plotted = 0;
    uint8_t m_zoomBoxStartEnabled = 0;
    uint8_t m_zoomBoxApplyEnabled = 0;

    // Kept by the painter for the mouse code: the plot area of the last
    // paint (right and bottom as the layout gives them) and its scales.
    QRect m_plotRect;
    float m_pixelsPerSecond = 0.0f;
    float m_pixelsPerUnit[PlotState::kMaxChannels] = {};
    int m_currentRecord = 0;
    // The band the job header takes above the plot.
    int m_headerBandHeight = 100;
    uint8_t m_printing = 0;
    bool m_showSamplePoints = false;
    // Set after every paint: the cursor marks are drawn afresh.
    bool m_marksFresh = true;
    // Given by a caller that wants to know where the painted texts and
    // frames went (null: nobody); the painting itself stays the same.
    plotpaint::TextBoxes* m_textBoxes = nullptr;

    // Point picking on the plot: the data collection, and (on the time
    // plot) the survey dialogs' time selectors.
    PickingHooks m_picking;
    bool m_draggingBox = false;
    QRect m_boxRect;
    QPoint m_boxAnchor;
    bool m_panning = false;
    QPoint m_panLast;
    bool m_cursorMode = false;
    int m_cursorX = 0;
    // The text pane, whose cursor row's values are marked on the curves
    // (set by the pane, null without one). The pane sets m_showTextMarks as it draws.
    CAsciiView* m_textPane = nullptr;
    bool m_showTextMarks = false;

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

    // --- What a pane gives ---
    // The display settings of the pane's own axis.
    const PlotState& Axis() const;
    // What the pane shows of them now.
    ViewState::Plot PlotOf() const {
        return m_pane == Pane::Time ? ViewState::Plot::Time : ViewState::Plot::Depth;
    }
    const PlotRanges& Ranges() const { return m_view.Shown(PlotOf()); }
    // Changes the pane's own display settings (hidden channels): the
    // document's observers hear of it once change has run.
    void ChangeAxis(const std::function<void(PlotState&)>& change);
    // Channels (tracks) the axis shows.
    virtual int PlotChannels() const = 0;
    // The plotted record the mouse works on.
    virtual const DataFileRecord& PlotRecord() const = 0;
    // Which tick steps follow a gesture: none, the pane's own, or both
    // plots'.
    using Steps = ViewState::Steps;
    // A gesture: move works on copies of the pane's shown ranges and of the
    // shown window, which then go to the view state as one change. False
    // when move declined: nothing changes.
    bool MoveWindow(const std::function<bool(PlotRanges&, TimeWindow&)>& move, Steps steps);
    // The steps a Shift+wheel zoom chooses.
    virtual Steps WheelZoomSteps() const { return Steps::Both; }
    // The pointer may work the plot (its data are there).
    virtual bool TakesPointer() const { return true; }
    // The marks of the text pane's cursor row, over the cached plot.
    void DrawTextMarks(QPainter& painter) const;
    // The values of the text pane's row this plot marks, null when the
    // pane has none; time, where the marks stand across.
    virtual const float* TextMarkRow(double& time) const = 0;
    // What the pane's image depends on besides what both panes show.
    virtual void AddToPaintKey(plotpaint::CacheKey& key) const = 0;
    // The pane's own part of following a change of the logs.
    virtual void FollowLogs(LogChange what) = 0;
    // What a pane adds to the two dialogs before they open.
    virtual void SetUpChannelDialog(CChannelPropierties& dialog, int channel, const DisplayUnits& units) = 0;
    virtual void SetUpTimeAxisDialog(CTimeAxisProp& dialog, const DisplayUnits& units) = 0;

    // --- Shared pieces of the painters and the mouse code ---
    // The data changed under the plot: the next paint draws it afresh.
    void DataChanged();
    // The texts around the plot: the tick labels' font (and the dates'),
    // the turned titles' and the time caption's, and the room between an
    // axis and its labels. On the screen all are the plot text font; paper
    // keeps the layout's proportions. No title or caption font has the
    // flag clear: the layout gives it no size.
    struct PlotTexts {
        QFont tick;
        QFont title;
        QFont caption;
        bool hasTitles = false;
        bool hasCaption = false;
        int gap = 0;
    };
    // width: the area's (the paper tick font follows it); titleHeight and
    // titleWidth, captionHeight and captionWidth: the paper fonts the
    // layout gives (a width of 0: none).
    PlotTexts TextsFor(const QPainter& painter, int textScale, int width, int titleHeight, int titleWidth,
                       int captionHeight, int captionWidth) const;
    // The side margin and the band above and below the plot: fractions of
    // the area, widened to hold the texts measured in their fonts (the
    // widest value label labelWidth; the screen also keeps room for the
    // usual labels, so that both panes line up).
    struct Margins {
        int side;
        int band;
    };
    Margins PlotMargins(const PlotTexts& texts, int labelWidth, int width, int height) const;
    // Room a value scale takes beside the plot: its labels, a turned title
    // and the gaps between them.
    static int ScaleRoom(const PlotTexts& texts, int labelWidth);
    // The widest label of the ticks in the font.
    static int LabelWidth(const QFont& font, const std::vector<plotaxes::AxisTick>& ticks);
    // The distance from the plot's bottom edge to the top of the time labels:
    // clear of the descent of a value label written on that edge.
    static int TimeLabelDrop(const PlotTexts& texts);
    // The white frame of the plot; the tick font set and the time scale
    // worked out. False for a window of no width: the frame alone.
    bool DrawFrame(QPainter& painter, const QFont& tickFont);
    // The time ticks with their grid, labels and dates (labels on every
    // n-th tick, as many as fit side by side); the ticks, for the caption.
    plotaxes::TimeTicks DrawTimeAxis(QPainter& painter, const PlotTexts& texts, int bottom, bool clock,
                                     int startSecond, const CTime& start, float timeUnitFactor);
    // One value scale's labels at x (on every n-th tick, as many as fit one
    // above the other), with the grid across the plot; stepPixels the
    // distance of two ticks.
    void DrawValueScale(QPainter& painter, const std::vector<plotaxes::AxisTick>& ticks,
                        const PlotTexts& texts, int x, bool leftSide, bool grid, double stepPixels);
    // The time caption under the plot.
    void DrawTimeCaption(QPainter& painter, const PlotTexts& texts, int bottom, const std::string& caption);
    // A turned title in its column: 90 degrees with its line from x to the
    // right, 270 with it from x to the left.
    void DrawTitle(QPainter& painter, const PlotTexts& texts, int x, int middle, const QString& title,
                   int degrees);
    // The window and pens of a record's curves.
    TraceWindow CurveWindow(const QRect& plot, float pixelsPerSecond) const;
    TracePens CurvePens(int channel, const QRect& plot) const;
    // One channel's curve, unless hidden or of no scale.
    void DrawCurve(QPainter& painter, const QRect& plot, TraceDecimator& decimator, int channel,
                   float pixelsPerUnit, JoinStyle style, const TracePens& pens,
                   std::vector<TracePrimitive>& primitives) const;
    // The job header band of an area from top to H whose plot keeps
    // plotMargins above and below it: a fifth of it in five rows, and on
    // the screen at least the room its rows take at the plot text size, in
    // fewer rows where five would leave the plot less than half the area
    // (paper keeps the fifth).
    panelayout::HeaderBand HeaderBandHeight(const QPainter& painter, int top, int H, int plotMargins) const;
    // The job header band above the plot, top its lower edge, its entries
    // in `rows` rows.
    void DrawPrintHeader(QPainter& painter, int left, int top, int right, int W, int H,
                         int rows = panelayout::kHeaderRows);
    // The starting and ending date of a survey's log as the band shows
    // them; empty for other time data, whose dates the job header holds.
    std::array<std::string, 2> SurveyLogDates() const;
    // The cursor moves to a time clicked on the plot.
    void SetTextCursor(double time, int source);
    // A cursor-mode click: a pick for the points collection, otherwise (when
    // armed) a survey time selector's; without the cursor the zoom box
    // starts.
    void PickOrStartBox(const QPoint& point);
    // Panning starts at the point.
    void StartPan(const QPoint& point);
    // A move while panning ends there rather than moving the cursor line
    // or the zoom box as well.
    bool m_panEndsMove = false;

    LogDocument& m_logs;
    ViewState& m_view;
    LogSubscription m_subscription{m_logs, this};
    ViewSubscription m_viewSubscription{m_view, this};
    ViewHost* m_host = nullptr;
    MinMaxPyramid m_pyramid;
    uint64_t m_dataGeneration = 0;

private:
    // Everything the pane's image depends on.
    plotpaint::CacheKey PaintKey() const;
    plotprint::PaintPage PagePainter();

    Pane m_pane;

    QImage m_cache; // an image, so that curves can be written into it directly
    plotpaint::CacheKey m_cacheKey;
    bool m_cacheValid = false;
    plotinteraction::WheelNotches m_wheel;
    int m_renderCount = 0;
};
