/*
 * Checks the recal functions that write new calibration values into job files, and the reader of
 * pressure calibration files. The tests generate a job, write it to a temporary folder, call one
 * function on its path and compare the file with expected bytes built here. Fixed-size values and
 * gyro tables are patched in place. A VORN-M table is written in place while it fits its item and
 * otherwise makes the function rebuild the file under the same name. Whatever is refused or fails
 * must leave the job byte for byte as it was.
 */
#include "transfer/BinRecalibration.h"

#include "platform/Bytes.h"
#include "platform/OutputFile.h"
#include "platform/OutputFileFaults.h"
#include "tests/datafiles/BinFileGenerator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using bingen::Bytes;
using recal::PatchResult;
using recal::VornMTableResult;

// FENQ, HURB, NIBR, DALK: a tool-string file without a gyro region.
Bytes ToolStringFile() {
    bingen::DalkJob job;
    job.header = bingen::DalkHeader({{0xD2, 4}, {0xE8, 12}, {0xEB, 6}, {0xFF, 4}});
    // The record size is the sum of the tool sizes above: 4 + 12 + 6 + 4 = 26.
    job.records = bingen::Records(10, 26);
    return bingen::Generate(job);
}

// VORN-B + DALK with a block of 250 doubles in its 4000-byte region.
Bytes VornBFile() {
    bingen::DalkJob job;
    job.header = bingen::DalkHeader({{0xE0, 20}, {0xFF, 4}}, 250);
    job.gyroBlock.resize(250);
    // The block holds 1.0 to 250.0 and takes 2000 bytes, half of the region, so a longer table can
    // still fit.
    std::iota(job.gyroBlock.begin(), job.gyroBlock.end(), 1.0);
    job.records = bingen::Records(12, 24);
    return bingen::Generate(job);
}

// A VORN-M job: information item, a calibration item of `values` floats, an
// item of another kind, the end item and 20 samples.
Bytes VornMFile(size_t values = 40) {
    bingen::VornMJob job;
    job.header = bingen::VornMHeader();
    job.info = bingen::InfoPayload(64);
    job.calibration.resize(values);
    // Gives 0.5, 1.5 and so on, up to 39.5 for 40 values, so a shifted or swapped value shows up
    // in a comparison.
    std::iota(job.calibration.begin(), job.calibration.end(), 0.5f);
    job.otherItems = {{7, Bytes{9, 8, 7, 6, 5}}};
    job.samples = bingen::Records(20, binfile::kVornMRecordSize, 100);
    return bingen::Generate(job);
}

// The expected bytes are made here and not with the recal functions, so a mistake in the byte
// order there cannot cancel itself out.
Bytes Le64(double v) {
    Bytes out(8);
    bingen::PutDoubleLE(out.data(), v);
    return out;
}

Bytes Le32(float v) {
    Bytes out(4);
    bytes::PutU32LE(out.data(), std::bit_cast<uint32_t>(v));
    return out;
}

// Write and Read move whole files between memory and the temporary folder, Patched builds the
// expected contents, and Names shows whether a function left extra files behind. Write uses the
// same name unless told otherwise, so each round of a loop starts from a fresh job.BIN.
class BinRecalibrationTest : public ::testing::Test {
protected:
    std::string Write(const Bytes& bytes, const std::string& name = "job.BIN") {
        const std::string path = m_folder.File(name);
        EXPECT_TRUE(bingen::WriteFile(path, bytes));
        return path;
    }
    static Bytes Read(const std::string& path) {
        const std::string text = ReadBytes(path);
        return Bytes(text.begin(), text.end());
    }
    // The original with `patch` put at offset.
    static Bytes Patched(Bytes bytes, size_t offset, const Bytes& patch) {
        std::copy(patch.begin(), patch.end(), bytes.begin() + std::ptrdiff_t(offset));
        return bytes;
    }

    // The names in the folder.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    bingen::TempFolder m_folder;
};

