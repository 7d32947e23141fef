// The two plot painters on the offscreen platform: the layout kept for the
// mouse code, the curves in their colours, the legend of many channels, the
// shared time axis of the two panes, the cached image, and printing.
// With VARDEX_SCREENSHOT_DIR set to a folder the renders and the printed
// pages are kept there for a person to look at.
#include "toolmodel/UnitTables.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include "datafiles/DepthFileReader.h"
#include "datafiles/JobHeader.h"
#include "platform/MessageSink.h"
#include "platform/ScriptedUiServices.h"
#include "tests/platform/TempDir.h"
#include "tests/support/PlotTextChecks.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/views/FakeViewHost.h"
#include "views/PlotPainting.h"
#include "views/PlotPrint.h"
#include "views/ViewHost.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// Keeps the message codes in the order they arrive and shows nothing. Questions get the preset
// answer and other messages 0, so a test can play the user and then compare the whole list of
// codes.
class QuietSink : public MessageSink {
public:
    int AddMessage(int code, MessageKind kind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        codes.push_back(code);
        return kind == MessageKind::QUESTION ? answer : 0;
    }
    std::vector<int> codes;
    // 0 declines a question and 1 accepts it, as the test of OnClearPlots uses it.
    int answer = 0;
};

class TimeHost : public FakeViewHost<QuietSink> {
public:
    TimeHost() {
        units.tempLabel = "degC";
        units.pressureLabel = "bar";
    }
};

// The depth view's host: time data are there while the time view is given,
// the time plot's area the one it last painted.
class DepthHost : public FakeViewHost<QuietSink> {
public:
    // The log's start time is the one written in the header of FourTrackDtr, 14:30 on 15 March
    // 2021, so clock labels and file agree.
    DepthHost() {
        QuietLogSetUp edit(logs);
        edit.SetLogStartTime(CTime(2021, 3, 15, 14, 30, 0).GetTime());
        depthFileType = DEPTH_FILE_DTR;
        units.tempLabel = "degC";
        units.pressureLabel = "bar";
    }
    // Hands out the plot rectangle the time view kept from its last painting. The time view
    // therefore has to be rendered at the wanted size before the depth view; otherwise the depth
    // plot lines up with an old layout. Without a time view, left and right stay untouched.
    bool TimePlotSpan(int& left, int& right) const override {
        if (!timePlot)
            return false;
        left = timePlot->m_plotRect.left();
        right = timePlot->m_plotRect.right();
        return true;
    }

    // Sets the pointer and the loaded flag of this host's time data together, so the depth view
    // finds both or neither. Passing nullptr puts the depth plot back on its own.
    void ShowTimePlot(const CVardexView* view) {
        timePlot = view;
        QuietLogSetUp edit(logs);
        edit.Time().loaded = view != nullptr;
    }

    // Borrowed, not owned: the view given has to outlive its use here.
    const CVardexView* timePlot = nullptr;
};

// What a plot shows, changed as a test sets it up: one change of the view.
void ShowRanges(ViewState& view, ViewState::Plot plot, const std::function<void(PlotRanges&)>& change) {
    // Works on a copy, because Shown gives read access only and the ranges change through Show.
    // The window goes back as it was.
    PlotRanges ranges = view.Shown(plot);
    change(ranges);
    view.Show(plot, ranges, view.Window(), ViewState::Steps::None);
}

// Round sizes keep the layout's shares easy to follow: 6 % of 1000 is 60, and a fifth of 600 is
// 120.
constexpr int kWidth = 1000;
constexpr int kHeight = 600;

void Keep(const QImage& image, const std::string& name) {
    screenshots::Keep(image, name + ".png");
}

// Resizes first and then paints the widget into an image without showing it on a screen. Painting
// also refreshes what the view keeps of its layout, such as m_plotRect and m_legendRows, so tests
// read those after this call. RGB32 has opaque pixels that compare directly with QColor::rgb().
QImage Render(QWidget& view, int width = kWidth, int height = kHeight) {
    view.resize(width, height);
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of exactly the colour strictly inside the rectangle.
int CountColor(const QImage& image, const QRect& rect, QColor color) {
    int count = 0;
    // Both sides carry an alpha of 255, so equal colours compare equal. Pixels blended with their
    // surroundings do not count, which is why the tests ask for more than 20 pixels of a curve
    // rather than an exact number.
    const QRgb wanted = color.rgb();
    for (int y = rect.top() + 1; y < rect.bottom(); ++y)
        for (int x = rect.left() + 1; x < rect.right(); ++x)
            count += image.pixel(x, y) == wanted;
    return count;
}

// The screen's margin left of a plot: the layout's 6 % of the width, or the
// room the value scale's texts need at the screen's text size when more.
int LeftMargin(int width) {
    // Font metrics need a device to measure for; one pixel is enough. The width is divided before
    // it is multiplied, in whole numbers: 1000 gives 60 and 800 gives 48.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    const QFontMetrics metrics(plotpaint::ScreenTextFont(painter, 100), &probe);
    return std::max(width / 100 * 6, plotpaint::ValueScaleRoom(metrics, plotpaint::kScreenTextGap));
}

QColor ColorOf(uint32_t stored) {
    return plotpaint::ColorOf(stored);
}

// A LAS file of the given channels, each a slow wave of its own phase with
// a little noise, one sample every 10 s.
std::string WaveLas(const std::vector<std::string>& names, int rows) {
    // The three header pieces and the data columns are all built in the order of names, so the
    // channel index in a test is the index in that list.
    std::string curves, columns, units;
    for (const std::string& name : names) {
        curves += name + ".none : " + name + "\n";
        columns += "  " + name;
        units += "  none";
    }
    std::string text = timedata::LasHeader(curves, columns, units);
    for (int r = 0; r < rows; ++r) {
        std::string row = std::to_string(r * 10);
        for (size_t c = 0; c < names.size(); ++c) {
            // The phase of c radians keeps the curves apart. The noise runs through 0, 2, 4, 1, 3
            // and repeats, so the file is the same on each run and images can be compared. Values
            // stay between 10 and 94.
            const double value = 50.0 + 40.0 * std::sin(r / 15.0 + static_cast<double>(c)) + (r * 7 % 5);
            row += " " + std::to_string(value);
        }
        text += row + "\r\n";
    }
    return text;
}

// The order matters: JobLas takes the first so many of these names, and 25 is the most it can
// give.
const std::vector<std::string> kTwentyFive = {
    "RPS",   "PT100", "HCurr", "Press", "Temp",   "HVolt",  "RRateX", "RRateY", "RRateZ",
    "RateX", "RateY", "RateZ", "AcelX", "AcelY",  "AcelZ",  "RAcelX", "RAcelY", "RAcelZ",
    "TempG", "NIBR",  "GR",    "PTemp", "NITemp", "JOTemp", "GRTemp"};

// Four tracks: depth, speed, tension (hidden as loaded) and a collar locator.
std::string FourTrackDtr() {
    std::string text = "Job start time: 15/03/2021 02:30:00 PM\r\n\r\nTime Depth Speed Tension GR\r\n"
                       "sec m m/min lbs API\r\n--\r\n";
    // 601 rows one second apart. The depth drifts from 100 m down to about 413 m with swings of 20
    // m, the speed is a sawtooth from 30 to 89, and the tension stays between 500 and 548.
    for (int i = 0; i <= 600; ++i) {
        const double depth = 100.0 + 0.5 * i + 20.0 * std::sin(i / 40.0);
        text += std::to_string(i) + " " + std::to_string(depth) + " " + std::to_string(30 + (i % 60)) + " " +
                std::to_string(500 + 3 * (i % 17)) + " " + std::to_string(40 + 30 * std::sin(i / 9.0)) +
                "\r\n";
    }
    return text;
}

// Gives each test a time view and a depth view, each with its own host, log document and view
// state. What one view does to its window is therefore not seen by the other unless a test joins
// them through ShowTimePlot. The hosts are declared before the views that refer to them, so the
// views are destroyed first.
class PlotPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: a widget cannot be constructed without a running QApplication.
        qttest::EnsureQtApplication();
        timeView = std::make_unique<CVardexView>(timeHost.logs, timeHost.view);
        timeView->SetHost(&timeHost);
        depthView = std::make_unique<CVardexDepthView>(depthHost->logs, depthHost->view);
        depthView->SetHost(depthHost);
    }

    void LoadTime(const std::string& name, const std::string& bytes) {
        const std::string path = folder.File(name);
        // Binary mode keeps the "\r\n" line ends as written. The stream is a temporary, so the
        // file is flushed and closed at the end of this statement, before the view reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        timeView->m_filePath = path;
        timeView->m_fileTitle = name;
        timeView->m_textFormat = name.ends_with(".txt");
        // A failure here returns from this helper only; the test that called it goes on, with the
        // plot flags below unset.
        ASSERT_TRUE(timeView->LoadDataFile());
        // As Plot Data leaves the view.
        timeView->m_plotted = 1;
        timeView->m_zoomBoxStartEnabled = 1;
        timeView->m_zoomBoxApplyEnabled = 1;
    }
    void LoadDepth(const std::string& name, const std::string& bytes) {
        const std::string path = folder.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        // Unlike LoadTime, this leaves the zoom box flags alone, so a test that drags in the depth
        // plot sets them itself.
        ASSERT_TRUE(depthView->LoadDepthFile(path, name, false));
        depthView->m_plotted = 1;
    }
    // The time data marked loaded, as a test sets them up: nobody told.
    void MarkTimeLoaded() {
        QuietLogSetUp edit(timeHost.logs);
        edit.Time().loaded = 1;
    }

    TempDir folder;
    TimeHost timeHost;
    DepthHost depthHostObject;
    DepthHost* depthHost = &depthHostObject;
    std::unique_ptr<CVardexView> timeView;
    std::unique_ptr<CVardexDepthView> depthView;
};

