#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "toolmodel/ToolTables.h"
#include "toolmodel/ToolType.h"

// The texts that describe one channel of a module. The unit heading comes
// before the column heading here although the descriptor table has them the
// other way round; readers take each text from its named field.
class xCHANNEL {
public:
    xCHANNEL() = default;

    // Takes one descriptor row of the tool tables, columns in table order.
    void SetDescriptor(const ChannelDescriptor& columns);

    std::string m_longName;      // unique name, the key of channel selection
    std::string m_mnemonic;      // short curve mnemonic
    std::string m_unit;          // exactly "deg": a temperature channel
    std::string m_description;   // one line, ends with a line feed
    std::string m_unitHeader;    // exactly "press": the pressure channel
    std::string m_columnHeader;  // column title of output files
    std::string m_format;        // printf format of one value
    std::string m_codeText;      // sensor offset along the tool, millimetres as text
    std::string m_flagText;      // contains "1" when the selection list offers the channel
    std::string m_defaultFilter; // default half-width of the moving average, as text
};

// Longest command any module writes is 9 bytes (two frames); callers hand
// over a buffer of this size.
inline constexpr int kCommandFrameSize = 16;
// EncodeCommand's answer to an argument out of range or an unknown command.
inline constexpr uint8_t kBadCommand = 0xFF;
// DecodeReply's status for a reply that is none of the module's.
inline constexpr uint8_t kUnknownReply = 0xFF;
// A channel value that could not be decoded.
inline constexpr double kMissingValue = std::numeric_limits<double>::quiet_NaN();

// One module of a tool string. The tool-string container, the command
// composer and the download use every module through the four virtual
// operations only, so the name, address, sizes, channels and commands come
// from the tool tables once, in the constructor, and never change.
//
// Record blocks and replies come from the tool's memory and the link, so
// every decoder takes them as a sized view and reads nothing outside it: a
// block shorter than m_recordSize decodes to kMissingValue and counts as
// empty, a reply too short for its command, or addressed to another module,
// is refused with kUnknownReply. A longer view is fine; only its first
// m_recordSize bytes are the module's block.
//
// Command frames (and the replies DecodeReply reads) are laid out as: byte 0
// the number of bytes that follow, byte 1 the module's bus address, then the
// command code and its data; a command may write two frames back to back.
class xTOOL {
public:
    virtual ~xTOOL() = default;
    xTOOL(const xTOOL&) = delete;
    xTOOL& operator=(const xTOOL&) = delete;

    // Engineering value of one channel; block starts at the module's first
    // byte in the memory record.
    virtual double GetChannelValue(uint8_t channel, std::span<const uint8_t> block);
    // The block holds no measurement: some group of up to 8 bytes is all 0xFE.
    virtual bool IsEmptyRecord(std::span<const uint8_t> block);
    // Writes command number `command` with the operator's argument into frame
    // (kCommandFrameSize bytes); returns the bytes written, 0 when the module
    // has no command frames, kBadCommand for a bad argument or command.
    virtual uint8_t EncodeCommand(uint8_t command, const std::string& argument, uint8_t* frame);
    // Display text of a reply (or of a stored command frame) and, in status,
    // the index of the command it belongs to (kUnknownReply: none of the
    // module's). A module without commands answers an empty text and leaves
    // status as it was.
    virtual std::string DecodeReply(std::span<const uint8_t> reply, uint8_t* status);
    // Class name for run-time type checks ("xFENQ", "xVORN", ...).
    virtual const char* ClassName() const = 0;

    std::string m_name;
    uint8_t m_address = 0;
    uint8_t m_recordSize = 0;
    uint8_t m_channelCount = 0;
    uint8_t m_spare = 0;
    bool m_recordEmpty = false;
    // Raised by the decoding caller before the first channel of a record.
    bool m_newRecord = false;
    int32_t m_emptyRecordCount = 0;
    std::array<xCHANNEL, kMaxToolChannels> m_channels;
    uint8_t m_commandCount = 0;
    std::array<std::string, kMaxToolCommands> m_commandNames;
    std::array<std::string, kMaxToolCommands> m_commandHelp;

    // block holds the module's whole block.
    bool IsWholeBlock(std::span<const uint8_t> block) const { return block.size() >= m_recordSize; }

protected:
    xTOOL() = default;
    // Every derived constructor calls this with its own type.
    void InitToolType(ToolType type);
    // The frame at the start of reply, when it is `length` bytes long (its
    // length byte included), lies whole inside reply and is addressed to
    // this module.
    bool IsOwnFrame(std::span<const uint8_t> reply, size_t length) const {
        return length >= 2 && reply.size() >= length && reply[0] == length - 1 && reply[1] == m_address;
    }
};
