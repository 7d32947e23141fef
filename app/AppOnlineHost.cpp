#include "app/AppOnlineHost.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/Clock.h"
#include "prompts/AcimutDesambiguacion.h"

MessageSink& CAppOnlineHost::Messages() {
    return m_app.m_messages;
}

int CAppOnlineHost::ParameterInt(int index) const {
    return m_app.ParameterInt(index);
}

double CAppOnlineHost::ParameterReal(int index) const {
    return m_app.ParameterReal(index);
}

void CAppOnlineHost::SaveParameterInt(int index, int value) {
    m_app.SaveParameterInt(index, value);
}

void CAppOnlineHost::SaveParameterReal(int index, double value) {
    m_app.SaveParameterReal(index, value);
}

void CAppOnlineHost::SaveParameterText(int index, const std::string& value) {
    m_app.SaveParameterText(index, value);
}

bool CAppOnlineHost::IsBasicUser() const {
    return m_app.IsBasicUser();
}

bool CAppOnlineHost::IsUnlistedUserMode() const {
    return m_app.IsUnlistedUserMode();
}

float CAppOnlineHost::Latitude() const {
    return m_app.survey.m_latitude;
}

float CAppOnlineHost::Longitude() const {
    return m_app.survey.m_longitude;
}

void CAppOnlineHost::SetWellLatitude(float degrees) {
    m_app.survey.m_latitude = degrees;
}

void CAppOnlineHost::SetWellLongitude(float degrees) {
    m_app.survey.m_longitude = degrees;
}

float CAppOnlineHost::MuleShoeAngle() const {
    return m_app.survey.m_muleShoeAngle;
}

std::string CAppOnlineHost::MuleShoeDate() const {
    return m_app.survey.m_muleShoeDate;
}

int CAppOnlineHost::MuleShoeSerial() const {
    return m_app.survey.m_muleShoeSerial;
}

void CAppOnlineHost::SetMuleShoe(float angle, const std::string& date, int serial) {
    m_app.SetMuleShoe(angle, date, serial);
}

int CAppOnlineHost::ToolFirmware() const {
    return m_app.link.m_toolFirmware;
}

std::span<const uint8_t> CAppOnlineHost::ToolJobDirectory() const {
    return m_app.link.m_jobDirectory;
}

std::string CAppOnlineHost::DataFolder() const {
    return m_app.folders.m_outputFolder;
}

void CAppOnlineHost::SetDataFolder(const std::string& folder) {
    m_app.folders.m_outputFolder = folder;
}

std::string CAppOnlineHost::ProgramFolder() const {
    return m_app.folders.m_mainProgramFolder;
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
    if (dialog.DoModal(m_app.MainFrame()) != DialogObject::IdOk)
        return 2;
    *chosen = dialog.m_dResult;
    return 1;
}

void CAppOnlineHost::ToolLinkLost() {
    m_app.link.m_vornMConnected = 0;
    m_app.link.m_vornMLinkLost = true;
}
