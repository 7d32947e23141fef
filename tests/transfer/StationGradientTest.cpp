/*
 * Cuts station files out of a LAS or text data file and builds gradient tables from grid points,
 * checking the results against exact text. Each fixture fills a context with paths, a grid-time
 * parser and a recording sink; a test adjusts that context, calls the code and then compares the
 * files or returned text and the posted codes. The context and sink are shared by all calls within
 * a test, so posts pile up in order until a test clears them. Files are written inside a temporary
 * folder, while the table-building tests work on strings alone.
 */
#include "toolmodel/UnitTables.h"
#include "transfer/GradientFile.h"
#include "transfer/StationFiles.h"

#include "tests/support/LasJsCheck.h"
#include "tests/support/TimeDataFixtures.h"

#include "platform/Numbers.h"
#include "platform/OutputFileFaults.h"
#include "platform/ScriptedUiServices.h"
#include "platform/TextFile.h"
#include "platform/VerificationCode.h"
#include "res/StringIds.h"
#include "tests/platform/TempDir.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/MergeFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    textfile::ReadLines(path, lines);
    return lines;
}

// Compares whole lines, so padding and decimals count, but says nothing about where the line
// stands; tests that care about order search for the position themselves.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class StationFilesTest : public ::testing::Test {
protected:
    // Leaves the depth record, time unit and locale of the context as they are by default; a test
    // that wants depth lines or another unit sets them before the call.
    StationFilesTest() {
        m_ctx.dataFilePath = m_dir.File("JOB1.LAS");
        m_ctx.parseGridTime = [](const std::string& cell) { return float(numbers::ParseDouble(cell)); };
        m_ctx.messages = &m_sink;
        WriteBytes(m_ctx.dataFilePath, timedata::LasFile());
    }

    TempDir m_dir;
    // The context keeps a bare pointer to this sink, so the sink is declared first and outlives
    // it.
    fakedl::RecordingSink m_sink;
    StationContext m_ctx;
    // Depth at 100 m + 1 m/s from 0 s, one sample a second, 40 s long.
    DataFileRecord m_depth = mergefix::DepthRecord(41, [](float t) { return 100.0f + t; });
};

// Number 1 is occupied by a file made beforehand, so the two usable rows become stations 2 and 3.
// The row without a start time uses up no number, which is why the second station is 3 and not 4.
TEST_F(StationFilesTest, LasStationsTakeFreeNumbersAndTheirIntervalsRows) {
    WriteBytes(m_dir.File("JOB1_STATION_1.LAS"), "taken");
    m_ctx.depth = &m_depth;
    m_ctx.depthTrack = 0;
    // Two intervals, a row with an empty cell, and the grid's last row (never
    // read, even when it holds times).
    GenerateStationFiles(m_ctx, {{"0", "30"}, {"", "60"}, {"30", "60"}, {"0", "60"}});
    // One 505 for each station written, then a single 506 that closes the run.
    EXPECT_EQ(m_sink.Codes(), (std::vector<int>{505, 505, 506}));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("JOB1_STATION_4.LAS")));

    const std::string first = m_dir.File("JOB1_STATION_2.LAS");
    const std::vector<std::string> lines = Lines(first);
    EXPECT_TRUE(HasLine(lines, "#Station Time Offset: 0.00 secs"));
    EXPECT_TRUE(HasLine(lines, "#Initial Depth: 100.00 Mts"));
    EXPECT_TRUE(HasLine(lines, "#Final Depth: 130.00 Mts"));
    // The station lines go before the well block.
    const auto at = std::find(lines.begin(), lines.end(), "#Station Time Offset: 0.00 secs");
    // Stops the test before the iterator is dereferenced or moved; the neighbours checked next
    // exist only if the line was found.
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at - 1), "#Sampling Period:  0.0667  seconds");
    // Three lines ahead because the offset, initial depth and final depth lines come in between; a
    // station without one of the depth lines would have a smaller distance.
    EXPECT_EQ(*(at + 3), "~WELL INFORMATION BLOCK");
    // The station file carries no verification line of its own.
    EXPECT_EQ(verification::Validate(first), verification::Validation::LineNotFound);

    // The second station starts at 30 s, past the depth record's end at
    // 40 s: no final depth line.
    const std::vector<std::string> second = Lines(m_dir.File("JOB1_STATION_3.LAS"));
    EXPECT_TRUE(HasLine(second, "#Initial Depth: 130.00 Mts"));
    // Only this interval's end, 60 s, lies outside the depth record, whose last sample is at 40 s.
    // Its start still reads 100 + 30 = 130 m.
    EXPECT_FALSE(std::any_of(second.begin(), second.end(),
                             [](const std::string& l) { return l.rfind("#Final Depth", 0) == 0; }));

    struct Case {
        const char* name;
        // Both ends of an interval are included, so the row at 30 s appears in the first station
        // and again in the second.
        std::vector<double> times;
    } cases[] = {{"JOB1_STATION_2.LAS", {0, 30}}, {"JOB1_STATION_3.LAS", {30, 60}}};
    for (const Case& c : cases) {
        const lasjs::Reading las = lasjs::Read(m_dir.File(c.name));
        ASSERT_TRUE(las.ok) << las.error;
        ASSERT_EQ(las.rows.size(), c.times.size());
        for (size_t k = 0; k < c.times.size(); ++k)
            EXPECT_DOUBLE_EQ(las.rows[k][0], c.times[k]);
        lasjs::ExpectLasJsReadsAsWritten(m_dir.File(c.name));
    }
}

