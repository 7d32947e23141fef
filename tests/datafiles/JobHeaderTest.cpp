/*
 * Tests the job header without a dialog or host: saving and loading by file, and below that the
 * parsing and formatting of the text with its code page. The files start from the shared sample
 * and are altered one detail at a time, so a failure points to one rule of the format. Loading is
 * checked for what it leaves untouched on refusal as well as for what it reads.
 */
#include "datafiles/JobHeader.h"

#include "platform/TextEncoding.h"
#include "tests/datafiles/JobHeaderSample.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

namespace {

using jobheadertest::Fill;
using jobheadertest::kSavedFile;

class JobHeaderTest : public jobheadertest::HeaderFileTest {
protected:
    JobHeader m_header;
};

// Goes round twice, fields to file to fields to file, so a unit added again or a padding lost on
// the way would show as a difference in the bytes.
TEST_F(JobHeaderTest, SavedFileIsByteExactAndLoadsBackToTheSameBytes) {
    Fill(m_header);
    const std::string path = m_folder.File("run3_HDR.TXT");
    ASSERT_TRUE(m_header.SaveFile(path, "Meters"));
    EXPECT_EQ(ReadBytes(path), kSavedFile);

    JobHeader loaded;
    double gauge = 0;
    ASSERT_EQ(loaded.LoadFile(path, "Meters", gauge), JobHeader::LoadResult::Loaded);
    EXPECT_EQ(loaded.FileValues("Meters"), m_header.FileValues("Meters"));
    // The unit is written once, however often the header goes round.
    EXPECT_EQ(loaded.m_depth, "1200");
    const std::string again = m_folder.File("again.TXT");
    ASSERT_TRUE(loaded.SaveFile(again, "Meters"));
    EXPECT_EQ(ReadBytes(again), kSavedFile);

    // A depth saved in the other unit keeps it and gets no second one.
    std::string feet = kSavedFile;
    feet.replace(feet.find("1200 Meters"), 11, "3937 Feet");
    // The file says "Feet" while the caller's unit is "Meters", so the unit is not taken off and
    // the depth keeps its whole text.
    ASSERT_EQ(loaded.LoadFile(Saved("feet.TXT", feet), "Meters", gauge), JobHeader::LoadResult::Loaded);
    EXPECT_EQ(loaded.m_depth, "3937 Feet");
    ASSERT_TRUE(loaded.SaveFile(again, "Meters"));
    EXPECT_EQ(ReadBytes(again), feet);

    // A line break inside a value would split its line: written as a blank.
    loaded.m_comments = "two\r\nlines";
    ASSERT_TRUE(loaded.SaveFile(again, "Meters"));
    EXPECT_NE(ReadBytes(again).find("Comments        : two  lines\r\n"), std::string::npos);
    ASSERT_EQ(loaded.LoadFile(again, "Meters", gauge), JobHeader::LoadResult::Loaded);
}

// The code page is the file's: one line that is not UTF-8 makes every line
// Windows-1252, and the file is written back so; a character that code
// page lacks is refused (with its line), never changed to fit.
TEST_F(JobHeaderTest, TheCodePageIsDecidedForTheWholeFile) {
    std::string mixed = kSavedFile;
    // The byte D1 would start a two-byte character in UTF-8, but a line end follows it, so this
    // line cannot be UTF-8.
    mixed.replace(mixed.find("Orvan Oil"), 9, "Orvan \xD1");
    // C2 B0 is a valid UTF-8 degree sign, so this line alone would pass as UTF-8. The "C" is a
    // literal of its own because the hex escape would otherwise swallow it as a further digit.
    mixed.replace(mixed.find("first run"), 9,
                  "Temp \xC2\xB0"
                  "C");
    jobheader::Values values;
    // Starts as the other code page, so the check below proves that Parse set it.
    jobheader::CodePage page = jobheader::CodePage::Utf8;
    ASSERT_TRUE(jobheader::Parse(mixed, values, &page));
    EXPECT_EQ(page, jobheader::CodePage::Windows1252);
    EXPECT_EQ(values[0], "Orvan \u00D1");
    // Read as Windows-1252, the two bytes become two characters, because the line with D1 decided
    // for the whole file.
    EXPECT_EQ(values[9], "Temp \u00C2\u00B0"
                         "C");
    std::string text;
    ASSERT_TRUE(jobheader::Format(values, page, text));
    // Format ends its lines with LF alone, so the CRs have to go before the texts can be compared.
    std::erase(mixed, '\r');
    EXPECT_EQ(text, mixed);

    // The sample is plain ASCII, which is valid UTF-8, and parsing it also resets the values for
    // the next step.
    ASSERT_TRUE(jobheader::Parse(kSavedFile, values, &page));
    EXPECT_EQ(page, jobheader::CodePage::Utf8);

    // The arrow has no place in Windows-1252 but can be written in UTF-8, so the same values are
    // refused first and accepted below.
    values[10] = "25 \u2192 30";
    text = "kept";
    size_t badLine = 0;
    EXPECT_FALSE(jobheader::Format(values, jobheader::CodePage::Windows1252, text, &badLine));
    EXPECT_EQ(text, "kept");
    // Lines count from 0, so 10 is the eleventh line. Its label in the file is blank, which is why
    // LineName gives it a name of its own.
    EXPECT_EQ(badLine, 10u);
    EXPECT_EQ(jobheader::LineName(badLine), "Comments (second line)");
    EXPECT_EQ(jobheader::LineName(7), "Gauge Serial No.");
    EXPECT_EQ(textencoding::FirstNotInWindows1252(values[10]), "\u2192");
    EXPECT_TRUE(jobheader::Format(values, jobheader::CodePage::Utf8, text));
    EXPECT_NE(text.find("                : 25 \u2192 30\n"), std::string::npos);
}

TEST_F(JobHeaderTest, OnlyAWholeHeaderFileIsTaken) {
    std::string lfOnly = kSavedFile;
    std::erase(lfOnly, '\r');
    std::string noLastLineEnd = kSavedFile;
    noLastLineEnd.resize(noLastLineEnd.size() - 2);
    std::string tenLines = kSavedFile;
    // Cuts off the eleventh line, the only one with a label of blanks.
    tenLines.resize(tenLines.rfind("                : "));
    std::string wrongLabel = kSavedFile;
    wrongLabel.replace(wrongLabel.find("Ending Date"), 11, "Ending date");
    std::string longValue = kSavedFile;
    // Makes the value nine characters longer than the limit, as "first run" stays behind the x's.
    longValue.insert(longValue.find("first run"), std::string(jobheader::kMaxFieldLength, 'x'));

    struct Case {
        const char* name;
        std::string text;
        bool taken;
    };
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
        JobHeader header;
        // Must still be there after a refused file, which shows that no field is set before the
        // whole text has been accepted.
        header.m_client = "kept";
        double gauge = 0;
        const auto result = header.LoadFile(Saved("h.TXT", c.text), "Meters", gauge);
        EXPECT_EQ(result, c.taken ? JobHeader::LoadResult::Loaded : JobHeader::LoadResult::NotAHeaderFile);
        if (c.taken) {
            EXPECT_EQ(header.m_client, "Orvan Oil");
            EXPECT_EQ(header.m_comments2, "second line");
            EXPECT_EQ(gauge, 4711);
        } else {
            EXPECT_EQ(header.m_client, "kept");
            EXPECT_EQ(gauge, 0);
        }
    }
    JobHeader header;
    double gauge = 0;
    EXPECT_EQ(header.LoadFile(m_folder.File("none.TXT"), "Meters", gauge), JobHeader::LoadResult::NotOpened);
}

} // namespace
