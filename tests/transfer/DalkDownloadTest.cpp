// The DALK road against an in-memory head in virtual time: what reaches the
// .BIN and the data file, and how failures end.
#include "transfer/DalkDownload.h"
#include "platform/TextFile.h"
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/support/StoredUnits.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/SessionTrail.h"
#include "toolmodel/UnitTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using fakedl::Bytes;
using fakedl::FakeDownloadTool;
using fakedl::FakeHost;
using fakedl::SessionTrail;

// Reads the whole file as raw bytes; binary mode keeps line-end bytes from being translated. A
// file that cannot be opened gives an empty result instead of an error, so a test that indexes
// into the bytes has to check the size first.
Bytes ReadBinBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A head with a FENQ (36-byte block) and its own 4 bytes: 40-byte records,
// 26 to a block and 16 bytes of every block unused. Job 1 spans blocks 3-5.
struct DalkRig {
    // The constructor wires the fake tool to the host's port, and in interface mode 2 also makes
    // the tool echo. The block callback captures this, so a rig must stay where it was built: a
    // copy would go on serving the blocks of the first one.
    explicit DalkRig(int interfaceMode = 1)
        : host(interfaceMode), tool(host.port, FakeDownloadTool::Framing::Dalk) {
        tool.echoes = interfaceMode == 2;
        // UseString replaces host.toolInfo as a whole, so the subsample has to be set after it.
        // Tests that call UseString again must likewise set their own header fields afterwards.
        UseString({{"FENQ", 0xD2, 36}, {"DALK", 0xFF, 4}}, {true, false});
        host.toolInfo.dalk.subsample = 15;
        // The number in an entry is the block after the job's last one, and a job begins where the
        // entry before it ends. So job 0 covers blocks 0-2 and job 1 covers blocks 3-5.
        host.dalkJobs = {{3, {8, 0, 0, 1, 12, 26}}, {6, {9, 30, 15, 2, 12, 26}}};
        // The decoder's width is the filter's half-width W: with 1, a row averages three records.
        host.decoder.width = 1;
        tool.block = [this](uint16_t b) { return Block(b); };
    }

    struct Module {
        std::string name;
        uint8_t address;
        uint8_t length;
    };
    // Sets up the tool string on both sides from one list: the decoder's modules and the header's
    // module map. The two must agree on the record length, or the download refuses the job. The
    // selected flags go by module position, so they need one entry per module.
    void UseString(const std::vector<Module>& modules, std::vector<bool> selected) {
        std::vector<std::pair<uint8_t, uint8_t>> map;
        host.decoder.modules.clear();
        for (const Module& m : modules) {
            map.emplace_back(m.address, m.length);
            host.decoder.modules.emplace_back(m.name, m.length);
        }
        host.decoder.selected = std::move(selected);
        host.toolInfo = bingen::DalkHeader(map);
        // The kind starts at 0, so the 0x20 or 0x30 found after a run can only have been put there
        // by the download.
        host.toolInfo.kind = 0;
        // Both sizes follow from the modules set above, so they come last: 36 + 4 bytes give
        // 40-byte records, and a 1056-byte block holds 26 of them with 16 bytes over.
        recordSize = host.decoder.RecordSize();
        perBlock = binfile::kDalkBlockSize / recordSize;
    }

    // Gives the record at a place in a block: the override if a test planted one, otherwise bytes
    // made from the seed block * 100 + index. The same place gives the same bytes again, so tests
    // can rebuild the expected file. Seeds stay distinct as long as a block holds at most 100
    // records.
    Bytes Record(uint16_t block, size_t index) const {
        auto it = overrides.find({block, index});
        return it != overrides.end() ? it->second : bingen::Record(recordSize, uint32_t(block * 100 + index));
    }
    Bytes Block(uint16_t block) const {
        // The 0xCC fill stays visible only in the unused tail behind the last whole record. Should
        // those bytes be copied to the .BIN, the comparison with the joined records would fail.
        Bytes data(binfile::kDalkBlockSize, 0xCC);
        for (size_t i = 0; i < perBlock; ++i) {
            const Bytes r = Record(block, i);
            std::copy(r.begin(), r.end(), data.begin() + std::ptrdiff_t(i * recordSize));
        }
        return data;
    }

