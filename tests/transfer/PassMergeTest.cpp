#include "transfer/PassMerge.h"
#include "toolmodel/UnitTables.h"
#include "transfer/MergedLas.h"

#include "tests/support/LasJsCheck.h"

#include "platform/Numbers.h"
#include "platform/OutputFileFaults.h"
#include "platform/TextFile.h"
#include "platform/VerificationCode.h"
#include "res/StringIds.h"
#include "tests/platform/TempDir.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/MergeFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <sys/resource.h>

namespace {

std::string DataPath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "merge" / name).string();
}

using mergefix::Profile;

std::string Cell(double v) {
    return numbers::Format("%10.3f", v);
}

// An I/O error where the disk confirms a file whose path holds any of the
// parts given, while it lives.
class ScopedStoreFault {
public:
    explicit ScopedStoreFault(std::vector<std::string> parts)
        : m_previous(outputfile::faults::Set(
              [parts = std::move(parts)](outputfile::faults::Step step, const std::string& path) {
                  for (const std::string& part : parts)
                      if (step == outputfile::faults::Step::Sync && path.find(part) != std::string::npos)
                          return EIO;
                  return 0;
              })) {}
    ~ScopedStoreFault() { outputfile::faults::Set(m_previous); }
    ScopedStoreFault(const ScopedStoreFault&) = delete;
    ScopedStoreFault& operator=(const ScopedStoreFault&) = delete;

private:
    outputfile::faults::Hook m_previous;
};

class PassMergeTest : public ::testing::Test {
protected:
    PassMergeTest() {
        m_host.dataFolder = m_dir.Path();
        m_host.programFolder = m_dir.Path();
        m_ctx.timeData = &m_time;
        m_ctx.timeLabels = mergefix::TimeLabels();
        m_ctx.pressureChannel = 0;
        m_ctx.depthData = &m_depth;
        m_ctx.depthLabels = mergefix::DepthLabels();
        m_ctx.depthTrack = 0;
        m_ctx.tensionTrack = 1;
        m_ctx.speedTrack = 2;
        m_ctx.units.mask = UNITS_SECONDS | UNITS_METERS;
        m_ctx.dataFilePath = m_dir.File("JOB1.LAS");
        m_ctx.depthFilePath = m_dir.File("DEPTH.LAS");
        m_ctx.logStartTime = CTime(2021, 7, 2, 8, 5, 0);
        m_ctx.startTimeParts[3] = 2;
        m_ctx.startTimeParts[4] = 7;
        m_ctx.startTimeParts[5] = 21;
        m_ctx.client = "ACME";
        m_ctx.well = "W-1";
        m_ctx.field = "North";
        m_ctx.parseGridTime = [](const std::string& cell) { return float(numbers::ParseDouble(cell)); };
        m_ctx.messages = &m_host.sink;
        m_ctx.saveParameter = [this](int index, int value) { m_parameters[index] = value; };
        ShifterTable(true, true);
    }

    // The shifter's table as the collection window prepares it.
    void ShifterTable(bool tension, bool speed) {
        m_shifter.m_channels.clear();
        const auto add = [&](const char* name, int width) {
            CDepthShifter::Channel c;
            c.name = name;
            c.width = width;
            m_shifter.m_channels.push_back(c);
        };
        add("ELTIM", 12);
        if (tension)
            add("Tension", 10);
        if (speed)
            add("Speed", 12);
        for (const char* name : {"PRES", "TEMP", "GR"})
            add(name, 12);
    }

    void Merge(const std::vector<MergeGridRow>& rows, int stepIndex = 5) {
        PassMerger merger(m_ctx);
        merger.Merge(rows, stepIndex, m_shifter, std::nullopt, [this] { ++m_confirmations; });
        m_lastUp = merger.m_lastPassUpFile;
        m_lastDown = merger.m_lastPassDownFile;
    }

    std::vector<std::string> Lines(const std::string& path) {
        std::vector<std::string> lines;
        textfile::ReadLines(path, lines);
        return lines;
    }

    std::string LineStarting(const std::string& path, const std::string& start) {
        for (const std::string& line : Lines(path))
            if (line.rfind(start, 0) == 0)
                return line;
        return {};
    }