// One view goes through all the files in turn, so the test also shows that a new file replaces the
// layout and legend of the one before. The header and the unit mask are set ahead of the load.
TEST_F(PlotPaintTest, TimePlotLayoutCurvesAndLegend) {
    struct Case {
        const char* name;
        std::string bytes;
        bool header;
        bool clock;
    };
    const Case cases[] = {
        {"press_temp.txt", timedata::TextFile(), false, false},
        {"five.las", timedata::LasFile(), false, true},
        {"five_header.las", timedata::LasFile(), true, false},
        {"waves25.las", WaveLas(kTwentyFive, 400), false, false},
        {"waves25_header.las", WaveLas(kTwentyFive, 400), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timeHost.header.m_showHeader = c.header;
        timeHost.header.m_client = "ACME Wireline";
        timeHost.header.m_well = "Kestrel-7";
        timeHost.units.mask = c.clock ? UNITS_ABSOLUTE_TIME : 0;
        LoadTime(c.name, c.bytes);
        const QImage image = Render(*timeView);
        Keep(image, std::string("time_") + c.name);

        // W = 1000, H = 600: margins of 60 (or what the scale's texts need)
        // and 42, the band a fifth of the height.
        const int band = c.header ? 120 : 0;
        const int margin = LeftMargin(1000);
        // The height is worked out whether or not the header is shown; only a shown header moves
        // the top of the plot down by it.
        EXPECT_EQ(timeView->m_headerBandHeight, 120);
        // With a margin of 60 and no header the corners are (60, 42) and (774, 558): 166 pixels
        // for the legend and one more margin stay free on the right, 42 above and below.
        EXPECT_EQ(timeView->m_plotRect, QRect(QPoint(margin, 42 + band), QPoint(1000 - 166 - margin, 558)));
        const PlotState& axis = timeHost.logs.TimeAxis();
        // The scale is the distance from the left edge to the right, 714 pixels for a margin of
        // 60, over the seconds of the window. QRect::width() would be one more, since it counts
        // both edge columns.
        EXPECT_FLOAT_EQ(timeView->m_pixelsPerSecond,
                        float(1000 - 166 - 2 * margin) /
                            (timeHost.view.WindowEnd() - timeHost.view.WindowStart()));

        // Every channel has its legend row, all of them beside the plot.
        const int channels = timeHost.logs.Time().channelCount;
        ASSERT_EQ(static_cast<int>(timeView->m_legendRows.size()), channels);
        for (const QRect& row : timeView->m_legendRows) {
            EXPECT_LE(row.height(), 32);
            EXPECT_GE(row.top(), timeView->m_plotRect.top());
            EXPECT_LE(row.bottom(), timeView->m_plotRect.bottom());
        }
        // The left scale's curve lies on top, in its colour.
        const int left = timeHost.view.LeftChannel();
        // A file may load its left channel hidden; then there is no curve to look for.
        if (!axis.hidden[left]) {
            EXPECT_GT(CountColor(image, timeView->m_plotRect, ColorOf(axis.channelColor[left])), 20);
        }
    }
}

TEST_F(PlotPaintTest, HiddenChannelDrawsNoCurveButKeepsItsLegendRow) {
    LoadTime("five.las", timedata::LasFile());
    const PlotState& axis = timeHost.logs.TimeAxis();
    const int left = timeHost.view.LeftChannel();
    {
        // A colour no other channel shares.
        QuietLogSetUp edit(timeHost.logs);
        edit.TimeAxis().channelColor[left] = 0x00a0b0c0;
    }
    const QColor color = ColorOf(axis.channelColor[left]);
    const QImage shown = Render(*timeView);
    // Fatal, because finding none of the colour later would prove nothing if it had not been there
    // before.
    ASSERT_GT(CountColor(shown, timeView->m_plotRect, color), 20);
    {
        QuietLogSetUp edit(timeHost.logs);
        edit.TimeAxis().hidden[left] = 1;
    }
    // axis is a reference to the live state, so the colour and the hidden flag set through the
    // edits are what this painting uses.
    const QImage hidden = Render(*timeView);
    EXPECT_EQ(CountColor(hidden, timeView->m_plotRect, color), 0);
    // The row count stays that of all channels, so a legend row's index remains the channel's
    // index.
    EXPECT_EQ(timeView->m_legendRows.size(), size_t(timeHost.logs.Time().channelCount));
    // The legend row is written in the hidden grey.
    EXPECT_GT(CountColor(hidden, timeView->m_legendRows[size_t(left)].adjusted(-2, -2, 2, 2),
                         plotpaint::HiddenColor()),
              0);
}

// m_marksFresh tells whether a painting took place: the test clears it, and a fresh painting sets
// it again. Still false after a render means that the image came from the cache.
TEST_F(PlotPaintTest, CachedImageFollowsDataAndState) {
    LoadTime("five.las", timedata::LasFile());
    const QImage first = Render(*timeView);
    // Nothing changed: the cached image is drawn again without painting.
    timeView->m_marksFresh = false;
    EXPECT_EQ(Render(*timeView), first);
    EXPECT_FALSE(timeView->m_marksFresh);

    // A scaled channel and a narrower window both paint afresh.
    timeHost.logs.ScaleTimeChannel(timeHost.view.LeftChannel() + 1, 0.5f, 0.0f);
    EXPECT_NE(Render(*timeView), first);
    EXPECT_TRUE(timeView->m_marksFresh);
    const QImage scaled = Render(*timeView);
    // Halves the window from its end and leaves the data alone, so the state by itself has to make
    // the cached image stale.
    timeHost.view.ShowWindow(timeHost.view.WindowStart(), timeHost.view.WindowEnd() / 2, false);
    EXPECT_NE(Render(*timeView), scaled);
}

TEST_F(PlotPaintTest, WindowOrRangeWithoutExtentDrawsWithoutDividing) {
    LoadTime("five.las", timedata::LasFile());
    const int left = timeHost.view.LeftChannel();
    // Minimum and maximum of the left channel become equal, a range whose scale would otherwise be
    // a division by zero.
    ShowRanges(timeHost.view, ViewState::Plot::Time,
               [left](PlotRanges& ranges) { ranges.scaleMax[left] = ranges.scaleMin[left]; });
    Render(*timeView);
    EXPECT_EQ(timeView->m_pixelsPerUnit[left], 0.0f);

    timeHost.view.ShowWindow(timeHost.view.WindowStart(), timeHost.view.WindowStart(), false);
    const QImage image = Render(*timeView);
    EXPECT_EQ(timeView->m_pixelsPerSecond, 0.0f);
    // The frame alone: its inside stays white.
    const QRect plot = timeView->m_plotRect;
    // CountColor leaves out the outermost pixel on each side, hence the 2 taken off both width and
    // height. The equality means that the inside has no curve, no grid line and no text.
    EXPECT_EQ(CountColor(image, plot, Qt::white), (plot.width() - 2) * (plot.height() - 2));
}

// Checks where the depth plot ends for few and many tracks, and then that it gives up its own
// layout for the time plot's extent when there is one. The first track's scale stands left of the
// plot and each further track takes a column on the right.
TEST_F(PlotPaintTest, DepthPlotColumnsFeetAndSharedTimeAxis) {
    struct Case {
        int tracks;
        int expectedRight;
    };
    // R = 1000: 60-pixel columns (or what the scale's texts need), squeezed
    // when they would leave the plot under 40 % of the width.
    const int column = LeftMargin(1000);
    // With 60-pixel columns four tracks need three on the right, so the plot ends at 820.
    // Twenty-five need 24, which would take 1440 pixels; they are squeezed to (600 - 60) / 24 = 22
    // pixels in whole numbers, and the plot ends at 472.
    const Case cases[] = {{1, 1000}, {4, 1000 - 3 * column}, {25, 1000 - 24 * ((600 - column) / 24)}};
    depthHost->units = DisplayUnits::FromMask(UNITS_FEET | UNITS_ABSOLUTE_TIME, depthHost->units);
    LoadDepth("four.dtr", FourTrackDtr());
    std::vector<std::string> labels = depthHost->logs.DepthAxis().channelLabels;
    labels.resize(25, "Extra [none]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks);
        {
            QuietLogSetUp edit(depthHost->logs);
            edit.DepthAxis().channelCount = static_cast<uint8_t>(c.tracks);
            edit.DepthAxis().channelLabels.assign(labels.begin(), labels.begin() + c.tracks);
        }
        const QImage image = Render(*depthView);
        EXPECT_EQ(depthView->m_plotRect.left(), column);
        EXPECT_EQ(depthView->m_plotRect.right(), c.expectedRight);
        EXPECT_GE(depthView->m_plotRect.width(), kWidth * 40 / 100);
        if (c.tracks == 4)
            Keep(image, "depth_four_tracks_feet");
    }

    // With time data the two plots share the horizontal extent.
    {
        QuietLogSetUp edit(depthHost->logs);
        edit.DepthAxis().channelCount = 4;
        edit.DepthAxis().channelLabels.assign(labels.begin(), labels.begin() + 4);
    }
    LoadTime("five.las", timedata::LasFile());
    // The order is needed: the depth host reads the rectangle that this painting leaves behind.
    Render(*timeView);
    depthHost->ShowTimePlot(timeView.get());
    Keep(Render(*depthView), "depth_four_tracks_under_time_plot");
    EXPECT_EQ(depthView->m_plotRect.left(), timeView->m_plotRect.left());
    EXPECT_EQ(depthView->m_plotRect.right(), timeView->m_plotRect.right());
}

TEST_F(PlotPaintTest, DepthCurvesInTheirColoursHiddenTrackSkipped) {
    LoadDepth("four.dtr", FourTrackDtr());
    const PlotState& axis = depthHost->logs.DepthAxis();
    // The loop below indexes four tracks, so another count ends the test here.
    ASSERT_EQ(axis.channelCount, 4);
    const QImage image = Render(*depthView);
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        const int pixels = CountColor(image, depthView->m_plotRect, ColorOf(axis.channelColor[t]));
        // Which tracks are hidden is taken from the loaded state instead of a fixed index, so the
        // test follows the defaults that loading applies to the labels.
        if (axis.hidden[t]) {
            EXPECT_EQ(pixels, 0);
        } else {
            EXPECT_GT(pixels, 20);
        }
    }
}

