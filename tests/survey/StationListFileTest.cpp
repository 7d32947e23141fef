/*
 * Station definitions are saved to list files and loaded back here, mostly through the survey's
 * own commands and once through the reader function directly. A station takes two table rows, A
 * and B, starting at row 2, while a file holds one entry per row. A load picks the kind of file
 * from its extension, checks header and count, asks whether to clear or append when stations are
 * already there, and then fills the rows. The tests write a temporary file, load it, and compare
 * the cells, the messages in the host's sink and the text written back.
 */
#include <gtest/gtest.h>

#include "SurveyFixture.h"

#include "platform/OutputFile.h"
#include "platform/ScriptedUiServices.h"
#include "platform/TextFile.h"
#include "res/StringIds.h"
#include "survey/StationListFile.h"
#include "tests/platform/TempDir.h"
#include "toolmodel/UnitTables.h"

#include <sstream>

namespace stationlistfiletest {

namespace {

using T = VornStationTable;
using Outcome = StationFileContent::Outcome;

// The file counts rows, not stations, so the reader's limit is twice the number of stations the
// table can hold.
constexpr int kMaxEntries = 2 * T::kMaxStations;

// A survey over a still log of 5000 s with a table to load into.
struct ListFixture : SurveyFixture {
    // Column 12 holds the rotor angle and stays at 0, and the other columns are a constant 1, so
    // nothing in this log moves.
    explicit ListFixture(VornKind kind = VornKind::VornM) : SurveyFixture(kind) {
        Fill(5000.0, [](double, int column) { return column == 12 ? 0.0f : 1.0f; });
    }
    // A station with both positions, its stop times covering them.
    int Station(double a0, double a1, double b0, double b1, const char* depth, const char* flag) {
        // The returned row is the A row, and B is the next one. Per-station marks are indexed by a
        // / 2 - 1, so row 2 is station 0 and row 4 is station 1.
        const int a = AddStation(a0, a1, b0, b1);
        // The A row's stop time takes the first start and the B row's the last end, so together
        // they span both positions.
        Put(a, T::kColStopTime, a0);
        Put(a + 1, T::kColStopTime, b1);
        table.SetText(a, T::kColDepth, depth);
        table.SetText(a + 1, T::kColDepth, depth);
        // The flag goes on the B row because the writer takes it from there for both lines of the
        // station.
        table.SetText(a + 1, T::kColQuality, flag);
        return a;
    }
    std::string ListText() const {
        // This text has plain newlines; the CR LF endings appear in the file the save command
        // writes.
        return StationListText(
            StationListOf(table, survey->IsVornM(), "VARDEX QDX V3.0.3", "JOB7.BIN", host.units.Feet()));
    }
    // The extension of the member name decides how the file is parsed, so a test that wants
    // another layout sets name before it calls this.
    void Load(const std::string& text) {
        WriteBytes(dir.File(name), text);
        survey->LoadStationFile(dir.File(name));
    }
    TempDir dir;
    std::string name = "list.rtf";
};

// Since getline drops the line break and a final newline adds no empty element, two texts can be
// compared by line count and index.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(StationListFile, KindByExtensionInAnyCase) {
    EXPECT_EQ(StationFileKindOf("/a/b.rtf"), StationFileKind::StationList);
    EXPECT_EQ(StationFileKindOf("/a/b.RtF"), StationFileKind::StationList);
    EXPECT_EQ(StationFileKindOf("X.LAS"), StationFileKind::ReportOrLas);
    EXPECT_EQ(StationFileKindOf("/a/b.txt"), StationFileKind::ReportOrLas);
    // The extension is taken from the last path component, so a dot in a folder name gives no
    // kind.
    EXPECT_EQ(StationFileKindOf("/a.rtf/b.dat"), StationFileKind::Unknown);
    // A name without a dot has no extension, even if the whole name reads rtf.
    EXPECT_EQ(StationFileKindOf("rtf"), StationFileKind::Unknown);
}

// Each station gives two lines, so three stations are announced as 6. A REF station gets its
// azimuth as a sixth field on both lines, rounded from 123.456 to 123.46, and an empty cell leaves
// its separator in place so that later fields keep their position.
TEST(StationListFile, WritesEveryRowWithFlagsOfTheBRowAndEmptyFields) {
    ListFixture f;
    f.Station(1234.56, 1290.06, 1300, 1360, "1500", "OK");
    const int ref = f.Station(2000, 2060, 2100, 2160, "", "REF");
    // The second station starts at row 4, which gives index 4 / 2 - 1 = 1.
    f.table.SetRefAzimuth(ref / 2 - 1, 123.456f);
    f.AddStation(3000, 3060); // one position, no flag, no stop time
    EXPECT_EQ(f.ListText(), "&VORNM Station Definitions - VARDEX QDX V3.0.3\n"
                            "Source File: JOB7.BIN\n"
                            "Start [s] ; End [s] ; Depth [m] ; SteadyLimit [s] ; OK/OUT/REF \n"
                            "&#Stations: 6\n"
                            "1234.56 ; 1290.06 ; 1500.00 ; 1234.56 ; OK ;\n"
                            "1300.00 ; 1360.00 ; 1500.00 ; 1360.00 ; OK ;\n"
                            "2000.00 ; 2060.00 ;   ; 2000.00 ; REF ; 123.46 ;\n"
                            "2100.00 ; 2160.00 ;   ; 2160.00 ; REF ; 123.46 ;\n"
                            "3000.00 ; 3060.00 ;   ;    ;    ;\n"
                            "   ;    ;   ;    ;    ;\n");
}

// A VORN-C list begins with &VORN where a VORN-M list begins with &VORNM, which is how a load
// tells the two apart.
TEST(StationListFile, VornCWritesOnlyWithItsModule) {
    ListFixture f(VornKind::VornC);
    f.Station(10, 20, 30, 40, "5", "OK");
    EXPECT_EQ(Lines(f.ListText())[0], "&VORN Station Definitions - VARDEX QDX V3.0.3");
    TempDir dir;
    OutputFile file;
    ASSERT_TRUE(file.Open(dir.File("c.rtf")));
    // Without the module the writer closes the file it was handed and writes nothing. The file
    // still exists, but empty, because it was opened before the check.
    f.survey->m_ids.hasVornC = false;
    f.survey->WriteStationList(file, f.survey->StationListFileText());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(dir.File("c.rtf")), "");
}

