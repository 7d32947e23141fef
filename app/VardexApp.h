#pragma once

#include "app/AppProgramHost.h"
#include "app/AppVornMProgramHost.h"
#include "app/LinkCommands.h"
#include "app/MessagesWindow.h"
#include "app/ProgramParameter.h"
#include "app/VardexDoc.h"
#include "datafiles/DataFileRecord.h"
#include "datafiles/HeaderInfoDlg.h"
#include "datafiles/PlotState.h"
#include "datafiles/ToolsRecordDecoder.h"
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
#include "transfer/DataCollectionDlg.h"
#include "transfer/DepthShifter.h"
#include "transfer/TransferHost.h"
#include "views/ViewHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAsciiView;
class CKestrin;
class CMainFrame;
class CVardexDepthView;
class CVardexView;
class QPrinter;
class SettingsStore;
class TextFileWriter;

// Bits of the units mask (program parameter "Units") outside the pressure and
// temperature bits of the unit tables.
enum UnitsMaskBit : int32_t {
    UNITS_ABSOLUTE_TIME = 0x8,
    UNITS_SECONDS = 0x40,
    UNITS_MINUTES = 0x80,
    UNITS_HOURS = 0x200,
    UNITS_METERS = 0x400,
    UNITS_FEET = 0x800,
    UNITS_DENSITY_GCC = 0x10000,
    UNITS_DENSITY_PPG = 0x20000,
    UNITS_DENSITY_KGM3 = 0x40000,
};
inline constexpr int32_t kDefaultUnitsMask = 66642;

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

// The application object: program parameters, units, folders and the
// program-wide helpers (tagged-section files, verification codes, small
// utilities). One instance, theApp, lives for the whole run; other parts read
// and write its members directly. It is a plain object: it can be built and
// used without a Qt application.
class CVardexApp : public TransferHost, public SurveyHost, public ViewHost, public OnlineHost {
public:
    CVardexApp();
    // Settings from the given store (tests use one at a temporary path).
    explicit CVardexApp(std::unique_ptr<SettingsStore> settings);
    ~CVardexApp();
    CVardexApp(const CVardexApp&) = delete;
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
    // m_usbDriverService from the driver the kernel bound to that box.
    void ReadUsbDriverService(int slot);
    // The driver service of the box whose USB serial-number text is serialText
    // under the sysfs tree sysRoot: "SIUSBXP" for an absent box, a box without
    // a driver or one served by a USB serial driver, else the driver's name.
    static std::string FindUsbDriverService(const std::string& sysRoot, const std::string& serialText);
    // Writes ChannelFilters.txt into the program folder unless it exists.
    void CreateChannelFiltersFile();
    // Where ChannelFilters.txt lives: the main program folder.
    std::string ChannelFiltersPath() const override;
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

    // --- Link: the framed senders over m_link ---
    int SendVornCommand(uint8_t command, int len, const uint8_t* data, uint8_t replyCount, uint8_t* reply);
    uint8_t SendDalkCommand(uint8_t command, int len, const uint8_t* data, uint8_t replyCount,
                            uint8_t* reply);
    bool PingInterface();
    bool ReadAck();
    // False without a connected VORN-M or on a failed read (reported).
    bool ReadToolMemory(uint16_t address, uint8_t count, uint8_t* buffer);
    LinkSenders& Senders() override { return m_senders; }

    // --- What the download needs of the application (VardexAppTransfer.cpp) ---
    MessageSink& Messages() override { return m_messages; }
    Clock& GetClock() override;
    Port& LinkPort() override { return m_link; }
    int InterfaceMode() const override { return m_interfaceMode; }
    int BoxKind() const override { return m_link.m_boxType; }
    RecordDecoder& Decoder() override;
    // The image in m_toolInfo as the download completes it.
    BinFileHeader& ToolInfo() override;
    // The job directory of the connection; a day or month of 0 reads as 1.
    std::vector<DalkJobEntry> DalkDirectory() const override;
    std::vector<VornMJobEntry> VornMDirectory() const override;
    std::array<uint8_t, 8> AxisRecordA() const override;
    std::array<uint8_t, 8> AxisRecordB() const override;
    std::vector<double> GyroCalibrationBlock(uint8_t address) const override;
    uint32_t UnitsMask() const override { return uint32_t(m_unitsMask); }
    float Latitude() const override { return m_latitude; }
    // Stores it as the Latitude parameter and hands it to the gyro modules.
    void ApplyLatitude(float latitude) override;
    void ShowBox(const std::string& text, const std::string& caption) override;
    std::string DataFolder() const override { return m_outputFolder; }
    void SetDataFolder(const std::string& folder) override { m_outputFolder = folder; }
    std::string ProgramFolder() const override { return m_mainProgramFolder; }
    void PrepareTools(CTOOLS& tools) override;
    std::string TempUnitLabel() const override { return m_tempUnitLabel; }
    std::string PressureUnitLabel() const override { return m_pressureUnitLabel; }
    std::string SessionPath() const override { return SessionFilePath(); }
    CHeaderInfoDlg& HeaderDialog() override { return m_headerDlg; }
    std::string DepthUnitLabel() const override { return m_depthUnitLabel; }
    double& GaugeSerialNumber() override { return m_gaugeSerialNumber; }
    std::string DataFileStem() const override { return m_dataFileStem; }

