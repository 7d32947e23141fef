/*
 * Keeps the program's parameters and folders in memory and mirrors them in a settings store.
 * AttachStore must come first, then Load fills the parameter records and folders, and
 * ApplyParameters copies some records into the working members. The setters that store a parameter
 * change its record before writing, so memory holds the new value even when the write fails. With
 * no store attached, writes count as done and nothing is reported.
 */
#include "toolmodel/ProgramContext.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramIdentity.h"
#include "platform/SettingsStore.h"
#include "platform/TaggedSections.h"
#include "res/StringIds.h"

#include <cmath>

namespace {

const char* const kParametersSection = "Program Parameters";
const char* const kFoldersSection = "Program Folders";
// Beside the COM port number: the device path typed in its place, empty when
// the number names the port.
const char* const kComPortPathName = "General - COM Port Path";
// The maker's own key, apart from the framework's profile.
const std::string kMakerSection = std::string("SOFTWARE\\") + identity::kMaker;

const char* const kChannelFiltersName = "ChannelFilters.txt";

// Drops one slash at most and leaves the root "/" whole: "/jobs/" becomes "/jobs". Paths built
// later add their own separator.
std::string WithoutTrailingSlash(const std::string& folder) {
    std::string stored = folder;
    if (stored.size() > 1 && stored.back() == '/')
        stored.pop_back();
    return stored;
}

// When the value is absent, *out stays untouched and the result is false, which lets Load chain
// fallbacks. A value stored as empty text still counts as found.
bool ReadMakerValue(SettingsStore& store, const char* name, std::string* out) {
    if (!out || !store.Contains(kMakerSection, name))
        return false;
    *out = store.GetString(kMakerSection, name, *out);
    return true;
}

// The bound is the 36 real parameters, not the 40 table rows, so the empty spare rows are refused
// as well.
bool InRange(int index) {
    return index >= 0 && index < kProgramParameterCount;
}

} // namespace

ProgramContext::ProgramContext() = default;

ProgramContext::~ProgramContext() = default;

// The store is kept as a function and asked for again at each use. The message sink is kept by
// address, so it must outlive this object.
void ProgramContext::AttachStore(std::function<SettingsStore&()> store, MessageSink& messages) {
    m_store = std::move(store);
    m_messages = &messages;
}

// Calls m_store without testing it, unlike the save functions, so a store must be attached by now.
// Only the member matching a parameter's type is read from the store; the default text stays in
// m_text for numeric ones.
void ProgramContext::Load() {
    SettingsStore& store = m_store();
    for (int i = 0; i < kProgramParameterCount; ++i) {
        ProgramParameter& p = m_parameters[i];
        const ParameterRow& row = g_programParameters[i];
        p.m_name = row[PARAMETER_NAME];
        p.m_description = row[PARAMETER_DESCRIPTION];
        p.m_unit = row[PARAMETER_UNIT];
        p.m_text = row[PARAMETER_DEFAULT];
        p.m_type = g_parameterValueTypes[i];
        p.m_group = g_parameterCategoryIndex[i];
        // This is also the key in the store, for example "VORN - Latitude". Changing a category
        // title or a parameter name makes the stored value unreachable, and the default returns.
        p.m_displayName = std::string(g_parameterCategories[p.m_group]) + " - " + p.m_name;
        switch (p.m_type) {
        case PARAMETER_INTEGER: {
            const int defaultValue = static_cast<int>(numbers::ParseLong(p.m_text, nullptr, 0));
            p.m_intValue = store.GetInt(kParametersSection, p.m_displayName, defaultValue);
            break;
        }
        case PARAMETER_REAL: {
            // The default is narrowed to float because reals are stored in that width.
            const float defaultValue = static_cast<float>(numbers::ParseDouble(p.m_text));
            p.m_realValue = store.GetFloatBits(kParametersSection, p.m_displayName, defaultValue);
            break;
        }
        default:
            p.m_text = store.GetString(kParametersSection, p.m_displayName, p.m_text);
            break;
        }
    }

    m_calibrationsFolder = store.GetString(kFoldersSection, "Calibrations", "");
    // The default folder is made and seeded on first use, so it is asked for
    // only when no folder is stored.
    m_defaultProgramFolder = !store.Contains(kFoldersSection, "Main Program");
    m_mainProgramFolder =
        m_defaultProgramFolder ? programfolder::Path() : store.GetString(kFoldersSection, "Main Program", "");
    m_lastUserFolder = store.GetString(kFoldersSection, "Last User Accessed", "");
    m_outputFolder = store.GetString(kFoldersSection, "Output", "");
    m_documentationFolder = store.GetString(kFoldersSection, "Documentation", "");

    ReadDrawingProgramFolder(&m_drawingProgramFolder);
    // The first value found wins. The output folder is the last resort, so it has to be read
    // before this point.
    if (!ReadLastWellFolder(&m_wellFolder) && !ReadWellFolders(&m_wellFolder))
        m_wellFolder = m_outputFolder;
}

