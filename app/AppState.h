#pragma once

// The application object's state, grouped by what it is about. The host
// adapters read and write these; the application object owns one of each.

#include "datafiles/BinFile.h"
#include "datafiles/DataFileRecord.h"
#include "datafiles/PlotState.h"
#include "link/Serial.h"
#include "platform/Clock.h"
#include "toolmodel/ProgramContext.h"

#include "toolmodel/UnitTables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class CAsciiView;
class CVardexDepthView;
class CVardexView;

// Which survey dialog is open.
struct AppSurveyState {
    int m_vornMProcessOpen = 0;
};

// The three panes of the main window (the logs they show live in the
// document, LogDocument).
struct AppPlotState {
    // What the views do with a command posted to them (cursor start 112 and
    // stop 113); set when the views are made.
    std::function<void(int command)> m_timeViewCommand;
    std::function<void(int command)> m_depthViewCommand;
    // The three panes of the main frame (owned by it; null without a frame).
    CVardexView* m_plotView = nullptr;
    CVardexDepthView* m_depthView = nullptr;
    CAsciiView* m_asciiView = nullptr;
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

// The interface link and what Tool Connection read of the connected tool.
struct AppLinkState {
    Serial m_link;
    // USB driver service of each box kind, serials 1032, 1044, 1045, 1031.
    std::array<std::string, 4> m_usbDriverService;
    // Where the kernel shows its devices (tests point it at a tree of their own).
    std::string m_sysfsRoot = "/sys";
    uint8_t m_interfaceMode = 0;
    uint8_t m_boxAddressMap[13] = {};
    uint8_t m_jobDirectorySize = 0;
    uint8_t m_jobSlotBytes = 0;
    uint8_t m_vornMConnected = 0;
    // An online session lost its link: the next one asks for Tool Connection.
    bool m_vornMLinkLost = false;
    uint8_t m_toolInfo[320] = {};
    int m_toolInfoLength = 0;
    // m_toolInfo as the last download decoded it.
    BinFileHeader m_toolInfoHeader;
    uint8_t m_jobDirectory[256] = {};
    uint8_t m_jobCount = 0;
    uint16_t m_initialDelay = 0;
    uint16_t m_totalSamplingTime = 0;
    uint8_t m_subsampleCode = 0;
    uint16_t m_canErrors = 0;
    uint8_t m_toolClock[6] = {};
    uint8_t m_axisRecordA[8] = {};
    uint8_t m_axisRecordB[8] = {};
    int m_toolSerial = 0;
    int m_toolFirmware = 0;
    // The clock of the link commands' own waits (not of the link's time-outs).
    Clock* m_commandClock = &Clock::System();
};
