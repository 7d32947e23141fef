// A click in either plot moves the text pane's cursor: the pane highlights
// the nearest rows of both data files and the plots mark those rows' values
// on their curves, the marks of the row before gone.
#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/support/RecordFixtures.h"
#include "views/AsciiView.h"
#include "views/TextRows.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The first value of a row is its time and the others are its channels, so {10, 200, 30} is 200
// and 30 at 10 s. Names and units cover the channels only, and units must have at least as many
// entries as names because both are read with the same index.
void Fill(DataFileRecord& record, const std::vector<std::vector<float>>& rows,
          const std::vector<std::string>& names, const std::vector<std::string>& units) {
    testrecords::FillRows(record, rows);
    record.timeName = "Time";
    for (size_t c = 0; c < names.size(); ++c) {
        record.channelName[c] = names[c];
        record.channelUnit[c] = units[c];
        record.decimals[c] = 1;
    }
}

// The number of labels sets the channel count, and each maximum gives its channel a scale from 0
// up to that value.
void Shape(PlotState& axis, const std::vector<std::string>& labels, const std::vector<float>& maxima) {
    axis.channelLabels = labels;
    axis.channelCount = uint8_t(labels.size());
    for (size_t c = 0; c < maxima.size(); ++c) {
        axis.scaleMin[c] = 0.0f;
        axis.scaleMax[c] = maxima[c];
    }
}

// Both data files have four rows at 0, 10, 20 and 30 s, so a click in one plot has a row to find
// in each file, and the row expected can be told from the click's time alone.
class TextPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
        m_app->m_messages.m_runModal = nullptr;

        {
            // The block ends the life of edit before the filled axes are handed to the view below.
            QuietLogSetUp edit(m_app->logs);
            Fill(edit.Time().record, {{0, 100, 20}, {10, 200, 30}, {20, 300, 40}, {30, 400, 50}},
                 {"Press", "PT100"}, {"psia", "degC"});
            m_app->MainFrame()->TimeView()->m_plotted = 1;
            edit.Time().channelCount = 2;
            edit.Time().loaded = 1;
            Shape(edit.TimeAxis(), {"Press [psia] ", "PT100 [degC] "}, {500, 100});
            Fill(edit.Depth().record, {{0, 50}, {10, 60}, {20, 70}, {30, 80}}, {"Depth"}, {"Meters"});
            m_app->MainFrame()->DepthView()->m_plotted = 1;
            edit.Depth().loaded = 1;
            Shape(edit.DepthAxis(), {"Depth [Meters] "}, {100});
        }
        // Both plots show the shaped ranges over 0 .. 30 s.
        for (const ViewState::Plot plot : {ViewState::Plot::Time, ViewState::Plot::Depth}) {
            PlotRanges ranges;
            // Only the ValueRanges part is copied from the log's axis; whatever else PlotRanges
            // holds stays as constructed.
            static_cast<ValueRanges&>(ranges) =
                plot == ViewState::Plot::Time ? m_app->logs.TimeAxis() : m_app->logs.DepthAxis();
            m_app->view.Show(plot, ranges, {0.0f, 30.0f}, ViewState::Steps::None);
        }

        // Every command posted to a plot is seen on its way.
        m_app->MainFrame()->m_timeViewCommand = [this, run = m_app->MainFrame()->m_timeViewCommand](int id) {
            // The id is noted first and then passed to the handler that was there before, captured
            // in run, so the command still takes effect.
            m_timePosted.push_back(id);
            run(id);
        };
        m_app->MainFrame()->m_depthViewCommand = [this,
                                                  run = m_app->MainFrame()->m_depthViewCommand](int id) {
            m_depthPosted.push_back(id);
            run(id);
        };
        CMainFrame& frame = *m_app->MainFrame();
        // The window has to be sized and shown for the plots to be laid out; the clicks and marks
        // are worked out from the plot rectangles.
        frame.resize(1000, 900);
        frame.show();
        Settle();
    }
    // The application is ended and freed before the program folder's path is reset, and m_folder,
    // a member, is removed only after that.
    void TearDown() override {
        m_app->MainFrame()->hide();
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    // Handling one event can post another, such as a command sent on to a plot, so the queue is
    // run three times.
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // A left click in a plot at a time of its window.
    template <class View> static void ClickAt(View& view, float seconds) {
        const QRect& plot = view.m_plotRect;
        // This holds for the window of 0 to 30 s that SetUp shows. In a plot 600 pixels across, 12
        // s falls 240 pixels from the left edge; cutting to a whole pixel loses less than 0.05 s
        // there, hence the tolerance of 0.1 s in the tests.
        const int x = plot.left() + int((seconds - 0.0f) / 30.0f * float(plot.right() - plot.left()));
        const QPointF at(x, (plot.top() + plot.bottom()) / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt gives the buttons held after the event, so the release names the left button as
            // its cause but none as still down.
            QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            // sendEvent delivers at once, while commands the click posts wait in the queue until
            // Settle runs.
            QCoreApplication::sendEvent(&view, &event);
        }
        Settle();
    }
    // The marks as the plot draws them: each mark's frame inverts the plot
    // under it, its inside stays as it was.
    template <class View>
    void ExpectMarks(View& view, const PlotRanges& ranges, double time, const float* values, int count) {
        // The plot is drawn twice from the same state, with the marks switched off and then as the
        // test left them, so the two images differ by the marks alone.
        const bool shown = view.m_showTextMarks;
        view.m_showTextMarks = false;
        const QImage plain = view.grab().toImage();
        view.m_showTextMarks = shown;
        const QImage marked = view.grab().toImage();
        for (int c = 0; c < count; ++c) {
            // The place is worked out from the view's own scales, so the check follows whatever
            // size the layout gave the plot.
            const QRect mark =
                textrows::MarkRect(view.m_plotRect, m_app->view.WindowStart(), view.m_pixelsPerSecond, time,
                                   values[c], ranges.scaleMin[c], view.m_pixelsPerUnit[c]);
            ASSERT_FALSE(mark.isNull());
            // One pixel in from the corner lies on the frame. There each colour part must be 255
            // less the plain one: white (255, 255, 255) turns to black (0, 0, 0).
            const QPoint frame = mark.topLeft() + QPoint(1, 1);
            const QColor under = plain.pixelColor(frame);
            EXPECT_EQ(marked.pixelColor(frame),
                      QColor(255 - under.red(), 255 - under.green(), 255 - under.blue()))
                << "channel " << c;
            // An unchanged centre shows that the mark is an open frame, not a filled box that
            // would hide the curve.
            EXPECT_EQ(marked.pixelColor(mark.center()), plain.pixelColor(mark.center())) << "channel " << c;
        }
    }
    // No mark left at a place: the plot looks as without marks.
    template <class View> static void ExpectNoMarkAt(View& view, const QPoint& at) {
        // Both images are taken now, so changes to the data or the hidden channels since the click
        // are in both, and only a mark could make the pixel differ.
        const QImage marked = view.grab().toImage();
        const bool shown = view.m_showTextMarks;
        view.m_showTextMarks = false;
        const QImage plain = view.grab().toImage();
        view.m_showTextMarks = shown;
        EXPECT_EQ(marked.pixelColor(at), plain.pixelColor(at));
    }

    // Declared first and so destroyed last, after the application that keeps its files there.
    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    std::unique_ptr<CVardexApp> m_app;
    std::vector<int> m_timePosted, m_depthPosted;
};

