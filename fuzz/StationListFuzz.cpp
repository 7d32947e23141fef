// The station loader's reader over a station list, the station block of a
// report or LAS file, or a depth list. The first byte picks the file kind
// and the tool whose list is expected.
#include "survey/StationListFile.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const StationFileKind kind = (pick & 3) == 0   ? StationFileKind::StationList
                                 : (pick & 3) == 1 ? StationFileKind::ReportOrLas
                                 : (pick & 3) == 2 ? StationFileKind::Unknown
                                                   : StationFileKind::StationList;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const StationFileContent c = ReadStationFile(text, kind, (pick & 4) != 0, 2000);
    // What the loader relies on before it sizes the table.
    if (c.count < 0 || c.count > 2000 || c.count % 2 != 0 || c.entries.size() > size_t(c.count) ||
        c.depths.size() > 2000)
        __builtin_trap();
    return 0;
}
