/*
 * Opens synthetic VORN-C and VORN-M logs through the VORN Data Process command and checks the
 * survey dialogs, their station table, the time plot and what closing leaves behind. The fixture
 * writes a log, queues its path for the scripted UI and triggers the command; the application then
 * opens one of its two dialogs. The dialog's survey keeps the stations in a table that the visible
 * grid mirrors, so many tests compare the two. One log may be open at a time, so each dialog is
 * closed before the next log is opened. Closing ends with posted work, which is why the helpers
 * run the event loop after each action.
 */
#include "AppTestSupport.h"

#include "tests/support/DialogTestSupport.h"
#include "tests/support/GridClicks.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TextsShown.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/survey/FakeSurveyHost.h"
#include "tests/survey/SyntheticSurvey.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/ParameterEditor.h"
#include "app/VardexApp.h"
#include "datafiles/TimeDataLoader.h"
#include "platform/Grid.h"
#include "platform/Numbers.h"
#include "survey/VornSearchParamDlg.h"
#include "views/PlotPainting.h"
#include "views/VardexView.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kind = ScriptedUiServices::Kind;

// Holds one running application, the scripted UI and the survey prompts. The temporary folder
// lives as long as the test object, so files in it outlast an application that is torn down and
// started again within one test.
class VornDataProcessCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
        m_app->m_messages.m_runModal = nullptr;
        // The station search settings the synthetic surveys are planned for.
        for (const auto& [index, value] : {std::pair{13, 10.0}, {14, 20.0}, {15, 10.0}, {16, 1.5}, {24, 5.0}})
            m_app->context.m_parameters[size_t(index)].m_realValue = value;
        auto prompts = std::make_unique<ScriptedSurveyPrompts>();
        // The survey takes ownership of the prompts. This plain pointer is kept to set their
        // answers and is good only as long as the application holds them; SetUp renews it.
        m_prompts = prompts.get();
        m_prompts->initialAzimuth = 30.0;
        m_app->Survey().SetPrompts(std::move(prompts));
        // Comes last because it also refreshes the frame's commands, which exist only after
        // InitInstance.
        SetUser(USER_ADVANCED);
    }
    void TearDown() override {
        // Both dialogs are destroyed, whichever of them the test opened, before the application
        // shuts down.
        m_app->m_vornDataDlg.DestroyWindow();
        m_app->m_vornMProcess.DestroyWindow();
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    void SetUser(int mode) {
        // The wanted mode goes through ApplyUserModeLock, and its result is what counts. The
        // commands are refreshed afterwards, since they depend on the mode.
        m_app->context.m_userMode = m_app->ApplyUserModeLock(uint8_t(mode));
        m_app->MainFrame()->UpdateCommands();
    }
    std::string WriteLog(bool vornC) {
        // Both kinds of log are made from the same plan of four stations, so tests can expect that
        // number. Repeated calls write the same file name again.
        const synthsurvey::SyntheticSurvey survey = synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(4));
        const std::string path = m_folder.File(vornC ? "C.BIN" : "M.BIN");
        const std::vector<uint8_t> bytes = vornC ? vornlog::Write(synthsurvey::VornCLog(survey))
                                                 : vornlog::Write(synthsurvey::VornMLog(survey));
        EXPECT_TRUE(bingen::WriteFile(path, bytes));
        return path;
    }
    void Run(int id) {
        m_app->MainFrame()->Commands().Action(id)->trigger();
        QCoreApplication::processEvents();
    }
    // VORN Data Process on a log; the depth file it then asks for is
    // cancelled.
    void Open(const std::string& path) {
        // The UI hands out queued paths in order: the first answers the request for the log, the
        // empty one cancels the request for a depth file.
        m_ui.QueuePath(path);
        m_ui.QueuePath("");
        Run(ID_VORN_DATA_PROCESS);
    }
    static QWidget* Control(SurveyDialog& dialog, int id) {
        QWidget* control = dialog.Control(id);
        // A missing control is noted as a failure with its id, and the null pointer goes on to the
        // caller.
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    static QCheckBox* Check(SurveyDialog& dialog, int id) {
        return qobject_cast<QCheckBox*>(Control(dialog, id));
    }
    static std::string LabelText(SurveyDialog& dialog, int id) {
        auto* label = qobject_cast<QLabel*>(Control(dialog, id));
        return label ? label->text().toStdString() : std::string("<none>");
    }
    void Key(SurveyDialog& dialog, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Sent straight to the dialog window and not to the focused child, so it is the dialog's
        // own key handling that is tested.
        QCoreApplication::sendEvent(dialog.Window(), &press);
        QCoreApplication::processEvents();
    }
    void Close(SurveyDialog& dialog) {
        dialog.Window()->close();
        QCoreApplication::processEvents();
    }
    // Opens each survey dialog on its log under the application's font and
    // the desktop's 9-point face, runs `body` on it and closes it again.
    void InEachDialogAndFont(const std::function<void(SurveyDialog&, bool vornC, bool appFont)>& body) {
        // The fonts are set for the whole application, so a dialog gets them when it is opened.
        // That is why the log is opened anew for each pair of font and dialog.
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSize(9);
        const QFont original = QApplication::font();
        for (const QFont& font : {original, desktop}) {
            QApplication::setFont(font);
            for (const bool vornC : {true, false}) {
                SCOPED_TRACE(font.toString().toStdString() + (vornC ? " VORN-C" : " VORN-M"));
                Open(WriteLog(vornC));
                SurveyDialog& dialog = vornC ? static_cast<SurveyDialog&>(m_app->m_vornDataDlg)
                                             : static_cast<SurveyDialog&>(m_app->m_vornMProcess);
                EXPECT_TRUE(dialog.HasWindow());
                // An EXPECT followed by a test, not an ASSERT, so that the function always reaches
                // the end and puts the font back. An ASSERT inside the body leaves only the body,
                // and the dialog is still closed.
                if (dialog.HasWindow()) {
                    QCoreApplication::processEvents();
                    body(dialog, vornC, font == original);
                    Close(dialog);
                }
            }
        }
        // Put back because the font belongs to the application object, which later tests use too.
        QApplication::setFont(original);
    }
    std::string LastBox() const {
        const auto boxes = m_ui.RecordsOf(Kind::Message);
        return boxes.empty() ? std::string() : boxes.back().text;
    }

    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    std::unique_ptr<CVardexApp> m_app;
    ScriptedSurveyPrompts* m_prompts = nullptr;
};

