/*
 * Drives the header information dialog against a fake host and checks that job header files
 * survive loading, editing and saving. The tests either call the dialog's handlers directly or
 * open its window with DoModal and act on it from a callback given to WhenShown beforehand. File
 * paths and answers to questions are queued in the scripted UI before the action that asks for
 * them, in the order they will be asked. Results are read from the shared header, the bytes of the
 * saved file, the host's data folder and the message codes its sink recorded.
 */
#include "transfer/HeaderInfoDlg.h"

#include "datafiles/JobHeader.h"
#include "datafiles/TimeLasHeader.h"
#include "platform/ScriptedUiServices.h"
#include "prompts/DatePickerDlg.h"
#include "res/StringIds.h"
#include "tests/datafiles/JobHeaderSample.h"
#include "tests/platform/TempDir.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/transfer/FakeDownloadTool.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using fakedl::FakeHost;
using jobheadertest::Fill;
using jobheadertest::kSavedFile;
using transfertest::WhenShown;

class HeaderInfoTest : public jobheadertest::HeaderFileTest {
protected:
    // The host must stay declared first: m_header refers to a member of it and m_dialog takes
    // both, and members are initialised in the order of their declaration.
    FakeHost m_host{1};
    JobHeader& m_header = m_host.jobHeader;
    CHeaderInfoDlg m_dialog{m_header, m_host};
};

// Two values are kept apart here: the host's gauge number, which the second file leaves at 4711,
// and the header's serial text, which follows each file loaded. PrepareOpening decides which of
// them the dialog shows.
TEST_F(HeaderInfoTest, GaugeSerialNumberComesFromTheFirstFileLoadedAndALoadedSerialStays) {
    std::string second = kSavedFile;
    second.replace(second.find("4711"), 4, "4712");
    double& number = m_host.gaugeSerialNumber;
    ASSERT_EQ(m_header.LoadFile(Saved("a.TXT", kSavedFile), "Meters", number), JobHeader::LoadResult::Loaded);
    EXPECT_EQ(number, 4711);
    ASSERT_EQ(m_header.LoadFile(Saved("b.TXT", second), "Meters", number), JobHeader::LoadResult::Loaded);
    EXPECT_EQ(number, 4711);
    EXPECT_EQ(m_header.m_gaugeSerial, "4712");

    // The serial the last file gave is what opening shows, not the number.
    m_host.units.depthLabel = "Feet";
    const CTime now(2024, 3, 5, 9, 0, 0);
    m_dialog.PrepareOpening(now);
    EXPECT_EQ(m_header.m_gaugeSerial, "4712");
    EXPECT_EQ(m_dialog.m_depthUnit, "Feet");
    EXPECT_EQ(m_dialog.m_startTime, now);
    EXPECT_EQ(m_dialog.m_endTime, now);
    // A serial no file gave shows the number; an empty one stays empty.
    m_header.m_gaugeSerial = "99";
    // With this flag off, the text counts as not coming from a file, so opening replaces "99" with
    // the number 4711.
    m_header.m_gaugeSerialLoaded = false;
    m_dialog.PrepareOpening(now);
    EXPECT_EQ(m_header.m_gaugeSerial, "4711");
    m_header.m_gaugeSerial.clear();
    m_dialog.PrepareOpening(now);
    EXPECT_EQ(m_header.m_gaugeSerial, "");
    std::string empty = kSavedFile;
    // Here the empty serial comes from a file's own line instead of being cleared by hand. The
    // number 4711 must not fill it in either.
    empty.replace(empty.find("4711"), 4, "");
    ASSERT_EQ(m_header.LoadFile(Saved("c.TXT", empty), "Meters", number), JobHeader::LoadResult::Loaded);
    m_dialog.PrepareOpening(now);
    EXPECT_EQ(m_header.m_gaugeSerial, "");
}

