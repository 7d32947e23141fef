#pragma once

#include "platform/OutputFile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class EEAxis;

// The binary download file (.BIN): a 320-byte header, then on the DALK road
// the gyro table region and the job's memory records, on the VORN-M road the
// job's memory pages holding the tool's item stream and its samples. Every
// multi-byte value is little-endian.
namespace binfile {

constexpr size_t kHeaderSize = 320;
constexpr uint8_t kKindDalk = 0x20;
constexpr uint8_t kKindDalkGyro = 0x30;
constexpr uint8_t kKindVornM = 0x40;
constexpr uint8_t kFormatVornM = 0xA0;
constexpr uint8_t kRecalibratedMark = 0xC1;
constexpr size_t kKindOffset = 63;
constexpr size_t kFormatOffset = 29;

constexpr size_t kModuleMapSize = 32;
constexpr size_t kHurbCalibrationSize = 240;
constexpr size_t kDalkBlockSize = 1056;
// The gyro table region holds at least this many doubles; a VORN-C block
// longer than that gets ten doubles of padding instead.
constexpr size_t kGyroRegionDoubles = 500;
constexpr size_t kGyroRegionPadding = 10;

constexpr size_t kVornMPageSize = 256;
constexpr size_t kVornMRecordSize = 35;
constexpr size_t kItemHeaderSize = 4;
constexpr size_t kMaxInfoPayload = 320;
constexpr uint32_t kMaxPage = 0xFFFFFF;

constexpr uint8_t kVornBAddress = 0xE0;
constexpr uint8_t kVornCAddress = 0xE3;

// Serial of the VIDU-M that counts as matching every axis record.
constexpr int kAnyAxisSerial = 242001;
// Days a VORN-M assembly calibration stays good.
constexpr int64_t kAssemblyCalibrationDays = 60;

} // namespace binfile

constexpr uint16_t RECORD_CALIBRATION = 481;
constexpr uint16_t RECORD_END = 493;

// Why a .BIN file, a directory or a header request was refused. Nothing is
// handed to the caller from a refused file.
enum class BinFileError : uint8_t {
    None = 0,
    Unreadable,         // the file could not be opened or read
    Truncated,          // the file ends inside the header or a part it names
    WrongKind,          // byte 63 is none of 0x20, 0x30, 0x40
    WrongFormat,        // a VORN-M file whose format byte is not 0xA0
    BadModuleMap,       // the module map gives no record or one longer than a block
    BadJobBounds,       // first block or page after the last one
    BadTableRegion,     // the gyro table region does not fit its kind or its block
    BadItem,            // an item of the VORN-M stream runs past the file
    InfoTooLong,        // the information item is longer than 320 bytes
    BadCalibrationItem, // the calibration item's count does not fit its length
    MissingCalibration, // the stream ends without the calibration item
    MissingEnd,         // the stream has no end item
    BadJobIndex,        // a job number outside the directory
    ValueTooLarge,      // a value that does not fit its header field
    NotOpen,            // a read or write on a reader or writer that is not open
    WriteFailed,        // the file could not be written
};

struct BinFileResult {
    BinFileError error = BinFileError::None;
    std::string message; // operator text, empty on success

    bool Ok() const { return error == BinFileError::None; }
    static BinFileResult Refused(BinFileError error, std::string message) {
        return {error, std::move(message)};
    }
};

// A time as the header and the directory store it: one byte each.
struct BinTime {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t day = 0;
    uint8_t month = 0; // 1-12
    uint8_t year = 0;  // year minus 2000

    static constexpr size_t kSize = 6;
    static BinTime Decode(const uint8_t* p);
    void Encode(uint8_t* p) const;
    // The local broken-down time; years outside 2000-2255 are refused.
    static std::optional<BinTime> FromLocalTime(std::time_t time);
    bool operator==(const BinTime&) const = default;
};

// One job of a DALK head's directory.
struct DalkJobEntry {
    uint16_t endBlock = 0; // exclusive, counted from the start of memory
    BinTime time;

    static constexpr size_t kSize = 8;
    static DalkJobEntry Decode(const uint8_t* p);
    void Encode(uint8_t* p) const;
    bool operator==(const DalkJobEntry&) const = default;
};

