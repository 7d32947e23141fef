/*
 * Exercises a store of settings that keeps named values by section in an ini file, from plain
 * round trips to files that are cut short, hand edited, damaged or no regular file at all. Most
 * tests write through one store, or lay down raw bytes first, and then open a second store on the
 * same path, so that what they compare has really been through the file. A setter's result tells
 * whether the value was stored, ReadProblem tells what was wrong with the file as a whole, and
 * DamagedValues names single values that could not be used.
 */
#include "platform/SettingsStore.h"

#include "TempDir.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(SettingsStore, ValuesRoundTripThroughTheFile) {
    TempDir dir;
    const std::string path = dir.File("settings.ini");
    // Names as the program uses them, including the ones QSettings would take
    // apart ('/' and '\' as group separators, "General" as the unnamed section).
    const char* sections[] = {
        "Program Parameters", "General", "SOFTWARE\\Orvan Technologies", "a/b", "a", "100%"};
    // With six sections and five names there are 30 pairs, numbered 1000 to 1029. If two pairs
    // shared one key, the later write would replace the earlier value and the read loop would find
    // the wrong number.
    const char* names[] = {"Units", "b/c", "Last\\File", "General", "x"};
    {
        // The inner scope ends this store before the second one opens the file.
        SettingsStore s(path);
        EXPECT_EQ(s.FilePath(), path);
        int n = 0;
        for (const char* section : sections)
            for (const char* name : names) {
                EXPECT_TRUE(s.SetInt(section, name, 1000 + n));
                EXPECT_TRUE(s.SetString(section, std::string(name) + " text", "v" + std::to_string(n)));
                ++n;
            }
        // These characters have a meaning in ini files or to QSettings: a leading at sign, the
        // comma of a list, the semicolon of a comment, quotes, the equals sign and the backslash.
        // The ñ adds a character outside ASCII.
        EXPECT_TRUE(s.SetString("Folders", "Odd", "@at, comma; \"quoted\" ñ=\\"));
        EXPECT_TRUE(s.SetFloatBits("Program Parameters", "Scale", 0.1f));
        EXPECT_TRUE(s.SetFloatBits("Program Parameters", "Negative", -1.5f));
    }
    SettingsStore s(path);
    // Both loops must run in the same order, since n alone ties a pair to its value.
    int n = 0;
    for (const char* section : sections)
        for (const char* name : names) {
            // "a/b"+"c" and "a"+"b/c" must stay two different values.
            EXPECT_EQ(s.GetInt(section, name, -1), 1000 + n) << section << " / " << name;
            EXPECT_EQ(s.GetString(section, std::string(name) + " text", ""), "v" + std::to_string(n));
            ++n;
        }
    EXPECT_EQ(s.GetString("Folders", "Odd", ""), "@at, comma; \"quoted\" ñ=\\");
    EXPECT_EQ(s.GetFloatBits("Program Parameters", "Scale", 0.0f), 0.1f);
    // 0.1f has the bit pattern 0x3DCCCCCD, which is 1036831949 as an integer. Storing the bits
    // brings back exactly the same float, with no rounding through decimal text.
    EXPECT_EQ(s.GetInt("Program Parameters", "Scale", 0), 1036831949) << "a real is kept as its float bits";
    EXPECT_EQ(s.GetFloatBits("Program Parameters", "Negative", 0.0f), -1.5f);

    std::string text;
    ASSERT_TRUE(textfile::ReadAll(path, text));
    EXPECT_NE(text.find("1036831949"), std::string::npos);
}