    // The job index counts from 0, while the text shown to the user counts from 1. The job text is
    // fixed at "Job #: 2" whichever index is passed; the failure tests expect the number derived
    // from the index instead.
    DalkDownloadRequest Request(int job = 1) const {
        DalkDownloadRequest request;
        request.jobIndex = job;
        request.connectionTime = {14, 5, 6, 16, 12, 26};
        request.binPath = binPath;
        request.dataPath = dataPath;
        request.jobText = "Job #: 2 \nLAS File: " + dataPath;
        return request;
    }

    // Runs the download to its end; false when it did not end.
    bool Run(const DalkDownloadRequest& request) {
        // A refused start counts as an end too, so true does not mean success; the caller has to
        // look at State().
        if (!download.Start(request))
            return true;
        // The step limit turns a download that never finishes into a failed assertion instead of a
        // hanging test run.
        for (int steps = 0; steps < 100000; ++steps)
            if (!download.Step())
                return true;
        return false;
    }

    // Returns the data rows without the two heading lines. The minimum keeps the start iterator
    // inside the vector when the file has fewer than two lines, and the result is then empty.
    std::vector<std::string> Rows() const {
        std::vector<std::string> lines;
        textfile::ReadLines(dataPath, lines);
        return {lines.begin() + std::min<std::ptrdiff_t>(2, std::ptrdiff_t(lines.size())), lines.end()};
    }

    // The declaration order matters: the tool takes the host's port and the download takes the
    // host, so the host is built first and destroyed last. The folder must likewise precede the
    // two paths, whose initialisers call it.
    fakedl::TrailHost host;
    FakeDownloadTool tool;
    bingen::TempFolder folder;
    std::string binPath = folder.File("job.BIN");
    std::string dataPath = folder.File("job.las");
    size_t recordSize = 0;
    size_t perBlock = 0;
    // Keyed by block number and by the record's index inside that block, not inside the job.
    // Entries have to be recordSize bytes long, since Block lays records out at that distance.
    std::map<std::pair<uint16_t, size_t>, Bytes> overrides;
    DalkDownload download{host};
};

// Rows the centred filter of half-width w gives for a stream of channel
// values: the first record's value fills the history w times, rows start
// once 2w + 1 entries are in, and the last value is repeated w times.
std::vector<double> FilteredRows(const std::vector<double>& values, int w) {
    // The stream must hold at least one value, because front() and back() supply the padding. With
    // w = 1 the values 4, 7, 10 become 4, 4, 7, 10, 10 and give the rows 5, 7 and 9.
    std::vector<double> history(size_t(w), values.front());
    history.insert(history.end(), values.begin(), values.end());
    history.insert(history.end(), size_t(w), values.back());
    std::vector<double> rows;
    // Starting at index 2w takes back exactly the padding added, so n values give n rows. With w =
    // 0 a row is simply its own value.
    for (size_t i = size_t(2 * w); i < history.size(); ++i) {
        double sum = 0;
        for (size_t j = i - size_t(2 * w); j <= i; ++j)
            sum += history[j];
        rows.push_back(sum / (2 * w + 1));
    }
    return rows;
}

// The record's first two bytes read as an unsigned number, low byte first: 0x34, 0x12 gives
// 0x1234, or 4660. This has to match what the fake decoder takes as the channel, since the
// expected rows are computed from it.
double ChannelValue(const Bytes& record) {
    return record[0] | (record[1] << 8);
}

