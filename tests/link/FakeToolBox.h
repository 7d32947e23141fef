#pragma once

#include "FakePort.h"
#include "ToolSim.h"

#include <cstdint>
#include <functional>
#include <vector>

// An interface box on the fake port in virtual time, with a simulated tool
// behind it: it echoes what it is sent when its kind does, takes the frames
// out of the bytes and hands each command to the tool, sending back the
// acknowledgement (VORN commands but 7) and the tool's reply at once.
class FakeToolBox {
public:
    FakeToolBox(FakePort& port, toolsim::Tool& tool, bool vorn, bool echoes)
        : m_port(port), m_tool(tool), m_vorn(vorn), m_echoes(echoes) {
        port.onWrite = [this](const std::vector<uint8_t>& piece) { OnWrite(piece); };
    }

    // Commands that get no answer at all (the tool missed them).
    std::function<bool(const toolsim::Command&)> drop;
    std::vector<toolsim::Command> commands;

private:
    void OnWrite(const std::vector<uint8_t>& piece) {
        if (m_echoes)
            m_port.Arrive(piece);
        m_pending.insert(m_pending.end(), piece.begin(), piece.end());
        while (TakeFrame()) {
        }
    }

    // One frame off the front of what has come; bytes before a frame start,
    // and broken frames, are dropped.
    bool TakeFrame() {
        const uint8_t start = m_vorn ? 0xAA : 0x0A;
        while (!m_pending.empty() && m_pending[0] != start)
            m_pending.erase(m_pending.begin());
        if (m_pending.size() < 3)
            return false;
        const size_t length = m_pending[1];
        if (length == 0 || (m_vorn && m_pending[2] != uint8_t(0xFF - length))) {
            m_pending.erase(m_pending.begin());
            return true;
        }
        const size_t head = m_vorn ? 3 : 2;
        const size_t total = head + length + (m_vorn ? 2 : 1);
        if (m_pending.size() < total)
            return false;
        toolsim::Command command{m_vorn ? toolsim::Framing::Vorn : toolsim::Framing::Dalk, m_pending[head],
                                 std::vector<uint8_t>(m_pending.begin() + long(head) + 1,
                                                      m_pending.begin() + long(head + length))};
        m_pending.erase(m_pending.begin(), m_pending.begin() + long(total));
        commands.push_back(command);
        if (drop && drop(command))
            return true;
        std::optional<std::vector<uint8_t>> reply = m_tool.Answer(command);
        if (!reply)
            return true;
        std::vector<uint8_t> out;
        if (m_vorn && command.code != 7)
            out.push_back(0xAB);
        out.insert(out.end(), reply->begin(), reply->end());
        m_port.Arrive(out);
        return true;
    }

    FakePort& m_port;
    toolsim::Tool& m_tool;
    bool m_vorn;
    bool m_echoes;
    std::vector<uint8_t> m_pending;
};
