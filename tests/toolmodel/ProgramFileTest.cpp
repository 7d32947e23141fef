/*
 * Checks how program files are written, parsed and applied, both through a CProgramDlg working on
 * files in a temporary folder and through the programfile functions on plain strings. Opening a
 * dialog takes its tool string from the session file in that folder, and loading a program file
 * replaces that session, so dialogs on the same folder affect each other through it. A test that
 * changes the tool manager's string calls ToolStringDefined afterwards to bring the dialog's own
 * fields into line. Outcomes are read from the dialog's fields, the file bytes and the message
 * codes kept by the host's sink.
 */
#include "toolmodel/ProgramFile.h"
#include "ProgramTestSupport.h"
#include "ToolStringTestSupport.h"
#include "platform/TaggedSections.h"
#include "platform/TextFile.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramDlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace programfiletest {

namespace {

using programtest::StubHost;
using toolstringtest::TempFolder;

// Binary mode keeps each "\r\n" as two bytes on every platform, which the byte-exact comparison
// needs. A file that cannot be opened gives an empty string.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProgramFileTest : public ::testing::Test {
protected:
    // The folder is declared before the host, so it exists when its path is passed on. The tool
    // list is copied here, before any test body can create a dialog.
    ProgramFileTest() : host(folder.Path()) { programtest::CopyShippedToolList(folder.Path()); }
    // A dialog opened offline on the session's tool string.
    std::unique_ptr<CProgramDlg> OpenedDialog() {
        // Each call builds a new dialog on the same host, so a second dialog sees what the first
        // left in the folder but none of its fields.
        auto dialog = std::make_unique<CProgramDlg>(host);
        dialog->PrepareOpening();
        return dialog;
    }

    TempFolder folder;
    StubHost host;
};