// Needs the records that Load fills. Run again, it overwrites the working members with whatever
// the records hold.
void ProgramContext::ApplyParameters() {
    // Older versions stored the noise limit in other units; such values are
    // converted once and stored back.
    ProgramParameter& noise = m_parameters[PARAM_MAX_NOISE_ALLOWED];
    // A stored 1000 becomes floor(43.2) = 43, while the default of 20 is below the threshold and
    // stays as it is.
    if (noise.m_realValue >= 100.0) {
        noise.m_realValue = std::floor(noise.m_realValue * 43.2 / 1000.0);
        SaveParameter(PARAM_MAX_NOISE_ALLOWED);
    }

    m_mergeStepValue = m_parameters[PARAM_FIXED_STEP].m_intValue;
    // The unsigned cast turns negatives into huge numbers, so one test rejects both -1 and 10.
    // Only the working copy falls back to 0; the record keeps its value.
    if (static_cast<unsigned>(m_mergeStepValue) >= 10u)
        m_mergeStepValue = 0;
    m_depthFileType = static_cast<uint8_t>(m_parameters[PARAM_DEPTH_FILE_TYPE].m_intValue);
    m_outputDecimals = m_parameters[PARAM_OUTPUT_DECIMALS].m_intValue;
    m_columnSpaces = m_parameters[PARAM_COLUMN_SPACES].m_intValue;
    m_separator = m_parameters[PARAM_SEPARATOR].m_intValue;

    m_latitude = static_cast<float>(m_parameters[PARAM_LATITUDE].m_realValue);
    m_longitude = static_cast<float>(m_parameters[PARAM_LONGITUDE].m_realValue);
    m_muleShoeDate = m_parameters[PARAM_MULE_SHOE_DATE].m_text;
    m_muleShoeAngle = static_cast<float>(m_parameters[PARAM_MULE_SHOE_ANGLE].m_realValue);
    m_muleShoeSerial = m_parameters[PARAM_MULE_SHOE_SN].m_intValue;
}

// ---------------------------------------------------------------------------
// Program parameters

int ProgramContext::ParameterInt(int index) const {
    // Reads the integer member whatever the parameter's type, so it is meaningful only for integer
    // rows. An index out of range gives 0.
    return InRange(index) ? m_parameters[size_t(index)].m_intValue : 0;
}

double ProgramContext::ParameterReal(int index) const {
    return InRange(index) ? m_parameters[size_t(index)].m_realValue : 0.0;
}

void ProgramContext::SaveParameterInt(int index, int value) {
    if (!InRange(index))
        return;
    m_parameters[size_t(index)].m_intValue = value;
    // The merge step is the one working copy refreshed here; the others keep their value until
    // ApplyParameters or their own setter runs.
    if (index == PARAM_FIXED_STEP)
        m_mergeStepValue = value;
    SaveParameter(index);
}

void ProgramContext::SaveParameterReal(int index, double value) {
    if (!InRange(index))
        return;
    // The record keeps the full double, but the store receives a float, so the next Load may
    // return a slightly rounded value.
    m_parameters[size_t(index)].m_realValue = value;
    SaveParameter(index);
}

void ProgramContext::SaveParameterText(int index, const std::string& value) {
    if (!InRange(index))
        return;
    m_parameters[size_t(index)].m_text = value;
    SaveParameter(index);
}

