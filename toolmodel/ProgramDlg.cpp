/*
 * Runs the Tool Programming window around one set of members inherited from ProgramSettings.
 * TakeEdits copies the controls into those members and LoadControls copies them back out, while
 * the head exchange, the program files and the helper dialogs work on the members and leave the
 * controls to a later redraw. The tool string lives in the session file, in the ToolString Manager
 * and in the displayed list, so a handler that changes it saves the session and refills the list.
 * The widgets exist from BuildWindow to OnDestroy, but the members outlast them, so opening,
 * saving and loading also work without a window.
 */
#include "toolmodel/ProgramDlg.h"

#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/TaggedSections.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/ProgramFile.h"
#include "toolmodel/ProgramHost.h"
#include "toolmodel/ToolTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cmath>

namespace {

const char* const kCaption = "Message";
const char* const kFileFilter = "Vardex QDX Program File (*.prg)";

// Edit limits as the operator may type them.
constexpr double kMinHours = 0.016666;
// Times 3600, the two limits are about 60 and 65536 seconds.
constexpr double kMaxHours = 18.204445;

// Dialog units of the template to pixels (8-point shell font).
QRect Units(int x, int y, int w, int h) {
    return DialogUnits(x, y, w, h);
}

} // namespace

// The hooks give the exchange two ways back into this object: redrawing the controls, and
// reconciling the session with a list of module names. They capture this, which holds because the
// exchange is a member and is destroyed with the dialog.
CProgramDlg::CProgramDlg(ProgramHost& host)
    : DialogObject("Tool Programming"),
      m_toolManager(host.Messages(), host.Context().ProgramFolder(), host.Context().OutputFolder()),
      m_host(host), m_exchange(host, HeadConfigExchange::Hooks{[this] { ShowMembers(); },
                                                               [this](const std::vector<std::string>& names) {
                                                                   ReconcileSession(names);
                                                               }}) {}

// ---------------------------------------------------------------------------
// The session tool string

void CProgramDlg::RefreshToolManagerPaths() {
    // The folders are settled after start-up, long after this object was made.
    m_toolManager.m_cataloguePath = m_host.Context().ProgramFolder() + "/ToolList.txt";
    m_toolManager.m_outputFolder = m_host.Context().OutputFolder();
}

// The result is the section reader's code. Callers compare it with tagged::SectionRead and use the
// list on that result alone, so a missing or unreadable section leaves the manager's current
// string in place.
int CProgramDlg::LoadSessionToolString(std::vector<std::string>* out) {
    return tagged::ReadSection(m_host.Context().SessionFilePath(), programfile::kToolStringStart,
                               programfile::kToolStringEnd, *out);
}

void CProgramDlg::SaveSessionToolString() {
    tagged::SaveSessionSection(m_host.Context().SessionFilePath(), programfile::kToolStringStart,
                               programfile::kToolStringEnd, m_toolManager.ToolStringEntries());
}

// An unreadable session goes in as an empty optional, which Reconcile answers with the default
// string for the modules. The file is rewritten just when the entries were replaced, but the
// manager receives the result either way, so both hold the same string afterwards.
void CProgramDlg::ReconcileSession(const std::vector<std::string>& moduleNames) {
    RefreshToolManagerPaths();
    std::vector<std::string> session;
    std::optional<std::vector<std::string>> loaded;
    if (LoadSessionToolString(&session) == tagged::SectionRead)
        loaded = std::move(session);
    const programfile::Reconciled reconciled = programfile::Reconcile(loaded, moduleNames);
    if (reconciled.replaced)
        tagged::SaveSessionSection(m_host.Context().SessionFilePath(), programfile::kToolStringStart,
                                   programfile::kToolStringEnd, reconciled.entries);
    m_toolManager.SetToolString(reconciled.entries);
}

// ---------------------------------------------------------------------------
// Opening

void CProgramDlg::PrepareOpening() {
    // The manager's paths come first, then the defaults, so that whatever is read from the head or
    // the session afterwards overrides the defaults and is not wiped by them.
    RefreshToolManagerPaths();
    SetOpeningDefaults();
    // The object is reused for each opening, so the list is emptied first; otherwise the type
    // names would be appended again every time.
    m_moduleNameList.clear();
    for (int type = 0; type < kCommandToolTypes; ++type)
        m_moduleNameList.emplace_back(g_toolTypeNames[size_t(type)]);
    if (m_connected) {
        m_exchange.Read(*this);
    } else {
        // Without a link the string comes from the session file. When that cannot be read, the
        // manager keeps the string it already has, and saving it back gives the file a section for
        // the next opening.
        std::vector<std::string> session;
        if (LoadSessionToolString(&session) == tagged::SectionRead)
            m_toolManager.SetToolString(session);
        SaveSessionToolString();
        FillToolStringList(m_toolManager.m_toolNames);
    }
}