// Runs job 1 in both interface modes and rebuilds the .BIN, the data rows and the messages
// independently from the rig's records. A new rig for each mode keeps files and messages of the
// first pass out of the second.
TEST(DalkDownloadTest, WritesTheJobAsTheHeadRecordedIt) {
    for (int mode : {1, 2}) {
        DalkRig rig(mode);
        ASSERT_TRUE(rig.Run(rig.Request())) << mode;
        ASSERT_EQ(rig.download.State(), DownloadState::Completed) << mode;
        EXPECT_EQ(rig.download.Progress().status, "Download Completed");
        // The bar runs over the blocks read, 3 to 5, and ends full.
        EXPECT_EQ(rig.download.Progress().high, 5);
        EXPECT_EQ(rig.download.Progress().position, 5);

        // The header: what the connection stored, then the job's bounds and
        // times, kind 0x20 and no table region.
        const Bytes bin = ReadBinBytes(rig.binPath);
        // The checks below step up to 320 bytes into the file, so a shorter one has to stop the
        // test here.
        ASSERT_GE(bin.size(), 320u);
        // Built afresh instead of taken from the host, whose header the download itself changes.
        // The bounds are the first block and the block after the last, 3 and 6.
        BinFileHeader expected = bingen::DalkHeader({{0xD2, 36}, {0xFF, 4}});
        expected.dalk.firstBlock = 3;
        expected.dalk.endBlock = 6;
        expected.dalk.connectionTime = {14, 5, 6, 16, 12, 26};
        expected.dalk.jobTime = {9, 30, 15, 2, 12, 26};
        const auto image = expected.Encode();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), bin.begin())) << mode;
        // Looking at raw offsets as well catches a mistake in Encode, which the comparison above
        // would miss because both sides would share it. The bounds are 16-bit numbers with the low
        // byte first.
        EXPECT_EQ(Bytes(bin.begin() + 39, bin.begin() + 43), (Bytes{3, 0, 6, 0}));
        EXPECT_EQ(bin[63], 0x20);
        EXPECT_EQ(Bytes(bin.begin() + 318, bin.begin() + 320), (Bytes{0, 0}));

        // Then the 26 whole records of every block, in order; the unused
        // tail of a block never reaches the file.
        Bytes records;
        std::vector<double> values;
        for (uint16_t b = 3; b < 6; ++b)
            for (size_t i = 0; i < rig.perBlock; ++i) {
                const Bytes r = rig.Record(b, i);
                records.insert(records.end(), r.begin(), r.end());
                values.push_back(ChannelValue(r));
            }
        EXPECT_EQ(Bytes(bin.begin() + 320, bin.end()), records) << mode;

        // Rows: records from k + W on (k = 2 at subsample 15), the filter's
        // tail at the end; times from the initial delay plus a minute, one
        // second per record starting at k.
        const auto rows = rig.Rows();
        // The first two records are only copied to the .BIN, so the filter sees 78 - 2 = 76 values
        // and, with its padding, gives 76 rows. The first of them stands at 120 + 60 + 2 = 182 s.
        const auto filtered = FilteredRows({values.begin() + 2, values.end()}, 1);
        ASSERT_EQ(rows.size(), filtered.size()) << mode;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], numbers::Format("%12.2f %9.3f", 120 + 60 + 2.0 + double(i), filtered[i])) << i;
        std::vector<std::string> heading;
        textfile::ReadLines(rig.dataPath, heading);
        EXPECT_EQ(heading[1], "#Original BIN File: " + rig.binPath);

        // The order is part of the check, because the texts below are picked by position: code 0
        // carries the request's job text and 363 the report per tool.
        EXPECT_EQ(rig.host.sink.Codes(), (std::vector<int>{362, 0, 363}));
        EXPECT_EQ(rig.host.sink.posted[1].text, "Job #: 2 \nLAS File: " + rig.dataPath);
        EXPECT_EQ(rig.host.sink.posted[2].text, "CAN errors percentage by Tool: \nFENQ: 0.00 % \n");
    }
}

// Uses records so long that neither the copied prefix nor the search for a head record fits into
// one block, so both have to fetch further blocks by themselves.
TEST(DalkDownloadTest, PrefixAndHeadSearchReachIntoLaterBlocks) {
    // 264-byte records: four to a block. At subsample 1 the first 16 records
    // (four blocks) are only copied, and the head search looks at the ten
    // after them, across three more blocks.
    DalkRig rig;
    // 200 + 60 + 4 = 264 bytes, and 1056 / 264 = 4 records to a block with nothing left over.
    rig.UseString({{"FENQ", 0xD2, 200}, {"HURB", 0xE8, 60}, {"DALK", 0xFF, 4}}, {true, true, false});
    rig.host.toolInfo.dalk.subsample = 1;
    // A single entry ending at 9 makes job 0 cover blocks 0-8, which is 36 records.
    rig.host.dalkJobs = {{9, {}}};
    rig.host.decoder.width = 2;
    // Turning down every candidate drives the search through all ten records; accepting one could
    // end it before the later blocks are needed.
    rig.host.decoder.acceptsHead = [](auto) { return false; };
    rig.host.units.mask = UNITS_HOURS;
    rig.host.units.time = DisplayUnits::FromMask(UNITS_HOURS).time;
    ASSERT_TRUE(rig.Run(rig.Request(0)));
    ASSERT_EQ(rig.download.State(), DownloadState::Completed);

    Bytes records;
    std::vector<std::vector<uint8_t>> heads;
    for (uint16_t b = 0; b < 9; ++b)
        for (size_t i = 0; i < 4; ++i) {
            const Bytes r = rig.Record(b, i);
            records.insert(records.end(), r.begin(), r.end());
            // The running index picks records 16 to 25, in blocks 4, 5 and 6. The last four bytes
            // are the DALK module's own part of the record, and that is what the decoder must be
            // shown, in order, for both voltages and currents.
            if (b * 4 + i >= 16 && b * 4 + i < 26)
                heads.emplace_back(r.end() - 4, r.end());
        }
    const Bytes bin = ReadBinBytes(rig.binPath);
    EXPECT_EQ(Bytes(bin.begin() + 320, bin.end()), records);
    EXPECT_EQ(rig.host.decoder.voltagesSeen, heads);
    EXPECT_EQ(rig.host.decoder.currentsSeen, heads);
    // 36 records, 16 copied, 2 for the warm-up, 2 of tail: 20 rows, in hours.
    const auto rows = rig.Rows();
    ASSERT_EQ(rows.size(), 20u);
    // At subsample 1 records are 1/15 s apart, so the sixteen copied ones take 16/15 s. The first
    // row is at 181.07 s, written as 0.050296 hours.
    EXPECT_EQ(rows[0].substr(0, 12), numbers::Format("%12.6f", (120 + 60 + 16.0 / 15) / 3600));
    // Three modules, two with selected channels: both reported.
    EXPECT_EQ(rig.host.sink.posted.back().text,
              "CAN errors percentage by Tool: \nFENQ: 0.00 % \nHURB: 0.00 % \n");
}

