#pragma once

#include "link/ConnectionProgress.h"
#include "link/DalkHeadRead.h"
#include "link/VornMInfoRead.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

class Clock;
class LinkSenders;
class MessageSink;
class Port;
class Serial;

// What Tool Connection settled and read. The box part is known before the
// first tool command; the tool part comes from the reader of the box's road.
struct ToolConnectionResult {
    enum class Road { None, Dalk, VornM };

    int boxType = 0;       // BoxType of the opened box, 0 when none opened
    int interfaceMode = 0; // 1 DALK-B, 2 DALK-C, 3 VORN-M (wireless included)
    // The DALK boxes' register map and job transfer sizes; a VORN-M box
    // leaves them to the tool read.
    bool dalkBox = false;
    std::array<uint8_t, DalkHeadRead::kAddressMapBytes> addressMap{};
    int jobDirectorySize = 0;
    int jobSlotBytes = 0;
    bool boxSettled = false; // the fields above hold the box's values
    Road road = Road::None;
    DalkHeadInfo dalk;
    VornMInfo vornM;
    // The reader went through: the report can be shown.
    bool complete = false;
};

// Tool Connection: finds the interface box, tells its kind, checks its
// driver, brings the link to the tool speed (through the radio modem on the
// wireless box) and hands over to the reader of the box's road. Every
// failure is posted and ends the connection; nothing is retried, and the
// link stays as it was left.
class ToolConnection {
public:
    // The box-level port operations: the real ones are Serial's (BoxOf).
    struct Box {
        std::function<bool()> isOpen;
        std::function<void()> close;
        std::function<int()> enumerate;               // boxes found
        std::function<bool(uint32_t baud)> openFirst; // box 0 at that speed
        std::function<int()> boxType;                 // BoxType of the open box
    };

    struct Setup {
        // Head-register address maps of the DALK-B and the DALK-C box.
        std::array<uint8_t, DalkHeadRead::kAddressMapBytes> dalkBMap{};
        std::array<uint8_t, DalkHeadRead::kAddressMapBytes> dalkCMap{};
        // The USB driver service bound to a box kind (BoxType value).
        std::function<std::string(int boxType)> driverService;
        // This program's version, held against what a VORN-M asks for.
        std::array<uint8_t, 3> programVersion{};
        // Told once the box's kind, address map and transfer sizes are
        // settled, before any tool command (the senders read the mode).
        std::function<void(const ToolConnectionResult&)> boxSettled;
        DalkHeadRead::Hooks toolString;
    };

    static constexpr uint32_t kBoxSpeed = 19200;
    static constexpr uint32_t kToolSpeed = 250000;
    static constexpr uint32_t kRadioSpeed = 256000;

    ToolConnection(Box box, Port& port, LinkSenders& senders, Clock& clock, MessageSink& messages,
                   ConnectionProgress progress, Setup setup);

    // Runs the whole connection; true when the tool was read through.
    bool Run(ToolConnectionResult* result);

    // The box operations of the program's port object.
    static Box BoxOf(Serial& link);

private:
    bool Fail(int code, unsigned stringId);
    bool DriverAccepted(int boxType);
    bool ReopenAtToolSpeed(uint32_t baud);
    void Settle(int interfaceMode, const std::array<uint8_t, DalkHeadRead::kAddressMapBytes>* map,
                int directorySize, int slotBytes);
    bool ConnectDalkB();
    bool ConnectDalkC();
    bool ConnectVornM();
    bool ConnectWireless();
    bool ReadDalk();
    bool ReadVornM();
    void Wait(int ms);

    Box m_box;
    Port& m_port;
    LinkSenders& m_senders;
    Clock& m_clock;
    MessageSink& m_messages;
    ConnectionProgress m_progress;
    Setup m_setup;
    ToolConnectionResult* m_result = nullptr;
};

// The tool reads over a tool whose every answer byte comes, in order, from
// replies: nothing is waited for in real time, whatever the bytes say. They
// give the decoding of what a head or a VORN-M answers one entry point for
// fuzzing. The DALK head read is that of a DALK-B (interfaceMode 1) or DALK-C
// (2) box with its register address map; a DALK-C box echoes every byte.
bool ReadDalkHeadFromReplies(std::span<const uint8_t> replies, int interfaceMode,
                             const std::array<uint8_t, DalkHeadRead::kAddressMapBytes>& addressMap,
                             const DalkHeadRead::Hooks& hooks, MessageSink& messages, DalkHeadInfo* info);
bool ReadVornMFromReplies(std::span<const uint8_t> replies, const std::array<uint8_t, 3>& programVersion,
                          MessageSink& messages, VornMInfo* info);
