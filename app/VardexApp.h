#pragma once

#include "app/CTime.h"
#include "app/MessagesWindow.h"
#include "app/PlotState.h"
#include "app/ProgramParameter.h"
#include "app/VerificationCode.h"
#include "toolmodel/ParameterTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
class CVardexApp {
public:
    CVardexApp();
    // Settings from the given store (tests use one at a temporary path).
    explicit CVardexApp(std::unique_ptr<SettingsStore> settings);
    ~CVardexApp();
    CVardexApp(const CVardexApp&) = delete;
    CVardexApp& operator=(const CVardexApp&) = delete;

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
    // Seconds per displayed time unit from m_unitsMask (start-up and options).
    void ApplyTimeUnitFactor();
    // Stores parameter index (0 to 35; any other index stores nothing).
    void SaveParameter(int index);
    void SaveAllParameters();
    bool SaveLastUsedFolder(const std::string& path);
    bool SaveLastProcessedFile(const std::string& path, bool up);
    // Values under the maker's key; true (and out set) when the value exists.
    bool ReadDrawingProgramFolder(std::string* out);
    bool ReadWellFolders(std::string* out);
    bool ReadLastWellFolder(std::string* out);
    // Returns the accepted user mode (Basic for an unknown one) and fills the
    // command lock for it.
    uint8_t ApplyUserModeLock(uint8_t mode);
    bool IsBasicUser() const { return m_userMode == USER_BASIC; }
    bool IsUnlistedUserMode() const { return m_userMode == USER_UNLISTED; }

    // --- Tagged-section files and UserSession.txt ---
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
    // 0 written; notes where the line stands.
    int WriteVerificationPlaceholder(TextFileWriter& file);
    int ComputeVerificationCode(const std::string& path, verification::Code& code);
    int WriteVerificationCode(const std::string& path, const verification::Code& code);
    // 0 found (offset noted), 1 not found.
    int FindVerificationLine(const std::string& path);
    int ReadVerificationCode(const std::string& path, verification::Code& code);
    // The writer's last step on its closed file: 0 when the code was written.
    int CompleteVerificationCode(const std::string& path);
    // Checks a file and reports the outcome to the operator (Validate File).
    verification::Validation ValidateFile(const std::string& path);

    // --- Program-wide utilities ---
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
    void UpdateMainTitle();
    // Tick steps of the time axis and of every channel's value axis.
    void ChooseAxisSteps(PlotState* state) const;
    // Prints a text report to a PDF file, skipping the "#" lines. Needs a Qt
    // GUI application; reports nothing.
    void PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                          const std::string& documentName);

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
    // Sets the main window's text; installed by the main frame.
    std::function<void(const std::string&)> m_setMainWindowText;

    // Display state of the time view and of the depth view.
    PlotState m_timeAxis;
    PlotState m_depthAxis;

    int64_t m_verificationLineOffset = 0;

    CMessagesWindow m_messages;

private:
    std::unique_ptr<SettingsStore> m_settings;
};

// The program's one application object.
extern CVardexApp theApp;
