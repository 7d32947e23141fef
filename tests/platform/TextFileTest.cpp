/*
 * Tests the text file layer: a writer that puts CR LF on disk, a reader that takes either line
 * end, whole-file helpers, and output that replaces an old file only when complete. Results are
 * compared with raw bytes, because the layer's own reading would hide the line ends. The failure
 * tests also count the files in the folder, so a temporary file left behind is noticed.
 */
#include "platform/TextFile.h"
#include "platform/OutputFile.h"
#include "platform/VerificationCode.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Binary mode and no folding, so CR LF shows up as it is stored.
std::string RawBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(TextFile, WriterPutsCrLfAndCountsDiskBytes) {
    TempDir dir;
    const std::string path = dir.File("out.txt");
    TextFileWriter w;
    ASSERT_TRUE(w.Open(path));
    EXPECT_TRUE(w.Write("a\nb\r\n"));
    // The lone line feed grows to CR LF and the existing CR LF is not doubled: 1 + 2 + 1 + 2 = 6
    // bytes.
    EXPECT_EQ(w.Tell(), 6);
    EXPECT_TRUE(w.WriteLine("c"));
    EXPECT_TRUE(w.Printf("%.2f;%d", 1.5, 7));
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(RawBytes(path), "a\r\nb\r\nc\r\n1.50;7");

    ASSERT_TRUE(w.Open(path, "a"));
    // The file ended in "7" without a line end, so the empty line adds just the CR LF that closes
    // it.
    EXPECT_TRUE(w.WriteLine(""));
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(RawBytes(path), "a\r\nb\r\nc\r\n1.50;7\r\n");

    // In-place update at a remembered position, as the tagged-section files do.
    ASSERT_TRUE(w.Open(path, "r+"));
    // Offset 3 is the "b", after the three bytes of "a" and its CR LF. One byte replaces one byte,
    // so nothing behind it moves.
    ASSERT_TRUE(w.Seek(3));
    EXPECT_TRUE(w.Write("B"));
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(RawBytes(path), "a\r\nB\r\nc\r\n1.50;7\r\n");
}

TEST(TextFile, WriterReportsAFailedWrite) {
    TextFileWriter w;
    EXPECT_FALSE(w.Open("/nonexistent-folder/x.txt"));
    EXPECT_FALSE(w.Write("x"));
    // /dev/full takes the open but no byte: the loss must surface by Close.
    if (!w.Open("/dev/full"))
        GTEST_SKIP() << "/dev/full not available";
    // The result is not checked here, since a buffered write may seem to succeed; only Close has
    // to report the loss.
    w.Write(std::string(10000, 'x'));
    EXPECT_FALSE(w.Close());
}

TEST(TextFile, ReaderTakesCrLfAndLfAndKeepsDiskPositions) {
    TempDir dir;
    const std::string path = dir.File("in.txt");
    WriteRaw(path, "one\r\ntwo\nthree\r\r\n\nlast");
    TextFileReader r;
    ASSERT_TRUE(r.Open(path));
    std::vector<std::pair<int64_t, std::string>> seen;
    std::string line;
    for (;;) {
        // The position is taken before the read, so it is where the line starts and can be given
        // to Seek later.
        const int64_t pos = r.Tell();
        if (!r.ReadLine(line))
            break;
        seen.emplace_back(pos, line);
    }
    // Positions count bytes on disk: "one" with CR LF takes 5, "two" with LF takes 4, and "three"
    // with two CRs and an LF takes 8, which leads to 17. Only the CR directly before the LF
    // belongs to the line end, so the other stays in the text.
    const std::vector<std::pair<int64_t, std::string>> expected = {
        {0, "one"}, {5, "two"}, {9, "three\r"}, {17, ""}, {18, "last"}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(r.AtEnd());

    ASSERT_TRUE(r.Seek(5));
    EXPECT_FALSE(r.AtEnd());
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "two");
    EXPECT_EQ(r.Tell(), 9);

    // A failed Open also lets go of the file read before, so the next ReadLine has nothing to
    // read.
    EXPECT_FALSE(r.Open(dir.File("missing.txt")));
    EXPECT_FALSE(r.ReadLine(line));
}

