/*
 * Reads, checks and writes binary files of downloaded jobs, which come in two layouts told apart
 * by a kind byte in a fixed-size header. In the VORN-M layout the header is followed by items
 * (length, id, payload) up to an end item, then samples; in the DALK layout by an optional gyro
 * table region, then fixed-size records. The reader accepts a source only after its header
 * decodes, and BeginRecords must come before records are read. The writer goes Open, WriteHeader,
 * WriteGyroRegion, Append, Close, since the header sets the region's size. Decoders fill a local
 * copy and hand it over only on success, so a refusal leaves the caller's value as it was.
 */
#include "datafiles/BinFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "kestrin/Kestrin.h"
#include "platform/Bytes.h"
#include "platform/DayCount.h"
#include "platform/InputFile.h"

using namespace binfile;

namespace {

// The bits are assembled from little-endian bytes and copied with memcpy, so p needs no alignment
// and the host's byte order does not matter.
float FloatAt(const uint8_t* p) {
    const uint32_t bits = bytes::U32LE(p);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutFloat(uint8_t* p, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bytes::PutU32LE(p, bits);
}

double DoubleAt(const uint8_t* p) {
    // The low 32-bit word comes first in the file; PutDouble splits the value the same way.
    const uint64_t bits = uint64_t(bytes::U32LE(p)) | (uint64_t(bytes::U32LE(p + 4)) << 32);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutDouble(uint8_t* p, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bytes::PutU32LE(p, uint32_t(bits));
    bytes::PutU32LE(p + 4, uint32_t(bits >> 32));
}

BinFileResult EndsInside(const std::string& what) {
    return BinFileResult::Refused(BinFileError::Truncated, "Binary file ends inside " + what + ".");
}

// Reads from memory it does not own: the caller's bytes must stay alive and unchanged for as long
// as the reader has them open.
class SpanSource : public BinSource {
public:
    explicit SpanSource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint64_t Size() const override { return m_bytes.size(); }
    bool ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
        // The offset is tested first so that the subtraction cannot wrap. With 400 bytes, a read
        // of 8 at 396 is refused because only 4 remain.
        if (offset > m_bytes.size() || out.size() > m_bytes.size() - offset)
            return false;
        std::copy_n(m_bytes.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
};

// Owns the stream and closes it in the destructor. It cannot be copied, since two copies would
// close the same stream twice.
class FileSource : public BinSource {
public:
    FileSource(std::FILE* file, uint64_t size) : m_file(file), m_size(size) {}
    ~FileSource() override { std::fclose(m_file); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    uint64_t Size() const override { return m_size; }
    // Although const, this moves the stream's position, so two threads must not read through one
    // source at the same time.
    bool ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
        if (offset > m_size || out.size() > m_size - offset)
            return false;
        // An item may have no payload; its empty read succeeds without touching the stream.
        if (out.empty())
            return true;
        if (fseeko(m_file, off_t(offset), SEEK_SET) != 0)
            return false;
        // A short read counts as a failure, even if the file had this length when it was opened.
        return std::fread(out.data(), 1, out.size(), m_file) == out.size();
    }

private:
    std::FILE* m_file;
    uint64_t m_size;
};

} // namespace

// --- times and directories ---------------------------------------------------

BinTime BinTime::Decode(const uint8_t* p) {
    // The six bytes are taken as they are, with no range check, so a month of 0 or an hour of 99
    // comes through.
    return {p[0], p[1], p[2], p[3], p[4], p[5]};
}

void BinTime::Encode(uint8_t* p) const {
    p[0] = hour;
    p[1] = minute;
    p[2] = second;
    p[3] = day;
    p[4] = month;
    p[5] = year;
}

std::optional<BinTime> BinTime::FromLocalTime(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return std::nullopt;
    // tm_year counts from 1900 and the file's byte from 2000: 2019 arrives as 119 and is stored as
    // 19.
    const int year = local.tm_year + 1900 - 2000;
    // One byte holds the years 2000 to 2255; any other year would wrap to a wrong one.
    if (year < 0 || year > 255)
        return std::nullopt;
    // A leap second can give tm_sec = 60, which is stored as 59. tm_mon counts from 0, the file's
    // month from 1.
    return BinTime{uint8_t(local.tm_hour), uint8_t(local.tm_min),     uint8_t(std::min(local.tm_sec, 59)),
                   uint8_t(local.tm_mday), uint8_t(local.tm_mon + 1), uint8_t(year)};
}

DalkJobEntry DalkJobEntry::Decode(const uint8_t* p) {
    // Two bytes of end block, then the six bytes of the time.
    return {bytes::U16LE(p), BinTime::Decode(p + 2)};
}

void DalkJobEntry::Encode(uint8_t* p) const {
    bytes::PutU16LE(p, endBlock);
    time.Encode(p + 2);
}

VornMJobEntry VornMJobEntry::Decode(const uint8_t* p) {
    VornMJobEntry entry;
    // A three-byte page number, with the job's info bytes copied unread behind it.
    entry.lastPage = bytes::U24LE(p);
    std::copy_n(p + 3, entry.info.size(), entry.info.begin());
    return entry;
}

void VornMJobEntry::Encode(uint8_t* p) const {
    bytes::PutU24LE(p, lastPage);
    std::copy(info.begin(), info.end(), p + 3);
}

// A zero end block marks the first unused entry, so whatever follows it is ignored, as is a tail
// too short for a whole entry.
std::vector<DalkJobEntry> DecodeDalkDirectory(std::span<const uint8_t> directory) {
    std::vector<DalkJobEntry> entries;
    for (size_t at = 0; at + DalkJobEntry::kSize <= directory.size(); at += DalkJobEntry::kSize) {
        const DalkJobEntry entry = DalkJobEntry::Decode(directory.data() + at);
        if (entry.endBlock == 0)
            break;
        entries.push_back(entry);
    }
    return entries;
}

BinFileResult DecodeVornMDirectory(std::span<const uint8_t> directory, int count,
                                   std::vector<VornMJobEntry>& entries) {
    // The negative test comes before the cast, which would turn -1 into a huge count. Dividing the
    // directory's size, rather than multiplying the count, leaves nothing to overflow.
    if (count < 0 || size_t(count) > directory.size() / VornMJobEntry::kSize)
        return BinFileResult::Refused(BinFileError::BadJobIndex, "Job directory: " + std::to_string(count) +
                                                                     " jobs do not fit the directory.");
    std::vector<VornMJobEntry> read;
    read.reserve(size_t(count));
    for (int k = 0; k < count; ++k)
        read.push_back(VornMJobEntry::Decode(directory.data() + size_t(k) * VornMJobEntry::kSize));
    entries = std::move(read);
    return {};
}

namespace {

BinFileResult BadJob(int index, size_t count) {
    return BinFileResult::Refused(BinFileError::BadJobIndex, "Job " + std::to_string(index) +
                                                                 " is not in the directory of " +
                                                                 std::to_string(count) + " jobs.");
}

BinFileResult BadBounds(uint64_t first, uint64_t last) {
    return BinFileResult::Refused(BinFileError::BadJobBounds, "Job starts at " + std::to_string(first) +
                                                                  " after its end " + std::to_string(last) +
                                                                  ".");
}

} // namespace

// An entry stores only where its job ends; the start is the end of the job before, or 0 for the
// first. With ends 40 and 100, job 1 runs from block 40 up to, but not including, block 100.
BinFileResult DalkJobBlocks(std::span<const DalkJobEntry> directory, int index, uint16_t& firstBlock,
                            uint16_t& endBlock) {
    if (index < 0 || size_t(index) >= directory.size())
        return BadJob(index, directory.size());
    const uint16_t first = index == 0 ? 0 : directory[size_t(index) - 1].endBlock;
    const uint16_t end = directory[size_t(index)].endBlock;
    // Equal bounds pass as a job without blocks; only ends that go backwards are refused.
    if (first > end)
        return BadBounds(first, end);
    firstBlock = first;
    endBlock = end;
    return {};
}

// Here the stored page is the job's last one, itself included, so the next job starts one page
// further. With last pages 11 and 30, job 0 has pages 0 to 11 and job 1 has 12 to 30.
BinFileResult VornMJobPages(std::span<const VornMJobEntry> directory, int index, uint32_t& firstPage,
                            uint32_t& lastPage) {
    if (index < 0 || size_t(index) >= directory.size())
        return BadJob(index, directory.size());
    const uint32_t first = index == 0 ? 0 : directory[size_t(index) - 1].lastPage + 1;
    const uint32_t last = directory[size_t(index)].lastPage;
    // Equal pages mean a job of one page, unlike equal DALK bounds.
    if (first > last)
        return BadBounds(first, last);
    firstPage = first;
    lastPage = last;
    return {};
}

// --- module map --------------------------------------------------------------

namespace binfile {

// The map is a list of pairs, a module's address and its byte count in each record, ended by a
// zero address or the end of the map. Pairs (5, 8) and (9, 12) followed by 0 give a record of 20
// bytes.
size_t ModuleMapRecordSize(std::span<const uint8_t, kModuleMapSize> map) {
    size_t size = 0;
    for (size_t i = 0; i + 1 < map.size() && map[i] != 0; i += 2)
        size += map[i + 1];
    return size;
}

uint8_t ModuleMapGyroAddress(std::span<const uint8_t, kModuleMapSize> map) {
    bool vornB = false;
    bool vornC = false;
    for (size_t i = 0; i + 1 < map.size() && map[i] != 0; i += 2) {
        vornB = vornB || map[i] == kVornBAddress;
        vornC = vornC || map[i] == kVornCAddress;
    }
    // The VORN-C wins when the map lists both, and 0 means no gyro. A caller that must not accept
    // both has to ask ModuleMapHasBothGyros first, as CompleteDalkHeader does.
    return vornC ? kVornCAddress : vornB ? kVornBAddress : 0;
}

// Walks the whole map, because the two addresses may stand in either order.
bool ModuleMapHasBothGyros(std::span<const uint8_t, kModuleMapSize> map) {
    bool vornB = false;
    bool vornC = false;
    for (size_t i = 0; i + 1 < map.size() && map[i] != 0; i += 2) {
        vornB = vornB || map[i] == kVornBAddress;
        vornC = vornC || map[i] == kVornCAddress;
    }
    return vornB && vornC;
}

size_t RecordsPerBlock(size_t recordSize) {
    // Counts whole records only: a record longer than a block gives 0, and the test for zero
    // avoids a division by it.
    return recordSize == 0 ? 0 : kDalkBlockSize / recordSize;
}

size_t GyroRegionSize(size_t blockLength) {
    // The result is in bytes, the argument in doubles. Blocks up to the fixed length share one
    // region size; a longer block gets its own length plus the padding.
    return 8 * (blockLength > kGyroRegionDoubles ? blockLength + kGyroRegionPadding : kGyroRegionDoubles);
}

} // namespace binfile

// --- header ------------------------------------------------------------------

double DalkHeaderFields::HurbCoefficient(size_t index) const {
    // An index past the table gives 0.0 instead of reading beyond its bytes.
    return index < kHurbCalibrationSize / 8 ? DoubleAt(hurbCalibration.data() + 8 * index) : 0.0;
}

uint64_t BinFileHeader::BodyOffset() const {
    // For DALK files this is where the records start. For VORN-M files it is the first item, not
    // the samples, whose place depends on the items' lengths.
    return IsVornM() ? kHeaderSize : kHeaderSize + dalk.gyroRegionSize;
}

std::array<uint8_t, kHeaderSize> BinFileHeader::Encode() const {
    // Starts as zeros, so bytes that no field covers are written as 0.
    std::array<uint8_t, kHeaderSize> image{};
    uint8_t* p = image.data();
    // Both layouts use the same bytes for different fields, so only the set that the kind selects
    // is written. An offset changed here must change in Decode too.
    if (IsVornM()) {
        const VornMHeaderFields& v = vornM;
        v.connectionTime.Encode(p);
        bytes::PutU24LE(p + 6, v.firstPage);
        bytes::PutU24LE(p + 9, v.lastPage);
        PutFloat(p + 12, v.latitude);
        std::copy(v.jobInfo.begin(), v.jobInfo.end(), p + 16);
        p[28] = v.recalibrated;
        p[kFormatOffset] = kFormatVornM;
        p[30] = 0xFF;
        p[31] = 0xFF;
        std::copy(v.axisRecordA.begin(), v.axisRecordA.end(), p + 32);
        std::copy(v.axisRecordB.begin(), v.axisRecordB.end(), p + 40);
    } else {
        const DalkHeaderFields& d = dalk;
        std::copy(d.moduleMap.begin(), d.moduleMap.end(), p);
        bytes::PutU16LE(p + 32, d.jobInitialDelay);
        bytes::PutU16LE(p + 34, d.totalSamplingTime);
        p[36] = d.subsample;
        bytes::PutU16LE(p + 37, d.canErrorCount);
        bytes::PutU16LE(p + 39, d.firstBlock);
        bytes::PutU16LE(p + 41, d.endBlock);
        d.connectionTime.Encode(p + 43);
        d.jobTime.Encode(p + 49);
        std::copy(d.hurbCalibration.begin(), d.hurbCalibration.end(), p + 64);
        p[305] = d.nibrReference;
        // Signed values are stored by their 16-bit pattern: -5 is written as 65531, and S16LE in
        // Decode reads it back as -5.
        bytes::PutU16LE(p + 306, uint16_t(d.fenqGainTimes1000));
        bytes::PutU16LE(p + 308, uint16_t(d.fenqCountOffset));
        bytes::PutU16LE(p + 310, d.gyroBlockLength);
        PutFloat(p + 312, d.latitude);
        bytes::PutU16LE(p + 318, d.gyroRegionSize);
    }
    p[62] = 0;
    // Written at the same place for both layouts, because Decode reads the kind before it knows
    // which layout to use.
    p[kKindOffset] = kind;
    return image;
}

BinFileResult BinFileHeader::Decode(std::span<const uint8_t> bytes, BinFileHeader& header,
                                    std::optional<uint64_t> fileSize) {
    // Without fileSize only the header's own bytes are checked; with it, the gyro region must lie
    // inside the file as well.
    if (bytes.size() < kHeaderSize || (fileSize && *fileSize < kHeaderSize))
        return EndsInside("its 320-byte header");
    const uint8_t* p = bytes.data();
    BinFileHeader read;
    read.kind = p[kKindOffset];
    if (read.kind == kKindVornM) {
        // A format byte of 0 is accepted as VORN-M too; HeaderFormat reports it the same way.
        if (p[kFormatOffset] != kFormatVornM && p[kFormatOffset] != 0)
            return BinFileResult::Refused(BinFileError::WrongFormat, "Binary file: format byte " +
                                                                         std::to_string(p[kFormatOffset]) +
                                                                         " is not that of a VORN-M file.");
        VornMHeaderFields& v = read.vornM;
        v.connectionTime = BinTime::Decode(p);
        v.firstPage = bytes::U24LE(p + 6);
        v.lastPage = bytes::U24LE(p + 9);
        v.latitude = FloatAt(p + 12);
        std::copy_n(p + 16, v.jobInfo.size(), v.jobInfo.begin());
        v.recalibrated = p[28];
        std::copy_n(p + 32, v.axisRecordA.size(), v.axisRecordA.begin());
        std::copy_n(p + 40, v.axisRecordB.size(), v.axisRecordB.begin());
        if (v.firstPage > v.lastPage)
            return BadBounds(v.firstPage, v.lastPage);
        // A VORN-M header is finished here: the module map and region checks below concern DALK
        // files only.
        header = read;
        return {};
    }
    // The two DALK kinds differ only in whether a gyro table region follows the header.
    if (read.kind != kKindDalk && read.kind != kKindDalkGyro)
        return BinFileResult::Refused(BinFileError::WrongKind, "Binary file: kind " +
                                                                   std::to_string(read.kind) +
                                                                   " is not a downloaded job.");
    DalkHeaderFields& d = read.dalk;
    std::copy_n(p, d.moduleMap.size(), d.moduleMap.begin());
    d.jobInitialDelay = bytes::U16LE(p + 32);
    d.totalSamplingTime = bytes::U16LE(p + 34);
    d.subsample = p[36];
    d.canErrorCount = bytes::U16LE(p + 37);
    d.firstBlock = bytes::U16LE(p + 39);
    d.endBlock = bytes::U16LE(p + 41);
    d.connectionTime = BinTime::Decode(p + 43);
    d.jobTime = BinTime::Decode(p + 49);
    std::copy_n(p + 64, d.hurbCalibration.size(), d.hurbCalibration.begin());
    d.nibrReference = p[305];
    d.fenqGainTimes1000 = bytes::S16LE(p + 306);
    d.fenqCountOffset = bytes::S16LE(p + 308);
    d.gyroBlockLength = bytes::U16LE(p + 310);
    d.latitude = FloatAt(p + 312);
    d.gyroRegionSize = bytes::U16LE(p + 318);

    const size_t recordSize = ModuleMapRecordSize(d.moduleMap);
    // Zero would leave no record to step by, and a record has to fit within one block.
    if (recordSize == 0 || recordSize > kDalkBlockSize)
        return BinFileResult::Refused(BinFileError::BadModuleMap,
                                      "Binary file: the module map gives a record of " +
                                          std::to_string(recordSize) + " bytes.");
    if (d.firstBlock > d.endBlock)
        return BadBounds(d.firstBlock, d.endBlock);
    // BodyOffset adds the region size for both DALK kinds, so a stray size in a file without a
    // gyro would shift the start of its records.
    if (read.kind == kKindDalk) {
        if (d.gyroRegionSize != 0)
            return BinFileResult::Refused(BinFileError::BadTableRegion,
                                          "Binary file: a file without a gyro module has a table region.");
    } else if (d.gyroRegionSize % 8 != 0 || d.gyroRegionSize < 8 * kGyroRegionDoubles ||
               size_t(d.gyroBlockLength) * 8 > d.gyroRegionSize) {
        // The region must be whole doubles, no smaller than the fixed minimum and large enough for
        // the block: a block of 600 doubles needs at least 4800 bytes. ReadGyroBlock relies on
        // this.
        return BinFileResult::Refused(
            BinFileError::BadTableRegion,
            "Binary file: a gyro table region of " + std::to_string(d.gyroRegionSize) +
                " bytes does not hold a block of " + std::to_string(d.gyroBlockLength) + " doubles.");
    }
    // Also lets BeginRecords subtract the body's offset from the file size without wrapping.
    if (fileSize && *fileSize < read.BodyOffset())
        return EndsInside("its gyro table region");
    header = read;
    return {};
}

namespace binfile {

// Looks at the format byte alone, not at the kind, so the caller must already know that the image
// is a VORN-M header.
uint8_t HeaderFormat(std::span<const uint8_t, kHeaderSize> image) {
    return image[kFormatOffset] == 0 ? kFormatVornM : image[kFormatOffset];
}

} // namespace binfile

// --- header completion -------------------------------------------------------

bool DalkHeaderNeedsLatitude(const BinFileHeader& header) {
    // The same test decides in CompleteDalkHeader whether the latitude is copied, so callers can
    // ask for one only when it will be stored.
    return ModuleMapGyroAddress(header.dalk.moduleMap) != 0;
}

// The module map must already be in the header, since it decides the kind and the region. All
// refusals come before the first assignment, so a refused header is unchanged. Fields not set
// here, gyroBlockLength among them, stay as they stand.
BinFileResult CompleteDalkHeader(BinFileHeader& header, std::span<const DalkJobEntry> directory,
                                 const DalkCompletion& completion) {
    uint16_t first = 0;
    uint16_t end = 0;
    BinFileResult r = DalkJobBlocks(directory, completion.jobIndex, first, end);
    if (!r.Ok())
        return r;
    if (ModuleMapHasBothGyros(header.dalk.moduleMap))
        return BinFileResult::Refused(BinFileError::BadTableRegion,
                                      "A tool string with both a VORN-B and a VORN-C cannot be "
                                      "downloaded: the binary file holds one gyro table.");
    const uint8_t gyro = ModuleMapGyroAddress(header.dalk.moduleMap);
    uint16_t regionSize = 0;
    if (gyro != 0) {
        // A VORN-B block longer than its 500 doubles gets the region a VORN-C
        // block of that length gets, rather than being cut.
        const size_t region = GyroRegionSize(completion.gyroBlockLength);
        // The header keeps the size in 16 bits. As it is a multiple of 8, the largest that fits is
        // 65,528 bytes, or 8,191 doubles with any padding included.
        if (region > std::numeric_limits<uint16_t>::max())
            return BinFileResult::Refused(BinFileError::ValueTooLarge,
                                          "A gyro calibration block of " +
                                              std::to_string(completion.gyroBlockLength) +
                                              " values does not fit the binary file.");
        regionSize = uint16_t(region);
    }
    DalkHeaderFields& d = header.dalk;
    d.firstBlock = first;
    d.endBlock = end;
    d.connectionTime = completion.connectionTime;
    // The index can be used directly because DalkJobBlocks has refused one outside the directory.
    d.jobTime = directory[size_t(completion.jobIndex)].time;
    // Kind and region size must agree, or Decode refuses the file: a region goes with the gyro
    // kind and zero with the plain one.
    header.kind = gyro != 0 ? kKindDalkGyro : kKindDalk;
    if (gyro != 0)
        d.latitude = completion.latitude;
    d.gyroRegionSize = regionSize;
    return {};
}

BinFileResult BuildVornMHeader(BinFileHeader& header, std::span<const VornMJobEntry> directory,
                               const VornMBuild& build) {
    // Starts from an empty header and replaces the caller's whole one on success, whereas
    // CompleteDalkHeader fills in one that exists. Fields not set below keep their defaults.
    BinFileHeader built;
    built.kind = kKindVornM;
    VornMHeaderFields& v = built.vornM;
    BinFileResult r = VornMJobPages(directory, build.jobIndex, v.firstPage, v.lastPage);
    if (!r.Ok())
        return r;
    v.connectionTime = build.connectionTime;
    v.latitude = build.latitude;
    v.jobInfo = directory[size_t(build.jobIndex)].info;
    v.axisRecordA = build.axisRecordA;
    v.axisRecordB = build.axisRecordB;
    header = built;
    return {};
}

bool AssemblyCalibrationAdvised(int jobSerial, int axisSerial, int64_t axisCalibrationDay,
                                int64_t connectionDay) {
    // A different axis serial is reason enough, whatever the calibration's age. A job with the
    // wildcard serial matches any axis and is judged by age alone.
    if (jobSerial != axisSerial && jobSerial != kAnyAxisSerial)
        return true;
    const int64_t age = connectionDay - axisCalibrationDay;
    // The limit counts in both directions, so a calibration dated far after the connection is
    // advised against as well; an age exactly at the limit is still accepted. Calibration day 1000
    // and connection day 1100 give an age of 100.
    return age > kAssemblyCalibrationDays || age < -kAssemblyCalibrationDays;
}

bool AssemblyCalibrationAdvised(const VornMHeaderFields& header, const EEAxis& axisA) {
    const BinTime& t = header.connectionTime;
    // The header's year byte counts from 2000. The axis's aux value is compared with this day, so
    // it has to be in days since 2000 too.
    const int64_t connectionDay = daycount::DaysSince2000(2000 + t.year, t.month, t.day);
    return AssemblyCalibrationAdvised(header.ViduSerial(), axisA.id, axisA.aux, connectionDay);
}

// --- item stream -------------------------------------------------------------

std::vector<uint8_t> EncodeItem(uint16_t id, std::span<const uint8_t> payload) {
    std::vector<uint8_t> item(kItemHeaderSize + payload.size());
    // The length counts the payload without the item's own header. It has 16 bits, so a payload
    // may have at most 65,535 bytes.
    bytes::PutU16LE(item.data(), uint16_t(payload.size()));
    bytes::PutU16LE(item.data() + 2, id);
    std::copy(payload.begin(), payload.end(), item.begin() + kItemHeaderSize);
    return item;
}

std::vector<uint8_t> EncodeCalibrationItem(std::span<const float> values) {
    // The payload is a two-byte count, the floats and two closing bytes: 3 values take 2 + 12 + 2
    // = 16 bytes. To stay within an item's 16-bit length, at most 16,382 values can be passed.
    std::vector<uint8_t> payload(2 + 4 * values.size() + 2);
    // The count is in bytes, not values: 3 values are announced as 12.
    bytes::PutU16LE(payload.data(), uint16_t(4 * values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        PutFloat(payload.data() + 2 + 4 * i, values[i]);
    payload[payload.size() - 2] = 0xFF;
    payload[payload.size() - 1] = 0xFF;
    return EncodeItem(RECORD_CALIBRATION, payload);
}

std::vector<uint8_t> EncodeEndItem() {
    // An item with an empty payload, so just a header. ReadVornMLayout takes the samples to start
    // right behind it.
    return EncodeItem(RECORD_END, {});
}

BinFileResult DecodeCalibrationPayload(std::span<const uint8_t> payload, std::vector<float>& values) {
    if (payload.size() < 2)
        return BinFileResult::Refused(BinFileError::BadCalibrationItem,
                                      "Binary file: the calibration item has no value count.");
    // A byte count, as EncodeCalibrationItem writes it; 12 means three floats.
    const size_t count = bytes::U16LE(payload.data());
    // Bytes left over behind the values are allowed, as the two closing ones are, and they are not
    // checked. A count of 0 passes and gives an empty list.
    if (count % 4 != 0 || count > payload.size() - 2)
        return BinFileResult::Refused(BinFileError::BadCalibrationItem,
                                      "Binary file: the calibration item's " + std::to_string(count) +
                                          " bytes of values do not fit its " +
                                          std::to_string(payload.size()) + " bytes.");
    std::vector<float> read(count / 4);
    for (size_t i = 0; i < read.size(); ++i)
        read[i] = FloatAt(payload.data() + 2 + 4 * i);
    values = std::move(read);
    return {};
}

BinFileResult DecodeVornMToolInfo(std::span<const uint8_t> payload, VornMToolInfo& info) {
    // One past the last field read below, the two-byte temperature at offset 59.
    constexpr size_t kInfoFieldsEnd = 61;
    if (payload.size() < kInfoFieldsEnd)
        return BinFileResult::Refused(BinFileError::Truncated,
                                      "Binary file: the tool information item holds only " +
                                          std::to_string(payload.size()) + " bytes.");
    const uint8_t* p = payload.data();
    VornMToolInfo read;
    read.vornMSerial = p[10];
    read.rotorReferenceA = bytes::U16LE(p + 21);
    read.rotorReferenceB = bytes::U16LE(p + 25);
    // Tools that stored the same reference twice mean a second one 500 above.
    if (std::abs(int(read.rotorReferenceB) - int(read.rotorReferenceA)) < 100)
        read.rotorReferenceB = uint16_t(read.rotorReferenceA + 500);
    read.initialDelay = bytes::U16LE(p + 29);
    // The serial is split over two bytes, thousands first: 12 and 34 give 12034.
    read.viduSerial = p[36] * 1000 + p[37];
    // Stored in hundredths: 2350 gives 23.5.
    read.temperature = bytes::U16LE(p + 59) / 100.0;
    info = read;
    return {};
}

// --- reader ------------------------------------------------------------------

BinFileReader::BinFileReader() = default;
BinFileReader::~BinFileReader() = default;

// Returns the reader to its unopened state. Dropping the source closes a file, and a zero record
// size makes ReadRecord refuse until BeginRecords has run again.
void BinFileReader::Close() {
    m_source.reset();
    m_header = {};
    m_recordsOffset = 0;
    m_recordSize = 0;
    m_recordCount = 0;
    m_trailingBytes = 0;
    m_nextRecord = 0;
}

uint64_t BinFileReader::FileSize() const {
    return m_source ? m_source->Size() : 0;
}

BinFileResult BinFileReader::Open(const std::string& path) {
    // Closed first, so a failed Open leaves the reader with no file rather than with the previous
    // one.
    Close();
    std::string failure;
    std::FILE* file = inputfile::OpenStream(path, "rb", inputfile::kNoLimit, &failure);
    if (file == nullptr)
        return BinFileResult::Refused(BinFileError::Unreadable,
                                      "Binary file " + path + " could not be opened: " + failure);
    off_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = ftello(file);
    if (size < 0) {
        // Saved before fclose, which may change errno.
        const int error = errno;
        std::fclose(file);
        return BinFileResult::Refused(BinFileError::Unreadable,
                                      "Binary file " + path + " could not be read: " + std::strerror(error));
    }
    // The stream belongs to the source from here on, so a refused header closes it as well.
    return OpenSource(std::make_unique<FileSource>(file, uint64_t(size)));
}

BinFileResult BinFileReader::Open(std::span<const uint8_t> bytes) {
    Close();
    // The bytes are not copied; they must outlive the reader's use of them.
    return OpenSource(std::make_unique<SpanSource>(bytes));
}

BinFileResult BinFileReader::OpenSource(std::unique_ptr<BinSource> source) {
    std::array<uint8_t, kHeaderSize> image{};
    if (!source->ReadAt(0, image))
        return EndsInside("its 320-byte header");
    BinFileHeader header;
    BinFileResult r = BinFileHeader::Decode(image, header, source->Size());
    if (!r.Ok())
        return r;
    // Kept only once the header has decoded, so an m_source that is set means that m_header has
    // passed its checks. The other methods test only m_source.
    m_header = header;
    m_source = std::move(source);
    return {};
}

BinFileResult BinFileReader::ReadGyroBlock(std::vector<double>& block) const {
    if (!m_source)
        return BinFileResult::Refused(BinFileError::NotOpen, "No binary file is open.");
    // A file without a region is not an error: the block comes back empty and the call succeeds.
    if (!m_header.HasGyroRegion()) {
        block.clear();
        return {};
    }
    // Decode checked that the block lies inside the region and the region
    // inside the file.
    std::vector<uint8_t> raw(size_t(m_header.dalk.gyroBlockLength) * 8);
    if (!m_source->ReadAt(kHeaderSize, raw))
        return EndsInside("its gyro table region");
    std::vector<double> read(m_header.dalk.gyroBlockLength);
    for (size_t i = 0; i < read.size(); ++i)
        read[i] = DoubleAt(raw.data() + 8 * i);
    block = std::move(read);
    return {};
}

// Reads one item in two steps, header then payload. The offset must be the start of an item, since
// nothing in the bytes marks one.
BinFileResult BinFileReader::ReadItem(uint64_t offset, BinRecord& item) const {
    if (!m_source)
        return BinFileResult::Refused(BinFileError::NotOpen, "No binary file is open.");
    std::array<uint8_t, kItemHeaderSize> head{};
    if (!m_source->ReadAt(offset, head))
        return BinFileResult::Refused(BinFileError::BadItem, "Binary file: the item at " +
                                                                 std::to_string(offset) +
                                                                 " runs past the end of the file.");
    BinRecord read;
    read.offset = offset;
    read.length = bytes::U16LE(head.data());
    read.id = bytes::U16LE(head.data() + 2);
    // The claimed length is checked against the file before memory is taken for it.
    if (read.End() > m_source->Size())
        return BinFileResult::Refused(BinFileError::BadItem, "Binary file: item " + std::to_string(read.id) +
                                                                 " at " + std::to_string(offset) +
                                                                 " claims " + std::to_string(read.length) +
                                                                 " bytes past the end of the file.");
    read.payload.resize(read.length);
    if (!m_source->ReadAt(offset + kItemHeaderSize, read.payload))
        return BinFileResult::Refused(BinFileError::Unreadable, "Binary file could not be read.");
    item = std::move(read);
    return {};
}

// Walks the items from the end of the header: the tool information comes first, then any others up
// to the end item, with a calibration among them. Each item's End gives the start of the next, so
// one wrong length misplaces all that follow.
BinFileResult BinFileReader::ReadVornMLayout(VornMLayout& layout) const {
    if (!m_source)
        return BinFileResult::Refused(BinFileError::NotOpen, "No binary file is open.");
    if (!m_header.IsVornM())
        return BinFileResult::Refused(BinFileError::WrongKind, "Binary file is not a VORN-M file.");
    VornMLayout read;
    BinFileResult r = ReadItem(kHeaderSize, read.info);
    if (!r.Ok())
        return r;
    if (read.info.length > kMaxInfoPayload)
        return BinFileResult::Refused(BinFileError::InfoTooLong,
                                      "Binary file: the tool information item holds " +
                                          std::to_string(read.info.length) + " bytes, more than 320.");
    bool calibrationFound = false;
    // Every item takes at least its 4-byte header, so the walk ends at the
    // end of the file at the latest.
    for (uint64_t at = read.info.End();;) {
        // Too few bytes for another header means that the walk ran out of file without meeting an
        // end item.
        if (at + kItemHeaderSize > m_source->Size())
            return BinFileResult::Refused(BinFileError::MissingEnd,
                                          "Binary file: the tool's records have no end item.");
        BinRecord item;
        r = ReadItem(at, item);
        if (!r.Ok())
            return r;
        if (item.id == RECORD_END) {
            // The calibration has to stand before the end item, because nothing behind that is
            // read as an item.
            if (!calibrationFound)
                return BinFileResult::Refused(BinFileError::MissingCalibration,
                                              "Binary file: the tool's records hold no calibration.");
            read.endItemOffset = at;
            break;
        }
        // Taken before the item may be moved into the layout below.
        const uint64_t next = item.End();
        // The first calibration counts; later ones are stepped over like unknown ids, without
        // being decoded.
        if (item.id == RECORD_CALIBRATION && !calibrationFound) {
            r = DecodeCalibrationPayload(item.payload, read.calibrationValues);
            if (!r.Ok())
                return r;
            read.calibration = std::move(item);
            calibrationFound = true;
        }
        at = next;
    }
    // The samples start right behind the end item's header, whatever its
    // length field says.
    read.samplesOffset = read.endItemOffset + kItemHeaderSize;
    // Rounds down, so an incomplete sample at the end of the file is not counted.
    read.sampleCount = (m_source->Size() - read.samplesOffset) / kVornMRecordSize;
    layout = std::move(read);
    return {};
}

// Sets up the record walk and must succeed before ReadRecord or NextRecord gives anything. A
// recordSize of 0 means the file's own size: the fixed VORN-M one or the sum from the module map.
// Calling it again starts over at the first record.
BinFileResult BinFileReader::BeginRecords(size_t recordSize) {
    if (!m_source)
        return BinFileResult::Refused(BinFileError::NotOpen, "No binary file is open.");
    uint64_t start = 0;
    if (m_header.IsVornM()) {
        VornMLayout layout;
        BinFileResult r = ReadVornMLayout(layout);
        if (!r.Ok())
            return r;
        start = layout.samplesOffset;
        if (recordSize == 0)
            recordSize = kVornMRecordSize;
    } else {
        start = m_header.BodyOffset();
        if (recordSize == 0)
            recordSize = ModuleMapRecordSize(m_header.dalk.moduleMap);
    }
    // Checked here as well because the size may come from the caller, and it is divided by below.
    if (recordSize == 0 || recordSize > kDalkBlockSize)
        return BinFileResult::Refused(BinFileError::BadModuleMap, "Binary file: a record of " +
                                                                      std::to_string(recordSize) +
                                                                      " bytes cannot be read.");
    const uint64_t body = m_source->Size() - start;
    m_recordsOffset = start;
    m_recordSize = recordSize;
    // A body of 1000 bytes with records of 24 gives 41 records and 16 trailing bytes, which no
    // read returns.
    m_recordCount = body / recordSize;
    m_trailingBytes = body % recordSize;
    m_nextRecord = 0;
    return {};
}

bool BinFileReader::ReadRecord(uint64_t index, std::span<uint8_t> out) const {
    // The buffer may be longer than a record; only its first m_recordSize bytes are written.
    // Before BeginRecords the record size is 0 and the call returns false.
    if (!m_source || m_recordSize == 0 || index >= m_recordCount || out.size() < m_recordSize)
        return false;
    return m_source->ReadAt(m_recordsOffset + index * m_recordSize, out.first(m_recordSize));
}

// False means either the end of the records or a failed read; the position moves only on success,
// so a failed record is tried again by the next call. The buffer is resized in either case.
bool BinFileReader::NextRecord(std::vector<uint8_t>& out) {
    out.resize(m_recordSize);
    if (!ReadRecord(m_nextRecord, out))
        return false;
    ++m_nextRecord;
    return true;
}

// --- writer ------------------------------------------------------------------

BinFileResult BinFileWriter::Open(const std::string& path) {
    // Cleared so that a region size from an earlier file cannot let WriteGyroRegion through before
    // the new header is written.
    m_gyroRegionSize = 0;
    if (!m_out.Open(path))
        return BinFileResult::Refused(BinFileError::WriteFailed,
                                      "Binary file " + path + " could not be created: " + m_out.Failure());
    return {};
}

BinFileResult BinFileWriter::WriteHeader(const BinFileHeader& header) {
    const auto image = header.Encode();
    // Remembered for WriteGyroRegion, which therefore has to come after this call.
    m_gyroRegionSize = header.HasGyroRegion() ? header.dalk.gyroRegionSize : 0;
    return Append(image);
}

BinFileResult BinFileWriter::WriteGyroRegion(std::span<const double> block) {
    // Without a gyro region the size is 0: an empty block passes and adds no bytes, while any
    // value is refused.
    if (block.size() * 8 > m_gyroRegionSize)
        return BinFileResult::Refused(BinFileError::ValueTooLarge,
                                      "A gyro calibration block of " + std::to_string(block.size()) +
                                          " values does not fit the file's table region of " +
                                          std::to_string(m_gyroRegionSize / 8) + " values.");
    // The whole region is written, with zeros behind the block, so that the records begin where
    // BodyOffset says. A region of 4800 bytes with a block of 500 doubles ends in 800 zero bytes.
    std::vector<uint8_t> region(m_gyroRegionSize, 0);
    for (size_t i = 0; i < block.size(); ++i)
        PutDouble(region.data() + 8 * i, block[i]);
    return Append(region);
}

BinFileResult BinFileWriter::WriteFailed() {
    return BinFileResult::Refused(BinFileError::WriteFailed, FailureText());
}

BinFileResult BinFileWriter::Append(std::span<const uint8_t> data) {
    // Header, region and records all pass through here, so a writer that is not open is refused in
    // this one place.
    if (!m_out.IsOpen())
        return BinFileResult::Refused(BinFileError::NotOpen, "No binary file is open for writing.");
    // Written byte for byte: no line end is touched.
    if (!m_out.WriteCrLfText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())))
        return WriteFailed();
    return {};
}

std::string BinFileWriter::FailureText() const {
    return "Binary file " + m_out.Path() + " could not be written: " + m_out.Failure();
}

BinFileResult BinFileWriter::Close() {
    if (!m_out.IsOpen())
        return BinFileResult::Refused(BinFileError::NotOpen, "No binary file is open for writing.");
    // A write error may show only at this point, so the file counts as written only when Close
    // succeeds.
    if (!m_out.Finish())
        return WriteFailed();
    return {};
}

void BinFileWriter::Discard() {
    m_out.Discard();
}