    // --- What the points collection reads of the views (VardexAppTransfer.cpp) ---
    bool HasTimeData() const override { return m_timeDataLoaded != 0; }
    bool HasDepthData() const override { return m_depthDataLoaded != 0; }
    DataFileRecord* TimeRecord() override;
    DataFileRecord* DepthRecord() override;
    int PressureChannel() const override;
    int TemperatureChannel() const override;
    bool TimeDataFromText() const override;
    int DepthTrack() const override;
    int SpeedTrack() const override;
    int TensionTrack() const override;
    std::string TimeDataFilePath() const override { return m_dataFilePath; }
    int64_t LogStart() const override { return m_logStartTime; }
    float TimeUnitFactor() const override { return m_timeUnitFactor; }
    std::string TimeUnitLabel() const override { return m_timeUnitLabel; }
    float PressureFactor() const override { return m_pressureFactor; }
    float PressureOffset() const override { return m_pressureOffset; }
    std::string PressureFormat() const override { return m_pressureFormat; }
    float TempFactor() const override { return m_tempFactor; }
    float TempOffset() const override { return m_tempOffset; }
    double DensityFilterParameter() const override;
    bool DensityChannelOn() const override;
    int FixedStepIndex() const override { return m_mergeStepValue; }
    // Cursor commands go to the views through m_timeViewCommand and
    // m_depthViewCommand, after the caller's handler has returned.
    void PostToTimeView(int command) override;
    void PostToDepthView(int command) override;
    void PostToMainWindow(int command) override;
    void RepaintPlots() override;
    std::string DepthDataFilePath() const override { return m_depthFilePath; }
    std::string VersionText() const override { return m_versionText; }
    std::array<uint8_t, 6> TimeDataStartParts() const override;
    int TimeDataRowSkipBytes() const override;
    // Parameter 5 keeps its working copy in m_mergeStepValue.
    void SaveProgramParameter(int index, int value) override;
    // The depth view's writer, with its save dialog.
    bool WriteSynchronizedDepthFile() override;
    CKestrin* SyncKestrin() override { return m_pSyncKestrin; }
    void MarkPlotsZoomed() override;
    // The survey processing dialogs' m_bActive.
    bool IsVornCProcessingActive() const { return m_vornDataDlg.Survey().m_bActive != 0; }
    bool IsVornMProcessingActive() const { return m_vornMProcess.Survey().m_bActive != 0; }
    // Program parameter 11 into both survey dialogs' working copies.
    void ApplySurveyOptions();

    // --- What the plot views need of the application ---
    PlotState& TimeAxis() override { return m_timeAxis; }
    PlotState& DepthAxis() override { return m_depthAxis; }
    ViewUnits Units() const override;
    uint8_t& ChannelCount() override { return m_channelCount; }
    uint8_t& DepthTrackCount() override { return m_depthTrackCount; }
    int& TimeDataLoaded() override { return m_timeDataLoaded; }
    int& DepthDataLoaded() override { return m_depthDataLoaded; }
    int& TimeDataFromSurvey() override { return m_timeDataFromSurvey; }
    int& PlotViewFree() override { return m_plotViewFree; }
    int64_t& LogStartTime() override { return m_logStartTime; }
    std::string& LastUserFolder() override { return m_lastUserFolder; }
    std::string& DataFilePath() override { return m_dataFilePath; }
    std::string& DataFileTitle() override { return m_dataFileTitle; }
    std::string& DataFileStem() override { return m_dataFileStem; }
    std::string& DepthFilePath() override { return m_depthFilePath; }
    std::string& DepthFileTitle() override { return m_depthFileTitle; }