TEST_F(VornDataProcessCommandTest, VornMLogOpensItsDialogPlottedWithItsStations) {
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    EXPECT_FALSE(m_app->m_vornDataDlg.HasWindow());
    EXPECT_EQ(dialog.Window()->windowTitle().toStdString(), "VORNM Interval Selection");
    EXPECT_TRUE(m_app->IsVornMProcessingActive());
    EXPECT_TRUE(m_app->logs.SurveyHoldsTimeView());
    EXPECT_EQ(m_app->survey.m_vornMProcessOpen, 1);
    // The output folder follows the folder of the opened log.
    EXPECT_EQ(m_app->context.m_outputFolder, m_folder.Path());

    // The header texts.
    const VornSurvey& survey = dialog.Survey();
    EXPECT_EQ(LabelText(dialog, SurveyDialog::IDC_SOURCE_FILE), survey.m_headerTexts.sourceFile);
    EXPECT_NE(survey.m_headerTexts.sourceFile.find("M.BIN"), std::string::npos);
    EXPECT_EQ(LabelText(dialog, SurveyDialog::IDC_TOOL_SN), survey.m_ids.toolSerialText);
    EXPECT_EQ(LabelText(dialog, SurveyDialog::IDC_ROTOR_POS), survey.m_headerTexts.rotorPos);
    EXPECT_NE(survey.m_headerTexts.rotorPos.find("Pos A:"), std::string::npos);

    // The log on the time plot, its rotor column in degrees.
    const CVardexView& view = *m_app->MainFrame()->TimeView();
    // Makes sure that the loop over the rotor column below has rows to look at.
    ASSERT_GT(m_app->logs.Time().record.rowCount, 100);
    EXPECT_EQ(view.m_plotted, 1);
    EXPECT_EQ(m_app->logs.Time().loaded, 1);
    // Starts far below any angle, so the first row replaces it. The peak has to fall between 160
    // and 200, which shows degrees: half a turn in radians would be only about 3.1.
    float rotorMax = -1e9f;
    for (int r = 0; r < m_app->logs.Time().record.rowCount; ++r)
        rotorMax = std::max(rotorMax, m_app->logs.Time().record.At(r, 12));
    EXPECT_LT(rotorMax, 200.0f);
    EXPECT_GT(rotorMax, 160.0f);

    // The stations found and computed, mirrored into the grid.
    const VornStationTable& table = survey.m_table;
    EXPECT_EQ(table.StationCount(), 4);
    CMSFlexGrid& grid = *dialog.Grid();
    // The row counts have to agree before the cells are compared, or the loop would ask the grid
    // for rows it does not have.
    ASSERT_EQ(grid.GetRows(), table.Rows());
    for (int r = 0; r < table.Rows(); ++r)
        for (int c = 0; c < VornStationTable::kColumns; ++c)
            ASSERT_EQ(grid.GetTextMatrix(r, c), table.Text(r, c)) << r << "," << c;
    // A filled azimuth shows that the stations were computed and not merely found.
    EXPECT_FALSE(table.Text(2, VornStationTable::kColAzimuth).empty());
    EXPECT_NEAR(grid.GetRowHeight(3), SurveyDialog::kRowTwips, 20);
    EXPECT_TRUE(textsshown::CutGridCells(grid).isEmpty())
        << textsshown::CutGridCells(grid).join('\n').toStdString();
    EXPECT_TRUE(grid.GetMergeCol(0) && grid.GetMergeCol(11) && grid.GetMergeCol(12) && grid.GetMergeRow(0));
    // The search ran to its end: the bar idle, the commands back on.
    EXPECT_EQ(dialog.ProgressLow(), 0);
    EXPECT_EQ(dialog.ProgressHigh(), 0);
    EXPECT_TRUE(Control(dialog, SurveyDialog::IDC_FIND_STATIONS)->isEnabled());

    // Not a second log while this one is open.
    const size_t fileDialogs = m_ui.RecordsOf(Kind::OpenFile).size();
    Run(ID_TOOLBAR_VORN_DATA_PROCESS);
    Run(ID_VORN_DATA_PROCESS);
    EXPECT_EQ(m_ui.RecordsOf(Kind::OpenFile).size(), fileDialogs);
    EXPECT_TRUE(dialog.HasWindow());
}