    std::vector<std::string> FilesInFolder() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_dir;
    fakedl::FakeHost m_host{1};
    CDepthShifter m_shifter{m_host};
    DataFileRecord m_depth = mergefix::DepthRecord(1301, Profile);
    DataFileRecord m_time = mergefix::TimeRecord(13010, Profile);
    MergeContext m_ctx;
    std::map<int, int> m_parameters;
    int m_confirmations = 0;
    std::string m_lastUp, m_lastDown;
};

TEST_F(PassMergeTest, PassesAreResampledInwardNamedByDirectionAndVerified) {
    Merge({{1, {"0", Cell(100.3), "600", Cell(150.7)}},
           {2, {"700", Cell(150.7), "1300", Cell(100.3)}},
           {3, {"", Cell(120), "", Cell(120)}},
           {4, {"200", Cell(120), "200", Cell(120)}},
           {5, {"200", Cell(120), "201", Cell(120)}}});
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{507, 507, 516, 507, 508}));
    EXPECT_EQ(m_host.sink.posted[2].text, "Merged File #4 Failed: End Time equals Start Time");
    EXPECT_EQ(m_confirmations, 1);
    EXPECT_EQ(m_parameters[5], 5);
    EXPECT_EQ(m_parameters[19], 0);

    struct Case {
        const char* name;
        const char* strt;
        const char* stop;
        const char* step;
        size_t rows;
        double firstDepth, lastDepth;
    } cases[] = {
        {"JOB1_PASS_DOWN_1.LAS", "STRT.Meters    100.500", "STOP.Meters    150.500", "STEP.Meters      0.500",
         101, 100.5, 150.5},
        {"JOB1_PASS_UP_1.LAS", "STRT.Meters    150.500", "STOP.Meters    100.500", "STEP.Meters     -0.500",
         101, 150.5, 100.5},
        {"JOB1_PASS_UP_2.LAS", "STRT.Meters    120.000", "STOP.Meters    120.000", "STEP.Meters      0.500",
         1, 120.0, 120.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.File(c.name);
        EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);
        // The shifter keeps the start and step; with no shifts the rows are
        // the merged ones.
        EXPECT_EQ(LineStarting(path, "STRT.").substr(0, 22), c.strt);
        EXPECT_EQ(LineStarting(path, "STOP.").substr(0, 22), c.stop);
        EXPECT_EQ(LineStarting(path, "STEP.").substr(0, 22), c.step);
        const lasjs::Reading las = lasjs::Read(path);
        ASSERT_TRUE(las.ok) << las.error;
        ASSERT_EQ(las.rows.size(), c.rows);
        ASSERT_GE(las.curves.size(), 7u);
        EXPECT_EQ(las.curves[0].mnemonic, "DEPT");
        EXPECT_EQ(las.curves[1].mnemonic, "ELTIM");
        EXPECT_EQ(las.curves[2].mnemonic, "Tension");
        EXPECT_EQ(las.curves[3].mnemonic, "Speed");
        EXPECT_DOUBLE_EQ(las.rows.front()[0], c.firstDepth);
        EXPECT_DOUBLE_EQ(las.rows.back()[0], c.lastDepth);
        lasjs::ExpectLasJsReadsAsWritten(path);
    }
    EXPECT_EQ(m_lastDown, m_dir.File("JOB1_PASS_DOWN_1.LAS"));
    EXPECT_EQ(m_lastUp, m_dir.File("JOB1_PASS_UP_2.LAS"));
    // Nothing but the pass files is left.
    EXPECT_EQ(FilesInFolder(),
              (std::vector<std::string>{"JOB1_PASS_DOWN_1.LAS", "JOB1_PASS_UP_1.LAS", "JOB1_PASS_UP_2.LAS"}));

    // A second merge numbers on, up and down apart.
    m_host.sink.posted.clear();
    Merge({{1, {"0", Cell(100.3), "600", Cell(150.7)}}});
    EXPECT_EQ(m_lastDown, m_dir.File("JOB1_PASS_DOWN_2.LAS"));
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{507, 508}));
}

