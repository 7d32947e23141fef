/*
 * Tests the job header dialog at three levels: its text file format, its save, load and date
 * commands with scripted answers, and the Qt window itself. Apart from a few free-standing
 * dialogs, the tests use the one owned by a fake host, and check both the dialog's fields and the
 * host's data folder, gauge number and posted messages. Files are written and compared as raw
 * bytes in a temporary folder, because padding and line ends are part of the format. Queued paths
 * and callbacks have to be set before the command that consumes them.
 */
#include "datafiles/HeaderInfoDlg.h"

#include "platform/ScriptedUiServices.h"
#include "prompts/DatePickerDlg.h"
#include "res/StringIds.h"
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
using transfertest::WhenShown;

// Eleven lines, each a label padded to 16 columns, then a colon, a blank and the value. An empty
// value still keeps the blank after its colon, and the second comment line has a label of blanks
// only. The tests cut and replace parts of this text by searching for it, so a changed value here
// has to be changed there too.
const char* const kSavedFile = "Client          : Orvan Oil\r\n"
                               "Field           : North Flank\r\n"
                               "Well            : \r\n"
                               "Job Description : Gradient survey, 3 stops\r\n"
                               "Starting Date   : 05-Mar-24, 14:30\r\n"
                               "Ending Date     : 06-Mar-24, 02:15\r\n"
                               "Depth           : 1200 Meters\r\n"
                               "Gauge Serial No.: 4711\r\n"
                               "Test Operator   : J. Roca\r\n"
                               "Comments        : first run\r\n"
                               "                : second line\r\n";

// Sets the fields that give kSavedFile when saved with the unit "Meters". The depth is the bare
// number, since SaveFile adds the unit: "1200" becomes "1200 Meters".
void Fill(CHeaderInfoDlg& header) {
    header.m_client = "Orvan Oil";
    header.m_field = "North Flank";
    header.m_well = "";
    header.m_jobDescription = "Gradient survey, 3 stops";
    header.m_startDateText = "05-Mar-24, 14:30";
    header.m_endDateText = "06-Mar-24, 02:15";
    header.m_depth = "1200";
    header.m_gaugeSerial = "4711";
    header.m_testOperator = "J. Roca";
    header.m_comments = "first run";
    header.m_comments2 = "second line";
}

// Gives each test its own folder, host and dialog, so no header value or posted message carries
// over from one test to the next.
class HeaderInfoTest : public ::testing::Test {
protected:
    std::string Saved(const std::string& name, const std::string& bytes) {
        const std::string path = m_folder.File(name);
        WriteBytes(path, bytes);
        return path;
    }

    TempDir m_folder;
    FakeHost m_host{1};
    // Refers into m_host, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    CHeaderInfoDlg& m_header = m_host.headerDlg;
};