// The literals below are broken after \xD1 and \xB0 because a hex escape takes in every hex digit
// that follows: "\xD12" or "\xB0C" would be read as one escape.
TEST_F(HeaderInfoTest, AWindowsHeaderFileGoesRoundThroughTheDialogByteForByte) {
    transfertest::EnsureQtApplication();
    ScopedScriptedUi ui;
    // Header files of the Windows program are in Windows-1252 throughout: a
    // line among them whose bytes happen to read as UTF-8 is Windows-1252
    // too.
    const std::string file = "Client          : Se\xF1or Ruiz\r\n"
                             "Field           : North Flank\r\n"
                             "Well            : Pozo \xD1"
                             "2\r\n"
                             "Job Description : Gradient survey, 3 stops\r\n"
                             "Starting Date   : 05-Mar-24, 14:30\r\n"
                             "Ending Date     : 06-Mar-24, 02:15\r\n"
                             "Depth           : 1200 Meters\r\n"
                             "Gauge Serial No.: SN-4711\r\n"
                             "Test Operator   : J. Roca\r\n"
                             "Comments        : 25\xB0"
                             "C at the bottom\r\n"
                             "                : 30\u00B0"
                             "C at the top\r\n";
    m_host.gaugeSerialNumber = 0;

    std::string shownClient;
    std::string shownSerial;
    // Used for both openings. It copies the texts before the click, because accepting ends the
    // window it reads them from.
    const auto confirm = [&](QDialog& window) {
        shownClient = transfertest::Text(window, "client").toStdString();
        shownSerial = transfertest::Text(window, "gaugeSerial").toStdString();
        transfertest::Click(window, QDialogButtonBox::AcceptRole);
    };
    // The path has to be waiting before the window opens, because the click on "loadHeader" asks
    // for the file while DoModal is still running.
    ui.QueuePath(Saved("windows_HDR.TXT", file));
    WhenShown([&](QDialog& window) {
        window.findChild<QPushButton*>("loadHeader")->click();
        confirm(window);
    });
    EXPECT_EQ(m_dialog.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(shownClient, "Se\u00F1or Ruiz");
    EXPECT_EQ(m_header.m_client, "Se\u00F1or Ruiz");
    EXPECT_EQ(m_header.m_comments, "25\u00B0"
                                   "C at the bottom");
    // The last line of the file holds the bytes C2 B0. Read as Windows-1252 they are two
    // characters, U+00C2 and U+00B0, where a UTF-8 reading would give the degree sign alone.
    EXPECT_EQ(m_header.m_comments2, "30\u00C2\u00B0"
                                    "C at the top");
    EXPECT_EQ(m_header.m_gaugeSerial, "SN-4711");

    // Opened again, confirmed, and saved: the serial is the file's, and
    // every line has the bytes it came with.
    WhenShown(confirm);
    EXPECT_EQ(m_dialog.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(shownSerial, "SN-4711");
    const std::string saved = m_folder.File("saved_HDR.TXT");
    ui.QueuePath(saved);
    m_dialog.OnSaveHeader();
    // Comparing whole files also covers the padding before the colons, the CRLF line ends and the
    // unlabelled second comment line.
    EXPECT_EQ(ReadBytes(saved), file);

    // The LAS heading carries the characters, not replacement marks.
    TimeFileHeading heading;
    heading.client = m_header.m_client;
    heading.well = m_header.m_well;
    const std::string las = FormatTimeLasHeader(heading);
    EXPECT_NE(las.find("COMP.Se\u00F1or Ruiz"), std::string::npos);
    EXPECT_NE(las.find("Pozo \u00D1"
                       "2"),
              std::string::npos);
    EXPECT_EQ(las.find("\uFFFD"), std::string::npos);

    // A character the code page lacks is refused with the character and
    // its line, and the file stays as it was: never changed to fit, never
    // one line of UTF-8 among Windows-1252.
    m_host.sink.posted.clear();
    m_header.m_client = "Se\u00F1or \u2192 Ruiz";
    // The path is that of the file just saved, so the save asks about replacing it. The answer is
    // yes, and the file must still keep its bytes, because the text cannot be written in its code
    // page.
    ui.QueuePath(saved);
    ui.QueueAnswer(UiServices::Yes); // to replacing the file saved before
    m_dialog.OnSaveHeader();
    EXPECT_EQ(ReadBytes(saved), file);
    ASSERT_EQ(m_host.sink.Codes(), std::vector<int>{609});
    EXPECT_EQ(m_host.sink.posted[0].kind, MessageKind::ERROR);
    EXPECT_EQ(m_host.sink.posted[0].stringId, unsigned(kHeaderNotInCodePage));
    // The message quotes the character, names the line by its label and ends with the path, so the
    // user can find what to change.
    EXPECT_EQ(m_host.sink.posted[0].text, "\"\u2192\" (Client): " + saved);
}

// Text typed over a line of a Windows-1252 header file ("Temp \u00C2\u00B0C",
// whose Windows-1252 bytes read as UTF-8 "Temp \u00B0C") is saved in the
// file's code page and comes back as it was typed; in a UTF-8 file, a character
// Windows-1252 lacks is saved as UTF-8 and comes back too.
TEST_F(HeaderInfoTest, TypedTextComesBackAsTypedAfterSaveAndLoad) {
    transfertest::EnsureQtApplication();
    ScopedScriptedUi ui;
    struct Case {
        const char* name;
        std::string file;
        const char* typed;
        const char* expectedLine; // the comments line as saved
    };
    std::string windows = kSavedFile;
    // The byte F1 followed by "o" is not valid UTF-8, which marks the whole file as Windows-1252.
    // Without such a byte, the saved C2 B0 of the first case could be read back as UTF-8 and lose
    // a character.
    windows.replace(windows.find("Orvan Oil"), 9, "Se\xF1or Ruiz");
    windows.replace(windows.find("first run"), 9,
                    "25\xB0"
                    "C at the bottom");
    const Case cases[] = {
        {"a Windows-1252 file", windows, "Temp \u00C2\u00B0C",
         "Comments        : Temp \xC2\xB0"
         "C\r\n"},
        {"a UTF-8 file", kSavedFile, "25 \u2192 30\u00B0C",
         "Comments        : 25 \u2192 30\u00B0"
         "C\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the same file name afresh, so the second does not see what the first
        // one saved.
        const std::string path = Saved("typed_HDR.TXT", c.file);
        // The first path answers the load, the second the save over the same file, which then asks
        // whether to replace it.
        ui.QueuePath(path);
        ui.QueuePath(path);
        ui.QueueAnswer(UiServices::Yes); // to replacing the file loaded
        WhenShown([&](QDialog& window) {
            // Loading comes first because it fills the fields and would overwrite typed text.
            // Saving comes before OK, so the file must get what stands in the window, not what an
            // earlier confirmation left in the header.
            window.findChild<QPushButton*>("loadHeader")->click();
            transfertest::Type(window, "comments", c.typed);
            window.findChild<QPushButton*>("saveHeader")->click();
            transfertest::Click(window, QDialogButtonBox::AcceptRole);
        });
        EXPECT_EQ(m_dialog.DoModal(), DialogObject::IdOk);
        EXPECT_NE(ReadBytes(path).find(c.expectedLine), std::string::npos) << ReadBytes(path);

        // A fresh header has nothing left from the dialog, so every value compared below must come
        // from the file.
        JobHeader reloaded;
        double gauge = 0;
        ASSERT_EQ(reloaded.LoadFile(path, "Meters", gauge), JobHeader::LoadResult::Loaded);
        EXPECT_EQ(reloaded.m_comments, c.typed);
        EXPECT_EQ(reloaded.m_client, m_header.m_client);
        EXPECT_EQ(reloaded.FileValues("Meters"), m_header.FileValues("Meters"));
    }
}

// Follows the data folder through saves and loads. A successful save moves it to the folder of the
// file; a cancelled or failed save leaves it alone.
TEST_F(HeaderInfoTest, SaveAndLoadAskForTheFileBesideTheDataFile) {
    ScopedScriptedUi ui;
    m_host.dataFolder = m_folder.Path();
    // The stem of the time log gives the suggested name: "run3" becomes "run3_HDR" in the data
    // folder.
    m_host.SetUpLogs().Time().stem = "run3";
    Fill(m_header);

    const std::string sub = m_folder.File("sub");
    std::filesystem::create_directory(sub);
    // The path is given without an extension, and the file is expected as run3_HDR.TXT.
    ui.QueuePath(sub + "/run3_HDR");
    m_dialog.OnSaveHeader();
    const auto saves = ui.RecordsOf(ScriptedUiServices::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].text, m_folder.File("run3_HDR"));
    EXPECT_EQ(ReadBytes(sub + "/run3_HDR.TXT"), kSavedFile);
    EXPECT_EQ(m_host.dataFolder, sub);
    ASSERT_EQ(m_host.sink.posted.size(), 1u);
    EXPECT_EQ(m_host.sink.posted[0].code, 608);
    EXPECT_EQ(m_host.sink.posted[0].kind, MessageKind::MESSAGE);
    EXPECT_TRUE(m_host.sink.posted[0].showBox);

    // Cancel, and a file that cannot be written.
    ui.QueuePath("");
    m_dialog.OnSaveHeader();
    ui.QueuePath(m_folder.File("missing/run3_HDR.TXT"));
    m_dialog.OnSaveHeader();
    // Only the failed write has added a code. The cancelled save before it, an empty path, posts
    // nothing.
    ASSERT_EQ(m_host.sink.Codes(), (std::vector<int>{608, 609}));
    EXPECT_EQ(m_host.sink.posted[1].kind, MessageKind::ERROR);
    EXPECT_EQ(m_host.sink.posted[1].stringId, unsigned(kCouldNotOpenFile));
    EXPECT_EQ(m_host.dataFolder, sub);

    // Loading: the file saved above (typed without its extension), then one
    // that is no header file, then one that is not there.
    m_header.m_client.clear();
    ui.QueuePath(sub + "/run3_HDR");
    m_dialog.OnLoadHeader();
    EXPECT_EQ(m_header.m_client, "Orvan Oil");
    ui.QueuePath(Saved("other.txt", "Client: nobody\n"));
    m_dialog.OnLoadHeader();
    EXPECT_EQ(m_header.m_client, "Orvan Oil");
    // The folder follows the chosen file even though its content was refused with 610, while the
    // header keeps the values it had.
    EXPECT_EQ(m_host.dataFolder, m_folder.Path());
    ui.QueuePath(m_folder.File("gone.TXT"));
    m_dialog.OnLoadHeader();
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{608, 609, 610, 609}));
    EXPECT_EQ(m_host.sink.posted.back().text,
              ": " + m_folder.File("gone.TXT") + " (No such file or directory)");
    // The first load was offered the name in "sub", the folder the successful save had moved to.
    EXPECT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::OpenFile)[0].text, sub + "/run3_HDR");
}