// The click at 12 s picks the row at 10 s in both files, and the one at 27 s the row at 30 s,
// which is 3 s away against 7 s for the row at 20 s. The second click must also clear the marks of
// the first.
TEST_F(TextPaneTest, AClickInTheTimePlotMovesTheRowsAndTheMarks) {
    CVardexView& time = *m_app->MainFrame()->TimeView();
    CVardexDepthView& depth = *m_app->MainFrame()->DepthView();
    CAsciiView& pane = *m_app->MainFrame()->TextPane();
    ASSERT_GT(time.m_plotRect.width(), 100);

    ClickAt(time, 12.0f);
    EXPECT_NEAR(m_app->view.CursorTime(), 12.0, 0.1);
    // The source tells the plots apart: 1 after a click in the time plot, 0 after one in the depth
    // plot.
    EXPECT_EQ(m_app->view.CursorSource(), 1);
    EXPECT_FLOAT_EQ(pane.m_rowTime, 10.0f);
    EXPECT_FLOAT_EQ(pane.m_rowValues[0], 200.0f);
    EXPECT_FLOAT_EQ(pane.m_depthRowTime, 10.0f);
    ASSERT_FALSE(m_timePosted.empty());
    // The marks command has to be the last one each plot gets from the click, and the depth plot
    // gets its own although it was not clicked.
    EXPECT_EQ(m_timePosted.back(), ID_TEXT_CURSOR_MARKS);
    ASSERT_FALSE(m_depthPosted.empty());
    EXPECT_EQ(m_depthPosted.back(), ID_DEPTH_CURSOR_MARKS);
    // Across, the time plot's marks stand at the cursor itself.
    ExpectMarks(time, m_app->view.Shown(ViewState::Plot::Time), m_app->view.CursorTime(), pane.m_rowValues,
                2);
    // Unlike the time plot's marks, this one stands at its row's time, 10 s, and not at the
    // cursor's 12 s.
    ExpectMarks(depth, m_app->view.Shown(ViewState::Plot::Depth), pane.m_depthRowTime, pane.m_depthRowValues,
                1);
    // Worked out before the second click, which changes both the cursor's time and the row values
    // it is built from.
    const QRect before =
        textrows::MarkRect(time.m_plotRect, 0.0f, time.m_pixelsPerSecond, m_app->view.CursorTime(),
                           pane.m_rowValues[0], 0.0f, time.m_pixelsPerUnit[0]);

    ClickAt(time, 27.0f);
    EXPECT_FLOAT_EQ(pane.m_rowTime, 30.0f);
    // The pane keeps the time of the row it has just left.
    EXPECT_FLOAT_EQ(pane.m_prevRowTime, 10.0f);
    ExpectMarks(time, m_app->view.Shown(ViewState::Plot::Time), m_app->view.CursorTime(), pane.m_rowValues,
                2);
    ExpectNoMarkAt(time, before.topLeft() + QPoint(1, 1));

    // A hidden channel has no mark.
    QuietLogSetUp(m_app->logs).TimeAxis().hidden[1] = 1;
    // Where the mark for PT100, 50 degC in the row at 30 s, would stand if the channel were shown.
    const QRect hidden =
        textrows::MarkRect(time.m_plotRect, 0.0f, time.m_pixelsPerSecond, m_app->view.CursorTime(),
                           pane.m_rowValues[1], 0.0f, time.m_pixelsPerUnit[1]);
    ExpectNoMarkAt(time, hidden.topLeft() + QPoint(1, 1));
}

