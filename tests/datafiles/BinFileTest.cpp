/*
 * Tests the reading, writing and building of binary job files, which start with a 320-byte header
 * and come in two kinds, DALK and VORN-M. Header tests decode hand-written byte images and encode
 * them again, which pins the layout on disk independently of the generator. File tests let bingen
 * build a job, read it back through a reader and compare it with the job in memory; they then cut
 * or patch the same bytes to reach the refusals. A reader is opened first, and BeginRecords must
 * succeed before NextRecord is used. The last tests cover job directories and the functions that
 * complete a header from a directory entry.
 */
#include "datafiles/BinFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>

#include "kestrin/Kestrin.h"
#include "platform/Bytes.h"
#include "platform/DayCount.h"
#include "tests/datafiles/BinFileGenerator.h"

namespace binfiletest {

using bingen::Bytes;

namespace {

// Bytes to lay over a header image, starting at the given offset.
struct Patch {
    size_t offset;
    Bytes bytes;
};

// Starts from zeros and applies the patches in order, so a later patch wins where two overlap.
// Nothing checks the range: offset plus length must stay within kHeaderSize. Tests compare whole
// images, so a byte that no patch names is expected to be zero.
std::array<uint8_t, binfile::kHeaderSize> Image(const std::vector<Patch>& patches) {
    std::array<uint8_t, binfile::kHeaderSize> image{};
    for (const Patch& p : patches)
        std::copy(p.bytes.begin(), p.bytes.end(), image.begin() + std::ptrdiff_t(p.offset));
    return image;
}

// A VORN-C string with a DALK head behind it: 28-byte records.
const std::vector<std::pair<uint8_t, uint8_t>> kGyroString = {{0xE3, 8}, {0xE4, 8}, {0xE5, 8}, {0xFF, 4}};
// HURB and DALK head: 20-byte records.
const std::vector<std::pair<uint8_t, uint8_t>> kPlainString = {{0xE8, 8}, {0xE9, 8}, {0xFF, 4}};

// A DALK job without a gyro block. The record size passed to Records must equal the sum of the
// sizes in kPlainString, 8 + 8 + 4 = 20, because the reader takes it from the module map in the
// header.
bingen::DalkJob PlainJob(size_t records = 40) {
    bingen::DalkJob job;
    job.header = bingen::DalkHeader(kPlainString);
    // The first and last of the 240 calibration bytes are marked, so a copy that is shifted or too
    // short shows up when headers are compared.
    job.header.dalk.hurbCalibration[0] = 0x11;
    job.header.dalk.hurbCalibration[239] = 0x22;
    job.header.dalk.nibrReference = 5;
    job.header.dalk.fenqGainTimes1000 = -1234;
    job.header.dalk.fenqCountOffset = 77;
    job.records = bingen::Records(records, 20);
    return job;
}

// A DALK job with a gyro block of blockLength doubles. Records are 8 + 8 + 8 + 4 = 28 bytes, as
// kGyroString says.
bingen::DalkJob GyroJob(uint16_t blockLength = 300, size_t records = 30) {
    bingen::DalkJob job;
    job.header = bingen::DalkHeader(kGyroString, blockLength);
    // Multiples of a quarter are exact in binary, so the block can be compared with plain equality
    // after a round trip.
    for (size_t i = 0; i < blockLength; ++i)
        job.gyroBlock.push_back(double(i) * 0.5 - 3.25);
    job.records = bingen::Records(records, 28);
    return job;
}

// The function has the same name as the job type, so the type has to be written with its bingen
// qualifier in this namespace. Four calibration floats make 16 bytes, a number the item tests rely
// on.
bingen::VornMJob VornMJob(size_t samples = 20) {
    bingen::VornMJob job;
    job.header = bingen::VornMHeader(100);
    job.info = bingen::InfoPayload(64);
    job.calibration = {1.0f, -2.5f, 3.75f, 1e-6f};
    job.samples = bingen::Records(samples, binfile::kVornMRecordSize, 500);
    return job;
}

// --- header layout -----------------------------------------------------------

TEST(BinFileHeaderTest, DalkHeaderMatchesItsLayoutByteForByte) {
    // Numbers are little-endian: 0x10, 0x0E at offset 34 is 0x0E10 = 3600, and 0x03, 0x01 at 37 is
    // 0x0103 = 259. Offset 39 holds the first block, 41 the end block, 43 and 49 the two times, 63
    // the kind and 318 the region size. The patch at 305 runs over four fields: one byte, two
    // signed words and the block length 0x01F5 = 501.
    const auto image = Image({
        {0, {0xE3, 8, 0xE4, 8, 0xE5, 8, 0xFF, 4}},
        {32, {0x78, 0x00, 0x10, 0x0E, 0x0F, 0x03, 0x01, 0x34, 0x12, 0x78, 0x56}},
        {43, {14, 5, 6, 16, 12, 26, 9, 30, 0, 15, 12, 26}},
        {63, {0x30}},
        {64, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}}, // 1.5
        {296, {0, 0, 0, 0, 0, 0, 0, 0xC0}},   // -2.0
        {305, {7, 0x18, 0xFC, 0xFE, 0xFF, 0xF5, 0x01}},
        {312, {0x00, 0x00, 0x19, 0xC2}}, // -38.25f
        {318, {0xF8, 0x0F}},
    });
    BinFileHeader header;
    ASSERT_TRUE(BinFileHeader::Decode(image, header).Ok());
    EXPECT_EQ(header.kind, binfile::kKindDalkGyro);
    const DalkHeaderFields& d = header.dalk;
    EXPECT_EQ(binfile::ModuleMapRecordSize(d.moduleMap), 28u);
    EXPECT_EQ(d.jobInitialDelay, 120);
    EXPECT_EQ(d.totalSamplingTime, 3600);
    EXPECT_EQ(d.subsample, 15);
    EXPECT_EQ(d.canErrorCount, 259);
    EXPECT_EQ(d.firstBlock, 0x1234);
    EXPECT_EQ(d.endBlock, 0x5678);
    EXPECT_EQ(d.connectionTime, (BinTime{14, 5, 6, 16, 12, 26}));
    EXPECT_EQ(d.jobTime, (BinTime{9, 30, 0, 15, 12, 26}));
    EXPECT_EQ(d.HurbCoefficient(0), 1.5);
    // Coefficients are doubles from offset 64, so number 29, the last, lies at 64 + 29 * 8 = 296.
    EXPECT_EQ(d.HurbCoefficient(29), -2.0);
    EXPECT_EQ(d.nibrReference, 7);
    // The bytes 0x18, 0xFC form 0xFC18, which is -1000 only when read as a signed 16-bit value.
    EXPECT_EQ(d.fenqGainTimes1000, -1000);
    EXPECT_EQ(d.fenqCountOffset, -2);
    EXPECT_EQ(d.gyroBlockLength, 501);
    EXPECT_EQ(d.latitude, -38.25f);
    EXPECT_EQ(d.gyroRegionSize, 4088);
    // The gyro region lies between the header and the records, so its size moves the start of the
    // body.
    EXPECT_EQ(header.BodyOffset(), 320u + 4088u);
    // HeaderFormat answers VORN-M even for this DALK image, so its answer cannot tell the two
    // kinds apart.
    EXPECT_EQ(binfile::HeaderFormat(image), binfile::kFormatVornM);
    EXPECT_EQ(header.Encode(), image);
}

TEST(BinFileHeaderTest, VornMHeaderMatchesItsLayoutByteForByte) {
    // Page numbers take three bytes, low byte first: 0x56, 0x34, 0x12 is page 0x123456. The job
    // information starts at 16, and the two axis records of eight bytes each start at 32 and 40.
    const auto image = Image({
        {0, {10, 20, 30, 16, 12, 26, 0x56, 0x34, 0x12, 0x00, 0x00, 0x13}},
        {12, {0x00, 0x00, 0x4E, 0x42}}, // 51.5f
        {16, {8, 15, 0, 14, 12, 26, 1, 2, 3, 4, 242, 1}},
        {28, {0xC1, 0xA0, 0xFF, 0xFF}},
        {32, {17, 242, 0x6E, 0x26, 0x10, 0x27, 0x20, 0x4E, 18, 242, 0x70, 0x26, 0x11, 0x27, 0x21, 0x4E}},
        {63, {0x40}},
    });
    BinFileHeader header;
    ASSERT_TRUE(BinFileHeader::Decode(image, header).Ok());
    ASSERT_TRUE(header.IsVornM());
    const VornMHeaderFields& v = header.vornM;
    EXPECT_EQ(v.connectionTime, (BinTime{10, 20, 30, 16, 12, 26}));
    EXPECT_EQ(v.firstPage, 0x123456u);
    EXPECT_EQ(v.lastPage, 0x130000u);
    EXPECT_EQ(v.latitude, 51.5f);
    // The serial is made of the last two job information bytes, 242 * 1000 + 1.
    EXPECT_EQ(v.ViduSerial(), 242001);
    EXPECT_EQ(v.recalibrated, binfile::kRecalibratedMark);
    EXPECT_EQ(v.axisRecordA[1], 242);
    EXPECT_EQ(v.axisRecordB[0], 18);
    // A VORN-M file has no gyro region, so its body follows the header directly.
    EXPECT_EQ(header.BodyOffset(), 320u);
    EXPECT_EQ(header.Encode(), image);
}

TEST(BinFileHeaderTest, VornMFormatByteZeroReadsAsVornMAndOthersAreRefused) {
    auto image = bingen::VornMHeader().Encode();
    // Zero is accepted as VORN-M and reported as such; only a different non-zero value leads to
    // WrongFormat.
    image[binfile::kFormatOffset] = 0;
    BinFileHeader header;
    EXPECT_TRUE(BinFileHeader::Decode(image, header).Ok());
    EXPECT_EQ(binfile::HeaderFormat(image), binfile::kFormatVornM);
    image[binfile::kFormatOffset] = 0x55;
    EXPECT_EQ(BinFileHeader::Decode(image, header).error, BinFileError::WrongFormat);
}

// Each case starts from a header that decodes well and spoils one thing, so the error can be
// traced to that change.
TEST(BinFileHeaderTest, MalformedHeadersAreRefusedAndLeaveTheHeaderAlone) {
    struct Case {
        const char* name;
        std::vector<Patch> patches;
        BinFileError error;
    };
    const auto plain = bingen::DalkHeader(kPlainString).Encode();
    const auto gyro = bingen::DalkHeader(kGyroString, 300).Encode();
    const auto vornM = bingen::VornMHeader().Encode();
    // The region cases sit right at the limits. 0x0F98 is 3992 bytes, or 499 doubles, one fewer
    // than the least allowed; 0x0FA1 is 4001, which 8 does not divide; a block of 0x01F5 = 501
    // doubles does not fit the 4000 bytes that a block of 300 gets. A plain file must have no
    // region, so even the otherwise valid 4000 is refused there. Thirty-two bytes of 0xF0 describe
    // sixteen modules of 240 bytes, 3840 together. In the bounds cases block 21 comes after 20,
    // and page 5 after 4.
    const std::vector<std::pair<const std::array<uint8_t, 320>*, Case>> cases = {
        {&plain, {"kind 0", {{63, {0x00}}}, BinFileError::WrongKind}},
        {&plain, {"kind 0x21", {{63, {0x21}}}, BinFileError::WrongKind}},
        {&plain, {"kind 0xFF", {{63, {0xFF}}}, BinFileError::WrongKind}},
        {&plain, {"empty module map", {{0, {0, 0}}}, BinFileError::BadModuleMap}},
        {&plain, {"record longer than a block", {{0, Bytes(32, 0xF0)}}, BinFileError::BadModuleMap}},
        {&plain, {"first block after end", {{39, {0x15, 0x00, 0x14, 0x00}}}, BinFileError::BadJobBounds}},
        {&plain, {"plain file with a region", {{318, {0xA0, 0x0F}}}, BinFileError::BadTableRegion}},
        {&gyro, {"region below 500 doubles", {{318, {0x98, 0x0F}}}, BinFileError::BadTableRegion}},
        {&gyro, {"region not whole doubles", {{318, {0xA1, 0x0F}}}, BinFileError::BadTableRegion}},
        {&gyro, {"block longer than region", {{310, {0xF5, 0x01}}}, BinFileError::BadTableRegion}},
        {&vornM, {"first page after last", {{6, {5, 0, 0, 4, 0, 0}}}, BinFileError::BadJobBounds}},
    };
    for (const auto& [base, c] : cases) {
        auto image = *base;
        for (const Patch& p : c.patches)
            std::copy(p.bytes.begin(), p.bytes.end(), image.begin() + std::ptrdiff_t(p.offset));
        BinFileHeader header;
        // A marker value: if Decode wrote fields before it had finished checking, the 99 would be
        // gone.
        header.dalk.subsample = 99;
        const BinFileResult r = BinFileHeader::Decode(image, header);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_FALSE(r.message.empty()) << c.name;
        EXPECT_EQ(header.dalk.subsample, 99) << c.name;
    }
}

// --- generated files read back ---------------------------------------------

void ExpectRecords(BinFileReader& reader, const std::vector<Bytes>& expected) {
    // BeginRecords must have succeeded before this is called. A failed ASSERT returns from this
    // helper only, so the calling test carries on.
    ASSERT_EQ(reader.RecordCount(), expected.size());
    Bytes record;
    size_t k = 0;
    while (reader.NextRecord(record)) {
        // Keeps the index inside the vector if the reader hands out more records than it counted.
        ASSERT_LT(k, expected.size());
        EXPECT_EQ(record, expected[k]) << "record " << k;
        ++k;
    }
    // Catches a reader that stops before the last record.
    EXPECT_EQ(k, expected.size());
}

TEST(BinFileReaderTest, DalkFilesReadBackFromPathAndSpan) {
    bingen::TempFolder folder;
    // The two gyro lengths cover both region sizes: 300 doubles sit in the minimum of 4000 bytes,
    // 501 need 4088.
    for (bingen::DalkJob job : {PlainJob(), GyroJob(300), GyroJob(501)}) {
        const Bytes file = bingen::Generate(job);
        const std::string path = folder.File("job.BIN");
        ASSERT_TRUE(bingen::WriteFile(path, file));
        BinFileReader fromPath;
        BinFileReader fromSpan;
        ASSERT_TRUE(fromPath.Open(path).Ok());
        ASSERT_TRUE(fromSpan.Open(file).Ok());
        for (BinFileReader* reader : {&fromPath, &fromSpan}) {
            EXPECT_EQ(reader->Header(), job.header);
            std::vector<double> block;
            // This also holds for the plain job: with no region the call succeeds and gives an
            // empty block.
            ASSERT_TRUE(reader->ReadGyroBlock(block).Ok());
            EXPECT_EQ(block, job.gyroBlock);
            ASSERT_TRUE(reader->BeginRecords().Ok());
            EXPECT_EQ(reader->TrailingBytes(), 0u);
            ExpectRecords(*reader, job.records);
        }
    }
}

TEST(BinFileReaderTest, VornMItemStreamAndSamplesReadBack) {
    bingen::VornMJob job = VornMJob(20);
    // An item of another id between the calibration and the end item, which the layout has to step
    // over.
    job.otherItems = {{300, {1, 2, 3}}};
    const Bytes file = bingen::Generate(job);
    // Pages are 256 bytes and lastPage is included in the job, hence the + 1. The file is filled
    // up to a whole page.
    EXPECT_EQ(file.size(), 320u + 256u * (job.header.vornM.lastPage - job.header.vornM.firstPage + 1));
    BinFileReader reader;
    ASSERT_TRUE(reader.Open(file).Ok());
    EXPECT_EQ(reader.Header(), job.header);

    VornMLayout layout;
    ASSERT_TRUE(reader.ReadVornMLayout(layout).Ok());
    EXPECT_EQ(layout.info.offset, 320u);
    EXPECT_EQ(layout.info.payload, job.info);
    EXPECT_EQ(layout.calibration.id, RECORD_CALIBRATION);
    // An item is a 4-byte head, length then id, followed by its payload. The information payload
    // is 64 bytes, so the next item starts at 320 + 4 + 64 = 388.
    EXPECT_EQ(layout.calibration.offset, 320u + 4 + 64);
    // The length leaves out the item head but includes 4 bytes in front of the floats, which begin
    // with their byte count: 4 * 4 + 4 = 20.
    EXPECT_EQ(layout.calibration.length, 4 * 4 + 4);
    EXPECT_EQ(layout.calibrationValues, job.calibration);
    // The extra item takes a 4-byte head and 3 payload bytes. The end item is a bare head, so
    // samples start 4 bytes after it, at no particular alignment.
    EXPECT_EQ(layout.endItemOffset, layout.calibration.End() + 4 + 3);
    EXPECT_EQ(layout.samplesOffset, layout.endItemOffset + 4);
    EXPECT_EQ(layout.sampleCount, (file.size() - layout.samplesOffset) / 35);

    // The erased rest of the last page reads as records too, as the tool's
    // memory holds it; the loaders tell them from samples.
    ASSERT_TRUE(reader.BeginRecords().Ok());
    EXPECT_EQ(reader.RecordCount(), layout.sampleCount);
    Bytes sample;
    for (const Bytes& expected : job.samples) {
        ASSERT_TRUE(reader.NextRecord(sample));
        EXPECT_EQ(sample, expected);
    }
    // The record after the last sample is erased memory. This needs at least 35 spare bytes in the
    // last page, which 20 samples leave; another sample count may not.
    ASSERT_TRUE(reader.NextRecord(sample));
    EXPECT_EQ(sample, Bytes(35, 0xFF));
}

// Numbers are planted at fixed payload offsets, and the rest stays zero.
TEST(BinFileReaderTest, ToolInformationFields) {
    Bytes payload(64, 0);
    payload[10] = 42;
    bytes::PutU16LE(&payload[21], 1000);
    bytes::PutU16LE(&payload[25], 1700);
    bytes::PutU16LE(&payload[29], 90);
    payload[36] = 242;
    payload[37] = 1;
    // The temperature is stored in hundredths: 2537 reads as 25.37.
    bytes::PutU16LE(&payload[59], 2537);
    VornMToolInfo info;
    ASSERT_TRUE(DecodeVornMToolInfo(payload, info).Ok());
    EXPECT_EQ(info.vornMSerial, 42);
    EXPECT_EQ(info.rotorReferenceA, 1000);
    EXPECT_EQ(info.rotorReferenceB, 1700);
    EXPECT_EQ(info.initialDelay, 90);
    EXPECT_EQ(info.viduSerial, 242001);
    EXPECT_DOUBLE_EQ(info.temperature, 25.37);
    // Reference B is replaced by 1500 when it lies less than 100 from reference A, here 1000. The
    // differences tried are 0, 99 and -99.
    for (uint16_t b : {1000, 1099, 901}) {
        bytes::PutU16LE(&payload[25], b);
        ASSERT_TRUE(DecodeVornMToolInfo(payload, info).Ok());
        EXPECT_EQ(info.rotorReferenceB, 1500) << b;
    }
    // A difference of exactly 100 is enough for the stored value to be kept.
    bytes::PutU16LE(&payload[25], 1100);
    ASSERT_TRUE(DecodeVornMToolInfo(payload, info).Ok());
    EXPECT_EQ(info.rotorReferenceB, 1100);
    // The temperature word occupies bytes 59 and 60, so a payload needs 61 bytes; 60 is one short.
    const Bytes shortPayload(60, 0);
    EXPECT_EQ(DecodeVornMToolInfo(shortPayload, info).error, BinFileError::Truncated);
}

TEST(BinFileReaderTest, WriterStreamsTheSameBytesAsTheGenerator) {
    bingen::TempFolder folder;
    const bingen::DalkJob job = GyroJob(501);
    const std::string path = folder.File("written.BIN");
    BinFileWriter writer;
    // The order is that of the file: header, gyro region, records. Close comes last, and its
    // result counts too, since a write can still fail there.
    ASSERT_TRUE(writer.Open(path).Ok());
    ASSERT_TRUE(writer.WriteHeader(job.header).Ok());
    ASSERT_TRUE(writer.WriteGyroRegion(job.gyroBlock).Ok());
    for (const Bytes& record : job.records)
        ASSERT_TRUE(writer.Append(record).Ok());
    ASSERT_TRUE(writer.Close().Ok());

    BinFileReader reader;
    ASSERT_TRUE(reader.Open(path).Ok());
    // The size is checked first because it also sets how many bytes are read for the comparison
    // below.
    EXPECT_EQ(reader.FileSize(), bingen::Generate(job).size());
    Bytes written(reader.FileSize());
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), f), written.size());
    std::fclose(f);
    EXPECT_EQ(written, bingen::Generate(job));
    // 501 doubles take a 511-double region: ten zero doubles of padding.
    EXPECT_EQ(job.header.dalk.gyroRegionSize, 0x0FF8);
    EXPECT_TRUE(std::all_of(written.begin() + 320 + 501 * 8, written.begin() + 320 + 511 * 8,
                            [](uint8_t b) { return b == 0; }));
}