// The offsets are confirmed once, before the passes give the step its sign:
// the dialog shows the step's size, never the 0 of a step not yet set.
TEST_F(PassMergeTest, OffsetConfirmationSeesTheStepsSize) {
    std::vector<std::string> shown;
    PassMerger merger(m_ctx);
    merger.Merge({{1, {"700", Cell(150.7), "1300", Cell(100.3)}}}, 5, m_shifter, std::nullopt,
                 [this, &shown] {
                     m_shifter.PrepareTable(); // as the dialog does when it opens
                     shown.push_back(m_shifter.m_depthStepText);
                 });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], numbers::Format("%0.2f", std::fabs(MergeDepthStep(m_ctx.units.depth, 5))));
}

TEST_F(PassMergeTest, ChannelsAreWrittenInDisplayUnitsWithTheDensityColumn) {
    m_ctx.units = DisplayUnits::FromMask(UNITS_SECONDS | UNITS_METERS | UNITS_DENSITY_KGM3, m_ctx.units);
    m_ctx.units.tempFactor = 1.8f;
    m_ctx.units.tempOffset = 32.0f;
    m_ctx.units.pressureFactor = 14.5038f;
    m_ctx.units.pressureFormat = "%9.1f";
    m_ctx.units.pressureLabel = "psia";
    m_ctx.units.tempLabel = "degF";
    m_ctx.addChannel = true;
    m_ctx.densityFilter = 2.0f;
    m_ctx.tensionTrack = -1;
    m_ctx.speedTrack = -1;
    ShifterTable(false, false);
    PassMerger merger(m_ctx);
    merger.m_step = 0.5;
    const std::string path = m_dir.File("merged.LAS");
    ASSERT_TRUE(merger.WriteMergedLas(0.0f, 600.0f, path, 100.0f, 150.0f));
    EXPECT_TRUE(m_host.sink.posted.empty());
    EXPECT_EQ(m_parameters[18], 2000);
    EXPECT_EQ(m_parameters[19], 1);

    const lasjs::Reading las = lasjs::Read(path);
    ASSERT_TRUE(las.ok) << las.error;
    const std::vector<lasjs::Curve> curves = {{"DEPT", "Meters"}, {"ELTIM", "secs"}, {"PRES", "psia"},
                                              {"TEMP", "degF"},   {"GR", "GAPI"},    {"WDENS", "KG/M3"}};
    EXPECT_EQ(las.curves, curves);
    ASSERT_EQ(las.rows.size(), 101u);
    for (size_t k : {size_t(0), size_t(40), size_t(100)}) {
        const std::vector<double>& row = las.rows[k];
        const double d = 100.0 + 0.5 * double(k);
        const double t = (d - 100.0) / 0.1;
        EXPECT_NEAR(row[1], t, 0.02);
        EXPECT_NEAR(row[2], (1.0 + d / 10.1972) * 14.5038, 0.06);
        EXPECT_NEAR(row[3], (20.0 + 0.01 * d) * 1.8 + 32.0, 0.002);
        // Fresh water: 1000 kg/m3.
        EXPECT_NEAR(row[5], 1000.0, 0.6);
    }
    // The widened pressure format and the density's one decimal.
    const std::vector<std::string> lines = Lines(path);
    EXPECT_EQ(lines.back().size(), size_t(10 + 12 + 12 + 12 + 12 + 10));
    EXPECT_EQ(lines.back().substr(lines.back().size() - 10), "    1000.0");
    EXPECT_EQ(lines.back().substr(22, 12), "       227.9");
    lasjs::ExpectLasJsReadsAsWritten(path);
}