// Writes one record and stays silent on failure, leaving the message to the caller. That is what
// lets SaveAllParameters report once.
bool ProgramContext::StoreParameter(int index) {
    if (!InRange(index))
        return false;
    if (!m_store)
        return true;
    const ProgramParameter& p = m_parameters[index];
    SettingsStore& store = m_store();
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

void ProgramContext::ReportUnwritableSettings() {
    if (m_messages && m_store)
        m_messages->PostError(0, kBlankText, "The settings could not be stored in " + m_store().FilePath());
}

// An index out of range returns false without a message, since no write was attempted.
bool ProgramContext::SaveParameter(int index) {
    if (!InRange(index))
        return false;
    if (StoreParameter(index))
        return true;
    ReportUnwritableSettings();
    return false;
}

bool ProgramContext::SaveAllParameters() {
    bool stored = true;
    // StoreParameter stands left of && so that it still runs after an earlier failure; swapped,
    // the first failure would skip the remaining parameters.
    for (int i = 0; i < kProgramParameterCount; ++i)
        stored = StoreParameter(i) && stored;
    // One report for the whole store, not one per parameter.
    if (!stored)
        ReportUnwritableSettings();
    return stored;
}

// The number goes first, and if it fails the path is not attempted; SaveParameter has then already
// posted the error. An empty path is written too, replacing an older one so that the number names
// the port again.
bool ProgramContext::SaveComPort(int comPort, const std::string& comPath) {
    m_parameters[PARAM_COM_PORT].m_intValue = comPort;
    if (!SaveParameter(PARAM_COM_PORT))
        return false;
    if (!m_store || m_store().SetString(kParametersSection, kComPortPathName, comPath))
        return true;
    ReportUnwritableSettings();
    return false;
}

std::string ProgramContext::StoredComPath() const {
    return m_store ? m_store().GetString(kParametersSection, kComPortPathName, "") : std::string();
}

void ProgramContext::SetDepthFileType(uint8_t type) {
    // Working copy and record change together, so a later ApplyParameters does not bring back the
    // old type.
    m_depthFileType = type;
    m_parameters[PARAM_DEPTH_FILE_TYPE].m_intValue = type;
    SaveParameter(PARAM_DEPTH_FILE_TYPE);
}

// ---------------------------------------------------------------------------
// Well, mule shoe and folders

void ProgramContext::SetMuleShoe(float angle, const std::string& date, int serial) {
    // Changes only the working members. Neither the parameter records nor the store follow, so
    // ApplyParameters would restore the recorded values.
    m_muleShoeAngle = angle;
    m_muleShoeDate = date;
    m_muleShoeSerial = serial;
}

void ProgramContext::SetOutputFolder(const std::string& folder) {
    // Held in memory only. A well folder that Load took from the output folder is a copy and does
    // not follow.
    m_outputFolder = WithoutTrailingSlash(folder);
}

void ProgramContext::SetCalibrationsFolder(const std::string& folder) {
    m_calibrationsFolder = WithoutTrailingSlash(folder);
}

bool ProgramContext::SetLastUserFolder(const std::string& folder) {
    m_lastUserFolder = WithoutTrailingSlash(folder);
    return SaveLastUsedFolder(m_lastUserFolder);
}

bool ProgramContext::SaveLastUsedFolder(const std::string& path) {
    if (!m_store)
        return true;
    SettingsStore& store = m_store();
    // The first result is kept rather than returned at once, so the second key is written even
    // when this one fails. Both must succeed to avoid the report.
    const bool profile = store.SetString(kFoldersSection, "Last User Accessed", path);
    if (store.SetString(kMakerSection, "Last Used Folder", path) && profile)
        return true;
    ReportUnwritableSettings();
    return false;
}

std::string ProgramContext::ChannelFiltersPath() const {
    return m_mainProgramFolder + "/" + kChannelFiltersName;
}

std::string ProgramContext::SessionFilePath() const {
    return tagged::SessionFilePath(m_mainProgramFolder);
}

bool ProgramContext::SaveLastProcessedFile(const std::string& path, bool up) {
    if (!m_store)
        return true;
    SettingsStore& store = m_store();
    // The flag is written only once the path is stored, so a failed path write does not switch it
    // on. Failure is returned without a message.
    return store.SetString(kMakerSection, up ? "Last Processed UP File" : "Last Processed DOWN File", path) &&
           store.SetString(kMakerSection, "Open Last Processed Files", "True");
}

bool ProgramContext::ReadDrawingProgramFolder(std::string* out) {
    // With no store the result is false and *out keeps its value, as for the two readers below.
    return m_store && ReadMakerValue(m_store(), "Vellumcraft Execution Folder", out);
}

bool ProgramContext::ReadWellFolders(std::string* out) {
    return m_store && ReadMakerValue(m_store(), "Well Folders", out);
}

bool ProgramContext::ReadLastWellFolder(std::string* out) {
    return m_store && ReadMakerValue(m_store(), "Last Well Folder", out);
}
