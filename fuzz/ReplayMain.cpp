// Runs a fuzz target's entry point once on every file of its corpus, for
// builds without libFuzzer (the sanitizer test build). Each corpus is thus
// replayed under ASan and UBSan with the same code the tests use, without a
// second build of the program. Fuzzing proper needs the clang build.
//
//   fuzz_replay <target> <corpus folder or file>...

#include "FuzzReplayTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    const FuzzReplayEntry* target = nullptr;
    for (const FuzzReplayEntry* e = g_fuzzReplayEntries; argc > 1 && e->name != nullptr; ++e)
        if (std::strcmp(e->name, argv[1]) == 0)
            target = e;
    if (target == nullptr) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <corpus>...; %s is no fuzz target\n",
                     argc > 1 ? argv[1] : "(none)");
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
            if (ec) {
                std::fprintf(stderr, "cannot list %s: %s\n", argv[i], ec.message().c_str());
                return 1;
            }
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "no corpus at %s\n", argv[i]);
            return 1;
        }
    }
    // A corpus that replays nothing proves nothing.
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    std::vector<uint8_t> data;
    for (const auto& path : inputs) {
        if (!ReadWhole(path, data)) {
            std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
            return 1;
        }
        // A crash or sanitizer report names the input it came from.
        std::fprintf(stderr, "replaying %s\n", path.string().c_str());
        target->run(data.data(), data.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
