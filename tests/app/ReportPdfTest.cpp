#include "AppTestSupport.h"
#include "tests/support/PdfText.h"

#include "app/VardexApp.h"
#include "platform/OutputFileFaults.h"
#include "platform/TextFile.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <regex>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Page objects of a PDF ("/Type /Page", not the "/Type /Pages" tree).
int CountPages(const std::string& pdf) {
    const std::regex page("/Type\\s*/Page(?![s])");
    return static_cast<int>(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

class ReportPdfTest : public ::testing::Test {
protected:
    void SetUp() override { apptest::EnsureQtApplication(); }

    std::string Report(const std::vector<std::string>& lines) {
        const std::string path = m_folder.File("report.txt");
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        EXPECT_TRUE(textfile::WriteAtomically(path, text));
        return path;
    }

    apptest::TempFolder m_folder;
    CVardexApp m_app;
};

std::vector<std::string> Stations(int count, int commentEvery = 0) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        if (commentEvery && i % commentEvery == 0)
            lines.push_back("# comment line " + std::to_string(i));
        lines.push_back("Station " + std::to_string(i) + "   100.00   1.25");
    }
    return lines;
}

TEST_F(ReportPdfTest, PagesHoldThirtyFiveLinesAndSkipCommentLines) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int pages;
    };
    std::vector<std::string> allComments(50, "# header");
    std::vector<std::string> withBlanks = Stations(30);
    withBlanks.insert(withBlanks.end(), 6, ""); // empty lines take their place too
    const Case cases[] = {
        {"one full page", Stations(35), 1},
        {"one line more", Stations(36), 2},
        {"comment lines take no place", Stations(70, 2), 2},
        {"only comments", allComments, 1},
        {"empty lines", withBlanks, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pdf = m_folder.File("report.pdf");
        std::remove(pdf.c_str());
        EXPECT_TRUE(m_app.PrintReportToPdf(Report(c.lines), pdf, "Survey Report"));
        EXPECT_EQ(CountPages(apptest::ReadBytes(pdf)), c.pages);
    }
}