TEST_F(StationFilesTest, MinutesRewriteTheTimeUnitAndTheRowTimes) {
    m_ctx.time = DisplayUnits::FromMask(UNITS_MINUTES).time; // and no depth record: no depth lines
    const std::string path = m_dir.File("station.LAS");
    // The limits are passed in seconds even though minutes are shown: the offset becomes 10 / 60 =
    // 0.1667. Row times stay counted from the start of the job, not of the station, so the row at
    // 30 s is written as 0.5 and not as (30 - 10) / 60.
    ASSERT_TRUE(WriteStationLas(m_ctx, 10.0f, 60.0f, path));
    const std::vector<std::string> lines = Lines(path);
    EXPECT_TRUE(HasLine(lines, "#Station Time Offset: 0.1667 mins"));
    EXPECT_TRUE(HasLine(lines, "ELTIM.mins                    : Sample Time"));
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("Depth:") != std::string::npos; }));
    const size_t marker = size_t(std::find_if(lines.begin(), lines.end(),
                                              [](const std::string& l) { return l.rfind("~A ", 0) == 0; }) -
                                 lines.begin());
    // Marker plus exactly two rows: the row at 0 s falls before the 10 s start and is dropped. If
    // no marker was found, the index equals the line count and this assertion fails before the
    // rows are indexed.
    ASSERT_EQ(lines.size(), marker + 3);
    EXPECT_EQ(lines[marker].substr(0, 13), "~A      mins ");
    EXPECT_EQ(lines[marker + 1], "      0.5000     29.392      92.50      5.000      4.000      0.000");
    EXPECT_EQ(lines[marker + 2], "      1.0000     14.696      40.00      1.000      3.500      0.000");
    lasjs::ExpectLasJsReadsAsWritten(path);
}

TEST_F(StationFilesTest, TextStationsKeepTheirPrefixAndDecimalComma) {
    m_ctx.dataFilePath = m_dir.File("JOB2.txt");
    m_ctx.textData = true;
    m_ctx.localeName = "esp";
    // The first 10 characters of a row, here the sample number, are copied through unchanged and
    // the time is rewritten behind them.
    m_ctx.rowSkipBytes = 10;
    // Brings the file's times to seconds before they are compared with the interval: 0, 0.5 and 1
    // become 0, 30 and 60, so 20 to 60 keeps the last two rows. The unit line changes from mins to
    // secs to match.
    m_ctx.timeFactor = 60.0f; // minutes in the file
    WriteBytes(m_ctx.dataFilePath, timedata::WithCrLf("Memory Module - Data\n"
                                                      " ToolString: HURB - DALK\n"
                                                      "\n"
                                                      "\tSamples\tTime      Press\n"
                                                      "          mins       psig \n"
                                                      "        1   0,0000     14,70\n"
                                                      "        2   0,5000     29,40\n"
                                                      "        3   1,0000     14,70\n"));
    GenerateStationFiles(m_ctx, {{"20", "60"}, {"", ""}});
    EXPECT_EQ(m_sink.Codes(), (std::vector<int>{505, 506}));
    EXPECT_EQ(Lines(m_dir.File("JOB2_STATION_1.txt")),
              (std::vector<std::string>{"Memory Module - Data", " ToolString: HURB - DALK",
                                        "#Station Time Offset: 20,00 secs", "", "\tSamples\tTime      Press",
                                        "          secs       psig ", "        2       30,00     29,40",
                                        "        3       60,00     14,70"}));
}

