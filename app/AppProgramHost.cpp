#include "app/AppProgramHost.h"

#include "app/VardexApp.h"
#include "platform/Clock.h"

#include <algorithm>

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

std::array<uint8_t, ProgramHost::kAddressMapBytes> CAppProgramHost::BoxAddressMap() {
    std::array<uint8_t, kAddressMapBytes> map{};
    std::copy(std::begin(m_app.link.m_boxAddressMap), std::end(m_app.link.m_boxAddressMap), map.begin());
    return map;
}

int CAppProgramHost::ToolFirmware() {
    return m_app.link.m_toolFirmware;
}

std::span<uint8_t> CAppProgramHost::JobDirectory() {
    return m_app.link.m_jobDirectory;
}

int CAppProgramHost::TransferBlockSize() {
    // The tool connection sets the directory's size as the block the head's
    // erase empties.
    return m_app.link.m_jobDirectorySize;
}

void CAppProgramHost::SetInitialDelay(uint16_t seconds) {
    m_app.link.m_initialDelay = seconds;
}

void CAppProgramHost::SetSubsampleCode(uint8_t code) {
    m_app.link.m_subsampleCode = code;
}

void CAppProgramHost::SetTotalSamplingTime(uint16_t seconds) {
    m_app.link.m_totalSamplingTime = seconds;
}

CTime CAppProgramHost::Now() {
    return CTime::GetCurrentTime();
}