    // The settings store; the user's own unless another one was set.
    SettingsStore& Settings();
    void SetSettingsStore(std::unique_ptr<SettingsStore> settings);

    // --- Program parameters, units and stored settings ---
    // Start-up: builds the 36 parameter records from the parameter table with
    // their stored values, reads the folders and applies the parameters.
    void LoadSettings();
    // Copies the parameters into the working members.
    void ApplyParameters();
    // Unit labels, factors, offsets and the pressure format from m_unitsMask.
    void ApplyUnits();
    // A HURB gauge's raw counts into its temperature and the pressure in the
    // display unit, through the program's one converter (its negative-reading
    // ring carries over between records of a job).
    void ConvertPressure(double* pressure, double* temperature, const double* calibration);
    // Empties the negative-reading ring before a job's records are decoded.
    void ClearDownloadScratch();
    // Seconds per displayed time unit from m_unitsMask (start-up and options).
    void ApplyTimeUnitFactor();
    // Stores parameter index (0 to 35; any other index stores nothing and
    // gives false). A store that cannot be written is reported and gives false.
    bool SaveParameter(int index) override;
    bool SaveAllParameters();
    bool SaveLastUsedFolder(const std::string& path) override;
    // The COM port chosen in its dialog: the number as program parameter 6,
    // and beside it the typed device path (empty when the number names the
    // port), which the next start uses again.
    bool SaveComPort(int comPort, const std::string& comPath);
    bool SaveLastProcessedFile(const std::string& path, bool up);
    // Values under the maker's key; true (and out set) when the value exists.
    bool ReadDrawingProgramFolder(std::string* out);
    bool ReadWellFolders(std::string* out);
    bool ReadLastWellFolder(std::string* out);
    // Returns the accepted user mode (Basic for an unknown one) and fills the
    // command lock for it.
    uint8_t ApplyUserModeLock(uint8_t mode);
    bool IsBasicUser() const override { return m_userMode == USER_BASIC; }
    bool IsUnlistedUserMode() const override { return m_userMode == USER_UNLISTED; }

    // --- Tagged-section files and UserSession.txt ---
    // Forward to platform/TaggedSections.h, UserSession.txt in the main
    // program folder.
    // 0 read, 1 no file, 2 start tag missing, 3 end tag missing.
    int ReadTaggedSection(const std::string& path, const std::string& startTag, const std::string& endTag,
                          std::vector<std::string>* out);
    // 0 written, 1 the file cannot be read or rewritten (left as it was).
    int WriteTaggedSection(const std::string& path, const std::string& startTag, const std::string& endTag,
                           const std::vector<std::string>& entries);
    int LoadSessionSection(const std::string& startTag, const std::string& endTag,
                           std::vector<std::string>* out);
    // 0 written, 1 the file could not be written or created.
    int SaveSessionSection(const std::string& startTag, const std::string& endTag,
                           const std::vector<std::string>& entries);
    // Length of the value after `key` in a key/value list, 0 when none.
    int FindValueAfterKey(const std::string& key, const std::vector<std::string>& entries,
                          std::string* value);
    std::string SessionFilePath() const;

    // --- Verification code of output files (offset in m_verificationLineOffset) ---
    // Forward to platform/VerificationCode.h.
    // 0 written; notes where the line stands.
    int WriteVerificationPlaceholder(TextFileWriter& file) override;
    int ComputeVerificationCode(const std::string& path, verification::Code& code);
    int WriteVerificationCode(const std::string& path, const verification::Code& code);
    // 0 found (offset noted), 1 not found.
    int FindVerificationLine(const std::string& path);
    int ReadVerificationCode(const std::string& path, verification::Code& code);
    // The writer's last step on its closed file: 0 when the code was written.
    int CompleteVerificationCode(const std::string& path) override;
    // Checks a file and reports the outcome to the operator (Validate File).
    verification::Validation ValidateFile(const std::string& path);

