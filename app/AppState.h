#pragma once

// The application object's state, grouped by what it is about. The host
// adapters read and write these; the application object owns one of each.

#include "app/ProgramParameter.h"
#include "datafiles/BinFile.h"
#include "datafiles/DataFileRecord.h"
#include "datafiles/PlotState.h"
#include "link/Serial.h"
#include "platform/Clock.h"
#include "toolmodel/ParameterTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class CAsciiView;
class CKestrin;
class CVardexDepthView;
class CVardexView;

// User modes (program parameter "UserMode").
enum UserMode : uint8_t {
    USER_BASIC = 0,
    USER_NORMAL = 2,
    USER_ADVANCED = 4,
    USER_UNLISTED = 8, // accepted, but offered by no dialog
};

// Commands shown disabled in the current user mode.
struct CommandLock {
    static constexpr int kMaxIds = 10;
    int count = 0;
    int ids[kMaxIds] = {};
};

// The program parameters and the working copies of single ones.
struct AppParameterState {
    std::array<ProgramParameter, kProgramParameterCount> m_parameters;
    uint8_t m_userMode = USER_BASIC;
    CommandLock m_commandLock;
    uint8_t m_depthFileType = 0;
    int m_outputDecimals = 0;
    int m_columnSpaces = 0;
    int m_separator = 0;
    int m_mergeStepValue = 0;
};

// The well the surveys are about, and what a survey leaves for the views.
struct AppSurveyState {
    float m_latitude = 0.0f;
    float m_longitude = 0.0f;
    std::string m_muleShoeDate;
    float m_muleShoeAngle = 0.0f;
    int m_muleShoeSerial = 0;
    int m_vornMProcessOpen = 0;
    CKestrin* m_pSyncKestrin = nullptr;
    // The time data a survey log is loaded into while there is no time view.
    DataFileRecord m_surveyTimeRecord;
};

// Folders (without a trailing '/').
struct AppFolderState {
    std::string m_lastUserFolder;
    std::string m_mainProgramFolder;
    std::string m_calibrationsFolder;
    std::string m_outputFolder;
    std::string m_wellFolder;
    std::string m_documentationFolder;
    std::string m_drawingProgramFolder;
};

// The loaded files and the display state of the three panes.
struct AppPlotState {
    // Display state of the time view and of the depth view.
    PlotState m_timeAxis;
    PlotState m_depthAxis;
    // What the views do with a command posted to them (cursor start 112 and
    // stop 113); set when the views are made.
    std::function<void(int command)> m_timeViewCommand;
    std::function<void(int command)> m_depthViewCommand;
    // The three panes of the main frame (owned by it; null without a frame).
    CVardexView* m_plotView = nullptr;
    CVardexDepthView* m_depthView = nullptr;
    CAsciiView* m_asciiView = nullptr;
    uint8_t m_channelCount = 0;
    uint8_t m_depthTrackCount = 0;
    int m_plotViewFree = 1;
    int m_timeDataLoaded = 0;
    int m_depthDataLoaded = 0;
    int m_timeDataFromSurvey = 0;
    int64_t m_logStartTime = 0;
    std::string m_dataFileStem;
    std::string m_dataFilePath;
    std::string m_depthFilePath;
    std::string m_dataFileTitle;
    std::string m_depthFileTitle;
};

// Version texts and the main window's title.
struct AppTitleState {
    std::string m_versionText;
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