TEST(SettingsStore, MissingOrUnreadableValuesGiveTheDefault) {
    TempDir dir;
    SettingsStore s(dir.File("settings.ini"));
    EXPECT_FALSE(s.Contains("Program Parameters", "Units"));
    EXPECT_EQ(s.GetInt("Program Parameters", "Units", 66642), 66642);
    EXPECT_EQ(s.GetString("Program Parameters", "Units", "dflt"), "dflt");
    EXPECT_EQ(s.GetFloatBits("Program Parameters", "Units", 2.5f), 2.5f);

    s.SetString("Program Parameters", "Units", "not a number");
    // Contains asks only whether something is stored, so it is true here although both numeric
    // reads below fall back to their defaults.
    EXPECT_TRUE(s.Contains("Program Parameters", "Units"));
    EXPECT_EQ(s.GetInt("Program Parameters", "Units", 7), 7);
    EXPECT_EQ(s.GetFloatBits("Program Parameters", "Units", 2.5f), 2.5f);

    s.Remove("Program Parameters", "Units");
    EXPECT_FALSE(s.Contains("Program Parameters", "Units"));
    // A new store opened while the first still lives does not see the value either, so Remove has
    // already reached the file.
    EXPECT_FALSE(SettingsStore(dir.File("settings.ini")).Contains("Program Parameters", "Units"));
}

TEST(SettingsStore, HandEditedFileIsRead) {
    TempDir dir;
    const std::string path = dir.File("settings.ini");
    // The text is written as a person would type it, without the escapes and quotes the store
    // itself would use.
    ASSERT_TRUE(textfile::WriteAtomically(path, "[Recent]\nFile1=/data/a, b.las\nCount= 12\n"));
    SettingsStore s(path);
    // An unquoted comma separates the items of a list, so the blank after it is lost: "a, b.las"
    // comes back as "a,b.las".
    EXPECT_EQ(s.GetString("Recent", "File1", ""), "/data/a,b.las");
    EXPECT_EQ(s.GetInt("Recent", "Count", 0), 12);
}

TEST(SettingsStore, UnwritableFileIsReported) {
    // No folder can be created under /proc, not even by root, so this fails whoever runs the test.
    SettingsStore s("/proc/vardex-no-such-folder/settings.ini");
    EXPECT_FALSE(s.SetInt("Program Parameters", "Units", 1));
    EXPECT_FALSE(s.Sync());
}

TEST(SettingsStore, AFileNotReadWholeIsToldAndItsGoodValuesAreUsed) {
    // Each complete line ends in a line break, which lets the rows below add a cut piece and leave
    // these values whole.
    const std::string good = "[Program%20Folders]\nOutput=/data\n\n[Program%20Parameters]\n"
                             "General%20-%20Units=66642\n";
    struct Case {
        const char* name;
        std::string text; // "" with directory: a folder in the file's place
        bool directory;
        const char* problem;
        int units; // read back; 7 is the default asked for
    };
    // A cut in the last line puts only that line in doubt. "Units=666" without a line end could be
    // the start of 66642, so it reads as the default 7 although it is a valid number; where the
    // cut comes after the whole Units line, 66642 is still used.
    const Case cases[] = {
        {"whole", good, false, "", 66642},
        {"missing", "", false, "", 7},
        {"section cut", good + "[Program%20Fol", false, "it is damaged", 66642},
        {"name cut", good + "General%20-%20UserM", false, "it is damaged", 66642},
        {"value cut", "[Program%20Folders]\nOutput=/data\n\n[Program%20Parameters]\nGeneral%20-%20Units=666",
         false, "it ends in the middle of a line", 7},
        {"folder in its place", "", true, "it is a folder, not a file", 7},
        {"a later value cut", good + "General%20-%20UserMode=", false, "it ends in the middle of a line",
         66642},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("settings.ini");
        // The row with neither a folder nor text creates nothing, which makes the missing file.
        // That is no problem to report, only a reason for defaults.
        if (c.directory)
            std::filesystem::create_directory(path);
        else if (!c.text.empty())
            WriteBytes(path, c.text);
        SettingsStore s(path);
        EXPECT_EQ(s.ReadProblem(), c.problem);
        EXPECT_EQ(s.GetInt("Program Parameters", "General - Units", 7), c.units);
        // Output stands in a section before the cut in these rows, so it must be readable whatever
        // happened further down.
        if (!c.directory && !c.text.empty()) {
            EXPECT_EQ(s.GetString("Program Folders", "Output", ""), "/data");
            EXPECT_EQ(ReadBytes(path), c.text) << "reading changes nothing";
        }
    }
}

