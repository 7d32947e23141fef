#include "app/VardexApp.h"

#include "app/MainFrame.h"
#include "app/ProgramParameter.h"
#include "app/ToolConnectionCommand.h"
#include "prompts/AcimutDesambiguacion.h"
#include "res/StringIds.h"

// What the online session reads and writes of the application, and the
// command that runs it.

namespace {
constexpr int kConnectFirstCode = 154;
constexpr const char* kReconnectText =
    "The link to the VORN-M was lost in the last Online session: the tool must be connected again "
    "(Tool Connection) before a new session.\nRun Tool Connection now?";
} // namespace

void CVardexApp::SaveParameterText(int index, const std::string& value) {
    if (index < 0 || index >= kProgramParameterCount)
        return;
    m_parameters[size_t(index)].m_text = value;
    SaveParameter(index);
}

void CVardexApp::SetMuleShoe(float angle, const std::string& date, int serial) {
    m_muleShoeAngle = angle;
    m_muleShoeDate = date;
    m_muleShoeSerial = serial;
}

CTime CVardexApp::Now() const {
    return CTime::GetCurrentTime();
}

void CVardexApp::ToolLinkLost() {
    m_vornMConnected = 0;
    m_vornMLinkLost = true;
}

void CVardexApp::OnVornMOnline() {
    if (!m_vornMConnected && m_vornMLinkLost) {
        // Opening on a dead link would only show an empty tool and the same
        // loss again: the way on is a new Tool Connection.
        if (m_messages.AskQuestion(kConnectFirstCode, kBlankText, kReconnectText, "VORN-M Online") != 1)
            return;
        if (!toolconnection::Run(*this, MainFrame()) || !m_vornMConnected)
            return;
    }
    if (!m_vornMConnected) {
        m_messages.ShowMessage(kConnectFirstCode, kConnectVornMForOnline, {}, "Message");
        return;
    }
    m_vornMLinkLost = false;
    m_vornMOnline.m_strWellName = m_headerDlg.m_well;
    m_vornMOnline.DoModal(MainFrame());
}

int CVardexApp::ChooseAzimuth(double candidate1, double candidate2, const std::string& prompt,
                              double* chosen) {
    // One showing of the chooser; the station machine asks again after Cancel.
    AcimutDesambiguacion dialog;
    dialog.m_dAzimuth1 = candidate1;
    dialog.m_dAzimuth2 = candidate2;
    dialog.m_strPrompt = prompt;
    if (dialog.DoModal(MainFrame()) != DialogObject::IdOk)
        return 2;
    *chosen = dialog.m_dResult;
    return 1;
}
