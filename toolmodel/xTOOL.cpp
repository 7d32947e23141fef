/*
 * Fills a module's name, sizes, channels and commands from the tool tables and supplies the
 * fallback answers for a module that decodes nothing or has no commands. A derived constructor has
 * to run InitToolType first, because block checks compare against the m_recordSize it sets and
 * reply checks against its m_address. Derived classes then override the operations they need.
 */
#include "toolmodel/xTOOL.h"

#include <algorithm>

void xCHANNEL::SetDescriptor(const ChannelDescriptor& columns) {
    m_longName = columns[CHANNEL_LONG_NAME];
    m_mnemonic = columns[CHANNEL_MNEMONIC];
    m_unit = columns[CHANNEL_UNIT];
    m_description = columns[CHANNEL_DESCRIPTION];
    m_columnHeader = columns[CHANNEL_COLUMN_HEADING];
    m_unitHeader = columns[CHANNEL_UNIT_HEADING];
    m_format = columns[CHANNEL_FORMAT];
    m_codeText = columns[CHANNEL_SENSOR_OFFSET];
    m_flagText = columns[CHANNEL_LISTING_FLAG];
    m_defaultFilter = columns[CHANNEL_DEFAULT_FILTER];
}

void xTOOL::InitToolType(ToolType type) {
    m_name = g_toolTypeNames[type];
    m_address = g_toolAddresses[type];
    m_recordSize = g_toolRecordSizes[type];
    m_channelCount = g_toolChannelCount[type];
    m_spare = 0;
    m_recordEmpty = false;
    // The second bound keeps a table count larger than the array from writing past m_channels.
    for (int c = 0; c < m_channelCount && c < kMaxToolChannels; ++c)
        m_channels[c].SetDescriptor(g_channelDescriptors[type][c]);

    // The VORN-M has no row in the command table.
    m_commandCount = type < kCommandToolTypes ? g_toolCommandCount[type] : 0;
    for (int i = 0; i < m_commandCount && i < kMaxToolCommands; ++i) {
        m_commandNames[i] = g_toolCommands[type][i][COMMAND_NAME];
        m_commandHelp[i] = g_toolCommands[type][i][COMMAND_HELP];
    }
}

double xTOOL::GetChannelValue(uint8_t, std::span<const uint8_t> block) {
    return IsWholeBlock(block) ? 0.0 : kMissingValue;
}

bool xTOOL::IsEmptyRecord(std::span<const uint8_t> block) {
    // A block cut short holds no measurement either.
    if (!IsWholeBlock(block))
        return true;
    // Erased memory reads 0xFE; one erased group of 8 marks the whole block.
    const size_t n = m_recordSize;
    if (n == 0)
        return true;
    // A record size of 20 gives the groups 0-7, 8-15 and 16-19; the min keeps the last one inside
    // the block. Bytes past m_recordSize are not looked at.
    for (size_t start = 0; start < n; start += 8) {
        const std::span<const uint8_t> group = block.subspan(start, std::min<size_t>(8, n - start));
        if (std::all_of(group.begin(), group.end(), [](uint8_t b) { return b == 0xFE; }))
            return true;
    }
    return false;
}

uint8_t xTOOL::EncodeCommand(uint8_t, const std::string&, uint8_t*) {
    return 0;
}

std::string xTOOL::DecodeReply(std::span<const uint8_t>, uint8_t*) {
    return {};
}
