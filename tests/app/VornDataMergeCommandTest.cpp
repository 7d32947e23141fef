/*
 * Drives the merge and data collection commands through the main frame's actions and checks the
 * files, settings, boxes and questions that come out. The fixture starts an application on a
 * temporary folder and puts a matching time record and depth record straight into its logs, both
 * made from Profile. Each test queues the answers the scripted UI will need, triggers a command
 * with Run and then reads the results. The last test goes through the collection modes in turn in
 * one session, so its later steps use files written by earlier ones.
 */
#include "AppTestSupport.h"

#include "tests/support/LasJsCheck.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/transfer/MergeFixtures.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "platform/VerificationCode.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The settings key under which the paths of the last merged files are looked up.
const char* const kMaker = "SOFTWARE\\Orvan Technologies";

// Down from 100 m to 160 m in 600 s, 100 s at the bottom, up again by 1300 s.
float Profile(float t) {
    if (t <= 600.0f)
        return 100.0f + 0.1f * t;
    if (t <= 700.0f)
        return 160.0f;
    // At 1000 s this gives 160 - 30 = 130 m. The maximum keeps the tool at 100 m from 1300 s on,
    // where the line alone would go on rising.
    return std::max(100.0f, 160.0f - 0.1f * (t - 700.0f));
}

class VornDataMergeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        // Set before the application is built, so that nothing it does at start looks into a real
        // program folder.
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        ASSERT_TRUE(m_app->InitInstance());
        // With no modal runner set, posted messages are read from the lists and no window waits
        // for a click.
        m_app->m_messages.m_runModal = nullptr;
        m_app->context.m_userMode = m_app->ApplyUserModeLock(USER_ADVANCED);
        m_app->MainFrame()->UpdateCommands();
        m_app->context.m_drawingProgramFolder = m_folder.File("draw");
        LoadPlots();
    }
    void TearDown() override {
        // The collection window goes first, while the application behind it still runs. The
        // temporary folder is a member and outlives all of these steps.
        m_app->m_dataCollection.DestroyWindow();
        m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    // A continuous-mode survey LAS on the time plot and a depth file with a
    // down and an up pass.
    void LoadPlots() {
        QuietLogSetUp edit(m_app->logs);
        edit.Time().filePath = m_folder.File("JOB1.LAS");
        // The file holds nothing but the header with the continuous mode mark, which the merge
        // command looks for. The samples are put into the record directly.
        apptest::WriteBytes(edit.Time().filePath, "~VERSION INFORMATION\r\n#VORN-M CONTINUOUS MODE\r\n");
        // Both records come from the same Profile, so the tool turns at the same times in the time
        // data and in the depth data.
        edit.Time().record = mergefix::TimeRecord(13010, Profile);
        edit.Time().pressureChannel = 0;
        edit.Time().temperatureChannel = 1;
        edit.Time().textFormat = false;
        edit.Time().loaded = 1;
        edit.Time().fromSurvey = 0;
        edit.Time().title = "JOB1.LAS";
        edit.Depth().record = mergefix::DepthRecord(1301, Profile);
        // Tracks are given by index; -1 would mean that the file has no depth channel, a case the
        // guard test uses.
        edit.Depth().depthTrack = 0;
        edit.Depth().tensionTrack = 1;
        edit.Depth().speedTrack = 2;
        edit.Depth().loaded = 1;
    }

    void Run(int id) {
        // Triggers the action as a menu click would. The event loop is run afterwards so that work
        // posted by the command is done before the test looks.
        m_app->MainFrame()->Commands().Action(id)->trigger();
        QCoreApplication::processEvents();
    }
    std::string LastBox() const {
        const auto boxes = m_ui.RecordsOf(ScriptedUiServices::Kind::Message);
        // Gives an empty text when no box was shown, which is how the guard cases write "no box".
        return boxes.empty() ? std::string() : boxes.back().text;
    }
    std::string Setting(const char* name) { return m_app->Settings().GetString(kMaker, name, ""); }

    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    std::unique_ptr<CVardexApp> m_app;
};

