#include "platform/TaggedSections.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using Tokens = std::vector<std::string>;

class TaggedSectionsTest : public ::testing::Test {
protected:
    std::string SessionFile() const { return tagged::SessionFilePath(m_folder.Path()); }

    TempDir m_folder;
};

TEST_F(TaggedSectionsTest, UserSessionIsCreatedAppendedAndRewrittenByteForByte) {
    const std::string path = m_folder.File("UserSession.txt");
    const std::string title = "Vardex QDX - Session Data. DO NOT EDIT\r\n\r\n";

    ASSERT_EQ(tagged::SaveSessionSection(SessionFile(), "&STARTTS", "&ENDTS", {"DALK", "17", "VORN-C", "5"}),
              0);
    // A new file ends with its end tag and no line end.
    EXPECT_EQ(ReadBytes(path), title + "&STARTTS\r\nDALK\r\n17\r\nVORN-C\r\n5\r\n&ENDTS");

    ASSERT_EQ(tagged::SaveSessionSection(SessionFile(), "&STARTCH", "&ENDCH", {"Press", "Temp"}), 0);
    EXPECT_EQ(ReadBytes(path), title + "&STARTTS\r\nDALK\r\n17\r\nVORN-C\r\n5\r\n&ENDTS\r\n"
                                       "&STARTCH\r\nPress\r\nTemp\r\n&ENDCH\r\n");

    ASSERT_EQ(tagged::SaveSessionSection(SessionFile(), "&STARTTS", "&ENDTS", {"DALK", "0"}), 0);
    EXPECT_EQ(ReadBytes(path), title + "&STARTTS\r\nDALK\r\n0\r\n&ENDTS\r\n"
                                       "&STARTCH\r\nPress\r\nTemp\r\n&ENDCH\r\n");

    Tokens tokens{"stale"};
    EXPECT_EQ(tagged::ReadSection(SessionFile(), "&STARTTS", "&ENDTS", tokens), 0);
    EXPECT_EQ(tokens, (Tokens{"DALK", "0"}));
    EXPECT_EQ(tagged::ReadSection(SessionFile(), "&STARTCH", "&ENDCH", tokens), 0);
    EXPECT_EQ(tokens, (Tokens{"Press", "Temp"}));
}

TEST_F(TaggedSectionsTest, ReadReportsEachOutcome) {
    struct Case {
        const char* content; // nullptr: no file
        int result;
        Tokens tokens;
    };
    const std::string longToken(300, 'x');
    const Case cases[] = {
        {nullptr, 1, {}},
        {"head\r\n&STARTTS\r\n\tDALK  17\r\nFENQ\r\n&ENDTS\r\ntail", 0, {"DALK", "17", "FENQ"}},
        {"&ENDTS &STARTTS a &ENDTS b", 0, {"a"}},
        {"&startts a &ENDTS", 2, {}},
        {"&STARTTSX a &ENDTS", 2, {}},
        {"x &STARTTS a b\n", 3, {"a", "b"}},
        {"&STARTTS &ENDTSX &ENDTS", 0, {"&ENDTSX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        const std::string path = m_folder.File("section.txt");
        std::remove(path.c_str());
        if (c.content)
            WriteBytes(path, c.content);
        Tokens tokens{"stale"};
        EXPECT_EQ(tagged::ReadSection(path, "&STARTTS", "&ENDTS", tokens), c.result);
        EXPECT_EQ(tokens, c.tokens);
    }

    // Tokens have no length limit.
    const std::string path = m_folder.File("long.txt");
    WriteBytes(path, "&STARTTS " + longToken + " &ENDTS");
    Tokens tokens;
    EXPECT_EQ(tagged::ReadSection(path, "&STARTTS", "&ENDTS", tokens), 0);
    EXPECT_EQ(tokens, Tokens{longToken});
}

TEST_F(TaggedSectionsTest, WriteReplacesTheSectionInPlace) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        // Not there yet: appended after a line break.
        {"Title\n\nkeep\n", "Title\r\n\r\nkeep\r\n\r\n&STARTTS\r\nA\r\nB\r\n&ENDTS\r\n"},
        // Everything before and after the section stays as it was.
        {"Title\n&STARTTS\nold\n&ENDTS\nafter 1\nafter 2",
         "Title\r\n&STARTTS\r\nA\r\nB\r\n&ENDTS\r\nafter 1\r\nafter 2"},
        // A start tag inside a longer line counts; the end tag only at a line's start.
        {"; see &STARTTS below\nold\n x &ENDTS\n&ENDTS old\nafter\n",
         "&STARTTS\r\nA\r\nB\r\n&ENDTS\r\nafter\r\n"},
        // No end tag after the start tag: the old lines stay below the new section.
        {"head\n&STARTTS\nold1\nold2\n", "head\r\n&STARTTS\r\nA\r\nB\r\n&ENDTS\r\nold1\r\nold2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const std::string path = m_folder.File("program.prg");
        WriteBytes(path, c.before);
        EXPECT_EQ(tagged::WriteSection(path, "&STARTTS", "&ENDTS", {"A", "B"}), 0);
        EXPECT_EQ(ReadBytes(path), c.after);
        Tokens tokens;
        EXPECT_EQ(tagged::ReadSection(path, "&STARTTS", "&ENDTS", tokens), 0);
        EXPECT_EQ(tokens, (Tokens{"A", "B"}));
    }

    const std::string missing = m_folder.File("missing.prg");
    EXPECT_EQ(tagged::WriteSection(missing, "&STARTTS", "&ENDTS", {"A"}), 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(TaggedSectionsTest, FailedRewriteLeavesTheOldFileWhole) {
    const std::string path = m_folder.File("UserSession.txt");
    const std::string old = "Vardex QDX - Session Data. DO NOT EDIT\r\n\r\n&STARTTS\r\nDALK\r\n0\r\n&ENDTS";
    WriteBytes(path, old);

    // The file-size limit makes every write past 64 bytes fail (even as root).
    const Tokens entries(40, "HURB");
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tight);
    const int result = tagged::SaveSessionSection(SessionFile(), "&STARTTS", "&ENDTS", entries);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadBytes(path), old);
    // No scratch file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()), {}), 1);
}

TEST_F(TaggedSectionsTest, FindValueAfterKeyMatchesWholeKeysOnly) {
    const Tokens list = {"VCParameter_1", "2", "VCParameter_2", "7", "VCParameter_12", "9",
                         "Blank",         "",  "Orphan"};
    struct Case {
        const char* key;
        int length;
        const char* value;
    };
    const Case cases[] = {
        {"VCParameter_2", 1, "7"}, // the value 2 before it is no key
        {"VCParameter_12", 1, "9"},
        {"VCParameter_1", 1, "2"},
        {"VCParameter", 0, "untouched"}, // a short key never matches a longer one
        {"2", 0, "untouched"},           // values are never keys
        {"Orphan", 0, "untouched"},      // the last entry has no value
        {"Blank", 0, ""},                // a matched key copies even an empty value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string value = "untouched";
        EXPECT_EQ(tagged::FindValueAfterKey(c.key, list, value), c.length);
        EXPECT_EQ(value, c.value);
    }
}

} // namespace
