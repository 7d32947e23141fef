/*
 * Finds the tool channel behind a data file column by comparing the name with each descriptor's
 * header after removing its blanks. The search keeps overwriting its single result, so the highest
 * matching tool type wins.
 */
#include "transfer/ChannelColumnMatch.h"

#include "platform/Numbers.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xTOOL.h"

#include <algorithm>

namespace {

// The head's own type is the last one searched; the VORN-M never shares a
// string with the DALK head.
constexpr int kSearchedTypes = TOOL_DALK + 1;

} // namespace

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ')
            out.push_back(c);
    return out;
}

ChannelColumnMatch MatchChannelColumn(const CTOOLS& tools, std::string_view columnName,
                                      std::vector<int>* matchedTypes) {
    // The name itself is not stripped, so it must arrive without blanks.
    const std::string_view wanted = columnName == "WDENS" ? std::string_view("Press") : columnName;
    ChannelColumnMatch match;
    for (int type = 0; type < kSearchedTypes; ++type) {
        const xTOOL* tool = tools.m_toolByType[size_t(type)];
        if (!tool)
            continue;
        // Takes the smaller of the stated count and the real vector size, which keeps the index in
        // range.
        const int count = std::min<int>(tool->m_channelCount, int(tool->m_channels.size()));
        for (int c = 0; c < count; ++c) {
            const xCHANNEL& descriptor = tool->m_channels[size_t(c)];
            if (WithoutBlanks(descriptor.m_columnHeader) != wanted)
                continue;
            match.toolType = type;
            match.channel = c;
            size_t used = 0;
            // The code text is read as millimetres: "1250" gives 1.25 m, and text without a
            // leading number gives 0.
            const double millimetres = numbers::ParseDouble(descriptor.m_codeText, '.', &used);
            match.sensorOffset = used > 0 ? float(millimetres / 1000.0) : 0.0f;
            if (matchedTypes &&
                std::find(matchedTypes->begin(), matchedTypes->end(), type) == matchedTypes->end())
                matchedTypes->push_back(type);
            // Ends only this type's channel loop; later types are still searched.
            break;
        }
    }
    return match;
}