TEST_F(BinRecalibrationTest, EachValueLandsAtItsOffsetAndNothingElseChanges) {
    std::array<double, 30> coefficients{};
    Bytes hurb;
    for (size_t i = 0; i < coefficients.size(); ++i) {
        // Runs from -7.25 to 36.25 in steps of 1.5. The thirty doubles take 240 bytes, so they
        // fill offsets 64 to 303 and end before the NIBR byte at 305.
        coefficients[i] = 1.5 * double(i) - 7.25;
        const Bytes d = Le64(coefficients[i]);
        hurb.insert(hurb.end(), d.begin(), d.end());
    }
    struct Case {
        const char* name;
        bool vornM;
        std::function<PatchResult(const std::string&)> patch;
        size_t offset;
        Bytes expected;
    };
    // The gain is stored as thousandths cut toward zero. 1.2345 becomes 1234, or 0x04D2, and
    // -0.9999 becomes -999, or 0xFC19, where rounding would give -1000. Latitude and connection
    // time lie at different offsets in the two kinds of file, 312 and 43 against 12 and 0, so the
    // flag passed has to match the file.
    const Case cases[] = {
        {"FENQ gain 1.2345 offset -150",
         false,
         [](const std::string& p) { return recal::WriteFenqCalibration(p, 1.2345, -150); },
         306,
         {0xD2, 0x04, 0x6A, 0xFF}},
        {"FENQ negative gain truncated toward zero",
         false,
         [](const std::string& p) { return recal::WriteFenqCalibration(p, -0.9999, 7); },
         306,
         {0x19, 0xFC, 0x07, 0x00}},
        {"NIBR reference",
         false,
         [](const std::string& p) { return recal::WriteNibrReference(p, 0); },
         305,
         {0x00}},
        {"HURB coefficients", false,
         [&coefficients](const std::string& p) { return recal::WriteHurbCalibration(p, coefficients); }, 64,
         hurb},
        {"latitude of a tool-string file", false,
         [](const std::string& p) { return recal::WriteLatitude(p, false, -34.5f); }, 312, Le32(-34.5f)},
        {"connection time of a tool-string file",
         false,
         [](const std::string& p) {
             // One byte is written per field in the order given. The last three are day, month and
             // year counted from 2000, here at their upper ends 31, 12 and 99.
             return recal::WriteConnectionTime(p, false, {23, 59, 58, 31, 12, 99});
         },
         43,
         {23, 59, 58, 31, 12, 99}},
        {"latitude of a VORN-M file", true,
         [](const std::string& p) { return recal::WriteLatitude(p, true, 12.25f); }, 12, Le32(12.25f)},
        {"connection time of a VORN-M file",
         true,
         [](const std::string& p) {
             // Year 0 stands for 2000 and must be accepted, unlike day 0.
             return recal::WriteConnectionTime(p, true, {7, 8, 9, 1, 2, 0});
         },
         0,
         {7, 8, 9, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes original = c.vornM ? VornMFile() : ToolStringFile();
        const std::string path = Write(original);
        ASSERT_EQ(c.patch(path), PatchResult::Written);
        // Comparing the whole file also catches a write that is too long or that touches a
        // neighbouring field.
        EXPECT_EQ(Read(path), Patched(original, c.offset, c.expected));
    }
}

TEST_F(BinRecalibrationTest, RefusedPatchesLeaveTheFileAsItWas) {
    struct Case {
        const char* name;
        Bytes file;
        std::function<PatchResult(const std::string&)> patch;
        PatchResult expected;
    };
    // At 200 bytes the file ends before the NIBR byte at 305, so writing there would make it
    // longer.
    const Bytes shortFile(200, 0x20);
    // A gain of 32.768 gives 32768 thousandths, one more than a signed 16-bit value can hold. NaN
    // needs a case of its own because its ordered comparisons are all false, so a test for too
    // small or too large would let it pass. A flag that does not match the kind of file is refused
    // as well.
    const Case cases[] = {
        {"gain beyond 16 bits", ToolStringFile(),
         [](const std::string& p) { return recal::WriteFenqCalibration(p, 32.768, 0); },
         PatchResult::DoesNotFit},
        {"gain not a number", ToolStringFile(),
         [](const std::string& p) { return recal::WriteFenqCalibration(p, std::nan(""), 0); },
         PatchResult::DoesNotFit},
        {"tool-string value into a VORN-M file", VornMFile(),
         [](const std::string& p) { return recal::WriteNibrReference(p, 9); }, PatchResult::DoesNotFit},
        {"VORN-M latitude into a tool-string file", ToolStringFile(),
         [](const std::string& p) { return recal::WriteLatitude(p, true, 1.0f); }, PatchResult::DoesNotFit},
        {"year beyond 2099", ToolStringFile(),
         [](const std::string& p) {
             return recal::WriteConnectionTime(p, false, {1, 2, 3, 4, 5, 100});
         },
         PatchResult::DoesNotFit},
        {"month 13", VornMFile(),
         [](const std::string& p) {
             return recal::WriteConnectionTime(p, true, {1, 2, 3, 4, 13, 24});
         },
         PatchResult::DoesNotFit},
        {"day 0", VornMFile(),
         [](const std::string& p) {
             return recal::WriteConnectionTime(p, true, {1, 2, 3, 0, 1, 24});
         },
         PatchResult::DoesNotFit},
        {"file shorter than its header", shortFile,
         [](const std::string& p) { return recal::WriteNibrReference(p, 1); }, PatchResult::DoesNotFit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.file);
        EXPECT_EQ(c.patch(path), c.expected);
        // A refusal has to come before the first byte is written, otherwise part of the patch
        // would remain.
        EXPECT_EQ(Read(path), c.file);
    }
    // A missing file is reported and must not be created by the attempt to open it. A folder
    // counts as not opened too.
    EXPECT_EQ(recal::WriteNibrReference(m_folder.File("missing.BIN"), 1), PatchResult::NotOpened);
    EXPECT_FALSE(fs::exists(m_folder.File("missing.BIN")));
    EXPECT_EQ(recal::WriteNibrReference(m_folder.Path(), 1), PatchResult::NotOpened);
}

TEST_F(BinRecalibrationTest, GyroTableFillsItsRegionWithZerosAndKeepsTheRecords) {
    const Bytes original = VornBFile();
    const std::string path = Write(original);
    std::vector<double> block(300);
    // Steps of 0.001 have no exact binary form, so values that passed through float on the way
    // would differ in their bytes.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = -0.001 * double(i) + 3.0;

    ASSERT_EQ(recal::WriteGyroTable(path, 4000, block), PatchResult::Written);
    const Bytes after = Read(path);
    ASSERT_EQ(after.size(), original.size());
    // The 16-bit word at 310 counts doubles, not bytes, and the region itself starts at 320.
    EXPECT_EQ(bytes::U16LE(after.data() + 310), 300);
    Bytes region;
    for (double v : block) {
        const Bytes d = Le64(v);
        region.insert(region.end(), d.begin(), d.end());
    }
    region.resize(4000, 0); // 200 zero doubles
    EXPECT_EQ(Bytes(after.begin() + 320, after.begin() + 4320), region);
    // Latitude, region size and the records after the region are untouched.
    EXPECT_EQ(Bytes(after.begin() + 312, after.begin() + 320),
              Bytes(original.begin() + 312, original.begin() + 320));
    // The region ends at 320 + 4000 = 4320, so the sample records must keep their place and
    // contents from there on.
    EXPECT_EQ(Bytes(after.begin() + 4320, after.end()), Bytes(original.begin() + 4320, original.end()));
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 310), Bytes(original.begin(), original.begin() + 310));
}