// With half-width 0 there is nothing to fill in advance. A warm-up that still took a record would
// lose the first row, so both the row count and the first value are checked.
TEST(DalkDownloadTest, WarmUpOfWidthZeroTakesNoRecord) {
    DalkRig rig;
    rig.host.decoder.width = 0;
    ASSERT_TRUE(rig.Run(rig.Request()));
    // Every record after the copied two gives a row of its own value.
    const auto rows = rig.Rows();
    ASSERT_EQ(rows.size(), 3 * 26 - 2u);
    // Index 2 of block 3 is the first record after the two copied ones, and its time is 120 + 60 +
    // 2 = 182 s.
    EXPECT_EQ(rows[0], numbers::Format("%12.2f %9.3f", 182.0, ChannelValue(rig.Record(3, 2))));
}

// Every combination of the three time bits, and none: the rows' times are
// in the display time unit with its decimals.
TEST(DalkDownloadTest, RowsTakeTheDisplayTimeUnit) {
    for (const int32_t mask : testunits::EveryTimeMask()) {
        SCOPED_TRACE(mask);
        DalkRig rig;
        // Without averaging, the first row depends only on the start time, which is 182 s in each
        // unit's own scale.
        rig.host.decoder.width = 0;
        rig.host.units = DisplayUnits::FromMask(mask);
        const TimeUnit& unit = rig.host.units.time;
        ASSERT_TRUE(rig.Run(rig.Request()));
        const auto rows = rig.Rows();
        ASSERT_FALSE(rows.empty());
        // The first 12 characters of a row are its time column. 182 s divided by the unit's factor
        // gives 3.03 in minutes, for example, if that unit shows two decimals.
        EXPECT_EQ(rows[0].substr(0, 12),
                  numbers::Format("%12.*f", unit.decimals, 182.0 / double(unit.factor)));
    }
}

// Plants an end marker inside the middle block and checks that the rest of this block is dropped
// while the next block is still read. The request's avoidEof flag alters only the times of what
// follows.
TEST(DalkDownloadTest, EndMarkerEndsItsBlock) {
    for (bool avoidEof : {false, true}) {
        DalkRig rig;
        Bytes marker = bingen::Record(40, 999);
        // The marker is recognised by the head's own last four bytes all being 0xFE; the remaining
        // bytes are ordinary record data.
        std::fill(marker.end() - 4, marker.end(), 0xFE);
        // Index 10 leaves the ten records 0-9 of block 4 in use and drops 16: the marker and the
        // 15 after it.
        rig.overrides[{4, 10}] = marker;
        DalkDownloadRequest request = rig.Request();
        request.avoidEof = avoidEof;
        ASSERT_TRUE(rig.Run(request));
        ASSERT_EQ(rig.download.State(), DownloadState::Completed);
        // Blocks 3 and 5 whole, block 4 up to the marker.
        EXPECT_EQ(ReadBinBytes(rig.binPath).size(), 320u + (26 + 10 + 26) * 40u) << avoidEof;
        const auto rows = rig.Rows();
        // 26 + 10 + 26 = 62 records are kept and the first two give no row, which leaves 60.
        ASSERT_EQ(rows.size(), 62u - 2u) << avoidEof;
        // With "Avoid EOF" the time base moves on by the 16 skipped records.
        const double last = 180 + 2 + 59 + (avoidEof ? 16 : 0);
        EXPECT_EQ(rows.back().substr(0, 12), numbers::Format("%12.2f", last)) << avoidEof;
        // The jump shows between rows 32 and 33. Row 33 is centred on the last record before the
        // marker, but with W = 1 it is written only when the next record, the first of block 5,
        // has come in, and by then the time base has moved. So it reads 215 s, or 231 s with the
        // flag.
        EXPECT_EQ(rows[32].substr(0, 12), numbers::Format("%12.2f", 180.0 + 2 + 32)) << avoidEof;
        EXPECT_EQ(rows[33].substr(0, 12), numbers::Format("%12.2f", 180.0 + 2 + 33 + (avoidEof ? 16 : 0)))
            << avoidEof;
    }
}

