#include "AppTestSupport.h"

#include "app/MessagesWindow.h"
#include "platform/ScriptedUiServices.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

const std::string kDashes(50, '-');
const std::string kIndent(30, ' ');

std::string DateBlock(const char* date) {
    return "\n" + kDashes + "\n---------------- DATE: " + date + " ----------------\n" + kDashes + "\n";
}

class MessagesWindowTest : public ::testing::Test {
protected:
    // One run of the program: a messages window on the fixed clock.
    std::unique_ptr<CMessagesWindow> NewRun() {
        auto window = std::make_unique<CMessagesWindow>();
        window->m_now = [this] { return m_now; };
        window->m_runModal = [this] { ++m_modalRuns; };
        return window;
    }
    void At(int year, int month, int day, int hour, int minute, int second) {
        m_now = CTime(year, month, day, hour, minute, second);
    }

    apptest::TempFolder m_folder;
    ScopedScriptedUi m_ui;
    CTime m_now;
    int m_modalRuns = 0;
};

TEST_F(MessagesWindowTest, SessionLogOfAScriptedRun) {
    const std::string march = m_folder.File("VardexQDX_SessionLog_03-2027.log");

    At(2027, 3, 5, 8, 15, 30);
    auto run = NewRun();
    run->OpenSessionLog(m_folder.Path(), 66642);
    EXPECT_EQ(run->m_logPath, march);
    At(2027, 3, 5, 8, 16, 0);
    run->AddMessage(7, MessageKind::WARNING, 0, "Battery low", true, true, false, "Message");
    At(2027, 3, 5, 8, 17, 5);
    run->AddMessage(0, MessageKind::ERROR, 135, "\n/data/job.bin\nsecond", true, true, false, "Message");
    At(2027, 3, 5, 8, 18, 0);
    run->AddMessage(246, MessageKind::MESSAGE, 0, "Configuration File saved:  /data/a.prg", false, true,
                    false, "");
    At(2027, 3, 5, 8, 19, 0);
    m_ui.QueueAnswer(UiServices::No);
    EXPECT_EQ(
        run->AddMessage(0, MessageKind::QUESTION, 0, "Erase all plots?", false, true, false, "Question"), 0);
    At(2027, 3, 5, 9, 0, 0);
    run->CloseSessionLog();

    const std::string firstRun = "Vardex QDX Session LOG File\nMonth: 03-2027 \n" + DateBlock("05-03-2027") +
                                 "\n     ---------- Session Start: 08:15:30 ----------\n"
                                 "                Units: 66642\n"
                                 "     08:16:00 :  WARNING007 : Battery low\n"
                                 "     08:17:05 :  ERROR      : The requested file could not be opened\n" +
                                 kIndent + "/data/job.bin\n" + kIndent + "second\n" +
                                 "     08:18:00 :  MESSAGE246 : Configuration File saved:  /data/a.prg\n"
                                 "     08:19:00 :  QUESTION: Erase all plots?\n" +
                                 kIndent + "RESPONSE: NO\n" +
                                 "     ---------- Session Stop:  09:00:00 ---------- \n";
    EXPECT_EQ(apptest::ReadBytes(march), Crlf(firstRun));

    // A second run the same day that logs nothing adds nothing at all.
    At(2027, 3, 5, 10, 0, 0);
    run = NewRun();
    run->OpenSessionLog(m_folder.Path(), 66642);
    run->AddMessage(1, MessageKind::WARNING, 0, "listed only", true, false, false, "");
    run->CloseSessionLog();
    EXPECT_EQ(apptest::ReadBytes(march), Crlf(firstRun));

    // The next day gets its date block; only the first logged line has the header.
    At(2027, 3, 6, 7, 0, 0);
    run = NewRun();
    run->OpenSessionLog(m_folder.Path(), 0x8000 | 0x20);
    At(2027, 3, 6, 7, 1, 0);
    run->WriteLogLine("first");
    run->WriteLogLine("second");
    At(2027, 3, 6, 7, 2, 0);
    run->CloseSessionLog();
    const std::string secondDay = DateBlock("06-03-2027") +
                                  "\n     ---------- Session Start: 07:00:00 ----------\n"
                                  "                Units: 32800\n"
                                  "     07:01:00 : first\n"
                                  "     07:01:00 : second\n"
                                  "     ---------- Session Stop:  07:02:00 ---------- \n";
    EXPECT_EQ(apptest::ReadBytes(march), Crlf(firstRun + secondDay));

    // A new month starts a new file with its title lines.
    At(2027, 4, 1, 6, 30, 0);
    run = NewRun();
    run->OpenSessionLog(m_folder.Path(), 66642);
    run->CloseSessionLog();
    EXPECT_EQ(apptest::ReadBytes(m_folder.File("VardexQDX_SessionLog_04-2027.log")),
              Crlf("Vardex QDX Session LOG File\nMonth: 04-2027 \n" + DateBlock("01-04-2027")));
    EXPECT_EQ(apptest::ReadBytes(march), Crlf(firstRun + secondDay));
}