TEST(TextFile, WholeFileReadsFoldCrLf) {
    TempDir dir;
    const std::string path = dir.File("in.txt");
    WriteRaw(path, "A\r\nB\nC\r\n");
    std::string text;
    ASSERT_TRUE(textfile::ReadAll(path, text));
    EXPECT_EQ(text, "A\nB\nC\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(textfile::ReadLines(path, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"A", "B", "C"}));

    // lines still holds three entries from above, so an empty result shows that ReadLines clears
    // it.
    WriteRaw(path, "");
    ASSERT_TRUE(textfile::ReadLines(path, lines));
    EXPECT_TRUE(lines.empty());

    EXPECT_TRUE(textfile::Exists(path));
    EXPECT_FALSE(textfile::Exists(dir.Path())) << "a folder is not a text file";
    EXPECT_FALSE(textfile::ReadAll(dir.File("missing.txt"), text));
}

TEST(TextFile, AtomicWriteReplacesWholeAndKeepsPermissions) {
    TempDir dir;
    const std::string path = dir.File("ToolList.txt");
    WriteRaw(path, "old\n");
    // The new file must take over this mode, which a freshly created one would not have by itself.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(textfile::WriteAtomically(path, "new 1\nnew 2\n"));
    EXPECT_EQ(RawBytes(path), "new 1\r\nnew 2\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_TRUE(textfile::WriteAtomically(dir.File("fresh.txt"), "x"));
    EXPECT_EQ(RawBytes(dir.File("fresh.txt")), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2)
        << "no temporary file is left behind";
}

TEST(TextFile, FailedAtomicWriteLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.File("UserSession.txt");
    WriteRaw(path, "old session\n");

    // No folder to write in.
    EXPECT_FALSE(textfile::WriteAtomically(dir.File("no/such/folder.txt"), "x"));

    // The disk fills up part way (a file size limit stands in for a full
    // disk and holds even for root).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 64;
    // Passing the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = textfile::WriteAtomically(path, std::string(4096, 'n'));
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // might go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(RawBytes(path), "old session\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
        << "the partial temporary file is removed";
}

// A writer that gives up, or never finishes, leaves the earlier file and no
// temporary one; a certified file carries a code over its whole text.
TEST(TextFile, OutputFileIsWholeOrNothing) {
    TempDir dir;
    const std::string path = dir.File("report.txt");
    WriteRaw(path, "earlier\r\n");
    {
        // Neither Finish nor Discard is called here; the end of the scope alone has to drop the
        // half-written text.
        OutputFile file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_TRUE(file.Write("half a report\n"));
    }
    {
        OutputFile file;
        ASSERT_TRUE(file.Open(path));
        file.Write("given up\n");
        file.Discard();
        EXPECT_FALSE(file.Finish());
    }
    EXPECT_EQ(RawBytes(path), "earlier\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    OutputFile file;
    int64_t line = 0;
    ASSERT_TRUE(file.Open(path));
    // line carries the placeholder's place on to FinishCertified, so the same variable must be
    // passed to both calls.
    ASSERT_TRUE(file.Write("Report\n") && verification::WritePlaceholder(file.Writer(), line));
    ASSERT_TRUE(file.Write("row 1\nrow 2\n"));
    EXPECT_EQ(RawBytes(path), "earlier\r\n") << "the old file stays until the new one is whole";
    ASSERT_TRUE(file.FinishCertified(line));
    EXPECT_EQ(verification::Validate(path), verification::Validation::Valid);
    EXPECT_FALSE(OutputFile().Open(dir.File("no/such/folder.txt")));
}

} // namespace