// The parameter editor does not wait for the survey to close: its new units
// reach the open station table at once, headers and times alike, and every
// time keeps the seconds it stands for.
TEST_F(VornDataProcessCommandTest, UnitsFromTheParameterEditorReachTheOpenStationTableAtOnce) {
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    const VornStationTable& table = dialog.Survey().m_table;
    ASSERT_EQ(table.StationCount(), 4);
    using T = VornStationTable;
    std::vector<float> seconds;
    // Rows 0 and 1 are headings and the last two are the empty pair kept for the next station, so
    // only rows between them are read.
    for (int r = 2; r < table.Rows() - 2; ++r)
        for (int c : {T::kColStart, T::kColEnd, T::kColStopTime})
            if (table.HasText(r, c)) {
                // Kept in seconds, the unit ReadGridTime returns whatever unit the table shows.
                // The same cells can then be checked after the change.
                seconds.push_back(table.ReadGridTime(r, c));
                EXPECT_EQ(table.Text(r, c), numbers::Format("%0.2f", seconds.back()));
            }
    // Without this, a table with no times would pass the second half unseen.
    ASSERT_FALSE(seconds.empty());
    EXPECT_EQ(table.Text(0, T::kColStart), "Interval Time [secs]");
    EXPECT_EQ(table.Text(1, T::kColDepth), "[m]");

    CParameterEditor editor(*m_app);
    // The editor works on a copy of the parameters: it is filled from the application, changed,
    // and written back by OnOk.
    editor.CopyFromApplication();
    // Minutes, feet and Kelvin.
    editor.StoreTypedValue(PARAM_UNITS, numbers::Format("%d", UNITS_DENSITY_GCC | UNITS_FEET | UNITS_MINUTES |
                                                                  UNITS_KELVIN | UNITS_PSIA));
    editor.OnOk();
    ASSERT_EQ(m_app->units.time.factor, 60.0f);

    EXPECT_EQ(table.Text(0, T::kColStart), "Interval Time [mins]");
    EXPECT_EQ(table.Text(1, T::kColStopTime), "min");
    EXPECT_EQ(table.Text(1, T::kColDepth), "[ft]");
    size_t k = 0;
    // Walks the cells in the same order as before, so that entry k of the noted seconds belongs to
    // the k-th filled cell.
    for (int r = 2; r < table.Rows() - 2; ++r)
        for (int c : {T::kColStart, T::kColEnd, T::kColStopTime})
            if (table.HasText(r, c)) {
                ASSERT_LT(k, seconds.size());
                // A time of 90 s, for example, would now read 1.5000.
                EXPECT_EQ(table.Text(r, c), numbers::Format("%0.4f", seconds[k] / 60.0f)) << r << "," << c;
                // Four decimals of a minute round by at most 0.00005 min, which is 0.003 s; that
                // is the tolerance.
                EXPECT_NEAR(table.ReadGridTime(r, c), seconds[k], 0.003f) << r << "," << c;
                ++k;
            }
    // The count must match too, or a cell emptied by the change would go unnoticed.
    EXPECT_EQ(k, seconds.size());
    // The table has changed; this shows that the grid on screen was brought up to date with it.
    CMSFlexGrid& grid = *dialog.Grid();
    ASSERT_EQ(grid.GetRows(), table.Rows());
    for (int r = 0; r < table.Rows(); ++r)
        for (int c = 0; c < VornStationTable::kColumns; ++c)
            ASSERT_EQ(grid.GetTextMatrix(r, c), table.Text(r, c)) << r << "," << c;
}

TEST_F(VornDataProcessCommandTest, VornCLogOpensTheVornCDialog) {
    Open(WriteLog(true));
    CVornDataDialog& dialog = m_app->m_vornDataDlg;
    ASSERT_TRUE(dialog.HasWindow());
    EXPECT_FALSE(m_app->m_vornMProcess.HasWindow());
    EXPECT_EQ(dialog.Window()->windowTitle().toStdString(), "VORN Interval Selection");
    EXPECT_TRUE(m_app->IsVornCProcessingActive());
    EXPECT_FALSE(m_app->IsVornMProcessingActive());
    EXPECT_EQ(m_app->survey.m_vornMProcessOpen, 0);
    EXPECT_TRUE(m_app->logs.SurveyHoldsTimeView());
    EXPECT_GT(dialog.Survey().m_table.StationCount(), 0);
    EXPECT_EQ(dialog.Grid()->GetRows(), dialog.Survey().m_table.Rows());
    // The VORN-C's own boxes; the mule shoe is the VORN-M's.
    EXPECT_NE(dialog.Control(SurveyDialog::IDC_CSV_FILE), nullptr);
    EXPECT_EQ(dialog.Control(SurveyDialog::IDC_MULE_SHOE), nullptr);
}

TEST_F(VornDataProcessCommandTest, RefusedFilesPostTheirErrorAndOpenNothing) {
    std::vector<uint8_t> notALog(200, 0x11);
    notALog[63] = 0x40;
    ASSERT_TRUE(bingen::WriteFile(m_folder.File("bad.BIN"), notALog));
    // Ten bytes, to show that a file cut short gets the same answer as one with wrong contents.
    ASSERT_TRUE(bingen::WriteFile(m_folder.File("short.BIN"), std::vector<uint8_t>(10, 0)));
    struct Case {
        const char* file;
        const char* type;
        const char* text;
    };
    for (const Case& c :
         {Case{"missing.BIN", "ERROR155", "The requested file could not be opened"},
          Case{"bad.BIN", "ERROR157", "The requested file is not a valid VORN-C BIN File"},
          Case{"short.BIN", "ERROR157", "The requested file is not a valid VORN-C BIN File"}}) {
        SCOPED_TRACE(c.file);
        m_ui.QueuePath(m_folder.File(c.file));
        Run(ID_VORN_DATA_PROCESS);
        ASSERT_FALSE(m_app->m_messages.m_types.empty());
        std::string type = m_app->m_messages.m_types.back();
        // Blanks are taken out before the comparison, so padding in the stored type does not
        // matter.
        type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
        EXPECT_EQ(type, c.type);
        // A file that does not open is named with the reason.
        const std::string missing = std::string(c.type) == "ERROR155"
                                        ? ": " + m_folder.File(c.file) + " (No such file or directory)"
                                        : std::string();
        EXPECT_EQ(m_app->m_messages.m_texts.back(), c.text + missing);
        // Checked on each turn: a refused file must leave the time view free, or the next log
        // could not be opened.
        EXPECT_FALSE(m_app->m_vornMProcess.HasWindow());
        EXPECT_FALSE(m_app->m_vornDataDlg.HasWindow());
        EXPECT_FALSE(m_app->logs.SurveyHoldsTimeView());
    }
    // These refusals go to the messages list; no box is shown for them.
    EXPECT_TRUE(m_ui.RecordsOf(Kind::Message).empty());
}

