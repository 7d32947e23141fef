// The VORN-M download's page replies and the item stream of the file it
// writes.
#include "transfer/DownloadLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    std::vector<size_t> badPages;
    download::CheckPageReply(bytes, 1 + data[0] % 64, badPages);
    VornMLayout layout;
    download::DecodeVornMStream(std::span<const uint8_t>(data, size), layout);
    return 0;
}
