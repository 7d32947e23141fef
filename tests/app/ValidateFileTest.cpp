/*
 * Runs the verification check on files written into a temporary folder and compares both the
 * returned outcome and what the user is shown. WritePassFile builds a file in a fixed order of
 * placeholder, data, close and completion; the tests leave the result whole, append to it or skip
 * a step. RunValidateFile asks for a file first, while ValidateFile takes a path directly.
 * Outcomes read from a file appear in a message box, but a file that cannot be opened goes to the
 * messages list.
 */
#include "AppTestSupport.h"

#include "app/ValidateFile.h"
#include "app/VardexApp.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

namespace {

using Kind = ScriptedUiServices::Kind;
using verification::Validation;

class ValidateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        programfolder::SetPathForTesting(m_folder.File("program"));
        m_app.context.m_lastUserFolder = m_folder.Path();
    }
    void TearDown() override { programfolder::SetPathForTesting(""); }

    // A merged pass file as the program writes it: header, verification
    // line (when `withLine`; completed unless `complete` is false, as when
    // the writer could not reopen its file), data.
    std::string WritePassFile(const std::string& name, bool withLine = true, bool complete = true) {
        const std::string path = m_folder.File(name);
        TextFileWriter writer;
        EXPECT_TRUE(writer.Open(path, "w"));
        writer.WriteLine("~Version Information");
        writer.WriteLine(" VERS.   2.0 : CWLS LAS");
        // Carries what WritePlaceholder notes over to CompleteFile, which needs it once the file
        // is closed. It stays -1 when no line is written.
        int64_t line = -1;
        if (withLine) {
            EXPECT_TRUE(verification::WritePlaceholder(writer, line));
        }
        writer.WriteLine("~A  DEPT     PRES    TEMP");
        writer.WriteLine("  100.00  101.325   25.00");
        writer.WriteLine("  101.00  101.400   25.10");
        EXPECT_TRUE(writer.Close());
        // Completion works on the path, so it has to follow Close. When it is skipped the
        // placeholder stays in the file and the check answers UnknownVersion.
        if (withLine && complete) {
            EXPECT_TRUE(verification::CompleteFile(path, line));
        }
        return path;
    }

    // Members are destroyed in reverse order, so the application goes before the scripted UI and
    // before the folder that holds its settings file.
    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    CVardexApp m_app{std::make_unique<SettingsStore>(m_folder.File("settings.ini"))};
};

TEST_F(ValidateFileTest, ChosenFileIsCheckedAndTheOutcomeShown) {
    const std::string valid = WritePassFile("pass1.las");
    const std::string changed = WritePassFile("pass2.las");
    // The row is added after completion, so the code in the file no longer matches its contents.
    apptest::WriteBytes(changed, apptest::ReadBytes(changed) + "  102.00  101.500   25.20\r\n");
    const std::string withoutLine = WritePassFile("plain.txt", false);
    const std::string unfinished = WritePassFile("unfinished.las", true, false);

    struct Case {
        std::string path;
        Validation result;
        const char* shown;
    };
    const Case cases[] = {
        {valid, Validation::Valid, "Valid File. \n Verification Code Validated."},
        {changed, Validation::Corrupted, "Corrupted File.\n   Verification Code doesn't match."},
        {withoutLine, Validation::LineNotFound, "Verification Code not found"},
        {unfinished, Validation::UnknownVersion,
         "Verification Code Version not recognized.\n Update Vardex Version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_ui.Clear();
        // The queued path is the scripted user's choice in the file dialog, so it has to be there
        // before RunValidateFile asks.
        m_ui.QueuePath(c.path);
        const std::string before = apptest::ReadBytes(c.path);
        const auto result = RunValidateFile(m_app);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.result);

        const auto asked = m_ui.RecordsOf(Kind::OpenFile);
        ASSERT_EQ(asked.size(), 1u);
        // The dialog opens in m_lastUserFolder, which SetUp points here. The case files all lie in
        // this folder, so the expectation holds on each turn.
        EXPECT_EQ(asked[0].text, m_folder.Path());
        const auto shown = m_ui.RecordsOf(Kind::Message);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.shown);
        EXPECT_EQ(shown[0].caption, "Message");
        // Checking never touches the file.
        EXPECT_EQ(apptest::ReadBytes(c.path), before);
    }
    EXPECT_TRUE(m_app.m_messages.m_types.empty());
}

TEST_F(ValidateFileTest, CancelDoesNothingAndAnUnreadableFileIsListed) {
    // An empty path stands for Cancel. The optional result then stays empty, unlike FileNotOpened
    // below, which is an outcome of its own.
    m_ui.QueuePath("");
    EXPECT_FALSE(RunValidateFile(m_app).has_value());
    EXPECT_TRUE(m_ui.RecordsOf(Kind::Message).empty());

    m_ui.QueuePath(m_folder.File("gone.las"));
    EXPECT_EQ(RunValidateFile(m_app), Validation::FileNotOpened);
    EXPECT_TRUE(m_ui.RecordsOf(Kind::Message).empty());
    ASSERT_EQ(m_app.m_messages.m_types.size(), 1u);
    EXPECT_EQ(m_app.m_messages.m_types[0], "ERROR403");
    EXPECT_EQ(m_app.m_messages.m_texts[0], "The requested file could not be opened: " +
                                               m_folder.File("gone.las") + " (No such file or directory)");
}

TEST_F(ValidateFileTest, ValidateFileReportsEachOutcome) {
    const std::string valid = WritePassFile("valid.txt");
    const std::string unfinished = WritePassFile("unfinished.txt", true, false);
    const std::string plain = m_folder.File("plain.txt");
    apptest::WriteBytes(plain, "data\r\n");
    std::string corrupted = m_folder.File("corrupted.txt");
    apptest::WriteBytes(corrupted, apptest::ReadBytes(valid) + "more\r\n");

    const std::pair<std::string, StringId> boxes[] = {{valid, kVerificationValid},
                                                      {unfinished, kVerificationVersionUnknown},
                                                      {plain, kVerificationNotFound},
                                                      {corrupted, kVerificationCorrupted}};
    for (const auto& [path, stringId] : boxes) {
        SCOPED_TRACE(path);
        m_ui.Clear();
        m_app.ValidateFile(path);
        // Records counts every kind of request, so a single one means that the box came without a
        // file dialog.
        ASSERT_EQ(m_ui.Records().size(), 1u);
        EXPECT_EQ(m_ui.Records()[0].caption, "Message");
        EXPECT_EQ(m_ui.Records()[0].text, LoadString(stringId));
    }
    EXPECT_TRUE(m_app.m_messages.m_types.empty());

    // Cleared so that the empty record list below speaks for the absent file alone.
    m_ui.Clear();
    EXPECT_EQ(m_app.ValidateFile(m_folder.File("absent.txt")), Validation::FileNotOpened);
    EXPECT_TRUE(m_ui.Records().empty());
    ASSERT_EQ(m_app.m_messages.m_types.size(), 1u);
    EXPECT_EQ(m_app.m_messages.m_types[0], "ERROR403");
    EXPECT_EQ(m_app.m_messages.m_texts[0], "The requested file could not be opened: " +
                                               m_folder.File("absent.txt") + " (No such file or directory)");
}

} // namespace