// The members must be settled before LoadControls, which does nothing but display them.
bool CProgramDlg::OnInitDialog() {
    PrepareOpening();
    LoadControls();
    m_host.Messages().LogMessage(0, kProgramDialog, {}, kCaption);
    return true;
}

// Enter takes the same way out as the Exit button, whose click also calls OnCancel.
void CProgramDlg::OnOK() {
    OnCancel();
}

// ---------------------------------------------------------------------------
// The head

void CProgramDlg::OnReadFromTool() {
    m_exchange.Read(*this);
}

// The head is programmed after UpdateData accepts the controls, and read again after Send reports
// success. The window then shows what the head returns, not merely what was typed; a failed send
// skips the second read.
void CProgramDlg::OnSendToTool() {
    if (UpdateData(true) && m_exchange.Send(*this))
        m_exchange.Read(*this);
}

void CProgramDlg::OnSynchronize() {
    m_exchange.Synchronize(*this);
}

// ---------------------------------------------------------------------------
// Editing

void CProgramDlg::OnKillFocusInitialDelay() {
    // All controls are taken over, not just the edit that lost the focus, because ShowMembers
    // rewrites every one of them. Without this step a changed check box or subsample choice would
    // jump back to its old state.
    TakeEdits();
    ClampInitialDelay();
    ShowMembers();
}

void CProgramDlg::OnKillFocusTotalSamplingTime() {
    TakeEdits();
    ClampTotalSamplingTime();
    ShowMembers();
}

// The manager is loaded from the session file before it opens, so it starts from the stored
// string. Its result is handled in ToolStringDefined, which needs no window.
void CProgramDlg::OnDefineToolString() {
    RefreshToolManagerPaths();
    std::vector<std::string> session;
    if (LoadSessionToolString(&session) == tagged::SectionRead)
        m_toolManager.SetToolString(session);
    m_toolManager.DoModal(Window());
    ToolStringDefined();
}

void CProgramDlg::ToolStringDefined() {
    SaveSessionToolString();
    // The second byte of the command frame is passed along so that the refill can tell whether the
    // command's target is still in the string. If it is not, or the string is empty, the whole
    // frame is zeroed, so no command is left addressed to a module that is gone.
    const bool targetShown = FillToolStringList(m_toolManager.m_toolNames, m_commandFrame[1]);
    if (!targetShown || m_toolManager.m_toolNames.empty())
        m_commandFrame.fill(0);
    ShowMembers();
}

// Gate for the two features that need newer head firmware. It reports the refusal itself under the
// caller's message code, so callers just return on false.
bool CProgramDlg::FirmwareAllows(int code) {
    if (m_host.Tool().m_toolFirmware >= HeadConfigExchange::kCommandFrameFirmware)
        return true;
    m_host.Messages().PostError(code, kNeedsDalkCFirmware, {}, kCaption);
    return false;
}

void CProgramDlg::OnVornCSetup() {
    if (!FirmwareAllows(171))
        return;
    // The dialog edits a copy, and the members change on OK alone, so Cancel discards everything.
    // The callback is tested first because calling an empty std::function throws.
    VornCStationConfig config{m_vornCErrorFlags, m_vornCParams};
    if (runVornCSetup && runVornCSetup(config)) {
        m_vornCErrorFlags = config.errorFlags;
        m_vornCParams = config.params;
    }
}

void CProgramDlg::OnToolCommands() {
    if (!FirmwareAllows(172))
        return;
    // As with the VORN-C setup, the composer works on a copy, and a cancelled composition leaves
    // the programmed frame as it was.
    std::array<uint8_t, kCommandFrameBytes> frame = m_commandFrame;
    if (runCommandComposer && runCommandComposer(ComposerRows(), frame))
        m_commandFrame = frame;
}

// ---------------------------------------------------------------------------
// Program files

