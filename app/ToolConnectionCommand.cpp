/*
 * Carries out the Tool Connection command. Run hands a ToolConnection its progress callbacks,
 * address maps and hooks, lets it make the exchange, then copies the result into the application
 * object, shows the report for the road taken and logs its text. The box settings and the DALK
 * tool string are written earlier, by hooks during the exchange. The rest is stored only after a
 * complete read, so a failed connection leaves the previous tool's serial and job directory in
 * place.
 */
#include "app/ToolConnectionCommand.h"

#include "app/MainFrame.h"
#include "app/ToolConnexion.h"
#include "app/ToolStringHooks.h"
#include "app/VORNMToolConnection.h"
#include "app/VardexApp.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "toolmodel/ToolTables.h"
#include "toolmodel/VornMSupply.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kStringSuccessfulConnection = 240;
// m_usbDriverService slots of the box kinds that have a driver check.
int DriverSlot(int boxType) {
    switch (boxType) {
    case BOX_DALKC:
        return 0;
    case BOX_VORNM:
        return 1;
    case BOX_VORNM_WIRELESS:
        return 2;
    default:
        // The remaining box kinds share the last slot, which keeps the index within 0 to 3.
        return 3;
    }
}

// Takes the first kAddressMapBytes bytes of a table row, so each row used must be at least that
// long.
std::array<uint8_t, DalkHeadRead::kAddressMapBytes> AddressMapRow(int row) {
    std::array<uint8_t, DalkHeadRead::kAddressMapBytes> map{};
    std::copy_n(g_boxAddressMaps[size_t(row)].begin(), map.size(), map.begin());
    return map;
}

