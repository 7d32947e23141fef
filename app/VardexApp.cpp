#include "app/VardexApp.h"

#include "online/VornCInitSetup.h"
#include "toolmodel/CommandWindow.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramIdentity.h"
#include "platform/SettingsStore.h"
#include "platform/TaggedSections.h"
#include "platform/TextFile.h"
#include "res/StringIds.h"
#include "toolmodel/UnitTables.h"

#include <QPrinter>

#include <cmath>

CVardexApp theApp;

namespace {

const char* const kParametersSection = "Program Parameters";
const char* const kFoldersSection = "Program Folders";
// Beside the COM port number: the device path typed in its place, empty when
// the number names the port.
const char* const kComPortPathName = "General - COM Port Path";
// The maker's own key, apart from the framework's profile.
const std::string kMakerSection = std::string("SOFTWARE\\") + identity::kMaker;

// Commands disabled for Basic and for Normal users, in the order they are stored.
constexpr int kBasicLockedCommands[] = {ID_STOP,
                                        ID_GO,
                                        ID_SCRIPT_FILE,
                                        ID_DALK_COMMAND9,
                                        ID_DALK_COMMAND_WINDOW,
                                        ID_ENABLE_CAL_COMMANDS,
                                        ID_ENABLE_REF_STATIONS,
                                        ID_STATION_INTERVAL_SELECTION,
                                        ID_COLLECT_GRADIENT_POINTS,
                                        ID_SENSOR_OFFSET_SHIFT};
constexpr int kNormalLockedCommands[] = {ID_SCRIPT_FILE, ID_ENABLE_REF_STATIONS};

} // namespace

CVardexApp::CVardexApp() : m_senders(link.m_link, Clock::System(), LinkContext()) {
    m_tools.CreateTools();
    m_tools.SetPressureConverter(&m_pressureConverter);
    WireProgramDialogs();
    // The units start from the default mask's, so that a stored mask lacking
    // a pressure or temperature bit never leaves a factor of 0.
    ApplyUnits(kDefaultUnitsMask);
}

CVardexApp::CVardexApp(std::unique_ptr<SettingsStore> settings) : CVardexApp() {
    m_settings = std::move(settings);
}

CVardexApp::~CVardexApp() {
    // A frame still here means the process is leaving from inside the event
    // loop (Qt exits when the display goes away): its windows can no longer
    // be torn down, so it is let go with the process.
    if (m_mainFrame)
        static_cast<void>(m_mainFrame.release());
}

void CVardexApp::WireProgramDialogs() {
    m_programDlg.runVornCSetup = [this](VornCStationConfig& config) {
        return VornCSetupDialogRunner(m_messages).RunVornCSetup(config);
    };
    m_programDlg.runCommandComposer = [this](const std::vector<ComposerRow>& rows,
                                             std::array<uint8_t, kCommandFrameBytes>& frame) {
        CCommandWindow composer(m_messages);
        for (const ComposerRow& row : rows)
            composer.AddEntry(ToolType(row.moduleType), row.commandIndex, row.name, row.help);
        composer.m_frameBytes = frame;
        if (composer.DoModal() != DialogObject::IdOk)
            return false;
        frame = composer.m_frameBytes;
        return true;
    };
}

SettingsStore& CVardexApp::Settings() {
    if (!m_settings)
        m_settings = std::make_unique<SettingsStore>();
    return *m_settings;
}

// ---------------------------------------------------------------------------
// Program parameters, units and stored settings