TEST_F(MessagesWindowTest, WarningsAndErrorsAreListedAndShown) {
    auto run = NewRun();
    At(2027, 3, 5, 8, 16, 0);
    run->AddMessage(7, MessageKind::WARNING, 0, "Battery low", true, false, true, "Message");
    At(2027, 3, 5, 8, 17, 5);
    run->AddMessage(0, MessageKind::WARNING, 0, "No code", true, false, false, "");
    run->AddMessage(12, MessageKind::ERROR, 135, " /x.bin", true, false, false, "");
    run->AddMessage(13, MessageKind::ERROR, 135, "", false, false, false, "");

    EXPECT_EQ(run->m_times, (std::vector<std::string>{"08:16:00", "08:17:05", "08:17:05"}));
    EXPECT_EQ(run->m_types, (std::vector<std::string>{"WARNING007", "WARNING", "ERROR012"}));
    EXPECT_EQ(run->m_texts, (std::vector<std::string>{"Battery low", "No code",
                                                      "The requested file could not be opened /x.bin"}));
    EXPECT_EQ(run->m_detailText, "ERROR012\n08:17:05\nThe requested file could not be opened /x.bin\n");
    EXPECT_EQ(m_modalRuns, 3);
    // The first warning asked for a box as well.
    ASSERT_EQ(m_ui.Records().size(), 1u);
    EXPECT_EQ(m_ui.Records()[0].text, "Battery low");

    run->AddMessage(0, MessageKind::WARNING, 0, "", true, false, false, "");
    EXPECT_EQ(run->m_detailText, "WARNING   \n08:17:05\n\n");
    run->ClearLists();
    EXPECT_TRUE(run->m_times.empty() && run->m_types.empty() && run->m_texts.empty());
}

TEST_F(MessagesWindowTest, EveryKindShowsTheBoxItAsksFor) {
    using Kind = ScriptedUiServices::Kind;
    using Icon = UiServices::Icon;
    struct Case {
        MessageKind kind;
        bool toWindow;
        bool showBox;
        const char* caption;
        Kind shownKind; // what the box is, when one is shown
        Icon icon;
        const char* shownCaption;
        int listed;
    };
    const Case cases[] = {
        {MessageKind::MESSAGE, false, true, "Message", Kind::Message, Icon::Information, "Message", 0},
        {MessageKind::MESSAGE, true, false, "Message", Kind::Message, Icon::Information, nullptr, 0},
        {MessageKind::WARNING, false, true, "Note", Kind::Message, Icon::Warning, "Note", 0},
        {MessageKind::WARNING, true, true, "", Kind::Message, Icon::Warning, "Warning", 1},
        {MessageKind::WARNING, true, false, "Note", Kind::Message, Icon::Warning, nullptr, 1},
        {MessageKind::ERROR, false, true, "Error", Kind::Message, Icon::Error, "Error", 0},
        {MessageKind::ERROR, true, true, "", Kind::Message, Icon::Error, "Error", 1},
        {MessageKind::ERROR, true, false, "Error", Kind::Message, Icon::Error, nullptr, 1},
        {MessageKind::QUESTION, false, true, "Ask", Kind::YesNo, Icon::Question, "Ask", 0},
        {MessageKind::QUESTION, false, false, "Ask", Kind::YesNo, Icon::Question, "Ask", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " window " << c.toWindow << " box " << c.showBox);
        auto run = NewRun();
        m_ui.Clear();
        m_modalRuns = 0;
        m_ui.QueueAnswer(UiServices::No);
        run->AddMessage(0, c.kind, kBlankText, "Incorrect Arguments", c.toWindow, false, c.showBox,
                        c.caption);
        const auto& records = m_ui.Records();
        if (!c.shownCaption) {
            EXPECT_TRUE(records.empty());
        } else {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].kind, c.shownKind);
            EXPECT_EQ(records[0].caption, c.shownCaption);
            EXPECT_EQ(records[0].text, std::string(LoadString(kBlankText)) + "Incorrect Arguments");
            if (c.shownKind == Kind::Message) {
                EXPECT_EQ(records[0].icon, c.icon);
            }
        }
        EXPECT_EQ(int(run->m_texts.size()), c.listed);
        EXPECT_EQ(m_modalRuns, c.listed);
    }
}