TEST(StationListFile, ListWithRefStationsLoadsAndSavesBackLineForLine) {
    ListFixture saved;
    saved.Station(100, 160, 200, 260, "1000.5", "OK");
    const int ref = saved.Station(400, 460, 500, 560, "1100", "REF");
    saved.table.SetRefAzimuth(ref / 2 - 1, 77.25f);
    saved.Station(700, 760, 800, 860, "1200", "OUT");
    const std::string text = saved.ListText();

    ListFixture loaded;
    loaded.Load(text);
    EXPECT_TRUE(loaded.host.sink.entries.empty());
    EXPECT_TRUE(loaded.survey->m_listLoaded);
    // The reference station sits on rows 4 and 5. After a load the flag text and its colour are
    // back on the B row, and the A row shows a dash in place of a quality number.
    EXPECT_EQ(loaded.Text(ref + 1, T::kColQuality), "REF");
    EXPECT_EQ(loaded.table.Back(ref + 1, T::kColQuality), T::kRed);
    EXPECT_EQ(loaded.Text(ref, T::kColQuality), "-");
    EXPECT_TRUE(loaded.table.IsRefStation(ref / 2 - 1));
    EXPECT_FLOAT_EQ(loaded.table.RefAzimuth(ref / 2 - 1), 77.25f);
    // Row 3 is the B row of the first station, loaded as OK, and row 7 that of the third, loaded
    // as OUT.
    EXPECT_EQ(loaded.table.Back(3, T::kColQuality), T::kGreen);
    EXPECT_EQ(loaded.table.Back(7, T::kColQuality), T::kYellow);

    std::vector<std::string> before = Lines(text), after = Lines(loaded.ListText());
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        if (i != 1) {
            EXPECT_EQ(before[i], after[i]) << i;
        }
    }
}

