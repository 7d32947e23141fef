/*
 * Simulates the serial box between a host program and a downhole tool, including its echo,
 * framing, radio modem and injected faults. Host bytes enter through FromHost, pass the modem and
 * the frame parser, and become commands for the Tool, whose answers are queued by Emit. Advance
 * adds what the modem and the tool send by themselves, TakeDue hands over bytes whose time has
 * come, and NextEvent tells when to look again. The caller passes in the time, so no clock is read
 * here.
 */
#include "Box.h"

#include <cstring>

namespace toolsim {

namespace {

constexpr uint8_t kVornStart = 0xAA;
constexpr uint8_t kVornEnd = 0xBB;
constexpr uint8_t kDalkStart = 0x0A;
constexpr uint8_t kDalkEnd = 0x0B;
constexpr uint8_t kAck = 0xAB;
constexpr uint8_t kWrongAck = 0x55;
constexpr uint8_t kPing[3] = {0xAB, 0xCD, 0xEF};

} // namespace

std::string SerialNumberOf(BoxKind kind) {
    switch (kind) {
    case BoxKind::DalkB:
        return "1031";
    case BoxKind::DalkC:
        return "1032";
    case BoxKind::VornM:
        return "1044";
    case BoxKind::VornMWireless:
        return "1045";
    }
    return "1031";
}

const char* NameOf(BoxKind kind) {
    switch (kind) {
    case BoxKind::DalkB:
        return "DALK-B";
    case BoxKind::DalkC:
        return "DALK-C";
    case BoxKind::VornM:
        return "VORN-M";
    case BoxKind::VornMWireless:
        return "wireless VORN-M";
    }
    return "DALK-B";
}

bool Echoes(BoxKind kind) {
    return kind != BoxKind::DalkB;
}

bool SpeaksVorn(BoxKind kind) {
    return kind == BoxKind::VornM || kind == BoxKind::VornMWireless;
}

// Replaces an earlier entry for the same framing and code, including one made by SetSilent. The
// lock lets a test change the script while another thread asks for answers.
void ScriptedTool::SetReply(Framing framing, uint8_t code, std::vector<uint8_t> reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[{framing, code}] = std::move(reply);
}

// nullopt means no answer at all. An empty reply is different: on VORN framing it still produces
// the acknowledge byte.
void ScriptedTool::SetSilent(Framing framing, uint8_t code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[{framing, code}] = std::nullopt;
}

std::optional<std::vector<uint8_t>> ScriptedTool::Answer(const Command& command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_replies.find({command.framing, command.code});
    if (it != m_replies.end())
        return it->second;
    // Without a script entry, code 7 is answered by one byte that depends on the framing; other
    // codes get an empty reply.
    if (command.code == 7)
        return std::vector<uint8_t>{uint8_t(command.framing == Framing::Dalk ? 0xBA : 0xAB)};
    return std::vector<uint8_t>{};
}

Box::Box(BoxKind kind, std::shared_ptr<Tool> tool, TimePoint start)
    : m_kind(kind), m_tool(std::move(tool)), m_start(start) {
    // Without a tool from the caller, the box makes a scripted one and keeps a second pointer to
    // it, so m_script is set only in this case.
    if (!m_tool) {
        m_script = std::make_shared<ScriptedTool>();
        m_tool = m_script;
    }
    if (kind == BoxKind::VornMWireless)
        m_modem = std::make_unique<XbeeModem>(start);
}

void Box::FromHost(const uint8_t* bytes, size_t count, TimePoint now) {
    if (!m_connected)
        return;
    for (size_t i = 0; i < count; ++i)
        OnByte(bytes[i], now);
}

void Box::Advance(TimePoint now) {
    if (!m_connected)
        return;
    if (m_modem) {
        std::vector<uint8_t> answer;
        m_modem->OnTime(now, &answer);
        Emit(now, std::move(answer));
    }
    // A tool may have several sends due by now, so the loop runs until its next one lies in the
    // future. SendDue must move NextSend forward, or the loop would not end.
    for (std::optional<TimePoint> at = m_tool->NextSend(); at && *at <= now; at = m_tool->NextSend()) {
        std::vector<uint8_t> bytes = m_tool->SendDue(now);
        TimePoint due = *at;
        if (m_modem) {
            // The radio sends what has gathered at the end of each packet time.
            const auto packets = (due - m_start + kRadioBurst - std::chrono::nanoseconds(1)) / kRadioBurst;
            // The division rounds up to whole bursts since m_start: a send exactly on a boundary
            // stays there, and one nanosecond later it moves to the next boundary.
            due = m_start + packets * kRadioBurst;
        }
        Emit(due, std::move(bytes));
    }
}

std::vector<uint8_t> Box::TakeDue(TimePoint now) {
    std::vector<uint8_t> due;
    // Stops at the first entry not yet due, even if one behind it has an earlier time, which keeps
    // the byte order.
    while (!m_out.empty() && m_out.front().due <= now) {
        due.insert(due.end(), m_out.front().bytes.begin(), m_out.front().bytes.end());
        m_out.pop_front();
    }
    return due;
}

std::optional<TimePoint> Box::NextEvent() {
    std::optional<TimePoint> next;
    auto consider = [&next](std::optional<TimePoint> t) {
        if (t && (!next || *t < *next))
            next = t;
    };
    if (!m_out.empty())
        consider(m_out.front().due);
    // Once unplugged, neither the modem nor the tool can cause an event.
    if (!m_connected)
        return next;
    if (m_modem)
        consider(m_modem->Deadline());
    consider(m_tool->NextSend());
    return next;
}

void Box::Disconnect() {
    m_connected = false;
    // Bytes queued but not yet taken are lost with the connection.
    m_out.clear();
}

void Box::Emit(TimePoint due, std::vector<uint8_t> bytes) {
    if (bytes.empty() || !m_connected)
        return;
    // Bytes leave in the order they were queued: a late echo holds back the
    // reply behind it, as it would on the wire.
    if (!m_out.empty() && m_out.back().due == due) {
        // Only the last entry may be extended; joining an earlier one would let bytes overtake
        // those between.
        m_out.back().bytes.insert(m_out.back().bytes.end(), bytes.begin(), bytes.end());
        return;
    }
    m_out.push_back({due, std::move(bytes)});
}

// Keeps a sliding window of the last three bytes seen outside a frame, so a ping is found even
// after noise.
void Box::CheckPing(uint8_t byte, TimePoint now) {
    m_lastIdle[0] = m_lastIdle[1];
    m_lastIdle[1] = m_lastIdle[2];
    m_lastIdle[2] = byte;
    if (std::memcmp(m_lastIdle, kPing, 3) != 0)
        return;
    // Clearing the window keeps bytes of this ping from counting toward the next one.
    std::memset(m_lastIdle, 0, 3);
    ++m_pings;
    // A box that echoes everything has answered already.
    if (!Echoes(m_kind))
        Emit(now, {kPing, kPing + 3});
}

void Box::OnByte(uint8_t byte, TimePoint now) {
    m_received.push_back(byte);
    if (m_modem) {
        // The modem in command mode keeps what it is sent from the tool.
        std::vector<uint8_t> answer;
        bool taken = m_modem->OnByte(byte, now, &answer);
        Emit(now, std::move(answer));
        if (taken)
            return;
    }
    // The echo is queued before the byte is parsed, so a reply triggered by this byte lands behind
    // its echo.
    if (Echoes(m_kind) && !m_faults.dropEcho)
        Emit(now + std::chrono::milliseconds(m_faults.echoDelayMs), {byte});
    OnFrameByte(byte, now);
}

// Both framings open with a start byte and a length (the command byte and
// the data) and close with an end byte; a VORN frame also carries the
// length's complement and a checksum.
void Box::OnFrameByte(uint8_t byte, TimePoint now) {
    const bool vorn = SpeaksVorn(m_kind);
    switch (m_parse) {
    case Parse::Idle:
        if (byte == (vorn ? kVornStart : kDalkStart)) {
            m_parse = Parse::Length;
        } else {
            // Pings and raw bytes are looked for only between frames, so the same values inside a
            // body are plain data.
            CheckPing(byte, now);
            m_tool->OnRawByte(byte, now);
        }
        return;
    case Parse::Length:
        // The length must count at least the command byte; refusing 0 here guarantees that
        // m_body[0] exists when the frame ends.
        if (byte == 0) {
            ++m_badFrames;
            m_parse = Parse::Idle;
            return;
        }
        m_length = byte;
        m_body.clear();
        m_parse = vorn ? Parse::LengthCheck : Parse::Body;
        return;
    case Parse::LengthCheck:
        // A length of 3, for example, must be followed by 0xFC.
        if (byte != uint8_t(0xFF - m_length)) {
            ++m_badFrames;
            // A start byte in this place may open a new frame, so parsing resumes at its length
            // instead of losing that frame.
            m_parse = byte == kVornStart ? Parse::Length : Parse::Idle;
            return;
        }
        m_parse = Parse::Body;
        return;
    case Parse::Body:
        m_body.push_back(byte);
        if (m_body.size() == m_length)
            m_parse = vorn ? Parse::Checksum : Parse::End;
        return;
    case Parse::Checksum: {
        uint8_t sum = byte;
        for (uint8_t b : m_body)
            sum = uint8_t(sum + b);
        // The body and checksum must add up to 1 modulo 256: a body of only 0x07 needs 0xFA, since
        // the sum is 0x101.
        if (sum != 1) {
            ++m_badFrames;
            m_parse = Parse::Idle;
            return;
        }
        m_parse = Parse::End;
        return;
    }
    case Parse::End:
        // Set before the end byte is checked, so the parser is ready for a new frame whether this
        // one is good or bad.
        m_parse = Parse::Idle;
        if (byte != (vorn ? kVornEnd : kDalkEnd)) {
            ++m_badFrames;
            return;
        }
        OnCommand({vorn ? Framing::Vorn : Framing::Dalk, m_body[0], {m_body.begin() + 1, m_body.end()}, now},
                  now);
        return;
    }
}

void Box::OnCommand(Command command, TimePoint now) {
    // Recorded ahead of the fault checks, so a command that gets no reply can still be inspected.
    m_commands.push_back(command);
    if (m_faults.unplugOnCommand) {
        m_unplugAsked = true; // the driver pulls it before anything more goes out
        return;
    }
    if (m_faults.silent)
        return;
    std::optional<std::vector<uint8_t>> answer = m_tool->Answer(command);
    if (!answer)
        return;
    std::vector<uint8_t> reply = std::move(*answer);
    // The cut stops at an empty reply, because an unsigned subtraction would otherwise wrap: 2
    // bytes shortened by 5 gives 0. Stray bytes and the acknowledge are added later and are not
    // shortened.
    if (m_faults.shortReplyBy > 0)
        reply.resize(
            reply.size() > size_t(m_faults.shortReplyBy) ? reply.size() - size_t(m_faults.shortReplyBy) : 0);
    std::vector<uint8_t> out = m_faults.strayBeforeReply;
    // VORN replies start with an acknowledge byte, except for code 7, whose answer goes out as the
    // tool gave it.
    if (command.framing == Framing::Vorn && command.code != 7)
        out.push_back(m_faults.wrongAck ? kWrongAck : kAck);
    out.insert(out.end(), reply.begin(), reply.end());
    // If nothing was gathered, as with an empty DALK reply and no stray bytes, Emit drops the
    // empty vector and the host hears nothing.
    Emit(now, std::move(out));
}

} // namespace toolsim