TEST(BinFileWriterTest, RefusesWhatDoesNotFitAndReportsLostWrites) {
    bingen::TempFolder folder;
    BinFileWriter writer;
    // Without an open file, Append reports NotOpen instead of writing.
    EXPECT_EQ(writer.Append(Bytes{1}).error, BinFileError::NotOpen);

    // A VORN-B block longer than 500 doubles has no room in its region.
    BinFileHeader header = bingen::DalkHeader({{0xE0, 8}, {0xE1, 8}, {0xE2, 8}, {0xFF, 4}}, 500);
    ASSERT_TRUE(writer.Open(folder.File("b.BIN")).Ok());
    ASSERT_TRUE(writer.WriteHeader(header).Ok());
    EXPECT_EQ(writer.WriteGyroRegion(std::vector<double>(501, 1.0)).error, BinFileError::ValueTooLarge);
    // The refused block does not spoil the writer: Close succeeds, and the same writer is opened
    // again for the next two parts.
    EXPECT_TRUE(writer.Close().Ok());

    // A cancelled transfer leaves no file behind.
    const std::string cancelled = folder.File("cancelled.BIN");
    ASSERT_TRUE(writer.Open(cancelled).Ok());
    ASSERT_TRUE(writer.WriteHeader(bingen::VornMHeader()).Ok());
    writer.Discard();
    EXPECT_FALSE(std::filesystem::exists(cancelled));

    // A full disk is a failure, not a completed download, and the file it
    // would have replaced stays as it was. A file-size limit stands for the
    // full disk: a write past it fails with EFBIG.
    const std::string earlier = folder.File("earlier.BIN");
    bingen::WriteFile(earlier, Bytes(100, 7));
    ASSERT_TRUE(writer.Open(earlier).Ok());
    writer.WriteHeader(bingen::VornMHeader());
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit returns
    // EFBIG instead, which the writer can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit unlimited = limit;
    // 64 bytes is less than the 320-byte header, so the header cannot be written whole. Only the
    // soft limit is lowered; the hard limit stays, which lets the process raise the soft one
    // again.
    limit.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept and checked only after limit and signal handler are restored, since both
    // apply to the whole process, including files the test runner may write.
    const BinFileResult closed = writer.Close();
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(closed.error, BinFileError::WriteFailed);
    // The message must carry both the target path and the system's text for EFBIG.
    EXPECT_NE(closed.message.find(earlier + " could not be written: File too large"), std::string::npos)
        << closed.message;
    EXPECT_EQ(ReadBytes(earlier), std::string(100, '\7'));
    // Two entries are expected, b.BIN and earlier.BIN; the cancelled file is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2)
        << "a temporary file was left";
    // The parent folders do not exist, and Open fails at once rather than creating them.
    EXPECT_EQ(writer.Open(folder.File("no/such/folder.BIN")).error, BinFileError::WriteFailed);
}

