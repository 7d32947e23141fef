/*
 * Checks opening files for reading, for append and as C streams, against real files, pipes, links,
 * devices and folders made in a temporary folder. Two tables of OpenCase put the read and append
 * opens through the same checks of result, error number and wording, and a case that opens goes on
 * to use the file. The other tests cover a file that grows between the open and the read, and the
 * stream and text readers, which must give the same wording when they refuse.
 */
#include "platform/InputFile.h"

#include "TempDir.h"
#include "platform/TextFile.h"
#include "platform/TextScanner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One row of an open table. `error` is an errno value and `failure` the exact wording expected,
// empty when the file opens. `maxBytes` counts only for the read test, since OpenForAppend takes
// no bound.
struct OpenCase {
    const char* name;
    std::string path;
    int64_t maxBytes;
    int error; // 0: opens
    const char* failure;
};

// A regular file `name` holding bytes, and beside it a named pipe "pipe", a
// link to the file "link", a link to /dev/zero "zero" and a folder "folder".
void MakeEveryKind(const TempDir& dir, const std::string& name, const std::string& bytes) {
    WriteBytes(dir.File(name), bytes);
    // An ASSERT macro needs a function that returns void, so this helper hands nothing back.
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    fs::create_symlink(dir.File(name), dir.File("link"));
    // /dev/zero never reaches an end, so a reader has to refuse it by its kind; waiting for its
    // last byte would hang the test.
    fs::create_symlink("/dev/zero", dir.File("zero"));
    fs::create_directory(dir.File("folder"));
}