TEST_F(BinRecalibrationTest, GyroTableThatDoesNotFitItsRegionIsRefused) {
    const Bytes original = VornBFile();
    const std::string path = Write(original);
    struct Case {
        const char* name;
        int tableSize;
        size_t doubles;
    };
    // A region of 4000 bytes holds 500 doubles, and 501 would need 4008. The size of 4088 would
    // have room for 501, but it disagrees with the file's own region size, so the caller's number
    // alone does not decide. An empty table is refused and does not clear the region.
    const Case cases[] = {
        {"501 doubles in a region of 500", 4000, 501},
        {"a region size the file does not have", 4088, 501},
        {"no region", 0, 1},
        {"an empty table", 4000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> block(c.doubles, 1.0);
        EXPECT_EQ(recal::WriteGyroTable(path, c.tableSize, block), PatchResult::DoesNotFit);
        EXPECT_EQ(Read(path), original);
    }
    // A file cut inside its region: the table would grow the file.
    const Bytes cut(original.begin(), original.begin() + 2000);
    const std::string cutPath = Write(cut, "cut.BIN");
    // The ten doubles would end at byte 400, well inside the 2000 bytes left. It is the zero fill
    // up to 4320 that would run past the end.
    EXPECT_EQ(recal::WriteGyroTable(cutPath, 4000, std::vector<double>(10, 1.0)), PatchResult::DoesNotFit);
    EXPECT_EQ(Read(cutPath), cut);
    // A file without a gyro module has no region at all.
    const std::string plain = Write(ToolStringFile(), "plain.BIN");
    EXPECT_EQ(recal::WriteGyroTable(plain, 4000, std::vector<double>(10, 1.0)), PatchResult::DoesNotFit);
}

// The calibration values as the codec reads them back.
std::vector<float> CalibrationOf(const std::string& path, VornMLayout& layout) {
    // Fills the caller's layout as well, because the tests also need the item offsets and lengths.
    // A failed read is reported as a test failure but does not stop the caller.
    BinFileReader reader;
    EXPECT_TRUE(reader.Open(path).Ok());
    EXPECT_TRUE(reader.ReadVornMLayout(layout).Ok());
    return layout.calibrationValues;
}

TEST_F(BinRecalibrationTest, VornMTableOneLongerRebuildsTheFileUnderItsName) {
    const Bytes original = VornMFile(40);
    const std::string path = Write(original);
    VornMLayout before;
    CalibrationOf(path, before);
    // The values -20 to 20 are exact in float, so they can be compared for equality after the
    // conversion from double.
    std::vector<double> table(41);
    std::iota(table.begin(), table.end(), -20.0);

    // The rebuilt file is a new one put in the job's place, so it would not have this mode unless
    // the rebuild carried it over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(recal::WriteVornMTable(path, table), VornMTableResult::Rebuilt);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the job's mode is kept";
    const Bytes after = Read(path);
    // One more float makes the file 4 bytes longer. Among the first 320 bytes, byte 28 alone may
    // differ, and it marks the rebuild with 0xC1.
    EXPECT_EQ(after.size(), original.size() + 4);
    EXPECT_EQ(after[28], 0xC1);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 28), Bytes(original.begin(), original.begin() + 28));
    EXPECT_EQ(Bytes(after.begin() + 29, after.begin() + 320),
              Bytes(original.begin() + 29, original.begin() + 320));
    VornMLayout layout;
    const std::vector<float> values = CalibrationOf(path, layout);
    EXPECT_EQ(values, std::vector<float>(table.begin(), table.end()));
    EXPECT_EQ(layout.calibration.length, before.calibration.length + 4);
    EXPECT_EQ(layout.info.payload, before.info.payload);
    // The item of another kind and every sample come through unchanged.
    EXPECT_EQ(Bytes(after.begin() + std::ptrdiff_t(layout.calibration.End()), after.end()),
              Bytes(original.begin() + std::ptrdiff_t(before.calibration.End()), original.end()));
    EXPECT_EQ(layout.sampleCount, before.sampleCount);
    // The rebuild's working file must be gone, leaving the job as the sole entry in the folder.
    EXPECT_EQ(Names(), std::set<std::string>{fs::path(path).filename().string()});

    // A second recalibration works on the new lengths: now in place.
    table.pop_back();
    // The item now has room for 41 values, so 40 fit and the file keeps its size. The reader must
    // return 40 values, not the stale one behind them.
    ASSERT_EQ(recal::WriteVornMTable(path, table), VornMTableResult::InPlace);
    EXPECT_EQ(Read(path).size(), after.size());
    EXPECT_EQ(CalibrationOf(path, layout), std::vector<float>(table.begin(), table.end()));
}

