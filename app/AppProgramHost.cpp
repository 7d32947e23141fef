/*
 * Hands the tool programming dialog references to the application's live link, tools and context,
 * so its changes take effect there at once, and takes the time and link clock from the system.
 */
#include "app/AppProgramHost.h"

#include "app/VardexApp.h"
#include "platform/Clock.h"

MessageSink& CAppProgramHost::Messages() {
    return m_app.m_messages;
}

ProgramContext& CAppProgramHost::Context() {
    return m_app.context;
}

CTOOLS& CAppProgramHost::Tools() {
    return m_app.m_tools;
}

LinkSenders& CAppProgramHost::Senders() {
    return m_app.Senders();
}

Port& CAppProgramHost::LinkPort() {
    return m_app.link.m_link;
}

Clock& CAppProgramHost::LinkClock() {
    return Clock::System();
}

ConnectedTool& CAppProgramHost::Tool() {
    return m_app.tool;
}

CTime CAppProgramHost::Now() {
    return CTime::GetCurrentTime();
}
