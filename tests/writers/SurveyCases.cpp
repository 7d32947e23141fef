#include "ReportPrinter.h"
#include "WriterCases.h"

#include "platform/ScriptedUiServices.h"
#include "tests/survey/SurveyFixture.h"
#include "tests/survey/SyntheticSurvey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The survey's files as its commands write them: the station list (Save
// Intervals), the roll-test report and the multishot survey report, each
// through the survey object over the fakes of the survey tests.
namespace {

using T = VornStationTable;
using Kind = ScriptedUiServices::Kind;

// Errors that name the report's file, and what the survey did with it.
WriterOutcome SurveyOutcome(const FakeSurveyHost& host, const ScriptedUiServices& ui,
                            const std::string& path) {
    WriterOutcome outcome;
    for (const auto& e : host.sink.entries) {
        outcome.said += std::to_string(e.code) + " " + e.text + "\n";
        if (e.kind == MessageKind::ERROR && e.text.find(path) != std::string::npos)
            ++outcome.errors;
    }
    if (!host.prints.empty() || !ui.RecordsOf(Kind::OpenForUser).empty()) {
        outcome.successSaid = true;
        outcome.said += "printed or shown\n";
    }
    return outcome;
}

// A report saved through the save dialog: the next one is proposed in its
// folder; a save that failed leaves the proposal where it was.
void ExpectProposedFolder(const FakeSurveyHost& host, const WriterOutcome& outcome, const std::string& before,
                          const std::string& chosen) {
    EXPECT_EQ(host.dataFolder, outcome.errors == 0 ? chosen : before) << "the proposed folder";
}

// Save Intervals of a table with two stations. A Basic user has no dialog:
// the list goes to the output folder; anyone else picks the folder in the
// save dialog, the output folder being elsewhere. The command says nothing
// when it saved, so its silence with the list on disk is its word of
// success.
WriterOutcome SaveStationList(const std::string& folder, const std::string& scratch, bool basic) {
    ScopedScriptedUi ui;
    SurveyFixture f;
    f.Fill(5000.0, [](double, int column) { return column == 12 ? 0.0f : 1.0f; });
    f.host.basicUser = basic;
    f.host.dataFolder = basic ? folder : scratch;
    if (!basic) {
        ui.QueuePath(folder + "/W1_JOB7_Intervals.rtf");
        ui.QueueAnswer(UiServices::Yes); // to replacing the earlier list
    }
    f.survey->m_strWellName = "W1";
    f.survey->m_strBinPath = "/logs/JOB7.BIN";
    for (int s = 0; s < 2; ++s) {
        const int a = f.AddStation(100 + 400 * s, 160 + 400 * s, 200 + 400 * s, 260 + 400 * s);
        f.table.SetText(a, T::kColDepth, "1500");
        f.table.SetText(a + 1, T::kColQuality, "OK");
    }
    f.survey->OnSaveIntervals();
    const std::string path = folder + "/W1_JOB7_Intervals.rtf";
    WriterOutcome outcome = SurveyOutcome(f.host, ui, path);
    if (outcome.errors == 0 && std::filesystem::exists(path)) {
        outcome.successSaid = true;
        outcome.said += "saved without a word\n";
    }
    if (!basic)
        ExpectProposedFolder(f.host, outcome, scratch, folder);
    return outcome;
}

void SeedStationList(const std::string& folder) {
    WriteBytes(folder + "/W1_JOB7_Intervals.rtf", "an earlier list\r\n");
}

VARDEX_WRITER_CASE(WriterCase{"Station list", SeedStationList,
                              [](const std::string& folder, const std::string& scratch) {
                                  return SaveStationList(folder, scratch, true);
                              },
                              0});

VARDEX_WRITER_CASE(WriterCase{"Station list saved through the dialog", SeedStationList,
                              [](const std::string& folder, const std::string& scratch) {
                                  return SaveStationList(folder, scratch, false);
                              },
                              0});

// Eight stops of a horizontal tool at roll 0, 90, 180 and 270 degrees,
// pointing east, then west.
synthsurvey::SurveyPlan RollPlan() {
    synthsurvey::SurveyPlan plan;
    plan.latitude = 40.0;
    for (int i = 0; i < 8; ++i)
        plan.stations.push_back({100.0 + i, 89.5, i < 4 ? 90.0 : 270.0, 90.0 * (i % 4)});
    plan.minLegSeconds = 20.0;
    return plan;
}

// The roll test of the log put in the folder before (a Basic user: the
// report goes beside it without a dialog, over an earlier report).
WriterOutcome RunRollTest(const std::string& folder, const std::string&) {
    ScopedScriptedUi ui;
    SurveyFixture f;
    f.SetSearchDefaults();
    f.host.basicUser = true;
    f.host.dataFolder = folder;
    f.survey->m_strBinPath = folder + "/ROLL.BIN";
    if (f.survey->ReadBinHeader() != 0)
        return {1, false, "the log was refused: " + f.survey->m_headerRefusal.message};
    f.survey->LoadBinSamples();
    f.survey->OnInitDialog();
    f.survey->RescaleRotorColumn();
    f.table.SetupStationGrid();
    f.survey->OnFindStations();
    if (f.table.Rows() != 20)
        return {1, false, "the log gave " + std::to_string(f.table.Rows()) + " rows"};
    f.survey->OnRollTest();
    return SurveyOutcome(f.host, ui, folder + "/ROLL_RollTest.txt");
}

VARDEX_WRITER_CASE(WriterCase{"Roll test report",
                              [](const std::string& folder) {
                                  const synthsurvey::SyntheticSurvey s = synthsurvey::MakeSurvey(RollPlan());
                                  bingen::WriteFile(folder + "/ROLL.BIN",
                                                    vornlog::Write(synthsurvey::VornMLog(s)));
                                  WriteBytes(folder + "/ROLL_RollTest.txt", "an earlier report\r\n");
                              },
                              RunRollTest, 0});

// A log of one station at 100 m.
void OneStation(SurveyFixture& f) {
    f.Fill(600.0, [](double t, int c) -> float {
        if (c == 12)
            return t > 100.0 ? 180.0f : 0.0f;
        if (c == 6)
            return 1.0f;
        return 0.5f * Wiggle(t);
    });
    const int a = f.AddStation(60, 99, 101, 104);
    f.table.SetText(a, T::kColDepth, "100.00");
}

// The multishot survey of one station, saved over an earlier report of the
// same name in a folder picked in the save dialog, then printed and shown.
WriterOutcome RunMultishot(const std::string& folder, const std::string& scratch) {
    ScopedScriptedUi ui;
    SurveyFixture f;
    OneStation(f);
    f.host.dataFolder = scratch;
    ui.QueuePath(folder + "/Survey.pdf");
    f.survey->OnMultishotSurvey();
    const WriterOutcome outcome = SurveyOutcome(f.host, ui, folder + "/Survey.txt");
    ExpectProposedFolder(f.host, outcome, scratch, folder);
    return outcome;
}

VARDEX_WRITER_CASE(WriterCase{
    "Multishot survey report",
    [](const std::string& folder) { WriteBytes(folder + "/Survey.txt", "an earlier report\r\n"); },
    RunMultishot, 0});

// The multishot report of a Basic user, printed by the program's own PDF
// printer over an earlier PDF of that name: no dialog, the report goes to
// the output folder, and its text goes once this report's PDF is stored.
// With room for the text but not for the PDF, the earlier PDF stays as it
// was and the text, the only copy of the report, stays and is shown.
const std::string kPrintedText = "W1_JOB7_MultishotReport.txt";
const std::string kPrintedPdf = "W1_JOB7_MultishotReport.pdf";

WriterOutcome RunMultishotPrinted(const std::string& folder, const std::string&) {
    ScopedScriptedUi ui;
    SurveyFixture f;
    OneStation(f);
    f.host.basicUser = true;
    f.host.dataFolder = folder;
    f.survey->m_strWellName = "W1";
    f.survey->m_strBinPath = "/logs/JOB7.BIN";
    ReportPrinter printer;
    f.host.printer = [&printer](const std::string& text, const std::string& pdf, const std::string& name) {
        return printer.Print(text, pdf, name);
    };
    f.survey->OnMultishotSurvey();

    WriterOutcome outcome;
    for (const auto& e : f.host.sink.entries) {
        outcome.said += std::to_string(e.code) + " " + e.text + "\n";
        if (e.kind == MessageKind::ERROR && e.text.find(folder + "/") != std::string::npos) {
            ++outcome.errors;
            outcome.errorTexts.push_back({e.code, e.text});
        }
    }
    printer.ReadPrintedReport(ui, folder, folder + "/" + kPrintedText, folder + "/" + kPrintedPdf, outcome);
    return outcome;
}

VARDEX_WRITER_CASE(WriterCase{
    "Multishot survey report printed for a Basic user",
    [](const std::string& folder) { WriteBytes(folder + "/" + kPrintedPdf, "%PDF-1.4 an earlier print\n"); },
    RunMultishotPrinted,
    8192,
    {554},
    0,
    {kPrintedText}});

} // namespace