TEST_F(MessagesWindowTest, BoxesQuestionsAndTheLinkTimeout) {
    auto run = NewRun();
    At(2027, 3, 5, 8, 0, 0);
    run->OpenSessionLog(m_folder.Path(), 66642);

    run->AddMessage(403, MessageKind::MESSAGE, 291, "", true, false, true, "Message");
    // The link time-out shows only its own box: nothing is logged or listed.
    run->AddMessage(110, MessageKind::ERROR, 134, "", true, true, true, "Message");
    m_ui.QueueAnswer(UiServices::Yes);
    EXPECT_EQ(run->AddMessage(0, MessageKind::QUESTION, 0, "Erase?", true, true, false, "Plots"), 1);
    // Other kinds do nothing.
    EXPECT_EQ(run->AddMessage(1, static_cast<MessageKind>(0x84), 135, "", true, true, true, "x"), 0);
    // An unknown string id leaves the extra text alone.
    run->AddMessage(5, MessageKind::MESSAGE, 65000, "only this", false, true, false, "");

    const auto& records = m_ui.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].caption, "Message");
    EXPECT_EQ(records[0].text, LoadString(291));
    EXPECT_EQ(records[1].caption, "Connection Error");
    EXPECT_EQ(records[1].text, "Timeout while waiting for the device's answer");
    EXPECT_EQ(records[2].kind, ScriptedUiServices::Kind::YesNo);
    EXPECT_EQ(records[2].caption, "Plots");
    EXPECT_TRUE(run->m_types.empty());
    EXPECT_EQ(m_modalRuns, 0);

    // A time-out with its own explanation is listed and logged, no box.
    run->AddMessage(103, MessageKind::ERROR, 134, ": VORN-M link lost", true, true, false, "");
    EXPECT_EQ(run->m_types, (std::vector<std::string>{"ERROR103"}));
    EXPECT_EQ(run->m_texts[0], "Timeout while waiting for the device's answer: VORN-M link lost");
    EXPECT_EQ(m_ui.Records().size(), 3u);

    const std::string log = apptest::ReadBytes(run->m_logPath);
    EXPECT_EQ(log.find("ERROR110"), std::string::npos);
    EXPECT_NE(log.find(" ERROR103   : Timeout while waiting for the device's answer: VORN-M link lost"),
              std::string::npos);
    EXPECT_NE(log.find(Crlf("     08:00:00 :  QUESTION: Erase?\n" + kIndent + "Response: YES\n")),
              std::string::npos);
    EXPECT_NE(log.find(Crlf("     08:00:00 :  MESSAGE005 : only this\n")), std::string::npos);
}

TEST_F(MessagesWindowTest, LowerLayersPostThroughTheSinkAlone) {
    auto run = NewRun();
    At(2027, 3, 5, 8, 0, 0);
    run->OpenSessionLog(m_folder.Path(), 66642);
    MessageSink& sink = *run;
    sink.PostError(12, kCouldNotOpenFile, " /x.bin");
    sink.PostWarning(7, kFilterFileNotFound);
    sink.ShowMessage(403, kVerificationValid, "", "Message");
    sink.LogMessage(0, kOptionDialog);
    m_ui.QueueAnswer(UiServices::No);
    EXPECT_EQ(sink.AskQuestion(0, kBlankText, "Erase?", "Plots"), 0);

    EXPECT_EQ(run->m_types, (std::vector<std::string>{"ERROR012", "WARNING007"}));
    EXPECT_EQ(run->m_texts[0], "The requested file could not be opened /x.bin");
    const auto& records = m_ui.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "Valid File. \n Verification Code Validated.");
    EXPECT_EQ(records[1].kind, ScriptedUiServices::Kind::YesNo);
    const std::string log = apptest::ReadBytes(run->m_logPath);
    EXPECT_NE(log.find(" MESSAGE    : Option Dialog"), std::string::npos);
    EXPECT_EQ(log.find("Verification Code Validated"), std::string::npos); // a box only
}

