// The head of a time data file that the points collection scans for the
// continuous-mode marks: read from the file and scanned in memory, both
// ways must agree.
#include "transfer/DataCollectionDlg.h"

#include "FuzzFile.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFile::Write(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool any = IsContinuousModeFile(path);
    const bool vornC = IsContinuousModeFile(path, true);
    // A VORN-C mark is a continuous-mode mark; and the scan of the file head
    // sees what the scan of the text sees as long as the text fits the head.
    if (vornC && !any)
        std::abort();
    if (size <= 2000 &&
        (any != HeaderMarksContinuousMode(text) || vornC != HeaderMarksContinuousMode(text, true)))
        std::abort();
    return 0;
}
