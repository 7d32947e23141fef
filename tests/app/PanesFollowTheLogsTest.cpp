// The panes follow the document: a survey's log filled again by Change
// Calibration and a change of units reach both plots without the
// application calling them.
#include "AppTestSupport.h"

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
#include "platform/ScriptedUiServices.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
};

// The plot as the pane paints it, without what follows the mouse.
QImage Picture(CPlotView& view) {
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.OnDraw(painter, QRect(QPoint(0, 0), QPoint(view.width(), view.height())));
    return image;
}

// Another calibration fills the time record again with as many rows and
// channels: the zoomed-out time plot is then the picture of a fresh load
// of the new values (envelopes, full-view ranges and all).
TEST_F(PanesFollowTheLogsTest, ChangeCalibrationShowsTheNewValuesAsAFreshLoadWould) {
    // The station search settings the synthetic surveys are planned for.
    for (const auto& [index, value] : {std::pair{13, 10.0}, {14, 20.0}, {15, 10.0}, {16, 1.5}, {24, 5.0}})
        m_app->context.m_parameters[size_t(index)].m_realValue = value;
    auto prompts = std::make_unique<ScriptedSurveyPrompts>();
    prompts->initialAzimuth = 30.0;
    m_app->Survey().SetPrompts(std::move(prompts));
    const std::string log = m_folder.File("M.BIN");
    ASSERT_TRUE(bingen::WriteFile(
        log, vornlog::Write(synthsurvey::VornMLog(synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(4))))));
    m_ui.QueuePath(log);
    m_ui.QueuePath(""); // no depth file
    m_app->MainFrame()->Commands().Action(ID_VORN_DATA_PROCESS)->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_app->IsVornMProcessingActive());
    CVardexView& view = TimeView();
    view.resize(480, 360);
    const QImage before = Picture(view);
    const int rows = m_app->logs.time.record.rowCount;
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
    ASSERT_EQ(m_app->logs.time.record.rowCount, rows);

    const PlotState filled = m_app->logs.timeAxis;
    view.m_zoomed = 1;
    view.OnRButtonDblClk();
    const QImage after = Picture(view);

    // The same values loaded afresh into a document of their own (lent for
    // the while).
    LogDocument fresh;
    std::swap(fresh.time, m_app->logs.time);
    fresh.timeAxis = filled;
    fresh.logStartTime = m_app->logs.logStartTime;
    CVardexView freshView(fresh);
    freshView.SetHost(&m_app->m_viewHost);
    freshView.resize(view.size());
    fresh.Changed(LogChange::TimeRows);
    freshView.m_leftChannel = view.m_leftChannel;
    freshView.m_rightChannel = view.m_rightChannel;
    freshView.m_zoomed = 1;
    freshView.OnRButtonDblClk();
    const QImage expected = Picture(freshView);
    std::swap(fresh.time, m_app->logs.time);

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
    app.logs.time.textFormat = false;
    ASSERT_TRUE(time.LoadDataFile());
    CVardexDepthView& depth = *app.MainFrame()->DepthView();
    depth.m_runDatePicker = [](CDatePickerDlg&) { return int(DialogObject::IdCancel); };
    app.context.m_depthFileType = DEPTH_FILE_DTR;
    std::string dtr = "Job start time: 02/07/2021 08:05:00 AM\r\n\r\nTime Depth\r\nsec m\r\n--\r\n";
    for (int i = 0; i <= 60; i += 2)
        dtr += std::to_string(i) + " " + std::to_string(100 + i) + "\r\n";
    const std::string path = folder.File("run.dtr");
    apptest::WriteBytes(path, dtr);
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
        PlotState fresh = m_app->logs.timeAxis;
        fresh.timeStep = 0.0f;
        ChooseAxisSteps(fresh, m_app->units);
        EXPECT_EQ(m_app->logs.timeAxis.timeStep, fresh.timeStep);
    }
}

} // namespace