// Files written by this process may grow to `bytes` at most while it lives
// (the way a full disk stops a write part way); SIGXFSZ is ignored, so a
// write past it fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(MessagesWindowTest, ALineThatCannotBeWrittenWholeIsNotWrittenAtAll) {
    const std::string header = "\n     ---------- Session Start: 08:00:00 ----------\n"
                               "                Units: 66642\n";
    At(2027, 3, 5, 8, 0, 0);
    auto run = NewRun();
    EXPECT_EQ(run->OpenSessionLog(m_folder.Path(), 66642), "");
    run->WriteLogLine("before");
    const std::string opened = apptest::ReadBytes(run->m_logPath);

    // A full disk: the line (and the text that would follow it) stops part way.
    {
        const FileSizeLimit limit(opened.size() + 10);
        run->AddMessage(0, MessageKind::MESSAGE, 135, " /data/job.bin", false, true, false, "");
        EXPECT_EQ(apptest::ReadBytes(run->m_logPath), opened) << "no part of the line is left";
        run->WriteLogLine("also lost");
    }
    // Told once, in the window and not in the log, with the log's path.
    ASSERT_EQ(run->m_texts.size(), 1u);
    EXPECT_EQ(run->m_types[0], "WARNING");
    EXPECT_EQ(run->m_texts[0], LoadString(kSessionLogNotWritten) + run->m_logPath + " (File too large)");
    EXPECT_EQ(m_modalRuns, 1);

    // Writing works again: the header comes again before the next line.
    At(2027, 3, 5, 8, 5, 0);
    run->WriteLogLine("after");
    At(2027, 3, 5, 8, 6, 0);
    run->CloseSessionLog();
    EXPECT_EQ(apptest::ReadBytes(run->m_logPath),
              opened + Crlf(header + "     08:05:00 : after\n" +
                            "     ---------- Session Stop:  08:06:00 ---------- \n"));
    EXPECT_EQ(run->m_texts.size(), 1u);
}

TEST_F(MessagesWindowTest, ALogThatCannotBeOpenedIsToldOnceAndNeverLogged) {
    // A program folder that is no folder: its path is a file, or it is missing.
    apptest::WriteBytes(m_folder.File("file"), "x");
    const std::pair<std::string, std::string> folders[] = {
        {m_folder.File("file"), "Not a directory"},
        {m_folder.File("missing/folder"), "No such file or directory"}};
    for (const auto& [folder, reason] : folders) {
        SCOPED_TRACE(folder);
        m_modalRuns = 0;
        At(2027, 3, 5, 8, 0, 0);
        auto run = NewRun();
        run->m_logPath = folder + "/" + CMessagesWindow::SessionLogName(m_now);
        // Lines logged on their own: the first one shows the window.
        run->WriteLogLine("one");
        EXPECT_EQ(m_modalRuns, 1);
        run->AddMessage(0, MessageKind::MESSAGE, 0, "two", false, true, false, "");
        // An entry listed while the notice is still unshown shows both in one window.
        run->AddMessage(9, MessageKind::ERROR, 0, "three", true, true, false, "");
        EXPECT_EQ(m_modalRuns, 2);
        EXPECT_EQ(run->m_types, (std::vector<std::string>{"WARNING", "ERROR009"}));
        EXPECT_EQ(run->m_texts[0], LoadString(kSessionLogNotWritten) + run->m_logPath + " (" + reason + ")");
        run->CloseSessionLog();
        EXPECT_FALSE(std::filesystem::exists(run->m_logPath));
    }
}