TEST_F(PassMergeTest, HeaderMatchesTheExpectedFile) {
    // A continuous-mode data file with its tool lines, in feet, minutes and
    // PPG, the density column on.
    textfile::WriteAtomically(m_ctx.dataFilePath, "~VERSION INFORMATION\n#Original BIN File: CM.BIN\n"
                                                  "# VORN-M SN: 1234\n# Gyro Cal: 01-02-2021\n"
                                                  "~CURVE INFORMATION BLOCK\nELTIM.secs : Sample Time\n");
    m_ctx.continuousMode = true;
    m_ctx.units = DisplayUnits::FromMask(UNITS_MINUTES | UNITS_FEET | UNITS_DENSITY_PPG, m_ctx.units);
    m_ctx.depthFactor = 3.2808399200439453;
    m_ctx.addChannel = true;
    m_ctx.densityFilter = 10.0f;
    m_ctx.wellDeviation = 12.5f;
    m_ctx.client = "A very long client name of more than 28";
    PassMerger merger(m_ctx);
    merger.m_step = 2.0;
    const std::string path = m_dir.File("header.LAS");
    ASSERT_TRUE(merger.WriteMergedLas(0.0f, 600.0f, path, 330.0f, 490.0f));
    std::string text;
    ASSERT_TRUE(textfile::ReadAll(path, text));
    std::string head = text.substr(0, text.find("\n", text.find("~A ")) + 1);
    for (size_t at = head.find(m_dir.Path()); at != std::string::npos; at = head.find(m_dir.Path()))
        head.replace(at, m_dir.Path().size(), "/jobs");
    std::string expected;
    ASSERT_TRUE(textfile::ReadAll(DataPath("MergedHeader.LAS"), expected));
    EXPECT_EQ(head, expected);
    EXPECT_EQ(m_parameters[18], 3048);
    lasjs::ExpectLasJsReadsAsWritten(path);
}

TEST_F(PassMergeTest, ShortPassesWriteNullDensity) {
    m_ctx.addChannel = true;
    m_ctx.densityFilter = 1.0f;
    for (const float end : {100.0f, 100.5f}) {
        SCOPED_TRACE(end);
        PassMerger merger(m_ctx);
        merger.m_step = 0.5;
        const std::string path = m_dir.File("short.LAS");
        ASSERT_TRUE(merger.WriteMergedLas(0.0f, 600.0f, path, 100.0f, end));
        const std::vector<std::string> lines = Lines(path);
        const size_t rows = end == 100.0f ? 1 : 2;
        for (size_t k = 0; k < rows; ++k)
            EXPECT_EQ(lines[lines.size() - 1 - k].substr(lines[lines.size() - 1 - k].size() - 10),
                      " -999.2500");
        lasjs::ExpectLasJsReadsAsWritten(path);
    }
}

// A pass whose file cannot be stored (an I/O error where the disk confirms
// it) is abandoned; the next pass is merged as ever.
TEST_F(PassMergeTest, APassThatCannotBeStoredAbandonsOnlyItself) {
    const ScopedStoreFault fault({"_PASS_DOWN_"});
    Merge({{1, {"0", Cell(100.3), "600", Cell(150.7)}}, {2, {"700", Cell(150.7), "1300", Cell(100.3)}}});
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{513, 507, 508}));
    EXPECT_NE(m_host.sink.posted.front().text.find(std::strerror(EIO)), std::string::npos);
    EXPECT_TRUE(m_lastDown.empty());
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"JOB1_PASS_UP_1.LAS"}));
    EXPECT_EQ(verification::Validate(m_dir.File("JOB1_PASS_UP_1.LAS")), verification::Validation::Valid);
}

// The run ends in "Data merging completed!" only when every pass file was
// made; otherwise one error says how many of how many failed.
TEST_F(PassMergeTest, TheSummaryCountsThePassesThatFailed) {
    const std::vector<MergeGridRow> rows = {{1, {"0", Cell(100.3), "600", Cell(150.7)}},
                                            {2, {"700", Cell(150.7), "1300", Cell(100.3)}},
                                            {3, {"200", Cell(120), "200", Cell(120)}}};
    {
        const ScopedStoreFault fault({"_PASS_DOWN_"});
        Merge(rows);
    }
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{513, 507, 516, 508}));
    const fakedl::Posted& some = m_host.sink.posted.back();
    EXPECT_EQ(some.kind, MessageKind::ERROR);
    EXPECT_EQ(some.stringId, kSomeFilesNotMade);
    EXPECT_EQ(some.text, "1 of 2");

    // Every pass failed: no word of completion at all.
    m_host.sink.posted.clear();
    {
        const ScopedStoreFault fault({"_PASS_DOWN_", "_PASS_UP_"});
        Merge(rows);
    }
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{513, 513, 516, 508}));
    EXPECT_EQ(m_host.sink.posted.back().stringId, kSomeFilesNotMade);
    EXPECT_EQ(m_host.sink.posted.back().text, "2 of 2");

    m_host.sink.posted.clear();
    Merge(rows);
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{507, 507, 516, 508}));
    EXPECT_EQ(m_host.sink.posted.back().kind, MessageKind::MESSAGE);
    EXPECT_EQ(m_host.sink.posted.back().stringId, kDataMergingCompleted);
}

