/*
 * Drives the dialog and program-starting services behind Ui(), first with scripted answers and
 * then through Qt. A ScopedScriptedUi stands in for Ui() while it lives: a test queues answers and
 * paths, makes its calls through Ui(), then reads the records to see what was asked and which
 * replies were defaults. Replies must be queued before the call that uses them. The Qt test starts
 * a real process and looks for its effect in a temporary folder, so it needs /bin/cp.
 */
#include "platform/QtUiServices.h"
#include "platform/ScriptedUiServices.h"

#include "TempDir.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Kind = ScriptedUiServices::Kind;

TEST(ScriptedUiServices, AnswersFromTheScriptAndRecordsEverything) {
    // Kept from before the scope opens, so the last check can tell that this very object is back
    // and not just some other one.
    UiServices* before = &Ui();
    {
        ScopedScriptedUi ui;
        EXPECT_EQ(&Ui(), &ui);
        // The message box shown first takes no answer, so Yes is still there for AskYesNo and Ok
        // for AskOkCancel.
        ui.QueueAnswer(UiServices::Yes);
        ui.QueueAnswer(UiServices::Ok);
        ui.QueuePath("/data/job.BIN");

        Ui().ShowMessage("Download", "Done.", UiServices::Icon::Information);
        EXPECT_EQ(Ui().AskYesNo("Download", "Erase the memory?"), UiServices::Yes);
        EXPECT_EQ(Ui().AskOkCancel("Convert", "Overwrite?"), UiServices::Ok);
        EXPECT_EQ(Ui().GetOpenFileName("Open", "/data", "BIN files (*.BIN)"), "/data/job.BIN");
        // Script used up: the declining answers, marked as such.
        EXPECT_EQ(Ui().AskYesNo("Exit", "Quit?"), UiServices::No);
        EXPECT_EQ(Ui().AskOkCancel("Exit", "Quit?"), UiServices::Cancel);
        EXPECT_EQ(Ui().GetSaveFileName("Save", "/data/out.las", "", "las"), "");
        EXPECT_EQ(Ui().GetExistingFolder("Folder", "/data"), "");
        // Only StartProgram is told to fail; OpenFileForUser still reports success.
        ui.SetStartProgramResult(false);
        EXPECT_TRUE(Ui().OpenFileForUser("/data/report.pdf"));
        EXPECT_FALSE(Ui().StartProgram("/opt/vellumcraft/vc", {"a b.dxf", "--x"}));

        const auto& r = ui.Records();
        // One record per call, in call order. The size is asserted because the checks below index
        // as far as r[9].
        ASSERT_EQ(r.size(), 10u);
        EXPECT_EQ(r[0].kind, Kind::Message);
        EXPECT_EQ(r[0].caption, "Download");
        EXPECT_EQ(r[0].text, "Done.");
        EXPECT_EQ(r[1].text, "Erase the memory?");
        EXPECT_FALSE(r[1].defaulted);
        EXPECT_EQ(r[3].kind, Kind::OpenFile);
        EXPECT_EQ(r[3].path, "/data/job.BIN");
        // Records 4 to 7 are the four questions asked after the script ran out.
        for (int i = 4; i < 8; ++i)
            EXPECT_TRUE(r[i].defaulted) << i;
        EXPECT_EQ(r[8].path, "/data/report.pdf");
        EXPECT_EQ(r[9].caption, "/opt/vellumcraft/vc");
        EXPECT_EQ(r[9].args, (std::vector<std::string>{"a b.dxf", "--x"}));
        EXPECT_EQ(ui.RecordsOf(Kind::YesNo).size(), 2u);
        EXPECT_EQ(ui.UnusedAnswers(), 0u);
    }
    EXPECT_EQ(&Ui(), before) << "the previous services come back";
}

// The scripted save dialog does what the real one does: the default
// extension on a name typed without one, then the question about that
// final name when a file stands there; No goes back to the dialog.
TEST(ScriptedUiServices, TheSaveDialogAsksAboutTheNameItWillWrite) {
    TempDir dir;
    // The unnamed stream closes at the end of this statement, so job.bin is on disk before any
    // dialog looks for it.
    std::ofstream(dir.File("job.bin")) << "earlier";
    ScopedScriptedUi ui;
    // No new.bin exists, so no question comes up and no answer is queued for one.
    ui.QueuePath(dir.File("new"));
    EXPECT_EQ(Ui().GetSaveFileName("Save As", dir.Path(), "Binary files (*.bin)", "bin"),
              dir.File("new.bin"));
    EXPECT_TRUE(ui.RecordsOf(Kind::YesNo).empty());

    // One call uses all four entries: job becomes job.bin, which exists; No reopens the dialog;
    // job is given again and Yes accepts it.
    ui.QueuePath(dir.File("job"));
    ui.QueueAnswer(UiServices::No);
    ui.QueuePath(dir.File("job"));
    ui.QueueAnswer(UiServices::Yes);
    EXPECT_EQ(Ui().GetSaveFileName("Save As", dir.File("job"), "Binary files (*.bin)", "bin"),
              dir.File("job.bin"));
    const auto questions = ui.RecordsOf(Kind::YesNo);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].caption, "Confirm Save As");
    EXPECT_EQ(questions[0].text, dir.File("job.bin") + " already exists.\nDo you want to replace it?");
    // No reopened the dialog at the final name.
    const auto saves = ui.RecordsOf(Kind::SaveFile);
    // One for "new" and two for the call that was answered No and then Yes.
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[2].text, dir.File("job.bin"));

    // No, then Cancel: nothing chosen.
    ui.QueuePath(dir.File("job.bin"));
    // With a single path queued, the dialog that No reopens finds none left and gives the
    // declining empty name.
    ui.QueueAnswer(UiServices::No);
    EXPECT_EQ(Ui().GetSaveFileName("Save As", dir.Path(), "Binary files (*.bin)", "bin"), "");
    EXPECT_EQ(ui.UnusedAnswers(), 0u);
}

TEST(QtUiServices, StartsProgramsWithLiteralArguments) {
    QtUiServices qt;
    TempDir dir;
    const std::string src = dir.File("src.txt");
    std::ofstream(src) << "x";
    // A shell would split this name at the blank and the semicolon; an
    // argument list hands it over whole.
    const std::string target = dir.File("a b;c");
    ASSERT_TRUE(qt.StartProgram("/bin/cp", {src, target}));
    // The copy runs in a process of its own, so the file may appear after StartProgram returns.
    // The wait ends as soon as it does, or after 500 rounds of 10 ms, about five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(target); ++i)
        WaitMs(10);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(dir.File("a")));

    EXPECT_FALSE(qt.StartProgram(dir.File("no-such-program"), {}));
    EXPECT_FALSE(qt.OpenFileForUser(dir.File("missing.txt"))) << "only an existing file is opened";
}

} // namespace