TEST_F(MessagesWindowTest, ALogThatCannotBeOpenedAtStartIsLeftToTheCaller) {
    // The month's title lines wait for the first line that can be written.
    At(2027, 3, 5, 8, 0, 0);
    auto run = NewRun();
    {
        const FileSizeLimit limit(0);
        EXPECT_EQ(run->OpenSessionLog(m_folder.Path(), 66642), "File too large");
        run->WriteLogLine("lost");
    }
    EXPECT_TRUE(run->m_texts.empty()) << "start-up tells the operator itself";
    EXPECT_EQ(m_modalRuns, 0);
    At(2027, 3, 5, 8, 1, 0);
    run->WriteLogLine("kept");
    EXPECT_EQ(apptest::ReadBytes(run->m_logPath),
              Crlf("Vardex QDX Session LOG File\nMonth: 03-2027 \n" + DateBlock("05-03-2027") +
                   "\n     ---------- Session Start: 08:00:00 ----------\n"
                   "                Units: 66642\n"
                   "     08:01:00 : kept\n"));

    // No folder at all: nothing is logged and nothing is said here.
    auto none = NewRun();
    EXPECT_EQ(none->OpenSessionLog("", 66642), "");
    none->WriteLogLine("nowhere");
    EXPECT_TRUE(none->m_texts.empty());
    EXPECT_TRUE(none->m_logPath.empty());
}

// A log that is a hard link (a second name of a file elsewhere) or a file
// of another user is never appended to: at start-up it is refused with the
// reason (the caller then keeps the log elsewhere), and a log made a link
// while the program runs takes no more lines, which is said once. The
// file behind it stays as it was.
TEST_F(MessagesWindowTest, ALogThatIsAHardLinkOrAnotherUsersFileIsNotAppendedTo) {
    At(2027, 3, 5, 8, 0, 0);
    const std::string log = m_folder.File(CMessagesWindow::SessionLogName(m_now));
    const std::string outside = m_folder.File("outside.txt");
    apptest::WriteBytes(outside, "someone's notes\r\n");
    std::filesystem::create_hard_link(outside, log);
    auto run = NewRun();
    EXPECT_EQ(run->OpenSessionLog(m_folder.Path(), 66642), "it has 2 hard links, not one");
    EXPECT_TRUE(run->m_logRefused);
    EXPECT_EQ(apptest::ReadBytes(outside), "someone's notes\r\n");
    std::filesystem::remove(log);

    // Linked while the program runs: the next lines are refused, said once.
    run = NewRun();
    EXPECT_EQ(run->OpenSessionLog(m_folder.Path(), 66642), "");
    run->WriteLogLine("kept");
    const std::string kept = apptest::ReadBytes(log);
    std::filesystem::create_hard_link(log, m_folder.File("second name.log"));
    run->WriteLogLine("not kept");
    run->WriteLogLine("nor this");
    run->CloseSessionLog();
    EXPECT_EQ(apptest::ReadBytes(log), kept);
    EXPECT_EQ(run->m_texts, (std::vector<std::string>{LoadString(kSessionLogNotWritten) + log +
                                                      " (it has 2 hard links, not one)"}));
    EXPECT_EQ(m_modalRuns, 1);
    std::filesystem::remove(m_folder.File("second name.log"));

    // Another user's file, where the tests run as root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
        run = NewRun();
        EXPECT_EQ(run->OpenSessionLog(m_folder.Path(), 66642), "it belongs to another user");
        EXPECT_TRUE(run->m_logRefused);
        EXPECT_EQ(apptest::ReadBytes(log), kept);
    }
}