int PdfPages(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    int pages = 0;
    // "/Type /Page" also begins "/Type /Pages", the node that holds the page list. It is 11
    // characters long, so the character at offset 11 tells them apart, and an "s" there is not
    // counted.
    for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0; at = bytes.indexOf("/Type /Page", at + 1))
        pages += bytes.mid(at + 11, 1) != "s";
    return pages;
}

TEST_F(PlotPaintTest, PrintingGivesOnePageWithTheHeaderBand) {
    timeHost.header.m_showHeader = 1;
    timeHost.header.m_client = "ACME Wireline";
    timeHost.header.m_testOperator = "J. Smith";
    LoadTime("five.las", timedata::LasFile());
    LoadDepth("four.dtr", FourTrackDtr());

    // Pane 0 is the time view and pane 1 the depth view; both print with the same job loaded.
    for (int pane = 0; pane < 2; ++pane) {
        SCOPED_TRACE(pane);
        const std::string path = folder.File(pane == 0 ? "time.pdf" : "depth.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        const bool printed = pane == 0 ? timeView->PrintPlot(printer) : depthView->PrintPlot(printer);
        ASSERT_TRUE(printed);
        EXPECT_EQ(PdfPages(path), 1);
        screenshots::KeepFile(path, pane == 0 ? "time.pdf" : "depth.pdf");
    }
    // The page in 0.01 mm inside 10 mm margins: the band a fifth of the
    // area's height above the plot.
    const QRect& plot = timeView->m_plotRect;
    const int band = timeView->m_headerBandHeight;
    // 4000 units are 40 mm, so the area between the margins has to be more than 200 mm high.
    EXPECT_GT(band, 4000);
    EXPECT_GT(plot.top(), plotprint::kMargin + band);
    // Both views have left their printing state, which the screen layout checked below depends on.
    EXPECT_EQ(timeView->m_printing, 0);
    EXPECT_EQ(depthView->m_printing, 0);
    // Back on the screen the plot is laid out for the window again.
    Render(*timeView);
    EXPECT_EQ(timeView->m_plotRect.top(), 42 + 120);
}

TEST_F(PlotPaintTest, PreviewPutsTheMainTitleBack) {
    LoadTime("five.las", timedata::LasFile());
    QString title = "Vardex - [five.las]";
    QPrinter printer;
    bool closed = false;
    // The preview runs its own event loop and does not return until it is closed. A timer of 0 ms
    // queued beforehand fires inside that loop, where the dialog is the active modal widget, and
    // rejects it; without this the test would wait for a person.
    QTimer::singleShot(0, [&] {
        // The preview's own window changes the title; closing it restores.
        title = "Print Preview";
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            closed = true;
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    timeView->OnFilePrintPreview(
        printer, nullptr, [&] { return title; }, [&](const QString& text) { title = text; });
    // Shows that the timer found a dialog. Otherwise the title check could pass without a preview
    // having opened.
    EXPECT_TRUE(closed);
    EXPECT_EQ(title, "Vardex - [five.las]");
}

// Depth data from -30 to 20 s on the time data's clock.
void DepthRowsFromMinus30To20(LogDocument& logs) {
    // Pairs of time and depth. Two rows are enough, because the tests use only the extent in time:
    // it begins 30 s before the time data and ends well inside them.
    QuietLogSetUp edit(logs);
    testrecords::FillRows(edit.Depth().record, {{-30, 100}, {20, 120}});
    edit.Depth().loaded = true;
}

void Mouse(QWidget& view, QEvent::Type type, Qt::MouseButton button, QPoint at,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // Follows Qt's rules for mouse events: a move reports no button of its own but lists the held
    // ones, a press has the button in both places, and after a release none is held. sendEvent
    // handles the event before it returns, so a test can check the result on the next line.
    QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      modifiers);
    QApplication::sendEvent(&view, &event);
}

TEST_F(PlotPaintTest, MouseZoomsPansHidesAndReturnsBothPlotsToTheFullView) {
    LoadTime("waves25.las", WaveLas(kTwentyFive, 400));
    MarkTimeLoaded();
    DepthRowsFromMinus30To20(timeHost.logs);
    Render(*timeView);
    const PlotState& axis = timeHost.logs.TimeAxis();
    const PlotRanges& shown = timeHost.view.Shown(ViewState::Plot::Time);
    const TimeWindow& window = timeHost.view.Window();
    // Copies, unlike shown and window above, which are references and follow the view as the mouse
    // changes it.
    const PlotRanges full = shown;
    const TimeWindow fullWindow = window;
    const QRect plot = timeView->m_plotRect;

    // A drag across the middle half of the plot zooms both plots to it.
    const QPoint from(plot.left() + (plot.right() - plot.left()) / 4, plot.top() + 20);
    const QPoint to(plot.left() + (plot.right() - plot.left()) * 3 / 4, plot.bottom() - 20);
    Mouse(*timeView, QEvent::MouseButtonPress, Qt::LeftButton, from);
    Mouse(*timeView, QEvent::MouseMove, Qt::LeftButton, to);
    Mouse(*timeView, QEvent::MouseButtonRelease, Qt::LeftButton, to);
    const float span = fullWindow.end - fullWindow.start;
    // The corners fall on whole pixels. With a plot 714 pixels wide one pixel is span / 714, so
    // span / 500 allows a little more than one.
    EXPECT_NEAR(window.start, fullWindow.start + span / 4, span / 500);
    EXPECT_NEAR(window.end, fullWindow.start + span * 3 / 4, span / 500);
    EXPECT_TRUE(timeHost.view.Zoomed());

    // A small box is a click.
    const TimeWindow zoomed = window;
    Mouse(*timeView, QEvent::MouseButtonPress, Qt::LeftButton, from);
    // 8 pixels each way is below the limit of IsZoomBox, which wants more than 10 in at least one
    // direction.
    Mouse(*timeView, QEvent::MouseMove, Qt::LeftButton, from + QPoint(8, 8));
    Mouse(*timeView, QEvent::MouseButtonRelease, Qt::LeftButton, from + QPoint(8, 8));
    EXPECT_EQ(window.start, zoomed.start);

    // A right drag to the left moves the window later.
    Mouse(*timeView, QEvent::MouseButtonPress, Qt::RightButton, to);
    Mouse(*timeView, QEvent::MouseMove, Qt::RightButton, to - QPoint(100, 0));
    Mouse(*timeView, QEvent::MouseButtonRelease, Qt::RightButton, to - QPoint(100, 0));
    EXPECT_GT(window.start, zoomed.start);

    // Ctrl+click on a legend row hides its channel; Ctrl+double-click on a
    // hidden row hides them all.
    Render(*timeView);
    // Rendered again just before, so the rows are those of the present layout.
    const QPoint row = timeView->m_legendRows[0].center();
    ASSERT_EQ(axis.hidden[0], 0);
    Mouse(*timeView, QEvent::MouseButtonPress, Qt::LeftButton, row, Qt::ControlModifier);
    EXPECT_EQ(axis.hidden[0], 1);
    // The double-click gives all channels the state of the clicked row. The press before has just
    // hidden this one, so all are hidden; a shown row shows them all.
    Mouse(*timeView, QEvent::MouseButtonDblClick, Qt::LeftButton, row, Qt::ControlModifier);
    for (int c = 0; c < timeHost.logs.Time().channelCount; ++c)
        EXPECT_EQ(axis.hidden[c], 1) << c;

    // A right double-click returns to the full view, widened to the depth data.
    Mouse(*timeView, QEvent::MouseButtonDblClick, Qt::RightButton, plot.center());
    // The depth data begin at -30 s, before the time data, and move the start. Their end at 20 s
    // lies inside the time data, so the end of the window stays where it was.
    EXPECT_EQ(window.start, -30);
    EXPECT_EQ(window.end, fullWindow.end);
    EXPECT_EQ(shown.scaleMin[0], full.scaleMin[0]);
    EXPECT_FALSE(timeHost.view.Zoomed());
}

TEST_F(PlotPaintTest, WheelAndCursorLine) {
    LoadTime("waves25.las", WaveLas(kTwentyFive, 400));
    MarkTimeLoaded();
    Render(*timeView);
    const TimeWindow& window = timeHost.view.Window();
    const float width = window.end - window.start;
    const QPointF middle = QRectF(timeView->m_plotRect).center();
    // Two half notches make one: Shift zooms in about the pointer.
    for (int i = 0; i < 2; ++i) {
        // A full notch is 120 units of angle. The first 60 are only remembered and the second
        // complete the notch, so the window shrinks once, to nine tenths.
        QWheelEvent wheel(middle, timeView->mapToGlobal(middle), QPoint(), QPoint(0, 60), Qt::NoButton,
                          Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(timeView.get(), &wheel);
    }
    EXPECT_NEAR(window.end - window.start, width * 0.9f, width / 1000);

    // The cursor line follows the mouse over the cached plot: no render.
    timeView->OnCursorStart();
    Render(*timeView);
    // Taken after a render with the cursor already on, so switching it on does not count as one of
    // the renders below.
    const int renders = timeView->RenderCount();
    for (int x = 0; x < 5; ++x) {
        Mouse(*timeView, QEvent::MouseMove, Qt::NoButton, middle.toPoint() + QPoint(10 * x, 0));
        Render(*timeView);
    }
    // The last of the five moves is 10 x 4 = 40 pixels right of the middle.
    EXPECT_EQ(timeView->m_cursorX, middle.toPoint().x() + 40);
    EXPECT_EQ(timeView->RenderCount(), renders);
}

TEST_F(PlotPaintTest, ClearPlotsAsksRefusesAndClearsBothPlots) {
    LoadTime("five.las", timedata::LasFile());
    {
        QuietLogSetUp edit(timeHost.logs);
        edit.Time().loaded = 1;
        edit.Depth().loaded = true;
    }
    // Loading may have reported messages of its own; the list compared below should hold only
    // those of OnClearPlots.
    timeHost.sink.codes.clear();

    // Three attempts, each stopped for another reason: a survey holds the time view (411), picks
    // are being collected (412), and the question is declined (413). Each block is lifted before
    // the next attempt, since otherwise the first would answer for all of them.
    timeHost.logs.SetSurveyHoldsTimeView(true);
    timeView->OnClearPlots();
    timeHost.logs.SetSurveyHoldsTimeView(false);
    timeView->m_picking.collecting = [] { return true; };
    timeView->OnClearPlots();
    timeView->m_picking.collecting = nullptr;
    timeHost.sink.answer = 0;
    timeView->OnClearPlots();
    EXPECT_EQ(timeHost.sink.codes, (std::vector<int>{411, 412, 413}));
    EXPECT_EQ(timeView->m_plotted, 1);

    timeHost.sink.answer = 1;
    timeView->OnClearPlots();
    EXPECT_EQ(timeView->m_plotted, 0);
    // The record and the time data have separate loaded flags, and clearing has to reset both.
    EXPECT_FALSE(timeHost.logs.Time().record.loaded);
    EXPECT_EQ(timeHost.logs.Time().loaded, 0);
    EXPECT_FALSE(timeHost.logs.Depth().loaded);
    // Without asking: the time plot alone.
    LoadTime("five.las", timedata::LasFile());
    {
        QuietLogSetUp edit(timeHost.logs);
        edit.Depth().loaded = true;
    }
    // With 0 the call asks nothing and leaves the depth data loaded, where the accepted question
    // above cleared both.
    timeView->ClearPlots(0);
    EXPECT_EQ(timeView->m_plotted, 0);
    EXPECT_TRUE(timeHost.logs.Depth().loaded);
}

TEST_F(PlotPaintTest, DepthDragZoomsBothPlotsAndRightDoubleClickReturns) {
    LoadDepth("four.dtr", FourTrackDtr());
    // LoadDepth does not set these; they let a drag start a zoom box and apply it.
    depthView->m_zoomBoxStartEnabled = 1;
    depthView->m_zoomBoxApplyEnabled = 1;
    LoadTime("five.las", timedata::LasFile());
    depthHost->ShowTimePlot(timeView.get());
    // The time view comes first, because the depth plot takes its left and right from it.
    Render(*timeView);
    Render(*depthView);
    const PlotRanges& depth = depthHost->view.Shown(ViewState::Plot::Depth);
    const TimeWindow& window = depthHost->view.Window();
    const PlotRanges full = depth;
    const TimeWindow fullWindow = window;
    const QRect plot = depthView->m_plotRect;
    // The box runs from the middle of the plot nearly to its right edge, so the start of the
    // window has to move later.
    const QPoint from(plot.left() + (plot.right() - plot.left()) / 2, plot.top() + 10);
    const QPoint to(plot.right() - 5, plot.bottom() - 10);
    Mouse(*depthView, QEvent::MouseButtonPress, Qt::LeftButton, from);
    Mouse(*depthView, QEvent::MouseMove, Qt::LeftButton, to);
    Mouse(*depthView, QEvent::MouseButtonRelease, Qt::LeftButton, to);
    EXPECT_GT(window.start, fullWindow.start);
    EXPECT_TRUE(depthHost->view.Zoomed());

    Mouse(*depthView, QEvent::MouseButtonDblClick, Qt::RightButton, plot.center());
    EXPECT_EQ(window.start, fullWindow.start);
    EXPECT_EQ(depth.scaleMin[0], full.scaleMin[0]);
    EXPECT_FALSE(depthHost->view.Zoomed());
}

TEST_F(PlotPaintTest, TimePlotDoubleClicksOpenTheFileDialogPropertiesAndTimeAxis) {
    // File dialogs are answered by the script and recorded, so no window opens and the test can
    // count them.
    ScopedScriptedUi ui;
    // Nothing plotted: the file dialog (cancelled here).
    Render(*timeView);
    Mouse(*timeView, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(kWidth / 2, kHeight / 2));
    EXPECT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::OpenFile).size(), 1u);
    EXPECT_EQ(timeView->m_plotted, 0);

    LoadTime("waves25.las", WaveLas(kTwentyFive, 400));
    MarkTimeLoaded();
    Render(*timeView);
    const PlotState& axis = timeHost.logs.TimeAxis();

    // A legend row: that channel's properties; OK with a new range zooms.
    int opened = -1;
    // Takes the place of running the dialog and plays the user: initialise, change the fields,
    // press OK. The fields are set after OnInitDialog and before OnOK, in the order a person would
    // cause. The captured variables belong to this test, so the hook must not run after it.
    timeView->m_runChannelProperties = [&](CChannelPropierties& dialog) {
        opened = dialog.m_channel;
        dialog.OnInitDialog();
        dialog.m_min = -1.0f;
        dialog.m_max = 1.0f;
        dialog.m_hide = 1;
        dialog.m_changed = 1;
        dialog.OnOK();
        return int(DialogObject::IdOk);
    };
    Mouse(*timeView, QEvent::MouseButtonDblClick, Qt::LeftButton, timeView->m_legendRows[3].center());
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(timeHost.view.Shown(ViewState::Plot::Time).scaleMin[3], -1.0f);
    EXPECT_EQ(axis.hidden[3], 1);
    // The range of one channel differs from the full one, and that alone counts as zoomed although
    // the window has not moved.
    EXPECT_TRUE(timeHost.view.Zoomed());

    // Ctrl+double-click on a shown row shows them all.
    Mouse(*timeView, QEvent::MouseButtonDblClick, Qt::LeftButton, timeView->m_legendRows[0].center(),
          Qt::ControlModifier);
    for (int c = 0; c < timeHost.logs.Time().channelCount; ++c)
        EXPECT_EQ(axis.hidden[c], 0) << c;

    // The band below the plot: the time-axis dialog, for both plots.
    std::pair<float, float> offered;
    timeView->m_runTimeAxis = [&](CTimeAxisProp& dialog) {
        offered = {dialog.m_dataStart, dialog.m_dataEnd};
        dialog.OnInitDialog();
        dialog.m_start = 100.0f;
        dialog.m_end = 200.0f;
        dialog.OnOK();
        return int(DialogObject::IdOk);
    };
    // Has to come before the double-click: the dialog is offered the full window, which the depth
    // data widen down to -30 s.
    DepthRowsFromMinus30To20(timeHost.logs);
    const QRect plot = timeView->m_plotRect;
    Mouse(*timeView, QEvent::MouseButtonDblClick, Qt::LeftButton,
          QPoint(plot.center().x(), plot.bottom() + 5));
    // The full window widened to the depth data's.
    EXPECT_EQ(offered.first, -30.0f);
    EXPECT_EQ(offered.second, timeHost.logs.Time().fullEnd);
    EXPECT_EQ(timeHost.view.WindowStart(), 100.0f);
    EXPECT_EQ(timeHost.view.WindowEnd(), 200.0f);
}

TEST_F(PlotPaintTest, DepthPlotDoubleClicksAndWheel) {
    ScopedScriptedUi ui;
    // Nothing plotted: Plot Depth and its file dialog.
    Render(*depthView);
    Mouse(*depthView, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(kWidth / 2, kHeight / 2));
    EXPECT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::OpenFile).size(), 1u);

    LoadDepth("four.dtr", FourTrackDtr());
    depthHost->units = DisplayUnits::FromMask(UNITS_FEET, depthHost->units);
    Render(*depthView);
    const TimeWindow& window = depthHost->view.Window();
    const QRect plot = depthView->m_plotRect;
    std::vector<std::pair<int, float>> opened;
    // Notes which track the dialog was opened for and with what factor, then cancels, so the three
    // double-clicks leave the ranges as they are.
    depthView->m_runChannelProperties = [&](CChannelPropierties& dialog) {
        opened.emplace_back(dialog.m_channel, dialog.m_factor);
        return int(DialogObject::IdCancel);
    };
    // Left of the plot: the depth track, in feet; each value column its track.
    Mouse(*depthView, QEvent::MouseButtonDblClick, Qt::LeftButton,
          QPoint(plot.left() - 5, plot.center().y()));
    Mouse(*depthView, QEvent::MouseButtonDblClick, Qt::LeftButton,
          QPoint(plot.right() + 5, plot.center().y()));
    // 5 pixels inside the right edge of the view is the last column, track 3; 5 pixels right of
    // the plot, as above, is the first one, track 1.
    const int column = depthView->width() - 5;
    Mouse(*depthView, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(column, plot.center().y()));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].first, 0);
    // Feet in a metre: the depth track is converted for the dialog, while the value tracks keep a
    // factor of 1.
    EXPECT_FLOAT_EQ(opened[0].second, 3.2808399f);
    EXPECT_EQ(opened[1].first, 1);
    EXPECT_EQ(opened[2].first, 3);
    EXPECT_EQ(opened[2].second, 1.0f);

    // The bottom band: the time-axis dialog.
    int timeAxisRuns = 0;
    depthView->m_runTimeAxis = [&](CTimeAxisProp& dialog) {
        ++timeAxisRuns;
        dialog.OnInitDialog();
        dialog.m_start = 50.0f;
        dialog.m_end = 150.0f;
        dialog.OnOK();
        return int(DialogObject::IdOk);
    };
    Mouse(*depthView, QEvent::MouseButtonDblClick, Qt::LeftButton,
          QPoint(plot.center().x(), depthView->height() - 3));
    EXPECT_EQ(timeAxisRuns, 1);
    EXPECT_EQ(window.start, 50.0f);
    EXPECT_EQ(window.end, 150.0f);
    EXPECT_TRUE(depthHost->view.Zoomed());

    // Ctrl+wheel moves the window by a tenth of its width; Shift zooms in.
    const QPointF middle = QRectF(plot).center();
    auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
        QWheelEvent event(middle, depthView->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(depthView.get(), &event);
    };
    // The dialog left a window of 50 to 150 s, so one notch moves it by 10 s to 60 to 160 s. The
    // Shift notch after it cuts the width from 100 to 90.
    wheel(Qt::ControlModifier, 120);
    EXPECT_FLOAT_EQ(window.start, 60.0f);
    EXPECT_FLOAT_EQ(window.end, 160.0f);
    wheel(Qt::ShiftModifier, 120);
    EXPECT_NEAR(window.end - window.start, 90.0f, 0.01f);
}

} // namespace