// The merge keeps its merged text in memory: a file of the user's and a
// link at the names its scratch file once had (pass name + "_TEMP.LAS")
// stay as they are, and so does the file the link leads to; the passes
// are the same as in a folder without them.
TEST_F(PassMergeTest, FilesAtTheOldScratchNamesAreLeftAlone) {
    const std::vector<MergeGridRow> rows = {{1, {"0", Cell(100.3), "600", Cell(150.7)}},
                                            {2, {"700", Cell(150.7), "1300", Cell(100.3)}}};
    // The clean run first, in a folder of its own with the same names.
    Merge(rows);
    ASSERT_EQ(m_host.sink.Codes(), (std::vector<int>{507, 507, 508}));
    const std::string cleanDown = ReadBytes(m_lastDown);
    const std::string cleanUp = ReadBytes(m_lastUp);
    std::filesystem::remove(m_lastDown);
    std::filesystem::remove(m_lastUp);
    m_host.sink.posted.clear();

    TempDir elsewhere;
    const std::string target = elsewhere.File("notes.txt");
    WriteBytes(target, "a colleague's notes\r\n");
    WriteBytes(m_dir.File("JOB1_PASS_DOWN_1_TEMP.LAS"), "the user's own file\r\n");
    std::filesystem::create_symlink(target, m_dir.File("JOB1_PASS_UP_1_TEMP.LAS"));
    Merge(rows);
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{507, 507, 508}));
    EXPECT_EQ(ReadBytes(m_dir.File("JOB1_PASS_DOWN_1_TEMP.LAS")), "the user's own file\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir.File("JOB1_PASS_UP_1_TEMP.LAS")));
    EXPECT_EQ(std::filesystem::read_symlink(m_dir.File("JOB1_PASS_UP_1_TEMP.LAS")), target);
    EXPECT_EQ(ReadBytes(target), "a colleague's notes\r\n");
    EXPECT_EQ(m_lastDown, m_dir.File("JOB1_PASS_DOWN_1.LAS"));
    EXPECT_EQ(m_lastUp, m_dir.File("JOB1_PASS_UP_1.LAS"));
    EXPECT_EQ(ReadBytes(m_lastDown), cleanDown);
    EXPECT_EQ(ReadBytes(m_lastUp), cleanUp);
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"JOB1_PASS_DOWN_1.LAS", "JOB1_PASS_DOWN_1_TEMP.LAS",
                                                         "JOB1_PASS_UP_1.LAS", "JOB1_PASS_UP_1_TEMP.LAS"}));
}

// Rows that name no file (no end time, or an end time equal to the start)
// end in a word that no file was made, never in "completed".
TEST_F(PassMergeTest, AMergeThatMadeNoFileSaysSo) {
    Merge({{1, {"0", Cell(100.3), "", Cell(150.7)}}, {2, {"200", Cell(120), "200", Cell(120)}}});
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{516, 508}));
    EXPECT_EQ(m_host.sink.posted.back().stringId, kNoMergedFileMade);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{});
}

