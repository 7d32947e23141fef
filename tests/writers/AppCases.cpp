#include "ReportPrinter.h"
#include "WriterCases.h"

#include "tests/platform/TempDir.h"
#include "tests/toolmodel/ProgramTestSupport.h"

#include "app/MessagesWindow.h"
#include "app/ParameterEditor.h"
#include "app/VardexApp.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"
#include "platform/VerificationCode.h"
#include "toolmodel/ProgramDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// Files the operator saves from the application's own dialogs, each picked
// in the save dialog over an earlier file of the same name: the program
// parameters (Export) and a tool's program file (Save). Their inputs and
// the program folder live in the scratch folder.
namespace appwritercases {

constexpr int kProgramFileSavedCode = 246;

void SeedEarlier(const std::string& path) {
    WriteBytes(path, "an earlier file\r\n");
}

// Every posted entry; errors counted when they name the file.
void ReadPosted(const std::string& code, const std::string& text, const std::string& path,
                WriterOutcome& outcome) {
    outcome.said += "[" + code + "] " + text + "; ";
    if (code.rfind("ERROR", 0) == 0 && text.find(path) != std::string::npos)
        ++outcome.errors;
}

// Export of the program parameters. The editor says nothing when it saved:
// its silence with the file on disk is its word of success. The next export
// is proposed where this one went, and only once it was saved.
WriterOutcome ExportParameters(const std::string& folder, const std::string& scratch) {
    programfolder::SetPathForTesting(scratch + "/program");
    WriterOutcome outcome;
    {
        ScopedScriptedUi ui;
        CVardexApp app(std::make_unique<SettingsStore>(scratch + "/settings.ini"));
        app.LoadSettings();
        app.context.m_versionText = "VARDEX QDX V3.0.3";
        app.context.m_outputFolder = scratch;
        const std::string path = folder + "/params.rtf";
        CParameterEditor editor(app);
        editor.CopyFromApplication();
        ui.QueuePath(path);
        ui.QueueAnswer(UiServices::Yes); // to replacing the earlier file
        editor.OnExport();
        const CMessagesWindow& messages = app.m_messages;
        for (size_t i = 0; i < messages.m_types.size(); ++i)
            ReadPosted(messages.m_types[i], messages.m_texts[i], path, outcome);
        if (outcome.errors == 0 && textfile::Exists(path)) {
            outcome.successSaid = true;
            outcome.said += "saved without a word; ";
        }
        EXPECT_LE(outcome.errors, 1) << outcome.said;
        EXPECT_EQ(app.context.m_outputFolder, outcome.errors == 0 ? folder : scratch)
            << "the proposed folder";
    }
    programfolder::SetPathForTesting("");
    return outcome;
}

// Save of the programming dialog's file for the tool string of the shipped
// catalogue; the dialog logs the saved file's name.
WriterOutcome SaveProgramFile(const std::string& folder, const std::string& scratch) {
    programtest::CopyShippedToolList(scratch);
    programtest::StubHost host(scratch);
    ScopedScriptedUi ui;
    CProgramDlg dialog(host);
    dialog.PrepareOpening();
    dialog.m_toolManager.SetToolString({"DALK", "17", "VORN-C", "5"});
    dialog.ToolStringDefined();
    const std::string path = folder + "/run.prg";
    ui.QueuePath(path);
    ui.QueueAnswer(UiServices::Yes); // to replacing the earlier file
    dialog.OnSaveFile();
    WriterOutcome outcome;
    for (const programtest::AnsweringSink::Entry& e : host.sink.entries) {
        ReadPosted(e.kind == MessageKind::ERROR ? "ERROR" + std::to_string(e.code) : std::to_string(e.code),
                   e.extra, path, outcome);
        if (e.code == kProgramFileSavedCode)
            outcome.successSaid = true;
    }
    EXPECT_LE(outcome.errors, 1) << outcome.said;
    return outcome;
}

} // namespace appwritercases

VARDEX_WRITER_CASE(WriterCase{
    "Program parameters export",
    [](const std::string& folder) { appwritercases::SeedEarlier(folder + "/params.rtf"); },
    appwritercases::ExportParameters, 0});

VARDEX_WRITER_CASE(WriterCase{
    "Tool program file", [](const std::string& folder) { appwritercases::SeedEarlier(folder + "/run.prg"); },
    appwritercases::SaveProgramFile, 0});

void ReportPrinter::Read(const std::string& folder, WriterOutcome& outcome) const {
    const CMessagesWindow& messages = m_app.m_messages;
    for (size_t i = 0; i < messages.m_types.size(); ++i) {
        outcome.said += "[" + messages.m_types[i] + "] " + messages.m_texts[i] + "; ";
        if (messages.m_types[i].rfind("ERROR", 0) != 0 ||
            messages.m_texts[i].find(folder + "/") == std::string::npos)
            continue;
        ++outcome.errors;
        outcome.errorTexts.push_back({std::atoi(messages.m_types[i].c_str() + 5), messages.m_texts[i]});
    }
}

bool ReportPrinter::ErrorNamed(const std::string& path) const {
    const CMessagesWindow& messages = m_app.m_messages;
    for (size_t i = 0; i < messages.m_types.size(); ++i)
        if (messages.m_types[i].rfind("ERROR", 0) == 0 && messages.m_texts[i].find(path) != std::string::npos)
            return true;
    return false;
}

void ReportPrinter::ReadPrintedReport(const ScriptedUiServices& ui, const std::string& folder,
                                      const std::string& text, const std::string& pdf,
                                      WriterOutcome& outcome) const {
    Read(folder, outcome);
    const bool pdfFailed = ErrorNamed(pdf);
    const bool textStored = outcome.errors == 0 || pdfFailed;
    const auto shown = ui.RecordsOf(ScriptedUiServices::Kind::OpenForUser);
    for (const ScriptedUiServices::Record& r : shown) {
        outcome.said += "shown " + r.path + "; ";
        if (r.path == pdf)
            outcome.successSaid = true;
    }
    if (textStored && !std::filesystem::exists(text)) {
        outcome.successSaid = true;
        outcome.said += "the text was deleted; ";
    }
    if (pdfFailed) {
        EXPECT_EQ(verification::Validate(text), verification::Validation::Valid)
            << "the text is not kept whole";
        EXPECT_TRUE(shown.size() == 1 && shown[0].path == text) << outcome.said;
    }
}
