#pragma once

#include "OnlineTestHost.h"
#include "ToolSim.h"

#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "platform/Clock.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

// An online session's host on a real serial port: the tool simulator's box
// on a pseudo-terminal, opened as the program opens a box, in real time.
class PtyHost : public StoringOnlineHost {
public:
    explicit PtyHost(toolsim::BoxKind kind = toolsim::BoxKind::VornM)
        : tool(std::make_shared<toolsim::VornMTool>()), sim(kind, tool) {
        setenv("VARDEX_BOXES", sim.BoxesEntry().c_str(), 1);
        port.EnumerateDevices();
        opened = port.OpenByIndex(19200, 0);
        unsetenv("VARDEX_BOXES");
        port.ApplyTimeouts();
    }
    Port& LinkPort() override { return port; }
    Clock& GetClock() override { return Clock::System(); }
    LinkSenders& Senders() override { return senders; }

    std::shared_ptr<toolsim::VornMTool> tool;
    toolsim::ToolSim sim;
    Serial port;
    bool opened = false;
    LinkSenders senders{port, Clock::System()};
};

// Runs the event loop until done holds (true) or the limit passes (false).
inline bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