TEST(SettingsStore, ADamagedFileTakesANewValue) {
    // The damage read at the start is no failure of a later write.
    TempDir dir;
    const std::string path = dir.File("settings.ini");
    // The last header lacks its closing bracket, which is enough to count as damage, while the
    // Units line above it is whole.
    WriteBytes(path, "[Program%20Parameters]\nGeneral%20-%20Units=66642\n[Recent\n");
    SettingsStore s(path);
    ASSERT_EQ(s.ReadProblem(), "it is damaged");
    // Two writes are made so that neither the first nor a later one passes on the old damage as
    // its own failure.
    EXPECT_TRUE(s.SetInt("Program Parameters", "General - UserMode", 2));
    EXPECT_TRUE(s.SetInt("Program Parameters", "General - UserMode", 4));
    // The file was stored anew without the broken header, so a fresh store finds no problem, and
    // the untouched Units value has survived.
    SettingsStore again(path);
    EXPECT_EQ(again.ReadProblem(), "");
    EXPECT_EQ(again.GetInt("Program Parameters", "General - Units", 0), 66642);
    EXPECT_EQ(again.GetInt("Program Parameters", "General - UserMode", 0), 4);
}

TEST(SettingsStore, ADamagedValueReadsAsItsDefaultAndIsNeverWrittenBack) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string stored; // the bytes after "Value="
        bool text;          // asked for as text, else as an integer
        std::string read;   // what the program gets (its default "9" when damaged)
    };
    // The s suffix gives the string its full length. Built from a plain literal, it would end at
    // the first NUL and the garbage would never reach the file.
    const Case cases[] = {
        {"a NUL and garbage after a number", "66\0\x7f\x01garbage"s, false, "9"},
        {"letters after a number", "66abc", false, "9"},
        {"letters", "abc", false, "9"},
        {"a sign alone", "-", false, "9"},
        {"blanks around a number", "  -66 ", false, "-66"},
        {"a NUL in a text", "/data\0garbage"s, true, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("settings.ini");
        WriteBytes(path, "[Program%20Parameters]\nValue=" + c.stored + "\nOther=1\n");
        // The default "9" doubles as the mark of a damaged row, so a row with a good value must
        // not expect "9".
        const bool damaged = c.read == "9";
        {
            SettingsStore s(path);
            // An integer is turned into text here so that one column of expected results serves
            // both kinds of value.
            EXPECT_EQ(c.text ? s.GetString("Program Parameters", "Value", "9")
                             : std::to_string(s.GetInt("Program Parameters", "Value", 9)),
                      c.read);
            // The list gives the name alone, without its section.
            EXPECT_EQ(s.DamagedValues(),
                      damaged ? std::vector<std::string>{"Value"} : std::vector<std::string>{});
            // Any write stores the file whole: the default takes the damaged value's place.
            ASSERT_TRUE(s.SetInt("Program Parameters", "Other", 2));
            EXPECT_EQ(s.DamagedValues().size(), damaged ? 1u : 0u) << "what was read stays told";
        }
        // The write above was to Other, yet the bytes of Value must have changed too.
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(bytes.find("garbage"), std::string::npos) << bytes;
        EXPECT_EQ(bytes.find('\0'), std::string::npos);
        // This store is asked with the default "0". A "9" can therefore only come from the file,
        // which shows that the earlier default was really stored.
        SettingsStore again(path);
        EXPECT_EQ(c.text ? again.GetString("Program Parameters", "Value", "0")
                         : std::to_string(again.GetInt("Program Parameters", "Value", 0)),
                  c.read);
        EXPECT_TRUE(again.DamagedValues().empty()) << "the file is clean";
    }
}

