/*
 * Tests how the program picks, creates and fills its data folder, and where logs go when they need
 * a fallback folder. The fixture keeps three environment variables and puts them back, so tests
 * may change them freely. The chosen folder is held inside programfolder once Path() has been
 * asked, so a test that changes the environment must call SetPathForTesting("") before it looks at
 * Path() again. Seed() and LogFallbackFolder() are driven directly, on temporary folders, and
 * judged by the files, modes and messages they leave.
 */
#include "platform/ProgramFolder.h"

#include "TempDir.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Restores the environment and the folder choice whatever a test did.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Save("VARDEX_HOME", m_home);
        Save("XDG_DATA_HOME", m_xdg);
        Save("TMPDIR", m_tmp);
    }
    void TearDown() override {
        Restore("VARDEX_HOME", m_home);
        Restore("XDG_DATA_HOME", m_xdg);
        Restore("TMPDIR", m_tmp);
        programfolder::SetPathForTesting("");
    }

private:
    static void Save(const char* name, std::optional<std::string>& value) {
        // An unset variable leaves the optional empty, which Restore() turns back into unsetenv();
        // a variable set to an empty string is kept as such. The text is copied because a later
        // setenv() may invalidate the pointer from getenv().
        if (const char* v = std::getenv(name))
            value = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> m_home, m_xdg, m_tmp;
};

TEST_F(ProgramFolderTest, SeedingCopiesOnlyMissingDataFiles) {
    TempDir shipped, home;
    ASSERT_TRUE(textfile::WriteAtomically(shipped.File("ToolList.txt"), "shipped list\n"));
    ASSERT_TRUE(textfile::WriteAtomically(shipped.File("ChannelFilters.txt"), "filters\n"));
    // Shares the .txt ending with the data files yet must stay behind, so the ending alone cannot
    // decide what is copied. The picture and the subfolder after it must stay behind too.
    ASSERT_TRUE(textfile::WriteAtomically(shipped.File("CMakeLists.txt"), "build\n"));
    ASSERT_TRUE(textfile::WriteAtomically(shipped.File("icon.png"), "png"));
    fs::create_directory(shipped.File("dialogs"));
    const std::string folder = home.File("nested/home");
    fs::create_directories(folder);
    ASSERT_TRUE(textfile::WriteAtomically(folder + "/ToolList.txt", "my own list\n"));

    // Success is expected even though ToolList.txt is skipped: a file already there is no failure.
    EXPECT_TRUE(programfolder::Seed(folder, shipped.Path()));
    std::string text;
    ASSERT_TRUE(textfile::ReadAll(folder + "/ToolList.txt", text));
    EXPECT_EQ(text, "my own list\n") << "an operator's file is never overwritten";
    ASSERT_TRUE(textfile::ReadAll(folder + "/ChannelFilters.txt", text));
    EXPECT_EQ(text, "filters\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ChannelFilters.txt", "ToolList.txt"}));

    // A folder that cannot be made is reported.
    EXPECT_FALSE(programfolder::Seed("/proc/vardex-no-such/folder", shipped.Path()));
}