namespace {

// Rows of the image between top and bottom (inclusive) with a dark pixel
// between left and right: how tall the text drawn there is.
int DarkRows(const QImage& image, int left, int right, int top, int bottom) {
    // The limits are clamped to the image, so callers may pass a band that reaches past its edge.
    int rows = 0;
    for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y)
        for (int x = std::max(0, left); x <= std::min(right, image.width() - 1); ++x)
            if (qGray(image.pixel(x, y)) < 96) {
                ++rows;
                // One dark pixel is enough for a row; going on would count the same row again.
                break;
            }
    return rows;
}

TEST(PlotText, ScreenTextFollowsTheApplicationFontAndNeverGoesBelowEightPoints) {
    struct Case {
        double points;
        int textScale;
        int dpi;
        int pixels;
    };
    // Points times scale, at least 8 points, become pixels at dpi / 72. 9 points at 96 dpi are 12
    // pixels. 6 points, and 9 points at 50 %, are both raised to 8 and round from 10.7 to 11. 12
    // points at 150 % are 18 points, or 24 pixels.
    for (const Case& c : {Case{9.0, 100, 96, 12}, Case{6.0, 100, 96, 11}, Case{9.0, 50, 96, 11},
                          Case{12.0, 150, 96, 24}, Case{9.0, 100, 144, 18}}) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(plotpaint::ScreenTextPixels(c.points, c.textScale, c.dpi), c.pixels);
    }
}

