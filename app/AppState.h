#pragma once

// The application object's state, grouped by what it is about. The host
// adapters read and write these; the application object owns one of each.

#include "datafiles/BinFile.h"
#include "datafiles/DataFileRecord.h"
#include "datafiles/PlotState.h"
#include "link/Serial.h"
#include "platform/Clock.h"
#include "toolmodel/ProgramContext.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Which survey dialog is open.
struct AppSurveyState {
    int m_vornMProcessOpen = 0;
};

// Revision texts and the main window's title.
struct AppTitleState {
    std::string m_revisionText;
    uint8_t m_versionBytes[3] = {};
    float m_libraryVersion = 0.0f;
    std::string m_baseTitle;
    std::string m_windowTitle;
    // Sets the main window's text; installed at start-up with the main frame.
    std::function<void(const std::string&)> m_setMainWindowText;
};

// The interface link (what Tool Connection read of the connected tool is
// kept in ConnectedTool).
struct AppLinkState {
    Serial m_link;
    // USB driver service of each box kind, serials 1032, 1044, 1045, 1031.
    std::array<std::string, 4> m_usbDriverService;
    // Where the kernel shows its devices (tests point it at a tree of their own).
    std::string m_sysfsRoot = "/sys";
    // The clock of the link commands' own waits (not of the link's time-outs).
    Clock* m_commandClock = &Clock::System();
};