TEST_F(HeaderInfoTest, SavedFileIsByteExactAndLoadsBackToTheSameBytes) {
    Fill(m_header);
    const std::string path = m_folder.File("run3_HDR.TXT");
    ASSERT_TRUE(m_header.SaveFile(path, "Meters"));
    EXPECT_EQ(ReadBytes(path), kSavedFile);

    // Starts from an empty dialog, so whatever it holds afterwards came from the file.
    CHeaderInfoDlg loaded;
    double gauge = 0;
    ASSERT_EQ(loaded.LoadFile(path, "Meters", gauge), CHeaderInfoDlg::LoadResult::Loaded);
    EXPECT_EQ(loaded.FileValues("Meters"), m_header.FileValues("Meters"));
    // The unit is written once, however often the header goes round.
    EXPECT_EQ(loaded.m_depth, "1200");
    const std::string again = m_folder.File("again.TXT");
    ASSERT_TRUE(loaded.SaveFile(again, "Meters"));
    EXPECT_EQ(ReadBytes(again), kSavedFile);

    // A depth saved in the other unit keeps it and gets no second one.
    std::string feet = kSavedFile;
    // 11 is the length of "1200 Meters"; the rest of the file stays as it was.
    feet.replace(feet.find("1200 Meters"), 11, "3937 Feet");
    // The unit passed in is still "Meters", so the "Feet" in the file does not match it and stays
    // part of the depth text.
    ASSERT_EQ(loaded.LoadFile(Saved("feet.TXT", feet), "Meters", gauge), CHeaderInfoDlg::LoadResult::Loaded);
    EXPECT_EQ(loaded.m_depth, "3937 Feet");
    ASSERT_TRUE(loaded.SaveFile(again, "Meters"));
    EXPECT_EQ(ReadBytes(again), feet);

    // A line break inside a value would split its line: written as a blank.
    loaded.m_comments = "two\r\nlines";
    // CR and LF each become one blank, hence two blanks between the words. The load that follows
    // shows that the file still has its eleven lines in place.
    ASSERT_TRUE(loaded.SaveFile(again, "Meters"));
    EXPECT_NE(ReadBytes(again).find("Comments        : two  lines\r\n"), std::string::npos);
    ASSERT_EQ(loaded.LoadFile(again, "Meters", gauge), CHeaderInfoDlg::LoadResult::Loaded);
}