TEST_F(VornDataMergeCommandTest, OneClickWritesBothPassesRecordsThemAndOffersTheDrawingProgram) {
    // The question comes up while the command runs, so the answer has to be queued before it.
    m_ui.QueueAnswer(UiServices::Yes);
    Run(ID_VORN_DATA_MERGE);

    const std::string down = m_folder.File("JOB1_PASS_DOWN_1.LAS");
    const std::string up = m_folder.File("JOB1_PASS_UP_1.LAS");
    for (const std::string& path : {down, up}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);
        const lasjs::Reading las = lasjs::Read(path);
        ASSERT_TRUE(las.ok) << las.error;
        EXPECT_EQ(las.curves[0].mnemonic, "DEPT");
        // A Basic user's fixed step, 0.2 m.
        ASSERT_GE(las.rows.size(), 2u);
        // The absolute value lets one check serve both passes, since depths grow in one and shrink
        // in the other. The step holds although the fixture's user is an advanced one.
        EXPECT_NEAR(std::abs(las.rows[1][0] - las.rows[0][0]), 0.2, 1e-6);
    }
    EXPECT_EQ(Setting("Last Processed DOWN File"), down);
    EXPECT_EQ(Setting("Last Processed UP File"), up);
    EXPECT_FALSE(m_app->m_dataCollection.HasWindow());
    EXPECT_EQ(m_app->m_dataCollection.m_collecting, 0);

    const auto questions = m_ui.RecordsOf(ScriptedUiServices::Kind::YesNo);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text,
              "Do you want to open the merged files with 3Vadevivo?\n(This action may take several minutes)");
    const auto starts = m_ui.RecordsOf(ScriptedUiServices::Kind::StartProgram);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].caption, m_folder.File("draw") + "/Vellumcraft");
    EXPECT_TRUE(starts[0].args.empty());

    // Answered No, a second merge numbers from 2 and starts nothing.
    m_ui.Clear();
    // No answer is queued this time, so the question is not met with Yes. The files of the first
    // merge are still in the folder while this one writes its own.
    Run(ID_VORN_DATA_MERGE);
    EXPECT_TRUE(std::filesystem::exists(m_folder.File("JOB1_PASS_UP_2.LAS")));
    EXPECT_EQ(Setting("Last Processed UP File"), m_folder.File("JOB1_PASS_UP_2.LAS"));
    EXPECT_EQ(m_ui.RecordsOf(ScriptedUiServices::Kind::YesNo).size(), 1u);
    EXPECT_TRUE(m_ui.RecordsOf(ScriptedUiServices::Kind::StartProgram).empty());
}

TEST_F(VornDataMergeCommandTest, EachGuardRefusesWithItsMessage) {
    struct Case {
        int command;
        std::function<void(QuietLogSetUp&)> setup;
        std::string box;    // the box shown, empty for none
        std::string listed; // the messages window's entry, empty for none
    };
    // Every merge row starts from the state LoadPlots leaves, which would merge, and spoils one
    // condition of it. The refusal can then come from that condition alone. The last row needs no
    // change, as its command refuses on its own.
    const std::vector<Case> cases = {
        {ID_VORN_DATA_MERGE, [](QuietLogSetUp& edit) { edit.Depth().loaded = 0; },
         "Requires Data and Depth files", ""},
        {ID_VORN_DATA_MERGE, [](QuietLogSetUp& edit) { edit.Time().loaded = 0; },
         "Requires Data and Depth files", ""},
        {ID_VORN_DATA_MERGE, [](QuietLogSetUp& edit) { edit.Time().fromSurvey = 1; },
         "Requires LAS Data file", ""},
        {ID_VORN_DATA_MERGE, [](QuietLogSetUp& edit) { edit.Time().filePath += ".gone"; }, "", "ERROR155"},
        {ID_VORN_DATA_MERGE,
         [](QuietLogSetUp& edit) {
             apptest::WriteBytes(edit.Time().filePath, "~VERSION INFORMATION\r\n#VORN-M SN: 7\r\n");
         },
         "Requires VORN Continuous Mode LAS file.", ""},
        {ID_VORN_DATA_MERGE, [](QuietLogSetUp& edit) { edit.Depth().depthTrack = -1; },
         "No Depth Channel found in Depth File.", ""},
        {ID_ANALYSIS_MODULE, [](QuietLogSetUp&) {}, "No Data Analisys Module installed in the system", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box + c.listed);
        // Undoes what the previous case changed, including the log file on disk, which one case
        // overwrites.
        LoadPlots();
        m_ui.Clear();
        m_app->m_messages.m_types.clear();
        {
            // The block ends the edit before the command runs.
            QuietLogSetUp edit(m_app->logs);
            c.setup(edit);
        }
        Run(c.command);
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(m_app->m_messages.m_types.empty() ? std::string() : m_app->m_messages.m_types.back(),
                  c.listed);
        EXPECT_FALSE(m_app->m_dataCollection.HasWindow());
        EXPECT_TRUE(m_ui.RecordsOf(ScriptedUiServices::Kind::YesNo).empty());
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("JOB1_PASS_DOWN_1.LAS")));
}

