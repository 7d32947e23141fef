#pragma once

#include <array>
#include <cstdint>

#include "toolmodel/ToolType.h"

// What the program knows of each module type before it talks to one: name,
// bus address, record size, channels and commands; and the DALK head's
// low-level commands and register maps. Every table is indexed by ToolType
// (or by its own row number) and never changes at run time.

// Per-type tables, indexed by ToolType.
extern const std::array<const char*, kToolTypeCount> g_toolTypeNames;
extern const std::array<uint8_t, kToolTypeCount> g_toolAddresses;   // address on the tool bus
extern const std::array<uint8_t, kToolTypeCount> g_toolRecordSizes; // bytes of the block in one memory record
extern const std::array<uint8_t, kToolTypeCount> g_toolChannelCount; // channel rows in use
extern const std::array<uint8_t, kToolTypeCount> g_toolCommandCount; // command rows in use

// Channel descriptors: g_channelDescriptors[type][channel][column]. Rows at or
// beyond a type's channel count hold empty texts.
inline constexpr int kMaxToolChannels = 30;
inline constexpr int kChannelColumns = 10;
enum ChannelColumn : int {
    CHANNEL_LONG_NAME = 0,      // unique over all types; the key of selection and filters
    CHANNEL_MNEMONIC = 1,       // LAS curve mnemonic
    CHANNEL_UNIT = 2,           // LAS curve unit; "deg" and "press" stand for the selected unit
    CHANNEL_DESCRIPTION = 3,    // LAS curve description, ends with a line feed
    CHANNEL_COLUMN_HEADING = 4, // column title of the text outputs
    CHANNEL_UNIT_HEADING = 5,   // units line of the text outputs; "deg" and "press" as above
    CHANNEL_FORMAT = 6,         // printf format of one value
    CHANNEL_SENSOR_OFFSET = 7,  // sensor position along the tool, millimetres as text
    CHANNEL_LISTING_FLAG = 8,   // "1" when the channel selection offers the channel
    CHANNEL_DEFAULT_FILTER = 9, // half-width of the default sliding-window filter, as text
};
using ChannelDescriptor = std::array<const char*, kChannelColumns>;
using ToolChannelDescriptors = std::array<ChannelDescriptor, kMaxToolChannels>;
extern const std::array<ToolChannelDescriptors, kToolTypeCount> g_channelDescriptors;

// Tool commands: g_toolCommands[type][command][column] for types 0 to 6 (the
// VORN-M takes none). A command's row is the index the tool object encodes.
inline constexpr int kCommandToolTypes = 7;
inline constexpr int kMaxToolCommands = 10;
enum ToolCommandColumn : int {
    COMMAND_NAME = 0,
    COMMAND_HELP = 1, // help on the argument
};
using ToolCommand = std::array<const char*, 2>;
using ToolCommands = std::array<ToolCommand, kMaxToolCommands>;
extern const std::array<ToolCommands, kCommandToolTypes> g_toolCommands;

// Low-level commands of the DALK head console: the command as listed, its help
// and the head variants that accept it ("BC" both, "C" the DALK-C only). Rows
// 16 to 19 are empty and never listed.
inline constexpr int kDalkCommandRows = 20;
inline constexpr int kDalkCommandCount = 16;
enum DalkCommandColumn : int {
    DALK_COMMAND_TEXT = 0,
    DALK_COMMAND_HELP = 1,
    DALK_COMMAND_HEADS = 2,
};
using DalkCommand = std::array<const char*, 3>;
extern const std::array<DalkCommand, kDalkCommandRows> g_dalkCommands;

// Head EEPROM cell addresses by interface box: row 0 the DALK-B box, row 1 the
// DALK-C box. The first 13 bytes of a row are used.
inline constexpr int kBoxAddressMapRows = 2;
inline constexpr int kBoxAddressMapSize = 16;
inline constexpr int kBoxAddressMapUsed = 13;
using BoxAddressMap = std::array<uint8_t, kBoxAddressMapSize>;
extern const std::array<BoxAddressMap, kBoxAddressMapRows> g_boxAddressMaps;
