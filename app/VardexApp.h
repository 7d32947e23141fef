#pragma once

#include "app/AppOnlineHost.h"
#include "app/AppPlotViewHost.h"
#include "app/AppProgramHost.h"
#include "app/AppState.h"
#include "app/AppSurveyHost.h"
#include "app/AppTransferHost.h"
#include "app/AppVornMProgramHost.h"
#include "app/LinkCommands.h"
#include "app/MessagesWindow.h"
#include "app/VardexDoc.h"
#include "datafiles/ConnectedToolImage.h"
#include "datafiles/DataFileRecord.h"
#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "datafiles/ToolsRecordDecoder.h"
#include "datafiles/ViewState.h"
#include "link/LinkSenders.h"
#include "link/ScriptRunner.h"
#include "link/Serial.h"
#include "online/OnlineHost.h"
#include "online/VORNM_Online.h"
#include "online/VORNM_Program.h"
#include "platform/CTime.h"
#include "platform/Clock.h"
#include "platform/ProgressDlg.h"
#include "platform/VerificationCode.h"
#include "survey/SurveyHost.h"
#include "survey/SurveyPrompts.h"
#include "survey/VornDataDialog.h"
#include "survey/VornMProcess.h"
#include "toolmodel/ParameterTable.h"
#include "toolmodel/PressureConverter.h"
#include "toolmodel/ProgramDlg.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/UnitTables.h"
#include "transfer/DataCollectionDlg.h"
#include "transfer/DepthShifter.h"
#include "transfer/HeaderInfoDlg.h"
#include "transfer/TransferHost.h"
#include "views/ViewHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKestrin;
class CMainFrame;
class QPrinter;
class SettingsStore;

// The application object: program parameters, units, folders and the
// program-wide helpers (tagged-section files, verification codes, small
// utilities). One instance, theApp, lives for the whole run. Its state lives
// in named structs (link, units, titles, ...); what a lower layer needs of it
// goes through the host adapters it owns (Transfer(), Survey(), Online()).
// It is a plain object: it can be built and used without a Qt application.
class CVardexApp : public LogDocumentObserver {
public:
    CVardexApp();
    // Settings from the given store (tests use one at a temporary path).
    explicit CVardexApp(std::unique_ptr<SettingsStore> settings);
    ~CVardexApp() override;
    CVardexApp(const CVardexApp&) = delete;
    // The main window's title follows the titles of the loaded files.
    void LogsChanged(LogChange what) override;
    CVardexApp& operator=(const CVardexApp&) = delete;

    // --- Start-up, shutdown and the application's own commands ---
    // The start-up sequence: driver services, settings, version texts, the
    // main frame (bars, session log, the three panes), the connected-tool
    // state, the command lock and ChannelFilters.txt. arguments: the command
    // line after the program name. Needs a QApplication; false when the main
    // frame could not be made (the program then ends).
    bool InitInstance(const std::vector<std::string>& arguments = {});
    // The programming dialog's VORN-C setup and command composer, which
    // belong to other layers.
    void WireProgramDialogs();
    // Before the QApplication goes: the main frame and the printer go first.
    void ExitInstance();
    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    // Fills slot (0 to 3, box serials 1032, 1044, 1045, 1031) of
    // link.m_usbDriverService from the driver the kernel bound to that box.
    void ReadUsbDriverService(int slot);
    // The driver service of the box whose USB serial-number text is serialText
    // under the sysfs tree sysRoot: "SIUSBXP" for an absent box, a box without
    // a driver or one served by a USB serial driver, else the driver's name.
    static std::string FindUsbDriverService(const std::string& sysRoot, const std::string& serialText);
    // Writes ChannelFilters.txt into the program folder unless it exists.
    // "" when the file is there or was made, else why it could not be made.
    std::string CreateChannelFiltersFile();
    // At main-window creation: opens the session log in the program folder;
    // when that is no folder, or the log cannot be opened there (something
    // else at its name), in a private folder under the temporary folder (or
    // nowhere). What went wrong becomes a start-up fault.
    void OpenSessionLog();
    // A fault found during start-up: the string id and its extra text, and
    // whether it may go to the session log.
    struct StartupFault {
        unsigned stringId;
        std::string extraText;
        bool toLog;
    };
    // Found during start-up, said by ReportStartupFaults once the main
    // window is up (InitInstance queues it).
    std::vector<StartupFault> m_startupFaults;
    // Lists each start-up fault (and logs it where the log can be written)
    // and shows the messages window once for them all.
    void ReportStartupFaults();
    // The text of a new ChannelFilters.txt (LF line ends; written as CR LF):
    // one line per channel of every tool type in type order.
    static std::string ChannelFiltersText();
    // One channel's line: the long name without blanks, padded to 25
    // characters, then the default filter.
    static std::string ChannelFilterLine(const std::string& longName, const std::string& defaultFilter);
    void OnHelpVornMBasics();
    void OnAppAbout();
    void OnFilePrintSetup();
    // The printer every print job and Print Setup share; made on first use.
    QPrinter& Printer();

