/*
 * Exercises the application object from start to exit, with real Qt windows and, where a test
 * needs them, scripted message boxes. Tests that need the main window go through InitInstance, the
 * others use an application that was only constructed. A modal window blocks the call that opens
 * it, so the code that inspects and closes it is queued on a timer beforehand and runs inside the
 * window's event loop. Settings, program files and the imitated USB tree lie in a temporary folder
 * that tests fill in advance or read back.
 */
#include "AppTestSupport.h"

#include "app/MainFrame.h"
#include "app/MessagesWindowDlg.h"
#include "app/VardexApp.h"
#include "platform/Grid.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"
#include "tests/support/QuietLogSetUp.h"
#include "toolmodel/ToolTables.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::EnsureQtApplication();
        programfolder::SetPathForTesting(ProgramFolder());
    }
    void TearDown() override {
        // This also reaches applications that were never started or that the test has already
        // ended, so ExitInstance has to bear both. It comes before the objects are destroyed
        // because the destructor alone leaves the main window standing.
        for (auto& app : m_apps)
            app->ExitInstance();
        m_apps.clear();
        programfolder::SetPathForTesting("");
    }

    std::string ProgramFolder() const { return m_folder.File("program"); }

    // The vector may move its pointers when it grows, but the applications stay where they are, so
    // references returned earlier remain valid. All of them share one settings file.
    CVardexApp& NewApp() {
        m_apps.push_back(
            std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini"))));
        return *m_apps.back();
    }

    CVardexApp& StartedApp() {
        CVardexApp& app = NewApp();
        // This is an EXPECT because a failing ASSERT returns without a value, which does not
        // compile in a function that returns a reference.
        EXPECT_TRUE(app.InitInstance());
        return app;
    }

    apptest::TempFolder m_folder;
    std::vector<std::unique_ptr<CVardexApp>> m_apps;
};

TEST_F(ShellTest, StartUpSetsVersionTextsTitleAndPanes) {
    CVardexApp& app = StartedApp();
    EXPECT_EQ(app.context.m_versionText, "VARDEX QDX V3.0.3");
    EXPECT_EQ(app.titles.m_revisionText, "Rev 2026.V.4.1");
    EXPECT_EQ(app.titles.m_versionBytes[0], 3);
    EXPECT_EQ(app.titles.m_versionBytes[1], 0);
    EXPECT_EQ(app.titles.m_versionBytes[2], 2);
    EXPECT_FLOAT_EQ(app.titles.m_libraryVersion, 1.34f);
    EXPECT_EQ(app.titles.m_baseTitle, "VARDEX QDX V3.0.3 - Orvan Technologies");
    EXPECT_EQ(app.titles.m_windowTitle, app.titles.m_baseTitle);
    ASSERT_NE(app.MainFrame(), nullptr);
    EXPECT_EQ(app.MainFrame()->windowTitle().toStdString(), "VARDEX QDX V3.0.3 - Orvan Technologies");
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_NE(app.MainFrame()->TimeView(), nullptr);
    EXPECT_NE(app.MainFrame()->DepthView(), nullptr);
    EXPECT_NE(app.MainFrame()->TextPane(), nullptr);
    EXPECT_FALSE(app.logs.SurveyHoldsTimeView());
    EXPECT_GT(app.logs.LogStartTime(), 0);
    // The default units mask counts time in seconds.
    EXPECT_FLOAT_EQ(app.units.timeFactor, 1.0f);

    // The title helpers reach the window once the frame installed them.
    QuietLogSetUp(app.logs).Time().title = "JOB1.las";
    app.UpdateMainTitle();
    EXPECT_NE(app.MainFrame()->windowTitle().toStdString().find("JOB1.las"), std::string::npos);

    app.ExitInstance();
    EXPECT_EQ(app.MainFrame(), nullptr);
    // What reaches the panes finds none left (not the freed ones).
    int left = 0;
    int right = 0;
    EXPECT_FALSE(app.m_viewHost.TimePlotSpan(left, right));
}