// Marks half of block 5 as empty for the FENQ and checks the share reported at the end, which
// counts the copied records as well as those that give rows.
TEST(DalkDownloadTest, EmptyBlocksAreReportedPerTool) {
    DalkRig rig;
    for (size_t i = 0; i < 13; ++i) {
        // The seed 500 + i is the one Record uses for block 5, so these records differ from the
        // ordinary ones in their first byte alone.
        Bytes r = bingen::Record(40, uint32_t(500 + i));
        r[0] = 0xEE;
        rig.overrides[{5, i}] = r;
    }
    ASSERT_TRUE(rig.Run(rig.Request()));
    // 13 empty of the 78 counted samples (2 copied, 76 rows): 16.67 %.
    EXPECT_EQ(rig.host.sink.posted.back().text, "CAN errors percentage by Tool: \nFENQ: 16.67 % \n");
}

// One 40-byte module keeps the record size and the block layout of the other tests, so the missing
// 363 message can only come from the string having a single module.
TEST(DalkDownloadTest, SingleModuleStringHasNoCanReport) {
    DalkRig rig;
    rig.UseString({{"DALK", 0xFF, 40}}, {true});
    ASSERT_TRUE(rig.Run(rig.Request()));
    EXPECT_EQ(rig.host.sink.Codes(), (std::vector<int>{362, 0}));
}

// Runs one link fault per case and compares the final state and the complete list of message
// codes. A fault the download recovers from must leave no trace in the codes or in the .BIN; one
// it cannot recover from must leave no files.
TEST(DalkDownloadTest, LinkFaults) {
    struct Case {
        const char* name;
        std::function<void(DalkRig&)> fault;
        int job;
        DownloadState state;
        std::vector<int> codes;
    };
    // The same refusal ends in 357 for job 0 and in 356 for a later job, which is why both appear.
    // The 355 before it reports the refused selection itself.
    const Case cases[] = {
        {"first job refused",
         [](DalkRig& r) { r.tool.refuseSelects = 1; },
         0,
         DownloadState::Failed,
         {355, 357}},
        {"later job refused",
         [](DalkRig& r) { r.tool.refuseSelects = 1; },
         1,
         DownloadState::Failed,
         {355, 356}},
        // A silent tool shows the link's time-out box, then the failure.
        {"silent head", [](DalkRig& r) { r.tool.silent = true; }, 1, DownloadState::Failed, {356, 356}},
        {"first block short once",
         [](DalkRig& r) { r.tool.shortRead = {3}; },
         1,
         DownloadState::Completed,
         {362, 0, 363}},
        {"later block lost once",
         [](DalkRig& r) { r.tool.failRead = {4}; },
         1,
         DownloadState::Completed,
         {362, 0, 363}},
        {"silent after the first block",
         [](DalkRig& r) {
             // The tool goes silent while it serves a block, so block 3 still arrives whole and
             // only the requests after it stay unanswered.
             r.tool.block = [&r](uint16_t b) {
                 r.tool.silent = true;
                 return r.Block(b);
             };
         },
         1,
         DownloadState::Failed,
         {360, 360}},
        {"reselection refused in warm-up",
         [](DalkRig& r) {
             // With half-width 30 the warm-up needs more than the 24 records that block 3 has left
             // after the two copied ones, so it must read on into block 4. That read fails and
             // forces a new selection.
             r.host.decoder.width = 30;
             r.tool.failRead = {4};
             r.tool.block = [&r](uint16_t b) {
                 // Refusals are switched on only once block 3 is served; set earlier, they would
                 // hit the job's first selection and end in 356. Five refusals use up the tries,
                 // hence five times 355 before the 358.
                 if (b == 3)
                     r.tool.refuseSelects = 5;
                 return r.Block(b);
             };
         },
         1,
         DownloadState::Failed,
         {355, 355, 355, 355, 355, 358}},
    };
    for (const Case& c : cases) {
        DalkRig rig;
        c.fault(rig);
        // This is the host's virtual clock, so the limit below is 60 seconds of simulated waiting
        // and does not depend on the speed of the machine.
        const int64_t start = rig.host.clock.NowMs();
        ASSERT_TRUE(rig.Run(rig.Request(c.job))) << c.name;
        EXPECT_EQ(rig.download.State(), c.state) << c.name;
        EXPECT_EQ(rig.host.sink.Codes(), c.codes) << c.name;
        // No fault keeps the download waiting for long.
        EXPECT_LT(rig.host.clock.NowMs() - start, 60000) << c.name;
        if (c.state == DownloadState::Failed) {
            EXPECT_EQ(rig.download.Progress().status, "Download Failed") << c.name;
            EXPECT_FALSE(std::filesystem::exists(rig.binPath)) << c.name;
            EXPECT_FALSE(std::filesystem::exists(rig.dataPath)) << c.name;
        } else {
            // An undisturbed run gives the reference: a retry must neither repeat nor skip bytes.
            // Only the .BIN files are compared, because the data file names its own .BIN path in
            // the heading and so differs between two folders.
            DalkRig clean;
            ASSERT_TRUE(clean.Run(clean.Request(c.job)));
            EXPECT_EQ(ReadBinBytes(rig.binPath), ReadBinBytes(clean.binPath)) << c.name;
        }
    }
}