// --- malformed files ---------------------------------------------------------

// Every prefix of a good file is read from a buffer of exactly that length, so
// that the sanitizer sees any read past it.
TEST(BinFileReaderTest, EveryTruncationIsRefusedOrReadsOnlyWholeRecords) {
    // The jobs are small because the loop below copies and reads each file once for every length
    // it can have.
    bingen::VornMJob vornM = VornMJob(3);
    const std::vector<Bytes> files = {bingen::Generate(PlainJob(5)), bingen::Generate(GyroJob(40, 3)),
                                      bingen::Generate(vornM)};
    for (const Bytes& file : files) {
        BinFileReader whole;
        ASSERT_TRUE(whole.Open(file).Ok());
        ASSERT_TRUE(whole.BeginRecords().Ok());
        // The start of the records is worked out from the end: whole size less records less tail.
        // For the plain job that is 420 - 5 * 20 - 0 = 320.
        const uint64_t recordsStart =
            file.size() - whole.RecordCount() * whole.RecordSize() - whole.TrailingBytes();
        for (size_t n = 0; n < file.size(); ++n) {
            const Bytes prefix(file.begin(), file.begin() + std::ptrdiff_t(n));
            BinFileReader reader;
            const BinFileResult opened = reader.Open(prefix);
            // Open needs the header and the whole gyro region, so with a gyro job each cut below
            // 320 + 4000 is already refused here.
            if (n < whole.Header().BodyOffset()) {
                EXPECT_EQ(opened.error, BinFileError::Truncated) << n;
                continue;
            }
            ASSERT_TRUE(opened.Ok()) << n;
            const BinFileResult begun = reader.BeginRecords();
            // Only the VORN-M file gets here, because in DALK files the records start right at the
            // body. Where the cut falls in the item stream decides which of the three errors is
            // given.
            if (n < recordsStart) {
                EXPECT_FALSE(begun.Ok()) << n;
                EXPECT_TRUE(begun.error == BinFileError::BadItem || begun.error == BinFileError::MissingEnd ||
                            begun.error == BinFileError::MissingCalibration)
                    << n;
                continue;
            }
            ASSERT_TRUE(begun.Ok()) << n;
            // A record that was cut is not counted. For the plain job at 365 bytes, (365 - 320) /
            // 20 gives 2 records, and the 5 bytes left over are not handed out.
            EXPECT_EQ(reader.RecordCount(), (n - recordsStart) / reader.RecordSize()) << n;
            Bytes record;
            uint64_t read = 0;
            while (reader.NextRecord(record))
                ++read;
            EXPECT_EQ(read, reader.RecordCount()) << n;
        }
    }
}

