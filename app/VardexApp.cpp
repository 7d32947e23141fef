#include "app/VardexApp.h"

#include "online/VornCInitSetup.h"
#include "toolmodel/CommandWindow.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "platform/Clock.h"
#include "platform/InputFile.h"
#include "platform/Numbers.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramIdentity.h"
#include "platform/SettingsStore.h"
#include "platform/TaggedSections.h"
#include "platform/TextFile.h"
#include "res/StringIds.h"
#include "toolmodel/UnitTables.h"

#include <QApplication>
#include <QPrinter>
#include <QWidget>

#include <cmath>

CVardexApp theApp;

namespace {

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
    context.AttachStore([this]() -> SettingsStore& { return Settings(); }, m_messages);
    m_tools.CreateTools();
    m_tools.SetPressureConverter(&m_pressureConverter);
    m_tools.UseDisplayUnits(units);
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

void CVardexApp::LogsChanged(LogChange what) {
    if (what == LogChange::Titles)
        UpdateMainTitle();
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
    context.Load();
    m_tools.m_channelFiltersPath = context.ChannelFiltersPath();
    link.m_link.m_comPath = context.StoredComPath();
    ApplyParameters();
}

void CVardexApp::ApplyParameters() {
    ProgramContext& ctx = context;
    ctx.ApplyParameters();

    ctx.m_userMode = ApplyUserModeLock(static_cast<uint8_t>(ctx.m_parameters[PARAM_USER_MODE].m_intValue));

    logs.ApplyPlotSettings(ctx.m_parameters[PARAM_PLOT_TEXT_SCALE].m_intValue,
                           ctx.m_parameters[PARAM_LEFT_CURVE_THICKNESS].m_intValue,
                           ctx.m_parameters[PARAM_RIGHT_CURVE_THICKNESS].m_intValue);
    link.m_link.m_comPort = ctx.m_parameters[PARAM_COM_PORT].m_intValue;

    ApplySurveyOptions();
    m_vornMOnline.m_stationTime =
        static_cast<int>(std::floor(ctx.m_parameters[PARAM_ONLINE_STATION_TIME].m_realValue));

    ApplyUnits(ctx.m_parameters[PARAM_UNITS].m_intValue);
}

void CVardexApp::ApplyUnits(int32_t mask) {
    // A stored mask may lack a group (a hand edit, an older version): that
    // group shows in its default unit, and the options show every group. The
    // time unit's factor goes with its label: a label of one unit over
    // values of another would disagree with every file written meanwhile.
    const DisplayUnits applied = DisplayUnits::FromMask(WithEveryUnitGroup(mask), units);
    const bool changed = applied.mask != units.mask;
    units = applied;
    m_pressureConverter.SetDisplayUnit(units.pressureFactor, units.pressureOffset);
    if (!changed)
        return;
    // Whoever changed them (the options, the parameter editor, start-up),
    // every pane forms its texts anew (the view state then takes steps of
    // the new units), and the other windows that show units are painted
    // again.
    logs.UnitsChanged();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* window : QApplication::topLevelWidgets())
            window->update();
}

void CVardexApp::ConvertPressure(double* pressure, double* temperature, const double* calibration) {
    m_pressureConverter.ConvertPressure(*pressure, *temperature, calibration);
}

void CVardexApp::ClearDownloadScratch() {
    m_pressureConverter.ClearDownloadScratch();
}

uint8_t CVardexApp::ApplyUserModeLock(uint8_t mode) {
    bool accepted = false;
    for (uint8_t value : g_userModeValues)
        accepted = accepted || value == mode;
    if (!accepted)
        mode = USER_BASIC;

    context.m_commandLock.count = 0;
    auto lock = [this](const auto& ids) {
        for (int id : ids)
            context.m_commandLock.ids[context.m_commandLock.count++] = id;
    };
    if (mode == USER_BASIC)
        lock(kBasicLockedCommands);
    else if (mode == USER_NORMAL)
        lock(kNormalLockedCommands);
    return mode;
}

void CVardexApp::ApplySurveyOptions() {
    const auto options = uint32_t(context.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue);
    m_vornDataDlg.Survey().m_options = options;
    m_vornMProcess.Survey().m_options = options;
}

// ---------------------------------------------------------------------------
// Verification code of output files

verification::Validation CVardexApp::ValidateFile(const std::string& path) {
    using verification::Validation;
    std::string failure;
    const Validation result = verification::Validate(path, &failure);
    auto box = [this](StringId stringId) { m_messages.ShowMessage(403, stringId, "", "Message"); };
    switch (result) {
    case Validation::FileNotOpened:
        m_messages.PostError(403, kCouldNotOpenFile, inputfile::Said(path, failure));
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
