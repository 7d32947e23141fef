#pragma once

#include "tests/platform/TempDir.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/BinFile.h"

// Builds .BIN files for tests: a header with the given fields, then the
// table region and records of the DALK road, or the item stream and samples
// of the VORN-M road laid out in whole memory pages.
namespace bingen {

using Bytes = std::vector<uint8_t>;

// A record of `size` bytes whose contents tell it apart from its neighbours.
inline Bytes Record(size_t size, uint32_t seed) {
    Bytes record(size);
    for (size_t i = 0; i < size; ++i)
        record[i] = uint8_t(seed * 31u + i * 7u + 1u);
    return record;
}

inline std::vector<Bytes> Records(size_t count, size_t size, uint32_t firstSeed = 0) {
    std::vector<Bytes> records;
    for (size_t k = 0; k < count; ++k)
        records.push_back(Record(size, firstSeed + uint32_t(k)));
    return records;
}

// A DALK-road header for a string of modules given as {address, block
// length} pairs, DALK head last; kind 0x30 with a region for gyroBlockLength
// doubles when a VORN-B or VORN-C address is among them.
inline BinFileHeader DalkHeader(const std::vector<std::pair<uint8_t, uint8_t>>& modules,
                                uint16_t gyroBlockLength = 0) {
    BinFileHeader header;
    size_t at = 0;
    for (const auto& [address, length] : modules) {
        header.dalk.moduleMap[at++] = address;
        header.dalk.moduleMap[at++] = length;
    }
    header.dalk.jobInitialDelay = 120;
    header.dalk.totalSamplingTime = 3600;
    header.dalk.subsample = 15;
    header.dalk.canErrorCount = 3;
    header.dalk.firstBlock = 10;
    header.dalk.endBlock = 20;
    header.dalk.connectionTime = {14, 5, 6, 16, 12, 26};
    header.dalk.jobTime = {9, 30, 0, 15, 12, 26};
    header.kind = binfile::kKindDalk;
    if (binfile::ModuleMapGyroAddress(header.dalk.moduleMap) != 0) {
        header.kind = binfile::kKindDalkGyro;
        header.dalk.gyroBlockLength = gyroBlockLength;
        header.dalk.gyroRegionSize = uint16_t(binfile::GyroRegionSize(gyroBlockLength));
        header.dalk.latitude = -38.25f;
    }
    return header;
}

inline void PutDoubleLE(uint8_t* p, double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(bits >> (8 * i));
}

struct DalkJob {
    BinFileHeader header;
    std::vector<double> gyroBlock; // kind 0x30: padded to the header's region
    std::vector<Bytes> records;
};

inline Bytes Generate(const DalkJob& job) {
    const auto image = job.header.Encode();
    Bytes file(image.begin(), image.end());
    if (job.header.HasGyroRegion()) {
        Bytes region(job.header.dalk.gyroRegionSize, 0);
        for (size_t i = 0; i < job.gyroBlock.size() && 8 * i + 8 <= region.size(); ++i)
            PutDoubleLE(region.data() + 8 * i, job.gyroBlock[i]);
        file.insert(file.end(), region.begin(), region.end());
    }
    for (const Bytes& record : job.records)
        file.insert(file.end(), record.begin(), record.end());
    return file;
}

struct VornMJob {
    BinFileHeader header;
    Bytes info;                                         // the information item's payload
    std::vector<float> calibration;                     // item 481
    std::vector<std::pair<uint16_t, Bytes>> otherItems; // between 481 and the end item
    std::vector<Bytes> samples;                         // 35 bytes each
    uint8_t pageFill = 0xFF;                            // memory after the last sample
};

// A VORN-M header for pages [firstPage, firstPage + pages).
inline BinFileHeader VornMHeader(uint32_t firstPage = 0, uint32_t pages = 1) {
    BinFileHeader header;
    header.kind = binfile::kKindVornM;
    header.vornM.connectionTime = {10, 20, 30, 16, 12, 26};
    header.vornM.firstPage = firstPage;
    header.vornM.lastPage = firstPage + pages - 1;
    header.vornM.latitude = 51.5f;
    header.vornM.jobInfo = {8, 15, 0, 14, 12, 26, 1, 2, 3, 4, 242, 1};
    header.vornM.axisRecordA = {17, 242, 0x6E, 0x26, 0x10, 0x27, 0x20, 0x4E};
    header.vornM.axisRecordB = {17, 242, 0x70, 0x26, 0x11, 0x27, 0x21, 0x4E};
    return header;
}

// The item stream and samples padded to whole pages; the header's last page
// is set to match.
inline Bytes Generate(VornMJob& job) {
    Bytes body = EncodeItem(1, job.info);
    const Bytes calibration = EncodeCalibrationItem(job.calibration);
    body.insert(body.end(), calibration.begin(), calibration.end());
    for (const auto& [id, payload] : job.otherItems) {
        const Bytes item = EncodeItem(id, payload);
        body.insert(body.end(), item.begin(), item.end());
    }
    const Bytes end = EncodeEndItem();
    body.insert(body.end(), end.begin(), end.end());
    for (const Bytes& sample : job.samples)
        body.insert(body.end(), sample.begin(), sample.end());
    const size_t pages =
        std::max<size_t>(1, (body.size() + binfile::kVornMPageSize - 1) / binfile::kVornMPageSize);
    body.resize(pages * binfile::kVornMPageSize, job.pageFill);
    job.header.vornM.lastPage = job.header.vornM.firstPage + uint32_t(pages) - 1;
    const auto image = job.header.Encode();
    Bytes file(image.begin(), image.end());
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// An information payload of `size` bytes, each its own index.
inline Bytes InfoPayload(size_t size = 64) {
    Bytes info(size, 0);
    for (size_t i = 0; i < size; ++i)
        info[i] = uint8_t(i);
    return info;
}

inline bool WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// A fresh folder for generated files, removed with them.
using TempFolder = ::TempDir;

} // namespace bingen