TEST(BinFileReaderTest, GyroRegionPastTheEndOfTheFileIsRefused) {
    Bytes file = bingen::Generate(GyroJob(300, 0));
    // The header is complete, but only 100 of its 4000 region bytes are there. Open itself refuses
    // this, before the block is asked for.
    file.resize(320 + 100);
    BinFileReader reader;
    EXPECT_EQ(reader.Open(file).error, BinFileError::Truncated);
}

TEST(BinFileReaderTest, MalformedItemStreamsAreRefused) {
    // A case either changes the job before the file is generated or patches the finished bytes;
    // the function it does not use is null.
    struct Case {
        const char* name;
        std::function<void(bingen::VornMJob&)> change;
        std::function<void(Bytes&, const VornMLayout&)> patch;
        BinFileError error;
    };
    // Within an item the length is at offset 0, the id at 2 and, for calibration, the byte count
    // at 4. The floats take 16 bytes, so a count of 20 runs past the item, and 6 is no multiple of
    // 4. A length of 0xFFF0 = 65520 reaches beyond this small file.
    const std::vector<Case> cases = {
        {"information longer than 320 bytes", [](bingen::VornMJob& j) { j.info = bingen::InfoPayload(321); },
         nullptr, BinFileError::InfoTooLong},
        {"item length past the file", nullptr,
         [](Bytes& f, const VornMLayout& l) { bytes::PutU16LE(f.data() + l.calibration.offset, 0xFFF0); },
         BinFileError::BadItem},
        {"calibration count past its item", nullptr,
         [](Bytes& f, const VornMLayout& l) { bytes::PutU16LE(f.data() + l.calibration.offset + 4, 20); },
         BinFileError::BadCalibrationItem},
        {"calibration count not whole floats", nullptr,
         [](Bytes& f, const VornMLayout& l) { bytes::PutU16LE(f.data() + l.calibration.offset + 4, 6); },
         BinFileError::BadCalibrationItem},
        {"no calibration item", nullptr,
         [](Bytes& f, const VornMLayout& l) { bytes::PutU16LE(f.data() + l.calibration.offset + 2, 482); },
         BinFileError::MissingCalibration},
        {"no end item", nullptr,
         [](Bytes& f, const VornMLayout& l) {
             // The end item gets another id, and the file is cut right behind its head. Without
             // the cut, the sample bytes that follow would be read as further items.
             bytes::PutU16LE(f.data() + l.endItemOffset + 2, 1);
             f.resize(l.endItemOffset + 4);
         },
         BinFileError::MissingEnd},
    };
    for (const Case& c : cases) {
        bingen::VornMJob job = VornMJob(4);
        if (c.change)
            c.change(job);
        Bytes file = bingen::Generate(job);
        if (c.patch) {
            // The patch needs the item offsets, so the undamaged file is read first to find them.
            BinFileReader good;
            VornMLayout layout;
            ASSERT_TRUE(good.Open(file).Ok());
            ASSERT_TRUE(good.ReadVornMLayout(layout).Ok());
            c.patch(file, layout);
        }
        const Bytes exact(file); // a buffer of exactly the file's length
        BinFileReader reader;
        // Open looks at the header and not at the items, so it still succeeds for these files.
        ASSERT_TRUE(reader.Open(exact).Ok()) << c.name;
        VornMLayout layout;
        const BinFileResult r = reader.ReadVornMLayout(layout);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_FALSE(r.message.empty()) << c.name;
        // BeginRecords has to find the end item to know where samples start, so it must fail on
        // the same streams.
        EXPECT_FALSE(reader.BeginRecords().Ok()) << c.name;
    }
}