// Lets the progress window repaint between the blocking exchanges.
void Redraw() {
    // Keys and clicks stay queued meanwhile, so the operator cannot start another command from
    // inside a running exchange.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

namespace toolconnection {

// Runs as the boxSettled hook, before the outcome of the connection is known; Run takes nothing
// back when the read fails later.
void StoreBoxSettings(CVardexApp& app, const ToolConnectionResult& result) {
    app.m_interfaceMode = uint8_t(result.interfaceMode);
    // For any other box the map and both sizes keep the values they had.
    if (result.dalkBox) {
        std::copy(result.addressMap.begin(), result.addressMap.end(), app.m_boxAddressMap);
        app.m_jobDirectorySize = uint8_t(result.jobDirectorySize);
        app.m_jobSlotBytes = uint8_t(result.jobSlotBytes);
    }
    // Zero stands only until StoreDalkRead puts in the firmware of a head that was read through.
    if (result.interfaceMode == DalkHeadRead::kDalkBInterface)
        app.m_toolFirmware = 0;
}

void StoreDalkRead(CVardexApp& app, const DalkHeadInfo& info) {
    app.m_jobDirectorySize = uint8_t(info.jobDirectorySize);
    app.m_jobSlotBytes = uint8_t(info.jobSlotBytes);
    // Relies on StoreBoxSettings having set the interface mode for this connection; with another
    // interface the stored serial is left as it was.
    if (app.m_interfaceMode == DalkHeadRead::kDalkCInterface)
        app.m_toolSerial = info.toolSerial;
    app.m_toolFirmware = info.toolFirmware;
    app.m_initialDelay = info.initialDelay;
    app.m_totalSamplingTime = info.totalSamplingTime;
    app.m_canErrors = info.canErrors;
    std::copy(info.toolClock.begin(), info.toolClock.end(), app.m_toolClock);
    std::copy(info.toolInfo.begin(), info.toolInfo.end(), app.m_toolInfo);
    app.m_toolInfoLength = info.toolInfoLength;
    // The directory read may be shorter than the array: clearing first leaves no entries of an
    // earlier tool behind it, and the minimum below keeps a longer one from running over the end.
    std::memset(app.m_jobDirectory, 0, sizeof app.m_jobDirectory);
    std::copy_n(info.jobDirectory.begin(), std::min(info.jobDirectory.size(), sizeof app.m_jobDirectory),
                app.m_jobDirectory);
    app.m_jobCount = uint8_t(info.jobCount);
    app.m_connectedToolString.jobInitialDelay = info.initialDelay;
    app.m_connectedToolString.subsample = info.subsample;
}

void StoreVornMRead(CVardexApp& app, const VornMInfo& info) {
    app.m_toolSerial = info.toolSerial;
    app.m_toolFirmware = info.toolFirmware;
    app.m_initialDelay = info.initialDelay;
    // The delay is kept twice, as in StoreDalkRead; the subsample beside it is not touched here.
    app.m_connectedToolString.jobInitialDelay = info.initialDelay;
    app.m_totalSamplingTime = info.totalSamplingTime;
    std::copy(info.toolClock.begin(), info.toolClock.end(), app.m_toolClock);
    app.m_jobDirectorySize = uint8_t(info.jobDirectorySize);
    std::memset(app.m_jobDirectory, 0, sizeof app.m_jobDirectory);
    std::copy(info.jobDirectory.begin(), info.jobDirectory.end(), app.m_jobDirectory);
    app.m_jobCount = uint8_t(info.jobCount);
    std::copy(info.axisRecordA.begin(), info.axisRecordA.end(), app.m_axisRecordA);
    std::copy(info.axisRecordB.begin(), info.axisRecordB.end(), app.m_axisRecordB);
    // Run clears this flag at its start, so it is set again only by a VORN-M read that reports
    // itself connected.
    app.m_vornMConnected = info.connected ? 1 : 0;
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
    // The raw battery count becomes volts, and the volts a charge level and remaining hours, each
    // shown with one decimal: a level of 87.46 reads 87.5.
    const vornm_supply::Charge charge = vornm_supply::ChargeOf(vornm_supply::BatteryVolts(info.batteryCount));
    report.m_batteryLevel = numbers::Format("%0.1f", charge.levelPercent);
    report.m_batteryRemaining = numbers::Format("%0.1f", charge.remainingHours);
}

bool Run(CVardexApp& app, QWidget* parent) {
    // Cleared before anything can fail, so that a VORN-M from an earlier connection does not go on
    // counting as connected.
    app.m_vornMConnected = 0;

    CProgressDlg& window = app.m_progressDlg;
    if (app.MainFrame())
        window.m_notifyWnd = &app.MainFrame()->Commands();
    ConnectionProgress progress;
    // The first label makes the window and later ones reuse it; a label that follows a close makes
    // it anew.
    progress.setLabel = [&window, parent](const std::string& text) {
        if (!window.HasWindow())
            window.Create(parent);
        window.m_message = text;
        window.UpdateData(false);
        Redraw();
    };
    progress.setRange = [&window](int low, int high) {
        window.SetRange(low, high);
        window.SetPos(low);
        Redraw();
    };
    progress.step = [&window] {
        window.SetPos(window.GetPos() + 1);
        Redraw();
    };
    progress.close = [&window] {
        window.DestroyWindow();
        Redraw();
    };

    // The callbacks and hooks hold references to app and its progress window, both of which
    // outlive the connection object below.
    ToolConnection::Setup setup;
    setup.dalkBMap = AddressMapRow(0);
    setup.dalkCMap = AddressMapRow(1);
    setup.driverService = [&app](int boxType) { return app.m_usbDriverService[size_t(DriverSlot(boxType))]; };
    std::copy(std::begin(app.m_versionBytes), std::end(app.m_versionBytes), setup.programVersion.begin());
    setup.boxSettled = [&app](const ToolConnectionResult& result) { StoreBoxSettings(app, result); };
    // These hooks write the tool string into the application while the head is being read, which
    // is why StoreDalkRead adds only the delay and subsample to it.
    setup.toolString = ToolStringHooks(app);

    ToolConnection connection(ToolConnection::BoxOf(app.m_link), app.m_link, app.Senders(), Clock::System(),
                              app.m_messages, progress, setup);
    ToolConnectionResult result;
    const bool read = connection.Run(&result);
    // Whatever way the connection ended, no progress window stays behind.
    if (window.HasWindow())
        progress.close();
    // Neither a report nor the success message follows a failed read.
    if (!read)
        return false;

    // Each road stores its data before its modal report opens, so the application state is already
    // complete while the operator reads it.
    std::string reportText;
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
    // Logged only once the operator has closed the report.
    app.m_messages.AddMessage(0, MessageKind::MESSAGE, kStringSuccessfulConnection, reportText, false, true,
                              false, "Message");
    return true;
}

} // namespace toolconnection

void CMainFrame::OnToolConnection() {
    toolconnection::Run(m_app, this);
}
