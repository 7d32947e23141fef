/*
 * Connects to the tool string on the link and brings the application up to date with what was
 * read. Run drives the steps: it clears the connected flag, prepares the setup with address maps
 * and callbacks, lets ToolConnection do the exchanges, then stores the result. The Store functions
 * write it to the application, the FillReport functions copy it into one of two report dialogs.
 * Box settings arrive earlier than the rest, through a callback during the connection.
 */
#include "app/ConnectionCommand.h"

#include "app/DalkConnectionReport.h"
#include "app/LinkCommands.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "app/VornMConnectionReport.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"
#include "toolmodel/ToolStringHooks.h"
#include "toolmodel/ToolTables.h"
#include "toolmodel/VornMSupply.h"

#include <algorithm>

namespace {

// m_usbDriverService slots of the box kinds that have a driver check.
int DriverSlot(int boxType) {
    // Box kinds without a case, BOX_DALKB among them, share slot 3. The result is therefore 0 to
    // 3, and m_usbDriverService must have at least four entries.
    switch (boxType) {
    case BOX_DALKC:
        return 0;
    case BOX_VORNM:
        return 1;
    case BOX_VORNM_WIRELESS:
        return 2;
    default:
        return 3;
    }
}

} // namespace

namespace toolconnection {

std::string DriverService(const CVardexApp& app, int boxType) {
    return app.link.m_usbDriverService[size_t(DriverSlot(boxType))];
}

std::array<uint8_t, DalkHeadRead::kAddressMapBytes> AddressMapOf(int boxType) {
    std::array<uint8_t, DalkHeadRead::kAddressMapBytes> map{};
    // Any kind other than BOX_DALKC gets row 0, so a wrong box type is not reported here.
    const size_t row = boxType == BOX_DALKC ? 1 : 0;
    std::copy_n(g_boxAddressMaps[row].begin(), map.size(), map.begin());
    return map;
}

void StoreBoxSettings(CVardexApp& app, const ToolConnectionResult& result) {
    // Run hands this over as the boxSettled callback, so the settings may already be stored when
    // the connection fails at a later step.
    app.tool.TakeBoxSettings(result);
}

void StoreDalkRead(CVardexApp& app, const DalkHeadInfo& info) {
    app.tool.TakeDalkRead(info);
    // Delay and subsample also go to m_tools, the object whose hooks Run passes to the next
    // connection.
    app.m_tools.m_jobInitialDelay = info.initialDelay;
    app.m_tools.m_subsample = info.subsample;
}

void StoreVornMRead(CVardexApp& app, const VornMInfo& info) {
    app.tool.TakeVornMRead(info);
    app.m_tools.m_jobInitialDelay = info.initialDelay;
}

void FillReport(CToolConnexion& report, const DalkHeadInfo& info) {
    report.m_recordedJobs = info.recordedJobs;
    report.m_allocatedSamples = info.allocatedSamplesText;
    report.m_telemetryErrors = info.telemetryErrors;
}

void FillReport(VORNMToolConnection& report, const VornMInfo& info) {
    report.m_vornMSerialText = info.serialText;
    report.m_recordedJobs = info.recordedJobs;
    report.m_memoryUsage = info.memoryUsage;
    report.m_memoryRemaining = info.memoryRemaining;
    // The battery count is turned into volts first, and the charge follows from the volts. Both
    // figures are shown with one decimal, so a level of 87.46 reads "87.5".
    const vornm_supply::Charge charge = vornm_supply::ChargeOf(vornm_supply::BatteryVolts(info.batteryCount));
    report.m_batteryLevel = numbers::Format("%0.1f", charge.levelPercent);
    report.m_batteryRemaining = numbers::Format("%0.1f", charge.remainingHours);
}

bool Run(CVardexApp& app, QWidget* parent) {
    // Drops the flag of an earlier connection before the link is used, so a failed attempt cannot
    // leave it standing. RunScriptFile hands the same flag to scripts.
    app.tool.m_vornMConnected = 0;

    CProgressDlg& window = app.m_progressDlg;
    if (app.MainFrame())
        window.m_notifyWnd = &app.MainFrame()->Commands();
    ProgressDlgWindow progressWindow(window, parent);
    const ConnectionProgress progress = ConnectionProgress::Over(progressWindow);

    ToolConnection::Setup setup;
    setup.dalkBMap = AddressMapOf(BOX_DALKB);
    setup.dalkCMap = AddressMapOf(BOX_DALKC);
    setup.driverService = [&app](int boxType) { return DriverService(app, boxType); };
    std::copy(std::begin(app.titles.m_versionBytes), std::end(app.titles.m_versionBytes),
              setup.programVersion.begin());
    setup.boxSettled = [&app](const ToolConnectionResult& result) { StoreBoxSettings(app, result); };
    setup.toolString = ToolStringHooks(app.m_tools);

    ToolConnection connection(ToolConnection::BoxOf(app.link.m_link), app.link.m_link, app.Senders(),
                              Clock::System(), app.m_messages, progress, setup);
    ToolConnectionResult result;
    const bool read = connection.Run(&result);
    // Whatever way the connection ended, no progress window stays behind.
    progress.Close();
    // A failed read ends here, before any head or tool data is stored and before a report is shown
    // or logged.
    if (!read)
        return false;

    std::string reportText;
    // The state is stored before the report opens, because DoModal keeps the event loop running
    // and the rest of the window can redraw from it. The log entry below waits until the report is
    // dismissed.
    if (result.road == ToolConnectionResult::Road::Dalk) {
        StoreDalkRead(app, result.dalk);
        CToolConnexion report;
        FillReport(report, result.dalk);
        report.DoModal(parent);
        reportText = result.dalk.reportText;
    } else {
        StoreVornMRead(app, result.vornM);
        VORNMToolConnection report;
        FillReport(report, result.vornM);
        report.DoModal(parent);
        reportText = result.vornM.reportText;
    }
    app.m_messages.LogMessage(0, kSuccessfulConnection, reportText, "Message");
    return true;
}

} // namespace toolconnection

void CMainFrame::OnToolConnection() {
    toolconnection::Run(m_app, this);
}