    // --- What the lower layers see of the application ---
    CAppTransferHost& Transfer() { return m_transferHost; }
    CAppSurveyHost& Survey() { return m_surveyHost; }
    CAppOnlineHost& Online() { return m_onlineHost; }

    // --- Link: the framed senders over link.m_link ---
    int SendVornCommand(uint8_t command, int len, const uint8_t* data, uint8_t replyCount, uint8_t* reply);
    uint8_t SendDalkCommand(uint8_t command, int len, const uint8_t* data, uint8_t replyCount,
                            uint8_t* reply);
    bool PingInterface();
    bool ReadAck();
    // False without a connected VORN-M or on a failed read (reported).
    bool ReadToolMemory(uint16_t address, uint8_t count, uint8_t* buffer);
    LinkSenders& Senders() { return m_senders; }

    // The survey processing dialogs' m_bActive.
    bool IsVornCProcessingActive() const { return m_vornDataDlg.Survey().m_bActive != 0; }
    bool IsVornMProcessingActive() const { return m_vornMProcess.Survey().m_bActive != 0; }
    // Program parameter 11 into both survey dialogs' working copies.
    void ApplySurveyOptions();

    // --- What the plot views need of the application (through m_viewHost) ---
    MessageSink& Messages() { return m_messages; }
    JobHeader& Header() { return m_jobHeader; }
    // Base title with the loaded data and depth file titles; shown through
    // titles.m_setMainWindowText and kept in titles.m_windowTitle.
    void UpdateMainTitle();

    // The settings store; the user's own unless another one was set.
    SettingsStore& Settings();

    // --- Program parameters, units and stored settings ---
    // Start-up: the program's settings from the store, then applied.
    void LoadSettings();
    // Copies the parameters into the context's working members and into the
    // units, plots, link and survey dialogs.
    void ApplyParameters();
    // The units of `mask`; a group the mask has no bit of takes the default
    // mask's unit (units.mask then holds that bit). The time unit comes whole
    // (label, factor and file words). The one place units are applied: a
    // change (from the options, the parameter editor, an imported parameter
    // file, start-up) chooses new axis steps and is announced to the panes.
    void ApplyUnits(int32_t mask);
    // A HURB gauge's raw counts into its temperature and the pressure in the
    // display unit, through the program's one converter (its negative-reading
    // ring carries over between records of a job).
    void ConvertPressure(double* pressure, double* temperature, const double* calibration);
    // Empties the negative-reading ring before a job's records are decoded.
    void ClearDownloadScratch();
    // Returns the accepted user mode (Basic for an unknown one) and fills the
    // context's command lock for it.
    uint8_t ApplyUserModeLock(uint8_t mode);

    // --- Verification code of output files ---
    // Checks a file and reports the outcome to the operator (Validate File).
    verification::Validation ValidateFile(const std::string& path);