// Two merges of one data file at once: the second stores its pass while the
// first is between its write and its store. Each pass keeps its own number
// and each merge names the file it made.
TEST_F(PassMergeTest, TwoMergesAtOnceTakeTwoNumbers) {
    const std::vector<MergeGridRow> row = {{1, {"0", Cell(100.3), "600", Cell(150.7)}}};
    fakedl::FakeHost otherHost{1};
    CDepthShifter otherShifter{otherHost};
    otherShifter.m_channels = m_shifter.m_channels;
    MergeContext other = m_ctx;
    other.messages = &otherHost.sink;
    other.saveParameter = nullptr;
    bool interleaved = false;
    std::string otherPass;
    const auto previous =
        outputfile::faults::Set([&](outputfile::faults::Step step, const std::string& path) {
            if (step == outputfile::faults::Step::Sync && !interleaved &&
                path.find("_PASS_DOWN_") != std::string::npos) {
                interleaved = true;
                PassMerger second(other);
                second.Merge(row, 5, otherShifter, std::nullopt, [] {});
                otherPass = second.m_lastPassDownFile;
            }
            return 0;
        });
    Merge(row);
    outputfile::faults::Set(previous);
    ASSERT_TRUE(interleaved);
    EXPECT_EQ(otherPass, m_dir.File("JOB1_PASS_DOWN_1.LAS"));
    EXPECT_EQ(m_lastDown, m_dir.File("JOB1_PASS_DOWN_2.LAS"));
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"JOB1_PASS_DOWN_1.LAS", "JOB1_PASS_DOWN_2.LAS"}));
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{507, 508}));
    EXPECT_EQ(m_host.sink.posted.front().text.find(m_lastDown), 0u);
    EXPECT_EQ(otherHost.sink.posted.front().text.find(otherPass), 0u);
    EXPECT_EQ(verification::Validate(m_lastDown), verification::Validation::Valid);
    EXPECT_EQ(verification::Validate(otherPass), verification::Validation::Valid);
}

TEST_F(PassMergeTest, AWriteThatFailsMidwayLeavesNoFileAndSaysSo) {
    PassMerger merger(m_ctx);
    merger.m_step = 0.01; // 6000 rows, far more than the limit below lets through
    const std::string path = m_dir.File("cut.LAS");
    // A file size limit stands in for a full disk: writes past it fail.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = merger.WriteMergedLas(0.0f, 600.0f, path, 100.0f, 160.0f);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(m_host.sink.Codes(), std::vector<int>{513});
    EXPECT_TRUE(FilesInFolder().empty());
}

// --- The merged file's rows and texts alone ---

TEST(MergedLasRows, DepthRangesMoveInwardOntoTheStep) {
    struct Case {
        float from, to;
        double step;
        bool ok;
        mergedlas::DepthRange expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {100.3f, 150.7f, 0.5, true, {100.5, 150.5, 0.5, 101}},
        {150.7f, 100.3f, 0.5, true, {150.5, 100.5, -0.5, 101}}, // up: the step turns negative
        {150.7f, 100.3f, -0.5, true, {150.5, 100.5, -0.5, 101}},
        {120.0f, 120.0f, 0.5, true, {120.0, 120.0, 0.5, 1}},
        {100.2f, 100.4f, 0.5, true, {100.5, 100.0, 0.5, 0}}, // no multiple of the step inside
        {100.0f, 150.0f, 0.0, false, {}},
        {nan, 150.0f, 0.5, false, {}},
        {0.0f, 1e6f, 0.01, false, {}}, // 100 million rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(numbers::Format("%g -> %g by %g", double(c.from), double(c.to), c.step));
        mergedlas::DepthRange r;
        ASSERT_EQ(mergedlas::PlanDepthRange(c.from, c.to, c.step, r), c.ok);
        if (!c.ok)
            continue;
        EXPECT_NEAR(r.start, c.expected.start, 1e-9);
        EXPECT_NEAR(r.stop, c.expected.stop, 1e-9);
        EXPECT_EQ(r.step, c.expected.step);
        EXPECT_EQ(r.rows, c.expected.rows);
    }
}