TEST_F(ReportPdfTest, CommentLinesAreNotPrinted) {
    const std::string pdf = m_folder.File("stations.pdf");
    m_app.PrintReportToPdf(Report({"# Verification Code: 3000FF1AB27C9DE405", "Station 1   100.00", "#hidden",
                                   "Station 2   200.00"}),
                           pdf, "Stations");
    const std::string text = pdftext::Read(pdf);
    if (text.empty())
        GTEST_SKIP() << "pdftotext is not available";
    EXPECT_NE(text.find("Station 1"), std::string::npos);
    EXPECT_NE(text.find("Station 2"), std::string::npos);
    EXPECT_EQ(text.find("Verification"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
}

TEST_F(ReportPdfTest, LinesWiderThanThePageShrinkToFitInsteadOfBeingCut) {
    // A raw value table: about 220 characters, wider than the landscape page
    // holds in 10 points.
    std::string wide = "RAWFIRST";
    while (wide.size() < 210)
        wide += "   12345.678";
    wide += "   RAWLAST";
    const std::string pdf = m_folder.File("wide.pdf");
    ASSERT_TRUE(m_app.PrintReportToPdf(Report({"Station 1   100.00", wide}), pdf, "Raw"));
    const std::string text = pdftext::Read(pdf);
    if (text.empty())
        GTEST_SKIP() << "pdftotext is not available";
    EXPECT_NE(text.find("RAWFIRST"), std::string::npos);
    EXPECT_NE(text.find("RAWLAST"), std::string::npos);
}

TEST_F(ReportPdfTest, MissingReportMakesNoPdf) {
    const std::string pdf = m_folder.File("none.pdf");
    EXPECT_FALSE(m_app.PrintReportToPdf(m_folder.File("absent.txt"), pdf, "None"));
    EXPECT_FALSE(std::filesystem::exists(pdf));
    ASSERT_EQ(m_app.m_messages.m_texts.size(), 1u);
    EXPECT_EQ(m_app.m_messages.m_texts[0], std::string(LoadString(kCouldNotOpenFile)) + ": " +
                                               m_folder.File("absent.txt") + " (No such file or directory)");
}

TEST_F(ReportPdfTest, PdfThatCannotBeWrittenIsNoSuccess) {
    // A folder that is a file: no rights make the PDF writable there.
    apptest::WriteBytes(m_folder.File("blocked"), "a file, not a folder");
    const std::string report = Report(Stations(3));
    for (const std::string& pdf :
         {m_folder.File("blocked/report.pdf"), m_folder.File("no/such/folder/r.pdf")}) {
        SCOPED_TRACE(pdf);
        m_app.m_messages.ClearLists();
        EXPECT_FALSE(m_app.PrintReportToPdf(report, pdf, "Survey Report"));
        EXPECT_FALSE(std::filesystem::exists(pdf));
        // Said, with the file and the reason.
        ASSERT_EQ(m_app.m_messages.m_texts.size(), 1u);
        EXPECT_EQ(m_app.m_messages.m_types[0], "ERROR554");
        EXPECT_EQ(m_app.m_messages.m_texts[0].find(LoadString(kFileNotWritten) + pdf + " ("), 0u)
            << m_app.m_messages.m_texts[0];
    }
}

// Writes as a user without root's rights over files (the file-system user
// only, for as long as it lives): a read-only file refuses that user as
// it refuses an operator.
class AsAnotherUser {
public:
    AsAnotherUser() : m_previous(::geteuid() == 0 ? ::setfsuid(kOther) : -1) {}
    ~AsAnotherUser() {
        if (m_previous >= 0)
            ::setfsuid(uid_t(m_previous));
    }
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;
    static constexpr uid_t kOther = 65534;

private:
    int m_previous;
};

// The error says what happened to the PDF's name: a read-only earlier PDF
// refuses the write before anything is written ("was not written", the
// earlier PDF unchanged); a disk that fails as the PDF is stored cuts it
// short ("could not be written whole"), over an earlier PDF or a new name.
TEST_F(ReportPdfTest, TheErrorSaysWhatHappenedToTheName) {
    // The other user reaches a folder of its own under /tmp: the test run's
    // temporary folder may be closed to everybody but its owner.
    std::string folder = "/tmp/vardex-pdf-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removed{folder};
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string report = folder + "/report.txt";
    {
        std::string text;
        for (const std::string& line : Stations(3))
            text += line + "\n";
        ASSERT_TRUE(textfile::WriteAtomically(report, text));
    }
    ASSERT_EQ(::chmod(report.c_str(), 0644), 0);
    struct Case {
        const char* what;
        bool earlier;
        bool readOnly;
        bool diskFails;
        unsigned text;
        const char* reason;
    };
    const Case cases[] = {
        {"read-only earlier PDF", true, true, false, kFileNotWrittenEarlierKept, "Permission denied"},
        {"disk fails over an earlier PDF", true, false, true, kFileNotWrittenWholeEarlierKept,
         "Input/output error"},
        {"disk fails under a new name", false, false, true, kFileNotWrittenWhole, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pdf = folder + "/" + c.what + ".pdf";
        const std::string earlier = "%PDF-1.4 an earlier print\n";
        if (c.earlier) {
            apptest::WriteBytes(pdf, earlier);
            ASSERT_EQ(::chown(pdf.c_str(), AsAnotherUser::kOther, AsAnotherUser::kOther) == 0 ||
                          ::geteuid() != 0,
                      true);
            ASSERT_EQ(::chmod(pdf.c_str(), c.readOnly ? 0444 : 0666), 0);
        }
        const auto previous =
            outputfile::faults::Set([&](outputfile::faults::Step step, const std::string& path) {
                return c.diskFails && step == outputfile::faults::Step::Sync && path == pdf ? EIO : 0;
            });
        m_app.m_messages.ClearLists();
        bool printed = true;
        {
            AsAnotherUser user;
            printed = m_app.PrintReportToPdf(report, pdf, "Survey Report");
        }
        outputfile::faults::Set(previous);
        EXPECT_FALSE(printed);
        EXPECT_EQ(std::filesystem::exists(pdf), c.earlier);
        if (c.earlier) {
            EXPECT_EQ(apptest::ReadBytes(pdf), earlier);
        }
        ASSERT_EQ(m_app.m_messages.m_texts.size(), 1u);
        EXPECT_EQ(m_app.m_messages.m_types[0], "ERROR554");
        EXPECT_EQ(m_app.m_messages.m_texts[0], LoadString(c.text) + pdf + " (" + c.reason + ")");
    }
}

} // namespace
