/*
 * Answers each request of the programming dialog with a reference into the application object, so
 * what the dialog changes lands in the application's own state; both time sources are the
 * system's.
 */
#include "app/AppVornMProgramHost.h"

#include "app/VardexApp.h"

MessageSink& CAppVornMProgramHost::Messages() {
    return m_app.m_messages;
}

ProgramContext& CAppVornMProgramHost::Context() {
    return m_app.context;
}

ConnectedTool& CAppVornMProgramHost::Tool() {
    return m_app.tool;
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