void CVardexApp::LoadSettings() {
    SettingsStore& store = Settings();
    for (int i = 0; i < kProgramParameterCount; ++i) {
        ProgramParameter& p = params.m_parameters[i];
        const ParameterRow& row = g_programParameters[i];
        p.m_name = row[PARAMETER_NAME];
        p.m_description = row[PARAMETER_DESCRIPTION];
        p.m_unit = row[PARAMETER_UNIT];
        p.m_text = row[PARAMETER_DEFAULT];
        p.m_type = g_parameterValueTypes[i];
        p.m_group = g_parameterCategoryIndex[i];
        p.m_displayName = std::string(g_parameterCategories[p.m_group]) + " - " + p.m_name;
        switch (p.m_type) {
        case PARAMETER_INTEGER: {
            const int defaultValue = static_cast<int>(numbers::ParseLong(p.m_text, nullptr, 0));
            p.m_intValue = store.GetInt(kParametersSection, p.m_displayName, defaultValue);
            break;
        }
        case PARAMETER_REAL: {
            const float defaultValue = static_cast<float>(numbers::ParseDouble(p.m_text));
            p.m_realValue = store.GetFloatBits(kParametersSection, p.m_displayName, defaultValue);
            break;
        }
        default:
            p.m_text = store.GetString(kParametersSection, p.m_displayName, p.m_text);
            break;
        }
    }

    folders.m_calibrationsFolder = store.GetString(kFoldersSection, "Calibrations", "");
    // The default folder is made and seeded on first use, so it is asked for
    // only when no folder is stored.
    m_defaultProgramFolder = !store.Contains(kFoldersSection, "Main Program");
    folders.m_mainProgramFolder =
        m_defaultProgramFolder ? programfolder::Path() : store.GetString(kFoldersSection, "Main Program", "");
    m_tools.m_channelFiltersPath = ChannelFiltersPath();
    folders.m_lastUserFolder = store.GetString(kFoldersSection, "Last User Accessed", "");
    link.m_link.m_comPath = store.GetString(kParametersSection, kComPortPathName, "");
    folders.m_outputFolder = store.GetString(kFoldersSection, "Output", "");
    folders.m_documentationFolder = store.GetString(kFoldersSection, "Documentation", "");

    ReadDrawingProgramFolder(&folders.m_drawingProgramFolder);
    if (!ReadLastWellFolder(&folders.m_wellFolder) && !ReadWellFolders(&folders.m_wellFolder))
        folders.m_wellFolder = folders.m_outputFolder;

    ApplyParameters();
}

void CVardexApp::ApplyParameters() {
    // Older versions stored the noise limit in other units; such values are
    // converted once and stored back.
    ProgramParameter& noise = params.m_parameters[PARAM_MAX_NOISE_ALLOWED];
    if (noise.m_realValue >= 100.0) {
        noise.m_realValue = std::floor(noise.m_realValue * 43.2 / 1000.0);
        SaveParameter(PARAM_MAX_NOISE_ALLOWED);
    }

    params.m_userMode = static_cast<uint8_t>(params.m_parameters[PARAM_USER_MODE].m_intValue);
    params.m_userMode = ApplyUserModeLock(params.m_userMode);

    plots.m_timeAxis.textScale = params.m_parameters[PARAM_PLOT_TEXT_SCALE].m_intValue;
    plots.m_depthAxis.textScale = params.m_parameters[PARAM_PLOT_TEXT_SCALE].m_intValue;
    plots.m_timeAxis.leftCurveWidth = params.m_parameters[PARAM_LEFT_CURVE_THICKNESS].m_intValue;
    plots.m_timeAxis.rightCurveWidth[0] = params.m_parameters[PARAM_RIGHT_CURVE_THICKNESS].m_intValue;
    plots.m_timeAxis.rightCurveWidth[1] = params.m_parameters[PARAM_RIGHT_CURVE_THICKNESS].m_intValue;

    params.m_mergeStepValue = params.m_parameters[PARAM_FIXED_STEP].m_intValue;
    link.m_link.m_comPort = params.m_parameters[PARAM_COM_PORT].m_intValue;
    params.m_depthFileType = static_cast<uint8_t>(params.m_parameters[PARAM_DEPTH_FILE_TYPE].m_intValue);
    params.m_outputDecimals = params.m_parameters[PARAM_OUTPUT_DECIMALS].m_intValue;
    params.m_columnSpaces = params.m_parameters[PARAM_COLUMN_SPACES].m_intValue;
    params.m_separator = params.m_parameters[PARAM_SEPARATOR].m_intValue;

    ApplySurveyOptions();
    survey.m_latitude = static_cast<float>(params.m_parameters[PARAM_LATITUDE].m_realValue);

    survey.m_muleShoeDate = params.m_parameters[PARAM_MULE_SHOE_DATE].m_text;
    survey.m_muleShoeAngle = static_cast<float>(params.m_parameters[PARAM_MULE_SHOE_ANGLE].m_realValue);
    survey.m_muleShoeSerial = params.m_parameters[PARAM_MULE_SHOE_SN].m_intValue;
    survey.m_longitude = static_cast<float>(params.m_parameters[PARAM_LONGITUDE].m_realValue);
    m_vornMOnline.m_stationTime =
        static_cast<int>(std::floor(params.m_parameters[PARAM_ONLINE_STATION_TIME].m_realValue));

    ApplyUnits(params.m_parameters[PARAM_UNITS].m_intValue);

    if (static_cast<unsigned>(params.m_mergeStepValue) >= 10u)
        params.m_mergeStepValue = 0;
}