TEST_F(VornDataProcessCommandTest, BasicUserSurveysWithTheForcedOptionsAndItsLayout) {
    // The stored options are set and applied before the user becomes a Basic one, so that the
    // checks below can tell what the mode forces from what was stored.
    m_app->context.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue = 0x30;
    m_app->ApplyParameters();
    SetUser(USER_BASIC);
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    for (int id :
         {SurveyDialog::IDC_ACCEL_CORRECTION, SurveyDialog::IDC_MATCH_NS, SurveyDialog::IDC_WRAP_ANGLES})
        EXPECT_TRUE(Check(dialog, id)->isChecked()) << id;
    for (int id : {SurveyDialog::IDC_COMPLETE_REPORT, SurveyDialog::IDC_RAW_VALUES})
        EXPECT_FALSE(Check(dialog, id)->isChecked()) << id;
    // The forced boxes change neither the stored parameter nor the survey's option word, so a
    // Basic user's session does not overwrite the settings of the others.
    EXPECT_EQ(m_app->context.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue, 0x30);
    EXPECT_EQ(dialog.Survey().m_options, 0x30u);

    // Wrap angles is among the hidden boxes although it was found checked above: the option is in
    // force, but the Basic user cannot see or change it.
    for (int id :
         {SurveyDialog::IDC_ROLL_TEST_M, SurveyDialog::IDC_COMPLETE_REPORT, SurveyDialog::IDC_WRAP_ANGLES,
          SurveyDialog::IDC_ONLY_DIFFERENTIAL, SurveyDialog::IDC_RAW_VALUES})
        EXPECT_TRUE(Control(dialog, id)->isHidden()) << id;
    for (int id : {SurveyDialog::IDC_FIND_STATIONS, SurveyDialog::IDC_SEARCH_PARAMETERS,
                   SurveyDialog::IDC_CLEAR_TABLE, SurveyDialog::IDC_CHANGE_CAL, SurveyDialog::IDC_OVERWRITE})
        EXPECT_FALSE(Control(dialog, id)->isEnabled()) << id;
    for (int id : {SurveyDialog::IDC_MULTISHOT, SurveyDialog::IDC_CHANGE_LATITUDE, SurveyDialog::IDC_GRID})
        EXPECT_TRUE(Control(dialog, id)->isEnabled()) << id;
}

TEST_F(VornDataProcessCommandTest, NoiseIntervalsOpenFromTheVornCDialogForNormalAndAdvancedUsers) {
    struct Case {
        bool vornC;
        int user;
        bool shown;
    };
    const Case cases[] = {
        {true, USER_NORMAL, true},   {true, USER_ADVANCED, true},   {true, USER_BASIC, false},
        {false, USER_NORMAL, false}, {false, USER_ADVANCED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vornC ? "VORN-C" : "VORN-M") << " user " << c.user);
        SetUser(c.user);
        Open(WriteLog(c.vornC));
        // One arm is cast to the common base class; the other then converts to the same reference
        // type.
        SurveyDialog& dialog =
            c.vornC ? static_cast<SurveyDialog&>(m_app->m_vornDataDlg) : m_app->m_vornMProcess;
        ASSERT_TRUE(dialog.HasWindow());
        auto* button = qobject_cast<QPushButton*>(Control(dialog, SurveyDialog::IDC_NOISE_INTERVALS));
        ASSERT_NE(button, nullptr);
        // isHidden tells whether the button itself was hidden, whereas isVisible would also depend
        // on its window being on screen.
        EXPECT_EQ(!button->isHidden(), c.shown);
        if (c.shown) {
            ASSERT_TRUE(button->isEnabled());
            button->click();
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialog.GridEditor().m_noiseWindow.HasWindow());
            EXPECT_TRUE(dialog.Survey().m_noiseDialogOpen);
            // Called directly to end the noise window; the survey dialog itself stays open for the
            // Close below.
            dialog.GridEditor().OnIgnoreIntervalsDone();
            EXPECT_FALSE(dialog.GridEditor().m_noiseWindow.HasWindow());
        }
        // While one log is open the command does not ask for another, so the next case depends on
        // this.
        Close(dialog);
        EXPECT_FALSE(dialog.HasWindow());
    }
}

TEST_F(VornDataProcessCommandTest, ALongOperationSwitchesEachTwinsCommandsOffAndBackOn) {
    using D = SurveyDialog;
    const std::vector<int> shared = {D::IDC_MULTISHOT,      D::IDC_CLEAR_TABLE,     D::IDC_SAVE_INTERVALS,
                                     D::IDC_LOAD_INTERVALS, D::IDC_FIND_STATIONS,   D::IDC_SEARCH_PARAMETERS,
                                     D::IDC_GRID,           D::IDC_CONTINUOUS_MODE, D::IDC_CHANGE_LATITUDE,
                                     D::IDC_CHANGE_CAL};
    for (const bool vornC : {true, false}) {
        SCOPED_TRACE(vornC ? "VORN-C" : "VORN-M");
        SetUser(USER_ADVANCED);
        Open(WriteLog(vornC));
        SurveyDialog& dialog =
            vornC ? static_cast<SurveyDialog&>(m_app->m_vornDataDlg) : m_app->m_vornMProcess;
        ASSERT_TRUE(dialog.HasWindow());
        // Each dialog has one further command of its own, added to the shared ones before the
        // switch is tested.
        std::vector<int> own = shared;
        own.push_back(vornC ? D::IDC_CM_MULTISHOT_REPORT : D::IDC_OVERWRITE);
        dialog.DisableCommands();
        for (int id : own)
            EXPECT_FALSE(Control(dialog, id)->isEnabled()) << id;
        // The noise button goes off in both dialogs but comes back only in the VORN-C one, so it
        // is kept out of the list.
        EXPECT_FALSE(Control(dialog, D::IDC_NOISE_INTERVALS)->isEnabled());
        dialog.EnableCommands();
        for (int id : own)
            EXPECT_TRUE(Control(dialog, id)->isEnabled()) << id;
        // The VORN-M noise intervals come back only through their own command.
        EXPECT_EQ(Control(dialog, D::IDC_NOISE_INTERVALS)->isEnabled(), vornC);
        Close(dialog);
    }
}

