// Download Data: from the connected tool string to the download dialog.

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "toolmodel/xTOOL.h"
#include "transfer/CalibrationPreparation.h"
#include "transfer/DownloadDataDlg.h"

// Gathers the link, job and tool string state into a snapshot, lets the calibration preparation
// work on it, and opens the download dialog only if the preparation says so. Both steps reach the
// application through callbacks set beforehand: table readers and a modal runner for the first,
// folder saving for the second.
void CMainFrame::OnDownloadData() {
    CVardexApp& app = m_app;
    CalibrationPreparation preparation(app.m_messages, app.context.m_calibrationsFolder);
    preparation.m_runModal = [this](DialogObject& dialog) { return dialog.DoModal(this); };
    preparation.m_readVornBTable = [&app](std::FILE* file) {
        // The reader needs the tool object, so the tools are created on first use.
        if (!app.m_tools.m_vornB)
            app.m_tools.CreateTools();
        return int(app.m_tools.ReadVornBCalibration(file));
    };
    preparation.m_readVornCTable = [&app](std::FILE* file) {
        if (!app.m_tools.m_vornC)
            app.m_tools.CreateTools();
        return int(app.m_tools.ReadVornCCalibration(file));
    };

    CalibrationPreparation::DownloadState state;
    state.linkOpen = app.link.m_link.m_isOpen != 0;
    state.interfaceMode = app.tool.m_interfaceMode;
    state.firstJobEndBlock = app.tool.FirstJobEndBlock();
    state.vornMJobCount = app.tool.m_jobCount;
    // Bounded by the tool count and the array size alike; empty slots are skipped, so
    // stringAddresses can be shorter than the count.
    for (int e = 0; e < app.m_tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e)
        if (const xTOOL* tool = app.m_tools.m_stringTools[size_t(e)])
            state.stringAddresses.push_back(tool->m_address);
    state.modules = {app.m_tools.m_hurb, app.m_tools.m_fenq, app.m_tools.m_nibr};
    // The span is a writable view of the tool's own m_toolInfo, not a copy.
    const auto start = preparation.OnDownloadData(state, std::span<uint8_t>(app.tool.m_toolInfo));
    if (!start.openDownloadDialog)
        return;

    CDownloadDataDlg::Context context;
    context.jobSlotBytes = app.tool.m_jobSlotBytes;
    context.toolSerial = app.tool.m_toolSerial;
    context.wellFolder = app.context.m_wellFolder;
    context.outputFolder = app.context.m_outputFolder;
    context.lastUserFolder = app.context.m_lastUserFolder;
    context.sessionPath = app.context.SessionFilePath();
    context.rememberFolder = [&app](const std::string& folder) {
        app.context.m_outputFolder = folder;
        app.context.m_lastUserFolder = folder;
        app.context.SaveLastUsedFolder(folder);
    };
    CDownloadDataDlg dialog(app.Transfer(), app.m_tools, context);
    // A flag the preparation left unset counts as absent: unset and false both give 0.
    dialog.m_vornCPresent = start.vornCFlag.value_or(false) ? 1 : 0;
    dialog.DoModal(this);
}