TEST_F(ShellTest, LeavingFromInsideTheEventLoopDoesNotTearTheFrameDown) {
    // Qt ends the process from inside its loop when the display goes away; the
    // application object's destructor then runs with the frame still up and
    // must not destroy windows whose display is gone.
    auto app = std::make_unique<CVardexApp>(std::make_unique<SettingsStore>(m_folder.File("settings.ini")));
    ASSERT_TRUE(app->InitInstance());
    // A QPointer turns null when its object is destroyed, so it tells whether the window outlived
    // the application without touching freed memory. The application is not put into m_apps, where
    // TearDown would call ExitInstance on it, and the test deletes the frame itself because the
    // application has left it behind.
    QPointer<CMainFrame> frame = app->MainFrame();
    app.reset();
    ASSERT_FALSE(frame.isNull());
    delete frame.data();
}

TEST_F(ShellTest, FirstStartWritesChannelFiltersFileExactly) {
    StartedApp();
    const std::string bytes = apptest::ReadBytes(ProgramFolder() + "/ChannelFilters.txt");
    const std::string header = "Filter Definition File\r\n"
                               "For each Channel, N is the width (in seconds) of the sliding window in each "
                               "direction from the central sample\r\n"
                               "Channel                  N\r\n"
                               "&START  V1.t\r\n";
    // This has to hold before the next check, which starts at the end of the header. The 28
    // characters compared there are the name padded to 25 columns, one digit, a carriage return
    // and a line feed.
    ASSERT_EQ(bytes.compare(0, header.size(), header), 0) << bytes.substr(0, 300);
    // The first channel of the first tool type, blanks of its name removed.
    EXPECT_EQ(bytes.compare(header.size(), 28, "FENQ-GR                  0\r\n"), 0);
    // The last channel of the last type (VORN-M), then "&END" with no line end.
    const std::string tail = "VORNM-HCurr              1\r\n&END";
    // Checked first because the subtraction below is unsigned and would wrap around on a file
    // shorter than the tail.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

    // One line per channel of the eight tool types.
    int channels = 0;
    for (int type = 0; type < kToolTypeCount; ++type)
        channels += g_toolChannelCount[type];
    const auto lineEnds = std::count(bytes.begin(), bytes.end(), '\n');
    // Four header lines and one line for each channel end in a line feed; "&END" does not and so
    // is not counted. The carriage returns must come to the same number.
    EXPECT_EQ(lineEnds, 4 + channels);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), lineEnds);
}

TEST_F(ShellTest, ExistingChannelFiltersFileIsLeftAlone) {
    fs::create_directories(ProgramFolder());
    // An empty file counts as existing: its presence decides, not its content, so a file that was
    // emptied does not get the defaults back.
    apptest::WriteBytes(ProgramFolder() + "/ChannelFilters.txt", "");
    StartedApp();
    EXPECT_EQ(apptest::ReadBytes(ProgramFolder() + "/ChannelFilters.txt"), "");

    apptest::WriteBytes(ProgramFolder() + "/ChannelFilters.txt", "mine\r\n");
    StartedApp();
    EXPECT_EQ(apptest::ReadBytes(ProgramFolder() + "/ChannelFilters.txt"), "mine\r\n");
}