TEST_F(VornDataProcessCommandTest, OptionBoxSavesParameter11AtOnce) {
    m_app->context.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue = 0x10E;
    m_app->ApplyParameters();
    SetUser(USER_ADVANCED);
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    Check(dialog, SurveyDialog::IDC_COMPLETE_REPORT)->click();
    Check(dialog, SurveyDialog::IDC_WRAP_ANGLES)->click();
    // The two clicks flip bits 0x02 and 0x10: 0x10E loses 0x02 and gains 0x10, which gives 0x11C.
    // The other bits stay as they were.
    EXPECT_EQ(m_app->context.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue, 0x11C);
    EXPECT_TRUE(dialog.Survey().m_opt.completeReport);
    // A later start of the program reads it back.
    CVardexApp next(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
    // The second application reads the same settings file while the dialog of the first is still
    // open, so the value must have been saved by the click and not on closing.
    next.LoadSettings();
    EXPECT_EQ(next.context.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue, 0x11C);
}

TEST_F(VornDataProcessCommandTest, EscapeLeavesItOpenAndEnterMovesThroughTheCells) {
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    Key(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.HasWindow());
    EXPECT_TRUE(dialog.Window()->isVisible());

    // Enter first stores the depth being typed into the cell editor.
    CMSFlexGrid& grid = *dialog.Grid();
    // Clicking a depth cell opens the text editor over it; the editor exists only after that,
    // hence the test before it is used.
    gridclicks::ClickCell(&grid, 2, VornStationTable::kColDepth);
    StationGridEditor& editor = dialog.GridEditor();
    ASSERT_TRUE(editor.m_cellEdit && editor.m_cellEdit->isVisible());
    editor.m_cellEdit->setText("1234,5");
    Key(dialog, Qt::Key_Return);
    // The comma ends the number: "1234,5" is read as 1234 and shown with two decimals.
    EXPECT_EQ(dialog.Survey().m_table.Text(2, VornStationTable::kColDepth), "1234.00");
    EXPECT_FALSE(editor.m_cellEdit->isVisible());

    struct Case {
        int col;
        int row;
        int toRow;
        int toCol;
    };
    // Each row gives column and row, then the target row and column. Enter moves right from
    // columns 0 and 2, and down from columns 3 and 7, as in row 4 to row 5.
    for (const Case& c : {Case{0, 2, 2, 1}, Case{2, 2, 2, 3}, Case{3, 2, 3, 3}, Case{7, 4, 5, 7}}) {
        grid.SetCurrent(c.row, c.col);
        Key(dialog, Qt::Key_Return);
        EXPECT_EQ(grid.GetRow(), c.toRow) << c.row << "," << c.col;
        EXPECT_EQ(grid.GetCol(), c.toCol) << c.row << "," << c.col;
    }
    EXPECT_TRUE(dialog.HasWindow());
}

// The station list's file dialog has closed: the table stays off for one
// more second, so the click that closed the dialog cannot land in it.
TEST_F(VornDataProcessCommandTest, TheTableWaitsASecondAfterTheListDialog) {
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    // Calls the hook that runs when the station list's file dialog closes, so the test needs no
    // real dialog.
    dialog.Survey().m_stationDialogClosed();
    EXPECT_FALSE(dialog.Grid()->isEnabled());
    EXPECT_TRUE(dialog.HasTimer(SurveyDialog::kReloadTimer));
    // The timer's handler is called directly, so the test does not wait the second out. It has to
    // stop the timer as well as switch the table on.
    dialog.OnTimer(SurveyDialog::kReloadTimer);
    EXPECT_TRUE(dialog.Grid()->isEnabled());
    EXPECT_FALSE(dialog.HasTimer(SurveyDialog::kReloadTimer));
}

TEST_F(VornDataProcessCommandTest, ClosingPosts118AndTheFrameTakesBothWindowsAway) {
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    // The command marks the list as loaded in both surveys, though only one dialog is open.
    Run(ID_ENABLE_REF_STATIONS);
    EXPECT_TRUE(dialog.Survey().m_listLoaded);
    EXPECT_TRUE(m_app->m_vornDataDlg.Survey().m_listLoaded);

    Close(dialog);
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_FALSE(m_app->m_vornDataDlg.HasWindow());
    EXPECT_FALSE(m_app->logs.SurveyHoldsTimeView());
    EXPECT_EQ(m_app->survey.m_vornMProcessOpen, 0);
    EXPECT_FALSE(m_app->IsVornMProcessingActive());
    // Closing resets the mark, so the next survey does not start with the list of this one.
    EXPECT_FALSE(dialog.Survey().m_listLoaded);

    // The next log opens again.
    Open(WriteLog(true));
    EXPECT_TRUE(m_app->m_vornDataDlg.HasWindow());
}

// A depth file the operator plots while a survey holds the time view is
// synchronised to the log by that survey (a synchronised file is left as
// it is); once the survey has let the view go, by none.
TEST_F(VornDataProcessCommandTest, ADepthFilePlottedDuringTheSurveyIsSynchronisedByIt) {
    Open(WriteLog(true));
    CVornDataDialog& dialog = m_app->m_vornDataDlg;
    ASSERT_TRUE(dialog.HasWindow());
    LogDocument& logs = m_app->logs;
    // Emptied first, so that a pointer found later can only have been set by the survey during the
    // test.
    logs.SetSyncKestrin(nullptr);
    QuietLogSetUp(logs).Depth().synchronizedFile = 1;
    m_app->m_viewHost.DepthFilePlotted();
    EXPECT_EQ(logs.SyncKestrin(), nullptr);
    QuietLogSetUp(logs).Depth().synchronizedFile = 0;
    m_app->m_viewHost.DepthFilePlotted();
    // The address must be that of the open dialog's own object; a copy or the other dialog's
    // object would not do.
    EXPECT_EQ(logs.SyncKestrin(), &dialog.Survey().Kestrin());

    Close(dialog);
    // Emptied again after closing: if it is still null after the next depth file, the closed
    // survey no longer listens.
    logs.SetSyncKestrin(nullptr);
    m_app->m_viewHost.DepthFilePlotted();
    EXPECT_EQ(logs.SyncKestrin(), nullptr);
}

// After a continuous-mode run the file it wrote is plotted; a Basic user's
// survey then goes on to the merge of that file with the depth passes.
TEST_F(VornDataProcessCommandTest, AContinuousModeFileIsPlottedOnCloseAndMergedForABasicUser) {
    for (const bool basic : {false, true}) {
        SCOPED_TRACE(basic);
        SetUser(basic ? USER_BASIC : USER_ADVANCED);
        Open(WriteLog(false));
        CVornMProcess& dialog = m_app->m_vornMProcess;
        ASSERT_TRUE(dialog.HasWindow());
        const std::string las = m_folder.File("CM.LAS");
        apptest::WriteBytes(las, timedata::LasFile());
        // The flag and the path are set by hand to look like a finished continuous mode run, so
        // this test covers only what closing makes of them.
        dialog.Survey().m_continuous.lasWritten = 1;
        dialog.Survey().m_continuous.lasPath = las;
        // Counted before closing, so that a box shown earlier is not taken for the merge's
        // refusal.
        const size_t boxes = m_ui.RecordsOf(Kind::Message).size();

        Close(dialog);
        EXPECT_FALSE(dialog.HasWindow());
        EXPECT_EQ(m_app->logs.Time().title, "CM.LAS");
        EXPECT_FALSE(m_app->logs.Time().textFormat);
        EXPECT_EQ(m_app->logs.Time().fromSurvey, 0);
        EXPECT_EQ(m_app->MainFrame()->TimeView()->m_plotted, 1);
        // The merge needs depth data: its refusal shows that it ran.
        const bool merged = m_ui.RecordsOf(Kind::Message).size() > boxes &&
                            LastBox().find("Requires Data and Depth files") != std::string::npos;
        // For the advanced user closing stops after the plot; for the Basic user it goes on to the
        // merge.
        EXPECT_EQ(merged, basic);
    }
}

TEST_F(VornDataProcessCommandTest, SearchParametersCancelSavesNothingAndOkTakesAPositiveMinimum) {
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    VornSurvey& survey = dialog.Survey();
    const double noise = m_app->context.m_parameters[14].m_realValue;
    const float minTime = survey.m_search.stationMinTime;

    // Has to be set up before OnSearchParameters, which returns only when its window is closed.
    transfertest::WhenShown([](QDialog& window) {
        transfertest::Type(window, "1001", "45");
        transfertest::Type(window, "1002", "7");
        transfertest::Click(window, QDialogButtonBox::RejectRole);
    });
    dialog.OnSearchParameters();
    // Both typed values must be dropped on Cancel, in the parameters as well as in the running
    // survey.
    EXPECT_EQ(m_app->context.m_parameters[14].m_realValue, noise);
    EXPECT_EQ(survey.m_search.stationMinTime, minTime);

    // A minimum time of 0 is refused and the dialog stays.
    bool stayed = false;
    // One window serves both attempts: OK with 0 must leave it open, and OK with 45 then closes
    // it.
    transfertest::WhenShown([&stayed](QDialog& window) {
        transfertest::Type(window, "1001", "0");
        transfertest::Click(window, QDialogButtonBox::AcceptRole);
        // Read inside the callback, between the two attempts, because the window is gone once
        // OnSearchParameters returns.
        stayed = window.isVisible();
        transfertest::Type(window, "1001", "45");
        transfertest::Click(window, QDialogButtonBox::AcceptRole);
    });
    dialog.OnSearchParameters();
    EXPECT_TRUE(stayed);
    EXPECT_NE(LastBox().find("Please enter a number above 0 and up to 3600."), std::string::npos);
    // The accepted time goes to two places, the survey that is open now and the parameter that
    // outlives it.
    EXPECT_EQ(survey.m_search.stationMinTime, 45.0f);
    EXPECT_EQ(m_app->context.m_parameters[13].m_realValue, 45.0);
}

TEST_F(VornDataProcessCommandTest, ToolFaceAndMuleShoeSwitchTheirControls) {
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    const auto enabled = [&](int id) { return Control(dialog, id)->isEnabled(); };
    EXPECT_FALSE(enabled(SurveyDialog::IDC_MULE_SHOE));
    EXPECT_FALSE(enabled(SurveyDialog::IDC_MULE_SHOE_ANGLE));

    Check(dialog, SurveyDialog::IDC_TOOL_FACE)->click();
    EXPECT_EQ(dialog.Grid()->GetTextMatrix(0, VornStationTable::kColAzimuth), "TF");
    EXPECT_TRUE(enabled(SurveyDialog::IDC_MULE_SHOE));
    // ToolFace alone frees the mule shoe box; its angle needs that box checked as well.
    EXPECT_FALSE(enabled(SurveyDialog::IDC_MULE_SHOE_ANGLE));
    Check(dialog, SurveyDialog::IDC_MULE_SHOE)->click();
    EXPECT_TRUE(enabled(SurveyDialog::IDC_MULE_SHOE_ANGLE));
    EXPECT_TRUE(enabled(SurveyDialog::IDC_MULE_SHOE_LABEL));

    // ToolFace off takes the mule shoe along, checked or not.
    Check(dialog, SurveyDialog::IDC_TOOL_FACE)->click();
    // The heading of the azimuth column follows ToolFace back, so the column again says what it
    // shows.
    EXPECT_EQ(dialog.Grid()->GetTextMatrix(0, VornStationTable::kColAzimuth), "HAZI");
    for (int id :
         {SurveyDialog::IDC_MULE_SHOE, SurveyDialog::IDC_MULE_SHOE_ANGLE, SurveyDialog::IDC_MULE_SHOE_LABEL})
        EXPECT_FALSE(enabled(id)) << id;
    // The check mark stays while the box is disabled, so the angle's state has to depend on
    // ToolFace too and not on this mark alone.
    EXPECT_TRUE(Check(dialog, SurveyDialog::IDC_MULE_SHOE)->isChecked());
}

// With VARDEX_SCREENSHOT_DIR set, each dialog is drawn over the main window with
// its plotted log, for a person to look at.
TEST_F(VornDataProcessCommandTest, StationTimesArePickedOnThePlotIntoTheTable) {
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    VornStationTable& table = dialog.Survey().m_table;
    ASSERT_EQ(table.StationCount(), 4);
    // Noted before the table is cleared. It gives a time known to lie within the log, so start + 1
    // s can be picked afterwards.
    const float start = table.ReadGridTime(2, VornStationTable::kColStart);

    qobject_cast<QPushButton*>(Control(dialog, SurveyDialog::IDC_CLEAR_TABLE))->click();
    ASSERT_EQ(table.StationCount(), 0);
    ASSERT_EQ(dialog.Grid()->GetRows(), VornStationTable::kEmptyRows);

    // A click on the empty pair's start arms the picker; the click on the
    // plot reaches it through the view's picking hooks.
    gridclicks::ClickCell(dialog.Grid(), 2, VornStationTable::kColStart);
    StationGridEditor& editor = dialog.GridEditor();
    ASSERT_TRUE(editor.PickUnderWay());
    // Commands are off while a pick is under way, so a search cannot change the table underneath
    // it.
    EXPECT_FALSE(Control(dialog, SurveyDialog::IDC_FIND_STATIONS)->isEnabled());
    // Returns true when a dialog takes the picked time; the value then waits in the selector until
    // its OK button is clicked.
    ASSERT_TRUE(m_app->MainFrame()->TimeView()->m_picking.showSelectorValue(start + 1.0f));
    auto* ok = editor.m_timeSelector.Window()->findChild<QPushButton*>("ok");
    ASSERT_NE(ok, nullptr);
    ok->click();
    QCoreApplication::processEvents();

    EXPECT_FALSE(editor.PickUnderWay());
    EXPECT_TRUE(Control(dialog, SurveyDialog::IDC_FIND_STATIONS)->isEnabled());
    // The table keeps times as text with two decimals, hence the tolerance of 0.01 s.
    EXPECT_NEAR(table.ReadGridTime(2, VornStationTable::kColStart), start + 1.0f, 0.01f);
    // Only the start was picked; the end of the pair was filled in along with it.
    EXPECT_TRUE(table.HasText(2, VornStationTable::kColEnd));
    // Filling the empty pair adds a new empty one below it, which is two more rows.
    EXPECT_EQ(table.Rows(), VornStationTable::kEmptyRows + 2);
    EXPECT_EQ(dialog.Grid()->GetTextMatrix(2, VornStationTable::kColStart),
              table.Text(2, VornStationTable::kColStart));
    // With no survey dialog picking, the plot's click is nobody's.
    EXPECT_FALSE(m_app->MainFrame()->TimeView()->m_picking.showSelectorValue(start));
}

TEST_F(VornDataProcessCommandTest, ContinuousModeWritesItsFileAndClosingPlotsIt) {
    // The same plan WriteLog uses, so its measured depths belong to the stations found in the log.
    const synthsurvey::SyntheticSurvey plan = synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(4));
    Open(WriteLog(false));
    CVornMProcess& dialog = m_app->m_vornMProcess;
    ASSERT_TRUE(dialog.HasWindow());
    VornStationTable& table = dialog.Survey().m_table;
    ASSERT_EQ(table.StationCount(), 4);
    for (int k = 0; k < 4; ++k) {
        const std::string md = numbers::Format("%0.2f", plan.plan.stations[size_t(k)].md);
        // A station takes two rows, from row 2 on: station 0 has rows 2 and 3, station 3 has rows
        // 8 and 9. Both rows get the same depth.
        table.SetText(2 + 2 * k, VornStationTable::kColDepth, md);
        table.SetText(3 + 2 * k, VornStationTable::kColDepth, md);
    }
    const std::string las = m_folder.File("cm.las");
    m_ui.QueuePath(las);
    qobject_cast<QPushButton*>(Control(dialog, SurveyDialog::IDC_CONTINUOUS_MODE))->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.Survey().m_continuous.lasWritten, 1);
    // The commands are back on after the run, which switches them off while it works.
    EXPECT_TRUE(Control(dialog, SurveyDialog::IDC_FIND_STATIONS)->isEnabled());

    Close(dialog);
    EXPECT_FALSE(dialog.HasWindow());
    // The title is the bare file name, without the folder.
    EXPECT_EQ(m_app->logs.Time().title, "cm.las");
    EXPECT_EQ(m_app->MainFrame()->TimeView()->m_plotted, 1);
}

