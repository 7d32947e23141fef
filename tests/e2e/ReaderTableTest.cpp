// Every reader of a file named from outside, given what is no file: a named
// pipe with no writer, a folder and the endless /dev/zero. Each must refuse
// it with its own error, at once: a blocking open of the pipe or a read of
// /dev/zero to its end would hold the program for good. Each read runs in a
// child process under a guard, so a reader that hangs fails its case
// instead of the whole run.
#include "tests/toolmodel/ToolStringTestSupport.h"

#include "app/ParameterFile.h"
#include "datafiles/BinFile.h"
#include "datafiles/DepthFileReader.h"
#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/LogLoads.h"
#include "datafiles/PressureCalFile.h"
#include "datafiles/TimeDataLoader.h"
#include "link/ScriptRunner.h"
#include "platform/TaggedSections.h"
#include "platform/TextFile.h"
#include "platform/TextScanner.h"
#include "platform/VerificationCode.h"
#include "survey/VornSurvey.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/ToolCatalogue.h"
#include "toolmodel/ToolManager.h"
#include "transfer/BinRecalibration.h"
#include "transfer/DataCollectionDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using toolstringtest::RecordingSink;

// What a reader said about the file: its message or refusal, "" when it took
// the file as readable.
using Reader = std::function<std::string(const std::string& path)>;

// Only the last entry counts: code 7 with extra text " x" gives "posted 7 x", and an empty sink
// gives "", which the table takes as no refusal. The extra text is kept because some cases look
// for the path and the reason in it.
std::string Posted(const RecordingSink& sink) {
    return sink.m_entries.empty()
               ? std::string()
               : "posted " + std::to_string(sink.m_entries.back().code) + sink.m_entries.back().extra;
}

// Runs read(path) in a child process; nothing when it did not end within
// the guard (the child is killed).
std::optional<std::string> ReadGuarded(const Reader& read, const std::string& path) {
    int out[2];
    if (::pipe(out) != 0)
        return std::string("no pipe");
    // The child gets a copy of this process, so the reader and its path need no passing over; only
    // the answer has to come back, through the pipe.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string said = read(path);
        if (said.empty())
            said = "";
        // An empty answer writes nothing, and the parent then sees just the end of the pipe. The
        // child leaves by _exit so that it neither returns into the test run nor runs the exit
        // handlers it inherited.
        [[maybe_unused]] const ssize_t n = ::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    // The parent's own write end is closed by now; left open, it would keep the pipe from ever
    // reaching its end and every reader would seem to hang.
    std::string said;
    bool ended = false;
    // The steady clock keeps the guard at 20 s even if the system time is changed during the run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        pollfd p{out[0], POLLIN, 0};
        // Waiting at most 100 ms at a time lets the loop look at the limit again while the child
        // is silent. A closed pipe also wakes the poll, so a child that ends is noticed without
        // delay.
        if (::poll(&p, 1, 100) > 0) {
            char block[512];
            const ssize_t n = ::read(out[0], block, sizeof block);
            // An answer longer than the block arrives in pieces: 700 bytes need at least two
            // reads, so the loop goes on until the pipe ends.
            if (n > 0) {
                said.append(block, size_t(n));
                continue;
            }
            // A read of 0 means the child's end is closed. A child that crashed before writing
            // also comes here, with an empty answer, and its case then fails as taken as readable.
            ended = true;
            break;
        }
    }
    ::close(out[0]);
    // The kill must come before waitpid, which would otherwise wait for as long as the reader
    // hangs. Waiting is needed in both outcomes so that no finished child is left behind.
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!ended)
        return std::nullopt;
    return said;
}

// One row of the table. The read function must turn every refusal into a non-empty text and
// success into "", since the test sees nothing else of the reader.
struct ReaderCase {
    const char* name;
    Reader read;
    bool namesThePath; // its error carries the path and the reason
};