// Times in the file are seconds whatever the display shows. With minutes on screen, 600 becomes
// 10.0000 and 120 becomes 2.0000. A stop time of -5 is raised to 0, and 99999 is lowered to the
// last sample at 5000 s, which is 83.3333 min.
TEST(StationListFile, LoadShowsTimesInTheDisplayModeAndClampsThemToTheLog) {
    ListFixture f;
    f.host.units = DisplayUnits::FromMask(UNITS_MINUTES);
    // The grid is set up again after the units change so that its headers and time cells use
    // minutes before the load writes into it.
    f.table.SetupStationGrid();
    f.Load("&VORNM Station Definitions - VARDEX QDX V3.0.3\nSource File: a\nheader\n&#Stations: 2\n"
           "0 ; 600 ; 10 ; -5 ; OK ;\n120 ; 99999 ; 10 ; 99999 ; OK ;\n");
    EXPECT_EQ(f.Text(2, T::kColEnd), "10.0000");
    EXPECT_EQ(f.Text(2, T::kColStopTime), "0.0000");
    EXPECT_EQ(f.Text(3, T::kColStart), "2.0000");
    EXPECT_EQ(f.Text(3, T::kColEnd), "83.3333"); // the log's last sample, 5000 s
}

TEST(StationListFile, FeetShowAndSaveMetres) {
    ListFixture f;
    f.host.units = DisplayUnits::FromMask(UNITS_SECONDS | UNITS_FEET);
    f.Load("&VORNM Station Definitions - VARDEX QDX V3.0.3\nSource File: a\nheader\n&#Stations: 2\n"
           "10 ; 70 ; 1500 ; 10 ; OK ;\n100 ; 160 ; 1500.00 ; 160 ; OK ;\n");
    // Depths in the file are metres: 1500 / 0.3048 gives 4921.26 ft in the cell, and saving
    // converts it back to 1500.00. Index 4 is the first entry, after four header lines.
    EXPECT_EQ(f.Text(2, T::kColDepth), "4921.26");
    EXPECT_EQ(Lines(f.ListText())[4], "10.00 ; 70.00 ; 1500.00 ; 10.00 ; OK ;");
}

TEST(StationListFile, FieldsThatAreNotNumbersOrEmpty) {
    ListFixture f;
    const int a = f.Station(10, 70, 100, 160, "55", "OK");
    // The table already holds one station, so the load asks its question; 0 keeps that station and
    // adds the file's entries from row 4 on.
    f.host.sink.answer = 0; // append
    f.Load("&VORNM Station Definitions - VARDEX QDX V3.0.3\nSource File: a\nheader\n&#Stations: 4\n"
           "200 ; 260 ; ; 200 ; OK ;\n300 ; 360 ; deep ; 360 ; OK ;\n"
           "x ; 470 ; 12 ; 400 ; OK ;\n500 ; 560 ; 12 ; 560 ; OK ;\n");
    EXPECT_EQ(f.host.sink.Count(557), 1);
    ASSERT_EQ(f.table.StationCount(), 3);
    EXPECT_EQ(f.Text(a, T::kColStart), "10.00"); // the table's own station first
    // Entries 1 and 2 fill rows 4 and 5, entries 3 and 4 rows 6 and 7. An unreadable field spoils
    // neither its entry nor the ones after it.
    EXPECT_EQ(f.Text(4, T::kColStart), "200.00");
    EXPECT_EQ(f.Text(6, T::kColStart), ""); // "x" leaves the cell as it was
    EXPECT_EQ(f.Text(6, T::kColEnd), "470.00");
    EXPECT_EQ(f.Text(6, T::kColDepth), "12.00");
}

