/*
 * Builds the data bytes of the download commands and checks the page replies. A reply is first
 * measured as a whole, then cut into pages whose sums are compared one by one, so a damaged page
 * can be told from a reply of the wrong size.
 */
#include "transfer/DownloadLink.h"

#include "platform/Bytes.h"

#include <algorithm>

namespace download {

std::array<uint8_t, 2> DalkSelectData(uint16_t block) {
    std::array<uint8_t, 2> data{};
    bytes::PutU16LE(data.data(), block);
    return data;
}

std::array<uint8_t, 5> SendPagesData(uint32_t firstPage, uint8_t count) {
    std::array<uint8_t, 5> data{};
    // Byte 0 stays zero: page 0x012345 goes out as 00 45 23 01, then the count.
    bytes::PutU24LE(data.data() + 1, firstPage);
    data[4] = count;
    return data;
}

std::array<uint8_t, 4> ResendPageData(uint32_t page) {
    std::array<uint8_t, 4> data{};
    bytes::PutU24LE(data.data() + 1, page);
    return data;
}

uint16_t PageSum(std::span<const uint8_t> data) {
    uint32_t sum = 0;
    for (uint8_t b : data)
        sum += b;
    return uint16_t(sum);
}

bool PageIntact(std::span<const uint8_t, kPageOnWire> page) {
    return PageSum(page.first(kPageSize)) == bytes::U16LE(page.data() + kPageSize);
}

std::array<uint8_t, kPageOnWire> PageOnWire(std::span<const uint8_t, kPageSize> data) {
    std::array<uint8_t, kPageOnWire> page{};
    std::copy(data.begin(), data.end(), page.begin());
    bytes::PutU16LE(page.data() + kPageSize, PageSum(data));
    return page;
}

bool CheckPageReply(std::span<const uint8_t> reply, size_t pages, std::vector<size_t>& badPages) {
    badPages.clear();
    // The remainder counts too: 517 bytes hold two pages of 258 but are refused for the one byte
    // over.
    if (pages == 0 || reply.size() / kPageOnWire != pages || reply.size() % kPageOnWire != 0)
        return false;
    for (size_t i = 0; i < pages; ++i)
        if (!PageIntact(reply.subspan(i * kPageOnWire).first<kPageOnWire>()))
            badPages.push_back(i);
    // True speaks only for the size; the caller must still look at badPages, which holds positions
    // within this reply.
    return true;
}

BinFileResult DecodeVornMStream(std::span<const uint8_t> file, VornMLayout& layout) {
    BinFileReader reader;
    BinFileResult r = reader.Open(file);
    if (!r.Ok())
        return r;
    return reader.ReadVornMLayout(layout);
}

} // namespace download