TEST(PlotText, PaperFontsKeepTheFacesProportions) {
    qttest::EnsureQtApplication();
    for (int width : {40, 138, 300}) {
        SCOPED_TRACE(width);
        const QFont font = plotpaint::PlotFontOfWidth(width);
        // In Qt 0 means that no stretch is set and 100 is the natural width. The wanted width
        // therefore has to come from the size of the font and not from squeezing its letters.
        EXPECT_TRUE(font.stretch() == 0 || font.stretch() == 100) << font.stretch();
        EXPECT_NEAR(QFontMetricsF(font).averageCharWidth(), width, width * 0.1 + 1);
    }
}

TEST_F(PlotPaintTest, TickLabelsAreLegibleInLowPanesAndTheMarginsHoldThem) {
    LoadTime("five.las", timedata::LasFile());
    LoadDepth("four.dtr", FourTrackDtr());
    depthHost->ShowTimePlot(timeView.get());
    // Two low panes and a taller one. In the low ones, text sized as a share of the height would
    // become too small to read.
    for (const QSize size : {QSize(1600, 170), QSize(1600, 400), QSize(800, 240)}) {
        SCOPED_TRACE(size.height());
        const QImage time = Render(*timeView, size.width(), size.height());
        const QImage depth = Render(*depthView, size.width(), size.height());
        Keep(time, "time_" + std::to_string(size.height()));
        Keep(depth, "depth_" + std::to_string(size.height()));
        QImage probe(1, 1, QImage::Format_RGB32);
        QPainter painter(&probe);
        const QFontMetrics metrics(plotpaint::ScreenTextFont(painter, 100), &probe);
        painter.end();
        EXPECT_GE(metrics.ascent(), 8);
        // Each image goes with the plot rectangle of its own view; pointers keep the images from
        // being copied into the list.
        for (const auto& [image, plot] :
             {std::pair{&time, timeView->m_plotRect}, {&depth, depthView->m_plotRect}}) {
            // Room under the plot for the tick labels and the caption, left of
            // it for the value scale and its title.
            EXPECT_GE(size.height() - 1 - plot.bottom(), 2 * metrics.height());
            EXPECT_GE(plot.left(), plotpaint::ValueScaleRoom(metrics, plotpaint::kScreenTextGap));
            // The time labels under the plot are drawn at that size.
            EXPECT_GE(DarkRows(*image, plot.left(), plot.right(), plot.bottom() + 2,
                               plot.bottom() + 1 + metrics.height()),
                      metrics.ascent() * 2 / 3);
        }
    }
}

} // namespace