void CProgramDlg::OnSaveFile() {
    // The edits are taken before the file dialog opens, so the saved file carries what is on the
    // screen. An empty path means that no file was chosen, and nothing is written.
    TakeEdits();
    const std::string path = Ui().GetSaveFileName(
        "Save As", proposedpath::StartFolder(m_host.Context().OutputFolder()), kFileFilter, "PRG");
    if (!path.empty())
        SaveProgramFile(path);
}

bool CProgramDlg::SaveProgramFile(const std::string& path) {
    // The file text is built from the seconds and the flag byte, while the window edits hours and
    // three check boxes. Both derived values must therefore be refreshed before ProgramFileText
    // runs; 1.5 hours, for example, becomes 5400 seconds.
    m_totalSamplingSec = uint32_t(std::floor(m_totalSamplingHours * 3600.0));
    m_errorDisableFlags = ErrorDisableFromBoxes();
    const std::string text = programfile::ProgramFileText(*this, m_toolManager.ToolStringEntries(),
                                                          m_host.Context().m_versionText);
    OutputFile file;
    // The steps run in order and stop at the first failure. Finish belongs to the test, so success
    // is logged after the file has been completed, not merely written to.
    if (!file.Open(path) || !file.Write(text) || !file.Finish()) {
        m_host.Messages().PostError(245, kCouldNotOpenFile, ": " + path + " (" + file.Failure() + ")",
                                    kCaption);
        return false;
    }
    m_host.Messages().LogMessage(246, kConfigurationFileSaved, path, kCaption);
    return true;
}

void CProgramDlg::OnLoadFile() {
    TakeEdits();
    const std::string path = Ui().GetOpenFileName("Open", m_host.Context().OutputFolder(), kFileFilter);
    if (!path.empty())
        LoadProgramFile(path);
}

// Reading and the header check come before any change, so a file that fails either leaves
// settings, tool string and session untouched. After that each section is applied on its own, and
// a missing one keeps the current values.
bool CProgramDlg::LoadProgramFile(const std::string& path) {
    MessageSink& messages = m_host.Messages();
    std::string text;
    std::string failure;
    if (!textfile::ReadAll(path, text, tagged::kMaxFileBytes, &failure)) {
        messages.PostError(247, kCouldNotOpenFile, inputfile::Said(path, failure), kCaption);
        return false;
    }
    const programfile::Contents contents = programfile::ParseProgramFile(text);
    if (!contents.valid) {
        messages.PostError(248, kNotADalkConfigurationFile, {}, kCaption);
        return false;
    }
    if (contents.params)
        programfile::ApplyParams(*contents.params, *this, messages);
    RefreshToolManagerPaths();
    if (contents.toolString)
        m_toolManager.SetToolString(*contents.toolString);
    // Saved even when the file has no tool string section; the session then receives the manager's
    // present string.
    SaveSessionToolString();
    FillToolStringList(m_toolManager.m_toolNames);
    if (contents.command)
        programfile::ApplyCommand(*contents.command, *this, messages);
    // The flag is tested after the list has been refilled from the loaded string, so keep this
    // step behind FillToolStringList. Station parameters in a file are ignored while the flag is
    // off.
    if (m_vornCInString && contents.vornC)
        programfile::ApplyVornC(*contents.vornC, *this);
    ShowMembers();
    messages.LogMessage(249, kConfigurationFileLoaded, path, kCaption);
    return true;
}

// ---------------------------------------------------------------------------
// The window

void CProgramDlg::ShowMembers() {
    if (HasWindow())
        LoadControls();
}

