/*
 * Tests the path of a LAS point file through the depth shifter: reading it, filling the table of
 * relative depths, editing that table and writing the file with its channels moved by whole rows.
 * The fixture sets the shifter's members directly and calls its steps in the order the program
 * needs: a read first, since it supplies the channels, step and unit, then the table or grid
 * depths, then the writing. Messages land in the fake host's sink as codes, and dialogs are
 * answered from a queue filled beforehand, so answers must be queued before the call that asks.
 * The last tests leave the shifter out and check the row shifting and the text formatting on their
 * own.
 */
#include "transfer/DepthShifter.h"
#include "transfer/CorrectedLas.h"

#include "tests/support/LasJsCheck.h"
#include "tests/support/Screenshots.h"

#include "platform/Grid.h"
#include "platform/ScriptedUiServices.h"
#include "platform/VerificationCode.h"
#include "tests/platform/TempDir.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/transfer/FakeDownloadTool.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <sys/resource.h>

namespace {

// Resolved from this source file's own path, two folders up and then into data/depthshift, so the
// working directory of a test run does not matter.
std::string DataPath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "depthshift" / name)
        .string();
}

// A small point file: a header with the NULL line, the data marker, the
// names and units lines and `rows` rows 0.5 m apart, a value for each name
// after DEPT.
std::string SmallLas(int rows, const std::string& names = "#    DEPT       PT100          GR",
                     const std::string& units = "~A Meters        degC        GAPI") {
    std::string text = "~WELL INFORMATION BLOCK\nNULL.      -999.2500             : NULL VALUE\n#WELL DATA\n";
    text += names + "\n" + units + "\n";
    // The number of value columns is the number of blank-separated words less two, for the "#" and
    // DEPT. The default names line has four words, "#", "DEPT", "PT100" and "GR", which gives two
    // channels.
    const int channels = [&] {
        int words = 0;
        for (size_t i = 0; i < names.size(); ++i)
            words += names[i] != ' ' && (i == 0 || names[i - 1] == ' ');
        return words - 2;
    }();
    for (int k = 0; k < rows; ++k) {
        // The depth is padded to nine characters, and tests that replace a depth search for it
        // with its padding. Row k = 1 starts with "  100.500", followed by 21.000 and 31.000 in
        // the default two channels.
        text += numbers::Format("%9.3f", 100.0 + 0.5 * k);
        for (int c = 0; c < channels; ++c)
            text += numbers::Format("%12.3f", 20.0 + k + 10.0 * c);
        text += "\n";
    }
    return text;
}

// Changes only the first occurrence, and returns the text as it was when there is none. A search
// string that no longer fits SmallLas therefore leaves a test running on an unchanged file.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The file with its verification line put back to the placeholder, so that
// expected files can be written without the code.
std::string WithPlaceholder(const std::string& path) {
    std::string bytes = ReadBytes(path);
    // As many bytes as the placeholder has are overwritten from the prefix on, so the written line
    // must be as long as the placeholder or the text behind it would not line up. A file without
    // the line is returned unchanged.
    const size_t at = bytes.find(verification::kLinePrefix);
    if (at != std::string::npos)
        bytes.replace(at, verification::kPlaceholder.size(), verification::kPlaceholder);
    return bytes;
}

// Holds one shifter with a scripted user interface and a fake host. Data and program folder are
// the same temporary directory, so a test can count the files in it and place a tool catalogue
// there.
class DepthShifterTest : public ::testing::Test {
protected:
    DepthShifterTest() {
        m_host.dataFolder = m_dir.Path();
        m_host.programFolder = m_dir.Path();
    }

    // Reads from memory: the path is only given to the shifter, no file is written under it. The
    // result is 0 for a file that was taken and 1 for a refused one.
    int Read(const std::string& text) {
        m_shifter.m_lasFile = TextScanner(text);
        m_shifter.m_lasPath = m_dir.File("input.LAS");
        return m_shifter.ReadLasFile();
    }
    int ReadFixture(const std::string& name) {
        m_shifter.m_lasFile = *TextScanner::FromFile(DataPath(name));
        m_shifter.m_lasPath = DataPath(name);
        return m_shifter.ReadLasFile();
    }
    std::vector<int> Codes() const { return m_host.sink.Codes(); }
    // Standalone: the operator's depths into the grid, Generate, and the
    // file named in the save dialog.
    bool Generate(const std::vector<std::string>& depths, const std::string& general,
                  const std::string& out) {
        m_shifter.m_standalone = 1;
        // PrepareTable fills the depth texts itself, so the operator's depths must be set after it
        // or they would be overwritten. They are one text per channel in column order, DEPT not
        // counted.
        m_shifter.PrepareTable();
        m_shifter.m_depthTexts = depths;
        m_shifter.m_generalOffsetText = general;
        // The answers are queued in the order they are asked for: first the path, then the
        // confirmation to replace. The second is queued only if the file exists, as otherwise it
        // would be left over for a later dialog.
        m_ui.QueuePath(out);
        // An earlier file of the name: the operator replaces it.
        if (std::filesystem::exists(out))
            m_ui.QueueAnswer(UiServices::Yes);
        return m_shifter.OnGenerateCorrectedLas();
    }

    // The order of these members matters: the shifter is built on the host, so it is declared
    // last, built last and destroyed first.
    TempDir m_dir;
    ScopedScriptedUi m_ui;
    fakedl::FakeHost m_host{1};
    CDepthShifter m_shifter{m_host};
};

