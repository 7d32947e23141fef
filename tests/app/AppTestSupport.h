#pragma once

#include "tests/platform/TempDir.h"
#include "tests/support/QtTestApplication.h"

#include "app/VardexApp.h"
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

namespace apptest {

using TempFolder = ::TempDir;
using ::ReadBytes;
using ::WriteBytes;

using qttest::EnsureQtApplication;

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