// Answering 1 clears the table first, which leaves just the loaded station with 600.00 in row 2.
// Answering 0 leaves the old station in row 2 and puts the loaded one behind it, two in all.
TEST(StationListFile, ClearOrAppendQuestion) {
    const std::string list =
        "&VORNM Station Definitions - VARDEX QDX V3.0.3\nSource File: a\nh\n&#Stations: 2\n"
        "600 ; 660 ; 9 ; 600 ;   ;\n700 ; 760 ; 9 ; 760 ;   ;\n";
    for (int yes : {0, 1}) {
        ListFixture f;
        const int ref = f.Station(10, 70, 100, 160, "5", "REF");
        f.table.SetRefStation(ref / 2 - 1, true);
        f.host.sink.answer = yes;
        f.Load(list);
        ASSERT_EQ(f.host.sink.Count(557), 1);
        EXPECT_EQ(f.host.sink.entries[0].text.rfind("Press YES", 0), 0u);
        EXPECT_TRUE(f.host.sink.entries[0].showBox);
        EXPECT_EQ(f.table.StationCount(), yes ? 1 : 2) << yes;
        EXPECT_EQ(f.Text(2, T::kColStart), yes ? "600.00" : "10.00") << yes;
        // The cleared station's REF mark does not pass to the loaded one.
        EXPECT_EQ(f.table.IsRefStation(0), !yes) << yes;
    }
}

// A refusal happens before the clear-or-append question: the sink holds the 556 message alone, or
// nothing at all, and the station already in the table is untouched.
TEST(StationListFile, RefusedFilesLeaveTheTableAsItWas) {
    struct Case {
        const char* name;
        VornKind kind;
        const char* text;
        int code; // 0: nothing posted
    };
    // The cases keep plain pointers into these two strings, so both must outlive the table of
    // cases.
    const std::string bigToken(10000, '7');
    // The count has twenty digits, more than a 64-bit integer can hold, so reading it must not
    // wrap round to a small number that would pass.
    const std::string huge = "&VORNM Station Definitions - VARDEX QDX\n&#Stations: 99999999999999999999\n";
    // Refused with 556 are a header of the other instrument, an odd, negative, overflowing or too
    // large count (2002 entries against 2000), an unknown extension and an empty file. A count
    // that is no number, or a text without a station block, ends the load with no message.
    const Case cases[] = {
        {"c.rtf", VornKind::VornM, "&VORN Station Definitions - VARDEX QDX V3.0.3\n&#Stations: 2\n1 ; 2 ;",
         556},
        {"m.rtf", VornKind::VornC, "&VORNM Station Definitions - VARDEX QDX V3.0.3\n&#Stations: 2\n", 556},
        {"odd.rtf", VornKind::VornM,
         "&VORNM Station Definitions - VARDEX QDX V3.0.3\n&#Stations: 3\n1 ; 2 ; 3 ;\n", 556},
        {"neg.rtf", VornKind::VornM, "&VORNM Station Definitions - VARDEX QDX V3.0.3\n&#Stations: -2\n", 556},
        {"huge.rtf", VornKind::VornM, huge.c_str(), 556},
        {"over.txt", VornKind::VornM, "a report header\n#Stations: 2002\n", 556},
        {"no.dat", VornKind::VornM, "&VORNM Station Definitions\n&#Stations: 2\n", 556},
        {"empty.rtf", VornKind::VornM, "", 556},
        {"count.rtf", VornKind::VornM,
         "&VORNM Station Definitions - VARDEX QDX V3.0.3\n&#Stations: many\n1 ;", 0},
        {"none.txt", VornKind::VornM, "just some text\nwithout stations\n", 0},
        {"long.LAS", VornKind::VornM, bigToken.c_str(), 0},
    };
    for (const Case& c : cases) {
        ListFixture f(c.kind);
        f.Station(10, 70, 100, 160, "5", "OK");
        f.name = c.name;
        f.Load(c.text);
        EXPECT_EQ(f.host.sink.Count(556), c.code == 556 ? 1 : 0) << c.name;
        // The total rules out further messages of another code, such as the 557 question.
        EXPECT_EQ(int(f.host.sink.entries.size()), c.code ? 1 : 0) << c.name;
        EXPECT_EQ(f.table.StationCount(), 1) << c.name;
        EXPECT_EQ(f.Text(2, T::kColStart), "10.00") << c.name;
    }
    ListFixture f;
    // A file that cannot be opened has its own code, 555, and is reported as an error.
    f.survey->LoadStationFile(f.dir.File("missing.rtf"));
    ASSERT_EQ(f.host.sink.entries.size(), 1u);
    EXPECT_EQ(f.host.sink.entries[0].code, 555);
    EXPECT_EQ(f.host.sink.entries[0].kind, MessageKind::ERROR);
}