// Saves from one dialog and loads into another that has its own host, then compares the two states
// field by field.
TEST_F(ProgramFileTest, SavedFileIsByteExactAndLoadsBackToTheSameState) {
    auto dialog = OpenedDialog();
    dialog->m_toolManager.SetToolString({"DALK", "17", "VORN-C", "5", "HURB", "0"});
    // Brings the dialog's fields into line with the new string. This precedes the frame set below,
    // because redefining the string can clear a command whose module is absent.
    dialog->ToolStringDefined();
    dialog->m_initialDelaySec = 318;
    dialog->m_subsampleIndex = 5;
    // Hours in the dialog become seconds in the file: 2.5 * 3600 = 9000.
    dialog->m_totalSamplingHours = 2.5;
    dialog->m_ignoreRtcError = true;
    // The file holds the two settings combined: 0x40 from here and 0x02 from m_ignoreRtcError make
    // 0x42, written as 66.
    dialog->m_errorDisableFlags = 0x40;
    dialog->m_commandFrame = {2, 0xE8, 2};
    dialog->m_vornCParams = {10, 0, 20, 30, 0, 30, 60};
    dialog->m_vornCErrorFlags = 0x3F;
    const std::string path = folder.File("run.prg");
    ASSERT_TRUE(dialog->SaveProgramFile(path));

    // Numbers are written in decimal, so 0xE8 appears as 232 and 0x3F as 63. The command line
    // lists all 16 bytes, each followed by a dash, including the last.
    const std::string expected =
        "DALK Configuration File - V3.0.3\r\n\r\n\r\n"
        "&STARTTS\r\nDALK\r\n17\r\nVORN-C\r\n5\r\nHURB\r\n0\r\n&ENDTS\r\n\r\n"
        "&STARTPARAM\r\nInitialDelay\r\n318\r\nSubsample\r\n5\r\nTotalSamplingTime\r\n9000\r\n"
        "DisableError\r\n66\r\n&ENDPARAM\r\n\r\n"
        "&STARTCOMMAND\r\nCommand\r\n2-232-2-0-0-0-0-0-0-0-0-0-0-0-0-0-\r\n&ENDCOMMAND\r\n\r\n"
        "&STARTCONFVC\r\nVCParameter_1\r\n10\r\nVCParameter_2\r\n0\r\nVCParameter_3\r\n20\r\nVCParameter_"
        "4\r\n30\r\n"
        "VCParameter_5\r\n0\r\nVCParameter_6\r\n30\r\nVCParameter_7\r\n60\r\nVORNCErrorDisable\r\n63\r\n"
        "&ENDCONFVC\r\n";
    EXPECT_EQ(FileBytes(path), expected);
    EXPECT_EQ(host.sink.entries.back().code, 246);
    EXPECT_EQ(host.sink.entries.back().extra, path);

    // A second host has its own context, tool and sink and shares only the folder, so matching
    // values cannot be left over from the first dialog.
    StubHost otherHost(folder.Path());
    CProgramDlg loaded(otherHost);
    loaded.PrepareOpening();
    // Fills the frame with other bytes first, so that a load which failed to replace it would
    // show.
    loaded.m_commandFrame = {9, 9, 9};
    ASSERT_TRUE(loaded.LoadProgramFile(path));
    EXPECT_EQ(loaded.m_initialDelaySec, 318u);
    EXPECT_EQ(loaded.m_subsampleIndex, 5);
    EXPECT_EQ(loaded.m_totalSamplingSec, 9000u);
    EXPECT_DOUBLE_EQ(loaded.m_totalSamplingHours, 2.5);
    // The combined value comes back whole, and the separate switches are set from its bits: 0x02
    // turns on the RTC one, while the two head voltage switches stay off.
    EXPECT_EQ(loaded.m_errorDisableFlags, 0x42);
    EXPECT_TRUE(loaded.m_ignoreRtcError);
    EXPECT_FALSE(loaded.m_ignoreLowHeadVoltage || loaded.m_ignoreHeadVoltageDrift);
    EXPECT_EQ(loaded.m_commandFrame, dialog->m_commandFrame);
    EXPECT_EQ(loaded.m_toolStringList, (std::vector<std::string>{"DALK", "VORN-C", "HURB"}));
    EXPECT_TRUE(loaded.m_vornCInString);
    EXPECT_EQ(loaded.m_vornCParams, dialog->m_vornCParams);
    EXPECT_EQ(loaded.m_vornCErrorFlags, 0x3F);
    EXPECT_EQ(loaded.m_toolManager.ToolStringEntries(), dialog->m_toolManager.ToolStringEntries());
    EXPECT_EQ(otherHost.sink.entries.back().code, 249);
    // The loaded string is now the session's.
    std::vector<std::string> session;
    // A result of 0 means the session section was read.
    ASSERT_EQ(loaded.LoadSessionToolString(&session), 0);
    EXPECT_EQ(session, (std::vector<std::string>{"DALK", "17", "VORN-C", "5", "HURB", "0"}));
}

TEST_F(ProgramFileTest, LoadingChecksTheHeaderAndKeepsOutOfRangeValues) {
    auto dialog = OpenedDialog();
    const std::string path = folder.File("bad.prg");
    // The two refusals have different codes: 247 for a file that is not there, 248 for one whose
    // first line lacks the mark. The second leaves the delay at its opening 60 although the file
    // has a well-formed value of 100.
    EXPECT_FALSE(dialog->LoadProgramFile(folder.File("missing.prg")));
    EXPECT_EQ(host.sink.entries.back().code, 247);
    ASSERT_TRUE(
        textfile::WriteAtomically(path, "Some other file\n&STARTPARAM\nInitialDelay\n100\n&ENDPARAM\n"));
    EXPECT_FALSE(dialog->LoadProgramFile(path));
    EXPECT_EQ(host.sink.entries.back().code, 248);
    EXPECT_EQ(dialog->m_initialDelaySec, 60u);

    // Any first line that holds the mark is accepted. Values outside what the
    // head takes keep the dialog's own; a value that is no number is skipped.
    ASSERT_TRUE(textfile::WriteAtomically(
        path, "Old DALK Configuration File "
              "V2\n&STARTPARAM\nInitialDelay\n30\nSubsample\n6\nTotalSamplingTime\n70000\n"
              "DisableError\nx\n&ENDPARAM\n&STARTCOMMAND\nCommand\n5-232-2\n&ENDCOMMAND\n"));
    // Drops the entries of the refused loads, so the warnings counted below belong to this load
    // alone.
    host.sink.entries.clear();
    ASSERT_TRUE(dialog->LoadProgramFile(path));
    EXPECT_EQ(dialog->m_initialDelaySec, 60u);
    EXPECT_EQ(dialog->m_subsampleIndex, 0);
    // The opening time of 18.2 hours is 18.2 * 3600 = 65520 seconds; the 70000 in the file is
    // above the limit and is not clamped to it but ignored.
    EXPECT_EQ(dialog->m_totalSamplingSec, 65520u);
    int warnings = 0;
    for (const auto& e : host.sink.entries)
        warnings += e.kind == MessageKind::WARNING ? 1 : 0;
    // Three values are out of range: the delay of 30, the subsample index of 6 and the sampling
    // time of 70000.
    EXPECT_EQ(warnings, 3);
    // A short frame line: the missing bytes are 0, not copies of the last one.
    EXPECT_EQ(dialog->m_commandFrame, (std::array<uint8_t, 16>{5, 232, 2}));
}

