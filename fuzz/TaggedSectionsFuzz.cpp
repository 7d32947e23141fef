// A tagged-section file such as UserSession.txt: a section read, a value
// looked up, and a section rewritten in place and read back.
#include "platform/TaggedSections.h"

#include "FuzzFile.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFile::Write(data, size);
    std::vector<std::string> entries;
    if (tagged::ReadSection(path, "&STARTTS", "&ENDTS", entries) == tagged::SectionRead) {
        std::string value;
        tagged::FindValueAfterKey("COM", entries, value);
        tagged::FindValueAfterKey(entries.empty() ? std::string() : entries.front(), entries, value);
    }
    // Whatever surrounds it, a section written must read back as written.
    const std::vector<std::string> written = {"COM", "3", "LastFile=C:\\data\\run.txt"};
    if (tagged::WriteSection(path, "&STARTSESSION", "&ENDSESSION", written) != 0)
        return 0;
    std::vector<std::string> read;
    if (tagged::ReadSection(path, "&STARTSESSION", "&ENDSESSION", read) != tagged::SectionRead ||
        read != written)
        std::abort();
    return 0;
}