// However the head fails, the engineer finds the job and the reason in the
// messages window and in the session log, under the failure's code; the bare
// time-out box is neither listed nor logged.
TEST(DalkDownloadTest, FailuresAreListedAndLoggedWithTheJob) {
    const std::string timeout = "Connection Error: Timeout while waiting for the device's answer";
    struct Case {
        const char* name;
        std::function<void(DalkRig&)> fault;
        int job;
        std::string type;
        std::string reason;
        bool timeoutBox;
    };
    const Case cases[] = {
        {"silent mid-download",
         [](DalkRig& r) {
             // Block 4 itself is still delivered and the silence starts behind it. That makes
             // block 5 the one named in the reason, with 2 of 3 blocks read.
             r.tool.block = [&r](uint16_t b) {
                 r.tool.silent = b == 4;
                 return r.Block(b);
             };
         },
         1, "ERROR360",
         "Block 5 was not read, and the tool did not answer its selection 5 times.\n"
         "2 of 3 blocks had come; the unfinished .BIN and data files were deleted.",
         true},
        {"silent from the start", [](DalkRig& r) { r.tool.silent = true; }, 0, "ERROR357",
         "The tool did not answer the selection of the job's first block (0).\n"
         "0 of 3 blocks had come; the unfinished .BIN and data files were deleted.",
         true},
        {"blocks that stop coming whole",
         [](DalkRig& r) {
             // The counter lives inside the lambda, which therefore has to be mutable. Only the
             // first read, block 3, is whole; from then on the blocks are cut to 100 bytes.
             r.tool.block = [&r, reads = 0](uint16_t b) mutable {
                 Bytes data = r.Block(b);
                 if (++reads > 1)
                     data.resize(100);
                 return data;
             };
         },
         1, "ERROR361",
         "Block 4 did not come whole in 5 reads.\n"
         "1 of 3 blocks had come; the unfinished .BIN and data files were deleted.",
         true},
        {"first block refused", [](DalkRig& r) { r.tool.refuseSelects = 1; }, 1, "ERROR356",
         "The tool refused the selection of the job's first block (3).\n"
         "0 of 3 blocks had come; the unfinished .BIN and data files were deleted.",
         false},
        {"job not in the directory", [](DalkRig& r) { r.host.dalkJobs.pop_back(); }, 1, "ERROR364",
         "Job 1 is not in the directory of 1 jobs.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DalkRig rig;
        c.fault(rig);
        // What the dialog shows under the boxes when they come.
        std::vector<std::string> statusAtPost;
        // The hook looks at the state at the very moment a message is posted. It holds the
        // download to an order: delete the files and set the failed status first, and only then
        // show the box.
        rig.host.sink.onPost = [&](const fakedl::Posted& posted) {
            // The refusal is told at once, while the download still tries.
            if (posted.code == download::kCodeSelectRefused)
                return;
            statusAtPost.push_back(rig.download.Progress().status);
            EXPECT_FALSE(std::filesystem::exists(rig.binPath)) << "the half .BIN stays while the box shows";
        };
        ASSERT_TRUE(rig.Run(rig.Request(c.job)));
        ASSERT_EQ(rig.download.State(), DownloadState::Failed);

        // The job number counts from 1 here and comes from the request's index, while the reason
        // of the directory case names the index itself, counted from 0.
        const std::string text = "Download failed, " + numbers::Format("Job #: %i \n", c.job + 1) + c.reason;
        const SessionTrail& trail = rig.host.trail;
        // Exactly one entry is required in the list and one in the log, so a failure reported
        // twice fails the test just as a missing one does.
        const auto listed = SessionTrail::OfType(trail.listed, c.type);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].text, text);
        const auto logged = SessionTrail::OfType(trail.logged, c.type);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].text, text);
        for (const auto& line : trail.logged)
            EXPECT_EQ(line.text.find("Timeout while waiting"), std::string::npos) << line.type;
        // A tool that refuses does answer, so no time-out box may appear in the refusal cases.
        EXPECT_EQ(trail.boxes, c.timeoutBox ? std::vector<std::string>{timeout} : std::vector<std::string>{});
        ASSERT_FALSE(statusAtPost.empty());
        EXPECT_EQ(statusAtPost.back(), "Download Failed");
    }
}