void CVardexApp::ApplyUnits(int32_t mask) {
    const float timeFactor = units.timeFactor;
    units = DisplayUnits::FromMask(mask, units);
    units.timeFactor = timeFactor;
    m_pressureConverter.SetDisplayUnit(units.pressureFactor, units.pressureOffset);
    m_tools.SetDisplayUnits(units);
}

void CVardexApp::ConvertPressure(double* pressure, double* temperature, const double* calibration) {
    m_pressureConverter.ConvertPressure(*pressure, *temperature, calibration);
}

void CVardexApp::ClearDownloadScratch() {
    m_pressureConverter.ClearDownloadScratch();
}

void CVardexApp::ApplyTimeUnitFactor() {
    units.timeFactor = DisplayUnits::FromMask(units.mask, units).timeFactor;
}

bool CVardexApp::StoreParameter(int index) {
    if (index < 0 || index >= kProgramParameterCount)
        return false;
    const ProgramParameter& p = params.m_parameters[index];
    SettingsStore& store = Settings();
    switch (p.m_type) {
    case PARAMETER_TEXT:
        return store.SetString(kParametersSection, p.m_displayName, p.m_text);
    case PARAMETER_INTEGER:
        return store.SetInt(kParametersSection, p.m_displayName, p.m_intValue);
    case PARAMETER_REAL:
        return store.SetFloatBits(kParametersSection, p.m_displayName, static_cast<float>(p.m_realValue));
    default:
        return true;
    }
}

void CVardexApp::ReportUnwritableSettings() {
    m_messages.PostError(0, kBlankText, "The settings could not be stored in " + Settings().FilePath());
}

bool CVardexApp::SaveParameter(int index) {
    if (index < 0 || index >= kProgramParameterCount)
        return false;
    if (StoreParameter(index))
        return true;
    ReportUnwritableSettings();
    return false;
}

bool CVardexApp::SaveAllParameters() {
    bool stored = true;
    for (int i = 0; i < kProgramParameterCount; ++i)
        stored = StoreParameter(i) && stored;
    // One report for the whole store, not one per parameter.
    if (!stored)
        ReportUnwritableSettings();
    return stored;
}

bool CVardexApp::SaveLastUsedFolder(const std::string& path) {
    SettingsStore& store = Settings();
    const bool profile = store.SetString(kFoldersSection, "Last User Accessed", path);
    if (store.SetString(kMakerSection, "Last Used Folder", path) && profile)
        return true;
    ReportUnwritableSettings();
    return false;
}

bool CVardexApp::SaveComPort(int comPort, const std::string& comPath) {
    params.m_parameters[PARAM_COM_PORT].m_intValue = comPort;
    if (!SaveParameter(PARAM_COM_PORT))
        return false;
    if (Settings().SetString(kParametersSection, kComPortPathName, comPath))
        return true;
    ReportUnwritableSettings();
    return false;
}

bool CVardexApp::SaveLastProcessedFile(const std::string& path, bool up) {
    SettingsStore& store = Settings();
    return store.SetString(kMakerSection, up ? "Last Processed UP File" : "Last Processed DOWN File", path) &&
           store.SetString(kMakerSection, "Open Last Processed Files", "True");
}

namespace {

bool ReadMakerValue(SettingsStore& store, const char* name, std::string* out) {
    if (!out || !store.Contains(kMakerSection, name))
        return false;
    *out = store.GetString(kMakerSection, name, *out);
    return true;
}

} // namespace

bool CVardexApp::ReadDrawingProgramFolder(std::string* out) {
    return ReadMakerValue(Settings(), "Vellumcraft Execution Folder", out);
}

bool CVardexApp::ReadWellFolders(std::string* out) {
    return ReadMakerValue(Settings(), "Well Folders", out);
}

bool CVardexApp::ReadLastWellFolder(std::string* out) {
    return ReadMakerValue(Settings(), "Last Well Folder", out);
}

