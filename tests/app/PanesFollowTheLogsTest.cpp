// The panes follow the document: a survey's log filled again by Change
// Calibration and a change of units reach both plots without the
// application calling them.
#include "AppTestSupport.h"

#include "tests/support/QuietLogSetUp.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/survey/FakeSurveyHost.h"
#include "tests/survey/SyntheticSurvey.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/OptionsDlg.h"
#include "app/ParameterEditor.h"
#include "app/ParameterFile.h"
#include "app/VardexApp.h"
#include "datafiles/DepthFileReader.h"
#include "datafiles/SyncDepthFile.h"
#include "datafiles/ViewState.h"
#include "platform/ScriptedUiServices.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

class PanesFollowTheLogsTest : public apptest::LoadedAppTest {
protected:
    void SetUp() override {
        LoadedAppTest::SetUp();
        ASSERT_TRUE(m_app->InitInstance());
        m_app->m_messages.m_runModal = nullptr;
        m_app->context.m_userMode = m_app->ApplyUserModeLock(uint8_t(USER_ADVANCED));
        m_app->MainFrame()->UpdateCommands();
    }
    void TearDown() override {
        m_app->m_vornMProcess.DestroyWindow();
        m_app->ExitInstance();
        m_app.reset();
        LoadedAppTest::TearDown();
    }
    CVardexView& TimeView() { return *m_app->MainFrame()->TimeView(); }
    CVardexDepthView& DepthView() { return *m_app->MainFrame()->DepthView(); }
    // Data/VORN-M/VORN Data Process on a synthetic VORN-M log of that many
    // stations, with the station search settings it is planned for; with
    // no depth data loaded, the depth file dialog is cancelled.
    void OpenVornMLog(int stations) {
        for (const auto& [index, value] : {std::pair{13, 10.0}, {14, 20.0}, {15, 10.0}, {16, 1.5}, {24, 5.0}})
            m_app->context.m_parameters[size_t(index)].m_realValue = value;
        auto prompts = std::make_unique<ScriptedSurveyPrompts>();
        prompts->initialAzimuth = 30.0;
        m_app->Survey().SetPrompts(std::move(prompts));
        const std::string log = m_folder.File("M.BIN");
        ASSERT_TRUE(bingen::WriteFile(log, vornlog::Write(synthsurvey::VornMLog(synthsurvey::MakeSurvey(
                                               synthsurvey::DefaultPlan(stations))))));
        m_ui.QueuePath(log);
        if (!m_app->logs.Depth().loaded)
            m_ui.QueuePath("");
        m_app->MainFrame()->Commands().Action(ID_VORN_DATA_PROCESS)->trigger();
        QCoreApplication::processEvents();
        ASSERT_TRUE(m_app->IsVornMProcessingActive());
    }
};

// The plot as the pane paints it, without what follows the mouse.
QImage Picture(CPlotView& view) {
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.OnDraw(painter, QRect(QPoint(0, 0), QPoint(view.width(), view.height())));
    return image;
}

