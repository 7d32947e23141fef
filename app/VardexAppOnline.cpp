#include "app/VardexApp.h"

#include "app/ConnectionCommand.h"
#include "app/MainFrame.h"
#include "res/StringIds.h"

// The command that runs the online session.

namespace {
constexpr int kConnectFirstCode = 154;
constexpr const char* kReconnectText =
    "The link to the VORN-M was lost in the last Online session: the tool must be connected again "
    "(Tool Connection) before a new session.\nRun Tool Connection now?";
} // namespace

void CVardexApp::OnVornMOnline() {
    if (!tool.m_vornMConnected && tool.m_vornMLinkLost) {
        // Opening on a dead link would only show an empty tool and the same
        // loss again: the way on is a new Tool Connection.
        if (m_messages.AskQuestion(kConnectFirstCode, kBlankText, kReconnectText, "VORN-M Online") != 1)
            return;
        if (!toolconnection::Run(*this, MainFrame()) || !tool.m_vornMConnected)
            return;
    }
    if (!tool.m_vornMConnected) {
        m_messages.ShowMessage(kConnectFirstCode, kConnectVornMForOnline, {}, "Message");
        return;
    }
    tool.m_vornMLinkLost = false;
    m_vornMOnline.m_strWellName = m_jobHeader.m_well;
    m_vornMOnline.DoModal(MainFrame());
}
