#include "ReportPrinter.h"
#include "WriterCases.h"

#include "online/StationSession.h"

#include "online/OnlineReport.h"
#include "platform/VerificationCode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The online survey report, both ways it is written: Export Report, and
// the save when the VORN-M link is lost. The session runs against the
// simulated VORN-M: a station, then enough continuous-mode rows to make a
// report of some 33 KB, so that a full disk cuts it in the middle.
namespace onlinewritercases {

constexpr int kCmRows = 300;
constexpr int kReportNotOpenedCode = 554;
constexpr int kReportSavedCode = 555;

// The report the session saves by itself: named for the tool, the VIDU-M
// and the day.
std::string LostLinkReportName() {
    return online_report::DefaultName(7, 5123, StoringOnlineHost::FixedNow()) + ".txt";
}

void FillGrid(onlinetest::StationSession& s) {
    s.RunStation();
    for (int i = 0; i < kCmRows; ++i)
        s.dialog->OnCmSample();
}

// What was posted after `from` about the report at `path`: its errors, and
// whether it was announced as saved. A report not written whole says an
// earlier file of that name is unchanged only when there was one.
void Read(const RecordingSink& sink, size_t from, const std::string& path, bool earlier,
          WriterOutcome& outcome) {
    int pathErrors = 0;
    for (size_t i = from; i < sink.entries.size(); ++i) {
        const RecordingSink::Entry& e = sink.entries[i];
        outcome.said += "[" + std::to_string(e.code) + "] " + e.text + "; ";
        if (e.kind == MessageKind::ERROR && e.text.find(path) != std::string::npos) {
            ++pathErrors;
            if (e.text.find("could not be written whole") != std::string::npos) {
                EXPECT_EQ(e.text.find("earlier file of that name is unchanged") != std::string::npos, earlier)
                    << e.text;
            }
        }
        if (e.code == kReportSavedCode)
            outcome.successSaid = true;
    }
    // The writer's error is said once.
    EXPECT_LE(pathErrors, 1) << outcome.said;
    outcome.errors += pathErrors;
}

// A report that now checks out as whole was certified.
void ReadValidity(const std::string& path, const std::string& earlier, WriterOutcome& outcome) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in && bytes != earlier && verification::Validate(path) == verification::Validation::Valid) {
        outcome.successSaid = true;
        outcome.said += "validates (" + std::to_string(bytes.size()) + " bytes); ";
    }
}

const std::string kEarlier = "an earlier report\r\n";

WriterOutcome ExportReport(const std::string& folder, bool earlier) {
    WriterOutcome outcome;
    onlinetest::StationSession s;
    FillGrid(s);
    const size_t from = s.host.sink.entries.size();
    const std::string proposed = s.host.dataFolder;
    s.ui.QueuePath(folder + "/Survey.pdf");
    if (earlier)
        s.ui.QueueAnswer(UiServices::Yes); // to replacing the earlier report
    s.dialog->OnExportReport();
    const std::string text = folder + "/Survey.txt";
    Read(s.host.sink, from, text, earlier, outcome);
    // The next report is proposed where this one was saved, and only then.
    EXPECT_EQ(s.host.dataFolder, outcome.errors == 0 ? folder : proposed) << "the proposed folder";
    for (const StoringOnlineHost::Print& p : s.host.prints) {
        outcome.successSaid = true;
        outcome.said += "printed " + p.pdfPath + "; ";
    }
    for (const ScriptedUiServices::Record& r : s.ui.RecordsOf(ScriptedUiServices::Kind::OpenForUser)) {
        outcome.successSaid = true;
        outcome.said += "opened " + r.text + "; ";
    }
    ReadValidity(text, kEarlier, outcome);
    return outcome;
}