// The day's date block is found at the end of the log, whatever lies
// before it: a log of 2 GB (sparse) is not read, and the block goes in
// once a day.
TEST_F(MessagesWindowTest, ALargeLogIsReadOnlyAtItsEnd) {
    At(2027, 3, 5, 8, 0, 0);
    const std::string log = m_folder.File(CMessagesWindow::SessionLogName(m_now));
    const std::string title =
        Crlf("Vardex QDX Session LOG File\nMonth: 03-2027 \n" + DateBlock("04-03-2027"));
    apptest::WriteBytes(log, title);
    std::filesystem::resize_file(log, uintmax_t(2) << 30);
    auto run = NewRun();
    EXPECT_EQ(run->OpenSessionLog(m_folder.Path(), 66642), "");
    run->CloseSessionLog();
    const uintmax_t withBlock = std::filesystem::file_size(log);
    EXPECT_EQ(withBlock, (uintmax_t(2) << 30) + Crlf(DateBlock("05-03-2027")).size());

    // The same day again: the block is there, nothing is added.
    At(2027, 3, 5, 9, 0, 0);
    run = NewRun();
    EXPECT_EQ(run->OpenSessionLog(m_folder.Path(), 66642), "");
    EXPECT_EQ(std::filesystem::file_size(log), withBlock);
    // A block of today's date across two pieces of the backward read is
    // found as well: one line makes the log end 64 KiB after the middle of
    // the block's date marker.
    const size_t marker = std::string("\r\n" + kDashes + "\r\n").size();
    const size_t header =
        Crlf("\n     ---------- Session Start: 09:00:00 ----------\n                Units: 66642\n").size();
    const size_t line = std::string("     09:01:00 : ").size() + 2;
    const uintmax_t block = withBlock - (uintmax_t(2) << 30);
    At(2027, 3, 5, 9, 1, 0);
    run->WriteLogLine(std::string(size_t(marker + 10 + 65536 - block) - header - line, 'x'));
    ASSERT_EQ(std::filesystem::file_size(log), (uintmax_t(2) << 30) + marker + 10 + 65536);
    At(2027, 3, 5, 10, 0, 0);
    const uintmax_t before = std::filesystem::file_size(log);
    run = NewRun();
    EXPECT_EQ(run->OpenSessionLog(m_folder.Path(), 66642), "");
    EXPECT_EQ(std::filesystem::file_size(log), before);
}

// Programs started together (a second window, a script run beside the
// operator's) open a fresh log at the same moment: its title lines and the
// day's date block go in once.
TEST_F(MessagesWindowTest, ProgramsStartedTogetherBeginTheLogOnce) {
    constexpr int kPrograms = 6;
    constexpr int kRounds = 20;
    const std::string begun =
        Crlf("Vardex QDX Session LOG File\nMonth: 03-2027 \n" + DateBlock("05-03-2027"));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string folder = m_folder.File("round" + std::to_string(round));
        std::filesystem::create_directory(folder);
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> programs;
        for (int i = 0; i < kPrograms; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Every program opens the log once the test lets them all go.
                ::close(start[1]);
                char go = 0;
                while (::read(start[0], &go, 1) < 0 && errno == EINTR) {
                }
                CMessagesWindow window;
                window.m_now = [] { return CTime(2027, 3, 5, 8, 0, 0); };
                ::_exit(window.OpenSessionLog(folder, 66642).empty() ? 0 : 1);
            }
            if (pid > 0)
                programs.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t pid : programs) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        ASSERT_EQ(programs.size(), size_t(kPrograms));
        EXPECT_EQ(apptest::ReadBytes(folder + "/VardexQDX_SessionLog_03-2027.log"), begun);
    }
}

TEST(StringTable, EveryNamedIdHasItsText) {
    const StringId named[] = {kBlankText,
                              kReplyTimeout,
                              kCouldNotOpenFile,
                              kFilterFileNotFound,
                              kClosePointsCollection,
                              kOptionDialog,
                              kNotAParameterDefinition,
                              kParameterVersionNotSupported,
                              kVerificationVersionUnknown,
                              kVerificationCorrupted,
                              kVerificationValid,
                              kVerificationNotFound,
                              kCloseIntervalSelection,
                              kPromptPlotData,
                              kPromptToolConnection,
                              kPromptFileOpen};
    for (StringId id : named)
        EXPECT_NE(FindString(static_cast<int>(id)), nullptr) << id;
}

TEST(StringTable, RowsAreSortedAndUnique) {
    const StringTableEntry* rows = StringTableRows();
    for (int i = 1; i < StringTableRowCount(); ++i)
        EXPECT_LT(rows[i - 1].id, rows[i].id) << "row " << i;
    EXPECT_STREQ(LoadString(292), "Verification Code not found");
    EXPECT_STREQ(LoadString(290), "Corrupted File.\n   Verification Code doesn't match.");
    EXPECT_EQ(FindString(1), nullptr);
    EXPECT_STREQ(LoadString(1), "");
}

} // namespace
