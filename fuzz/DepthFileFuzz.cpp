// Depth-recorder files in every layout: the first byte picks the file type
// the operator chose (LAS, rec, txt, dtr), the rest is the file. A file that
// reads is written as the synchronised file and read back.
#include "datafiles/DepthFileReader.h"
#include "datafiles/DepthQueries.h"
#include "datafiles/SyncDepthLas.h"
#include "toolmodel/UnitTables.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t type = data[0] % 4;
    TextScanner text(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    DepthFileData file;
    DepthFileReader reader(text, file);
    if (reader.Read(type) != DepthLoadError::None)
        return 0;
    const DataFileRecord& r = file.record;
    if (r.rowCount <= 0 || r.Channels() < 1 || r.Channels() > DepthFileData::kMaxTracks ||
        r.matrix.size() != static_cast<size_t>(r.rowCount) * r.columnCount ||
        file.labels.size() != static_cast<size_t>(r.Channels()))
        std::abort();

    float out[4];
    float frac = 0;
    depthdata::FindPassIntervals(r, file.depthTrack, out);
    depthdata::FindRowForDepth(r, file.depthTrack, r.At(0, 1), r.rowCount / 2, 1, &frac);
    depthdata::MotionAtTime(r, file.depthTrack, 0.1f, r.lastTime);

    SyncDepthLasInput in;
    in.record = &r;
    in.labels = &file.labels;
    in.depthTrack = file.depthTrack;
    in.speedTrack = file.speedTrack;
    in.tensionTrack = file.tensionTrack;
    in.fileName = "fuzz_Synch.LAS";
    in.logStart = CTime(2021, 3, 15, 14, 30, 0);
    in.depthUnit = DisplayUnits::FromMask(data[0] & 0x80 ? UNITS_FEET : UNITS_METERS).depth;
    const std::string las = BuildSyncDepthLas(in);
    if (file.depthTrack < 0)
        return 0;
    TextScanner again(las);
    DepthFileData back;
    DepthFileReader backReader(again, back);
    // The synchronised file always reads back as a synchronised file with
    // every row.
    if (backReader.Read(DEPTH_FILE_LAS) != DepthLoadError::None || !back.synchronizedFile ||
        back.record.rowCount != r.rowCount)
        std::abort();
    return 0;
}
