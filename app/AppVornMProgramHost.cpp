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
    return m_app.link.m_jobCount;
}

void CAppVornMProgramHost::SetJobCount(int jobs) {
    m_app.link.m_jobCount = uint8_t(std::clamp(jobs, 0, 255));
}

std::span<const uint8_t> CAppVornMProgramHost::ToolJobDirectory() const {
    return m_app.link.m_jobDirectory;
}

std::string CAppVornMProgramHost::OutputFolder() const {
    return m_app.folders.m_outputFolder;
}

void CAppVornMProgramHost::SetOutputFolder(const std::string& folder) {
    m_app.folders.m_outputFolder = folder;
}

std::string CAppVornMProgramHost::CalibrationsFolder() const {
    return m_app.folders.m_calibrationsFolder;
}

void CAppVornMProgramHost::SetCalibrationsFolder(const std::string& folder) {
    m_app.folders.m_calibrationsFolder = folder;
}

CTime CAppVornMProgramHost::Now() const {
    return CTime::GetCurrentTime();
}

Port& CAppVornMProgramHost::LinkPort() {
    return m_app.link.m_link;
}

Clock& CAppVornMProgramHost::GetClock() {
    return Clock::System();
}

LinkSenders& CAppVornMProgramHost::Senders() {
    return m_app.Senders();
}
