#pragma once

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

// A fresh folder under /tmp, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/vardex_app_XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The file's bytes exactly as stored ("" when it cannot be read).
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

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