TEST(SettingsStore, ADamagedValueSetAgainKeepsTheNewValue) {
    TempDir dir;
    const std::string path = dir.File("settings.ini");
    WriteBytes(path, "[Program%20Parameters]\nUnits=66abc\nLatitude=1x\n");
    SettingsStore s(path);
    // Each read hands the store the default that takes the damaged value's place at the next
    // write: 66642 for Units and 0.5 for Latitude.
    EXPECT_EQ(s.GetInt("Program Parameters", "Units", 66642), 66642);
    EXPECT_EQ(s.GetFloatBits("Program Parameters", "Latitude", 0.5f), 0.5f);
    EXPECT_EQ(s.DamagedValues(), (std::vector<std::string>{"Units", "Latitude"}));
    // Units must end up as the 66 set here and not as the 66642 it was read with. Latitude is not
    // set, so the same write stores its 0.5.
    ASSERT_TRUE(s.SetInt("Program Parameters", "Units", 66));
    SettingsStore again(path);
    EXPECT_EQ(again.GetInt("Program Parameters", "Units", 0), 66);
    EXPECT_EQ(again.GetFloatBits("Program Parameters", "Latitude", 0.0f), 0.5f);
}

TEST(SettingsStore, UserFileLivesUnderTheMakersName) {
    // Without a path the store picks the user's own file. The front of that path depends on the
    // account, so only its end is compared.
    SettingsStore s;
    const std::string path = s.FilePath();
    const std::string tail = "/Orvan Technologies/Vardex QDX V3.0.3.ini";
    // On a shorter path the subtraction below would wrap round and substr would throw, so the test
    // stops here first.
    ASSERT_GE(path.size(), tail.size());
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
}

// A settings file that is no file, or far larger than any, is neither read
// nor written: the program starts on its defaults and says why. Each case
// runs in a child, so a read that blocks shows as a hang, not a stuck test.
TEST(SettingsStore, AnOddSettingsFileIsNeitherReadNorWritten) {
    TempDir dir;
    // The lambdas capture nothing, so they convert to plain function pointers. An ASSERT inside
    // one leaves only that lambda; the lstat after the call stops the test if nothing was made.
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* said;
    };
    const Case cases[] = {
        {"a named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "pipe"},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "folder"},
        {"a link to dev zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "device"},
        {"a file of 64 MB",
         [](const std::string& p) {
             ASSERT_TRUE(textfile::WriteAtomically(p, "[General]\n"));
             // Truncating upwards gives the file a length of 67108864 bytes without writing them.
             ASSERT_EQ(::truncate(p.c_str(), 64 << 20), 0);
         },
         "bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string("settings ") + c.name + ".ini");
        c.make(path);
        struct stat before {};
        // lstat describes the link itself, where stat would follow it to /dev/zero.
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child has to leave through _exit. If it returned from the test, its copy of dir
        // would delete the folder the parent still uses, and the remaining tests would run twice.
        if (child == 0) {
            SettingsStore s(path);
            const bool told = s.ReadProblem().find(c.said) != std::string::npos && s.FilePath() == path;
            const bool defaults = s.GetInt("Program Parameters", "Units", 66642) == 66642;
            // Setting and syncing succeed although the file stays untouched: the new value holds
            // in this store for as long as it lives.
            const bool kept = s.SetInt("Program Parameters", "Units", 66) && s.Sync() &&
                              s.GetInt("Program Parameters", "Units", 0) == 66;
            ::_exit(told && defaults && kept ? 0 : 1);
        }
        int status = 0;
        pid_t done = 0;
        // waitpid with WNOHANG returns 0 while the child runs, so the parent waits at most 200
        // times 50 ms, about 10 seconds.
        for (int waited = 0; waited < 200 && done == 0; ++waited) {
            done = ::waitpid(child, &status, WNOHANG);
            if (done == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // After the kill, the second waitpid collects the child so that no zombie remains, and the
        // loop goes on with the next case.
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "reading the settings hung";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not told, not on defaults or not kept";
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        // The mode holds the file type as well as the permissions, so a pipe or link replaced by a
        // regular file would show here.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
    }
}

} // namespace
