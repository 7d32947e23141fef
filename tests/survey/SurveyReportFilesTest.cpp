/*
 * Checks how survey reports are named, opened, stored and shown. A report's path comes from the
 * well and log names, either directly for a Basic user or as the proposal in a save dialog; the
 * text is then written, finalized and handed to ShowSurveyReport, which makes a PDF beside it. The
 * tests run on real files in a temporary folder, while dialogs, printing and opening a document
 * are scripted or faked and leave records to check. Failures to open or store a report are
 * expected as message 554.
 */
#include <gtest/gtest.h>

#include "SurveyFixture.h"

#include "platform/OutputFile.h"
#include "platform/ScriptedUiServices.h"
#include "platform/TextFile.h"
#include "platform/VerificationCode.h"
#include "survey/SurveyReportFiles.h"
#include "tests/platform/TempDir.h"
#include "toolmodel/UnitTables.h"

#include <filesystem>

namespace {

using T = VornStationTable;
using Kind = ScriptedUiServices::Kind;

// Well name, log name and suffix are joined, and an empty well name leaves no leading underscore.
// The log's name ends at its last dot; a log without an extension, such as /data/JOB7, adds
// nothing to the result. Slashes and backslashes in the well name become underscores.
TEST(SurveyReportNames, DefaultNameFromWellAndLog) {
    struct Case {
        const char* well;
        const char* log;
        const char* suffix;
        const char* name;
    };
    const Case cases[] = {
        {"W1", "/logs/JOB7.BIN", "_MultishotReport", "W1_JOB7_MultishotReport"},
        // A backslash is a character of a name on this system.
        {"W1", "/logs/C:\\JOB7.BIN", "_MultishotReport", "W1_C:\\JOB7_MultishotReport"},
        {"", "/data/logs/JOB7.BIN", "_RollTest", "JOB7_RollTest"},
        {"", "/data/JOB7", "_Intervals", "_Intervals"},
        {"W1", "/data/run.2/JOB7.BIN", "_CM", "W1_JOB7_CM"},
        // A well name cannot take the report out of the output folder.
        {"../up\\W/2", "/d/JOB7.BIN", "_X", ".._up_W_2_JOB7_X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(surveyreport::DefaultReportName(c.well, c.log, c.suffix), c.name) << c.well << " " << c.log;
    // The extension is returned with its dot, and the dialog gets only the part of the filter
    // before the first bar.
    EXPECT_EQ(surveyreport::FilterExtension("Report files (*.pdf)|*.pdf||"), ".pdf");
    EXPECT_EQ(surveyreport::FilterExtension("VORN Stations List (*.rtf)|*.rtf||"), ".rtf");
    EXPECT_EQ(surveyreport::DialogFilter("Roll Test (*.txt)|*.txt||"), "Roll Test (*.txt)");
}

// The extension is matched without regard to case and only at the end of the path, so a folder
// called a.pdf.d keeps its name. A path with another extension comes back unchanged.
TEST(SurveyReportNames, OnlyAFinalPdfBecomesText) {
    EXPECT_EQ(surveyreport::TextPathOf("/out/a.pdf.d/Report.PDF"), "/out/a.pdf.d/Report.txt");
    EXPECT_EQ(surveyreport::TextPathOf("/out/Report.rtf"), "/out/Report.rtf");
    EXPECT_EQ(surveyreport::PdfPathOf("/out/a.txt.d/Report.txt"), "/out/a.txt.d/Report.pdf");
}

// With this well and log the default names start with W1_JOB7. The log path is used only for its
// name; no such file is created here.
struct ReportFixture : SurveyFixture {
    ReportFixture() {
        host.dataFolder = folder.Path();
        survey->m_strWellName = "W1";
        survey->m_strBinPath = "/logs/JOB7.BIN";
    }
    TempDir folder;
    ScopedScriptedUi ui;
};

TEST(SurveyReportFiles, BasicUserWritesBesideTheOutputFolderWithoutADialog) {
    ReportFixture f;
    f.host.basicUser = true;
    auto file = f.survey->OpenReportFile("Report files (*.pdf)|*.pdf||", "_MultishotReport_raw");
    ASSERT_NE(file, nullptr);
    // The filter asks for a PDF, but the file opened is the text from which the PDF is made later.
    EXPECT_EQ(f.survey->m_report.path, f.folder.File("W1_JOB7_MultishotReport_raw.txt"));
    EXPECT_TRUE(f.ui.Records().empty());
    EXPECT_EQ(f.host.dataFolder, f.folder.Path());
}

TEST(SurveyReportFiles, DialogChoiceCancelAndUnwritableFolder) {
    ReportFixture f;
    const std::string sub = f.folder.File("sub");
    std::filesystem::create_directory(sub);
    // A name typed without an extension gets the filter's.
    f.ui.QueuePath(sub + "/Typed");
    auto file = f.survey->OpenReportFile("Roll Test (*.txt)|*.txt||", "_RollTest");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(f.survey->m_report.path, sub + "/Typed.txt");
    // The next report is proposed in the chosen folder once this one is
    // stored there, not before.
    EXPECT_EQ(f.host.dataFolder, f.folder.Path());
    ASSERT_TRUE(f.survey->StoreReportFile(*file));
    EXPECT_EQ(f.host.dataFolder, sub);
    const auto asked = f.ui.RecordsOf(Kind::SaveFile);
    ASSERT_EQ(asked.size(), 1u);
    // The proposal is the data folder as it was before the choice, plus the default name and the
    // filter's extension.
    EXPECT_EQ(asked[0].text, f.folder.Path() + "/W1_JOB7_RollTest.txt");

    // Cancel: nothing, silently.
    f.survey->m_report.path = "kept";
    // No path is queued any more, which the scripted dialog treats as Cancel. The caller must test
    // for null, and the earlier report path survives.
    EXPECT_EQ(f.survey->OpenReportFile("Roll Test (*.txt)|*.txt||", "_RollTest"), nullptr);
    EXPECT_EQ(f.survey->m_report.path, "kept");
    EXPECT_TRUE(f.host.sink.entries.empty());

    // The folder does not exist, so the open fails after a path was chosen. That is reported,
    // unlike Cancel, and the data folder stays at the last one stored to.
    f.ui.QueuePath(f.folder.File("missing/Report.txt"));
    EXPECT_EQ(f.survey->OpenReportFile("Roll Test (*.txt)|*.txt||", "_RollTest"), nullptr);
    EXPECT_EQ(f.host.sink.Count(554), 1);
    EXPECT_EQ(f.host.dataFolder, sub);
}

// Three stations: one complete in feet, one REF, one with no times.
void FillThreeStations(ReportFixture& f) {
    // Depth cells hold feet here, so 492.1 must come out as 492.1 x 0.3048 = 149.99 m. Quality is
    // set only in each station's B row, and the depth "abc" is there to be rejected as a number.
    f.host.units = DisplayUnits::FromMask(UNITS_SECONDS | UNITS_FEET);
    f.AddStation(10, 20, 25, 35);
    f.table.SetText(2, T::kColDepth, "492.1");
    f.table.SetText(3, T::kColDepth, "492.1");
    f.Put(2, T::kColStopTime, 8);
    f.Put(3, T::kColStopTime, 37);
    f.table.SetText(3, T::kColQuality, "OK");
    f.AddStation(50, 60);
    f.table.SetText(4, T::kColDepth, "abc");
    // Stations count from 0 here, so index 1 is the second one, at rows 4 and 5.
    f.table.SetRefStation(1, true);
    f.table.SetRefAzimuth(1, 123.456f);
    f.table.SetText(5, T::kColQuality, "REF");
    f.AddStation();
}

TEST(SurveyReportFiles, StationDefinitionsBlockAndVerifiedReport) {
    ReportFixture f;
    FillThreeStations(f);
    // Two rows above the stations, three pairs, and the empty pair that stays at the end: 2 + 6 +
    // 2 = 10.
    ASSERT_EQ(f.table.Rows(), 10);
    f.ui.QueuePath(f.folder.File("Report.PDF"));
    auto file = f.survey->OpenReportFile("Report files (*.pdf)|*.pdf||", "_MultishotReport");
    ASSERT_NE(file, nullptr);
    const std::string path = f.survey->m_report.path;
    EXPECT_EQ(path, f.folder.File("Report.txt"));
    // The placeholder goes in before any text and FinalizeReportFile comes last, after the whole
    // report is written; the stored file must then pass Validate.
    f.survey->WriteVerificationPlaceholder(*file);
    file->Write("Survey\n");
    f.survey->WriteStationDefinitions(*file);
    ASSERT_TRUE(f.survey->FinalizeReportFile(*file));
    EXPECT_TRUE(f.host.sink.entries.empty());

    std::vector<std::string> lines;
    ASSERT_TRUE(textfile::ReadLines(path, lines));
    // The block closes the report: four heading lines and one line for each of the six station
    // rows.
    const std::vector<std::string> block(lines.end() - 10, lines.end());
    // "Stations: 6" counts rows, two for each station. Both rows of a pair show the quality kept
    // in the B row, and both REF rows carry the azimuth rounded to 123.46. Cells that are empty or
    // not a number are left blank, but their separators stay.
    const std::vector<std::string> expected = {
        "#" + std::string(64, '-'),
        "#VORNM Station Definitions - VARDEX QDX V3.0.3",
        "#Start [s] ; End [s] ; Depth [m] ; SteadyLimit [s] ; OK/OUT/REF ",
        "#Stations: 6",
        "# 10.00 ; 20.00 ; 149.99 ; 8.00 ; OK ;",
        "# 25.00 ; 35.00 ; 149.99 ; 37.00 ; OK ;",
        "# 50.00 ; 60.00 ;   ;    ; REF ; 123.46 ;",
        "#   ;    ;   ;    ; REF ; 123.46 ;",
        "#   ;    ;   ;    ;    ;",
        "#   ;    ;   ;    ;    ;",
    };
    EXPECT_EQ(block, expected);
    EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);

    // The PDF goes beside the text: two files.
    f.survey->ShowSurveyReport(path, "Northseeking Survey Report");
    EXPECT_TRUE(std::filesystem::exists(f.folder.File("Report.txt")));
    EXPECT_TRUE(std::filesystem::exists(f.folder.File("Report.pdf")));
    ASSERT_EQ(f.host.prints.size(), 1u);
    EXPECT_EQ(f.host.prints[0].documentName, "Northseeking Survey Report");
    const auto shown = f.ui.RecordsOf(Kind::OpenForUser);
    ASSERT_EQ(shown.size(), 1u);
    // A Normal user is shown the text, not the PDF, and keeps both files.
    EXPECT_EQ(shown[0].path, path);
}

TEST(SurveyReportFiles, AReportThatCannotBeStoredPosts554) {
    ReportFixture f;
    const std::string sub = f.folder.File("gone");
    std::filesystem::create_directory(sub);
    OutputFile file;
    ASSERT_TRUE(file.Open(sub + "/r.txt"));
    f.survey->WriteVerificationPlaceholder(file);
    file.Write("report\n");
    // The folder goes while the report is written: it cannot take its name.
    std::filesystem::remove_all(sub);
    // The loss shows up only when the file is finalized, so a caller has to check this result even
    // if every write seemed to work.
    EXPECT_FALSE(f.survey->FinalizeReportFile(file));
    EXPECT_EQ(f.host.sink.Count(554), 1);
}

TEST(SurveyReportFiles, BasicUserSeesThePdfAndKeepsTheTextWithoutOne) {
    ReportFixture f;
    f.host.basicUser = true;
    const std::string text = f.folder.File("R.txt");
    ASSERT_TRUE(textfile::WriteAtomically(text, "report\n"));
    f.survey->ShowSurveyReport(text, "Doc");
    // For a Basic user the text is only a step towards the PDF and is removed once the PDF exists.
    EXPECT_FALSE(std::filesystem::exists(text));
    auto shown = f.ui.RecordsOf(Kind::OpenForUser);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].path, f.folder.File("R.pdf"));