TEST(BinFileReaderTest, UnreadableFileAndNonVornMLayoutAreRefused) {
    BinFileReader reader;
    // The explicit std::string selects the overload that takes a path.
    EXPECT_EQ(reader.Open(std::string("/nonexistent/job.BIN")).error, BinFileError::Unreadable);
    // A failed Open leaves the reader closed, yet the same reader can open another file
    // afterwards.
    EXPECT_EQ(reader.BeginRecords().error, BinFileError::NotOpen);
    const Bytes file = bingen::Generate(PlainJob(2));
    ASSERT_TRUE(reader.Open(file).Ok());
    VornMLayout layout;
    // A DALK file has no item stream, so asking for one is an error of kind and not of content.
    EXPECT_EQ(reader.ReadVornMLayout(layout).error, BinFileError::WrongKind);
}

TEST(BinFileReaderTest, CallerRecordSizeLeavesTheTailApart) {
    const Bytes file = bingen::Generate(PlainJob(5)); // 100 bytes of records
    BinFileReader reader;
    ASSERT_TRUE(reader.Open(file).Ok());
    // The size given here replaces the 20 bytes of the module map: three records of 33 use 99 of
    // the 100 bytes, and one is left as tail.
    ASSERT_TRUE(reader.BeginRecords(33).Ok());
    EXPECT_EQ(reader.RecordCount(), 3u);
    EXPECT_EQ(reader.TrailingBytes(), 1u);
    // 2000 bytes is more than a block holds, and a caller's size is held to the same limit as one
    // from the map.
    EXPECT_EQ(reader.BeginRecords(2000).error, BinFileError::BadModuleMap);
}

