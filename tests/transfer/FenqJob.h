#pragma once

#include "platform/Bytes.h"
#include "tests/datafiles/BinFileGenerator.h"

#include <cstddef>
#include <cstdint>

namespace fenqjob {

// A FENQ below a DALK head: 9-byte records, the gamma-ray count of record i
// 100 + 10 i (gain 1, offset 0).
inline bingen::Bytes FenqDalkFile(size_t records, uint8_t subsample, uint16_t delay) {
    bingen::DalkJob job;
    job.header = bingen::DalkHeader({{0xD2, 5}, {0xFF, 4}});
    job.header.dalk.subsample = subsample;
    job.header.dalk.jobInitialDelay = delay;
    job.header.dalk.fenqGainTimes1000 = 1000;
    for (size_t i = 0; i < records; ++i) {
        bingen::Bytes r(9, 0);
        bytes::PutU16BE(r.data(), uint16_t(100 + 10 * i));
        r[2] = 200;
        r[4] = 20;
        r[5] = 0x5A;
        r[6] = 1;
        r[7] = 2;
        r[8] = 3;
        job.records.push_back(r);
    }
    return bingen::Generate(job);
}

} // namespace fenqjob