// One job of a VORN-M tool's directory.
struct VornMJobEntry {
    uint32_t lastPage = 0; // inclusive, 24 bits
    // Job start time (6 bytes), four further bytes, the VIDU-M serial as
    // thousands then units; copied whole into the header.
    std::array<uint8_t, 12> info{};

    static constexpr size_t kSize = 15;
    static VornMJobEntry Decode(const uint8_t* p);
    void Encode(uint8_t* p) const;
    BinTime JobTime() const { return BinTime::Decode(info.data()); }
    int ViduSerial() const { return info[10] * 1000 + info[11]; }
    bool operator==(const VornMJobEntry&) const = default;
};

// The directory as the tool connection read it. A DALK list ends at the
// first entry whose end block is 0 or at the end of the bytes; a VORN-M list
// has `count` entries, refused when they do not fit the bytes.
std::vector<DalkJobEntry> DecodeDalkDirectory(std::span<const uint8_t> directory);
BinFileResult DecodeVornMDirectory(std::span<const uint8_t> directory, int count,
                                   std::vector<VornMJobEntry>& entries);

// Blocks [first, end) of DALK job `index`: job 0 starts at block 0, every
// later one at the end of the job before it.
BinFileResult DalkJobBlocks(std::span<const DalkJobEntry> directory, int index, uint16_t& firstBlock,
                            uint16_t& endBlock);
// Pages [first, last] of VORN-M job `index`.
BinFileResult VornMJobPages(std::span<const VornMJobEntry> directory, int index, uint32_t& firstPage,
                            uint32_t& lastPage);

// Header fields of the DALK road (kinds 0x20 and 0x30).
struct DalkHeaderFields {
    std::array<uint8_t, binfile::kModuleMapSize> moduleMap{};
    uint16_t jobInitialDelay = 0; // seconds
    uint16_t totalSamplingTime = 0;
    uint8_t subsample = 0; // one sample every subsample/15 s
    uint16_t canErrorCount = 0;
    uint16_t firstBlock = 0;
    uint16_t endBlock = 0; // exclusive
    BinTime connectionTime;
    BinTime jobTime;
    // 30 doubles: 20 pressure, 4 temperature, 6 auxiliary coefficients.
    std::array<uint8_t, binfile::kHurbCalibrationSize> hurbCalibration{};
    uint8_t nibrReference = 0;
    int16_t fenqGainTimes1000 = 0;
    int16_t fenqCountOffset = 0;
    uint16_t gyroBlockLength = 0; // doubles
    float latitude = 0.0f;        // kind 0x30 only
    uint16_t gyroRegionSize = 0;  // bytes between the header and the records

    double HurbCoefficient(size_t index) const;
    bool operator==(const DalkHeaderFields&) const = default;
};

// Header fields of the VORN-M road (kind 0x40).
struct VornMHeaderFields {
    BinTime connectionTime;
    uint32_t firstPage = 0;
    uint32_t lastPage = 0; // inclusive
    float latitude = 0.0f;
    std::array<uint8_t, 12> jobInfo{}; // directory entry bytes 3-14
    uint8_t recalibrated = 0;          // 0xC1 once the recalibration rebuilt the file
    std::array<uint8_t, 8> axisRecordA{};
    std::array<uint8_t, 8> axisRecordB{};

    int ViduSerial() const { return jobInfo[10] * 1000 + jobInfo[11]; }
    bool operator==(const VornMHeaderFields&) const = default;
};

// The 320-byte header. `kind` chooses which field set is written and read;
// the other one stays at its defaults. The bytes the layout leaves zero are
// written as zero.
struct BinFileHeader {
    uint8_t kind = binfile::kKindDalk;
    DalkHeaderFields dalk;
    VornMHeaderFields vornM;

    bool IsVornM() const { return kind == binfile::kKindVornM; }
    bool HasGyroRegion() const { return kind == binfile::kKindDalkGyro; }
    // Where the records (DALK) or the item stream (VORN-M) start.
    uint64_t BodyOffset() const;

    std::array<uint8_t, binfile::kHeaderSize> Encode() const;
    // Decodes and checks a header. fileSize, when known, is the length of the
    // whole file, so that a table region past its end is refused here.
    static BinFileResult Decode(std::span<const uint8_t> bytes, BinFileHeader& header,
                                std::optional<uint64_t> fileSize = std::nullopt);