TEST(ProgramFileParse, SectionsFramesAndValuesAsTheFileHoldsThem) {
    using programfile::ParseCommandFrame;
    // The dash after the last byte is accepted and adds no byte; places the line does not fill are
    // 0.
    EXPECT_EQ(ParseCommandFrame("5-232-2-0-0-0-0-0-0-0-0-0-0-0-0-0-"), (std::array<uint8_t, 16>{5, 232, 2}));
    // Each number's prefix chooses its base: 0x10 is hexadecimal 16 and 010 is octal 8. A value
    // too large for a byte keeps its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(ParseCommandFrame("0x10-010-300-"), (std::array<uint8_t, 16>{16, 8, 44}));
    // Numbers after the sixteenth are dropped without making the line invalid.
    EXPECT_EQ(ParseCommandFrame("1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18-"),
              (std::array<uint8_t, 16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // One field that is no number, or is empty, rejects the whole frame; no partly filled frame
    // comes back.
    EXPECT_FALSE(ParseCommandFrame("5-x-2-"));
    EXPECT_FALSE(ParseCommandFrame("5--2-"));

    // The second section is deliberately left open, to show that a section counts only when its
    // end tag is found, while the complete one before it is still used.
    const programfile::Contents c = programfile::ParseProgramFile(
        "DALK Configuration File - "
        "V\r\n&STARTTS\r\nDALK\r\n0\r\n&ENDTS\r\n&STARTCONFVC\r\nVCParameter_1\r\n");
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.toolString, (std::vector<std::string>{"DALK", "0"}));
    EXPECT_FALSE(c.params);
    EXPECT_FALSE(c.vornC); // no end tag
    // The mark must stand near the start: after 240 other characters it is no longer found, even
    // though it is on the first line.
    EXPECT_FALSE(programfile::ParseProgramFile(std::string(240, 'x') + "DALK Configuration File").valid);
    EXPECT_FALSE(programfile::ParseToolStringSection("&STARTTS DALK 0"));

    // A one-digit value before a key that contains it is not taken for that key.
    ProgramSettings s;
    programfile::ApplyVornC({"VCParameter_1", "2", "VCParameter_2", "7", "VORNCErrorDisable", "0x130"}, s);
    EXPECT_EQ(s.m_vornCParams[0], 2);
    EXPECT_EQ(s.m_vornCParams[1], 7);
    // The bit 0x100 is dropped from 0x130, leaving 0x30.
    EXPECT_EQ(s.m_vornCErrorFlags, 0x30);
}

// Any bytes at all parse, and whatever they hold applies within the limits.
TEST(ProgramFileParse, ArbitraryBytesStayWithinTheSettingsLimits) {
    // Starts from a well-formed file, so that the damaged copies made below still reach the
    // section and value parsing instead of mostly failing at the header.
    ProgramSettings reference;
    reference.m_toolStringList = {"DALK", "VORN-C"};
    reference.m_vornCInString = true;
    reference.m_commandFrame = {2, 0xE8, 1};
    const std::string good = programfile::ProgramFileText(reference, {"DALK", "1", "VORN-C", "2"}, "V");
    // A fixed seed makes each run try the same 2000 texts, so a failure can be repeated. The
    // unsigned arithmetic below wraps around by definition.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    toolstringtest::RecordingSink sink;
    for (int round = 0; round < 2000; ++round) {
        // The + 1 lets the cut fall anywhere from an empty text to the whole one.
        std::string text = good.substr(0, next() % (good.size() + 1));
        // Replaces up to five bytes. The test for an empty text also guards the remainder below,
        // which would otherwise divide by zero.
        for (int flips = int(next() % 6); flips > 0 && !text.empty(); --flips)
            text[next() % text.size()] = char(next() % 256);
        const programfile::Contents c = programfile::ParseProgramFile(text);
        ProgramSettings s;
        // The defaults lie within the limits, and out-of-range values from the text leave them in
        // place, so the checks below must hold whichever sections survived the damage.
        s.SetOpeningDefaults();
        if (c.params)
            programfile::ApplyParams(*c.params, s, sink);
        if (c.command)
            programfile::ApplyCommand(*c.command, s, sink);
        if (c.vornC)
            programfile::ApplyVornC(*c.vornC, s);
        ASSERT_GE(s.m_initialDelaySec, kMinInitialDelaySec);
        ASSERT_LE(s.m_initialDelaySec, kMaxInitialDelaySec);
        // -1 is allowed as an index here, so the lower bound is not 0.
        ASSERT_GE(s.m_subsampleIndex, -1);
        ASSERT_LT(s.m_subsampleIndex, kSubsampleChoices);
        ASSERT_LE(s.m_totalSamplingSec, kMaxTotalSamplingSec);
        // The result is not checked; the call only has to cope with the damaged text.
        programfile::ParseToolStringSection(text);
    }
}

TEST_F(ProgramFileTest, NoVornCWritesNoStationParametersAndSkipsThemOnLoad) {
    auto dialog = OpenedDialog();
    dialog->m_toolManager.SetToolString({"DALK", "0", "FENQ", "0"});
    dialog->ToolStringDefined();
    const std::string path = folder.File("fenq.prg");
    ASSERT_TRUE(dialog->SaveProgramFile(path));
    // Searching for the shared part of the tags rules out both the start and the end tag.
    EXPECT_EQ(FileBytes(path).find("CONFVC"), std::string::npos);

    // A file whose string lacks the VORN-C leaves its parameters alone.
    ASSERT_TRUE(textfile::WriteAtomically(path,
                                          "DALK Configuration File\n&STARTTS\nDALK\n0\nFENQ\n0\n&ENDTS\n"
                                          "&STARTCONFVC\nVCParameter_1\n99\n&ENDCONFVC\n"));
    // A known value, so that the 99 in the file would be noticed if it were applied.
    dialog->m_vornCParams[0] = 20;
    ASSERT_TRUE(dialog->LoadProgramFile(path));
    EXPECT_EQ(dialog->m_vornCParams[0], 20);
    EXPECT_FALSE(dialog->m_vornCInString);
}

TEST(ProgramSessionString, ReconcilingKeepsAMatchingSessionAndReplacesAnyOther) {
    using programfile::Reconcile;
    // Entries come in pairs, a name and then its number. The second argument of Reconcile lists
    // the modules found without the head, so DALK is not named there.
    const std::vector<std::string> session{"DALK", "17", "VORN-C", "5"};
    EXPECT_EQ(Reconcile(session, {"VORN-C"}).entries, session);
    EXPECT_FALSE(Reconcile(session, {"VORN-C"}).replaced);
    // A session that does not match is discarded as a whole: the new one starts with the head, and
    // its numbers are all 0, so even DALK loses its 17.
    const auto fenq = Reconcile(session, {"FENQ"});
    EXPECT_TRUE(fenq.replaced);
    EXPECT_EQ(fenq.entries, (std::vector<std::string>{"DALK", "0", "FENQ", "0"}));
    // Accessories ("*") are left out of the check; a missing session is replaced.
    const std::vector<std::string> withCable{"*CABLE-HEAD", "0", "DALK", "3", "HURB", "4"};
    EXPECT_FALSE(Reconcile(withCable, {"HURB"}).replaced);
    EXPECT_TRUE(Reconcile(std::nullopt, {}).replaced);
    EXPECT_EQ(Reconcile(std::nullopt, {}).entries, (std::vector<std::string>{"DALK", "0"}));
    // A head alone: the session is checked by its names only.
    EXPECT_FALSE(Reconcile(std::vector<std::string>{"DALK", "9"}, {}).replaced);
    // With no modules found, a session that still names the VORN-C does not match.
    EXPECT_TRUE(Reconcile(session, {}).replaced);
}

TEST_F(ProgramFileTest, OfflineOpeningTakesTheSessionString) {
    const std::string sessionPath = tagged::SessionFilePath(folder.Path());
    auto dialog = OpenedDialog();
    // No session file yet: one is made from what the manager holds.
    EXPECT_TRUE(textfile::Exists(sessionPath));
    ASSERT_EQ(tagged::SaveSessionSection(sessionPath, "&STARTTS", "&ENDTS",
                                         {"DALK", "4", "*WEIGHT-BAR", "0", "VORN-C", "8"}),
              0);
    // The new dialog reads the section just written. The manager's numbers and the accessory are
    // left out of m_toolStringList, which holds module names only.
    dialog = OpenedDialog();
    EXPECT_EQ(dialog->m_toolStringList, (std::vector<std::string>{"DALK", "VORN-C"}));
    EXPECT_TRUE(dialog->m_vornCInString);
    EXPECT_EQ(dialog->m_initialDelaySec, 60u);
    EXPECT_EQ(dialog->m_subsampleIndex, 0);
    EXPECT_DOUBLE_EQ(dialog->m_totalSamplingHours, 18.2);
    EXPECT_EQ(dialog->m_vornCParams, (std::array<uint8_t, 7>{20, 20, 0, 0, 150, 0, 0}));
}

TEST_F(ProgramFileTest, ConnectedReadReconcilesTheSessionWithTheHead) {
    const std::string sessionPath = tagged::SessionFilePath(folder.Path());
    ASSERT_EQ(tagged::SaveSessionSection(sessionPath, "&STARTTS", "&ENDTS", {"DALK", "17", "VORN-C", "5"}),
              0);
    CProgramDlg dialog(host);
    // The names agree with the stored session, so the numbers 17 and 5 survive and reach the tool
    // manager.
    dialog.ReconcileSession({"VORN-C"});
    EXPECT_EQ(dialog.m_toolManager.ToolStringEntries(),
              (std::vector<std::string>{"DALK", "17", "VORN-C", "5"}));
    // Another module replaces the session in both places: the file, read back below, and the tool
    // manager.
    dialog.ReconcileSession({"FENQ"});
    std::vector<std::string> session;
    ASSERT_EQ(dialog.LoadSessionToolString(&session), 0);
    EXPECT_EQ(session, (std::vector<std::string>{"DALK", "0", "FENQ", "0"}));
    EXPECT_EQ(dialog.m_toolManager.m_toolNames, (std::vector<std::string>{"DALK", "FENQ"}));
}

TEST_F(ProgramFileTest, RedefiningTheStringWithoutTheCommandsModuleDropsTheCommand) {
    auto dialog = OpenedDialog();
    dialog->m_toolManager.SetToolString({"DALK", "0", "HURB", "0"});
    dialog->m_commandFrame = {2, 0xE8, 1};
    dialog->ToolStringDefined();
    // The frame's second byte is 0xE8, and with HURB in the string the command is kept. Once FENQ
    // takes its place below, all 16 bytes become 0, not just that one.
    EXPECT_EQ(dialog->m_commandFrame[1], 0xE8);
    dialog->m_toolManager.SetToolString({"DALK", "0", "FENQ", "0"});
    dialog->ToolStringDefined();
    EXPECT_EQ(dialog->m_commandFrame, (std::array<uint8_t, 16>{}));
}

TEST_F(ProgramFileTest, VornCSetupAndCommandComposerNeedFirmware0x21AndMapTheirFields) {
    auto dialog = OpenedDialog();
    int setups = 0;
    VornCStationConfig seen;
    // Takes the place of the setup window: it edits the configuration through the reference and
    // returns true to accept. The copy in seen is taken before the edit, so it shows what the
    // dialog passed in.
    dialog->runVornCSetup = [&](VornCStationConfig& c) {
        ++setups;
        seen = c;
        c.params = {10, 0, 20, 30, 0, 30, 60};
        c.errorFlags = 0x30;
        return true;
    };
    std::vector<ComposerRow> rows;
    // Works the same way for the composer, keeping the rows offered and putting the chosen command
    // into the frame.
    dialog->runCommandComposer = [&](const std::vector<ComposerRow>& r, std::array<uint8_t, 16>& frame) {
        rows = r;
        frame = {2, 0xE8, 3};
        return true;
    };
    // One below the required 0x21: neither window may open, and each refusal posts its own code,
    // 171 for the setup and 172 for the commands.
    host.firmware = 0x20;
    dialog->OnVornCSetup();
    dialog->OnToolCommands();
    EXPECT_EQ(setups, 0);
    EXPECT_TRUE(rows.empty());
    ASSERT_GE(host.sink.entries.size(), 2u);
    EXPECT_EQ(host.sink.entries[host.sink.entries.size() - 2].code, 171);
    EXPECT_EQ(host.sink.entries.back().code, 172);
    EXPECT_EQ(host.sink.entries.back().stringId, kNeedsDalkCFirmware);

    host.firmware = 0x21;
    dialog->OnVornCSetup();
    // A dialog that was never changed passes the default configuration to the setup.
    EXPECT_EQ(seen, VornCStationConfig{});
    EXPECT_EQ(dialog->m_vornCParams, (std::array<uint8_t, 7>{10, 0, 20, 30, 0, 30, 60}));
    EXPECT_EQ(dialog->m_vornCErrorFlags, 0x30);

    dialog->m_toolStringList = {"DALK", "HURB", "VORN-C"};
    dialog->OnToolCommands();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "No Command");
    // HURB is the first module after the head, so its commands follow directly after the fixed "No
    // Command" row.
    EXPECT_EQ(rows[1].moduleType, TOOL_HURB);
    EXPECT_EQ(dialog->m_commandFrame, (std::array<uint8_t, 16>{2, 0xE8, 3}));
}

