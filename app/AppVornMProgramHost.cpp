#include "app/AppVornMProgramHost.h"

#include "app/VardexApp.h"

#include <algorithm>

MessageSink& CAppVornMProgramHost::Messages() {
    return m_app.m_messages;
}

bool CAppVornMProgramHost::IsUnlistedUserMode() const {
    return m_app.IsUnlistedUserMode();
}

int CAppVornMProgramHost::JobCount() const {
    return m_app.m_jobCount;
}

void CAppVornMProgramHost::SetJobCount(int jobs) {
    m_app.m_jobCount = uint8_t(std::clamp(jobs, 0, 255));
}

std::span<const uint8_t> CAppVornMProgramHost::ToolJobDirectory() const {
    return m_app.ToolJobDirectory();
}

std::string CAppVornMProgramHost::OutputFolder() const {
    return m_app.m_outputFolder;
}

void CAppVornMProgramHost::SetOutputFolder(const std::string& folder) {
    m_app.m_outputFolder = folder;
}

std::string CAppVornMProgramHost::CalibrationsFolder() const {
    return m_app.m_calibrationsFolder;
}

void CAppVornMProgramHost::SetCalibrationsFolder(const std::string& folder) {
    m_app.m_calibrationsFolder = folder;
}

CTime CAppVornMProgramHost::Now() const {
    return m_app.Now();
}

Port& CAppVornMProgramHost::LinkPort() {
    return m_app.LinkPort();
}

Clock& CAppVornMProgramHost::GetClock() {
    return m_app.GetClock();
}

LinkSenders& CAppVornMProgramHost::Senders() {
    return m_app.Senders();
}