TEST_F(VornDataProcessCommandTest, ScreenshotsWhenAsked) {
    if (screenshots::Folder().empty())
        GTEST_SKIP() << "VARDEX_SCREENSHOT_DIR not set";
    for (const bool vornC : {false, true}) {
        Open(WriteLog(vornC));
        SurveyDialog& dialog =
            vornC ? static_cast<SurveyDialog&>(m_app->m_vornDataDlg) : m_app->m_vornMProcess;
        ASSERT_TRUE(dialog.HasWindow());
        CMainFrame& frame = *m_app->MainFrame();
        frame.resize(1280, 900);
        frame.show();
        QCoreApplication::processEvents();
        QImage shot = frame.grab().toImage();
        QPainter painter(&shot);
        // The frame's grab does not contain the dialog, which is a window of its own, so its
        // picture is painted on at a fixed place.
        painter.drawPixmap(140, 200, dialog.Window()->grab());
        painter.end();
        screenshots::Keep(shot, vornC ? "vorn-c-dialog.png" : "vorn-m-dialog.png");
        // The same stations with their times as hh:mm:ss.
        Check(dialog, SurveyDialog::IDC_TIME_FORMAT)->click();
        QCoreApplication::processEvents();
        screenshots::Keep(dialog.Window()->grab(), vornC ? "vorn-c-dialog-hms.png" : "vorn-m-dialog-hms.png");
        Close(dialog);
    }
}