TEST(ProgramSettingsTest, TheLimitsHold) {
    ProgramSettings s;
    // The delay is held between 60 and 65535 seconds, and a value inside that range, such as 600,
    // is left as typed.
    for (auto [typed, kept] : {std::pair{30u, 60u}, {70000u, 65535u}, {600u, 600u}}) {
        s.m_initialDelaySec = typed;
        s.ClampInitialDelay();
        EXPECT_EQ(s.m_initialDelaySec, kept);
    }
    // The lower limit of 0.016667 hours is about 60 seconds, and the upper one of 18.2 hours is
    // 65520 seconds.
    for (auto [typed, kept] : {std::pair{20.0, 18.2}, {0.01, 0.016667}, {5.0, 5.0}}) {
        s.m_totalSamplingHours = typed;
        s.ClampTotalSamplingTime();
        EXPECT_DOUBLE_EQ(s.m_totalSamplingHours, kept);
    }
    // Names with "*" are accessories; a name shows the module it contains.
    EXPECT_FALSE(s.FillToolStringList({"DALK", "*CABLE-HEAD", "VORN-C-LONG", "ROLLER"}, 0xE8));
    // "VORN-C-LONG" is listed by the module name inside it, while the accessory and "ROLLER" are
    // left out.
    EXPECT_EQ(s.m_toolStringList, (std::vector<std::string>{"DALK", "VORN-C"}));
    EXPECT_TRUE(s.m_vornCInString);
    // The composer's table holds 50 rows; further commands are not offered.
    s.m_toolStringList = std::vector<std::string>(30, "VORN-C");
    EXPECT_EQ(s.ComposerRows().size(), size_t(kMaxComposerRows));
}

} // namespace

} // namespace programfiletest