// With 999 stations present, four more entries make 1001, one too many. The size is checked
// against the sum, and nothing is loaded rather than the one station that would still fit.
TEST(StationListFile, AppendingBeyondTheTableLoadsNothing) {
    ListFixture f;
    for (int k = 0; k < 999; ++k)
        f.AddStation(10, 20);
    f.host.sink.answer = 0;
    f.Load("&VORNM Station Definitions - VARDEX QDX\nx\n&#Stations: 4\n");
    EXPECT_EQ(f.host.sink.Count(556), 1);
    EXPECT_EQ(f.table.StationCount(), 999);
}

// Here the header names another program and each entry has three fields. The reader must take the
// fourth number as the start of the next entry, not as a stop time, and the quality cell stays
// empty.
TEST(StationListFile, ShortLayoutReadsStartEndAndDepthOnly) {
    ListFixture f;
    f.Load("&VORNM Station Definitions - other program\n&#Stations: 2\n"
           "100 ; 160 ; 20 ;\n200 ; 260 ; 20 ;\n");
    ASSERT_EQ(f.table.StationCount(), 1);
    EXPECT_EQ(f.Text(3, T::kColStart), "200.00");
    EXPECT_EQ(f.Text(3, T::kColDepth), "20.00");
    EXPECT_EQ(f.Text(3, T::kColQuality), "");
}

TEST(StationListFile, ReportBlockLoadsItsStations) {
    ListFixture f;
    // The .txt extension selects the report layout, in which the station lines follow other text
    // and begin with a hash.
    f.name = "W1_JOB7_MultishotReport.txt";
    f.Load("Northseeking Gyroscopic Survey Report - version: 3.0 - Battery Mode\n\n\n"
           "Source File   : JOB7.BIN\n"
           "#----------------------------------------------------------------\n"
           "#VORNM Station Definitions - VARDEX QDX V3.0.3\n"
           "#Start [s] ; End [s] ; Depth [m] ; SteadyLimit [s] ; OK/OUT/REF \n"
           "#Stations: 4\n"
           "# 100.00 ; 160.00 ; 20.00 ; 100.00 ; REF ; 45.50 ;\n"
           "# 200.00 ; 260.00 ; 20.00 ; 260.00 ; REF ; 45.50 ;\n"
           "#  ;  ;   ;  ;  ;\n"
           "#  ;  ;   ;  ;  ;\n"
           "\n&Channels\n");
    // The block announces four rows, but the last two have no values. They form an empty station
    // that is compacted away, which leaves one.
    ASSERT_EQ(f.table.StationCount(), 1);
    EXPECT_EQ(f.Text(3, T::kColEnd), "260.00");
    EXPECT_EQ(f.Text(3, T::kColQuality), "REF");
    EXPECT_FLOAT_EQ(f.table.RefAzimuth(0), 45.5f);
}

TEST(StationListFile, FileEndingEarlyLeavesTheRestEmpty) {
    ListFixture f;
    f.Load("&VORNM Station Definitions - VARDEX QDX V3.0.3\nx\n&#Stations: 6\n"
           "100 ; 160 ; 20 ; 100 ; OK ;\n200 ; 260 ; 20 ; 260 ; OK ;\n300 ; ");
    // The third station got a start only; the empty rows are compacted away.
    ASSERT_EQ(f.table.StationCount(), 2);
    // Entries 3 and 4 share rows 4 and 5, so one start is enough to keep that pair, while entries
    // 5 and 6 never arrive and leave an empty pair.
    EXPECT_EQ(f.Text(4, T::kColStart), "300.00");
    EXPECT_EQ(f.Text(4, T::kColEnd), "");
}

