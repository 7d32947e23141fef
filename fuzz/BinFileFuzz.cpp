// A downloaded binary file as the conversion and the survey read it: the
// header, the job directories, the VORN-M item stream and every record.
#include "datafiles/BinFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    DecodeDalkDirectory(bytes);
    std::vector<VornMJobEntry> jobs;
    DecodeVornMDirectory(bytes, int(size / 8), jobs);

    BinFileReader reader;
    if (!reader.Open(bytes).Ok())
        return 0;
    std::vector<double> gyro;
    reader.ReadGyroBlock(gyro);
    VornMLayout layout;
    reader.ReadVornMLayout(layout);
    if (!reader.BeginRecords().Ok())
        return 0;
    std::vector<uint8_t> record;
    uint64_t count = 0;
    while (reader.NextRecord(record)) {
        if (record.size() != reader.RecordSize())
            std::abort();
        ++count;
    }
    if (count != reader.RecordCount())
        std::abort();
    return 0;
}