// Each widget gets the window as its parent, so Qt deletes it together with the window. The member
// pointers are plain references to those children and are cleared in OnDestroy. Object names allow
// a widget to be found by name.
void CProgramDlg::BuildWindow(QDialog& window) {
    window.setFixedSize(Units(0, 0, 264, 254).size());
    const auto group = [&](const char* title, QRect where) {
        (new QGroupBox(title, &window))->setGeometry(where);
    };
    const auto label = [&](const char* text, QRect where) {
        auto* l = new QLabel(text, &window);
        l->setGeometry(where);
        return l;
    };
    const auto button = [&](const char* name, const char* text, QRect where, void (CProgramDlg::*handler)()) {
        auto* b = new QPushButton(text, &window);
        b->setObjectName(name);
        b->setGeometry(where);
        // Push buttons in a QDialog are auto-default, so the focused one would answer Enter.
        // Switching that off leaves Enter to Exit, the default button set below.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, [this, handler] { (this->*handler)(); });
        return b;
    };
    const auto check = [&](const char* name, const char* text, QRect where) {
        auto* c = new QCheckBox(text, &window);
        c->setObjectName(name);
        c->setGeometry(where);
        return c;
    };

    group("Logging Parameters", Units(15, 11, 146, 63));
    label("Initial Delay:", Units(24, 26, 40, 10));
    m_delayEdit = new QLineEdit(&window);
    m_delayEdit->setObjectName("initialDelay");
    m_delayEdit->setGeometry(Units(82, 22, 59, 12));
    QObject::connect(m_delayEdit, &QLineEdit::editingFinished, [this] { OnKillFocusInitialDelay(); });
    label("sec", Units(144, 24, 20, 12));
    label("Subsample:", Units(23, 40, 39, 12));
    m_subsampleCombo = new QComboBox(&window);
    m_subsampleCombo->setObjectName("subsample");
    m_subsampleCombo->setGeometry(Units(82, 37, 59, 12));
    // The items are added in table order, so the combo's current index can serve directly as
    // m_subsampleIndex.
    for (double seconds : kSubsampleSeconds)
        m_subsampleCombo->addItem(QString::fromStdString(numbers::Format("%1.3f", seconds)));
    label("sec", Units(144, 40, 20, 12));
    label("Total Sampling time:", Units(22, 55, 65, 11));
    m_hoursEdit = new QLineEdit(&window);
    m_hoursEdit->setObjectName("totalSamplingHours");
    m_hoursEdit->setGeometry(Units(94, 52, 47, 12));
    QObject::connect(m_hoursEdit, &QLineEdit::editingFinished, [this] { OnKillFocusTotalSamplingTime(); });
    label("hr", Units(145, 55, 20, 12));

    group("RTC", Units(15, 79, 146, 37));
    m_timeLabel = label("Time:", Units(27, 87, 113, 10));
    m_timeLabel->setObjectName("time");
    m_syncButton = button("synchronize", "Synchronize", Units(47, 99, 70, 13), &CProgramDlg::OnSynchronize);

    group("Disable Errors", Units(15, 121, 146, 53));
    m_lowVoltageCheck =
        check("ignoreLowHeadVoltage", "Ignore Low Head Voltage Error", Units(23, 131, 135, 9));
    m_driftCheck = check("ignoreHeadVoltageDrift", "Ignore Head Voltage Drift Error", Units(23, 144, 135, 9));
    m_rtcCheck = check("ignoreRtcError", "Ignore Non-respondig RTC Error", Units(23, 156, 132, 10));

    m_readButton =
        button("readFromTool", "Read from Tool", Units(39, 183, 77, 26), &CProgramDlg::OnReadFromTool);
    m_sendButton = button("sendToTool", "Send to Tool", Units(131, 183, 77, 26), &CProgramDlg::OnSendToTool);

    group("TOOLSTRING", Units(170, 11, 84, 112));
    m_toolStringBox = new QListWidget(&window);
    m_toolStringBox->setObjectName("toolString");
    m_toolStringBox->setGeometry(Units(179, 24, 66, 68));
    button("defineToolString", "Define ToolString", Units(177, 99, 70, 18), &CProgramDlg::OnDefineToolString);
    button("stringCommands", "String Commands", Units(175, 124, 70, 18), &CProgramDlg::OnToolCommands);
    m_vornCButton = button("vornCSetup", "VORN-C Setup", Units(175, 143, 70, 18), &CProgramDlg::OnVornCSetup);
    // Hidden until LoadControls shows it for a tool string with a VORN-C.
    m_vornCButton->hide();
    button("saveFile", "Save File", Units(7, 226, 51, 19), &CProgramDlg::OnSaveFile);
    button("loadFile", "Load File", Units(61, 226, 52, 19), &CProgramDlg::OnLoadFile);

    auto* exit = new QPushButton("Exit", &window);
    exit->setObjectName("exit");
    exit->setGeometry(Units(202, 220, 54, 25));
    exit->setDefault(true);
    QObject::connect(exit, &QPushButton::clicked, [this] { OnCancel(); });
}