TEST_F(HeaderInfoTest, OnlyAWholeHeaderFileIsTaken) {
    std::string lfOnly = kSavedFile;
    std::erase(lfOnly, '\r');
    std::string noLastLineEnd = kSavedFile;
    // Drops the final CR and LF, so the last value ends at the end of the file.
    noLastLineEnd.resize(noLastLineEnd.size() - 2);
    std::string tenLines = kSavedFile;
    // The label of blanks occurs only on the eleventh line, so cutting there leaves ten whole
    // lines.
    tenLines.resize(tenLines.rfind("                : "));
    std::string wrongLabel = kSavedFile;
    // Only the case of one letter changes; the length and the column of the colon stay the same.
    wrongLabel.replace(wrongLabel.find("Ending Date"), 11, "Ending date");
    std::string longValue = kSavedFile;
    // The x's go in front of the nine characters already there, so the value is nine over the
    // limit whatever the limit is.
    longValue.insert(longValue.find("first run"), std::string(jobheader::kMaxFieldLength, 'x'));

    struct Case {
        const char* name;
        std::string text;
        bool taken;
    };
    // Line ends and text after the eleventh line are treated leniently; the number of lines, the
    // spelling of the labels and the length of a value are not.
    const Case cases[] = {
        {"LF line ends", lfOnly, true},
        {"last line without its line end keeps its whole value", noLastLineEnd, true},
        {"more lines after the eleventh", std::string(kSavedFile) + "Extra: 1\r\n", true},
        {"ten lines", tenLines, false},
        {"a label in other case", wrongLabel, false},
        {"a value longer than a field", longValue, false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHeaderInfoDlg header;
        // A marker that a refused file must leave alone: loading takes either the whole header or
        // nothing, and the gauge number follows the same rule.
        header.m_client = "kept";
        double gauge = 0;
        const auto result = header.LoadFile(Saved("h.TXT", c.text), "Meters", gauge);
        EXPECT_EQ(result,
                  c.taken ? CHeaderInfoDlg::LoadResult::Loaded : CHeaderInfoDlg::LoadResult::NotAHeaderFile);
        if (c.taken) {
            EXPECT_EQ(header.m_client, "Orvan Oil");
            EXPECT_EQ(header.m_comments2, "second line");
            EXPECT_EQ(gauge, 4711);
        } else {
            EXPECT_EQ(header.m_client, "kept");
            EXPECT_EQ(gauge, 0);
        }
    }
    // A file that cannot be opened has its own result, apart from one that opens but has the wrong
    // content.
    CHeaderInfoDlg header;
    double gauge = 0;
    EXPECT_EQ(header.LoadFile(m_folder.File("none.TXT"), "Meters", gauge),
              CHeaderInfoDlg::LoadResult::NotOpened);
}

TEST_F(HeaderInfoTest, GaugeSerialNumberComesFromTheFirstFileLoaded) {
    std::string second = kSavedFile;
    second.replace(second.find("4711"), 4, "4712");
    // A reference to the host's own number, so what LoadFile stores here is what PrepareOpening
    // finds later.
    double& number = m_host.gaugeSerialNumber;
    ASSERT_EQ(m_header.LoadFile(Saved("a.TXT", kSavedFile), "Meters", number),
              CHeaderInfoDlg::LoadResult::Loaded);
    EXPECT_EQ(number, 4711);
    ASSERT_EQ(m_header.LoadFile(Saved("b.TXT", second), "Meters", number),
              CHeaderInfoDlg::LoadResult::Loaded);
    // The number was already set, so the second file changes only the text field: number 4711,
    // text "4712".
    EXPECT_EQ(number, 4711);
    EXPECT_EQ(m_header.m_gaugeSerial, "4712");

    m_host.depthUnitLabel = "Feet";
    const CTime now(2024, 3, 5, 9, 0, 0);
    // Opening puts the host's number back over the text, so "4712" turns into "4711". It also
    // takes the host's unit label and sets both times to the given moment.
    m_header.PrepareOpening(now);
    EXPECT_EQ(m_header.m_gaugeSerial, "4711");
    EXPECT_EQ(m_header.m_depthUnit, "Feet");
    EXPECT_EQ(m_header.m_startTime, now);
    EXPECT_EQ(m_header.m_endTime, now);
    // An empty serial stays empty.
    m_header.m_gaugeSerial.clear();
    m_header.PrepareOpening(now);
    EXPECT_EQ(m_header.m_gaugeSerial, "");
}

TEST_F(HeaderInfoTest, SaveAndLoadAskForTheFileBesideTheDataFile) {
    ScopedScriptedUi ui;
    m_host.dataFolder = m_folder.Path();
    m_host.dataFileStem = "run3";
    Fill(m_header);

    const std::string sub = m_folder.File("sub");
    std::filesystem::create_directory(sub);
    // The answer lies in another folder than the one offered and has no extension, so that both
    // the added ".TXT" and the change of data folder show.
    ui.QueuePath(sub + "/run3_HDR");
    m_header.OnSaveHeader();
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
    m_header.OnSaveHeader();
    ui.QueuePath(m_folder.File("missing/run3_HDR.TXT"));
    m_header.OnSaveHeader();
    // Only the failed write added a message; the cancelled prompt posted nothing. Neither of them
    // moved the data folder.
    ASSERT_EQ(m_host.sink.Codes(), (std::vector<int>{608, 609}));
    EXPECT_EQ(m_host.sink.posted[1].kind, MessageKind::ERROR);
    EXPECT_EQ(m_host.sink.posted[1].stringId, unsigned(kCouldNotOpenFile));
    EXPECT_EQ(m_host.dataFolder, sub);

    // Loading: the file saved above (typed without its extension), then one
    // that is no header file, then one that is not there.
    m_header.m_client.clear();
    ui.QueuePath(sub + "/run3_HDR");
    m_header.OnLoadHeader();
    EXPECT_EQ(m_header.m_client, "Orvan Oil");
    ui.QueuePath(Saved("other.txt", "Client: nobody\n"));
    m_header.OnLoadHeader();
    EXPECT_EQ(m_header.m_client, "Orvan Oil");
    // The folder follows the chosen file even though that file was refused as a header.
    EXPECT_EQ(m_host.dataFolder, m_folder.Path());
    ui.QueuePath(m_folder.File("gone.TXT"));
    m_header.OnLoadHeader();
    // The good load posts nothing, the file that is no header gives 610, and the one that is not
    // there gives 609, the same code as the failed write.
    EXPECT_EQ(m_host.sink.Codes(), (std::vector<int>{608, 609, 610, 609}));
    // The first load prompt offered the subfolder because the earlier save had moved the data
    // folder there.
    EXPECT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::OpenFile)[0].text, sub + "/run3_HDR");
}

