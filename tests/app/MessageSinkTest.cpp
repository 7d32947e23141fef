#include "AppTestSupport.h"

#include "app/MessagesWindow.h"
#include "platform/MessageSink.h"
#include "platform/ScriptedUiServices.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace messagesinktest {

using Kind = ScriptedUiServices::Kind;
using Icon = UiServices::Icon;

// What the operator is left with after one post through a helper into the
// messages window: the entry it lists, the session log line it adds, the box
// it puts up, and what the post returns when a question is answered Yes.
struct Expected {
    const char* name;
    std::function<int(MessageSink&)> post;
    const char* listedType; // nullptr: not listed
    const char* logged;     // the log line after the time, nullptr: not logged
    std::optional<Kind> box;
    Icon icon;
    int result;
};

// Every helper, posted into the real messages window with its session log:
// only warnings and errors are listed, each helper logs and shows what its
// name says, and the box carries the caption given.
TEST(MessageSinkTest, EachHelperListsLogsAndShowsWhatItsNameSays) {
    const std::string extra = " /data/job.bin";
    const std::string caption = "Caption";
    const std::string text = std::string(LoadString(kCouldNotOpenFile)) + extra;
    const unsigned id = kCouldNotOpenFile;
    const Expected cases[] = {
        {"PostError", [&](MessageSink& s) { return s.PostError(7, id, extra, caption); }, "ERROR007",
         " ERROR007   : ", std::nullopt, Icon::Error, 0},
        {"PostWarning", [&](MessageSink& s) { return s.PostWarning(7, id, extra, caption); }, "WARNING007",
         " WARNING007 : ", std::nullopt, Icon::Warning, 0},
        {"PostErrorAndShow", [&](MessageSink& s) { return s.PostErrorAndShow(7, id, extra, caption); },
         "ERROR007", " ERROR007   : ", Kind::Message, Icon::Error, 0},
        {"PostWarningAndShow", [&](MessageSink& s) { return s.PostWarningAndShow(7, id, extra, caption); },
         "WARNING007", " WARNING007 : ", Kind::Message, Icon::Warning, 0},
        {"LogAndShowError", [&](MessageSink& s) { return s.LogAndShowError(7, id, extra, caption); }, nullptr,
         " ERROR007   : ", Kind::Message, Icon::Error, 0},
        {"ShowError", [&](MessageSink& s) { return s.ShowError(7, id, extra, caption); }, nullptr, nullptr,
         Kind::Message, Icon::Error, 0},
        {"LogAndShowMessage", [&](MessageSink& s) { return s.LogAndShowMessage(7, id, extra, caption); },
         nullptr, " MESSAGE007 : ", Kind::Message, Icon::Information, 0},
        {"ShowMessage", [&](MessageSink& s) { return s.ShowMessage(7, id, extra, caption); }, nullptr,
         nullptr, Kind::Message, Icon::Information, 0},
        {"LogMessage", [&](MessageSink& s) { return s.LogMessage(7, id, extra, caption); }, nullptr,
         " MESSAGE007 : ", std::nullopt, Icon::Information, 0},
        {"AskQuestion", [&](MessageSink& s) { return s.AskQuestion(7, id, extra, caption); }, nullptr,
         " QUESTION: ", Kind::YesNo, Icon::Question, 1},
        {"AskQuestionUnlogged", [&](MessageSink& s) { return s.AskQuestionUnlogged(7, id, extra, caption); },
         nullptr, nullptr, Kind::YesNo, Icon::Question, 1},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::TempFolder folder;
        ScopedScriptedUi ui;
        ui.QueueAnswer(UiServices::Yes);
        CMessagesWindow window;
        window.m_now = [] { return CTime(2027, 3, 5, 8, 16, 0); };
        int modalRuns = 0;
        window.m_runModal = [&modalRuns] { ++modalRuns; };
        ASSERT_EQ(window.OpenSessionLog(folder.Path(), 0), "");
        // The session's header goes before this line: what the post adds
        // comes after it.
        window.WriteLogLine("start");
        const std::string logPath = window.m_logPath;
        const std::string before = apptest::ReadBytes(logPath);

        MessageSink& sink = window;
        EXPECT_EQ(c.post(sink), c.result);

        if (c.listedType) {
            EXPECT_EQ(window.m_types, std::vector<std::string>{c.listedType});
            EXPECT_EQ(window.m_texts, std::vector<std::string>{text});
            EXPECT_EQ(modalRuns, 1);
        } else {
            EXPECT_TRUE(window.m_types.empty() && window.m_texts.empty());
            EXPECT_EQ(modalRuns, 0);
        }

        const std::string after = apptest::ReadBytes(logPath);
        ASSERT_EQ(after.compare(0, before.size(), before), 0);
        std::string line;
        if (c.logged) {
            line = std::string("     08:16:00 : ") + c.logged + text + "\r\n";
            if (c.box == Kind::YesNo)
                line += std::string(30, ' ') + "Response: YES\r\n";
        }
        EXPECT_EQ(after.substr(before.size()), line);

        const auto& boxes = ui.Records();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].kind, *c.box);
            EXPECT_EQ(boxes[0].caption, caption);
            EXPECT_EQ(boxes[0].text, text);
            if (*c.box == Kind::Message) {
                EXPECT_EQ(boxes[0].icon, c.icon);
            }
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

} // namespace messagesinktest
