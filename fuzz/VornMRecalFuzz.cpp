// The VORN-M calibration item rewritten into a downloaded file, in place or
// by rebuilding the file, with a write of the rebuild failing when the input
// says so. Whatever the file holds, a failure leaves it byte-identical and no
// temporary file stays behind.
#include "FuzzFile.h"
#include "platform/OutputFile.h"
#include "transfer/BinRecalibration.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // Byte 0: the table length; byte 1: the rebuild write that fails (0: none).
    const size_t values = data[0];
    const int failingWrite = data[1];
    const std::vector<uint8_t> file(data + 2, data + size);
    const std::string& path = FuzzFile::Write(file.data(), file.size());

    std::vector<double> table(values);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = double(i) * 0.25 - 3.0;
    int writes = 0;
    recal::RebuildFileOps ops = recal::RebuildFileOps::Default();
    const auto write = ops.write;
    ops.write = [&](OutputFile& out, const uint8_t* bytes, size_t n) {
        return ++writes != failingWrite && write(out, bytes, n);
    };
    const recal::VornMTableResult result = recal::WriteVornMTable(path, table, ops);

    // Nothing but the file stays in its folder.
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(std::filesystem::path(path).parent_path(), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (it->path().filename().string().rfind(".vardex-", 0) == 0)
            std::abort();
    const std::vector<uint8_t> after = ReadAll(path);
    switch (result) {
    case recal::VornMTableResult::Failed:
        if (after != file)
            std::abort();
        break;
    case recal::VornMTableResult::InPlace:
        if (after.size() != file.size())
            std::abort();
        break;
    case recal::VornMTableResult::Rebuilt:
        if (after.size() < 320 || after[28] != 0xC1)
            std::abort();
        break;
    }
    return 0;
}