TEST_F(StationFilesTest, UnopenableFilesGive504AndLeaveNothing) {
    m_ctx.dataFilePath = m_dir.File("missing.LAS");
    EXPECT_FALSE(WriteStationLas(m_ctx, 0, 10, m_dir.File("s.LAS")));
    m_ctx.textData = true;
    EXPECT_FALSE(WriteStationText(m_ctx, 0, 10, m_dir.File("s.txt")));
    // With a readable source again, the third failure can only come from the target, whose folder
    // does not exist.
    m_ctx.dataFilePath = m_dir.File("JOB1.LAS");
    m_ctx.textData = false;
    EXPECT_FALSE(WriteStationLas(m_ctx, 0, 10, m_dir.File("no/such/folder.LAS")));
    EXPECT_EQ(m_sink.Codes(), (std::vector<int>{504, 504, 504}));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("s.LAS")));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("s.txt")));
}

// "All stations files completed!" only when every station file was made;
// otherwise one error says how many of how many failed, and the progress
// bar does not stand full as after a success.
TEST_F(StationFilesTest, TheSummaryCountsTheStationFilesThatFailed) {
    int high = 0;
    int position = 0;
    m_ctx.progressRange = [&high](int, int h) { high = h; };
    m_ctx.progressPosition = [&position](int p) { position = p; };
    // Copied because the loop overwrites the context's path, and later cases need the good file
    // back.
    const std::string data = m_ctx.dataFilePath;
    struct Case {
        const char* what;
        std::string dataFile;
        std::vector<int> codes;
        bool made;
    };
    const Case cases[] = {
        {"every file failed", m_dir.File("missing.LAS"), {504, 504, 506}, false},
        {"every file made", data, {505, 505, 506}, true},
        {"the second failed", data, {505, 504, 506}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_sink.posted.clear();
        m_ctx.dataFilePath = c.dataFile;
        // Leftovers would push the numbering on: after the case that makes both files, the next
        // would write stations 3 and 4, and the fault tied to the name of station 2 would not
        // strike.
        std::filesystem::remove(m_dir.File("JOB1_STATION_1.LAS"));
        std::filesystem::remove(m_dir.File("JOB1_STATION_2.LAS"));
        // The disk fails as the second station file is stored.
        const bool failSecond = std::string(c.what) == "the second failed";
        const auto previous =
            outputfile::faults::Set([failSecond](outputfile::faults::Step step, const std::string& path) {
                const std::string tail = "_STATION_2.LAS";
                const bool second =
                    path.size() > tail.size() && path.substr(path.size() - tail.size()) == tail;
                // An errno value makes that step fail and 0 lets it pass, so only the sync of the
                // second station file is hit.
                return failSecond && second && step == outputfile::faults::Step::Sync ? EIO : 0;
            });
        EXPECT_EQ(GenerateStationFiles(m_ctx, {{"0", "30"}, {"30", "60"}, {"", ""}}), c.made);
        // Put back before the next case installs its own hook; the check above is an EXPECT, so a
        // mismatch there does not skip this.
        outputfile::faults::Set(previous);
        EXPECT_EQ(m_sink.Codes(), c.codes);
        if (c.made) {
            EXPECT_EQ(m_sink.posted.back().kind, MessageKind::MESSAGE);
            EXPECT_EQ(m_sink.posted.back().stringId, kAllStationFilesCompleted);
            EXPECT_EQ(position, high);
        } else {
            EXPECT_EQ(m_sink.posted.back().kind, MessageKind::ERROR);
            EXPECT_EQ(m_sink.posted.back().stringId, kSomeFilesNotMade);
            EXPECT_LT(position, high) << "the bar stands full after a failure";
        }
    }
    // Looks at the posts of the last case, which are still there because the sink is cleared at
    // the start of a round: one of its two stations failed.
    EXPECT_EQ(m_sink.posted.back().text, "1 of 2");
}

// These source paths need not exist for building the table, since they are only printed in its
// header.
class GradientFileTest : public ::testing::Test {
protected:
    GradientFileTest() {
        m_ctx.versionText = "Vardex QDX V3.0.3";
        m_ctx.depthFilePath = "/jobs/DEPTH.LAS";
        m_ctx.dataFilePath = "/jobs/JOB1.LAS";
        m_ctx.parseGridTime = [](const std::string& cell) { return float(numbers::ParseDouble(cell)); };
        m_ctx.messages = &m_sink;
    }
    fakedl::RecordingSink m_sink;
    GradientContext m_ctx;
};

TEST_F(GradientFileTest, DensityAndTemperatureGradients) {
    const std::string header =
        "Vardex QDX V3.0.3 - Gradient File\n\nSource Files:\n Depth File:/jobs/DEPTH.LAS\n"
        " Data  File:/jobs/JOB1.LAS\n\n"
        "         Time         Depth      Pressure   Temperature         Dp/Dz         Dt/Dz \n"
        "          sec           Mts           bar          degC          G/CC      degC/Mts \n";
    // From the first to the second point, 1 bar over 10 m is 0.1 bar/m, about 1.020 G/CC, and 1
    // degree over 10 m is 0.100. The third point has the same depth as the second, so there is no
    // distance to divide by and both gradients show -999.2500. The first point has no predecessor
    // and gets no gradient columns.
    const std::string text = BuildGradientFile(m_ctx, {{"100", "1000", "100.0", "50"},
                                                       {"200", "1010", "101.0", "51"},
                                                       {"300", "1010", "101.5", "52"},
                                                       {"", "", "", ""}});
    EXPECT_EQ(text,
              header +
                  "        100.00      1000.000        100.00        50.000\n"
                  "        200.00      1010.000        101.00        51.000         1.020         0.100\n"
                  "        300.00      1010.000        101.50        52.000     -999.2500     -999.2500\n");
    // One point: the header and that point.
    EXPECT_EQ(BuildGradientFile(m_ctx, {{"100", "1000", "100.0", "50"}, {"", "", "", ""}}),
              header + "        100.00      1000.000        100.00        50.000\n");
    EXPECT_EQ(BuildGradientFile(m_ctx, {{"", "", "", ""}}), "");

    // Feet, psi and KG/M3, minutes.
    const DisplayUnits shown = DisplayUnits::FromMask(UNITS_MINUTES | UNITS_FEET | UNITS_DENSITY_KGM3);
    m_ctx.time = shown.time;
    m_ctx.depth = shown.depth;
    m_ctx.density = shown.density;
    // Grid pressures are in the shown unit and are divided by this factor to get bar: 1450.38 and
    // 1595.418 are 100 and 110 bar. Over 100 ft, or 30.48 m, that gives about 3.3455 G/CC, shown
    // as 3345.5 KG/M3. The temperature gradient stays per foot: 1 / 100 = 0.010.
    m_ctx.pressureFactor = 14.5038;
    const std::string feet = BuildGradientFile(
        m_ctx, {{"60", "1000", "1450.38", "50"}, {"120", "1100", "1595.418", "51"}, {"", "", "", ""}});
    EXPECT_NE(
        feet.find("        2.0000      1100.000       1595.42        51.000        3345.5         0.010\n"),
        std::string::npos)
        << feet;
}

TEST_F(GradientFileTest, SaveDialogAndMessages) {
    TempDir dir;
    ScriptedUiServices ui;
    // Installed globally while the object is local, so it has to be taken out again before the
    // test returns.
    SetUi(&ui);
    m_ctx.outputFolder = dir.Path();
    m_ctx.dataFilePath = dir.File("JOB1.LAS");
    const std::vector<std::array<std::string, 4>> rows = {{"100", "1000", "100.0", "50"}, {"", "", "", ""}};
    // Nothing without a point; cancel writes nothing.
    EXPECT_EQ(GradientFile(m_ctx, {{"", "", "", ""}}), "");
    // An empty path plays the part of a cancelled dialog.
    ui.QueuePath("");
    EXPECT_EQ(GradientFile(m_ctx, rows), "");
    const auto saves = ui.RecordsOf(ScriptedUiServices::Kind::SaveFile);
    // One dialog after two calls shows that the call without a point returned before asking for a
    // path.
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].text, dir.File("JOB1_Gradient.LAS"));

    ui.QueuePath(dir.File("JOB1_Gradient.LAS"));
    EXPECT_EQ(GradientFile(m_ctx, rows), dir.File("JOB1_Gradient.LAS"));
    EXPECT_EQ(m_sink.Codes(), std::vector<int>{507});
    EXPECT_EQ(m_sink.posted[0].text, "JOB1_Gradient.LAS:\nGradient File completed !");
    // The built text has bare line feeds, while the stored file has CR LF: 33 characters of title
    // and 2 of line end make the 35 compared.
    EXPECT_EQ(ReadBytes(dir.File("JOB1_Gradient.LAS")).substr(0, 35),
              "Vardex QDX V3.0.3 - Gradient File\r\n");

    m_sink.posted.clear();
    ui.QueuePath(dir.File("typed"));
    // A name typed without an extension gets .LAS, and the returned path is the completed one.
    EXPECT_EQ(GradientFile(m_ctx, rows), dir.File("typed.LAS"));

    m_sink.posted.clear();
    ui.QueuePath(dir.File("no/folder/G.LAS"));
    // A failed write returns the same empty path as a cancel; the 504 is what tells them apart.
    EXPECT_EQ(GradientFile(m_ctx, rows), "");
    EXPECT_EQ(m_sink.Codes(), std::vector<int>{504});
    SetUi(nullptr);
}

} // namespace
