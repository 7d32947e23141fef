// A converted time data file as the station extracts read it: the header
// copied, the rows of an interval cut out, in the LAS and the text layout.
// The first byte picks the time unit, the separator and the row prefix.
#include "FuzzFile.h"
#include "platform/MessageSink.h"
#include "toolmodel/UnitTables.h"
#include "transfer/StationFiles.h"

#include <filesystem>

namespace {

class QuietSink : public MessageSink {
public:
    int AddMessage(int, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietSink sink;
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const std::string& input = FuzzFile::Write(data + 1, size - 1);
    static const std::string output = (std::filesystem::path(input).parent_path() / "station.out").string();
    StationContext c;
    c.dataFilePath = input;
    c.messages = &sink;
    const DisplayUnits shown = DisplayUnits::FromMask((pick & 1)   ? UNITS_HOURS | UNITS_FEET
                                                      : (pick & 2) ? UNITS_MINUTES | UNITS_METERS
                                                                   : UNITS_SECONDS | UNITS_METERS);
    c.depthUnit = shown.depth;
    c.time = shown.time;
    c.localeName = (pick & 4) ? "esp" : "English";
    c.rowSkipBytes = (pick & 8) ? 10 : (pick & 16) ? 40 : 0;
    c.timeFactor = (pick & 32) ? 60.0f : 1.0f;
    const float start = float(pick >> 6) * 10.0f;
    if (pick & 128)
        WriteStationText(c, start, start + 100.0f, output);
    else
        WriteStationLas(c, start, start + 100.0f, output);
    return 0;
}