// --- directories and header completion --------------------------------------

std::vector<DalkJobEntry> DalkDirectory() {
    // Each entry holds the job's end block and its time. The end block is where the next job
    // starts, so these jobs cover 0 to 100, 100 to 250 and 250 to 251.
    return {{100, {8, 0, 0, 1, 12, 26}}, {250, {9, 0, 0, 2, 12, 26}}, {251, {10, 0, 0, 3, 12, 26}}};
}

TEST(BinFileDirectoryTest, DalkListEndsAtTheFirstEmptyEntry) {
    // An entry takes 8 bytes, so 250 bytes hold 31 of them with 2 left over. Entry 3 stays zero
    // and ends the list.
    Bytes raw(250, 0);
    const auto entries = DalkDirectory();
    for (size_t k = 0; k < entries.size(); ++k)
        entries[k].Encode(raw.data() + 8 * k);
    raw[8 * 4] = 7; // past the end marker: not a job
    EXPECT_EQ(DecodeDalkDirectory(raw), entries);
    // Erased bytes are not an empty entry, so the list runs on to the last whole one.
    EXPECT_EQ(DecodeDalkDirectory(Bytes(250, 0xFF)).size(), 31u);
}

TEST(BinFileDirectoryTest, VornMCountMustFitTheDirectory) {
    // An entry takes 15 bytes, a 3-byte last page and 12 bytes of information, so 250 bytes hold
    // 16 with 10 left over. The count comes from the caller, and 17 is the first that does not
    // fit.
    Bytes raw(250, 0);
    VornMJobEntry entry;
    entry.lastPage = 0x010203;
    entry.info = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 242, 1};
    entry.Encode(raw.data() + 15);
    std::vector<VornMJobEntry> entries;
    ASSERT_TRUE(DecodeVornMDirectory(raw, 16, entries).Ok());
    ASSERT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries[1], entry);
    EXPECT_EQ(entries[1].ViduSerial(), 242001);
    EXPECT_EQ(entries[1].JobTime(), (BinTime{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(DecodeVornMDirectory(raw, 17, entries).error, BinFileError::BadJobIndex);
    EXPECT_EQ(DecodeVornMDirectory(raw, -1, entries).error, BinFileError::BadJobIndex);
    // The refused calls leave the entries of the earlier successful call in place.
    EXPECT_EQ(entries.size(), 16u);
}

TEST(BinFileDirectoryTest, JobBoundsFollowThePreviousJob) {
    const auto dalk = DalkDirectory();
    // Starting from 1 proves that the zero for the first job is really written.
    uint16_t first = 1, end = 1;
    ASSERT_TRUE(DalkJobBlocks(dalk, 0, first, end).Ok());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 100);
    ASSERT_TRUE(DalkJobBlocks(dalk, 2, first, end).Ok());
    EXPECT_EQ(first, 250);
    EXPECT_EQ(end, 251);
    EXPECT_EQ(DalkJobBlocks(dalk, 3, first, end).error, BinFileError::BadJobIndex);
    // A job whose end block lies before that of the previous job has no valid range.
    const std::vector<DalkJobEntry> backwards = {{100, {}}, {50, {}}};
    EXPECT_EQ(DalkJobBlocks(backwards, 1, first, end).error, BinFileError::BadJobBounds);

    std::vector<VornMJobEntry> vornM(2);
    vornM[0].lastPage = 99;
    vornM[1].lastPage = 250;
    uint32_t firstPage = 1, lastPage = 1;
    ASSERT_TRUE(VornMJobPages(vornM, 0, firstPage, lastPage).Ok());
    EXPECT_EQ(firstPage, 0u);
    EXPECT_EQ(lastPage, 99u);
    ASSERT_TRUE(VornMJobPages(vornM, 1, firstPage, lastPage).Ok());
    // VORN-M pages are inclusive, so a job starts one page after the previous job's last page;
    // DALK jobs start at the previous end block itself.
    EXPECT_EQ(firstPage, 100u);
    EXPECT_EQ(lastPage, 250u);
    // With equal last pages the job would run from page 100 to 99, which is refused rather than
    // taken as empty.
    vornM[1].lastPage = 99;
    EXPECT_EQ(VornMJobPages(vornM, 1, firstPage, lastPage).error, BinFileError::BadJobBounds);
    EXPECT_EQ(VornMJobPages(vornM, -1, firstPage, lastPage).error, BinFileError::BadJobIndex);
}

TEST(BinFileCompletionTest, DalkCompletionByString) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> modules;
        int jobIndex;
        size_t vornCBlockLength;
        uint8_t kind;
        uint16_t firstBlock;
        uint16_t regionSize;
    };
    // The first block is the end block of the job before, or 0 for job 0. Regions are 4000 bytes
    // up to 500 doubles; 501 gives (501 + 10) * 8 = 4088 = 0x0FF8. A block length matters only for
    // VORN-C, so the other strings pass 0.
    const Case cases[] = {
        {"plain, first job", kPlainString, 0, 0, 0x20, 0, 0},
        {"plain, later job", kPlainString, 1, 0, 0x20, 100, 0},
        {"VORN-B", {{0xE0, 8}, {0xE1, 8}, {0xE2, 8}, {0xFF, 4}}, 2, 0, 0x30, 250, 4000},
        {"VORN-C of 500", kGyroString, 0, 500, 0x30, 0, 4000},
        {"VORN-C of 501", kGyroString, 0, 501, 0x30, 0, 0x0FF8},
        {"VORN-C of 300", kGyroString, 1, 300, 0x30, 100, 4000},
    };
    const auto directory = DalkDirectory();
    const BinTime connection{11, 12, 13, 16, 12, 26};
    for (const Case& c : cases) {
        BinFileHeader header = bingen::DalkHeader(c.modules);
        // The kind is cleared and the region size made wrong, so completion must set both, even
        // back to 0 for a plain string.
        header.kind = 0;
        header.dalk.gyroRegionSize = 1234;
        header.dalk.latitude = 0.0f;
        header.dalk.hurbCalibration[5] = 0x42; // what an earlier download left
        const auto before = header.Encode();
        // The kind byte is still 0 here, so the answer must come from the module map.
        EXPECT_EQ(DalkHeaderNeedsLatitude(header), c.kind == 0x30) << c.name;
        ASSERT_TRUE(
            CompleteDalkHeader(header, directory, {c.jobIndex, connection, -33.5f, c.vornCBlockLength}).Ok())
            << c.name;
        const auto image = header.Encode();
        // Completion may not touch what the tool supplied: bytes 0 to 38 and 64 to 311 must come
        // out as they went in.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 39, image.begin())) << c.name;
        EXPECT_TRUE(std::equal(before.begin() + 64, before.begin() + 312, image.begin() + 64)) << c.name;
        EXPECT_EQ(image[63], c.kind) << c.name;
        EXPECT_EQ(bytes::U16LE(&image[39]), c.firstBlock) << c.name;
        EXPECT_EQ(bytes::U16LE(&image[41]), directory[size_t(c.jobIndex)].endBlock) << c.name;
        EXPECT_EQ(BinTime::Decode(&image[43]), connection) << c.name;
        EXPECT_EQ(BinTime::Decode(&image[49]), directory[size_t(c.jobIndex)].time) << c.name;
        EXPECT_EQ(bytes::U16LE(&image[318]), c.regionSize) << c.name;
        // A plain header keeps its latitude of 0, although the call passes -33.5.
        EXPECT_EQ(header.dalk.latitude, c.kind == 0x30 ? -33.5f : 0.0f) << c.name;
        BinFileHeader reread;
        // Completion leaves the block length at offset 310 alone, so it is set here; Decode then
        // checks it against the new region size.
        header.dalk.gyroBlockLength = uint16_t(c.vornCBlockLength);
        EXPECT_TRUE(BinFileHeader::Decode(header.Encode(), reread).Ok()) << c.name;
    }
}