// Each token goes to the A row of the next station as plain text, neither checked nor reformatted,
// so abc is stored too. The third token, 77, finds no station and adds none.
TEST(StationListFile, DepthListFillsTheDepthsOfTheARowsAsTheyAre) {
    for (int yes : {0, 1}) {
        ListFixture f;
        f.Station(10, 70, 100, 160, "5", "OK");
        f.Station(200, 260, 300, 360, "6", "OK");
        f.host.sink.answer = yes;
        f.Load("&VORNM Station Definitions - x\n&#Depths: 1500.123 abc 77\n");
        ASSERT_EQ(f.host.sink.Count(557), 1);
        EXPECT_EQ(f.host.sink.entries[0].text.rfind("Station Depth File Detected", 0), 0u);
        EXPECT_EQ(f.Text(2, T::kColDepth), yes ? "1500.123" : "5") << yes;
        EXPECT_EQ(f.Text(4, T::kColDepth), yes ? "abc" : "6") << yes;
        EXPECT_EQ(f.table.StationCount(), 2);
    }
}

TEST(StationListFile, LoadCommandGoesThroughTheOpenDialog) {
    ScopedScriptedUi ui;
    ListFixture f;
    int closed = 0;
    f.survey->m_stationDialogClosed = [&closed] { ++closed; };
    // An empty path stands for a cancelled dialog. The closed callback still runs, so it counts
    // both cancelled and completed loads.
    ui.QueuePath("");
    f.survey->OnLoadIntervals();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(f.host.sink.entries.empty());
    WriteBytes(f.dir.File("a.rtf"), "&VORNM Station Definitions - VARDEX QDX\n&#Stations: 2\n"
                                    "1 ; 2 ; 3 ; 1 ; OK ;\n4 ; 5 ; 3 ; 5 ; OK ;\n");
    ui.QueuePath(f.dir.File("a.rtf"));
    f.survey->OnLoadIntervals();
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(f.table.StationCount(), 1);
}

TEST(StationListFile, ReaderStopsAtTheCountAndKeepsPartialEntries) {
    // The second entry ends with the text, without a flag or a final separator, and must still be
    // returned.
    const std::string text = "LAS file header\n#Stations: 2\n# 1 ; 2 ; 3 ; 4 ; OUT ;\n# 5 ; ; 7 ; deep";
    const StationFileContent c = ReadStationFile(text, StationFileKind::ReportOrLas, true, kMaxEntries);
    ASSERT_EQ(c.outcome, Outcome::Stations);
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(c.entries[0].flag, "OUT");
    // A field is Missing when blank and NotNumber when it holds other text. A load needs the
    // difference between the two states and a real 0, so callers must look at the state before the
    // value.
    EXPECT_EQ(c.entries[1].end.state, StationFileField::State::Missing);
    EXPECT_EQ(c.entries[1].start.value, 5.0f);
    EXPECT_EQ(c.entries[1].depth.state, StationFileField::State::Number);
    EXPECT_EQ(c.entries[1].stopTime.state, StationFileField::State::NotNumber);
}

TEST(StationListFile, SaveCommandWritesTheChosenFileWithCrLf) {
    ScopedScriptedUi ui;
    ListFixture f;
    f.survey->m_strBinPath = "/logs/JOB7.BIN";
    f.survey->m_strWellName = "W1";
    f.Station(10, 70, 100, 160, "5", "OK");
    // The cancelled dialog comes first, so the file checked below stems from the second command
    // alone.
    ui.QueuePath("");
    f.survey->OnSaveIntervals();
    ui.QueuePath(f.dir.File("W1_JOB7_Intervals.rtf"));
    f.survey->OnSaveIntervals();
    const std::string bytes = ReadBytes(f.dir.File("W1_JOB7_Intervals.rtf"));
    // The list names the log by its file name without the folder, and each line ends in CR LF.
    EXPECT_EQ(bytes.rfind("&VORNM Station Definitions - VARDEX QDX V3.0.3\r\nSource File: JOB7.BIN\r\n", 0),
              0u);
    EXPECT_NE(bytes.find("&#Stations: 2\r\n10.00 ; 70.00 ; 5.00 ; 10.00 ; OK ;\r\n"), std::string::npos);
    // Loading sets the folder later reports and lists start from.
    ListFixture g;
    g.Load(f.ListText());
    // The folder is taken from the path of the loaded file, so it equals the temporary directory.
    EXPECT_EQ(g.host.dataFolder, g.dir.Path());
}

} // namespace

} // namespace stationlistfiletest