TEST_F(VornDataMergeCommandTest, MergeIntervalSelectionOnContinuousDataStartsWithThePasses) {
    Run(ID_MERGE_INTERVAL_SELECTION);
    ASSERT_TRUE(m_app->m_dataCollection.HasWindow());
    const CollectionGrid& table = m_app->m_dataCollection.m_table;
    // Row 0 holds the headings, and the two passes stand in rows 1 and 2. Columns 1 and 3 are
    // their first and last depths, rising for the down pass and falling for the up pass.
    ASSERT_EQ(table.Rows(), 4);
    EXPECT_LT(std::stod(table.Cell(1, 1)), std::stod(table.Cell(1, 3)));
    EXPECT_GT(std::stod(table.Cell(2, 1)), std::stod(table.Cell(2, 3)));
}

TEST_F(VornDataMergeCommandTest, EveryCollectionModeThroughTheMenusWritesItsFiles) {
    // The converted LAS with the continuous-mode mark, so that the merge
    // needs no sensor offsets; the plots keep the fixture records.
    std::string las = timedata::LasFile();
    // The marker text has to be in the LAS: if find came back with npos, insert would throw.
    las.insert(las.find("#Original BIN File"), "#VORN-M CONTINUOUS MODE\r\n");
    apptest::WriteBytes(m_app->logs.Time().filePath, las);
    QuietLogSetUp(m_app->logs).Depth().filePath = m_folder.File("DEPTH.LAS");
    m_app->context.m_outputFolder = m_folder.Path();
    m_app->MainFrame()->show();
    CDataCollectionDlg& dialog = m_app->m_dataCollection;
    // The ASSERT inside leaves only this lambda, so a missing window is reported here without
    // being used and the test goes on.
    const auto click = [&](const char* button) {
        ASSERT_TRUE(dialog.HasWindow()) << button;
        dialog.Window()->findChild<QPushButton*>(button)->click();
        QCoreApplication::processEvents();
    };
    const auto exitWindow = [&] {
        // Leaving asks for confirmation, so Yes is queued ahead of the click.
        m_ui.QueueAnswer(UiServices::Yes);
        click("exit");
        EXPECT_FALSE(dialog.HasWindow());
    };

    Run(ID_STATION_INTERVAL_SELECTION);
    dialog.m_table.SetCell(1, 0, "      0.00");
    dialog.m_table.SetCell(1, 1, "     30.00");
    // Called once the row is filled and before the files are written. In the gradient step below
    // it also runs between filling row 1 and filling row 2.
    dialog.CompactGrid();
    click("mergeFiles");
    exitWindow();

    Run(ID_MERGE_INTERVAL_SELECTION);
    // The collection window stands at the frame's right edge; a screenshot
    // of both is kept when asked for.
    EXPECT_EQ(dialog.Window()->frameGeometry().right(), m_app->MainFrame()->frameGeometry().right());
    if (!screenshots::Folder().empty()) {
        // A grab holds one window with its children, and the collection window is a window of its
        // own. It is therefore painted on at its offset from the frame's corner.
        QImage shot = m_app->MainFrame()->grab().toImage();
        QPainter painter(&shot);
        const QPoint at =
            dialog.Window()->frameGeometry().topLeft() - m_app->MainFrame()->frameGeometry().topLeft();
        painter.drawPixmap(at, dialog.Window()->grab());
        painter.end();
        screenshots::Keep(shot, "collection-window.png");
    }
    click("mergeFiles");
    exitWindow();

    Run(ID_SYNCHRONIZE_FILES);
    click("autoSynch");
    // These plots match as they are; a picked pair of references moves them.
    dialog.m_table.SetCell(1, 0, "    100.00");
    // A reference of 100 s matched to 130 s moves the depth file by -30 s, so its first row ends
    // up at -30.00 with 100.00 m.
    dialog.m_table.SetCell(1, 1, "    130.00");
    click("mergeFiles");
    m_ui.QueuePath(m_folder.File("DEPTH_Synch.LAS"));
    click("saveSynch");
    QCoreApplication::processEvents();
    // Saving closes the window by itself, so exitWindow is not called for this mode.
    EXPECT_FALSE(dialog.HasWindow());

    Run(ID_COLLECT_GRADIENT_POINTS);
    dialog.m_table.SetCell(1, 0, "     10.00");
    dialog.m_table.SetCell(1, 1, "   101.000");
    dialog.m_table.SetCell(1, 2, "     10.00");
    dialog.m_table.SetCell(1, 3, "     21.00");
    dialog.CompactGrid();
    dialog.m_table.SetCell(2, 0, "     50.00");
    dialog.m_table.SetCell(2, 1, "   105.000");
    dialog.m_table.SetCell(2, 2, "     10.40");
    dialog.m_table.SetCell(2, 3, "     21.05");
    dialog.CompactGrid();
    m_ui.QueuePath(m_folder.File("JOB1_Gradient.LAS"));
    click("mergeFiles");
    exitWindow();

    // A pass file opens in Sensor Offset Shift: its modal windows are noted
    // and closed.
    m_app->m_messages.ClearLists();
    std::vector<std::string> titles;
    // The command stays inside its modal windows until they close. Timer events are still served
    // in their event loops, so the timer can note and reject them from there; it has to be started
    // before Run.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&titles] {
        // Between two windows there is no active modal widget; the cast then gives null and the
        // tick does nothing.
        if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            titles.push_back(window->windowTitle().toStdString());
            window->reject();
        }
    });
    closer.start(10);
    m_ui.QueuePath(m_folder.File("JOB1_PASS_DOWN_1.LAS"));
    Run(ID_SENSOR_OFFSET_SHIFT);
    closer.stop();
    EXPECT_EQ(titles, (std::vector<std::string>{"ToolString Manager", "Sensor Offset Shift"}));
    // rfind with position 0 matches at the start of the text only, so this asks whether an entry
    // begins with ERROR.
    EXPECT_TRUE(std::none_of(m_app->m_messages.m_types.begin(), m_app->m_messages.m_types.end(),
                             [](const std::string& t) { return t.rfind("ERROR", 0) == 0; }));

    for (const char* name : {"JOB1_STATION_1.LAS", "JOB1_PASS_DOWN_1.LAS", "JOB1_PASS_UP_1.LAS"}) {
        SCOPED_TRACE(name);
        const lasjs::Reading reading = lasjs::Read(m_folder.File(name));
        EXPECT_TRUE(reading.ok) << reading.error;
    }
    for (const char* name : {"JOB1_PASS_DOWN_1.LAS", "JOB1_PASS_UP_1.LAS"})
        EXPECT_EQ(verification::Validate(m_folder.File(name)), verification::Validation::Valid) << name;
    // The depth file moved 30 s earlier.
    EXPECT_NE(apptest::ReadBytes(m_folder.File("DEPTH_Synch.LAS")).find("\r\n      -30.00    100.00"),
              std::string::npos);
    EXPECT_NE(apptest::ReadBytes(m_folder.File("JOB1_Gradient.LAS")).find("Gradient File"),
              std::string::npos);
}

} // namespace