    bool operator==(const BinFileHeader&) const = default;
};

namespace binfile {

// The format byte of a header image: 0xA0 on the VORN-M road, and a 0 (the
// module map of a DALK-road file) read as 0xA0.
uint8_t HeaderFormat(std::span<const uint8_t, kHeaderSize> image);

// Record length of a module map: the sum of the block lengths of its pairs,
// up to an address of 0 or the end of the map.
size_t ModuleMapRecordSize(std::span<const uint8_t, kModuleMapSize> map);
// The gyro module of a module map: 0xE3 when a VORN-C is in it, else 0xE0
// when a VORN-B is, else 0.
uint8_t ModuleMapGyroAddress(std::span<const uint8_t, kModuleMapSize> map);
// Whether the map holds both a VORN-B and a VORN-C.
bool ModuleMapHasBothGyros(std::span<const uint8_t, kModuleMapSize> map);
// Records a memory block holds from its start; the rest of a block is unused.
size_t RecordsPerBlock(size_t recordSize);
// Bytes of the gyro table region for a block of n doubles.
size_t GyroRegionSize(size_t blockLength);

} // namespace binfile

// What the DALK download adds to the header image the tool connection and
// the calibration preparation filled: the job bounds from the directory, the
// connection time, the kind, the latitude and the table region size. The
// latitude is needed (and only then used) when the module map holds a VORN-B
// or VORN-C; gyroBlockLength is that module's calibration block length in
// doubles. A string with both gyro modules is refused: the file has room for
// one table region.
struct DalkCompletion {
    int jobIndex = 0;
    BinTime connectionTime;
    float latitude = 0.0f;
    size_t gyroBlockLength = 0;
};
BinFileResult CompleteDalkHeader(BinFileHeader& header, std::span<const DalkJobEntry> directory,
                                 const DalkCompletion& completion);
// Whether the completion needs the well latitude (a gyro module in the map).
bool DalkHeaderNeedsLatitude(const BinFileHeader& header);

// The VORN-M header of job `jobIndex`, built from cleared bytes.
struct VornMBuild {
    int jobIndex = 0;
    BinTime connectionTime;
    float latitude = 0.0f;
    std::array<uint8_t, 8> axisRecordA{};
    std::array<uint8_t, 8> axisRecordB{};
};
BinFileResult BuildVornMHeader(BinFileHeader& header, std::span<const VornMJobEntry> directory,
                               const VornMBuild& build);

// Whether the operator should be told that an assembly calibration is due:
// the job's VIDU-M serial (or the wild-card serial) matches axis record A and
// the connection is more than 60 days from its calibration day, or the
// serials differ. axisA is axis record A as xVORNM::DecodeAxisRecord gives it.
bool AssemblyCalibrationAdvised(const VornMHeaderFields& header, const EEAxis& axisA);
bool AssemblyCalibrationAdvised(int jobSerial, int axisSerial, int64_t axisCalibrationDay,
                                int64_t connectionDay);

// One item of the VORN-M stream: {length, id, payload of length bytes}.
struct BinRecord {
    uint64_t offset = 0; // of its 4-byte header in the file
    uint16_t length = 0;
    uint16_t id = 0;
    std::vector<uint8_t> payload;

    uint64_t End() const { return offset + binfile::kItemHeaderSize + length; }
};

// Item encoders, for the writers of the stream (and the recalibration).
std::vector<uint8_t> EncodeItem(uint16_t id, std::span<const uint8_t> payload);
// The calibration item: {count of bytes, the values, 0xFF 0xFF}.
std::vector<uint8_t> EncodeCalibrationItem(std::span<const float> values);
std::vector<uint8_t> EncodeEndItem();
// The values of a calibration item's payload; refused when its byte count is
// not whole floats or runs past the payload.
BinFileResult DecodeCalibrationPayload(std::span<const uint8_t> payload, std::vector<float>& values);

// What the readers take from the tool's information item.
struct VornMToolInfo {
    uint8_t vornMSerial = 0;
    uint16_t rotorReferenceA = 0;
    uint16_t rotorReferenceB = 0; // A + 500 when the stored two lie within 100
    uint16_t initialDelay = 0;    // seconds
    int viduSerial = 0;           // thousands * 1000 + units
    double temperature = 0.0;
};
// Refused when the payload is too short to hold the fields.
BinFileResult DecodeVornMToolInfo(std::span<const uint8_t> payload, VornMToolInfo& info);