    // --- Program-wide utilities ---
    // The time and text routines forward to platform/Utilities.h.
    // Builds a local time that never fails: a year below 100 is in 2000..2099,
    // then every field is held within its range.
    static CTime* MakeClampedTime(CTime* out, int year, int month, int day, int hour, int minute, int second);
    static CTime MakeClampedTime(int year, int month, int day, int hour, int minute, int second);
    static float RoundHalfAway(float x);
    // "day-month-year" with numbers as scanf's "%f-%f-%f" reads them.
    static CTime* ParseDayMonthYear(CTime* out, const std::string& text);
    static std::string PadLeft(const std::string& text, int width);
    // Prints a text report to a PDF file, skipping the "#" lines. Needs a Qt
    // GUI application. The PDF is stored whole or not at all (an earlier one
    // stays as it was): true only when this print's PDF is on disk; false
    // once the error, with the file and the reason, was posted.
    bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                          const std::string& documentName);

    // Data/VORN-M/VORN-M Online: the session with the connected VORN-M.
    void OnVornMOnline();

    // --- State ---
    // The program's settings: parameters, user mode, folders, well, version.
    ProgramContext context;
    // The loaded logs; before every member and pane that is built over them.
    LogDocument logs;
    // What the panes show of the logs, shared by all of them.
    ViewState view{logs, units};
    LogSubscription m_titleFollowsLogs{logs, this};
    DisplayUnits units;
    // The program's one converter of HURB gauge counts: its negative-reading
    // ring carries over from one record to the next.
    PressureConverter m_pressureConverter;
    AppSurveyState survey;
    AppTitleState titles;
    AppLinkState link;
    // What Tool Connection read of the connected tool.
    ConnectedToolImage tool;

    // The job header's gauge serial as a number.
    double m_gaugeSerialNumber = 0;

private:
    // The host adapters come before every member that is handed one.
    CAppTransferHost m_transferHost{*this};
    CAppSurveyHost m_surveyHost{*this};
    CAppOnlineHost m_onlineHost{*this};

public:
    // The job header of the session, and the dialog that edits it.
    JobHeader m_jobHeader;
    CHeaderInfoDlg m_headerDlg{m_jobHeader, m_transferHost};
    CMessagesWindow m_messages;
    // The tool objects and the tool string of the connected tool.
    CTOOLS m_tools{m_messages};
    // The DALK head programming dialog (Tool/Program) and what it reads of
    // this object.
    CAppProgramHost m_programHost{*this};
    CProgramDlg m_programDlg{m_programHost};
    // The DALK download's decoding of m_tools.
    ToolsRecordDecoder m_recordDecoder{m_tools};
    // The progress window of long link operations (made while one runs).
    CProgressDlg m_progressDlg;
    // Data/Sensor Offset Shift.
    CDepthShifter m_depthShifter{m_transferHost};
    // The online session with a connected VORN-M.
    VORNM_Online m_vornMOnline{m_onlineHost};
    // Tool/Program with a VORN-M box: the VORN-M programming dialog.
    CAppVornMProgramHost m_vornMProgramHost{*this};
    CVORNM_Program m_vornMProgram{m_vornMProgramHost};
    // Data/Station Interval Selection and the other points collections.
    CDataCollectionDlg m_dataCollection{m_transferHost};
    // Data/VORN-M/VORN Data Process: the VORN-C and the VORN-M survey
    // processing dialogs.
    CVornDataDialog m_vornDataDlg{m_surveyHost};
    CVornMProcess m_vornMProcess{m_surveyHost};

    // The script runner; its report file stays open from one run to the next
    // until a script closes it. Its progress window is m_progressDlg.
    CScriptRunner m_scriptRunner;
    ProgressDlgWindow m_scriptProgress{m_progressDlg};
    // What the three panes reach of the application.
    CAppPlotViewHost m_viewHost{*this};

    // The document: the conversion dialog of the opened .BIN file and the
    // recent-file list.
    CVardexDoc m_document{*this};

    // Opens a binary file named on the command line as File/Open does;
    // installed by File/Open. True when the file was opened.
    std::function<bool(const std::string&)> m_openDocumentFile;

private:
    LinkSenders::Context LinkContext();

    std::unique_ptr<SettingsStore> m_settings;
    LinkSenders m_senders;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<QPrinter> m_printer;
};

// The program's one application object.
extern CVardexApp theApp;
