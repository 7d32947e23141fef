#pragma once

#include "toolmodel/ParameterTable.h"
#include "toolmodel/ProgramParameter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class MessageSink;
class SettingsStore;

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

// The program's settings as one object: the 36 program parameters and the
// working copies taken from them, the user mode, the program's folders, the
// well and the mule-shoe correction, and the version text. Every feature reads
// and changes them here; the application owns the one the program runs with,
// tests make their own. Values are kept between runs through the settings
// store attached to it; without one (tests) they live for the run only.
class ProgramContext {
public:
    ProgramContext();
    virtual ~ProgramContext();
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    // The store values are kept in (asked for when first needed, so that it
    // is opened only once a value is read or written) and where a store that
    // cannot be written is reported.
    void AttachStore(std::function<SettingsStore&()> store, MessageSink& messages);

    // --- Start-up ---
    // Builds the 36 parameter records from the parameter table with their
    // stored values and reads the folders. Needs an attached store.
    void Load();
    // Copies the parameters into the working members (not the user mode,
    // whose command lock the application fills). A noise limit stored in the
    // units of older versions is converted and stored back.
    void ApplyParameters();

    // --- Program parameters ---
    // By index; an index out of range reads 0 and stores nothing.
    int ParameterInt(int index) const;
    double ParameterReal(int index) const;
    // Set the value and store it at once. An integer for "FixedStep" also
    // sets the merge's working copy.
    void SaveParameterInt(int index, int value);
    void SaveParameterReal(int index, double value);
    void SaveParameterText(int index, const std::string& value);
    // Stores parameter index (0 to 35; any other index stores nothing and
    // gives false). A store that cannot be written is reported and gives
    // false. Tests count the stores by overriding it.
    virtual bool SaveParameter(int index);
    // Every parameter, with one report when the store cannot be written.
    bool SaveAllParameters();
    // The COM port chosen in its dialog: the number as program parameter 6,
    // and beside it the typed device path (empty when the number names the
    // port), which the next start uses again.
    bool SaveComPort(int comPort, const std::string& comPath);
    // The device path SaveComPort kept; "" when none.
    std::string StoredComPath() const;
    // The "Depth File Type" working copy, stored as its parameter.
    void SetDepthFileType(uint8_t type);

    // --- User mode ---
    bool IsBasicUser() const { return m_userMode == USER_BASIC; }
    bool IsUnlistedUserMode() const { return m_userMode == USER_UNLISTED; }

    // --- Well and mule shoe ---
    // The working copies of the mule-shoe correction: angle (degrees), the
    // day it was stored ("%d-%m-%y") and the VORN-M it was stored for.
    void SetMuleShoe(float angle, const std::string& date, int serial);

    // --- Folders (kept without a trailing '/'; "/" stays) ---
    const std::string& OutputFolder() const { return m_outputFolder; }
    void SetOutputFolder(const std::string& folder);
    const std::string& CalibrationsFolder() const { return m_calibrationsFolder; }
    void SetCalibrationsFolder(const std::string& folder);
    const std::string& LastUserFolder() const { return m_lastUserFolder; }
    // Set and kept for the next start; false (and reported) when the store
    // cannot be written. Tests record the kept folders by overriding
    // SaveLastUsedFolder.
    bool SetLastUserFolder(const std::string& folder);
    virtual bool SaveLastUsedFolder(const std::string& path);
    const std::string& ProgramFolder() const { return m_mainProgramFolder; }
    // No program folder is stored: the default one is used.
    bool DefaultProgramFolder() const { return m_defaultProgramFolder; }
    // Files of the program folder.
    std::string ChannelFiltersPath() const;
    std::string SessionFilePath() const;
    // The merge's last processed pass files, under the maker's key.
    bool SaveLastProcessedFile(const std::string& path, bool up);
    // Values under the maker's key; true (and out set) when the value exists.
    bool ReadDrawingProgramFolder(std::string* out);
    bool ReadWellFolders(std::string* out);
    bool ReadLastWellFolder(std::string* out);

    // --- The values ---
    std::array<ProgramParameter, kProgramParameterCount> m_parameters;
    uint8_t m_userMode = USER_BASIC;
    CommandLock m_commandLock;
    uint8_t m_depthFileType = 0;
    int m_outputDecimals = 0;
    int m_columnSpaces = 0;
    int m_separator = 0;
    int m_mergeStepValue = 0;

    // The well position (degrees, south and west negative).
    float m_latitude = 0.0f;
    float m_longitude = 0.0f;
    std::string m_muleShoeDate;
    float m_muleShoeAngle = 0.0f;
    int m_muleShoeSerial = 0;

    std::string m_lastUserFolder;
    std::string m_mainProgramFolder;
    std::string m_calibrationsFolder;
    std::string m_outputFolder;
    std::string m_wellFolder;
    std::string m_documentationFolder;
    std::string m_drawingProgramFolder;

    // The program's name and version, as program files and reports carry it.
    std::string m_versionText;

private:
    bool StoreParameter(int index);
    void ReportUnwritableSettings();

    std::function<SettingsStore&()> m_store;
    MessageSink* m_messages = nullptr;
    bool m_defaultProgramFolder = false;
};