// Reading follows links and judges what they lead to: "link" opens, and "zero" is refused as a
// device, not as a link. The bound is inclusive, so ten bytes open at 10 and fail at 9 with EFBIG.
// A missing file brings the system's own error and wording, while a wrong kind gives EINVAL.
TEST(InputFile, OpensRegularFilesWithinTheirBoundAndRefusesEverythingElse) {
    TempDir dir;
    MakeEveryKind(dir, "small.txt", "0123456789");

    const OpenCase cases[] = {
        {"a regular file", dir.File("small.txt"), inputfile::kNoLimit, 0, ""},
        {"exactly at its bound", dir.File("small.txt"), 10, 0, ""},
        {"a link to a regular file", dir.File("link"), 10, 0, ""},
        {"over its bound", dir.File("small.txt"), 9, EFBIG,
         "it is 10 bytes, more than the 9 such a file may hold"},
        {"not there", dir.File("absent"), inputfile::kNoLimit, ENOENT, "No such file or directory"},
        // Opened with no writer at the other end: a blocking open never returns.
        {"a named pipe", dir.File("pipe"), inputfile::kNoLimit, EINVAL, "it is a pipe, not a file"},
        {"a link to an endless device", dir.File("zero"), inputfile::kNoLimit, EINVAL,
         "it is a device, not a file"},
        {"a folder", dir.File("folder"), inputfile::kNoLimit, EINVAL, "it is a folder, not a file"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no error, wording or open descriptor carries over from
        // the case before.
        inputfile::InputFile file;
        EXPECT_EQ(file.Open(c.path, c.maxBytes), c.error == 0);
        EXPECT_EQ(file.Error(), c.error);
        EXPECT_EQ(file.Failure(), c.failure);
        EXPECT_EQ(file.IsOpen(), c.error == 0);
        if (c.error != 0)
            continue;
        std::string bytes;
        // One of the cases that get here has a bound of exactly ten, so this also shows that the
        // bound does not cost the last byte.
        ASSERT_TRUE(file.ReadRest(bytes));
        EXPECT_EQ(bytes, "0123456789") << "reads block as a file does";
    }
}

// A log: opened where it is named, made when missing, never through a
// link (even one to a regular file, or to nothing, whose target it would
// make) and never blocking.
TEST(InputFile, OpensForAppendOnlyARegularFileAtItsOwnName) {
    TempDir dir;
    MakeEveryKind(dir, "log.txt", "first\n");
    // The folder "elsewhere" is never made. An open that followed this link would fail with
    // ENOENT, so the EINVAL expected below shows that the link itself was refused.
    fs::create_symlink(dir.File("elsewhere/made.txt"), dir.File("dangling"));

    // Unlike the read test, a link is refused before its target matters: "zero" is called a link
    // here, while /dev/zero under its own name is called a device. A missing file is made, but a
    // missing folder is not, hence ENOENT for "absent/new.txt".
    const OpenCase cases[] = {
        {"a regular file", dir.File("log.txt"), inputfile::kNoLimit, 0, ""},
        {"a new file", dir.File("new.txt"), inputfile::kNoLimit, 0, ""},
        {"in no folder", dir.File("absent/new.txt"), inputfile::kNoLimit, ENOENT,
         "No such file or directory"},
        {"a named pipe", dir.File("pipe"), inputfile::kNoLimit, EINVAL, "it is a pipe, not a file"},
        {"a link to a regular file", dir.File("link"), inputfile::kNoLimit, EINVAL,
         "it is a link, not a file"},
        {"a link to an endless device", dir.File("zero"), inputfile::kNoLimit, EINVAL,
         "it is a link, not a file"},
        {"a link to nothing", dir.File("dangling"), inputfile::kNoLimit, EINVAL, "it is a link, not a file"},
        {"a device", "/dev/zero", inputfile::kNoLimit, EINVAL, "it is a device, not a file"},
        {"a folder", dir.File("folder"), inputfile::kNoLimit, EINVAL, "it is a folder, not a file"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        inputfile::InputFile file;
        EXPECT_EQ(file.OpenForAppend(c.path), c.error == 0);
        EXPECT_EQ(file.Error(), c.error);
        EXPECT_EQ(file.Failure(), c.failure);
        if (c.error != 0)
            continue;
        std::string before;
        // The append descriptor can be read as well. This yields "first\n" for the log and nothing
        // for the new file, and the check after the write builds on it.
        ASSERT_TRUE(file.ReadRest(before));
        ASSERT_EQ(::write(file.Fd(), "added\n", 6), 6);
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(ReadBytes(c.path), before + "added\n");
    }
    // Exactly one "added" shows that the refused case of the link to this log wrote nothing
    // through it.
    EXPECT_EQ(ReadBytes(dir.File("log.txt")), "first\nadded\n");
    EXPECT_FALSE(fs::exists(dir.File("elsewhere"))) << "a link's target was made";
}

// The open sees 5 bytes against a bound of 8 and succeeds; the file then grows to 12. ReadRest
// therefore has to hold the bound by itself, and it fails with nothing handed over, not with the
// first 8 bytes.
TEST(InputFile, BoundHoldsForAFileThatGrowsAfterItWasOpened) {
    TempDir dir;
    WriteBytes(dir.File("grows.txt"), "12345");
    inputfile::InputFile file;
    ASSERT_TRUE(file.Open(dir.File("grows.txt"), 8));
    WriteBytes(dir.File("grows.txt"), "123456789012");
    std::string bytes;
    EXPECT_FALSE(file.ReadRest(bytes));
    EXPECT_EQ(file.Error(), EFBIG);
    EXPECT_TRUE(bytes.empty());
}

TEST(InputFile, StreamsForUpdateAndTheTextReadersSayWhyTheyRefuse) {
    TempDir dir;
    WriteBytes(dir.File("data.bin"), "abcdef");
    // "rb+" updates in place without emptying the file, so writing at offset 2 replaces only the
    // 'c' of "abcdef".
    std::FILE* stream = inputfile::OpenStream(dir.File("data.bin"), "rb+");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fseek(stream, 2, SEEK_SET), 0);
    ASSERT_EQ(std::fputc('X', stream), 'X');
    // Closing flushes the stream's buffer, so it has to come before the file is read back.
    EXPECT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(ReadBytes(dir.File("data.bin")), "abXdef");

    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    std::string failure;
    EXPECT_EQ(inputfile::OpenStream(dir.File("pipe"), "rb", inputfile::kNoLimit, &failure), nullptr);
    EXPECT_EQ(failure, "it is a pipe, not a file");

    TextFileReader reader;
    EXPECT_FALSE(reader.Open(dir.File("pipe")));
    EXPECT_EQ(reader.Failure(), "it is a pipe, not a file");
    // The same reader is used again after a refusal, and its wording must now be about this open
    // and not the pipe.
    EXPECT_FALSE(reader.Open(dir.File("data.bin"), 3));
    EXPECT_EQ(reader.Failure(), "it is 6 bytes, more than the 3 such a file may hold");

    std::string text;
    // With no limit on the size, only the check of the kind keeps this call from reading forever.
    EXPECT_FALSE(textfile::ReadAll("/dev/zero", text, inputfile::kNoLimit, &failure));
    EXPECT_EQ(failure, "it is a device, not a file");

    // Starts as None, so NotOpened below can only have been set by the call.
    TextScanner::LoadError error = TextScanner::LoadError::None;
    EXPECT_FALSE(TextScanner::FromFile(dir.Path(), &error, &failure));
    EXPECT_EQ(error, TextScanner::LoadError::NotOpened);
    EXPECT_EQ(failure, "it is a folder, not a file");

    // Builds the tail of a message from a path and a reason; with an empty reason the brackets are
    // left out too.
    EXPECT_EQ(inputfile::Said("/x/a.txt", "why"), ": /x/a.txt (why)");
    EXPECT_EQ(inputfile::Said("/x/a.txt", ""), ": /x/a.txt");
}

} // namespace