TEST_F(BinRecalibrationTest, VornMTableThatFitsIsWrittenInPlace) {
    const Bytes original = VornMFile(40);
    const std::string path = Write(original);
    VornMLayout before;
    CalibrationOf(path, before);
    // An item starts with a 16-bit length and a 16-bit id, so its payload begins 4 bytes in.
    const size_t payload = before.calibration.offset + 4;

    std::vector<double> same(40, 2.5);
    ASSERT_EQ(recal::WriteVornMTable(path, same), VornMTableResult::InPlace);
    Bytes expected = original;
    for (size_t i = 0; i < same.size(); ++i) {
        const Bytes f = Le32(2.5f);
        // The values follow a 2-byte count at the start of the payload, so value i lies at payload
        // + 2 + 4 * i.
        std::copy(f.begin(), f.end(), expected.begin() + std::ptrdiff_t(payload + 2 + 4 * i));
    }
    EXPECT_EQ(Read(path), expected);

    // Shorter: the count and the values change, the old tail stays.
    const std::vector<double> shorter(10, -1.0);
    ASSERT_EQ(recal::WriteVornMTable(path, shorter), VornMTableResult::InPlace);
    const Bytes after = Read(path);
    // The count is in bytes: 10 floats of 4 bytes give 40. That it equals the old number of values
    // is a coincidence of the sizes chosen.
    EXPECT_EQ(bytes::U16LE(after.data() + payload), 40);
    // The item's own length stays, since the items behind it are found through it. From payload +
    // 42, which is the count plus 10 floats, the earlier values remain.
    EXPECT_EQ(bytes::U16LE(after.data() + before.calibration.offset), before.calibration.length);
    EXPECT_EQ(Bytes(after.begin() + std::ptrdiff_t(payload + 42), after.end()),
              Bytes(expected.begin() + std::ptrdiff_t(payload + 42), expected.end()));
    // Byte 28 stays 0 because nothing was rebuilt.
    EXPECT_EQ(after[28], 0);
}