TEST(ChannelFilterLineTest, PadsShortNamesAndKeepsLongOnesWhole) {
    // The name without its blanks is padded to 25 columns, so 24 characters leave one blank before
    // the number. A longer name is not cut, and the number follows it directly. The line ends in a
    // bare line feed here, while the written file has a carriage return before it.
    struct Case {
        const char* longName;
        const char* filter;
        const char* line;
    } cases[] = {
        {"FENQ - GR", "0", "FENQ-GR                  0\n"},
        {"HURB - Pressure", "12", "HURB-Pressure            12\n"},
        // 24 and 25 characters once the blanks are gone.
        {"ABCDEFGHIJ KLMNOPQRSTUVWX", "3", "ABCDEFGHIJKLMNOPQRSTUVWX 3\n"},
        {"ABCDEFGHIJKLM - NOPQRSTUVWXY", "3", "ABCDEFGHIJKLM-NOPQRSTUVWXY3\n"},
        {"A VERY LONG CHANNEL NAME THAT GOES ON", "45", "AVERYLONGCHANNELNAMETHATGOESON45\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVardexApp::ChannelFilterLine(c.longName, c.filter), c.line) << c.longName;
}

// A sysfs tree with USB devices and the drivers bound to their interfaces.
class FakeSysfs {
public:
    explicit FakeSysfs(const std::string& root) : m_root(root) {
        fs::create_directories(m_root + "/bus/usb/devices");
        fs::create_directories(m_root + "/bus/usb-serial/drivers/cp210x");
    }
    // Lays a device out as sysfs does: each attribute file ends in a line feed, which a reader has
    // to allow for, and the interface folder ending in ":1.0" carries a "driver" link whose target
    // is named after the driver. An empty driver name leaves the link out, as for an interface
    // that nothing has claimed.
    void AddDevice(const std::string& name, const std::string& vendor, const std::string& product,
                   const std::string& serial, const std::string& driver) {
        const std::string dir = m_root + "/bus/usb/devices/" + name;
        fs::create_directories(dir + "/" + name + ":1.0");
        apptest::WriteBytes(dir + "/idVendor", vendor + "\n");
        apptest::WriteBytes(dir + "/idProduct", product + "\n");
        apptest::WriteBytes(dir + "/serial", serial + "\n");
        if (!driver.empty()) {
            const std::string driverDir = m_root + "/bus/usb/drivers/" + driver;
            fs::create_directories(driverDir);
            fs::create_directory_symlink(driverDir, dir + "/" + name + ":1.0/driver");
        }
    }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

TEST_F(ShellTest, DriverServiceComesFromTheDriverBoundToEachBoxKind) {
    FakeSysfs sys(m_folder.File("sys"));
    sys.AddDevice("1-1", "10c4", "ea61", "1044", "cp210x"); // the usual serial driver
    sys.AddDevice("1-2", "10c4", "ea61", "1045", "usbfs");  // claimed by something else
    sys.AddDevice("1-3", "10C4", "EA61", "1031", "");       // no driver bound
    sys.AddDevice("1-4", "1d6b", "0002", "1032", "hub");    // not a box, same serial text

    CVardexApp& app = NewApp();
    app.link.m_sysfsRoot = sys.Root();
    for (int slot = 0; slot < 4; ++slot)
        app.ReadUsbDriverService(slot);
    // Slot 0 would read "hub" if the serial text alone decided, without vendor and product.
    // "usbfs" in slot 2 can only come from the device with serial 1045. An interface bound to
    // cp210x and one without a driver both give the default name.
    EXPECT_EQ(app.link.m_usbDriverService[0], "SIUSBXP"); // 1032: no box of that kind
    EXPECT_EQ(app.link.m_usbDriverService[1], "SIUSBXP");
    EXPECT_EQ(app.link.m_usbDriverService[2], "usbfs");
    EXPECT_EQ(app.link.m_usbDriverService[3], "SIUSBXP");

    // Without any USB tree every slot reads the default.
    EXPECT_EQ(CVardexApp::FindUsbDriverService(m_folder.File("nothing"), "1044"), "SIUSBXP");
}

TEST_F(ShellTest, HelpOpensTheManualOrSaysWhereItBelongs) {
    struct Case {
        const char* name;
        const char* folder; // the documentation folder below the test's; null: none chosen
        bool present;
        bool opens;
        const char* told; // the box (naming the folder, or the document that did not open), or nullptr
    };
    // Kept in a named string because the cases below hold only pointers into it.
    const std::string putInto = "The document was not found. Put VardexQDX_OperacionBasicaVORNM.pdf into ";
    const Case cases[] = {
        {"shown", "doc", true, true, nullptr},
        {"missing", "nodoc", false, true, putInto.c_str()},
        {"no program to show it", "doc", true, false, "No program could open the document: "},
        // A fresh installation has no documentation folder: the program
        // folder is where the document belongs.
        {"fresh, missing", nullptr, false, true, putInto.c_str()},
        {"fresh, in the program folder", nullptr, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedUi ui;
        ui.SetOpenFileResult(c.opens);
        // The fresh program reads its folders from settings it has never
        // written.
        std::filesystem::remove(m_folder.File("settings.ini"));
        // A chosen folder is put straight into the context, so construction is enough. Without one
        // the application has to start, with the settings file just removed, to reach the state of
        // a fresh installation.
        CVardexApp& app = c.folder ? NewApp() : StartedApp();
        if (c.folder) {
            app.context.m_documentationFolder = m_folder.File(c.folder);
        }
        ASSERT_EQ(app.context.m_documentationFolder.empty(), c.folder == nullptr);
        const std::string folder = c.folder ? m_folder.File(c.folder) : ProgramFolder();
        const std::string manual = folder + "/VardexQDX_OperacionBasicaVORNM.pdf";
        // Some cases share a folder, as "shown" and "no program to show it" both use doc, so a
        // manual left by an earlier case has to go first.
        std::filesystem::remove(manual);
        if (c.present) {
            std::filesystem::create_directories(folder);
            ASSERT_TRUE(textfile::WriteAtomically(manual, "%PDF-1.4\n"));
        }
        // Counted after the start, so that only boxes shown by the help command matter.
        const size_t boxesBefore = ui.RecordsOf(ScriptedUiServices::Kind::Message).size();
        app.OnHelpVornMBasics();
        const auto opened = ui.RecordsOf(ScriptedUiServices::Kind::OpenForUser);
        ASSERT_EQ(opened.size(), c.present ? 1u : 0u);
        if (c.present) {
            EXPECT_EQ(opened[0].text, manual);
        }
        const auto boxes = ui.RecordsOf(ScriptedUiServices::Kind::Message);
        if (!c.told) {
            EXPECT_EQ(boxes.size(), boxesBefore);
            continue;
        }
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        // Among the cases with a box, opens tells the two texts apart: a missing document names
        // the folder to put it into, one that no program could open names the file itself.
        EXPECT_EQ(boxes.back().text, c.told + (c.opens ? folder : manual));
    }
}

TEST_F(ShellTest, ToolMemoryReadNeedsAVornMAndReportsAFailedExchange) {
    ScopedScriptedUi ui;
    CVardexApp& app = NewApp();
    uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_FALSE(app.ReadToolMemory(0x100, 4, buffer));
    EXPECT_TRUE(ui.Records().empty());

    // With no link open the exchange fails: a "Connection Error" box only.
    app.tool.m_vornMConnected = 1;
    EXPECT_FALSE(app.ReadToolMemory(0x100, 4, buffer));
    const auto boxes = ui.RecordsOf(ScriptedUiServices::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Connection Error");
    EXPECT_EQ(boxes[0].text, "Timeout while waiting for the device's answer");
    EXPECT_TRUE(app.m_messages.m_texts.empty());
}

// Runs `check` on the modal window once it is up, then closes it with its
// Exit button.
void OnModalWindow(std::function<void(QDialog&)> check) {
    // The timer fires only once an event loop runs, so this must be called before the call that
    // opens the window. check is copied into the lambda because the parameter is gone by then. A
    // failed ASSERT inside check leaves only check, so the window is still closed and the test
    // does not hang.
    QTimer::singleShot(0, [check] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        check(*window);
        if (auto* exit = window->findChild<QPushButton*>("exit"))
            exit->click();
        else
            window->reject();
    });
}

TEST_F(ShellTest, ListedWarningsAndErrorsRunTheMessagesWindow) {
    ScopedScriptedUi ui;
    CVardexApp& app = StartedApp();

    struct Seen {
        std::string title, lastType, lastText, detail;
        int rows = 0;
    };
    auto look = [](Seen& seen) {
        OnModalWindow([&seen](QDialog& window) {
            seen.title = window.windowTitle().toStdString();
            auto* grid = window.findChild<CMSFlexGrid*>("grid");
            ASSERT_NE(grid, nullptr);
            seen.rows = grid->GetRows();
            seen.lastType = grid->GetTextMatrix(seen.rows - 1, 1);
            seen.lastText = grid->GetTextMatrix(seen.rows - 1, 2);
            seen.detail = window.findChild<QTextEdit*>("detail")->toPlainText().toStdString();
        });
    };
    Seen first, second;
    // Each look is queued before its AddMessage, which returns only when the window is closed. The
    // grid has a header row and one row for each entry, hence 2 and then 3 rows. A number other
    // than 0 becomes part of the type: 7 gives "WARNING007", 0 gives plain "ERROR".
    look(first);
    app.m_messages.AddMessage(7, MessageKind::WARNING, 0, "first", true, false, false, "Message");
    look(second);
    app.m_messages.AddMessage(0, MessageKind::ERROR, 0, "second", true, false, false, "Message");
    // A message is never listed, so no window comes up for it.
    app.m_messages.AddMessage(0, MessageKind::MESSAGE, 0, "third", true, false, false, "Message");

    EXPECT_EQ(first.title, "Messages");
    EXPECT_EQ(first.rows, 2);
    EXPECT_EQ(first.lastType, "WARNING007");
    EXPECT_EQ(first.lastText, "first");
    // The type and its line feed make 11 characters; what follows contains the time of the entry,
    // which differs from run to run.
    EXPECT_EQ(first.detail.substr(0, 11), "WARNING007\n");
    EXPECT_EQ(second.rows, 3);
    EXPECT_EQ(second.lastType, "ERROR");
    EXPECT_EQ(second.lastText, "second");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ShellTest, ClickingAnEntryShowsItsText) {
    CMessagesWindow messages;
    messages.m_times = {"10:00:00", "10:00:05"};
    messages.m_types = {"WARNING007", "ERROR"};
    messages.m_texts = {"first", "second"};
    messages.m_detailText = "initial";

    CMessagesWindowDlg dialog(messages);
    std::string before, after, header;
    QTimer::singleShot(0, [&] {
        before = dialog.DetailBox()->toPlainText().toStdString();
        header = dialog.Grid()->GetTextMatrix(0, 0) + "|" + dialog.Grid()->GetTextMatrix(0, 1) + "|" +
                 dialog.Grid()->GetTextMatrix(0, 2);
        // Row 0 is the header, so grid row 2 is the entry at index 1, "second". Emitting Click by
        // hand stands in for the mouse.
        dialog.Grid()->SetCurrent(2, 2);
        emit dialog.Grid()->Click();
        after = dialog.DetailBox()->toPlainText().toStdString();
        // A click on the header row changes nothing.
        dialog.Grid()->SetCurrent(0, 0);
        emit dialog.Grid()->Click();
        dialog.EndDialog(DialogObject::IdOk);
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(before, "initial");
    EXPECT_EQ(header, "Time|Type|Message");
    EXPECT_EQ(after, "ERROR\n10:00:05\nsecond\n");
    // This is read after the click on the header row, so it also shows that the click left the
    // text as it was.
    EXPECT_EQ(messages.m_detailText, "ERROR\n10:00:05\nsecond\n");
    EXPECT_FALSE(dialog.HasWindow());
}

} // namespace
