#include "platform/ProposedPath.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(ProposedPath, JoinsOnceAndNeverStartsAtTheRoot) {
    const std::string home = programfolder::HomeFolder();
    ASSERT_FALSE(home.empty());
    struct Case {
        std::string folder, name, fallback, expected;
    };
    const Case cases[] = {
        {"/data/well", "JOB01", "/last", "/data/well/JOB01"},
        {"/data/well/", "JOB01", "", "/data/well/JOB01"},
        {"", "JOB01", "/last", "/last/JOB01"},
        {"", "JOB01", "", home + "/JOB01"},
        {"", "", "", home},
        {"/data/well", "", "", "/data/well"},
        {"/", "JOB01", "", "/JOB01"}, // a root the user chose stays chosen
    };
    for (const Case& c : cases)
        EXPECT_EQ(proposedpath::Join(c.folder, c.name, c.fallback), c.expected)
            << "'" << c.folder << "' + '" << c.name << "' (fallback '" << c.fallback << "')";
    EXPECT_EQ(proposedpath::StartFolder(""), home);
}

TEST(ProposedPath, FolderOfAPickedPath) {
    struct Case {
        std::string path, folder, name;
    };
    const Case cases[] = {
        {"/data/well/JOB01.BIN", "/data/well", "JOB01.BIN"},
        // A file at the root is in "/": the next dialog starts there, not
        // in the fallback, and a sibling's path joins to "/NAME".
        {"/JOB01.BIN", "/", "JOB01.BIN"},
        {"//JOB01.BIN", "/", "JOB01.BIN"},
        {"/data//well//JOB01.BIN", "/data//well", "JOB01.BIN"},
        {"/data/well/", "/data/well", ""},
        {"data/JOB01.BIN", "data", "JOB01.BIN"},
        // A bare name has no folder: the dialog falls back to its own.
        {"JOB01.BIN", "", "JOB01.BIN"},
        {"", "", ""},
        // A backslash is a character of a name on this system.
        {"/data/C:\\logs\\JOB01.BIN", "/data", "C:\\logs\\JOB01.BIN"},
        {"C:\\logs\\JOB01.BIN", "", "C:\\logs\\JOB01.BIN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proposedpath::FolderOf(c.path), c.folder) << "'" << c.path << "'";
        EXPECT_EQ(proposedpath::FileNameOf(c.path), c.name) << "'" << c.path << "'";
    }
    // A sibling of the picked file lands beside it, the root included.
    EXPECT_EQ(proposedpath::Join(proposedpath::FolderOf("/JOB01.BIN"), "JOB01.las"), "/JOB01.las");
}

} // namespace

namespace {

TEST(ProposedPath, TheSaveDialogsFinalName) {
    struct Case {
        const char* typed;
        const char* extension;
        const char* final;
    };
    const Case cases[] = {
        {"/w/JOB01", "bin", "/w/JOB01.bin"},
        {"/w/JOB01", ".LAS", "/w/JOB01.LAS"},
        {"/w/JOB01.BIN", "bin", "/w/JOB01.BIN"},
        {"/w/a.b/JOB01", "las", "/w/a.b/JOB01.las"},
        {"/w/JOB01", "", "/w/JOB01"},
        {"", "las", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proposedpath::WithDefaultExtension(c.typed, c.extension), c.final) << c.typed;
    EXPECT_EQ(proposedpath::FilterExtension("TXT ASCII files (*.txt)"), "txt");
    EXPECT_EQ(proposedpath::FilterExtension("Binary files (*.bin *.BIN)"), "bin");
    EXPECT_EQ(proposedpath::FilterExtension("All files (*)"), "");
}

} // namespace