TEST_F(TextPaneTest, AClickInTheDepthPlotMovesTheRowsAndTheMarks) {
    CVardexDepthView& depth = *m_app->MainFrame()->DepthView();
    CAsciiView& pane = *m_app->MainFrame()->TextPane();
    ASSERT_GT(depth.m_plotRect.width(), 100);
    // Showing the window may already have posted commands; with the lists emptied, what is found
    // below comes from this click.
    m_timePosted.clear();
    m_depthPosted.clear();

    ClickAt(depth, 22.0f);
    EXPECT_NEAR(m_app->view.CursorTime(), 22.0, 0.1);
    // The view's own click time and the shared cursor come from the same click, so they must agree
    // far more closely than the pixel tolerance above.
    EXPECT_NEAR(depth.m_lastClickTime, m_app->view.CursorTime(), 1e-6);
    EXPECT_EQ(m_app->view.CursorSource(), 0);
    EXPECT_FLOAT_EQ(pane.m_depthRowTime, 20.0f);
    EXPECT_FLOAT_EQ(pane.m_depthRowValues[0], 70.0f);
    EXPECT_FLOAT_EQ(pane.m_rowTime, 20.0f);
    ASSERT_FALSE(m_depthPosted.empty());
    EXPECT_EQ(m_depthPosted.back(), ID_DEPTH_CURSOR_MARKS);
    // The depth plot's mark stands at the row's time.
    ExpectMarks(depth, m_app->view.Shown(ViewState::Plot::Depth), pane.m_depthRowTime, pane.m_depthRowValues,
                1);
    // The time plot's marks stand at the cursor, about 22 s, though their values are those of the
    // row at 20 s.
    ExpectMarks(*m_app->MainFrame()->TimeView(), m_app->view.Shown(ViewState::Plot::Time),
                m_app->view.CursorTime(), pane.m_rowValues, 2);
}

TEST_F(TextPaneTest, ClearedTimeDataLeavesNoMarksAndTheDepthBlockMovesLeft) {
    CVardexView& time = *m_app->MainFrame()->TimeView();
    CAsciiView& pane = *m_app->MainFrame()->TextPane();
    ClickAt(time, 12.0f);
    // Makes sure that the time block took up width before the clearing, so that the zero below is
    // a change.
    ASSERT_GT(pane.m_textWidth, 0);
    time.ClearPlots(0);
    Settle();
    EXPECT_FALSE(pane.HasTimeRow());
    EXPECT_TRUE(pane.HasDepthRow());
    // With no width left for the time block, the depth block starts at the left edge, and its row
    // stays highlighted.
    EXPECT_EQ(pane.m_textWidth, 0);
}

} // namespace