// Shows that rereading a short block has a limit. Without one, Run would use up its steps and
// return false.
TEST(DalkDownloadTest, ReadsThatKeepFailingEndTheDownload) {
    DalkRig rig;
    int reads = 0;
    rig.tool.block = [&](uint16_t b) {
        // Every read after the first block comes up short.
        Bytes data = rig.Block(b);
        if (++reads > 1)
            data.resize(100);
        return data;
    };
    ASSERT_TRUE(rig.Run(rig.Request()));
    EXPECT_EQ(rig.download.State(), DownloadState::Failed);
    EXPECT_EQ(rig.host.sink.Codes(), (std::vector<int>{361, 361}));
    // Seven reads in all: the whole one of block 3 and six that came short. An exact count fixes
    // the number of retries, not just that there is an end.
    EXPECT_EQ(reads, 1 + 1 + 5);
}

// Each setup makes the job impossible before anything is sent. Start must then return false with a
// single message, the header unchanged, nothing written to the port and no .BIN created.
TEST(DalkDownloadTest, RefusedJobsLeaveTheImageAndTheDisk) {
    struct Case {
        const char* name;
        std::function<void(DalkRig&)> setup;
    };
    const Case cases[] = {
        {"both gyro modules",
         [](DalkRig& r) {
             // 20 + 16 + 4 bytes still make a 40-byte record, so the length gives no reason to
             // refuse; the two gyro modules together do.
             r.UseString({{"VORN-B", 0xE0, 20}, {"VORN-C", 0xE3, 16}, {"DALK", 0xFF, 4}},
                         {true, true, false});
         }},
        {"gyro block not of the header's length",
         [](DalkRig& r) {
             r.UseString({{"VORN-C", 0xE3, 36}, {"DALK", 0xFF, 4}}, {true, false});
             // The block has 300 values while the header announces 320.
             r.host.gyroBlocks[0xE3] = std::vector<double>(300, 1.0);
             r.host.toolInfo.dalk.gyroBlockLength = 320;
         }},
        {"record not matching the map",
         [](DalkRig& r) {
             // Adding a module to the decoder alone makes its record 44 bytes, while the header's
             // map still adds up to 40.
             r.host.decoder.modules.push_back({"X", 4});
         }},
        {"subsample 0", [](DalkRig& r) { r.host.toolInfo.dalk.subsample = 0; }},
        {"job not in the directory", [](DalkRig& r) { r.host.dalkJobs.pop_back(); }},
    };
    for (const Case& c : cases) {
        DalkRig rig;
        c.setup(rig);
        // Taken after the setup, which may change the header itself, so that the comparison below
        // sees only what Start did.
        const BinFileHeader before = rig.host.toolInfo;
        EXPECT_FALSE(rig.download.Start(rig.Request())) << c.name;
        EXPECT_EQ(rig.download.State(), DownloadState::Failed) << c.name;
        ASSERT_EQ(rig.host.sink.posted.size(), 1u) << c.name;
        EXPECT_EQ(rig.host.sink.posted[0].code, download::kCodeJobRefused) << c.name;
        EXPECT_EQ(rig.host.toolInfo, before) << c.name;
        EXPECT_TRUE(rig.host.port.writes.empty()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(rig.binPath)) << c.name;
    }
}

