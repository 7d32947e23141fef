// The Data menu's points collections: each command checks what is loaded,
// then opens the one Data Points Collection window in its mode.

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "res/StringIds.h"

#include <string>

namespace {

constexpr const char* kCaption = "Message";

} // namespace

void CMainFrame::RefuseCollection(int code, unsigned stringId, bool listed) {
    m_app.m_messages.AddMessage(code, MessageKind::MESSAGE, stringId, {}, listed, false, true, kCaption);
}

bool CMainFrame::DepthChannelPresent() {
    // Without a depth column there is nothing to pick depths from.
    if (m_app.DepthTrack() >= 0)
        return true;
    RefuseCollection(148, kNoDepthChannel, true);
    return false;
}

void CMainFrame::OpenDataCollection(int mode, const char* title) {
    CDataCollectionDlg& dialog = m_app.m_dataCollection;
    dialog.m_mode = mode;
    dialog.m_frameRect = frameGeometry();
    dialog.Create(this);
    dialog.SetTitle(title);
}

void CMainFrame::OnStationIntervalSelection() {
    if (m_app.m_dataCollection.m_collecting)
        return;
    if (!m_app.m_timeDataLoaded) {
        RefuseCollection(152, kRequiresDataFile);
        return;
    }
    if (m_app.m_dataFileTitle.find(".BIN") != std::string::npos) {
        RefuseCollection(152, kRequiresLasOrTxtDataFile);
        return;
    }
    if (m_app.IsVornCProcessingActive()) {
        RefuseCollection(153, kCloseVornIntervalSelection);
        return;
    }
    OpenDataCollection(0, "Station Interval Selection");
}

void CMainFrame::OnMergeIntervalSelection() {
    if (m_app.m_dataCollection.m_collecting)
        return;
    if (!m_app.m_timeDataLoaded || !m_app.m_depthDataLoaded) {
        RefuseCollection(148, kRequiresDataAndDepthFiles);
        return;
    }
    if (m_app.m_timeDataFromSurvey) {
        RefuseCollection(148, kRequiresLasDataFile);
        return;
    }
    if (m_app.IsVornCProcessingActive() || m_app.IsVornMProcessingActive()) {
        RefuseCollection(149, kCloseVornIntervalSelection);
        return;
    }
    if (!DepthChannelPresent())
        return;
    m_app.m_dataCollection.m_basicUser = m_app.IsBasicUser() ? 1 : 0;
    OpenDataCollection(1, "Merge Files Intervals Selection");
}

void CMainFrame::OnSynchronizeFiles() {
    if (m_app.m_dataCollection.m_collecting)
        return;
    if (!m_app.m_timeDataLoaded || !m_app.m_depthDataLoaded) {
        RefuseCollection(150, kRequiresDataAndDepthFiles);
        return;
    }
    if (m_app.IsVornCProcessingActive()) {
        RefuseCollection(151, kCloseVornIntervalSelection);
        return;
    }
    if (!DepthChannelPresent())
        return;
    OpenDataCollection(2, "Synchronize Files Points Selection");
}

void CMainFrame::OnCollectGradientPoints() {
    if (m_app.m_dataCollection.m_collecting)
        return;
    if (!m_app.m_timeDataLoaded || !m_app.m_depthDataLoaded) {
        RefuseCollection(150, kRequiresDataAndDepthFiles);
        return;
    }
    if (m_app.PressureChannel() < 0 || m_app.TemperatureChannel() < 0) {
        RefuseCollection(141, kRequiresPressureAndTemperature);
        return;
    }
    if (!DepthChannelPresent())
        return;
    OpenDataCollection(3, "Gradient Data Collection");
}

void CMainFrame::OnCloseDataCollection() {
    m_app.m_dataCollection.m_collecting = 0;
    m_app.m_dataCollection.DestroyWindow();
}