TEST_F(DepthShifterTest, ReadingRefusesFilesItCannotCorrect) {
    std::string wide = "#    DEPT";
    std::string wideUnits = "~A Meters";
    // C0 to C30 make 31 channels, one more than the reader accepts. Names and units are both 12
    // characters wide so that the columns agree and only their number is wrong.
    for (int c = 0; c < 31; ++c) {
        wide += numbers::Format("%12s", numbers::Format("C%i", c).c_str());
        wideUnits += "           u";
    }
    // Each case spoils one thing in an otherwise readable file. A missing NULL line, data marker
    // or DEPT column is refused with result 1 but without a message, which code 0 stands for.
    struct Case {
        const char* what;
        std::string text;
        int code; // posted, 0 none
    } cases[] = {
        {"depth unit in brackets", Replaced(SmallLas(5), "~A Meters", "~A    [m]"), 602},
        {"a unit missing", Replaced(SmallLas(5), "GAPI", ""), 603},
        {"more than 30 channels", SmallLas(5, wide, wideUnits), 603},
        {"a jump in the depths", Replaced(SmallLas(22), "  109.000", "  109.600"), 604},
        {"constant depth", Replaced(SmallLas(2), "  100.500", "  100.000"), 604},
        {"one data row", SmallLas(1), 604},
        {"no data row", SmallLas(0), 604},
        {"no NULL value", Replaced(SmallLas(5), "NULL.", "NUL"), 0},
        {"no data marker", Replaced(SmallLas(5), "#WELL DATA", "#WELL  DATA"), 0},
        {"no DEPT column", Replaced(SmallLas(5), "DEPT", "DPTH"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sink keeps collecting, so it is emptied before each case; otherwise the codes of
        // earlier cases would be compared too.
        m_host.sink.posted.clear();
        EXPECT_EQ(Read(c.text), 1);
        EXPECT_EQ(Codes(), c.code ? std::vector<int>{c.code} : std::vector<int>{});
    }
    // A jump after the rows the step is taken from is the data's own.
    m_host.sink.posted.clear();
    // The changed depth is the 27th row (100 + 26 * 0.5 = 113) and is accepted without a message,
    // while the same jump at the 19th row (109) was refused above.
    EXPECT_EQ(Read(Replaced(SmallLas(30), "  113.000", "  113.600")), 0);
    EXPECT_TRUE(m_host.sink.posted.empty());
}

TEST_F(DepthShifterTest, ReadsTheFieldsOfAPointFileAndOfACommaFile) {
    ASSERT_EQ(ReadFixture("Pass12.LAS"), 0);
    EXPECT_EQ(m_shifter.m_nullText, "-999.2500");
    // The length of the text "-999.2500", sign and point included.
    EXPECT_EQ(m_shifter.m_nullLength, 9);
    EXPECT_EQ(m_shifter.m_depthColumnWidth, 9);
    EXPECT_EQ(m_shifter.m_depthDecimals, 3);
    EXPECT_EQ(m_shifter.m_depthFormat, "%9.3f");
    EXPECT_EQ(m_shifter.m_decimal, '.');
    EXPECT_FLOAT_EQ(m_shifter.m_unitFactor, 1.0f);
    EXPECT_FLOAT_EQ(m_shifter.m_firstDepth, 100.0f);
    EXPECT_FLOAT_EQ(m_shifter.m_depthStep, 0.5f);
    ASSERT_EQ(m_shifter.m_channels.size(), 3u);
    struct Expected {
        const char* name;
        int width, type, channel;
        // ELTIM belongs to no tool: type and channel are -1 and its sensor offset is zero. The
        // other offsets are in metres.
        float offset;
    } expected[] = {{"ELTIM", 12, -1, -1, 0.0f}, {"PT100", 12, 4, 0, 0.130f}, {"GR", 12, 0, 0, 0.165f}};
    for (size_t i = 0; i < 3; ++i) {
        const CDepthShifter::Channel& channel = m_shifter.m_channels[i];
        EXPECT_EQ(channel.name, expected[i].name);
        EXPECT_EQ(channel.width, expected[i].width);
        EXPECT_EQ(channel.toolType, expected[i].type);
        EXPECT_EQ(channel.channel, expected[i].channel);
        EXPECT_FLOAT_EQ(channel.sensorOffset, expected[i].offset);
    }
    // The types stand in the order in which the columns first need them, PT100's 4 before GR's 0.
    // ELTIM adds none.
    EXPECT_EQ(m_shifter.m_lasToolTypes, (std::vector<int>{4, 0}));
    // The data start is right behind the units line.
    EXPECT_EQ(m_shifter.m_lasFile.Text().substr(size_t(m_shifter.m_dataStart), 10), "\n  100.000");

    ASSERT_EQ(ReadFixture("Comma.LAS"), 0);
    EXPECT_EQ(m_shifter.m_decimal, ',');
    // The factor turns the file's depth unit into metres: 0.3048 for this file in feet, 1 for the
    // one in metres above. The step stays in the file's own unit.
    EXPECT_FLOAT_EQ(m_shifter.m_unitFactor, 0.3048f);
    EXPECT_FLOAT_EQ(m_shifter.m_firstDepth, 1000.0f);
    EXPECT_FLOAT_EQ(m_shifter.m_depthStep, 0.5f);
    EXPECT_EQ(m_shifter.m_depthDecimals, 3);

    // The density column takes the pressure channel's place.
    ASSERT_EQ(Read(SmallLas(3, "#    DEPT       WDENS          GR", "~A Meters        G/CC        GAPI")), 0);
    EXPECT_EQ(m_shifter.m_channels[0].toolType, 4);
    EXPECT_EQ(m_shifter.m_channels[0].channel, 2);
    // A name two gyro modules share goes to the later one; both count.
    ASSERT_EQ(Read(SmallLas(3, "#    DEPT      RRateX", "~A Meters          mV")), 0);
    EXPECT_EQ(m_shifter.m_channels[0].toolType, 2);
    EXPECT_EQ(m_shifter.m_lasToolTypes, (std::vector<int>{1, 2}));
}

TEST_F(DepthShifterTest, ShortFilesAreReadWithoutGoingPastTheirEnd) {
    // Two rows are the fewest that give a step. The lengths above that cover files that end
    // before, at or soon after the rows the reader takes the step from.
    for (int rows = 2; rows <= 21; ++rows) {
        SCOPED_TRACE(rows);
        std::string text = SmallLas(rows);
        // The last row without its line end: the file ends on its last digit,
        // and the copy in a buffer of exactly its size lets the sanitizer see
        // any read behind it.
        text.pop_back();
        EXPECT_EQ(Read(text), 0);
        EXPECT_FLOAT_EQ(m_shifter.m_depthStep, 0.5f);
        EXPECT_FLOAT_EQ(m_shifter.m_firstDepth, 100.0f);
    }
    // A last row cut short is no row: one whole row is too few.
    EXPECT_EQ(Read(SmallLas(1) + "  100.500      21.000"), 1);
}

// The hand-written LAS files of the shapes other programs write: each is
// read and written out uncorrected; the rows written are the rows the file
// holds, or the reading says why not.
TEST_F(DepthShifterTest, LasShapesWriteTheRowsTheFileHoldsOrSayWhy) {
    const auto shape = [](const std::string& name) {
        return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "lasshapes" / "shift" /
                name)
            .string();
    };
    struct Case {
        const char* file;
        int result;
        std::vector<int> codes;
        std::vector<std::string> rows; // as written, blanks squeezed
    };
    const std::vector<std::string> three = {"100.000 10.000 20.000", "100.500 11.000 21.000",
                                            "101.000 12.000 22.000"};
    // A row with too few or too many values does not refuse the file: the read still returns 0,
    // posts 607 and keeps the rows before the broken one. A wrapped file is refused as a whole
    // with 609.
    const Case cases[] = {
        {"las20.las", 0, {}, three},
        {"las12.las", 0, {}, three},
        {"comments.las", 0, {}, three},
        {"crlf.las", 0, {}, three},
        {"tabs.las", 0, {}, three},
        {"no_final_line_end.las", 0, {}, three},
        {"long_header_lines.las", 0, {}, three},
        {"latin1.las", 0, {}, three},
        {"null_value.las", 0, {}, {three[0], "100.500 -999.2500 21.000", three[2]}},
        {"row_short.las", 0, {607}, {three[0], three[1]}},
        {"row_long.las", 0, {607}, {three[0], three[1]}},
        {"wrapped.las", 1, {609}, {}},
        // Lone CR line ends: no line is the data marker.
        {"cr.las", 1, {}, {}},
        {"empty_data.las", 1, {604}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m_host.sink.posted.clear();
        std::optional<TextScanner> file = TextScanner::FromFile(shape(c.file));
        ASSERT_TRUE(file);
        m_shifter.m_lasFile = std::move(*file);
        m_shifter.m_lasPath = shape(c.file);
        ASSERT_EQ(m_shifter.ReadLasFile(), c.result);
        EXPECT_EQ(Codes(), c.codes);
        if (c.result != 0)
            continue;
        EXPECT_FLOAT_EQ(m_shifter.m_firstDepth, 100.0f);
        EXPECT_FLOAT_EQ(m_shifter.m_depthStep, 0.5f);
        ASSERT_EQ(m_shifter.m_channels.size(), 2u);
        EXPECT_EQ(m_shifter.m_channels[0].name, "GR");
        if (!c.codes.empty()) {
            EXPECT_EQ(m_host.sink.posted[0].text, "17");
        }

        // Embedded writing with zero depth for both channels, so that the rows must come out as
        // they were read. The caller opens the output before generating and finishes it
        // afterwards, and only then can it be read back.
        m_shifter.m_standalone = 0;
        m_shifter.m_gridDepths = {0.0, 0.0};
        m_shifter.m_outputPath = m_dir.File("out.LAS");
        ASSERT_TRUE(m_shifter.m_outputFile.Open(m_shifter.m_outputPath));
        ASSERT_TRUE(m_shifter.OnGenerateCorrectedLas());
        ASSERT_TRUE(m_shifter.m_outputFile.Finish());
        const std::string out = ReadBytes(m_shifter.m_outputPath);
        size_t at = out.find("#WELL DATA");
        ASSERT_NE(at, std::string::npos);
        // The first data row follows the fourth line end counted from the marker line. Without the
        // check above, a missing marker would make this search start at a meaningless position.
        for (int skip = 0; skip < 4; ++skip)
            at = out.find('\n', at) + 1;
        std::vector<std::string> rows;
        std::istringstream lines(out.substr(at));
        // Splitting into tokens and joining them with single blanks makes the comparison
        // independent of column widths, tabs and CR line ends. A blank line in the output would
        // still show as an empty row.
        for (std::string line; std::getline(lines, line);) {
            std::istringstream tokens(line);
            std::string row, token;
            while (tokens >> token)
                row += (row.empty() ? "" : " ") + token;
            rows.push_back(row);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(DepthShifterTest, CorrectedFilesMatchTheirWorkedExamples) {
    struct Case {
        const char* input;
        std::vector<std::string> depths;
        std::string general;
        int correction;
        const char* expected;
    } cases[] = {
        // -1.25 and 0.75 at a 0.5 m step: shifts -3 and 2, halves away from
        // zero, NULL rows at both ends.
        {"Pass12.LAS", {"0.00", "-1.25", "0.75"}, "0.00", 1, "Pass12_Corr.LAS"},
        // Off: only the general shift moves the depths; no channel block.
        {"Pass12.LAS", {"0.00", "-1.25", "0.75"}, "1.50", 0, "Pass12_NoCorr.LAS"},
        // Feet and decimal commas: the added numbers keep the comma.
        {"Comma.LAS", {"0.00", "1.00", "-0.50"}, "-2.00", 1, "Comma_Corr.LAS"},
        // An up pass whose input carries a verification line of its own.
        {"UpPass.LAS", {"0.00", "-1.00", "0.50"}, "0.25", 1, "UpPass_Corr.LAS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        m_host.sink.posted.clear();
        // One shifter serves all cases, so each read must replace what the previous file left
        // behind: unit, step, decimal sign and channels.
        ASSERT_EQ(ReadFixture(c.input), 0);
        m_shifter.m_channelOffsetCorrection = c.correction;
        const std::string out = m_dir.File(std::string("out_") + c.expected);
        ASSERT_TRUE(Generate(c.depths, c.general, out));
        // The code differs from the placeholder in the expected file, so it is masked for the
        // comparison of the bytes. The next check then validates the code on the file as it was
        // written.
        EXPECT_EQ(WithPlaceholder(out), ReadBytes(DataPath(c.expected)));
        EXPECT_EQ(verification::Validate(out), verification::Validation::Valid);
        // A decimal-comma input stays in its own number format, which no
        // LAS 2.0 reader takes; the others must read as written.
        if (std::string(c.input) != "Comma.LAS")
            lasjs::ExpectLasJsReadsAsWritten(out);
        // The sink was emptied before the read, so this also shows that reading posted nothing and
        // that the only message is the report of success, 601, in a box.
        ASSERT_EQ(m_host.sink.posted.size(), 1u);
        EXPECT_EQ(m_host.sink.posted[0].code, 601);
        EXPECT_TRUE(m_host.sink.posted[0].showBox);
    }
    // The save dialog offered the name less its last four characters, in the
    // output folder, which then follows the chosen file.
    const auto saves = m_ui.RecordsOf(ScriptedUiServices::Kind::SaveFile);
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves[0].text, m_dir.File("Pass12_Corr.LAS"));
    EXPECT_EQ(m_host.dataFolder, m_dir.Path());
}

TEST_F(DepthShifterTest, EmbeddedWriterFillsTheGivenOutputAndLeavesTheCodeToItsCaller) {
    ASSERT_EQ(ReadFixture("Pass12.LAS"), 0);
    m_shifter.m_standalone = 0;
    m_shifter.m_generalOffsetText = "0.00";
    // The same depths as in the first standalone example, here as numbers in the grid's place
    // instead of texts. The result must therefore equal the same expected file.
    m_shifter.m_gridDepths = {0.0, -1.25, 0.75};
    m_shifter.m_outputPath = m_dir.File("pass.LAS");
    ASSERT_TRUE(m_shifter.m_outputFile.Open(m_shifter.m_outputPath));
    ASSERT_TRUE(m_shifter.OnGenerateCorrectedLas());
    // The file stays the caller's to store with its code.
    EXPECT_FALSE(std::filesystem::exists(m_shifter.m_outputPath));
    ASSERT_TRUE(m_shifter.m_outputFile.Finish());
    // Compared without masking: Finish stores the placeholder line as it is, and only
    // FinishCertified is the way to a file with its code.
    EXPECT_EQ(ReadBytes(m_shifter.m_outputPath), ReadBytes(DataPath("Pass12_Corr.LAS")));
    EXPECT_TRUE(m_host.sink.posted.empty());
    EXPECT_TRUE(m_ui.RecordsOf(ScriptedUiServices::Kind::SaveFile).empty());
}

TEST_F(DepthShifterTest, FailuresLeaveNoFileBehind) {
    ASSERT_EQ(ReadFixture("Pass12.LAS"), 0);
    // An earlier corrected file of the name stays as it was.
    const std::string path = m_dir.File("full.LAS");
    WriteBytes(path, "an earlier corrected file\r\n");
    // A disk that takes no more than 1000 bytes.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The hard limit stays, because an unprivileged process could
    // not raise it again afterwards.
    const rlimit small{1000, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = Generate({"0.00", "-1.25", "0.75"}, "0.00", path);
    // The limit holds for the whole process, so it is lifted and the signal handler put back
    // before any check, which might itself have to write.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), "an earlier corrected file\r\n");
    // The earlier file is the only entry in the folder, so whatever was written on the way to the
    // failure has been removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 1) << "a file left";
    EXPECT_EQ(Codes(), std::vector<int>{606});
    // Said after "The requested file could not be opened".
    EXPECT_EQ(m_host.sink.posted[0].text, ": " + path + ": File too large");

    // Embedded, the file is the caller's to store: a failed write shows
    // there and leaves nothing.
    m_host.sink.posted.clear();
    m_shifter.m_standalone = 0;
    m_shifter.m_outputPath = m_dir.File("pass.LAS");
    ASSERT_TRUE(m_shifter.m_outputFile.Open(m_shifter.m_outputPath));
    // Generating succeeds because the limit is not lowered yet. The failure comes only when the
    // file is stored, and the caller learns of it from FinishCertified and Failure.
    ASSERT_TRUE(m_shifter.OnGenerateCorrectedLas());
    setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_FALSE(m_shifter.m_outputFile.FinishCertified(m_shifter.m_verificationLineOffset));
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(m_shifter.m_outputFile.Failure(), "File too large");
    EXPECT_FALSE(std::filesystem::exists(m_shifter.m_outputPath));

    // A shift no file could hold is refused before a file is asked for.
    m_host.sink.posted.clear();
    // With this step a shift of 1.00 would be 1.00 / 1e-20 = 1e20 rows, more than even a 64-bit
    // integer can count.
    m_shifter.m_depthStep = 1e-20f;
    EXPECT_FALSE(Generate({"0.00", "0.00", "1.00"}, "0.00", m_dir.File("never.LAS")));
    EXPECT_EQ(Codes(), std::vector<int>{605});
    // The one answer left is the path queued by Generate, which proves that the save dialog was
    // not opened. No confirmation was queued, since never.LAS does not exist.
    EXPECT_EQ(m_ui.UnusedAnswers(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("never.LAS")));
}

// A catalogue whose channel list gives PT100 another sensor offset than its
// descriptor, so that the list is seen to win.
class DepthShifterTableTest : public DepthShifterTest {
protected:
    void SetUp() override {
        std::string catalogue =
            ReadBytes((std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "res" /
                       "ToolList.txt")
                          .string());
        // The search text must match the catalogue to the blank, or nothing is replaced. The
        // offset goes from 130 to 200 mm, so PT100 below comes out at -1.00 instead of -0.93.
        catalogue = Replaced(catalogue, "HURB-PT100               130", "HURB-PT100               200");
        WriteBytes(m_dir.File("ToolList.txt"), catalogue);
    }
    // Sets up a tool string from top to bottom, as pairs of tool name and number. The tests call
    // it after a read and before PrepareTable, which takes the tool positions into the depths.
    void DefineString() {
        CToolManager& manager = m_shifter.m_toolManager;
        m_shifter.UseProgramFolder();
        manager.SetToolString({"DALK", "7", "HURB", "12", "FENQ", "3"});
        manager.FillLists();
        manager.ConfirmString();
    }
};

TEST_F(DepthShifterTableTest, RelativeDepthsComeFromToolPositionsAndSensorOffsets) {
    const std::string names = "#    DEPT       PT100          GR        Temp       ELTIM";
    const std::string units = "~A Meters        degC        GAPI        degC        secs";
    const std::string text = SmallLas(3, names, units);
    ASSERT_EQ(Read(text), 0);
    DefineString();
    // DALK 120 cm over HURB 90 cm over FENQ 80 cm: HURB's lower end is 80 cm
    // above the string's, the head's 170 cm.
    m_shifter.PrepareTable();
    // A relative depth is the negative height of the sensor above the string's lower end. PT100:
    // 0.80 + 0.20 = 1.00 m; GR, on the lowest tool: 0.165 m, shown as 0.17; Temp, on the head
    // without an offset: 1.70 m. ELTIM has no tool and stays at zero.
    EXPECT_EQ(m_shifter.m_depthTexts, (std::vector<std::string>{"-1.00", "-0.17", "-1.70", "0.00"}));
    EXPECT_EQ(m_shifter.m_unitText, "m");
    EXPECT_EQ(m_shifter.m_depthStepText, "0.50");

    // The head's channel as the reference.
    m_shifter.RebaseOn(3);
    EXPECT_EQ(m_shifter.m_depthTexts, (std::vector<std::string>{"0.70", "1.53", "0.00", "1.70"}));
    m_shifter.TakeGridDepths();
    // The text is read as a float and then widened, so the expected value is 1.53f as a double,
    // which is not the double 1.53.
    EXPECT_DOUBLE_EQ(m_shifter.m_gridDepths[1], double(1.53f));

    // A feet file shows the same positions in feet.
    ASSERT_EQ(Read(Replaced(text, "~A Meters", "~A   Feet")), 0);
    DefineString();
    m_shifter.PrepareTable();
    // The metres above divided by 0.3048: 1.00 m is 3.28 ft, 0.165 m is 0.54 ft and 1.70 m is 5.58
    // ft.
    EXPECT_EQ(m_shifter.m_depthTexts, (std::vector<std::string>{"-3.28", "-0.54", "-5.58", "0.00"}));
    EXPECT_EQ(m_shifter.m_unitText, "ft");
}

TEST_F(DepthShifterTableTest, TypedDepthsAreHeldWithinFiftyMetres) {
    ASSERT_EQ(Read(Replaced(SmallLas(3), "~A Meters", "~A   Feet")), 0);
    m_shifter.PrepareTable();
    // The limit applies in metres although the operator types feet. A refused depth posts 605 and
    // sets the cell to "0.0" rather than back to its previous text. Text that is no number also
    // gives "0.0", but counts as accepted.
    struct Case {
        const char* typed;
        bool accepted;
        const char* shown;
    } cases[] = {
        {"20", true, "20.00"},     // 6.096 m
        {"-164", true, "-164.00"}, // 49.99 m
        {"200", false, "0.0"},     // 60.96 m
        {"-170", false, "0.0"},    {"abc", true, "0.0"},
        {"-0.001", true, "0.00"}, // a zero is never shown "-0.00"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        m_host.sink.posted.clear();
        // Grid row 2 is the second channel, index 1 in the depth texts, because the header takes
        // row 0.
        EXPECT_EQ(m_shifter.CommitCellText(2, c.typed), c.accepted);
        EXPECT_EQ(m_shifter.m_depthTexts[1], c.shown);
        EXPECT_EQ(Codes(), c.accepted ? std::vector<int>{} : std::vector<int>{605});
    }
    // The general offset is brought to two decimals. Here unreadable text becomes "0.00", unlike
    // the "0.0" of a cell, and a negative zero loses its sign.
    m_shifter.m_generalOffsetText = "1.5";
    m_shifter.NormaliseGeneralOffset();
    EXPECT_EQ(m_shifter.m_generalOffsetText, "1.50");
    m_shifter.m_generalOffsetText = "-0";
    m_shifter.NormaliseGeneralOffset();
    EXPECT_EQ(m_shifter.m_generalOffsetText, "0.00");
    m_shifter.m_generalOffsetText = "deep";
    m_shifter.NormaliseGeneralOffset();
    EXPECT_EQ(m_shifter.m_generalOffsetText, "0.00");
}

// --- The window ---

void ClickCell(CMSFlexGrid& grid, int row, int col) {
    // Header rows are painted by a separate table view inside the grid, so a click on a fixed row
    // must go to that view's viewport; sent to the grid's own it would miss the header.
    QWidget* viewport = grid.viewport();
    for (QTableView* view : grid.findChildren<QTableView*>())
        if (row < grid.GetFixedRows() && view != &grid)
            viewport = view->viewport();
    // The cell rectangle is in the grid's coordinates, while a mouse event needs those of the
    // widget that receives it.
    const QPoint at = viewport->mapFrom(&grid, grid.CellRectPixels(row, col).center());
    const QPointF local(at), global(viewport->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

// sendEvent delivers the key before it returns, so the caller can check the effect at once without
// running an event loop.
void PressEnter(QWidget* widget) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &key);
}

TEST_F(DepthShifterTest, StandaloneWindowEditsTheDepthsAndGreysTheGridWhenOff) {
    transfertest::EnsureQtApplication();
    ASSERT_EQ(ReadFixture("Pass12.LAS"), 0);
    m_shifter.m_standalone = 1;
    m_shifter.m_channelOffsetCorrection = 1;
    // Registered before DoModal, which blocks until the dialog ends. The function therefore has to
    // close the window itself, which its last click does.
    transfertest::WhenShown([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "Sensor Offset Shift");
        CMSFlexGrid* grid = m_shifter.Grid();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetRows(), 4);
        EXPECT_EQ(grid->GetTextMatrix(0, 2), "Relative Depth [m]");
        EXPECT_EQ(grid->GetTextMatrix(2, 1), "PT100");
        // No tool string is defined here, so only PT100's sensor offset of 0.130 m counts.
        EXPECT_EQ(grid->GetTextMatrix(2, 2), "-0.13");
        EXPECT_EQ(window.findChild<QLabel*>("depthStep")->text(), "0.50");
        EXPECT_EQ(window.findChild<QLabel*>("depthStepUnit")->text(), "m");
        EXPECT_EQ(transfertest::Text(window, "generalOffset"), "0.00");
        EXPECT_TRUE(window.findChild<QPushButton*>("generate")->isVisibleTo(&window));
        EXPECT_EQ(window.findChild<QPushButton*>("exit")->text(), "Exit");

        // A depth typed over its cell, Enter: the next row's editor opens.
        ClickCell(*grid, 2, 2);
        QLineEdit* editor = m_shifter.CellEditor();
        ASSERT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->text(), "-0.13");
        editor->setText("-1.2");
        PressEnter(editor);
        EXPECT_EQ(grid->GetTextMatrix(2, 2), "-1.20");
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(grid->GetRow(), 3);
        editor->setText("0.4");
        PressEnter(editor);
        EXPECT_EQ(grid->GetTextMatrix(3, 2), "0.40");
        // A click on a name: that channel is the reference.
        ClickCell(*grid, 2, 1);
        EXPECT_EQ(grid->GetTextMatrix(2, 2), "0.00");
        EXPECT_EQ(grid->GetTextMatrix(3, 2), "1.60");
        EXPECT_EQ(grid->GetTextMatrix(1, 2), "1.20");
        // The header is never typed over.
        ClickCell(*grid, 0, 2);
        EXPECT_FALSE(editor->isVisible());

        auto* check = window.findChild<QCheckBox*>("channelOffsetCorrection");
        EXPECT_TRUE(check->isChecked());
        // Switching the correction off greys and disables the grid together with the controls that
        // belong to it. The window is kept as a picture in this state, before the second click
        // turns the correction on again.
        check->click();
        EXPECT_EQ(m_shifter.m_channelOffsetCorrection, 0);
        EXPECT_EQ(grid->palette().color(QPalette::Base), QColor(221, 221, 221));
        EXPECT_FALSE(grid->isEnabled());
        EXPECT_FALSE(window.findChild<QPushButton*>("toolStringDefinition")->isEnabled());
        EXPECT_FALSE(window.findChild<QLabel*>("channelRelativeDepths")->isEnabled());
        screenshots::Keep(window.grab(), "SensorOffsetShift.png");
        check->click();
        EXPECT_EQ(grid->palette().color(QPalette::Base), QColor(255, 255, 255));
        window.findChild<QPushButton*>("exit")->click();
    });
    EXPECT_EQ(m_shifter.DoModal(), DialogObject::IdCancel);
    // Leaving the window takes the depths from the grid as numbers, floats widened to double,
    // although the result is IdCancel.
    EXPECT_EQ(m_shifter.m_gridDepths, (std::vector<double>{double(1.2f), 0.0, double(1.6f)}));
}

TEST_F(DepthShifterTest, EmbeddedWindowHidesGenerateAndEndsWithOk) {
    transfertest::EnsureQtApplication();
    ASSERT_EQ(Read(Replaced(SmallLas(3), "~A Meters", "~A   Feet")), 0);
    m_shifter.m_standalone = 0;
    transfertest::WhenShown([&](QDialog& window) {
        EXPECT_FALSE(window.findChild<QPushButton*>("generate")->isVisibleTo(&window));
        EXPECT_EQ(window.findChild<QPushButton*>("exit")->text(), "OK");
        EXPECT_EQ(m_shifter.Grid()->GetTextMatrix(0, 2), "Relative Depth [ft]");
        EXPECT_EQ(window.findChild<QLabel*>("generalOffsetUnit")->text(), "ft");
        transfertest::Type(window, "generalOffset", "-3");
        EXPECT_EQ(transfertest::Text(window, "generalOffset"), "-3.00");
        window.findChild<QPushButton*>("exit")->click();
    });
    // The OK button of the embedded window also ends with IdCancel, so a caller cannot tell from
    // the result whether the values are wanted. They are in the members either way.
    EXPECT_EQ(m_shifter.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(m_shifter.m_generalOffsetText, "-3.00");
    EXPECT_EQ(m_shifter.m_gridDepths.size(), 2u);
}

// --- The corrected file's rows and texts alone ---

// The rows of three input rows 0.5 apart under the shifts, each as
// "depth|value|value" ("-" for a NULL).
std::vector<std::string> ShiftedOutput(std::vector<int> shiftRows, float general, int inputRows = 3) {
    // The values are views, held in a static table so that they outlive the calls. It has three
    // rows, so inputRows must not exceed 3.
    static const std::vector<std::vector<std::string_view>> values = {
        {"a0", "b0"}, {"a1", "b1"}, {"a2", "b2"}};
    correctedlas::Shifts shifts;
    shifts.rows = std::move(shiftRows);
    shifts.firstDepth = 100.0f;
    shifts.step = 0.5f;
    shifts.general = general;
    int next = 0;
    // The shifter pulls its input through this callback, one row per call, and false marks the
    // end. It may therefore still deliver rows afterwards, for channels shifted deeper.
    correctedlas::ShiftedRows rows(shifts, [&](correctedlas::InputRow& row) {
        if (next >= inputRows)
            return false;
        row.depth = 100.0f + 0.5f * float(next);
        row.values = values[size_t(next++)];
        return true;
    });
    std::vector<std::string> out;
    correctedlas::OutputRow row;
    while (rows.Next(row)) {
        std::string text = numbers::Format("%0.2f", double(row.depth));
        for (const std::string_view v : row.values)
            text += "|" + std::string(v.empty() ? "-" : v);
        out.push_back(text);
    }
    return out;
}

TEST(CorrectedLasRows, EachChannelMovesByItsRowsAndTheDepthsRunOnByTheStep) {
    using Rows = std::vector<std::string>;
    struct Case {
        std::vector<int> shifts;
        float general;
        int inputRows;
        Rows expected;
    };
    // The output has the input rows plus the largest shift down and the largest shift up. Shifts 2
    // and -1 on three rows give 3 + 2 + 1 = 6 rows, starting one step early at 99.50. With 1 and 1
    // the start stays at 100.00, and the first row is all NULL. No input gives no output, whatever
    // the shifts.
    const Case cases[] = {
        {{0, 0}, 0.0f, 3, {"100.00|a0|b0", "100.50|a1|b1", "101.00|a2|b2"}},
        {{0, 0}, 1.25f, 3, {"101.25|a0|b0", "101.75|a1|b1", "102.25|a2|b2"}},
        // Deeper: the channel's values start a row later, the file a row longer.
        {{1, 0}, 0.0f, 3, {"100.00|-|b0", "100.50|a0|b1", "101.00|a1|b2", "101.50|a2|-"}},
        // Shallower: rows before the first input row, by the step.
        {{-1, 0}, 0.0f, 3, {"99.50|a0|-", "100.00|a1|b0", "100.50|a2|b1", "101.00|-|b2"}},
        {{2, -1},
         0.0f,
         3,
         {"99.50|-|b0", "100.00|-|b1", "100.50|-|b2", "101.00|a0|-", "101.50|a1|-", "102.00|a2|-"}},
        {{1, 1}, 0.0f, 1, {"100.00|-|-", "100.50|a0|b0"}},
        {{1, -1}, 0.0f, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.shifts) + " rows " + std::to_string(c.inputRows));
        EXPECT_EQ(ShiftedOutput(c.shifts, c.general, c.inputRows), c.expected);
    }

    correctedlas::Shifts s;
    s.rows = {2, -3, 1};
    s.firstDepth = 100.0f;
    s.step = 0.5f;
    s.general = 0.25f;
    EXPECT_EQ(s.Min(), -3);
    EXPECT_EQ(s.Max(), 2);
    // 100 - 3 * 0.5 + 0.25 = 98.75: the start moves by the smallest shift and the general one.
    EXPECT_FLOAT_EQ(correctedlas::StartDepth(s), 98.75f);
    // The input's stop goes down onto its step (109.9 -> 109.5, 109.96 ->
    // 110) before the shift.
    EXPECT_FLOAT_EQ(correctedlas::StopDepth(s, 109.9f), 110.75f);
    EXPECT_FLOAT_EQ(correctedlas::StopDepth(s, 109.96f), 111.25f);
}

TEST(CorrectedLasText, LinesOfTheHeaderTheColumnsAndTheRows) {
    correctedlas::HeaderEdits e;
    e.columns = {{"PT100", 12}, {"GR", 8}};
    // At a step of 0.5 these are 1,000 and -0,500 in the channel block. The depths printed there
    // are the whole-row shifts actually applied, not the numbers typed.
    e.shifts.rows = {2, -1};
    e.shifts.firstDepth = 100.0f;
    e.shifts.step = 0.5f;
    e.generalOffsetText = "0.50";
    e.shifts.general = 0.5f;
    e.decimal = ',';
    const std::string input = "~VERSION INFORMATION\n"
                              "#-----------\n"
                              "# Verification Code: 1234\n"
                              "~WELL INFORMATION BLOCK\n"
                              "STRT.M        100,000           : START DEPTH\n"
                              "STOP.M        110,000           : STOP DEPTH\n"
                              "NULL.      -999.2500             : NULL VALUE\n"
                              "#WELL DATA\n"
                              "#    DEPT       PT100      GR\n";
    // The correction block goes in before the first dashed comment line, the input's own
    // verification line is dropped, and the text ends with the data marker. STRT is 100 - 0.5 +
    // 0.5 = 100 and STOP is 110 + 1 + 0.5 = 111.5, both with the decimal comma, while the general
    // offset keeps its text.
    EXPECT_EQ(correctedlas::HeaderText(input, e), "~VERSION INFORMATION\n"
                                                  "#--------------------------------------------------\n"
                                                  "#Depth Correction: \n"
                                                  "# General Depth Shift: 0.50 m \n"
                                                  "# Channel Relative Correction [m]:       PT100      GR\n"
                                                  "#                                        1,000  -0,500\n"
                                                  "#-----------\n"
                                                  "~WELL INFORMATION BLOCK\n"
                                                  "STRT.M    100,000           : START DEPTH\n"
                                                  "STOP.M    111,500           : STOP DEPTH\n"
                                                  "NULL.      -999.2500             : NULL VALUE\n"
                                                  "#WELL DATA\n");
    // Feet, without the channel correction, and a stop that does not read.
    e.feet = true;
    e.channelCorrection = false;
    e.decimal = '.';
    // STRT is computed from the shifts, so the 1.0 in the input has no influence. STOP needs the
    // input's number, and a line without a readable one is passed on unchanged.
    const std::string feet = correctedlas::HeaderText(
        "#--------\n~WELL INFORMATION BLOCK\nSTRT.F 1.0 : START DEPTH\nSTOP.F none\n#WELL DATA\n", e);
    EXPECT_EQ(feet, "#--------------------------------------------------\n"
                    "#Depth Correction: \n"
                    "# General Depth Shift: 0.50 ft \n"
                    "#--------\n"
                    "~WELL INFORMATION BLOCK\n"
                    "STRT.F    100.000             : START DEPTH\n"
                    "STOP.F none\n"
                    "#WELL DATA\n");

    // The name and unit are right-aligned over the channel widths 12 and 8, and the first nine
    // characters belong to the depth column, "#" or "~A" included.
    EXPECT_EQ(correctedlas::ColumnLinesText("#", "~A", "Meters", {"degC", "GAPI"}, 9, e.columns),
              "#    DEPT       PT100      GR\n~A Meters        degC    GAPI\n");

    correctedlas::RowLayout layout;
    layout.depthWidth = 9;
    layout.depthDecimals = 3;
    layout.decimal = ',';
    layout.nullText = "-999.2500";
    layout.widths = {12, 8};
    std::string row;
    // An empty value becomes the NULL text, which keeps its own point, and "21,5" is copied as
    // text. "-999.2500" has nine characters for a width of 8, so it overruns its column, but a
    // blank still separates it from the value before.
    correctedlas::AppendRowText(row, {100.5f, {"21,5", ""}}, layout);
    EXPECT_EQ(row, "  100,500        21,5 -999.2500\n");
}

} // namespace