TEST(ReaderTable, EveryReaderRefusesAPipeAFolderAndAnEndlessDeviceAtOnce) {
    const ReaderCase readers[] = {
        {"text lines",
         [](const std::string& p) {
             TextFileReader r;
             return r.Open(p) ? std::string() : r.Failure();
         },
         false},
        {"whole text",
         [](const std::string& p) {
             std::string text, failure;
             // No size limit is set, so the refusal of /dev/zero cannot come from a limit given
             // here.
             return textfile::ReadAll(p, text, inputfile::kNoLimit, &failure) ? std::string() : failure;
         },
         false},
        {"text scanner (LAS, depth and station files)",
         [](const std::string& p) {
             std::string failure;
             return TextScanner::FromFile(p, nullptr, &failure) ? std::string() : failure;
         },
         false},
        {"tagged sections",
         [](const std::string& p) {
             std::vector<std::string> out;
             // This reader gives a status and no text, so a fixed word stands for the refusal. Any
             // other status, such as a section not found, yields "" and fails the case.
             return tagged::ReadSection(p, "&STARTTS", "&ENDTS", out) == tagged::FileNotOpened ? "refused"
                                                                                               : "";
         },
         false},
        {"verification code",
         [](const std::string& p) {
             std::string failure;
             return verification::Validate(p, &failure) == verification::Validation::FileNotOpened
                        ? inputfile::Said(p, failure)
                        : "";
         },
         true},
        {"tool catalogue",
         [](const std::string& p) {
             std::string failure;
             return ToolCatalogue::Load(p, &failure) ? std::string() : failure;
         },
         false},
        {"channel filters",
         [](const std::string& p) {
             CTOOLS tools;
             tools.m_channelFiltersPath = p;
             std::string failure;
             // A result of 0 counts as the refusal here, and the reason comes back through the
             // failure text.
             return tools.LoadChannelFilters(&failure) == 0 ? inputfile::Said(p, failure) : "";
         },
         true},
        {"program file into the ToolString Manager",
         [](const std::string& p) {
             RecordingSink sink;
             CToolManager manager(sink, "/nonexistent");
             // The load's outcome is read from what it posts to the sink, not from a return value.
             manager.LoadFromPrg(p);
             return Posted(sink);
         },
         true},
        {"parameter file",
         [](const std::string& p) {
             ProgramParameters parameters{};
             const auto result = parameterfile::Import(p, parameters);
             // Only NotOpened passes the failure on; a file opened and then rejected for its
             // contents would give "" and fail the case.
             return result.status == parameterfile::ImportStatus::NotOpened ? result.failure : std::string();
         },
         false},
        {"pressure calibration",
         [](const std::string& p) {
             PressureCalFile cal;
             const PressureCalResult r = ReadPressureCalFile(p, cal);
             return r.Ok() ? std::string() : r.detail;
         },
         false},
        {"HURB calibration into a binary file",
         [](const std::string& p) {
             std::array<double, 30> coefficients{};
             return recal::ReadHurbCalFile(p, coefficients).opened ? "" : "refused";
         },
         false},
        {"binary file",
         [](const std::string& p) {
             BinFileReader reader;
             return reader.Open(p).message;
         },
         true},
        {"binary file patched in place",
         [](const std::string& p) {
             // This one opens the file in order to change it, so it needs a row apart from the
             // plain binary reader.
             return recal::WriteNibrReference(p, 1) == recal::PatchResult::NotOpened ? "refused" : "";
         },
         false},
        {"VORN log header",
         [](const std::string& p) {
             VornLogHeader header;
             std::string message;
             // Any error is accepted as a refusal here, not just a failure to open.
             return ReadVornLogHeader(p, VornKind::VornM, header, message) == VornLogError::None ? ""
                                                                                                 : "refused";
         },
         false},
        {"job header",
         [](const std::string& p) {
             JobHeader header;
             double serial = 0;
             std::string failure;
             return header.LoadFile(p, "m", serial, &failure) == JobHeader::LoadResult::NotOpened
                        ? inputfile::Said(p, failure)
                        : "";
         },
         true},
        {"depth file",
         [](const std::string& p) {
             DepthFileData data;
             // The same kind of file is read again in the next row through LoadDepthData, where
             // the path and the reason must also reach the posted message.
             return ReadDepthFile(p, DEPTH_FILE_LAS, data) == DepthLoadError::NotOpened ? "refused" : "";
         },
         false},
        {"depth file into the depth plot",
         [](const std::string& p) {
             RecordingSink sink;
             LogDocument logs;
             DepthLoadRequest request;
             request.path = p;
             request.fileType = DEPTH_FILE_LAS;
             request.confirmDate = false;
             LoadDepthData(logs, request, sink);
             return Posted(sink);
         },
         true},
        {"time data",
         [](const std::string& p) {
             TimeDataLoader loader(false);
             return loader.Open(p) ? std::string() : loader.GetFailure().extraText;
         },
         true},
        {"continuous-mode check",
         [](const std::string& p) { return IsContinuousModeFile(p) ? "" : "refused"; }, false},
        {"binary script",
         [](const std::string& p) {
             RecordingSink sink;
             CScriptRunner::Context context;
             context.sink = &sink;
             CScriptRunner runner(context);
             // The context must hold the sink before the runner is built from it, as the refusal
             // is read from there.
             runner.OpenScript(p);
             return Posted(sink);
         },
         true},
    };

    TempDir dir;
    // An assertion, because without the pipe its rows would be refused merely for a missing file.
    // Nothing ever opens it for writing, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    fs::create_directory(dir.File("folder"));
    // A link puts the device under a path in the temporary folder, and the expected reason
    // describes the link's target, not the link.
    fs::create_symlink("/dev/zero", dir.File("zero"));
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } things[] = {
        {"a named pipe", dir.File("pipe"), "it is a pipe, not a file"},
        {"a folder", dir.File("folder"), "it is a folder, not a file"},
        {"a link to /dev/zero", dir.File("zero"), "it is a device, not a file"},
    };
    for (const ReaderCase& reader : readers) {
        for (const auto& thing : things) {
            SCOPED_TRACE(std::string(reader.name) + ", " + thing.name);
            const std::optional<std::string> said = ReadGuarded(reader.read, thing.path);
            // A hang ends the whole test here, so the remaining readers do not each wait out the
            // 20 s guard. The checks below only record a failure and let the table go on.
            ASSERT_TRUE(said) << "the reader hung";
            EXPECT_FALSE(said->empty()) << "taken as readable";
            if (reader.namesThePath) {
                // The path and the reason are looked for separately, so the wording around them is
                // free to change.
                EXPECT_NE(said->find(thing.path), std::string::npos) << *said;
                EXPECT_NE(said->find(thing.reason), std::string::npos) << *said;
            }
        }
    }
}

} // namespace