// The pane as it shows itself (its kept image, the text marks left out).
QImage Shown(CPlotView& view) {
    view.m_showTextMarks = false;
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A depth recorder's file starting at 08:05 on 2 July 2021, 0 .. 60 s.
std::string Dtr() {
    std::string dtr = "Job start time: 02/07/2021 08:05:00 AM\r\n\r\nTime Depth\r\nsec m\r\n--\r\n";
    for (int i = 0; i <= 60; i += 2)
        dtr += std::to_string(i) + " " + std::to_string(100 + i) + "\r\n";
    return dtr;
}

// Every notice of the document and of the view state, with what its sender
// held when it came (the view state follows the logs, so a notice of the
// view sees both): a notice that comes before its change is whole sees
// another state than the one the change leaves.
class NoticeRecorder : public LogDocumentObserver, public ViewStateObserver {
public:
    NoticeRecorder(CVardexApp& app) : m_app(app) {}

    void LogsChanged(LogChange what) override {
        static const char* const kNames[] = {"Titles",          "TimeRows", "TimeValues", "DepthRows",
                                             "Synchronisation", "Units",    "Plot"};
        static_assert(std::size(kNames) == LogChange::Plot + 1, "a name for every kind of change");
        Record(kNames[what.kind], Logs());
    }
    void ViewChanged(ViewChange what) override {
        static const char* const kNames[] = {"Window", "FullView", "Scales", "Cursor", "Highlight"};
        static_assert(std::size(kNames) == ViewChange::Highlight + 1, "a name for every kind of change");
        Record(std::string("view ") + kNames[what.kind], Logs() + View());
    }
    // The notices since the last call, in order; each must have seen the
    // state the change left.
    std::vector<std::string> Take(const char* change) {
        for (size_t i = 0; i < m_states.size(); ++i) {
            const bool view = m_notices[i].starts_with("view ");
            EXPECT_EQ(m_states[i], view ? Logs() + View() : Logs())
                << change << ": " << m_notices[i] << " came before the change was whole";
        }
        m_states.clear();
        return std::exchange(m_notices, {});
    }

private:
    void Record(const std::string& name, const std::string& state) {
        m_notices.push_back(name);
        m_states.push_back(state);
    }
    std::string Logs() const {
        const LogDocument& logs = m_app.logs;
        return std::to_string(logs.Time().loaded) + "|" + std::to_string(logs.Time().record.rowCount) + "|" +
               logs.Time().title + "|" + std::to_string(logs.Depth().loaded) + "|" +
               std::to_string(logs.DepthRecord().rowCount) + "|" + logs.Depth().title + "|" +
               logs.Depth().filePath + "|" + std::to_string(logs.DepthRecord().timeOffset) + "|" +
               std::to_string(logs.DepthRecord().firstTime) + "|" + std::to_string(logs.LogStartTime()) +
               "|" + std::to_string(logs.TimeAxis().scaleMin[0]) + "|" + std::to_string(m_app.units.mask);
    }
    std::string View() const {
        const ViewState& view = m_app.view;
        const PlotRanges& shown = view.Shown(ViewState::Plot::Time);
        return "|" + std::to_string(view.WindowStart()) + "|" + std::to_string(view.WindowEnd()) + "|" +
               std::to_string(view.Zoomed()) + "|" + std::to_string(shown.scaleMin[0]) + "|" +
               std::to_string(shown.scaleMax[0]) + "|" + std::to_string(shown.timeStep);
    }

    CVardexApp& m_app;
    std::vector<std::string> m_notices;
    std::vector<std::string> m_states;
};

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Another calibration fills the time record again with as many rows and
// channels: the zoomed-out time plot is then the picture of a fresh load
// of the new values (envelopes, full-view ranges and all).
TEST_F(PanesFollowTheLogsTest, ChangeCalibrationShowsTheNewValuesAsAFreshLoadWould) {
    OpenVornMLog(4);
    if (HasFatalFailure())
        return;
    const std::string log = m_folder.File("M.BIN");
    CVardexView& view = TimeView();
    view.resize(480, 360);
    const QImage before = Picture(view);
    const int rows = m_app->logs.Time().record.rowCount;
    ASSERT_GT(rows, 4 * view.width());

    const std::string sct = m_folder.File("other.sct");
    std::filesystem::copy_file(std::filesystem::path(VARDEX_SOURCE_DIR) / "tests" / "data" / "vornm.sct",
                               sct);
    m_ui.QueuePath(sct);
    // The calibration moves the values of this synthetic log little; the
    // log is written again with other gyro biases and noise (the same
    // timing, so as many rows), so that the values read again differ
    // plainly.
    synthsurvey::SurveyPlan other = synthsurvey::DefaultPlan(4);
    other.gyroBias = {40.0, -30.0, 25.0};
    other.vibration = 0.05;
    other.seed = 11;
    ASSERT_TRUE(
        bingen::WriteFile(log, vornlog::Write(synthsurvey::VornMLog(synthsurvey::MakeSurvey(other)))));
    m_app->m_vornMProcess.Survey().OnChangeCalibration();
    ASSERT_EQ(m_app->logs.Time().record.rowCount, rows);

    const PlotState filled = m_app->logs.TimeAxis();
    m_app->view.ShowFullView();
    const QImage after = Picture(view);

    // The same values loaded afresh into a document of their own (lent for
    // the while, with nobody told on the application's side).
    LogDocument fresh;
    ViewState freshState(fresh, m_app->units);
    CVardexView freshView(fresh, freshState);
    freshView.SetHost(&m_app->m_viewHost);
    freshView.resize(view.size());
    {
        LogDocument::Edit load(fresh, LogChange::TimeRows);
        QuietLogSetUp lend(m_app->logs);
        std::swap(load.Time(), lend.Time());
        load.TimeAxis() = filled;
        load.SetLogStartTime(m_app->logs.LogStartTime());
    }
    freshState.SetLeftChannel(m_app->view.LeftChannel());
    freshState.SetRightChannel(m_app->view.RightChannel());
    freshState.ShowFullView();
    const QImage expected = Picture(freshView);
    {
        QuietLogSetUp unload(fresh);
        QuietLogSetUp giveBack(m_app->logs);
        std::swap(unload.Time(), giveBack.Time());
    }

    screenshots::Keep(after, "change_calibration_after.png");
    screenshots::Keep(expected, "change_calibration_fresh.png");
    EXPECT_NE(after, before);
    EXPECT_TRUE(after == expected);
}

// A time file and a depth file plotted, each pane recording the texts it
// paints from here on.
struct PlottedPanes {
    plotpaint::TextBoxes timeTexts, depthTexts;
};

void PlotTimeAndDepth(CVardexApp& app, apptest::TempFolder& folder, PlottedPanes& panes) {
    CVardexView& time = *app.MainFrame()->TimeView();
    time.m_filePath = folder.File("run.las");
    apptest::WriteBytes(time.m_filePath, timedata::LasFile());
    time.m_fileTitle = "run.las";
    time.m_textFormat = false;
    ASSERT_TRUE(time.LoadDataFile());
    CVardexDepthView& depth = *app.MainFrame()->DepthView();
    app.m_viewHost.m_runDatePicker = [](CDatePickerDlg&) { return int(DialogObject::IdCancel); };
    app.context.m_depthFileType = DEPTH_FILE_DTR;
    const std::string path = folder.File("run.dtr");
    apptest::WriteBytes(path, Dtr());
    ASSERT_TRUE(depth.LoadDepthFile(path, "run.dtr", true));
    QCoreApplication::processEvents();
    time.m_textBoxes = &panes.timeTexts;
    depth.m_textBoxes = &panes.depthTexts;
}

// Both panes were painted again, every time label a clock.
void ExpectClockLabelsInBothPanes(CVardexApp& app, PlottedPanes& panes) {
    QCoreApplication::processEvents();
    app.MainFrame()->TimeView()->m_textBoxes = nullptr;
    app.MainFrame()->DepthView()->m_textBoxes = nullptr;
    for (const auto& [name, texts] : {std::pair{"time", &panes.timeTexts}, {"depth", &panes.depthTexts}}) {
        int clockLabels = 0, labels = 0;
        for (const auto& text : texts->texts)
            if (text.role == plotpaint::TextRole::TimeLabel) {
                ++labels;
                clockLabels += text.text.contains(':');
            }
        EXPECT_GT(labels, 0) << name << " pane not painted again";
        EXPECT_EQ(clockLabels, labels) << name;
    }
}

// View > Configuration to clock time with a time and a depth file plotted:
// both panes are painted again with clock labels.
TEST_F(PanesFollowTheLogsTest, BothPanesTakeTheNewTimeFormAfterTheOptions) {
    PlottedPanes panes;
    ASSERT_NO_FATAL_FAILURE(PlotTimeAndDepth(*m_app, m_folder, panes));
    COptionsDlg dialog(*m_app);
    dialog.LoadFromApplication();
    dialog.m_absoluteTime = 1;
    dialog.OnAbsoluteTime();
    dialog.ApplyChoices();
    ExpectClockLabelsInBothPanes(*m_app, panes);
}

// A VORN-M log read in clock time: the time axis counts from the log's
// start (10:20:30 on 15 June 2021), as its rows and its station table do.
TEST_F(PanesFollowTheLogsTest, ASurveyLogInClockTimeIsDrawnFromItsStart) {
    COptionsDlg options(*m_app);
    options.LoadFromApplication();
    options.m_absoluteTime = 1;
    options.OnAbsoluteTime();
    options.ApplyChoices();
    ASSERT_TRUE(m_app->units.AbsoluteTime());
    OpenVornMLog(2);
    if (HasFatalFailure())
        return;

    CVardexView& view = TimeView();
    view.resize(640, 360);
    plotpaint::TextBoxes texts;
    view.m_textBoxes = &texts;
    Picture(view);
    view.m_textBoxes = nullptr;
    std::vector<int> seconds;
    for (const auto& text : texts.texts) {
        if (text.role != plotpaint::TextRole::TimeLabel)
            continue;
        const QStringList parts = text.text.trimmed().split(':');
        ASSERT_GE(parts.size(), 2) << text.text.toStdString();
        seconds.push_back(parts[0].toInt() * 3600 + parts[1].toInt() * 60 +
                          (parts.size() > 2 ? parts[2].toInt() : 0));
    }
    ASSERT_FALSE(seconds.empty());
    // The first label lies after the start, within the log's first hour.
    const int start = 10 * 3600 + 20 * 60 + 30;
    EXPECT_GE(seconds.front(), start - 60);
    EXPECT_LT(seconds.front(), start + 3600);
}

// What the document and the view state tell, change by change: each notice
// says what changed, none comes before the change is whole, a change of
// what is shown is one notice of the view state's, told after the
// document's notices that caused it (and the view state never writes the
// document, which tells only what the test did), and every pane then shows
// what a fresh draw of the same state draws.
TEST_F(PanesFollowTheLogsTest, EveryChangeIsToldOnceWholeAndThePanesShowItAsAFreshDraw) {
    NoticeRecorder recorder(*m_app);
    LogSubscription logsWatch(m_app->logs, &recorder);
    ViewSubscription viewWatch(m_app->view, &recorder);
    CVardexView& time = TimeView();
    CVardexDepthView& depth = DepthView();
    time.resize(640, 300);
    depth.resize(640, 300);
    const auto expectFresh = [&](const char* change) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(Shown(time) == Picture(time)) << change << ": the time pane";
        EXPECT_TRUE(Shown(depth) == Picture(depth)) << change << ": the depth pane";
    };
    m_app->m_viewHost.m_runDatePicker = [](CDatePickerDlg&) { return int(DialogObject::IdCancel); };

    // A load: the titles, the rows (a depth file's tracks and speed with
    // them), and the view showing them whole.
    time.m_filePath = m_folder.File("run.las");
    apptest::WriteBytes(time.m_filePath, timedata::LasFile());
    time.m_fileTitle = "run.las";
    time.m_textFormat = false;
    ASSERT_TRUE(time.LoadDataFile());
    EXPECT_EQ(recorder.Take("time load"), (std::vector<std::string>{"Titles", "TimeRows", "view Window"}));
    expectFresh("time load");
    m_app->context.m_depthFileType = DEPTH_FILE_DTR;
    const std::string path = m_folder.File("run.dtr");
    apptest::WriteBytes(path, Dtr());
    ASSERT_TRUE(depth.LoadDepthFile(path, "run.dtr", true));
    EXPECT_EQ(recorder.Take("depth load"), (std::vector<std::string>{"Titles", "DepthRows", "view Window"}));
    expectFresh("depth load");

    // A gesture (a zoom box on the time pane) and the full view: each one
    // change of what is shown; the document hears of neither.
    Picture(time);
    const QRect plot = time.m_plotRect;
    time.m_boxRect = QRect(plot.left() + plot.width() / 4, plot.top() + plot.height() / 4, plot.width() / 2,
                           plot.height() / 2);
    time.ApplyZoomBox();
    time.m_boxRect = QRect();
    EXPECT_EQ(recorder.Take("zoom box"), std::vector<std::string>{"view Window"});
    EXPECT_TRUE(m_app->view.Zoomed());
    expectFresh("zoom box");
    time.OnRButtonDblClk();
    EXPECT_EQ(recorder.Take("full view"), std::vector<std::string>{"view FullView"});
    EXPECT_FALSE(m_app->view.Zoomed());
    expectFresh("full view");

    // A synchronisation: the depth data move on the clock; then written as
    // a synchronised file that takes their place, in one change.
    m_app->logs.MoveDepthOnClock(-20.0f);
    EXPECT_EQ(recorder.Take("synchronisation"), std::vector<std::string>{"Synchronisation"});
    EXPECT_TRUE(m_app->view.Zoomed());
    expectFresh("synchronisation");
    ASSERT_TRUE(
        SaveSynchronizedDepthFile(m_app->logs, true, m_app->units, m_app->context, m_app->m_messages));
    const std::vector<std::string> saved = recorder.Take("synchronised file");
    EXPECT_EQ(Sorted(saved),
              (std::vector<std::string>{"DepthRows", "Synchronisation", "Titles", "view Window"}));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), "view Window");
    EXPECT_EQ(m_app->logs.Depth().title, "run_Synch.LAS");
    expectFresh("synchronised file");

    // A change of units: the texts, once, then the steps of what is shown.
    COptionsDlg options(*m_app);
    options.LoadFromApplication();
    options.m_absoluteTime = 1;
    options.OnAbsoluteTime();
    options.ApplyChoices();
    EXPECT_EQ(recorder.Take("units"), (std::vector<std::string>{"Units", "view Window"}));
    expectFresh("units");

    // A zoom to a station of a survey's log: the time plot's ranges the
    // station's and the window, one change.
    OpenVornMLog(4);
    if (HasFatalFailure())
        return;
    recorder.Take("survey opened");
    VornSurvey& survey = m_app->m_vornMProcess.Survey();
    ASSERT_GE(survey.m_table.Rows(), 4);
    survey.ZoomToStation(2, 0);
    EXPECT_EQ(recorder.Take("zoom to a station"), std::vector<std::string>{"view Window"});
    EXPECT_TRUE(m_app->view.Zoomed());
    expectFresh("zoom to a station");
}

