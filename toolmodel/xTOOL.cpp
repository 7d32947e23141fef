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
    for (int c = 0; c < m_channelCount && c < kMaxToolChannels; ++c)
        m_channels[c].SetDescriptor(g_channelDescriptors[type][c]);

    // The VORN-M has no row in the command table.
    m_commandCount = type < kCommandToolTypes ? g_toolCommandCount[type] : 0;
    for (int i = 0; i < m_commandCount && i < kMaxToolCommands; ++i) {
        m_commandNames[i] = g_toolCommands[type][i][COMMAND_NAME];
        m_commandHelp[i] = g_toolCommands[type][i][COMMAND_HELP];
    }
}

double xTOOL::GetChannelValue(uint8_t, const uint8_t*) {
    return 0.0;
}

bool xTOOL::IsEmptyRecord(const uint8_t* block) {
    // Erased memory reads 0xFE; one erased group of 8 marks the whole block.
    const int n = m_recordSize;
    if (n == 0)
        return true;
    for (int start = 0; start < n; start += 8) {
        const int end = std::min(start + 8, n);
        if (std::all_of(block + start, block + end, [](uint8_t b) { return b == 0xFE; }))
            return true;
    }
    return false;
}

uint8_t xTOOL::EncodeCommand(uint8_t, const std::string&, uint8_t*) {
    return 0;
}

std::string xTOOL::DecodeReply(const uint8_t*, uint8_t*) {
    return {};
}
