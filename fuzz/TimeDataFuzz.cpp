// A converted time data file read by the time view's loader, in the text
// layout or the LAS layout (the first byte chooses it and whether invalid
// points are accepted), then searched and summed by the queries.
#include "datafiles/DataFileQueries.h"
#include "datafiles/PlotState.h"
#include "datafiles/TimeDataLoader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool text = (data[0] & 1) != 0;
    const bool accept = (data[0] & 2) != 0;
    TimeDataLoader loader(text);
    loader.OpenBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    PlotState axis;
    if (!loader.LoadAll(axis, [accept] { return accept; }))
        return 0;

    const DataFileRecord& record = loader.Record();
    if (record.rowCount < 1 || record.columnCount < 2 ||
        record.columnCount > DataFileRecord::kMaxChannels + 1 ||
        record.matrix.size() != size_t(record.rowCount) * size_t(record.columnCount) ||
        axis.channelLabels.size() != size_t(record.columnCount - 1) || record.rowOffsets.empty() ||
        record.rowOffsets.size() > size_t(TimeDataLoader::kRowOffsetSlots)) {
        std::fprintf(stderr, "loaded record out of shape\n");
        std::abort();
    }
    for (int64_t offset : record.rowOffsets) {
        if (offset < 0 || offset > loader.Scanner().Size()) {
            std::fprintf(stderr, "row offset outside the text\n");
            std::abort();
        }
    }
    // Every row the search gives is one that has a next row.
    const float probes[] = {
        record.firstTime,     record.lastTime,      (record.firstTime + record.lastTime) / 2,
        record.lastTime + 1,  record.firstTime - 1, loader.TimeSpan().start,
        loader.TimeSpan().end};
    for (float time : probes) {
        float frac = 0;
        const int row = FindRowForTime(record, time, &frac);
        if (row < -1 || row > record.rowCount - 2) {
            std::fprintf(stderr, "row search outside the record\n");
            std::abort();
        }
        ValueAtTime(record, time, record.columnCount - 1);
        float low = 0, high = 0;
        ColumnRangeInWindow(record, time, record.lastTime, 1, &low, &high);
    }
    ColumnStdDevAround(record, record.rowCount / 2, 3, 0);
    InterpolateAngle(record, 0.5f, 0, record.columnCount - 1);
    return 0;
}
