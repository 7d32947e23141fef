/*
 * Exercises CCommandWindow, which turns a stored command frame into a list selection with argument
 * text, and a selection with argument text back into a frame. A test fills the list with AddEntry,
 * sets m_frameBytes, and calls InitCommand to decode or ComposeCommand to encode; the last test
 * drives both through the real dialog with DoModal. Entries must be added before InitCommand,
 * which can only select a command the list offers. Messages go to a recording sink, so refusals
 * can be checked without a message box.
 */
#include "toolmodel/CommandWindow.h"
#include "tests/support/QtTestApplication.h"

#include "platform/MessageSink.h"
#include "res/StringTable.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace commandwindowtest {

namespace {

using Frame = std::array<uint8_t, kCommandFrameSize>;

// Keeps the text as the user would read it, the string table entry followed by the extra text,
// together with the box flag and caption. The other arguments are dropped because no test looks at
// them.
class RecordingSink : public MessageSink {
public:
    struct Entry {
        std::string text;
        bool showBox;
        std::string caption;
    };
    int AddMessage(int, MessageKind, unsigned stringId, const std::string& extraText, bool, bool,
                   bool showBox, const std::string& caption) override {
        entries.push_back({LoadString(int(stringId)) + extraText, showBox, caption});
        return 0;
    }
    std::vector<Entry> entries;
};

using qttest::EnsureQtApplication;

// The list the programming dialog builds for a string of a VORN-C and a
// HURB: "No Command", then every command of each module in order.
void FillVornCAndHurb(CCommandWindow& composer) {
    // Entry 0 stands for no command, so command c of the VORN-C sits at entry c + 1. The tests'
    // entry numbers depend on this order.
    composer.AddEntry(TOOL_FENQ, 0, "No Command", "");
    for (ToolType type : {TOOL_VORNC, TOOL_HURB})
        for (uint8_t c = 0; c < g_toolCommandCount[type]; ++c)
            composer.AddEntry(type, c, g_toolCommands[type][c][COMMAND_NAME],
                              g_toolCommands[type][c][COMMAND_HELP]);
}
constexpr int kHurbGainEntry = 10; // after "No Command" and the nine VORN-C commands

// Pads with zeros up to kCommandFrameSize, which lets whole frames be compared. std::copy does not
// check the size, so the list must not be longer than the frame.
Frame FrameOf(std::initializer_list<uint8_t> bytes) {
    Frame frame{};
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return frame;
}

// The sink belongs to the fixture, so it outlives the composers that refer to it and starts empty
// in each test. Within one test it is shared by all the cases.
class CommandWindowTest : public ::testing::Test {
protected:
    RecordingSink m_sink;
};

TEST_F(CommandWindowTest, StoredCommandSelectsItsEntryAndShowsItsArgument) {
    struct Case {
        const char* what;
        Frame stored;
        int entry;
        const char* argument;
    };
    // A frame's first byte counts the bytes after it, and the rotor position is stored low byte
    // first: 44 + 1 * 256 = 300. The movement check is two frames back to back, the window first
    // and the threshold second, while its argument text gives them the other way round. Its first
    // frame alone is the time window command, so the second frame decides between entries 5 and 4.
    const Case cases[] = {
        {"none stored", {}, 0, ""},
        {"rotor position A", FrameOf({6, 0xE3, 0x9B, 0x03, 0x61, 44, 1}), 8, "300"},
        {"two frames", FrameOf({3, 0xE3, 0xA5, 30, 4, 0xE3, 0xA4, 0x36, 0x33}), 5, "1000.00,2.00"},
        {"time window", FrameOf({3, 0xE3, 0xA5, 30}), 4, "2.00"},
        {"collar locator gain", FrameOf({2, 0xE8, 2}), kHurbGainEntry, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCommandWindow composer(m_sink);
        FillVornCAndHurb(composer);
        composer.m_frameBytes = c.stored;
        composer.InitCommand();
        EXPECT_EQ(composer.m_selected, c.entry);
        EXPECT_EQ(composer.m_argumentText, c.argument);
        EXPECT_EQ(composer.m_argumentHelp, composer.m_entryHelp[size_t(c.entry)]);
        EXPECT_EQ(composer.m_frameBytes, c.stored); // untouched until OK
    }
    EXPECT_TRUE(m_sink.entries.empty());
}

TEST_F(CommandWindowTest, UnknownStoredCommandShowsItsBytes) {
    struct Case {
        const char* what;
        Frame stored;
        const char* help;
    };
    // The help shows the length byte and as many bytes as it announces, limited to the 16 of the
    // frame. A frame cut short therefore shows its zero padding: a length of 6 prints seven bytes.
    // The values are in hexadecimal, so 44 appears as 2C.
    const Case cases[] = {
        {"no module on that address", FrameOf({3, 0x42, 1, 2}), "Unknown command: 03 42 01 02"},
        {"a module without commands", FrameOf({2, 0xD2, 5}), "Unknown command: 02 D2 05"},
        {"the head's address", FrameOf({1, 0xFF}), "Unknown command: 01 FF"},
        {"the VORN-M takes no string command", FrameOf({6, 0xF2, 0x9B, 0x03, 0x61, 44, 1}),
         "Unknown command: 06 F2 9B 03 61 2C 01"},
        {"a command the module does not have", FrameOf({3, 0xE3, 0x10, 0}), "Unknown command: 03 E3 10 00"},
        {"a frame cut short", FrameOf({6, 0xE3, 0x9B}), "Unknown command: 06 E3 9B 00 00 00 00"},
        {"a length beyond the frame", FrameOf({0xFF, 0xE3, 0xA5, 30}),
         "Unknown command: FF E3 A5 1E 00 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCommandWindow composer(m_sink);
        FillVornCAndHurb(composer);
        composer.m_frameBytes = c.stored;
        composer.InitCommand();
        EXPECT_EQ(composer.m_selected, 0);
        EXPECT_EQ(composer.m_argumentText, "");
        EXPECT_EQ(composer.m_argumentHelp, c.help);
        EXPECT_EQ(composer.m_frameBytes, c.stored);
    }

    // A command of a module the list does not offer.
    CCommandWindow composer(m_sink);
    composer.AddEntry(TOOL_FENQ, 0, "No Command", "");
    composer.AddEntry(TOOL_HURB, 0, "HURB - CCLGain", "G");
    // The same frame selects entry 8 when the VORN-C's commands are listed; here it has no entry
    // to select, so it is shown as unknown.
    composer.m_frameBytes = FrameOf({6, 0xE3, 0x9B, 0x03, 0x61, 44, 1});
    composer.InitCommand();
    EXPECT_EQ(composer.m_selected, 0);
    EXPECT_EQ(composer.m_argumentHelp, "Unknown command: 06 E3 9B 03 61 2C 01");
}

TEST_F(CommandWindowTest, OkEncodesTheChosenCommandThroughItsModule) {
    struct Case {
        const char* what;
        int entry;
        const char* argument;
        Frame frame; // all zero: no command
        uint8_t length;
    };
    // The expected length includes each frame's own length byte: 6 + 1 = 7 for the rotor position,
    // and 4 + 5 = 9 for the two frames of the movement check. An unselected list, -1, composes
    // like entry 0 and still succeeds.
    const Case cases[] = {
        {"no command", 0, "300", {}, 0},
        {"rotor position A", 8, "300", FrameOf({6, 0xE3, 0x9B, 0x03, 0x61, 44, 1}), 7},
        {"movement check", 5, "1000,2", FrameOf({3, 0xE3, 0xA5, 30, 4, 0xE3, 0xA4, 0x36, 0x33}), 9},
        {"collar locator gain", kHurbGainEntry, "3", FrameOf({2, 0xE8, 3}), 3},
        {"nothing selected", -1, "3", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCommandWindow composer(m_sink);
        FillVornCAndHurb(composer);
        composer.m_frameBytes.fill(0xAA); // an earlier command, overwritten whole
        composer.m_selected = c.entry;
        composer.m_argumentText = c.argument;
        ASSERT_TRUE(composer.ComposeCommand());
        EXPECT_EQ(composer.m_frameBytes, c.frame);
        EXPECT_EQ(composer.m_frameLength, c.length);

        // Opened again, the composer finds what it composed.
        CCommandWindow again(m_sink);
        FillVornCAndHurb(again);
        // Only the bytes are handed over, not m_frameLength, since InitCommand works from the
        // length bytes inside the frame. A selection of -1 comes back as entry 0 because both
        // leave a zero frame.
        again.m_frameBytes = composer.m_frameBytes;
        again.InitCommand();
        EXPECT_EQ(again.m_selected, std::max(c.entry, 0));
    }
    EXPECT_TRUE(m_sink.entries.empty());
}

TEST_F(CommandWindowTest, RefusedArgumentKeepsTheStoredCommand) {
    const Frame stored = FrameOf({2, 0xE8, 2});
    struct Case {
        ToolType type;
        uint8_t command;
        const char* argument;
    };
    // The second field is the command's index within its module, not its place in the list: 7 is
    // the rotor position that the full list shows at entry 8.
    const Case cases[] = {
        {TOOL_VORNC, 7, "20"},   // below the rotor position range
        {TOOL_VORNC, 7, "abc"},  // no number
        {TOOL_HURB, 0, "4"},     // gain 0 to 3
        {TOOL_HURB, 5, "1"},     // a command the module does not have
        {TOOL_VORNM, 7, "300"},  // no string command module
        {ToolType(200), 0, "1"}, // no module type at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        CCommandWindow composer(m_sink);
        composer.AddEntry(TOOL_FENQ, 0, "No Command", "");
        composer.AddEntry(c.type, c.command, "command", "");
        composer.m_frameBytes = stored;
        composer.m_frameLength = 3;
        composer.InitCommand();
        // Selection and argument are set after InitCommand because it overwrites both; for the
        // HURB cases the stored frame itself would select an entry and fill in 2.
        composer.m_selected = 1;
        composer.m_argumentText = c.argument;
        // Drops whatever earlier cases left in the shared sink, so the single message expected
        // below must come from ComposeCommand.
        m_sink.entries.clear();
        EXPECT_FALSE(composer.ComposeCommand());
        EXPECT_EQ(composer.m_frameBytes, stored);
        EXPECT_EQ(composer.m_frameLength, 3);
        ASSERT_EQ(m_sink.entries.size(), 1u);
        EXPECT_EQ(m_sink.entries[0].text, "Incorrect Arguments");
        EXPECT_EQ(m_sink.entries[0].caption, "Error");
        EXPECT_TRUE(m_sink.entries[0].showBox);
    }

    // A module with nothing to send gives no command at all.
    CCommandWindow composer(m_sink);
    composer.AddEntry(TOOL_FENQ, 0, "No Command", "");
    // Unlike a refused argument, this counts as success: the stored frame is cleared to zeros and
    // the length becomes 0, with no message asked for.
    composer.AddEntry(TOOL_JOXL, 0, "spinner", "");
    composer.m_frameBytes = stored;
    composer.m_selected = 1;
    EXPECT_TRUE(composer.ComposeCommand());
    EXPECT_EQ(composer.m_frameBytes, Frame{});
    EXPECT_EQ(composer.m_frameLength, 0);
}

TEST_F(CommandWindowTest, ListHoldsFiftyEntries) {
    CCommandWindow composer(m_sink);
    for (int i = 0; i < CCommandWindow::kMaxEntries; ++i)
        EXPECT_TRUE(composer.AddEntry(TOOL_HURB, 0, "HURB - CCLGain", std::to_string(i)));
    EXPECT_FALSE(composer.AddEntry(TOOL_HURB, 0, "one too many", ""));
    EXPECT_EQ(composer.m_entryCount, CCommandWindow::kMaxEntries);

    // A count set beyond the arrays reads only what they hold.
    composer.m_entryCount = 200;
    // A valid time window frame of the VORN-C, but the list holds only HURB entries, so the search
    // runs through them without a match and ends at entry 0.
    composer.m_frameBytes = FrameOf({3, 0xE3, 0xA5, 30});
    composer.InitCommand();
    EXPECT_EQ(composer.m_selected, 0);
    EXPECT_EQ(composer.m_argumentHelp, "Unknown command: 03 E3 A5 1E");
    // 120 is below the false count of 200 but beyond the arrays, so checking the selection against
    // m_entryCount alone would read outside them. It has to be treated as no selection.
    composer.m_selected = 120;
    EXPECT_TRUE(composer.ComposeCommand());
    EXPECT_EQ(composer.m_frameLength, 0);
}

TEST_F(CommandWindowTest, OperatorComposesACommandInTheWindow) {
    // Qt needs a QApplication before the first widget is created.
    EnsureQtApplication();
    CCommandWindow composer(m_sink);
    FillVornCAndHurb(composer);
    composer.m_frameBytes = FrameOf({2, 0xE8, 2});
    // DoModal blocks until the dialog closes, so the operator's steps are queued first and run
    // from the dialog's own event loop, where it is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "Program String Command");
        auto* combo = window->findChild<QComboBox*>("command");
        auto* help = window->findChild<QLabel*>("help");
        auto* argument = window->findChild<QLineEdit*>("argument");
        EXPECT_EQ(combo->count(), 11);
        EXPECT_EQ(combo->currentText(), "HURB - CCLGain");
        EXPECT_EQ(argument->text(), "2");
        EXPECT_EQ(help->text().toStdString(), g_toolCommands[TOOL_HURB][0][COMMAND_HELP]);

        // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the
        // signal is sent by hand to bring the help up to date. Entry 7 is VORN-C command 6.
        combo->setCurrentIndex(7);
        emit combo->activated(7);
        EXPECT_EQ(help->text().toStdString(), g_toolCommands[TOOL_VORNC][6][COMMAND_HELP]);
        // The first accept is refused for 420 and leaves the window open, which accounts for the
        // one message counted below; 400 is then taken and closes it.
        argument->setText("420,1");
        window->accept();
        EXPECT_TRUE(window->isVisible()); // refused
        argument->setText("400,1");
        window->accept();
    });
    EXPECT_EQ(composer.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(composer.m_frameBytes, FrameOf({7, 0xE3, 0x9C, 0x04, 0xA0, 0x51, 0x01, 0x40}));
    ASSERT_EQ(m_sink.entries.size(), 1u);
    EXPECT_EQ(m_sink.entries[0].text, "Incorrect Arguments");

    // Cancel leaves the command as it was.
    const Frame composed = composer.m_frameBytes;
    // Picks another entry before rejecting, which shows that a choice in the window does not touch
    // m_frameBytes until it is accepted.
    QTimer::singleShot(0, [] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->findChild<QComboBox*>("command")->setCurrentIndex(0);
        window->reject();
    });
    EXPECT_EQ(composer.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(composer.m_frameBytes, composed);
}

} // namespace

} // namespace commandwindowtest
