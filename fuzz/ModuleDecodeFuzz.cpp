// Memory records and command replies as every module type decodes them: the
// first byte chooses the module, the rest is the record block or the reply.
#include "toolmodel/TOOLS.h"
#include "toolmodel/xTOOL.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CTOOLS tools;
    if (tools.m_fenq == nullptr)
        tools.CreateTools();
    if (size == 0)
        return 0;
    xTOOL* tool = tools.m_toolByType[data[0] % tools.m_toolByType.size()];
    if (tool == nullptr)
        return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    uint8_t status = 0;
    tool->DecodeReply(bytes, &status);
    tool->IsEmptyRecord(bytes);
    tool->m_newRecord = true;
    for (uint8_t c = 0; c < tool->m_channelCount && c < kMaxToolChannels; ++c)
        tool->GetChannelValue(c, bytes);
    return 0;
}
