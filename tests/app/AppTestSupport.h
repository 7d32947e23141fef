#pragma once

#include "tests/platform/TempDir.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/support/RecordFixtures.h"

#include "app/VardexApp.h"
#include "datafiles/LogDocument.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace apptest {

using TempFolder = ::TempDir;
using ::ReadBytes;
using ::WriteBytes;

using qttest::EnsureQtApplication;

// A record of the rows given (the time first in each) whose channels are
// named and in units as given.
inline void FillNamed(DataFileRecord& record, const std::vector<std::vector<float>>& rows,
                      const std::vector<std::string>& names, const std::vector<std::string>& units) {
    testrecords::FillRows(record, rows);
    for (size_t c = 0; c < names.size(); ++c) {
        record.channelName[c] = names[c];
        record.channelUnit[c] = units[c];
        record.nameWidth[c] = 9;
    }
}

// A text time file with pressure and temperature and a depth file in
// metres, 0 .. 30 s each, set in place as a fixture: nobody is told.
inline void PlaceCollectionLogs(LogDocument& logs) {
    QuietLogSetUp edit(logs);
    FillNamed(edit.Time().record, {{0, 100, 20}, {10, 200, 30}, {20, 300, 40}, {30, 400, 50}},
              {"Press", "PT100"}, {"psia", "degC"});
    edit.Time().pressureChannel = 0;
    edit.Time().temperatureChannel = 1;
    edit.Time().textFormat = true;
    edit.Time().loaded = true;
    edit.Time().title = "run.txt";
    FillNamed(edit.Depth().record, {{0, 50}, {10, 60}, {20, 70}, {30, 80}}, {"Depth"}, {"Meters"});
    edit.Depth().depthTrack = 0;
    edit.Depth().loaded = true;
}

// A test of a dialog over a loaded application: its own program folder and
// settings file, scripted boxes, and an application that has loaded its
// settings as a start of the program does.
class LoadedAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app = NewApp();
    }
    void TearDown() override { programfolder::SetPathForTesting(""); }

    // An application as another start of the program would load it.
    std::unique_ptr<CVardexApp> NewApp() {
        auto app =
            std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
        app->LoadSettings();
        return app;
    }

    TempFolder m_folder;
    ScopedScriptedUi m_ui;
    std::unique_ptr<CVardexApp> m_app;
};

} // namespace apptest