// Copies the members into the controls. Setting an edit's text from code does not emit
// editingFinished, so the kill-focus handlers can end in this method without being called again.
void CProgramDlg::LoadControls() {
    if (!m_delayEdit)
        return;
    m_delayEdit->setText(QString::number(m_initialDelaySec));
    // An index outside the table selects nothing, shown by -1. TakeEdits reads that -1 back, so
    // "no choice" survives a round trip through the window.
    m_subsampleCombo->setCurrentIndex(
        m_subsampleIndex >= 0 && m_subsampleIndex < kSubsampleChoices ? m_subsampleIndex : -1);
    m_hoursEdit->setText(QString::fromStdString(numbers::Format("%.15g", m_totalSamplingHours)));
    m_timeLabel->setText(QString::fromStdString(m_timeText));
    m_lowVoltageCheck->setChecked(m_ignoreLowHeadVoltage);
    m_driftCheck->setChecked(m_ignoreHeadVoltageDrift);
    m_rtcCheck->setChecked(m_ignoreRtcError);
    m_toolStringBox->clear();
    for (const std::string& line : m_toolStringList)
        m_toolStringBox->addItem(QString::fromStdString(line));
    m_vornCButton->setVisible(m_vornCInString);
    // Read, Send and Synchronize talk to the head and are greyed without a link; file and tool
    // string work stays possible.
    m_readButton->setEnabled(m_connected != 0);
    m_sendButton->setEnabled(m_connected != 0);
    m_syncButton->setEnabled(m_connected != 0);
}

void CProgramDlg::TakeEdits() {
    if (!m_delayEdit)
        return;
    // used counts the characters read as a number. When it is 0 the member keeps its last value,
    // so an emptied edit does not turn into zero. A negative delay becomes 0, and a too large one
    // is capped to fit the unsigned 32-bit member.
    size_t used = 0;
    const std::string delay = m_delayEdit->text().toStdString();
    const long seconds = numbers::ParseLong(delay, &used);
    if (used > 0)
        m_initialDelaySec = seconds < 0 ? 0 : uint32_t(std::min<long>(seconds, 0xFFFFFFFFL));
    const std::string hours = m_hoursEdit->text().toStdString();
    const double value = numbers::ParseDouble(hours, '.', &used);
    if (used > 0)
        m_totalSamplingHours = value;
    m_subsampleIndex = m_subsampleCombo->currentIndex();
    m_ignoreLowHeadVoltage = m_lowVoltageCheck->isChecked();
    m_ignoreHeadVoltageDrift = m_driftCheck->isChecked();
    m_ignoreRtcError = m_rtcCheck->isChecked();
}

// Strict counterpart of TakeEdits: the texts must be whole numbers or decimals within the limits,
// or false is returned with the focus on the offending edit. The members have already taken the
// values by then, so a refusal does not restore the earlier ones. Without a window there is
// nothing to check.
bool CProgramDlg::StoreControls() {
    if (!m_delayEdit)
        return true;
    TakeEdits();
    auto refuse = [this](QLineEdit* edit, const std::string& text) {
        Ui().ShowMessage(Title(), text, UiServices::Icon::Warning);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    // The delay is checked first and each refusal returns at once, so the operator sees one
    // message at a time.
    const auto delay = numbers::ParseLongStrict(m_delayEdit->text().toStdString());
    if (!delay || *delay < long(kMinInitialDelaySec) || *delay > long(kMaxInitialDelaySec))
        return refuse(m_delayEdit, numbers::Format("Please enter an integer between %u and %u.",
                                                   kMinInitialDelaySec, kMaxInitialDelaySec));
    const auto hours = numbers::ParseDoubleStrict(m_hoursEdit->text().toStdString());
    if (!hours || *hours < kMinHours || *hours > kMaxHours)
        return refuse(m_hoursEdit,
                      numbers::Format("Please enter a number between %g and %g.", kMinHours, kMaxHours));
    return true;
}

// LoadControls, TakeEdits and StoreControls test m_delayEdit alone to learn whether the widgets
// exist. All pointers must therefore be set and cleared together.
void CProgramDlg::OnDestroy() {
    m_delayEdit = nullptr;
    m_subsampleCombo = nullptr;
    m_hoursEdit = nullptr;
    m_timeLabel = nullptr;
    m_lowVoltageCheck = m_driftCheck = m_rtcCheck = nullptr;
    m_toolStringBox = nullptr;
    m_readButton = m_sendButton = m_syncButton = m_vornCButton = nullptr;
}