// The parameter editor's Ok changes the units as the options do, typed in
// or imported from a parameter file: both panes are painted again on the
// axes of the new units (clock labels; the hours' steps).
TEST_F(PanesFollowTheLogsTest, BothPanesTakeTheUnitsOfTheParameterEditor) {
    constexpr int32_t kClockHours =
        UNITS_PSIA | UNITS_CELSIUS | UNITS_HOURS | UNITS_METERS | UNITS_DENSITY_GCC | UNITS_ABSOLUTE_TIME;
    for (const bool imported : {false, true}) {
        SCOPED_TRACE(imported ? "imported" : "typed");
        m_app->context.m_parameters[PARAM_UNITS].m_intValue = kDefaultUnitsMask;
        m_app->ApplyUnits(kDefaultUnitsMask);
        PlottedPanes panes;
        ASSERT_NO_FATAL_FAILURE(PlotTimeAndDepth(*m_app, m_folder, panes));
        CParameterEditor editor(*m_app);
        editor.CopyFromApplication();
        if (imported) {
            ProgramParameters file = editor.m_params;
            file[PARAM_UNITS].m_intValue = kClockHours;
            const std::string path = m_folder.File("hours.rtf");
            apptest::WriteBytes(path, parameterfile::ExportText(file, "VARDEX QDX V3.0.3"));
            m_ui.QueuePath(path);
            editor.OnImport();
        } else {
            editor.StoreTypedValue(PARAM_UNITS, std::to_string(kClockHours));
        }
        ASSERT_EQ(editor.m_params[PARAM_UNITS].m_intValue, kClockHours);
        editor.OnOk();
        ASSERT_EQ(m_app->units.mask, kClockHours);
        ExpectClockLabelsInBothPanes(*m_app, panes);
        // The time axis steps are the ones the new units choose.
        PlotRanges fresh = m_app->view.Shown(ViewState::Plot::Time);
        fresh.timeStep = 0.0f;
        ChooseAxisSteps(fresh, m_app->logs.TimeAxis(), m_app->view.Window(), m_app->units);
        EXPECT_EQ(m_app->view.Shown(ViewState::Plot::Time).timeStep, fresh.timeStep);
    }
}

} // namespace