// A seeded file is the user's own new file: 0666 less the umask, whatever
// mode the installed copy has (an installation open to all, or closed).
TEST_F(ProgramFolderTest, SeededFilesTakeTheUmaskNotTheShippedMode) {
    TempDir shipped, home;
    ASSERT_TRUE(textfile::WriteAtomically(shipped.File("ToolList.txt"), "shipped list\n"));
    ASSERT_TRUE(textfile::WriteAtomically(shipped.File("ChannelFilters.txt"), "filters\n"));
    ASSERT_EQ(::chmod(shipped.File("ToolList.txt").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(shipped.File("ChannelFilters.txt").c_str(), 0444), 0);
    // The expected modes are 0644, 0600 and 0666. With mask 0 the copy of the 0444 file must still
    // come out as 0666, which a copy that carried the mode over would fail.
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE(mask);
        // The mask is printed in decimal, so 022 gives "mask18". Nothing here creates the folder;
        // Seed() has to.
        const std::string folder = home.File("mask" + std::to_string(mask));
        const mode_t old = ::umask(mask);
        // The result is kept and asserted only after the umask is back: a failed ASSERT leaves the
        // test at once, and the umask belongs to the whole process.
        const bool seeded = programfolder::Seed(folder, shipped.Path());
        ::umask(old);
        ASSERT_TRUE(seeded);
        for (const char* name : {"ToolList.txt", "ChannelFilters.txt"}) {
            struct stat st {};
            ASSERT_EQ(::stat((folder + "/" + name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << name;
        }
        EXPECT_EQ(ReadBytes(folder + "/ToolList.txt"), ReadBytes(shipped.File("ToolList.txt")));
    }
}

TEST_F(ProgramFolderTest, VardexHomeChoosesTheFolderAndItIsCreated) {
    TempDir tmp;
    const std::string home = tmp.File("home/vardex");
    // The trailing slash must be gone from Path(), or File() would give a doubled one.
    setenv("VARDEX_HOME", (home + "/").c_str(), 1);
    programfolder::SetPathForTesting("");
    EXPECT_EQ(programfolder::Path(), home);
    EXPECT_TRUE(fs::is_directory(home));
    EXPECT_EQ(programfolder::File("ToolList.txt"), home + "/ToolList.txt");

    // The choice holds until forgotten, whatever the environment does.
    unsetenv("VARDEX_HOME");
    EXPECT_EQ(programfolder::Path(), home);
    programfolder::SetPathForTesting(tmp.File("other"));
    EXPECT_EQ(programfolder::Path(), tmp.File("other"));
    EXPECT_TRUE(fs::is_directory(tmp.File("other")));
}

TEST_F(ProgramFolderTest, WithoutVardexHomeTheUserDataFolderIsUsed) {
    TempDir tmp;
    unsetenv("VARDEX_HOME");
    setenv("XDG_DATA_HOME", tmp.Path().c_str(), 1);
    programfolder::SetPathForTesting("");
    EXPECT_EQ(programfolder::Path(), tmp.Path() + "/Orvan Technologies/Vardex QDX V3.0.3");
    EXPECT_TRUE(fs::is_directory(programfolder::Path()));
}

TEST_F(ProgramFolderTest, AFolderThatCannotBeMadeSaysWhyAndIsNotSeeded) {
    TempDir tmp;
    WriteBytes(tmp.File("file"), "x");
    // Both cases fail with ENOTDIR: the first names a plain file, the second has that file as a
    // parent.
    const std::pair<std::string, std::string> cases[] = {
        {tmp.File("file"), "Not a directory"},             // its path is a file
        {tmp.File("file/home/vardex"), "Not a directory"}, // a home that cannot be made
    };
    for (const auto& [folder, reason] : cases) {
        SCOPED_TRACE(folder);
        setenv("VARDEX_HOME", folder.c_str(), 1);
        programfolder::SetPathForTesting("");
        // Path() still names the chosen folder when it could not be made; only MakeFailure() tells
        // the difference.
        EXPECT_EQ(programfolder::Path(), folder);
        EXPECT_EQ(programfolder::MakeFailure(), reason);
    }
    EXPECT_EQ(ReadBytes(tmp.File("file")), "x");
    programfolder::SetPathForTesting(tmp.File("made"));
    // The reason belongs to the current choice, so a folder that can be made clears the earlier
    // one.
    EXPECT_EQ(programfolder::MakeFailure(), "");
}

TEST_F(ProgramFolderTest, TheLogFallbackIsAPrivateFolderUnderTmpdir) {
    TempDir tmp;
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    const std::string own = tmp.File("vardex-" + std::to_string(::getuid()));
    std::string failure;
    // Starts non-empty so that the check for "" shows the call itself cleared it.
    std::string note = "x";
    EXPECT_EQ(programfolder::LogFallbackFolder(&failure, &note), own);
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(note, "");
    EXPECT_EQ(programfolder::LogFallbackFolder(&failure, &note), own) << "found again";
    EXPECT_EQ(note, "");

    // A folder of this user's own that others may enter is closed to them
    // first, and that is said.
    for (const fs::perms wider : {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec,
                                  fs::perms::all}) {
        // Widened anew in each round, to 0755 and then 0777, because the call before left it at
        // 0700.
        fs::permissions(own, wider);
        EXPECT_EQ(programfolder::LogFallbackFolder(&failure, &note), own);
        // perms::mask also covers the set-id and sticky bits, so the mode must be exactly 0700.
        EXPECT_EQ(fs::status(own).permissions() & fs::perms::mask, fs::perms::owner_all);
        EXPECT_EQ(note, "it was open to others and is now this user's alone");
    }

    // A name someone else made is never taken: a link to a folder.
    fs::remove(own);
    fs::create_directory(tmp.File("elsewhere"));
    fs::permissions(tmp.File("elsewhere"), fs::perms::all);
    // The link leads to a folder this user owns with mode 0777, which would be tightened and
    // accepted under its own name; being reached through a link is what gets it refused.
    fs::create_directory_symlink(tmp.File("elsewhere"), own);
    failure.clear();
    EXPECT_EQ(programfolder::LogFallbackFolder(&failure, &note), "");
    EXPECT_EQ(failure, own + ": not a private folder of this user");
    EXPECT_EQ(fs::status(tmp.File("elsewhere")).permissions() & fs::perms::all, fs::perms::all)
        << "what the link names is left as it is";
    // Another user's folder (only root can give one away): refused, untouched.
    if (::geteuid() == 0) {
        // Removes the link itself, not the folder it leads to.
        fs::remove(own);
        fs::create_directory(own);
        fs::permissions(own, fs::perms::all);
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        EXPECT_EQ(programfolder::LogFallbackFolder(&failure, &note), "");
        EXPECT_EQ(failure, own + ": not a private folder of this user");
        EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::all);
    }

    // No temporary folder at all.
    fs::remove(own);
    // The name is free by now in either case, since fs::remove() takes a link as well as an empty
    // folder. A plain file there blocks the folder.
    WriteBytes(own, "a file");
    failure.clear();
    EXPECT_EQ(programfolder::LogFallbackFolder(&failure), "");
    EXPECT_NE(failure.find(own), std::string::npos);
}

} // namespace