TEST_F(HeaderInfoTest, DatePickersSetTheDateAndItsText) {
    const CTime opened(2024, 1, 10, 8, 0, 0);
    m_header.m_startTime = opened;
    m_header.m_endTime = opened;
    m_header.m_endDateText = "as typed";
    bool confirm = true;
    CTime shown;
    // Stands in for the modal run of the picker. It captures `confirm` by reference, so the same
    // callback confirms the first time and cancels the second.
    m_header.m_runModal = [&](DialogObject& dialog) {
        auto& picker = dynamic_cast<CDatePickerDlg&>(dialog);
        EXPECT_EQ(picker.m_offerFileDates, 0);
        shown = picker.Open().shown;
        if (!confirm) {
            picker.Cancel();
            return int(DialogObject::IdCancel);
        }
        // The day comes from the three numbers and only the time of day from the CTime, whose 1
        // January 2000 is dropped. The stored time keeps the 45 seconds; the text stops at the
        // minutes.
        picker.Confirm(2024, 3, 5, CTime(2000, 1, 1, 14, 30, 45));
        return int(DialogObject::IdOk);
    };
    m_header.OnPickStartDate();
    EXPECT_EQ(shown, opened);
    EXPECT_EQ(m_header.m_startDateText, "05-Mar-24, 14:30");
    EXPECT_EQ(m_header.m_startTime, CTime(2024, 3, 5, 14, 30, 45));

    confirm = false;
    m_header.OnPickEndDate();
    // Cancelling leaves the typed text alone, even though it is no date.
    EXPECT_EQ(m_header.m_endDateText, "as typed");
    EXPECT_EQ(m_header.m_endTime, opened);
}

TEST_F(HeaderInfoTest, WindowShowsTheHeaderAndOkKeepsWhatWasTyped) {
    // Qt needs an application object before any widget is made.
    transfertest::EnsureQtApplication();
    Fill(m_header);
    m_header.m_gaugeSerial = "4711";
    // Differs from the "4711" in the field, so the "99" seen in the window shows that DoModal
    // refreshes the serial from the host's number.
    m_host.gaugeSerialNumber = 99;
    m_header.m_showHeader = 1;

    std::string shownClient;
    bool depthHidden = false;
    // Has to be registered before DoModal, which returns only after the callback has clicked a
    // button.
    WhenShown([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle().toStdString(), "Header Information");
        shownClient = transfertest::Text(window, "client").toStdString();
        // isVisibleTo asks whether the field itself is hidden within the window, whatever the
        // state of the window on screen.
        depthHidden = !window.findChild<QLineEdit*>("depth")->isVisibleTo(&window) &&
                      !window.findChild<QLineEdit*>("gaugeSerial")->isVisibleTo(&window);
        EXPECT_TRUE(window.findChild<QCheckBox*>("showHeader")->isChecked());
        EXPECT_EQ(transfertest::Text(window, "gaugeSerial").toStdString(), "99");
        transfertest::Type(window, "well", "Pozo 7");
        window.findChild<QCheckBox*>("showHeader")->setChecked(false);
        transfertest::Click(window, QDialogButtonBox::AcceptRole);
    });
    EXPECT_EQ(m_header.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(shownClient, "Orvan Oil");
    EXPECT_TRUE(depthHidden);
    EXPECT_EQ(m_header.m_well, "Pozo 7");
    EXPECT_EQ(m_header.m_showHeader, 0);

    // The second round types into the same field but rejects, so the value accepted in the first
    // round has to survive.
    WhenShown([](QDialog& window) {
        transfertest::Type(window, "well", "not kept");
        transfertest::Click(window, QDialogButtonBox::RejectRole);
    });
    EXPECT_EQ(m_header.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(m_header.m_well, "Pozo 7");
}

} // namespace