TEST(MergedLasRows, DensitySettingsFollowTheUnitsAndTheLengthOfThePass) {
    // Metres and G/CC: a 1 m filter over 0.5 m steps is two rows each side.
    mergedlas::DensitySettings d = mergedlas::DensityFor(DisplayUnits::FromMask(UNITS_SECONDS | UNITS_METERS),
                                                         1.0f, 0.0f, {100.0, 150.0, 0.5, 101});
    EXPECT_EQ(d.halfWindow, 2);
    EXPECT_FLOAT_EQ(d.factor, 1.0f);
    EXPECT_EQ(d.filterParameter, 1000);
    // Feet and PPG on a 60 degree well; the filter never spans more than a
    // tenth of the pass (2 ft of 20 ft here).
    d = mergedlas::DensityFor(DisplayUnits::FromMask(UNITS_SECONDS | UNITS_FEET | UNITS_DENSITY_PPG), 10.0f,
                              60.0f, {0.0, 20.0, 0.5, 41});
    EXPECT_EQ(d.halfWindow, 4);
    EXPECT_NEAR(d.factor, 3.2808399 * 8.345404452 * 2.0, 1e-3);
    EXPECT_NEAR(d.filterParameter, 3048, 1);
    // KG/M3 on a pass going up.
    d = mergedlas::DensityFor(DisplayUnits::FromMask(UNITS_SECONDS | UNITS_METERS | UNITS_DENSITY_KGM3), 1.0f,
                              0.0f, {150.0, 100.0, -0.5, 101});
    EXPECT_EQ(d.halfWindow, 2);
    EXPECT_FLOAT_EQ(d.factor, 1000.0f);
}

TEST(MergedLasText, NumbersTimesAndToolLines) {
    struct FormatCase {
        const char* format;
        int width, precision;
    };
    for (const FormatCase& c : {FormatCase{"%9.2f", 9, 2}, FormatCase{"%12.3lf", 12, 3},
                                FormatCase{"%8f", 8, 6}, FormatCase{"none", 0, 6}}) {
        const mergedlas::Fixed f = mergedlas::ParseFixed(c.format);
        EXPECT_EQ(f.width, c.width) << c.format;
        EXPECT_EQ(f.precision, c.precision) << c.format;
    }

    mergedlas::RowFormat format;
    format.time = {12, 2};
    format.tension = true;
    format.speed = true;
    format.channels = {{1.0f, 0.0f, {12, 3}}, {2.0f, 0.5f, {12, 2}}};
    mergedlas::Row row{100.5, 30.0f, 1.5f, 2.25f, {20.0f, 10.0f}};
    std::string text;
    mergedlas::AppendRowText(text, row, format);
    EXPECT_EQ(text, "   100.500       30.00     1.500     2.250      20.000       20.50");
    format.tension = false;
    format.timeUnitFactor = 60.0;
    text.clear();
    mergedlas::AppendRowText(text, row, format);
    EXPECT_EQ(text, "   100.500        0.50     2.250      20.000       20.50");

    text.clear();
    mergedlas::AppendDensityText(text, false, 1.0f, g_densityUnits[0]);
    mergedlas::AppendDensityText(text, true, 1.0349f, g_densityUnits[0]);
    mergedlas::AppendDensityText(text, true, 1034.94f, g_densityUnits[2]);
    EXPECT_EQ(text, " -999.2500     1.035    1034.9");

    struct TimeCase {
        int unit;
        const char* expected;
    };
    for (const TimeCase& c :
         {TimeCase{0, "       90.00 secs"}, TimeCase{1, "        1.50 mins"}, TimeCase{2, "        0.03 hr"}})
        EXPECT_EQ(mergedlas::ElapsedTimeText(90.0f, {12, 2}, g_timeUnits[size_t(c.unit)]), c.expected)
            << c.unit;

    EXPECT_EQ(mergedlas::ToolBlockLines({"~VERSION", "# VORN-M SN: 12 ", "# Well Latitude: 40.0000degrees",
                                         "~CURVE INFORMATION BLOCK", "# VORN-M SN: again"}),
              (std::vector<std::string>{"# VORN-M SN: 12 ", "# Well Latitude: 40.0000degrees"}));
    EXPECT_TRUE(mergedlas::ToolBlockLines({"~VERSION", "~CURVE INFORMATION BLOCK"}).empty());
}