WriterOutcome SaveAfterLostLink(const std::string& folder, bool earlier) {
    WriterOutcome outcome;
    onlinetest::StationSession s;
    FillGrid(s);
    s.host.dataFolder = folder;
    const size_t from = s.host.sink.entries.size();
    toolsim::VornMTool::StreamFaults silent;
    silent.silentAfter = s.host.tool->FramesSent() + 10;
    s.host.tool->SetStreamFaults(silent);
    s.Run(15000);
    if (s.dialog->Text(VORNM_Online::kCmTimeText) != "Com is lost")
        outcome.said += "the link was not lost; ";
    const std::string path = folder + "/" + LostLinkReportName();
    Read(s.host.sink, from, path, earlier, outcome);
    ReadValidity(path, kEarlier, outcome);
    return outcome;
}

// Export Report of a Basic user, printed by the program's own PDF printer
// over an earlier PDF of that name: the text goes only once this report's
// PDF is stored. A report of one station, so that a full disk with room
// for the text stops the PDF: the earlier PDF stays as it was and the text,
// the only copy of the report, stays and is shown.
WriterOutcome ExportPrinted(const std::string& folder) {
    WriterOutcome outcome;
    onlinetest::StationSession s;
    s.RunStation();
    s.host.basic = true;
    ReportPrinter printer;
    s.host.printer = [&printer](const std::string& text, const std::string& pdf, const std::string& name) {
        return printer.Print(text, pdf, name);
    };
    const size_t from = s.host.sink.entries.size();
    s.ui.QueuePath(folder + "/Survey.pdf");
    s.ui.QueueAnswer(UiServices::Yes); // to replacing the earlier print
    s.dialog->OnExportReport();
    const std::string text = folder + "/Survey.txt";
    const std::string pdf = folder + "/Survey.pdf";
    Read(s.host.sink, from, text, false, outcome);
    for (const RecordingSink::Entry& e : s.host.sink.entries)
        if (e.kind == MessageKind::ERROR && e.text.find(text) != std::string::npos)
            outcome.errorTexts.push_back({e.code, e.text});
    printer.ReadPrintedReport(s.ui, folder, text, pdf, outcome);
    return outcome;
}

} // namespace onlinewritercases

VARDEX_WRITER_CASE(WriterCase{"Online report by Export Report",
                              [](const std::string& folder) {
                                  std::ofstream(folder + "/Survey.txt", std::ios::binary)
                                      << onlinewritercases::kEarlier;
                                  std::ofstream(folder + "/Survey.pdf", std::ios::binary)
                                      << "%PDF-1.4 an earlier print\n";
                              },
                              [](const std::string& folder, const std::string&) {
                                  return onlinewritercases::ExportReport(folder, true);
                              },
                              8192});

VARDEX_WRITER_CASE(WriterCase{"Online report by Export Report under a new name", nullptr,
                              [](const std::string& folder, const std::string&) {
                                  return onlinewritercases::ExportReport(folder, false);
                              },
                              8192});

VARDEX_WRITER_CASE(WriterCase{
    "Online report saved after a lost link",
    [](const std::string& folder) {
        std::ofstream(folder + "/" + onlinewritercases::LostLinkReportName(), std::ios::binary)
            << onlinewritercases::kEarlier;
    },
    [](const std::string& folder, const std::string&) {
        return onlinewritercases::SaveAfterLostLink(folder, true);
    },
    8192});

VARDEX_WRITER_CASE(WriterCase{"Online report saved after a lost link under a new name", nullptr,
                              [](const std::string& folder, const std::string&) {
                                  return onlinewritercases::SaveAfterLostLink(folder, false);
                              },
                              8192});

VARDEX_WRITER_CASE(WriterCase{
    "Online report printed for a Basic user",
    [](const std::string& folder) {
        std::ofstream(folder + "/Survey.pdf", std::ios::binary) << "%PDF-1.4 an earlier print\n";
    },
    [](const std::string& folder, const std::string&) { return onlinewritercases::ExportPrinted(folder); },
    8192,
    {554},
    0,
    {"Survey.txt"}});
