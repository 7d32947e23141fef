// A binary script file (.zsc) as the script runner checks it before it runs
// a single record.
#include "link/ScriptRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zsc::ParseScript(data, size, zsc::VersionNumber(3, 0, 2));
    return 0;
}
