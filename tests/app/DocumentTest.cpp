/*
 * Checks how the document opens a binary file, both when it succeeds and when it cannot. A
 * successful open fills the conversion dialog's fields from the file's header bytes, posts the
 * generator command, moves the output folder and puts the path in the recent list. A failed one
 * must report a single typed message and leave all of that untouched. The fixture records posted
 * command ids, so a test can see which command would follow.
 */
#include "tests/app/AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/VardexDoc.h"

#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

using apptest::LoadedAppTest;

class DocumentTest : public LoadedAppTest {
protected:
    void SetUp() override {
        LoadedAppTest::SetUp();
        // Comes after the base SetUp because it needs m_app. Posted ids are collected in m_posted
        // for the tests to compare.
        m_app->m_document.m_postCommand = [this](int id) { m_posted.push_back(id); };
    }
    std::vector<int> m_posted;
};

TEST_F(DocumentTest, OpenHandsTheFileToTheConversion) {
    const std::string path = m_folder.File("JOB.BIN");
    std::string header(64, '\0');
    // The last of the 64 bytes is the one expected back as m_binKind; all the others, byte 29
    // included, stay 0.
    header[63] = 0x20;
    WriteBytes(path, header);
    m_ui.QueuePath(path);
    m_app->m_document.OnFileOpen();

    const CASCIIGenDlg& dlg = m_app->m_document.m_asciiGenDlg;
    ASSERT_NE(dlg.m_binFile, nullptr);
    EXPECT_EQ(dlg.m_binTitle, "JOB.BIN");
    EXPECT_EQ(dlg.m_binPath, path);
    EXPECT_EQ(dlg.m_binKind, 0x20);
    EXPECT_EQ(dlg.m_binFormat, 0xA0); // a 0 in byte 29
    EXPECT_EQ(m_posted, std::vector<int>{ID_ASCII_GENERATOR});
    EXPECT_TRUE(m_app->m_messages.m_types.empty());
    // The next File/Open starts in the folder of this file, which also heads
    // the recent-file list, kept for the next start of the program.
    EXPECT_EQ(m_app->context.m_outputFolder, m_folder.Path());
    m_app->m_document.OnFileOpen();
    EXPECT_EQ(m_ui.RecordsOf(ScriptedUiServices::Kind::OpenFile).back().text, m_folder.Path());
    // A second application reads the list back from the settings, which shows that it was stored
    // and not just held in memory.
    auto next = NewApp();
    next->m_document.LoadRecentFiles(next->Settings());
    EXPECT_EQ(next->m_document.m_recentFiles, std::vector<std::string>{path});

    // A short file reads as zeros where it ends; the byte-29 rule still holds.
    const std::string shortPath = m_folder.File("SHORT.BIN");
    // Ten bytes of 7 end before byte 29 and byte 63, so both read as 0: the kind becomes 0 and the
    // format 0xA0, with nothing of the 7s showing through.
    WriteBytes(shortPath, std::string(10, '\x07'));
    EXPECT_TRUE(m_app->m_document.OpenBinFile(shortPath));
    EXPECT_EQ(dlg.m_binKind, 0);
    EXPECT_EQ(dlg.m_binFormat, 0xA0);
    EXPECT_EQ(m_app->m_document.m_recentFiles.front(), shortPath);
}

TEST_F(DocumentTest, FilesThatCannotBeOpenedAreReported) {
    // A file that opens for reading but not for writing: what another
    // program's lock or a read-only attribute gives (root writes it anyway).
    const std::string held = m_folder.File("HELD.BIN");
    WriteBytes(held, std::string(400, '\0'));
    std::filesystem::permissions(held, std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    const std::string folder = m_folder.File("FOLDER.BIN");
    // A folder exists under its name, so the report gives a reason of its own in place of the
    // system's error text.
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        const char* type;
        std::string text;
    };
    std::vector<Case> cases = {
        {m_folder.File("MISSING.BIN"), "ERROR611",
         "The requested file could not be opened: " + m_folder.File("MISSING.BIN") +
             " (No such file or directory)"},
        {folder, "ERROR611",
         "The requested file could not be opened: " + folder + " (it is a folder, not a file)"},
    };
    if (::geteuid() != 0)
        cases.push_back(
            {held, "ERROR612",
             "The requested file could not be opened because it is being used by another application: " +
                 held + " (Permission denied)"});
    for (const Case& c : cases) {
        // Emptied for each case, since the check below expects exactly one message and would
        // otherwise count those of the cases before.
        m_app->m_messages.m_types.clear();
        m_app->m_messages.m_texts.clear();
        EXPECT_FALSE(m_app->m_document.OpenBinFile(c.path));
        ASSERT_EQ(m_app->m_messages.m_types.size(), 1u) << c.path;
        EXPECT_EQ(m_app->m_messages.m_types[0], c.type);
        EXPECT_EQ(m_app->m_messages.m_texts[0], c.text);
    }
    // Checked once after all the cases: none of the failures may have posted a command, left a
    // file open or entered the recent list.
    EXPECT_TRUE(m_posted.empty());
    EXPECT_EQ(m_app->m_document.m_asciiGenDlg.m_binFile, nullptr);
    EXPECT_TRUE(m_app->m_document.m_recentFiles.empty());
}

} // namespace