TEST(BinFileCompletionTest, DalkCompletionRefusals) {
    const auto directory = DalkDirectory();
    BinFileHeader header = bingen::DalkHeader(kGyroString);
    const BinFileHeader before = header;
    EXPECT_EQ(CompleteDalkHeader(header, directory, {3, {}, 0.0f, 0}).error, BinFileError::BadJobIndex);
    // A region size that bytes 318-319 cannot hold.
    EXPECT_EQ(CompleteDalkHeader(header, directory, {0, {}, 0.0f, 8182}).error, BinFileError::ValueTooLarge);
    // Both refusals must come before the first change to the header.
    EXPECT_EQ(header, before);
    // (8181 + 10) * 8 = 65528 still fits in 16 bits; one double more makes 65536, which does not.
    EXPECT_TRUE(CompleteDalkHeader(header, directory, {0, {}, 0.0f, 8181}).Ok());
    EXPECT_EQ(header.dalk.gyroRegionSize, (8181 + 10) * 8);
}

TEST(BinFileCompletionTest, VornMHeaderIsBuiltFromClearedBytes) {
    std::vector<VornMJobEntry> directory(2);
    directory[0].lastPage = 99;
    directory[1].lastPage = 199;
    directory[1].info = {8, 15, 0, 14, 12, 26, 9, 9, 9, 9, 17, 5};
    VornMBuild build;
    build.jobIndex = 1;
    build.connectionTime = {10, 20, 30, 16, 12, 26};
    build.latitude = 12.5f;
    build.axisRecordA = {5, 17, 1, 2, 3, 4, 5, 6};
    build.axisRecordB = {5, 17, 7, 8, 9, 10, 11, 12};
    BinFileHeader header = bingen::DalkHeader(kGyroString, 300); // a stale DALK image
    ASSERT_TRUE(BuildVornMHeader(header, directory, build).Ok());
    const auto image = header.Encode();
    // Job 1 runs from page 99 + 1 = 100 to 199, and 12.5f is 0x41480000. Bytes not listed must be
    // zero, which shows that nothing of the DALK header survives.
    const auto expected = Image({
        {0, {10, 20, 30, 16, 12, 26, 100, 0, 0, 199, 0, 0}},
        {12, {0x00, 0x00, 0x48, 0x41}},
        {16, {8, 15, 0, 14, 12, 26, 9, 9, 9, 9, 17, 5}},
        {29, {0xA0, 0xFF, 0xFF}},
        {32, {5, 17, 1, 2, 3, 4, 5, 6, 5, 17, 7, 8, 9, 10, 11, 12}},
        {63, {0x40}},
    });
    EXPECT_EQ(image, expected);
    build.jobIndex = 2;
    EXPECT_EQ(BuildVornMHeader(header, directory, build).error, BinFileError::BadJobIndex);
}

