// The application's framed senders: every exchange with the interface box
// goes through them and the one port object, link.m_link.

#include "app/VardexApp.h"

// Each callback captures this and reads its state when called, so a later change of interface mode
// or connection is seen without building a new context. The application object must therefore
// outlive every copy of the context.
LinkSenders::Context CVardexApp::LinkContext() {
    LinkSenders::Context context;
    context.interfaceMode = [this] { return static_cast<int>(tool.m_interfaceMode); };
    context.vornMConnected = [this] { return tool.m_vornMConnected != 0; };
    // The sender supplies just a code and a string id; the id is cast to unsigned for PostError,
    // and the extra text stays empty.
    context.postError = [this](int code, int stringId) {
        m_messages.PostError(code, static_cast<unsigned>(stringId), "", "Message");
    };
    return context;
}

int CVardexApp::SendVornCommand(uint8_t command, int len, const uint8_t* data, uint8_t replyCount,
                                uint8_t* reply) {
    return m_senders.SendVornCommand(command, len, data, replyCount, reply);
}

uint8_t CVardexApp::SendDalkCommand(uint8_t command, int len, const uint8_t* data, uint8_t replyCount,
                                    uint8_t* reply) {
    return m_senders.SendDalkCommand(command, len, data, replyCount, reply);
}

bool CVardexApp::PingInterface() {
    return m_senders.PingInterface();
}

bool CVardexApp::ReadAck() {
    return m_senders.ReadAck();
}

bool CVardexApp::ReadToolMemory(uint16_t address, uint8_t count, uint8_t* buffer) {
    return m_senders.ReadToolMemory(address, count, buffer);
}
