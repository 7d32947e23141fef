// An output file whose verification line is looked for, read and checked.
#include "platform/VerificationCode.h"

#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFile::Write(data, size);
    verification::Validate(path);
    int64_t offset = 0;
    if (!verification::FindLine(path, offset))
        return 0;
    verification::Code stored{}, actual{};
    verification::ReadFileCode(path, offset, stored);
    verification::ComputeFileCode(path, offset, actual);
    return 0;
}
