/*
 * Supplies the online session with the application's own objects by reference, so what the session
 * changes through them changes the application. Time comes from the system clock, report printing
 * is passed to the application, and the azimuth question is the one call that opens a dialog.
 */
#include "app/AppOnlineHost.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/Clock.h"
#include "prompts/AcimutDesambiguacion.h"

MessageSink& CAppOnlineHost::Messages() {
    return m_app.m_messages;
}

ProgramContext& CAppOnlineHost::Context() {
    return m_app.context;
}

ConnectedTool& CAppOnlineHost::Tool() {
    return m_app.tool;
}

CTime CAppOnlineHost::Now() const {
    return CTime::GetCurrentTime();
}

bool CAppOnlineHost::PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                                      const std::string& documentName) {
    return m_app.PrintReportToPdf(textPath, pdfPath, documentName);
}

Port& CAppOnlineHost::LinkPort() {
    return m_app.link.m_link;
}

Clock& CAppOnlineHost::GetClock() {
    return Clock::System();
}

LinkSenders& CAppOnlineHost::Senders() {
    return m_app.Senders();
}

int CAppOnlineHost::ChooseAzimuth(double candidate1, double candidate2, const std::string& prompt,
                                  double* chosen) {
    // One showing of the chooser; the station machine asks again after Cancel.
    AcimutDesambiguacion dialog;
    dialog.m_dAzimuth1 = candidate1;
    dialog.m_dAzimuth2 = candidate2;
    dialog.m_strPrompt = prompt;
    // The answer is coded as 1 for a choice and 2 for anything else; with 2, *chosen is left
    // untouched, so callers must test the result before reading it.
    if (dialog.DoModal(m_app.MainFrame()) != DialogObject::IdOk)
        return 2;
    *chosen = dialog.m_dResult;
    return 1;
}