namespace {

using plotpaint::TextRole;

std::string Describe(const plotpaint::TextBoxes::Text& text) {
    const QRectF& b = text.box;
    return "\"" + text.text.toStdString() + "\" at (" + std::to_string(int(b.left())) + "," +
           std::to_string(int(b.top())) + " " + std::to_string(int(b.width())) + "x" +
           std::to_string(int(b.height())) + ")";
}

// A text crosses a frame when it lies neither inside it nor outside it, a
// device pixel clear of its line.
bool Crosses(const QRectF& frame, const QRectF& box) {
    // The frame is grown by a pixel for the outside test and shrunk by one for the inside test.
    // With a frame from 0 to 100, a box beginning at 100.5 still crosses, one beginning at 101 is
    // outside, and one from 5 to 50 is inside.
    return box.intersects(frame.adjusted(-1, -1, 1, 1)) && !frame.adjusted(1, 1, -1, -1).contains(box);
}

// Everything a painter reported: no text over another or over a frame's
// line, every value scale's labels an even sequence of values at even
// distances, every legend row at the plot text's size at the least, the
// header rows a quarter line apart. Returns the faults found (the first
// few written out).
int ExpectLegible(const plotpaint::TextBoxes& boxes, const std::string& what) {
    int faults = 0;
    auto fault = [&](const std::string& text) {
        // All faults are counted but only the first four written out, so a broken layout does not
        // flood the log. The failure is raised here; callers need not look at the returned number.
        if (++faults <= 4)
            ADD_FAILURE() << what << ": " << text;
    };
    const auto& texts = boxes.texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Each pair is compared once. Boxes that only touch do not intersect in QRectF, so
        // neighbouring texts may share an edge.
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (texts[i].box.intersects(texts[j].box))
                fault(Describe(texts[i]) + " overlaps " + Describe(texts[j]));
        for (const QRectF& frame : boxes.frames)
            if (Crosses(frame, texts[i].box))
                fault(Describe(texts[i]) + " crosses a frame");
    }

    // Value labels by scale: a left scale's labels end at one x, the
    // others' start at one x.
    std::map<std::pair<bool, int>, std::vector<const plotpaint::TextBoxes::Text*>> scales;
    double tickHeight = 0.0;
    // The plot's frame is taken to be the last one reported; with a job header its band is the
    // first. Painters have to keep that order, because the side of a scale is judged against this
    // rectangle.
    const QRectF plot = boxes.frames.empty() ? QRectF() : boxes.frames.back();
    for (const auto& text : texts) {
        if (text.role != TextRole::ValueLabel)
            continue;
        tickHeight = std::max(tickHeight, text.box.height());
        const bool left = text.box.right() <= plot.left();
        // Rounding the shared edge to a whole pixel puts labels of one scale under one key even
        // when their widths leave small fractions.
        scales[{left, int(std::lround(left ? text.box.right() : text.box.left()))}].push_back(&text);
    }
    for (auto& [key, labels] : scales) {
        // From the bottom of the plot upwards, so the values come in the order of the scale.
        std::sort(labels.begin(), labels.end(), [](auto* a, auto* b) { return a->box.top() > b->box.top(); });
        // Evenness takes three labels; scales with fewer have nothing to compare. 40, 50, 60
        // passes with differences of 10 and 10, while 40, 50, 70 is a fault.
        for (size_t k = 2; k < labels.size(); ++k) {
            const double v0 = labels[k - 2]->text.trimmed().toDouble();
            const double v1 = labels[k - 1]->text.trimmed().toDouble();
            const double v2 = labels[k]->text.trimmed().toDouble();
            if (std::abs((v2 - v1) - (v1 - v0)) > 1e-6 * std::max(1.0, std::abs(v1 - v0)))
                fault("uneven value labels " + Describe(*labels[k - 2]) + ", " + Describe(*labels[k - 1]) +
                      ", " + Describe(*labels[k]));
            const double d0 = labels[k - 2]->box.top() - labels[k - 1]->box.top();
            // Distances may differ by 2 pixels, since ticks placed on whole pixels cannot all be
            // equally far apart.
            const double d1 = labels[k - 1]->box.top() - labels[k]->box.top();
            if (std::abs(d1 - d0) > 2.0)
                fault("unevenly spaced value labels at " + Describe(*labels[k]));
        }
    }
    for (const auto& text : texts)
        if (text.role == TextRole::Legend && text.box.height() + 0.5 < tickHeight)
            fault("legend row smaller than the tick labels: " + Describe(text));