    // --- Program-wide utilities ---
    // The time and text routines forward to platform/Utilities.h, the axis
    // steps to datafiles/PlotState.h with this object's units.
    // Builds a local time that never fails: a year below 100 is in 2000..2099,
    // then every field is held within its range.
    static CTime* MakeClampedTime(CTime* out, int year, int month, int day, int hour, int minute, int second);
    static CTime MakeClampedTime(int year, int month, int day, int hour, int minute, int second);
    static float RoundHalfAway(float x);
    // "day-month-year" with numbers as scanf's "%f-%f-%f" reads them.
    static CTime* ParseDayMonthYear(CTime* out, const std::string& text);
    static std::string PadLeft(const std::string& text, int width);
    // Base title with the loaded data and depth file titles; shown through
    // m_setMainWindowText and kept in m_windowTitle.
    void UpdateMainTitle() override;
    // Tick steps of the time axis and of every channel's value axis.
    void ChooseAxisSteps(PlotState* state) const override;
    // Prints a text report to a PDF file, skipping the "#" lines. Needs a Qt
    // GUI application. True when the PDF was written; the caller reports.
    bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                          const std::string& documentName) override;

    // --- What the survey processing needs of the application (VardexAppSurvey.cpp) ---
    int ParameterInt(int index) const override;
    double ParameterReal(int index) const override;
    void SaveParameterInt(int index, int value) override;
    void SaveParameterReal(int index, double value) override;
    float Longitude() const override { return m_longitude; }
    float MuleShoeAngle() const override { return m_muleShoeAngle; }
    std::string MuleShoeDate() const override { return m_muleShoeDate; }
    int MuleShoeSerial() const override { return m_muleShoeSerial; }
    DataFileRecord& SurveyTimeRecord() override;
    PlotState& TimePlotState() override { return m_timeAxis; }
    void SurveyDataLoaded(const std::string& title, int64_t logStartTime) override;
    bool DepthDataLoaded() const override { return m_depthDataLoaded != 0; }
    DataFileRecord& SurveyDepthRecord() override;
    bool DepthFileSynchronized() const override;
    bool DepthDateMatches() const override;
    bool DepthRecordSparse() const override;
    void WriteSynchronizedLas(bool quiet) override;
    void SetSyncKestrin(CKestrin* kestrin) override { m_pSyncKestrin = kestrin; }
    PlotState& DepthPlotState() override { return m_depthAxis; }
    void MarkViewsZoomed(bool depthView) override;
    // The survey's questions run the real dialogs.
    SurveyPrompts& Prompts() override;
    std::string CalibrationsFolder() const override { return m_calibrationsFolder; }
    void SetCalibrationsFolder(const std::string& folder) override { m_calibrationsFolder = folder; }

    // --- What the online session needs of the application (VardexAppOnline.cpp) ---
    void SaveParameterText(int index, const std::string& value) override;
    void SetWellLatitude(float degrees) override { m_latitude = degrees; }
    void SetWellLongitude(float degrees) override { m_longitude = degrees; }
    void SetMuleShoe(float angle, const std::string& date, int serial) override;
    int ToolFirmware() const override { return m_toolFirmware; }
    std::span<const uint8_t> ToolJobDirectory() const override { return m_jobDirectory; }
    CTime Now() const override;
    // Data/VORN-M/VORN-M Online: the session with the connected VORN-M.
    void OnVornMOnline();
    // The online station machine's azimuth question.
    int ChooseAzimuth(double candidate1, double candidate2, const std::string& prompt,
                      double* chosen) override;
    void ToolLinkLost() override;

    // --- Members ---
    std::array<ProgramParameter, kProgramParameterCount> m_parameters;

    int32_t m_unitsMask = kDefaultUnitsMask;
    float m_timeUnitFactor = 1.0f;
    std::string m_timeUnitLabel;
    std::string m_tempUnitLabel;
    float m_tempFactor = 1.0f;
    float m_tempOffset = 0.0f;
    std::string m_pressureUnitLabel;
    float m_pressureFactor = 1.0f;
    float m_pressureOffset = 0.0f;
    std::string m_pressureFormat;
    // Holds the negative-reading ring (m_negativePressureRing,
    // m_negativePressurePos) and a copy of the pressure factor and offset.
    PressureConverter m_pressureConverter;
    std::string m_depthUnitLabel;
    uint8_t m_userMode = USER_BASIC;
    CommandLock m_commandLock;

    // Working copies of single parameters.
    uint8_t m_depthFileType = 0;
    int m_outputDecimals = 0;
    int m_columnSpaces = 0;
    int m_separator = 0;
    int m_mergeStepValue = 0;
    float m_latitude = 0.0f;
    float m_longitude = 0.0f;
    std::string m_muleShoeDate;
    float m_muleShoeAngle = 0.0f;
    int m_muleShoeSerial = 0;

    // Folders (without a trailing '/').
    std::string m_lastUserFolder;
    std::string m_mainProgramFolder;
    std::string m_calibrationsFolder;
    std::string m_outputFolder;
    std::string m_wellFolder;
    std::string m_documentationFolder;
    std::string m_drawingProgramFolder;

    // Titles.
    std::string m_dataFileTitle;
    std::string m_depthFileTitle;
    std::string m_baseTitle;
    std::string m_windowTitle;
    // Sets the main window's text; installed at start-up with the main frame.
    std::function<void(const std::string&)> m_setMainWindowText;

    // Display state of the time view and of the depth view.
    PlotState m_timeAxis;
    PlotState m_depthAxis;
    // The job header of the session; the gauge serial as a number beside it.
    CHeaderInfoDlg m_headerDlg{*this};
    double m_gaugeSerialNumber = 0;

    int64_t m_verificationLineOffset = 0;

    CMessagesWindow m_messages;
    std::unique_ptr<SurveyPrompts> m_surveyPrompts;
    // The tool objects and the tool string of the connected tool.
    CTOOLS m_tools{m_messages};
    // The DALK head programming dialog (Tool/Program) and what it reads of
    // this object.
    CAppProgramHost m_programHost{*this};
    CProgramDlg m_programDlg{m_programHost};
    // The DALK download's decoding of m_tools.
    ToolsRecordDecoder m_recordDecoder{m_tools};
    BinFileHeader m_toolInfoHeader;
    // The progress window of long link operations (made while one runs).
    CProgressDlg m_progressDlg;
    // Data/Sensor Offset Shift.
    CDepthShifter m_depthShifter{*this};
    // The online session with a connected VORN-M.
    VORNM_Online m_vornMOnline{*this};
    // Tool/Program with a VORN-M box: the VORN-M programming dialog.
    CAppVornMProgramHost m_vornMProgramHost{*this};
    CVORNM_Program m_vornMProgram{m_vornMProgramHost};
    // Data/Station Interval Selection and the other points collections.
    CDataCollectionDlg m_dataCollection{*this};
    // Data/VORN-M/VORN Data Process: the VORN-C and the VORN-M survey
    // processing dialogs.
    CVornDataDialog m_vornDataDlg{*this};
    CVornMProcess m_vornMProcess{*this};
    // What the views do with a command posted to them (cursor start 112 and
    // stop 113); set when the views are made.
    std::function<void(int command)> m_timeViewCommand;
    std::function<void(int command)> m_depthViewCommand;

    // Version texts.
    std::string m_versionText;
    std::string m_revisionText;
    uint8_t m_versionBytes[3] = {};
    float m_libraryVersion = 0.0f;

    // Loaded files.
    std::string m_dataFileStem;
    std::string m_dataFilePath;
    std::string m_depthFilePath;

    // Interface link and the connected tool.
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
    // The script runner; its report file stays open from one run to the next
    // until a script closes it. Its progress window is m_progressDlg.
    CScriptRunner m_scriptRunner;
    ProgressDlgWindow m_scriptProgress{m_progressDlg};
    // The clock of the link commands' own waits (not of the link's time-outs).
    Clock* m_commandClock = &Clock::System();

    // The three panes of the main frame (owned by it; null without a frame).
    CVardexView* m_plotView = nullptr;
    CVardexDepthView* m_depthView = nullptr;
    CAsciiView* m_asciiView = nullptr;
    uint8_t m_channelCount = 0;
    uint8_t m_depthTrackCount = 0;
    int m_plotViewFree = 1;
    int m_vornMProcessOpen = 0;
    int m_timeDataLoaded = 0;
    int m_depthDataLoaded = 0;
    int m_timeDataFromSurvey = 0;
    int64_t m_logStartTime = 0;
    CKestrin* m_pSyncKestrin = nullptr;
    // The time data a survey log is loaded into while there is no time view.
    DataFileRecord m_surveyTimeRecord;

    // The document: the conversion dialog of the opened .BIN file and the
    // recent-file list.
    CVardexDoc m_document{*this};

    // Opens a binary file named on the command line as File/Open does;
    // installed by File/Open. True when the file was opened.
    std::function<bool(const std::string&)> m_openDocumentFile;

private:
    LinkSenders::Context LinkContext();
    bool StoreParameter(int index);
    void ReportUnwritableSettings();

    std::unique_ptr<SettingsStore> m_settings;
    LinkSenders m_senders;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<QPrinter> m_printer;
};

// The program's one application object.
extern CVardexApp theApp;