// A string with a gyro module gets a table region between header and records. The file is read
// back through BinFileReader, which has to find the table, the latitude and all the records behind
// the region.
TEST(DalkDownloadTest, GyroStringWritesItsTableRegion) {
    DalkRig rig;
    rig.UseString({{"VORN-C", 0xE3, 36}, {"DALK", 0xFF, 4}}, {true, false});
    std::vector<double> block(501);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = double(i) + 0.5;
    rig.host.gyroBlocks[0xE3] = block;
    // Has to follow UseString, which replaces the header, and must equal the number of values in
    // the block, or the job is refused.
    rig.host.toolInfo.dalk.gyroBlockLength = 501;
    DalkDownloadRequest request = rig.Request();
    request.latitude = -31.25f;
    ASSERT_TRUE(rig.Run(request));
    ASSERT_EQ(rig.download.State(), DownloadState::Completed);
    EXPECT_EQ(rig.host.latitude, -31.25f);

    BinFileReader reader;
    ASSERT_TRUE(reader.Open(rig.binPath).Ok());
    EXPECT_EQ(reader.Header().kind, 0x30);
    EXPECT_EQ(reader.Header().dalk.gyroRegionSize, 0x0FF8);
    EXPECT_EQ(reader.Header().dalk.latitude, -31.25f);
    std::vector<double> read;
    ASSERT_TRUE(reader.ReadGyroBlock(read).Ok());
    EXPECT_EQ(read, block);
    ASSERT_TRUE(reader.BeginRecords().Ok());
    // 3 blocks of 26 records. With no bytes trailing, this shows that the records start right
    // where the reader expects the region to end.
    EXPECT_EQ(reader.RecordCount(), 78u);
    EXPECT_EQ(reader.TrailingBytes(), 0u);
    EXPECT_EQ(rig.host.toolInfo.kind, 0x30);
}

// Cancels after one step, with a block already asked for, then runs the same download object
// again. Its second file must equal that of a fresh rig, so nothing of the cancelled run may be
// left over.
TEST(DalkDownloadTest, CancelDeletesBothFiles) {
    DalkRig rig;
    ASSERT_TRUE(rig.download.Start(rig.Request()));
    ASSERT_TRUE(rig.download.Step());
    rig.download.Cancel();
    EXPECT_EQ(rig.download.State(), DownloadState::Canceled);
    EXPECT_EQ(rig.download.Progress().status, "Canceled");
    // Once cancelled, a further step must report the end and do no more work.
    EXPECT_FALSE(rig.download.Step());
    EXPECT_FALSE(std::filesystem::exists(rig.binPath));
    EXPECT_FALSE(std::filesystem::exists(rig.dataPath));
    // The block asked for before the cancel does not reach the next run.
    ASSERT_TRUE(rig.Run(rig.Request()));
    EXPECT_EQ(rig.download.State(), DownloadState::Completed);
    DalkRig clean;
    ASSERT_TRUE(clean.Run(clean.Request()));
    EXPECT_EQ(ReadBinBytes(rig.binPath), ReadBinBytes(clean.binPath));
}

} // namespace

namespace {

// Both runs use the same paths. The refusal has to come before the output files are opened, and it
// must not clean up like a failed download, or the good files of the first run would be lost.
TEST(DalkDownloadTest, RefusedRunKeepsTheFilesOfTheRunBefore) {
    DalkRig rig;
    ASSERT_TRUE(rig.Run(rig.Request()));
    ASSERT_EQ(rig.download.State(), DownloadState::Completed);
    // The directory has two jobs, so index 7 is outside it.
    EXPECT_FALSE(rig.download.Start(rig.Request(7)));
    EXPECT_EQ(rig.download.State(), DownloadState::Failed);
    EXPECT_TRUE(std::filesystem::exists(rig.binPath));
    EXPECT_TRUE(std::filesystem::exists(rig.dataPath));
}

} // namespace