    // Header rows: the tops of each column's rows, a quarter line apart.
    std::map<int, std::vector<QRectF>> columns;
    for (const auto& text : texts)
        if (text.role == TextRole::Header)
            columns[int(std::lround(text.box.left()))].push_back(text.box);
    for (auto& [x, rows] : columns) {
        std::sort(rows.begin(), rows.end(),
                  [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
        // The gap between the bottom of one row and the top of the next, with half a pixel for
        // rounding: rows 16 pixels high need at least 3.5.
        for (size_t k = 1; k < rows.size(); ++k)
            if (rows[k].top() - rows[k - 1].bottom() < rows[k].height() / 4 - 0.5)
                fault("header rows closer than a quarter line at x " + std::to_string(x));
    }
    return faults;
}

int Count(const plotpaint::TextBoxes& boxes, TextRole role) {
    return static_cast<int>(std::count_if(boxes.texts.begin(), boxes.texts.end(),
                                          [role](const auto& text) { return text.role == role; }));
}

// A depth file of four tracks, widened to `tracks` as a file of more would
// give them: the further tracks take the scales of the first four.
void WidenDepthTracks(PlotState& axis, PlotRanges& ranges, int tracks) {
    // Expects the four loaded labels. Further tracks copy scale and colour from index t % 4, so
    // the sixth (index 5) looks like the second. For fewer than four the loop does not run and the
    // resize below cuts the labels. The ranges are the caller's copy and take effect only once
    // passed to Show.
    std::vector<std::string> labels = axis.channelLabels;
    for (int t = 4; t < tracks; ++t) {
        labels.resize(size_t(t + 1));
        labels[size_t(t)] = "Track" + std::to_string(t + 1) + " [units]";
        ranges.scaleMin[t] = ranges.scaleMin[t % 4];
        ranges.scaleMax[t] = ranges.scaleMax[t % 4];
        ranges.scaleStep[t] = ranges.scaleStep[t % 4];
        axis.channelColor[t] = axis.channelColor[t % 4];
    }
    labels.resize(size_t(tracks));
    axis.channelLabels = labels;
    axis.channelCount = static_cast<uint8_t>(tracks);
}

// The time plot of a job of `channels` channels, 0 to 600 s every 10 s.
std::string JobLas(int channels) {
    // 61 rows of 10 s cover 0 to 600 s with both ends, the window that the dense cases set.
    return WaveLas(std::vector<std::string>(kTwentyFive.begin(), kTwentyFive.begin() + channels), 61);
}

struct LayoutCase {
    int channels;
    bool denseTicks; // a grid line every 10 s and every value unit
    bool header;
    bool clock;
};

// From one channel to all twenty-five, mixed with dense ticks, header and clock. The test of the
// printed titles takes the second entry by its index, so new cases belong at the end.
const LayoutCase kLayoutCases[] = {
    {1, false, false, false}, {5, true, true, false}, {16, true, false, true},
    {25, false, true, false}, {25, true, true, true}, {5, false, false, true},
};

class PlotTextLayoutTest : public PlotPaintTest {
protected:
    void SetUpTime(const LayoutCase& c) {
        ShowHeader(c.header);
        timeHost.units.mask = c.clock ? UNITS_ABSOLUTE_TIME : 0;
        LoadTime("job" + std::to_string(c.channels) + ".las", JobLas(c.channels));
        {
            QuietLogSetUp edit(timeHost.logs);
            // Hides a channel in the middle so that the legend also has a row in the hidden style;
            // the single-channel case has no index 2.
            if (c.channels >= 5)
                edit.TimeAxis().hidden[2] = 1;
        }
        // The right scale shows the last channel. With one channel both scales show the same one,
        // and the plot still has two titles.
        timeHost.view.SetRightChannel(c.channels - 1);
        if (c.denseTicks) {
            PlotRanges ranges = timeHost.view.Shown(ViewState::Plot::Time);
            ranges.timeStep = 10.0f;
            // 100 steps of one unit with four-digit labels, and 60 grid lines in time: far more
            // than there is room to label, so the painter has to thin them out. The curves lie
            // outside this range, which does not matter to a test of the texts.
            for (int ch = 0; ch < c.channels; ++ch) {
                ranges.scaleMin[ch] = 1700.0f;
                ranges.scaleMax[ch] = 1800.0f;
                ranges.scaleStep[ch] = 1.0f;
            }
            timeHost.view.Show(ViewState::Plot::Time, ranges, {0.0f, 600.0f}, ViewState::Steps::None);
        }
    }
    // Fills the fields in either case, so a hidden header is hidden by its flag and not because it
    // is empty.
    void ShowHeader(bool show) {
        timeHost.header.m_showHeader = show;
        timeHost.header.m_client = "ACME Wireline Services International";
        timeHost.header.m_field = "North Field";
        timeHost.header.m_well = "Kestrel-7";
        timeHost.header.m_jobDescription = "Production logging, memory mode, three passes";
        timeHost.header.m_startDateText = "15-Mar-19, 10:20";
        timeHost.header.m_endDateText = "15-Mar-19, 10:30";
        timeHost.header.m_testOperator = "J. Smith";
        timeHost.header.m_comments = "Tool string: head, gamma ray, pressure, temperature";
        timeHost.header.m_comments2 = "Second comment line";
    }
    void SetUpDepth(const LayoutCase& c) {
        depthHost->units.mask = c.clock ? UNITS_ABSOLUTE_TIME : 0;
        LoadDepth("four.dtr", FourTrackDtr());
        // Copied after the load and before the widening, so it starts from the file's own scales
        // and then takes those of the added tracks. Both parts reach the view together in the Show
        // at the end.
        PlotRanges ranges = depthHost->view.Shown(ViewState::Plot::Depth);
        {
            QuietLogSetUp edit(depthHost->logs);
            WidenDepthTracks(edit.DepthAxis(), ranges, c.channels);
        }
        if (c.denseTicks) {
            ranges.timeStep = 10.0f;
            // 80 steps of depth, and 80 steps on the next track with negative values, whose labels
            // are wider by the sign.
            ranges.scaleMin[0] = 0.0f;
            ranges.scaleMax[0] = 800.0f;
            ranges.scaleStep[0] = 10.0f;
            if (c.channels > 1) {
                ranges.scaleMin[1] = -100.0f;
                ranges.scaleMax[1] = 300.0f;
                ranges.scaleStep[1] = 5.0f;
            }
        }
        depthHost->view.Show(ViewState::Plot::Depth, ranges, depthHost->view.Window(),
                             ViewState::Steps::None);
    }
};

plotpaint::TextBoxes PaintScreen(CPlotView& view, QSize size, const std::string& keep) {
    view.resize(size);
    QImage image;
    const plotpaint::TextBoxes boxes = plottexts::Paint(view, &image);
    if (!keep.empty())
        Keep(image, keep);
    return boxes;
}

plotpaint::TextBoxes PaintPaper(CPlotView& view, QPageLayout::Orientation orientation,
                                const std::string& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(600);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
    plotpaint::TextBoxes boxes;
    view.m_textBoxes = &boxes;
    // Not a fatal check, so the pointer below is reset even when printing fails. The view outlives
    // the local boxes, and a pointer left in it would refer to a destroyed object at the next
    // painting.
    EXPECT_TRUE(view.PrintPlot(printer));
    view.m_textBoxes = nullptr;
    return boxes;
}

const QSize kScreenSizes[] = {{800, 500}, {1000, 650}, {1600, 1000}, {2560, 1440}};

// The job header on the screen: every row at least as tall as the value
// labels (the plot text size), all of them inside the band's frame.
void ExpectHeaderAtPlotTextSize(const plotpaint::TextBoxes& boxes) {
    double tickHeight = 0.0;
    for (const auto& text : boxes.texts)
        if (text.role == TextRole::ValueLabel)
            tickHeight = std::max(tickHeight, text.box.height());
    // Without value labels the height would stay 0 and any header row would pass the comparison.
    ASSERT_GT(tickHeight, 0.0);
    ASSERT_FALSE(boxes.frames.empty());
    // With the header shown the band's frame is the first one reported, ahead of the plot's.
    const QRectF band = boxes.frames.front();
    // The band places nine entries, and captions reported as texts of their own come on top.
    EXPECT_GE(Count(boxes, TextRole::Header), 9);
    for (const auto& text : boxes.texts) {
        if (text.role != TextRole::Header)
            continue;
        EXPECT_GE(text.box.height() + 0.5, tickHeight) << Describe(text);
        EXPECT_TRUE(band.contains(text.box)) << Describe(text);
    }
}

TEST_F(PlotTextLayoutTest, TimePlotTextsNeverCollideOnScreenOrPaper) {
    for (const LayoutCase& c : kLayoutCases) {
        SetUpTime(c);
        const std::string name = "layout_time_" + std::to_string(c.channels) +
                                 (c.denseTicks ? "_dense" : "") + (c.header ? "_header" : "") +
                                 (c.clock ? "_clock" : "");
        for (const QSize size : kScreenSizes) {
            const std::string what =
                name + " " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            SCOPED_TRACE(what);
            const plotpaint::TextBoxes boxes =
                PaintScreen(*timeView, size, size.width() == 1000 && c.channels >= 16 ? name : "");
            ExpectLegible(boxes, what);
            // Hidden channels count too: the legend names them all.
            EXPECT_EQ(Count(boxes, TextRole::Legend), c.channels);
            EXPECT_GE(Count(boxes, TextRole::TimeLabel), 2);
            EXPECT_GE(Count(boxes, TextRole::ValueLabel), 2);
            // The titles of the left and the right value scale.
            EXPECT_EQ(Count(boxes, TextRole::Title), 2);
            EXPECT_EQ(timeView->m_legendRows.size(), size_t(c.channels));
            if (c.header)
                ExpectHeaderAtPlotTextSize(boxes);
        }
        for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            const std::string what =
                name + (orientation == QPageLayout::Portrait ? " portrait" : " landscape");
            SCOPED_TRACE(what);
            const std::string pdf = folder.File("time.pdf");
            const plotpaint::TextBoxes boxes = PaintPaper(*timeView, orientation, pdf);
            if (c.channels == 5)
                screenshots::KeepFile(
                    pdf, name + (orientation == QPageLayout::Portrait ? "_portrait" : "_landscape") + ".pdf");
            ExpectLegible(boxes, what);
            EXPECT_EQ(Count(boxes, TextRole::Legend), c.channels);
            EXPECT_GE(Count(boxes, TextRole::TimeLabel), 2);
            EXPECT_EQ(Count(boxes, TextRole::Title), 2);
        }
    }
}

// The time pane of a main window at a laptop's 1000x650 (plots of 200 to
// 240 pixels) and of larger screens, a DALK job's sixteen channels, the job
// header shown: the band leaves the plot half the pane, and every legend row
// tells its channel from the others.
TEST_F(PlotTextLayoutTest, HeaderAndLegendLeaveASmallPaneReadable) {
    ShowHeader(true);
    LoadTime("dalk.las", timedata::DalkJobLas(61));
    timeHost.view.SetRightChannel(15);
    const QSize panes[] = {{1000, 200}, {1000, 240}, {800, 200}, {1366, 280}, {1000, 650}, {1920, 420}};
    for (const QSize size : panes) {
        const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(what);
        const plotpaint::TextBoxes boxes =
            PaintScreen(*timeView, size, size.height() <= 280 ? "layout_time_dalk_header_" + what : "");
        ExpectLegible(boxes, what);
        ExpectHeaderAtPlotTextSize(boxes);
        // The shown header may not push the plot below half of the pane's height, however low the
        // pane is.
        EXPECT_GE(timeView->m_plotRect.height() * 2, size.height());
        const std::vector<QString> legend = plottexts::Of(boxes, TextRole::Legend);
        ASSERT_EQ(legend.size(), 16u);
        // Judged with the labels and units of the axis, so rows shortened until two channels read
        // alike count as faults.
        const QString faults = legendchecks::Faults(legend, timeHost.logs.TimeAxis(), timeHost.units);
        EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
        EXPECT_EQ(timeView->m_legendRows.size(), 16u);
    }
}

// A laptop's time pane (a main window at 1000x650 gives it 200 to 240
// pixels) with a job header of long descriptive fields: both dates show
// whole with their captions, in the band's frame, and the descriptive
// fields are the ones shortened.
TEST_F(PlotTextLayoutTest, HeaderBandShowsItsDatesWholeOnALaptopPane) {
    ShowHeader(true);
    LoadTime("dalk.las", timedata::DalkJobLas(61));
    timeHost.view.SetRightChannel(15);
    // ShowHeader has just filled the fields with shorter texts, so the long ones have to be
    // written after it.
    JobHeader& header = timeHost.header;
    header.m_client = "Compania Petrolera del Golfo de San Jorge S.A.";
    header.m_field = "Cerro Dragon, bloque norte";
    header.m_well = "CD-1234 (re-entry, sidetrack 2)";
    header.m_jobDescription = "Prueba \u201cmemory gauge\u201d de presion y temperatura, tres pasadas";
    header.m_startDateText = "14-Feb-26, 08:15";
    header.m_endDateText = "14-Feb-26, 08:55";
    header.m_testOperator = "M. Fernandez Alvarez";
    for (const QSize size : {QSize(1000, 200), QSize(1000, 240), QSize(1000, 650), QSize(800, 200)}) {
        const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(what);
        const plotpaint::TextBoxes boxes = PaintScreen(*timeView, size, "header_dates_" + what);
        ExpectLegible(boxes, what);
        ExpectHeaderAtPlotTextSize(boxes);
        const std::vector<QString> shown = plottexts::Of(boxes, TextRole::Header);
        // Compares whole texts, so a date cut short with an ellipsis is not found and fails the
        // check.
        const auto has = [&shown](const std::string& text) {
            return std::find(shown.begin(), shown.end(), QString::fromStdString(text)) != shown.end();
        };
        EXPECT_TRUE(has(header.m_startDateText) && has(header.m_endDateText))
            << QStringList(shown.begin(), shown.end()).join(" | ").toStdString();
        EXPECT_TRUE(has("Starting Date: ") && has("Ending Date: "));
        // Only the fields that had no room are shortened, each from its end.
        for (const QString& text : shown) {
            if (text.endsWith(QChar(0x2026))) {
                EXPECT_FALSE(text.contains("Date")) << text.toStdString();
            }
        }
    }
}

// A turned title reads alike on a portrait and a landscape page: its
// length to its thickness does not change with the page.
TEST_F(PlotTextLayoutTest, PrintedTitlesKeepTheirProportionsOnEitherPage) {
    SetUpTime(kLayoutCases[1]);
    std::map<QString, double> landscape;
    // Landscape comes first because it fills the map that the portrait page is compared with.
    for (const auto orientation : {QPageLayout::Landscape, QPageLayout::Portrait}) {
        const plotpaint::TextBoxes boxes = PaintPaper(*timeView, orientation, folder.File("titles.pdf"));
        for (const auto& text : boxes.texts) {
            if (text.role != TextRole::Title)
                continue;
            // The long side over the short one, so it does not matter which way the title is
            // turned.
            const double ratio =
                std::max(text.box.width(), text.box.height()) / std::min(text.box.width(), text.box.height());
            if (orientation == QPageLayout::Landscape)
                landscape[text.text] = ratio;
            else
                EXPECT_NEAR(ratio, landscape[text.text], landscape[text.text] * 0.05)
                    << text.text.toStdString();
        }
    }
    // One entry for each value scale. A title found only on the portrait page would add an entry
    // here, besides failing its own comparison.
    EXPECT_EQ(landscape.size(), 2u);
}

TEST_F(PlotTextLayoutTest, DepthPlotTextsNeverCollideOnScreenOrPaper) {
    // Loaded once for all cases: the time view only lends the depth plot its horizontal extent.
    LoadTime("job5.las", JobLas(5));
    for (const LayoutCase& c : kLayoutCases) {
        SetUpDepth(c);
        const std::string name = "layout_depth_" + std::to_string(c.channels) +
                                 (c.denseTicks ? "_dense" : "") + (c.clock ? "_clock" : "");
        for (const QSize size : kScreenSizes) {
            const std::string what =
                name + " " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            SCOPED_TRACE(what);
            const plotpaint::TextBoxes boxes =
                PaintScreen(*depthView, size, size.width() == 1000 && c.channels == 5 ? name : "");
            ExpectLegible(boxes, what);
            EXPECT_GE(Count(boxes, TextRole::TimeLabel), 2);
            EXPECT_GE(Count(boxes, TextRole::ValueLabel), 2);
            // Under the time plot, on its horizontal extent.
            PaintScreen(*timeView, size, "");
            // Given only after the time view has been painted at this size, so the extent it lends
            // fits the depth view's width.
            depthHost->ShowTimePlot(timeView.get());
            ExpectLegible(PaintScreen(*depthView, size, ""), what + " under the time plot");
            EXPECT_EQ(depthView->m_plotRect.right(), timeView->m_plotRect.right());
            // Taken back, so the next size and the printed pages lay the depth plot out on its own
            // again.
            depthHost->ShowTimePlot(nullptr);
        }
        for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            const std::string what =
                name + (orientation == QPageLayout::Portrait ? " portrait" : " landscape");
            SCOPED_TRACE(what);
            const std::string pdf = folder.File("depth.pdf");
            const plotpaint::TextBoxes boxes = PaintPaper(*depthView, orientation, pdf);
            if (c.channels == 5)
                screenshots::KeepFile(
                    pdf, name + (orientation == QPageLayout::Portrait ? "_portrait" : "_landscape") + ".pdf");
            ExpectLegible(boxes, what);
            EXPECT_GE(Count(boxes, TextRole::TimeLabel), 2);
            // Every track keeps its title.
            EXPECT_EQ(Count(boxes, TextRole::Title), c.channels);
        }
    }
}

} // namespace