// With times shown as date and clock, every Start, End and STOP Time cell
// shows its whole text, at the application's font and the desktop's, and
// the grid scrolls to every column; with
// VARDEX_SCREENSHOT_DIR set, the dialog over the main window at 1000x650 and
// maximised is kept for the eye.
TEST_F(VornDataProcessCommandTest, ClockTimesShowWholeInTheStationTable) {
    // Adds one bit to the current mask, so the other units stay as they are.
    m_app->ApplyUnits(m_app->units.mask | UNITS_ABSOLUTE_TIME);
    InEachDialogAndFont([&](SurveyDialog& dialog, bool vornC, bool appFont) {
        const CMSFlexGrid& grid = *dialog.Grid();
        ASSERT_GT(dialog.Survey().m_table.StationCount(), 0);
        // Date and clock are joined by a comma and a blank, so finding them shows that the new
        // format reached the grid.
        EXPECT_NE(grid.GetTextMatrix(2, VornStationTable::kColStart).find(", "), std::string::npos);
        const QStringList cut = textsshown::CutGridCells(grid);
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        // The columns, sized to their texts, fit the grid side by side, or
        // the grid scrolls to the last of them.
        int columns = 0;
        for (int c = 0; c < grid.columnCount(); ++c)
            columns += grid.columnWidth(c);
        // The scroll range is what the columns need beyond the visible width: 900 pixels in a view
        // of 700 would give 200, and columns that fit give 0.
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), std::max(0, columns - grid.viewport()->width()));
        // Leaves the lambda only, so the remaining dialogs and fonts are still checked. Pictures
        // are taken with the application's font alone.
        if (!appFont || screenshots::Folder().empty())
            return;
        CMainFrame& frame = *m_app->MainFrame();
        for (const bool maximised : {false, true}) {
            if (maximised) {
                frame.showMaximized();
            } else {
                // A window left maximised by the previous dialog has to be returned to normal
                // first, or the size would not take effect.
                frame.showNormal();
                frame.resize(1000, 650);
            }
            QCoreApplication::processEvents();
            QImage shot = frame.grab().toImage();
            QPainter painter(&shot);
            painter.drawPixmap(0, 60, dialog.Window()->grab());
            painter.end();
            screenshots::Keep(shot, std::string(vornC ? "vorn-c" : "vorn-m") + "-absolute-" +
                                        (maximised ? "maximised" : "1000x650") + ".png");
        }
    });
}