TEST(ComputeDensity, HandWorkedValues) {
    // Gradients (factor 1): 10.1972 x dP/dZ with dZ 1: 1, 2, 4, 4 (x 10.1972).
    const float g = 10.1972f;
    float z[5] = {0, 1, 2, 3, 4};
    const float p[5] = {0, 1.0f / g, 3.0f / g, 7.0f / g, 11.0f / g};
    float d[5] = {};
    ComputeDensity(5, 0, 1.0f, z, p, d);
    // Step 1: 1 2 4 4, last 4 + 0 = 4; centred: 1.5 3 4; first 1 - 0.5 = 0.5.
    const float unsmoothed[5] = {0.5f, 1.5f, 3.0f, 4.0f, 4.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(d[i], unsmoothed[i], 1e-5) << i;
    EXPECT_EQ(z[4], 4.0f); // no smoothing: depth untouched

    // Half window 1 (w 3, rows >= w): ends shrink to one value.
    float z2[5] = {0, 1, 2, 3, 4};
    ComputeDensity(5, 1, 1.0f, z2, p, d);
    const float smoothed[5] = {0.5f, (0.5f + 1.5f + 3.0f) / 3, (1.5f + 3.0f + 4.0f) / 3,
                               (3.0f + 4.0f + 4.0f) / 3, 4.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(d[i], smoothed[i], 1e-5) << i;
        EXPECT_EQ(z2[i], d[i]);
    }

    // Half window 3 (w 7 > rows): mean(d[0..2j]) then the tail means.
    float z3[5] = {0, 1, 2, 3, 4};
    ComputeDensity(5, 3, 1.0f, z3, p, d);
    const float wide[5] = {0.5f, (0.5f + 1.5f + 3.0f) / 3, (0.5f + 1.5f + 3.0f + 4.0f + 4.0f) / 5,
                           (3.0f + 4.0f + 4.0f) / 3, 4.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(d[i], wide[i], 1e-5) << i;
    EXPECT_FLOAT_EQ(MeanOfRange(1, 3, unsmoothed), (1.5f + 3.0f + 4.0f) / 3);
}

TEST(PassIntervals, OneAndTwoPassesFillClampedSnappedRows) {
    // One pass down, on a record whose own clock starts at 10 s.
    DataFileRecord one = mergefix::DepthRecord(601, [](float t) { return 100.0f + 0.1f * t; });
    for (int row = 0; row < one.rowCount; ++row)
        one.At(row, 0) += 10.0f;
    one.firstTime = 10.0f;
    one.lastTime = 610.0f;
    std::vector<PassGridRow> rows = AddPassIntervals(one, 0, 1.0);
    ASSERT_EQ(rows.size(), 1u);
    // The pass ends are the mean times within 5 m of the top and the bottom;
    // each depth is that of the nearest sample (a tie keeps the earlier).
    EXPECT_FLOAT_EQ(rows[0].startTime, 34.5f);
    EXPECT_FLOAT_EQ(rows[0].startDepth, 102.4f);
    EXPECT_FLOAT_EQ(rows[0].endTime, 585.5f);
    EXPECT_FLOAT_EQ(rows[0].endDepth, 157.5f);

    // Times outside the record are clamped to its stored ends, then snapped
    // on the data clock (the record 5 s behind it), in the display unit.
    one.timeOffset = 5.0f;
    const PassGridRow clamped = AddDepthInterval(one, 0, 3.2808399200439453, 700.0f, -50.0f);
    EXPECT_FLOAT_EQ(clamped.startTime, 10.0f);
    EXPECT_FLOAT_EQ(clamped.endTime, 610.0f);
    EXPECT_NEAR(clamped.startDepth, 100.0 * 3.2808399200439453, 1e-3);
    EXPECT_NEAR(clamped.endDepth, 159.5 * 3.2808399200439453, 1e-3);
    EXPECT_FLOAT_EQ(SnapToDepthSample(one, 0, 9999.0f).depth, 160.0f);

    DataFileRecord two = mergefix::DepthRecord(1301, Profile);
    rows = AddPassIntervals(two, 0, 1.0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_LT(rows[0].startDepth, rows[0].endDepth);
    EXPECT_GT(rows[1].startDepth, rows[1].endDepth);
    EXPECT_LT(rows[0].endTime, rows[1].endTime);
}

} // namespace