TEST_F(BinRecalibrationTest, FailedRebuildLeavesTheOriginalByteIdentical) {
    const Bytes original = VornMFile(40);
    // With 60 values against the item's 40, the table cannot go in place, so every case takes the
    // path of the rebuild.
    const std::vector<double> longer(60, 1.25);
    struct Case {
        const char* name;
        int failingWrite; // 1-based; 0: none
        bool renameFails;
    };
    const Case cases[] = {
        {"header write fails", 1, false},
        {"calibration item write fails", 3, false},
        {"sample copy fails", 6, false},
        {"rename fails", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(original);
        int writes = 0;
        recal::RebuildFileOps ops = recal::RebuildFileOps::Default();
        // The original write is copied out first, because the replacement below calls it and would
        // otherwise call itself.
        const auto write = ops.write;
        ops.write = [&](OutputFile& file, const uint8_t* data, size_t size) {
            // Counts the calls and reports failure at the chosen one without writing anything. The
            // count starts at 1, so a failingWrite of 0 never matches.
            return ++writes != c.failingWrite && write(file, data, size);
        };
        // Set returns the hook that was in place before. The new one refers to variables of this
        // round and has to be taken out again before they go out of scope.
        const auto previous = outputfile::faults::Set([&](outputfile::faults::Step step, const std::string&) {
            return c.renameFails && step == outputfile::faults::Step::Rename ? EIO : 0;
        });
        std::string failure;
        EXPECT_EQ(recal::WriteVornMTable(path, longer, ops, &failure), VornMTableResult::Failed);
        outputfile::faults::Set(previous);
        EXPECT_EQ(Read(path), original);
        // A failed rebuild must also clean up its unfinished file.
        EXPECT_EQ(Names(), std::set<std::string>{fs::path(path).filename().string()});
        if (c.renameFails) {
            // The error text of the rename has to reach the caller, who can then show the reason.
            EXPECT_EQ(failure, std::strerror(EIO));
        }
        if (c.failingWrite > 0) {
            EXPECT_GE(writes, c.failingWrite) << "the fault was never reached";
        }
    }

    // A file or a link of the name the rebuild once used is the user's: it
    // is neither written nor followed.
    const std::string path = Write(original);
    // Cuts off the four characters of .BIN, so job.BIN gives job_recal.BIN.
    const std::string users = path.substr(0, path.size() - 4) + "_recal.BIN";
    WriteBytes(users, "the user's own file");
    EXPECT_EQ(recal::WriteVornMTable(path, longer), VornMTableResult::Rebuilt);
    EXPECT_EQ(ReadBytes(users), "the user's own file");
    fs::remove(users);
    const std::string elsewhere = path + ".elsewhere";
    WriteBytes(elsewhere, "a file the link leads to");
    fs::create_symlink(elsewhere, users);
    // The job already holds 60 values from the rebuild above. It takes more than that, here 80, to
    // force another rebuild and not a write in place.
    EXPECT_EQ(recal::WriteVornMTable(path, std::vector<double>(80, 1.5)), VornMTableResult::Rebuilt);
    EXPECT_EQ(ReadBytes(elsewhere), "a file the link leads to");
    EXPECT_TRUE(fs::is_symlink(users));
    // symlink_status looks at the entry itself without following it, so this shows that the job
    // did not turn into a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
}

TEST_F(BinRecalibrationTest, VornMTableIsNotWrittenWithoutTheEndItem) {
    const Bytes original = VornMFile(40);
    VornMLayout layout;
    // The layout of the intact file supplies the offsets at which the damaged copies are made.
    CalibrationOf(Write(original), layout);
    struct Case {
        const char* name;
        Bytes file;
    };
    // Cut inside the calibration item, or the end item's id changed.
    Bytes noEnd = original;
    // The id lies 2 bytes into an item, behind its length, so this changes the kind of item but
    // not its size.
    noEnd[layout.endItemOffset + 2] = 0;
    Bytes noCalibration = original;
    noCalibration[layout.calibration.offset + 2] = 0x55;
    const Case cases[] = {
        {"file ends inside the calibration item",
         Bytes(original.begin(), original.begin() + std::ptrdiff_t(layout.calibration.offset + 20))},
        {"no end item", noEnd},
        {"no calibration item", noCalibration},
        {"a tool-string file", ToolStringFile()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.file);
        // 60 values would need a rebuild, while 5 would fit in place. Both must fail, so the
        // structure of the file is checked on the short path too.
        EXPECT_EQ(recal::WriteVornMTable(path, std::vector<double>(60, 1.0)), VornMTableResult::Failed);
        EXPECT_EQ(recal::WriteVornMTable(path, std::vector<double>(5, 1.0)), VornMTableResult::Failed);
        EXPECT_EQ(Read(path), c.file);
    }
}

TEST_F(BinRecalibrationTest, PressureCalibrationFileReading) {
    const std::string pressure =
        "&PRESSURE_COEFFICIENTS\n1 2 3 4 5\n6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n";
    const std::string temperature = "&TEMP_COEFFICIENTS\n21 22 23 24\n";
    const std::string auxiliary = "&AUXILIAR_COEFFICIENTS\n25 26 27 28 29 30\n";
    // A case gives the file's text and what the reader should report: the sum of the sections
    // read, whether it ran to the end of the file, and how many coefficients it filled.
    struct Case {
        const char* name;
        std::string text;
        int sectionSum;
        bool reachedEnd;
        size_t readUpTo; // coefficients [0, readUpTo) hold their index + 1
    };
    // Pressure alone gives 11 and all three sections give 36. Temperature repeated three times
    // gives 12, so a repeat cannot pass for the full set. &END stops the reading, so the
    // temperature section behind it is ignored. A bad token or a section cut short resets the sum
    // to 0, but the coefficients read up to that point stay: 20 from pressure and 21 itself make
    // 21.
    const Case cases[] = {
        {"pressure section then &END", "Gauge 4711\n" + pressure + "&END\n" + temperature, 11, false, 20},
        {"&END without line end", pressure + "&END", 11, false, 20},
        {"all three sections, CR LF, no &END",
         "x\r\n&PRESSURE_COEFFICIENTS\r\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\r\n" +
             temperature + auxiliary,
         36, true, 30},
        {"pressure only, no &END", pressure, 11, true, 20},
        {"one section three times is not all three", temperature + temperature + temperature, 12, true, 0},
        {"a token that is no number", pressure + "&TEMP_COEFFICIENTS\n21 x 23 24\n&END\n", 0, true, 21},
        {"the file ends inside a section", pressure + temperature + "&AUXILIAR_COEFFICIENTS\n25 26 27\n", 0,
         true, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folder.File("gauge.cal");
        WriteBytes(path, c.text);
        std::array<double, 30> coefficients;
        // No file here contains -1, so an entry that still holds it was not written by the reader.
        coefficients.fill(-1.0);
        const recal::HurbCalRead read = recal::ReadHurbCalFile(path, coefficients);
        EXPECT_TRUE(read.opened);
        EXPECT_EQ(read.sectionSum, c.sectionSum);
        EXPECT_EQ(read.reachedEndOfFile, c.reachedEnd);
        for (size_t i = 0; i < coefficients.size(); ++i) {
            // The case with readUpTo 0 has the temperature section alone. It fills indices 20 to
            // 23 with 21 to 24 and leaves the pressure entries before them untouched.
            const bool held = i < c.readUpTo || (c.readUpTo == 0 && i >= 20 && i < 24);
            EXPECT_EQ(coefficients[i], held ? double(i + 1) : -1.0) << i;
        }
    }
    std::array<double, 30> coefficients{};
    EXPECT_FALSE(recal::ReadHurbCalFile(m_folder.File("none.cal"), coefficients).opened);
    // Far larger than any calibration file: not one.
    WriteBytes(m_folder.File("big.cal"), pressure + std::string(100000, ' ') + temperature + auxiliary);
    const recal::HurbCalRead big = recal::ReadHurbCalFile(m_folder.File("big.cal"), coefficients);
    EXPECT_TRUE(big.opened);
    EXPECT_TRUE(big.reachedEndOfFile);
    // Apart from the blanks, the text has all three sections, so a sum of 36 would mean that the
    // oversized file was accepted as complete.
    EXPECT_NE(big.sectionSum, 36);
}

} // namespace