uint8_t CVardexApp::ApplyUserModeLock(uint8_t mode) {
    bool accepted = false;
    for (uint8_t value : g_userModeValues)
        accepted = accepted || value == mode;
    if (!accepted)
        mode = USER_BASIC;

    params.m_commandLock.count = 0;
    auto lock = [this](const auto& ids) {
        for (int id : ids)
            params.m_commandLock.ids[params.m_commandLock.count++] = id;
    };
    if (mode == USER_BASIC)
        lock(kBasicLockedCommands);
    else if (mode == USER_NORMAL)
        lock(kNormalLockedCommands);
    return mode;
}

int CVardexApp::ParameterInt(int index) const {
    if (index < 0 || index >= kProgramParameterCount)
        return 0;
    return params.m_parameters[size_t(index)].m_intValue;
}

double CVardexApp::ParameterReal(int index) const {
    if (index < 0 || index >= kProgramParameterCount)
        return 0.0;
    return params.m_parameters[size_t(index)].m_realValue;
}

void CVardexApp::SaveParameterInt(int index, int value) {
    if (index < 0 || index >= kProgramParameterCount)
        return;
    params.m_parameters[size_t(index)].m_intValue = value;
    SaveParameter(index);
}

void CVardexApp::SaveParameterReal(int index, double value) {
    if (index < 0 || index >= kProgramParameterCount)
        return;
    params.m_parameters[size_t(index)].m_realValue = value;
    SaveParameter(index);
}

void CVardexApp::ApplySurveyOptions() {
    const auto options = uint32_t(params.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue);
    m_vornDataDlg.Survey().m_options = options;
    m_vornMProcess.Survey().m_options = options;
}

void CVardexApp::SaveParameterText(int index, const std::string& value) {
    if (index < 0 || index >= kProgramParameterCount)
        return;
    params.m_parameters[size_t(index)].m_text = value;
    SaveParameter(index);
}

void CVardexApp::SetMuleShoe(float angle, const std::string& date, int serial) {
    survey.m_muleShoeAngle = angle;
    survey.m_muleShoeDate = date;
    survey.m_muleShoeSerial = serial;
}

// ---------------------------------------------------------------------------
// Tagged-section files and UserSession.txt

int CVardexApp::ReadTaggedSection(const std::string& path, const std::string& startTag,
                                  const std::string& endTag, std::vector<std::string>* out) {
    std::vector<std::string> scratch;
    return tagged::ReadSection(path, startTag, endTag, out ? *out : scratch);
}

std::string CVardexApp::SessionFilePath() const {
    return tagged::SessionFilePath(folders.m_mainProgramFolder);
}

int CVardexApp::LoadSessionSection(const std::string& startTag, const std::string& endTag,
                                   std::vector<std::string>* out) {
    return ReadTaggedSection(SessionFilePath(), startTag, endTag, out);
}

int CVardexApp::SaveSessionSection(const std::string& startTag, const std::string& endTag,
                                   const std::vector<std::string>& entries) {
    return tagged::SaveSessionSection(SessionFilePath(), startTag, endTag, entries);
}

int CVardexApp::FindValueAfterKey(const std::string& key, const std::vector<std::string>& entries,
                                  std::string* value) {
    // A matched key copies its value even when that value is empty.
    std::string scratch;
    return tagged::FindValueAfterKey(key, entries, value ? *value : scratch);
}

// ---------------------------------------------------------------------------
// Verification code of output files

int CVardexApp::WriteVerificationPlaceholder(TextFileWriter& file) {
    return verification::WritePlaceholder(file, m_verificationLineOffset) ? 0 : 1;
}

int CVardexApp::CompleteVerificationCode(const std::string& path) {
    return verification::CompleteFile(path, m_verificationLineOffset) ? 0 : 1;
}

verification::Validation CVardexApp::ValidateFile(const std::string& path) {
    using verification::Validation;
    const Validation result = verification::Validate(path);
    auto box = [this](StringId stringId) { m_messages.ShowMessage(403, stringId, "", "Message"); };
    switch (result) {
    case Validation::FileNotOpened:
        m_messages.PostError(403, kCouldNotOpenFile);
        break;
    case Validation::LineNotFound:
        box(kVerificationNotFound);
        break;
    case Validation::UnknownVersion:
        box(kVerificationVersionUnknown);
        break;
    case Validation::Corrupted:
        box(kVerificationCorrupted);
        break;
    case Validation::Valid:
        box(kVerificationValid);
        break;
    }
    return result;
}