    // No PDF came out: the text is the only copy and stays.
    f.ui.Clear();
    f.host.pdfPrints = false;
    const std::string other = f.folder.File("S.txt");
    ASSERT_TRUE(textfile::WriteAtomically(other, "report\n"));
    f.survey->ShowSurveyReport(other, "Doc");
    EXPECT_TRUE(std::filesystem::exists(other));
    shown = f.ui.RecordsOf(Kind::OpenForUser);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].path, other);
}

// With no program to show it, the report still went somewhere: the user is
// told where, for the text a Normal user gets and the PDF a Basic user gets.
TEST(SurveyReportFiles, AReportNoProgramCanShowIsNamedToTheUser) {
    for (const bool basic : {false, true}) {
        ReportFixture f;
        f.host.basicUser = basic;
        // Makes the attempt to open the document fail, although the report itself has been
        // written.
        f.ui.SetOpenFileResult(false);
        const std::string text = f.folder.File("R.txt");
        ASSERT_TRUE(textfile::WriteAtomically(text, "report\n"));
        f.survey->ShowSurveyReport(text, "Doc");
        const std::string written = basic ? f.folder.File("R.pdf") : text;
        EXPECT_TRUE(std::filesystem::exists(written)) << basic;
        ASSERT_EQ(f.host.sink.entries.size(), 1u) << basic;
        const auto& told = f.host.sink.entries[0];
        EXPECT_TRUE(told.showBox);
        EXPECT_TRUE(told.logged);
        // The message names the file that is left: the PDF for a Basic user, whose text is
        // deleted, otherwise the text.
        EXPECT_EQ(told.text, "The report could not be opened for viewing. It was written to " + written);
    }
    // Shown: nothing more to say.
    ReportFixture f;
    // The open result is left at its default here, which counts as success, so no message may be
    // posted.
    const std::string text = f.folder.File("R.txt");
    ASSERT_TRUE(textfile::WriteAtomically(text, "report\n"));
    f.survey->ShowSurveyReport(text, "Doc");
    EXPECT_TRUE(f.host.sink.entries.empty());
}

} // namespace
