// A job header file ("_HDR") as Load Header reads it. A file taken once must
// come back the same after it is saved and loaded again.
#include "FuzzFile.h"
#include "datafiles/JobHeader.h"

#include <algorithm>
#include <cstdlib>

namespace {

// What saving does to a value: no line breaks inside it.
std::string AsSaved(std::string value) {
    std::replace(value.begin(), value.end(), '\r', ' ');
    return value;
}

size_t Characters(const std::string& text) {
    return size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFile::Write(data, size);
    JobHeader header;
    header.m_client = "before";
    double gauge = 0;
    const auto result = header.LoadFile(path, "Meters", gauge);
    if (result != JobHeader::LoadResult::Loaded) {
        if (header.m_client != "before" || gauge != 0)
            std::abort(); // a refused file changed something
        return 0;
    }

    jobheader::Values saved = header.FileValues("Meters");
    for (std::string& value : saved)
        value = AsSaved(value);
    jobheader::Values again;
    jobheader::CodePage codePage = jobheader::CodePage::Utf8;
    std::string text;
    // Every value came from the file in its code page: it goes back in it.
    if (!jobheader::Format(saved, header.m_codePage, text))
        std::abort();
    if (!jobheader::Parse(text, again, &codePage)) {
        // Only a depth that took the unit beyond a field's length may fail.
        if (Characters(saved[6]) <= jobheader::kMaxFieldLength)
            std::abort();
        return 0;
    }
    // The file comes back in the code page it was read in.
    if (codePage != header.m_codePage)
        std::abort();
    JobHeader reloaded;
    double unused = 0;
    reloaded.TakeFileValues(again, "Meters", unused, codePage);
    if (reloaded.FileValues("Meters") != saved)
        std::abort();
    return 0;
}