TEST_F(HeaderInfoTest, DatePickersSetTheDateAndItsText) {
    const CTime opened(2024, 1, 10, 8, 0, 0);
    m_dialog.m_startTime = opened;
    m_dialog.m_endTime = opened;
    // This text is no date, so any rewriting by the cancelled picker would show.
    m_header.m_endDateText = "as typed";
    bool confirm = true;
    CTime shown;
    // Stands in for the modal loop: no window opens, and the picker is confirmed or cancelled from
    // here. The cast to a reference throws if the dialog passes anything but a date picker.
    m_dialog.m_runModal = [&](DialogObject& dialog) {
        auto& picker = dynamic_cast<CDatePickerDlg&>(dialog);
        EXPECT_EQ(picker.m_offerFileDates, 0);
        shown = picker.Open().shown;
        if (!confirm) {
            picker.Cancel();
            return int(DialogObject::IdCancel);
        }
        // The day comes from the three numbers and only the time of day from the CTime, so 1
        // January 2000 is dropped and 5 March 2024, 14:30:45 results. The text shows no seconds,
        // but m_startTime keeps them.
        picker.Confirm(2024, 3, 5, CTime(2000, 1, 1, 14, 30, 45));
        return int(DialogObject::IdOk);
    };
    m_dialog.OnPickStartDate();
    EXPECT_EQ(shown, opened);
    EXPECT_EQ(m_header.m_startDateText, "05-Mar-24, 14:30");
    EXPECT_EQ(m_dialog.m_startTime, CTime(2024, 3, 5, 14, 30, 45));

    confirm = false;
    m_dialog.OnPickEndDate();
    EXPECT_EQ(m_header.m_endDateText, "as typed");
    EXPECT_EQ(m_dialog.m_endTime, opened);
}

