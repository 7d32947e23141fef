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
    EXPECT_EQ(proposedpath::FolderOf("/data/well/JOB01.BIN"), "/data/well");
    EXPECT_EQ(proposedpath::FolderOf("/JOB01.BIN"), "");
    EXPECT_EQ(proposedpath::FolderOf("JOB01.BIN"), "");
}

} // namespace