TEST(BinFileCompletionTest, AssemblyCalibrationAdvice) {
    struct Case {
        int jobSerial, axisSerial;
        int64_t calibrationDay, connectionDay;
        bool advised;
    };
    // Sixty days in either direction are still accepted, 61 are not: 9860 passes, while 9861 and
    // 9739 lead to advice. Differing serials give advice even on the same day, except for job
    // serial 242001, where only the days count.
    const Case cases[] = {
        {17005, 17005, 9800, 9860, false},  {17005, 17005, 9800, 9861, true},
        {17005, 17005, 9800, 9739, true},   {17005, 17006, 9800, 9800, true},
        {242001, 17006, 9800, 9860, false}, {242001, 17006, 9800, 9861, true},
        {17005, 0, 1, 9800, true}, // erased axis record
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssemblyCalibrationAdvised(c.jobSerial, c.axisSerial, c.calibrationDay, c.connectionDay),
                  c.advised)
            << c.jobSerial << " " << c.axisSerial << " " << c.calibrationDay << " " << c.connectionDay;

    // From the header: VIDU-M 17-005 connected on 16 December 2026.
    BinFileHeader header = bingen::VornMHeader();
    header.vornM.jobInfo[10] = 17;
    header.vornM.jobInfo[11] = 5;
    EEAxis axis;
    axis.id = 17005;
    // The aux field of the axis record holds the calibration day, counted from 2000.
    axis.aux = int32_t(daycount::DaysSince2000(2026, 10, 17)); // 60 days before
    EXPECT_FALSE(AssemblyCalibrationAdvised(header.vornM, axis));
    // One day earlier makes it 61 days, just over the limit.
    axis.aux -= 1;
    EXPECT_TRUE(AssemblyCalibrationAdvised(header.vornM, axis));
}

TEST(BinFileCompletionTest, RecordsPerBlockNeverStraddleBlocks) {
    // 32 records of 33 bytes take 1056 bytes and 26 of 40 take 1040, while a 27th would need 1080.
    // A size of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(binfile::RecordsPerBlock(33), 32u);
    EXPECT_EQ(binfile::RecordsPerBlock(40), 26u);
    EXPECT_EQ(binfile::RecordsPerBlock(0), 0u);
    EXPECT_EQ(binfile::GyroRegionSize(500), 4000u);
    EXPECT_EQ(binfile::GyroRegionSize(501), 4088u);
}

TEST(BinFileCompletionTest, ConnectionTimeFromLocalTime) {
    // tm counts months from 0 and years from 1900; BinTime counts months from 1 and years from
    // 2000, so month 11 of 2026 becomes 12 and 26.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 16;
    t.tm_hour = 11;
    t.tm_min = 12;
    t.tm_sec = 13;
    // With -1, mktime works out for itself whether summer time applies.
    t.tm_isdst = -1;
    EXPECT_EQ(BinTime::FromLocalTime(std::mktime(&t)), (BinTime{11, 12, 13, 16, 12, 26}));
    t.tm_year = 1999 - 1900;
    // mktime writes its findings back into t, so the flag is reset before the second call. A year
    // before 2000 cannot be expressed and gives no value.
    t.tm_isdst = -1;
    EXPECT_FALSE(BinTime::FromLocalTime(std::mktime(&t)).has_value());
}

} // namespace

} // namespace binfiletest
