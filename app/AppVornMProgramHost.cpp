#include "app/AppVornMProgramHost.h"

#include "app/VardexApp.h"

#include <algorithm>

MessageSink& CAppVornMProgramHost::Messages() {
    return m_app.m_messages;
}

ProgramContext& CAppVornMProgramHost::Context() {
    return m_app.context;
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