TEST_F(HeaderInfoTest, WindowShowsTheHeaderAndOkKeepsWhatWasTyped) {
    transfertest::EnsureQtApplication();
    Fill(m_header);
    m_header.m_gaugeSerial = "4711";
    // The serial "4711" was set by hand, not loaded from a file, so the window must show the
    // host's number 99 in its place.
    m_host.gaugeSerialNumber = 99;
    m_header.m_showHeader = 1;

    std::string shownClient;
    bool depthHidden = false;
    WhenShown([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle().toStdString(), "Header Information");
        shownClient = transfertest::Text(window, "client").toStdString();
        // isVisibleTo asks whether the field would show if the window did, so the result depends
        // on the field being hidden and not on the state of the window.
        depthHidden = !window.findChild<QLineEdit*>("depth")->isVisibleTo(&window) &&
                      !window.findChild<QLineEdit*>("gaugeSerial")->isVisibleTo(&window);
        EXPECT_TRUE(window.findChild<QCheckBox*>("showHeader")->isChecked());
        EXPECT_EQ(transfertest::Text(window, "gaugeSerial").toStdString(), "99");
        transfertest::Type(window, "well", "Pozo 7");
        window.findChild<QCheckBox*>("showHeader")->setChecked(false);
        transfertest::Click(window, QDialogButtonBox::AcceptRole);
    });
    EXPECT_EQ(m_dialog.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(shownClient, "Orvan Oil");
    EXPECT_TRUE(depthHidden);
    EXPECT_EQ(m_header.m_well, "Pozo 7");
    EXPECT_EQ(m_header.m_showHeader, 0);

    // The second opening types over the well and cancels. Edits reach the header only through OK,
    // so "Pozo 7" from the first opening stays.
    WhenShown([](QDialog& window) {
        transfertest::Type(window, "well", "not kept");
        transfertest::Click(window, QDialogButtonBox::RejectRole);
    });
    EXPECT_EQ(m_dialog.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(m_header.m_well, "Pozo 7");
}

} // namespace
