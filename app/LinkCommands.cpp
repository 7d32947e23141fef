// The low-level link commands as the main frame runs them, over the port
// object and the connected-tool state of the application.

#include "app/LinkCommands.h"

#include "app/ConnectionCommand.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "link/LowLevelCommand.h"
#include "link/ScriptRunner.h"
#include "link/XbeeRadio.h"
#include "platform/Clock.h"
#include "platform/ProgressDlg.h"
#include "platform/ProposedPath.h"
#include "platform/UiServices.h"
#include "toolmodel/ToolTables.h"

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>

namespace {

// OpenForConsole passes this to the port as the serial text to look for.
constexpr const char* kDalkCSerialText = "1032";
constexpr uint32_t kRadioBaud = 256000;

// Lets the progress window repaint between the blocking exchanges.
void Redraw() {
    // User input stays queued while a command blocks, so a click or key cannot start a second
    // command on the same link in the middle of an exchange.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// ---------------------------------------------------------------------------
// AppLinkHost

bool AppLinkHost::OpenBox(uint32_t baud, bool enumerate) {
    // Finding no device ends the attempt before the port is touched. With enumerate false the
    // search is skipped and index 0 is opened directly.
    if (enumerate && m_app.link.m_link.EnumerateDevices() == 0)
        return false;
    return m_app.link.m_link.OpenByIndex(baud, 0);
}

void AppLinkHost::CloseLink() {
    // Does nothing on a closed port, so a caller need not check first.
    if (m_app.link.m_link.m_isOpen)
        m_app.link.m_link.Close();
}

int AppLinkHost::BoxType() {
    // Returns 0 when the port is closed or is not a USB box; m_boxType is read only when both
    // flags hold.
    return m_app.link.m_link.m_isOpen && m_app.link.m_link.m_isUsb ? int(m_app.link.m_link.m_boxType) : 0;
}

std::string AppLinkHost::DriverService(int boxSerial) {
    // The serial number is turned into a box kind first, and the kind picks the slot. Kinds
    // without a slot of their own end in the shared one.
    return toolconnection::DriverService(m_app, BoxTypeOfSerial(boxSerial));
}

ConnectedTool& AppLinkHost::Tool() {
    return m_app.tool;
}

void AppLinkHost::UseAddressMap(int boxType) {
    m_app.tool.m_boxAddressMap = toolconnection::AddressMapOf(boxType);
}

void AppLinkHost::ReadRadioSettings() {
    // The modem's answers come in real time whatever clock the waits use.
    Serial& link = m_app.link.m_link;
    // The radio reopens the link through this callback, at the radio's own rate and on the first
    // box. The callback holds the link by reference, which outlives the local radio object.
    XbeeRadio radio(link, Clock::System(), [&link] { return link.OpenByIndex(kRadioBaud, 0); });
    radio.ReadSettings();
}

LinkHost::Opened AppLinkHost::OpenForConsole(uint32_t baud, bool bySerial) {
    Serial& link = m_app.link.m_link;
    Opened opened;
    // The fields after ok are copied from the port even when Open fails, so ok has to be checked
    // before they are used.
    opened.ok = link.Open(baud, bySerial, &m_consoleBox, kDalkCSerialText);
    opened.isUsb = link.m_isUsb != 0;
    opened.boxType = link.m_boxType;
    return opened;
}

bool AppLinkHost::ConfigureConsoleComPort() {
    Serial& link = m_app.link.m_link;
    // Under the Win32 COMMTIMEOUTS convention this combination lets a read return at once with the
    // bytes already waiting, and otherwise wait up to 2000 ms for the first one. Zero in both
    // write fields sets no write limit.
    link.m_readIntervalTimeout = 0xFFFFFFFF;
    link.m_readTimeoutMultiplier = 0xFFFFFFFF;
    link.m_readTimeoutConstant = 2000;
    link.m_writeTimeoutMultiplier = 0;
    link.m_writeTimeoutConstant = 0;
    link.ApplyTimeouts();
    // 250000 baud, no parity, 8 data bits and 1 stop bit. The method's result is that of the line
    // settings alone.
    link.SetLineMode("250000,n,8,1");
    return link.ApplyLineSettings();
}

// ---------------------------------------------------------------------------
// ProgressDlgWindow

void ProgressDlgWindow::Create() {
    // A second Create keeps the existing window and only redraws it.
    if (!m_dialog.HasWindow())
        m_dialog.Create(m_parent);
    Redraw();
}

void ProgressDlgWindow::Destroy() {
    m_dialog.DestroyWindow();
    Redraw();
}

bool ProgressDlgWindow::Exists() const {
    return m_dialog.HasWindow();
}

void ProgressDlgWindow::SetText(const std::string& text) {
    // The text is kept in the dialog object even without a window, and is pushed to the controls
    // only when there is one.
    m_dialog.m_message = text;
    if (m_dialog.HasWindow())
        m_dialog.UpdateData(false);
    Redraw();
}

void ProgressDlgWindow::SetRange(int lower, int upper) {
    m_dialog.SetRange(lower, upper);
    Redraw();
}

void ProgressDlgWindow::StepIt() {
    // SetStep only remembers the step; it is added here. From position 30 with a step of 5 the bar
    // moves to 35.
    m_dialog.SetPos(m_dialog.GetPos() + m_step);
    Redraw();
}

void ProgressDlgWindow::SetPos(int position) {
    m_dialog.SetPos(position);
    Redraw();
}

// ---------------------------------------------------------------------------
// The commands

namespace linkcommands {

// The host and progress objects live for one command only, while the port, senders and dialog
// belong to the application and carry over to the next. m_commandClock is dereferenced, so it must
// be set before any command runs.
LinkOutcome Run(CVardexApp& app, LinkOutcome (TestCommands::*command)()) {
    AppLinkHost host(app);
    ProgressDlgWindow progress(app.m_progressDlg, app.MainFrame());
    TestCommands commands(host, app.link.m_link, app.Senders(), *app.link.m_commandClock, app.m_messages,
                          progress);
    return (commands.*command)();
}

void RunDalkConsole(CVardexApp& app, QWidget* parent) {
    AppLinkHost host(app);
    LowLevelCommand console(g_dalkCommands, host, app.link.m_link, app.Senders(), app.m_messages);
    // The console window opens only after the head has answered. The host is declared before the
    // console because it remembers the box that was found and has to outlive it.
    if (console.Connect().ok)
        console.DoModal(parent);
}

void RunScriptFile(CVardexApp& app) {
    const std::string path =
        Ui().GetOpenFileName("Open", app.context.m_outputFolder, "Vardex Script files (*.zsc)");
    if (path.empty())
        return;
    CScriptRunner::Context context;
    // The runner belongs to the application and keeps this context after the function returns. The
    // pointers and captures therefore refer to the application's members, not to locals of this
    // function.
    context.port = &app.link.m_link;
    context.senders = &app.Senders();
    context.clock = app.link.m_commandClock;
    context.sink = &app.m_messages;
    context.progress = &app.m_scriptProgress;
    context.programVersion = zsc::VersionNumber(app.titles.m_versionBytes[0], app.titles.m_versionBytes[1],
                                                app.titles.m_versionBytes[2]);
    context.vornMConnected = [&app] { return app.tool.m_vornMConnected != 0; };
    context.reopenBox = [&app](uint32_t baud) { app.link.m_link.OpenByIndex(baud, 0); };
    context.chooseReportFile = [&app](const std::string& proposedName) {
        // A script proposes a name only: where the report goes is the
        // operator's choice, starting in the output folder.
        const std::string name = std::filesystem::path(proposedName).filename().string();
        // A proposed name such as "jobs/run1.zrp" has been cut to "run1.zrp" by now, so folders in
        // a script's proposal have no effect on the starting folder.
        const std::string start =
            proposedpath::Join(app.context.m_outputFolder, name, app.context.m_lastUserFolder);
        return Ui().GetSaveFileName("Save As", start, "Vardex Report files (*.zrp)", "zrp");
    };
    // The context goes in before the script is opened, and the script runs only if opening
    // succeeded.
    app.m_scriptRunner.SetContext(std::move(context));
    if (app.m_scriptRunner.OpenScript(path))
        app.m_scriptRunner.Run();
}

} // namespace linkcommands

// ---------------------------------------------------------------------------
// The main frame's handlers

void CMainFrame::OnTestInterface() {
    // The handlers down to OnCheckJobInProgress differ only in the member function they pass. Run
    // builds a fresh host and progress window for each call.
    linkcommands::Run(m_app, &TestCommands::TestInterface);
}

void CMainFrame::OnPingTool() {
    linkcommands::Run(m_app, &TestCommands::PingTool);
}

void CMainFrame::OnGo() {
    linkcommands::Run(m_app, &TestCommands::Go);
}

void CMainFrame::OnStop() {
    linkcommands::Run(m_app, &TestCommands::Stop);
}

void CMainFrame::OnDalkCommand9() {
    linkcommands::Run(m_app, &TestCommands::DalkCommand9);
}

void CMainFrame::OnCheckJobInProgress() {
    linkcommands::Run(m_app, &TestCommands::CheckJobInProgress);
}

void CMainFrame::OnDalkCommandWindow() {
    linkcommands::RunDalkConsole(m_app, this);
}

void CMainFrame::OnScriptFile() {
    linkcommands::RunScriptFile(m_app);
}