TEST_F(VornDataProcessCommandTest, BothSurveyDialogsShowTheirTextsWhole) {
    InEachDialogAndFont([](SurveyDialog& dialog, bool vornC, bool appFont) {
        const QStringList cut = textsshown::CutTexts(*dialog.Window());
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        // One picture of each dialog is enough; with the second font the file names would be the
        // same and the first pictures would be replaced.
        if (appFont)
            screenshots::Keep(dialog.Window()->grab(), vornC ? "VornCSurvey.png" : "VornMSurvey.png");
    });
}

// A survey's log starts its own view: after a DALK job's LAS whose left
// scale was moved to CCL3, a VORN-C log draws as it does in a fresh
// program, the header band giving the log's dates rather than the job's.
TEST_F(VornDataProcessCommandTest, ASurveyLogAfterAJobsLasDrawsAsInAFreshProgram) {
    // The log is written once and opened by both applications, so any difference between the
    // pictures comes from the program's state.
    const std::string log = WriteLog(true);
    const std::string las = m_folder.File("dalk.las");
    apptest::WriteBytes(las, timedata::DalkJobLas(61));
    const auto picture = [this](plotpaint::TextBoxes* boxes) {
        // The view is looked up on each call, because the application and its windows are replaced
        // halfway through the test.
        CVardexView& view = *m_app->MainFrame()->TimeView();
        // A fixed size makes the pictures before and after the restart comparable pixel by pixel.
        view.resize(1000, 600);
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The view records the drawn texts into the caller's object for this one drawing. The
        // pointer is taken back at once, since that object may be gone at the next paint.
        view.m_textBoxes = boxes;
        view.OnDraw(painter, QRect(QPoint(0, 0), QPoint(view.width(), view.height())));
        view.m_textBoxes = nullptr;
        return image;
    };

    m_app->m_jobHeader.m_showHeader = 1;
    m_ui.QueuePath(las);
    Run(ID_PLOT_DATA);
    ASSERT_EQ(m_app->logs.Time().channelCount, 16);
    CVardexView& view = *m_app->MainFrame()->TimeView();
    // Drawn for its side effect: the legend rows that the click below needs are laid out during
    // drawing.
    picture(nullptr);
    ASSERT_GT(view.m_legendRows.size(), 9u);
    const QPoint row = view.m_legendRows[9].center();
    view.OnLButtonDown(Qt::NoModifier, row);
    ASSERT_EQ(m_app->view.LeftChannel(), 9);
    // Copied as text now, since opening the log replaces the header's dates.
    const std::string jobStart = m_app->m_jobHeader.m_startDateText;
    ASSERT_FALSE(jobStart.empty());

    Open(log);
    ASSERT_TRUE(m_app->m_vornDataDlg.HasWindow());
    plotpaint::TextBoxes boxes;
    const QImage afterJob = picture(&boxes);
    screenshots::Keep(afterJob, "survey_log_after_job.png");
    const std::string logStart = LogDateText(CTime(m_app->logs.LogStartTime()));
    // If both dates were equal, the two checks on the band could not tell whose date it shows.
    ASSERT_NE(logStart, jobStart);
    const auto writes = [&boxes](const std::string& text) {
        // Looks for a box whose whole text is equal, so a date that is only part of a longer text
        // does not count.
        return std::any_of(boxes.texts.begin(), boxes.texts.end(),
                           [&text](const auto& box) { return box.text.toStdString() == text; });
    };
    EXPECT_TRUE(writes(logStart)) << "the band gives the log's start " << logStart;
    EXPECT_FALSE(writes(jobStart)) << "the band still gives the job's start " << jobStart;

    // The same log in a program that plotted nothing before.
    TearDown();
    // Starts a second application in the same test object and folder. The test framework's own
    // TearDown later closes this one.
    SetUp();
    // The header setting went with the first application and has to be made again, or the two
    // pictures would differ for that reason alone.
    m_app->m_jobHeader.m_showHeader = 1;
    Open(log);
    ASSERT_TRUE(m_app->m_vornDataDlg.HasWindow());
    const QImage fresh = picture(nullptr);
    screenshots::Keep(fresh, "survey_log_fresh.png");
    EXPECT_TRUE(afterJob == fresh);
}

} // namespace