// Where the parts of a VORN-M item stream lie.
struct VornMLayout {
    BinRecord info;
    BinRecord calibration;
    std::vector<float> calibrationValues;
    uint64_t endItemOffset = 0;
    uint64_t samplesOffset = 0; // right behind the end item's header
    uint64_t sampleCount = 0;   // whole 35-byte samples to the end of the file
};

// Random access to the bytes of a file or a caller's span.
class BinSource {
public:
    virtual ~BinSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly out.size() bytes at offset; false when they are not all there.
    virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) const = 0;
};

// Reads a .BIN file without loading the job: the header is checked on open,
// the records are read one at a time.
class BinFileReader {
public:
    BinFileReader();
    ~BinFileReader();
    BinFileReader(const BinFileReader&) = delete;
    BinFileReader& operator=(const BinFileReader&) = delete;

    BinFileResult Open(const std::string& path);
    // The bytes must outlive the reader.
    BinFileResult Open(std::span<const uint8_t> bytes);
    void Close();

    const BinFileHeader& Header() const { return m_header; }
    uint64_t FileSize() const;

    // The gyro calibration block of a kind-0x30 file: header bytes 310-311
    // doubles from offset 320.
    BinFileResult ReadGyroBlock(std::vector<double>& block) const;

    // The VORN-M item at offset; refused when it runs past the file.
    BinFileResult ReadItem(uint64_t offset, BinRecord& item) const;
    // Walks the item stream from 320: the information item, then items up to
    // the end item, which must come after the calibration item.
    BinFileResult ReadVornMLayout(VornMLayout& layout) const;

    // Records: DALK records from the body offset, each recordSize bytes (the
    // module map's record size when 0), or VORN-M samples behind the end
    // item. A short tail that is no whole record is not a record.
    BinFileResult BeginRecords(size_t recordSize = 0);
    size_t RecordSize() const { return m_recordSize; }
    uint64_t RecordCount() const { return m_recordCount; }
    uint64_t TrailingBytes() const { return m_trailingBytes; }
    // The next record into out (RecordSize() bytes); false after the last.
    bool NextRecord(std::vector<uint8_t>& out);
    bool ReadRecord(uint64_t index, std::span<uint8_t> out) const;

private:
    BinFileResult OpenSource(std::unique_ptr<BinSource> source);

    std::unique_ptr<BinSource> m_source;
    BinFileHeader m_header;
    uint64_t m_recordsOffset = 0;
    size_t m_recordSize = 0;
    uint64_t m_recordCount = 0;
    uint64_t m_trailingBytes = 0;
    uint64_t m_nextRecord = 0;
};

// Writes a .BIN file as the job arrives: the header once, then the table
// region and the records, or the pages. Nothing is held back in memory. The
// bytes go to a temporary file beside the target, which takes the target's
// name only when Close() found every byte stored: a job that fails, is
// cancelled or dies on the way leaves an earlier file of that name whole.
class BinFileWriter {
public:
    BinFileWriter() = default;
    BinFileWriter(const BinFileWriter&) = delete;
    BinFileWriter& operator=(const BinFileWriter&) = delete;

    BinFileResult Open(const std::string& path);
    bool IsOpen() const { return m_out.IsOpen(); }
    BinFileResult WriteHeader(const BinFileHeader& header);
    // The gyro table region of a kind-0x30 header: the block, padded with
    // zero doubles to the header's region size; refused when it does not fit.
    BinFileResult WriteGyroRegion(std::span<const double> block);
    // A DALK record or a VORN-M page: bytes appended as they are.
    BinFileResult Append(std::span<const uint8_t> bytes);
    // The file itself, for a job whose files are stored together
    // (OutputFile::StoreTogether); FailureText() then says what went wrong.
    OutputFile& File() { return m_out; }
    std::string FailureText() const;
    // Stores the file under its name; the result tells whether everything
    // reached the file (an earlier file stays when it did not).
    BinFileResult Close();
    // Gives up: nothing new is left (a transfer the operator cancelled).
    void Discard();

private:
    BinFileResult WriteFailed();

    OutputFile m_out;
    uint16_t m_gyroRegionSize = 0;
    bool m_failed = false;
};
