// Download Data from the main frame, and the application as the download's
// host: what it hands the download of the connection's state.
#include "AppTestSupport.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "platform/CommandMap.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

namespace {

class DownloadDataCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
    }
    void TearDown() override {
        if (m_app->MainFrame())
            m_app->ExitInstance();
        m_app.reset();
        programfolder::SetPathForTesting("");
    }

    // The state a DALK connection leaves: a HURB and a FENQ behind the head,
    // 300 s delay, subsample 15, one job ending at block 40.
    void ConnectDalk() {
        const uint8_t info[39] = {0xE8, 16, 0xD2, 5, 0xFF, 4, 0,    0,    0,    0,    0,  0, 0,
                                  0,    0,  0,    0, 0,    0, 0,    0,    0,    0,    0,  0, 0,
                                  0,    0,  0,    0, 0,    0, 0x2C, 0x01, 0x20, 0x1C, 15, 5, 0};
        std::copy(std::begin(info), std::end(info), m_app->tool.m_toolInfo.begin());
        const uint8_t jobs[16] = {40, 0, 8, 30, 0, 0, 0, 26, 90, 0, 9, 0, 0, 14, 2, 26};
        std::copy(std::begin(jobs), std::end(jobs), m_app->tool.m_jobDirectory.begin());
        m_app->tool.m_jobCount = 2;
        m_app->tool.m_jobSlotBytes = 56;
        m_app->tool.m_interfaceMode = 1;
        m_app->m_tools.SetToolStringFromStoredMap(std::span<const uint8_t>(info, 32));
    }

    // Runs a command from the menu; every modal window that comes up is
    // noted and closed with Cancel, as an operator leaving it would.
    void Run(int id) {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                m_shown.push_back(dialog->windowTitle().toStdString());
                dialog->reject();
            }
        });
        closer.start(10);
        m_app->MainFrame()->Commands().Action(id)->trigger();
    }

    ScopedScriptedUi m_ui;
    apptest::TempFolder m_folder;
    std::unique_ptr<CVardexApp> m_app;
    std::vector<std::string> m_shown;
};

TEST_F(DownloadDataCommandTest, HostReadsTheConnectionState) {
    ConnectDalk();
    const auto jobs = m_app->Transfer().Tool().DalkDirectory();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].endBlock, 40);
    EXPECT_EQ(jobs[0].time, (BinTime{8, 30, 0, 1, 1, 26})) << "day and month 0 read as 1";
    EXPECT_EQ(jobs[1].time, (BinTime{9, 0, 0, 14, 2, 26}));
    const BinFileHeader& info = m_app->Transfer().Tool().ToolInfo();
    EXPECT_EQ(info.dalk.jobInitialDelay, 300);
    EXPECT_EQ(info.dalk.subsample, 15);
    EXPECT_EQ(info.dalk.canErrorCount, 5);
    EXPECT_EQ(m_app->Transfer().Decoder().RecordSize(), 25u);

    // A VORN-M directory of one job: last page 0x000120, its time and serial.
    m_app->tool.m_interfaceMode = 3;
    m_app->tool.m_jobCount = 1;
    const uint8_t entry[15] = {0x20, 0x01, 0, 10, 20, 30, 15, 12, 26, 0, 0, 0, 0, 242, 1};
    std::copy(std::begin(entry), std::end(entry), m_app->tool.m_jobDirectory.begin());
    const auto vornM = m_app->Transfer().Tool().VornMDirectory();
    ASSERT_EQ(vornM.size(), 1u);
    EXPECT_EQ(vornM[0].lastPage, 0x120u);
    EXPECT_EQ(vornM[0].ViduSerial(), 242001);
}

TEST_F(DownloadDataCommandTest, ConfirmedLatitudeIsStoredAndReachesTheGyros) {
    m_app->LoadSettings();
    m_app->Transfer().ApplyLatitude(-38.25f);
    EXPECT_FLOAT_EQ(m_app->context.m_latitude, -38.25f);
    EXPECT_FLOAT_EQ(m_app->m_tools.m_vornB->m_latitude, -38.25f);
    EXPECT_NEAR(m_app->m_tools.m_vornC->m_kestrin.GetLatitud(), -38.25, 1e-5);
    CVardexApp again(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
    again.LoadSettings();
    EXPECT_FLOAT_EQ(again.context.m_latitude, -38.25f) << "stored as the Latitude parameter";
}

TEST_F(DownloadDataCommandTest, MenuAndToolbarRunTheSameCommand) {
    ASSERT_TRUE(m_app->InitInstance());
    for (int id : {ID_DOWNLOAD_DATA, ID_TOOLBAR_DOWNLOAD}) {
        m_ui.Clear();
        Run(id);
        const auto boxes = m_ui.RecordsOf(ScriptedUiServices::Kind::Message);
        ASSERT_EQ(boxes.size(), 1u) << id;
        EXPECT_EQ(boxes[0].text, "Connect to the Tool");
    }
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(DownloadDataCommandTest, CalibrationQuestionsThenTheDownloadDialog) {
    ASSERT_TRUE(m_app->InitInstance());
    ConnectDalk();
    m_app->link.m_link.m_isOpen = 1;
    Run(ID_DOWNLOAD_DATA);
    m_app->link.m_link.m_isOpen = 0;
    // The HURB's .cal file is asked for (and cancelled), then the FENQ values.
    const auto opens = m_ui.RecordsOf(ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(m_shown, (std::vector<std::string>{"FENQ Calibration", "Data Downloading"}));
}

} // namespace
