/*
 * Pins down how the posting helpers of MessageSink call AddMessage: the kind they pass and whether
 * they ask for the window, the log and the box. Each table row calls one helper on a recording
 * sink, and the single recorded call is compared with the row. Code, string id, extra text and
 * caption are the same for all rows and must arrive unchanged.
 */
#include "platform/MessageSink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The arguments of one AddMessage call. The fields stand in the order of its parameters because
// RouteSink fills them by position; swapping two of the flags here would still compile and mix up
// the routes.
struct Routed {
    int code;
    MessageKind kind;
    unsigned stringId;
    std::string extraText;
    bool toWindow, toLog, showBox;
    std::string caption;
};

// A sink that shows and logs nothing. Overriding AddMessage is enough to observe a helper, which
// passes its whole route there as arguments.
class RouteSink : public MessageSink {
public:
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override {
        posts.push_back({code, kind, stringId, extraText, toWindow, toLog, showBox, caption});
        return answer;
    }
    std::vector<Routed> posts;
    // Returned from every AddMessage call; the test expects each helper to hand this same 1 back.
    int answer = 1;
};

// Each helper stands for one route; a helper that drifted would change what
// the operator sees at every place that posts through it.
TEST(MessageSinkTest, EachHelperKeepsItsKindRouteAndCaption) {
    using Post = std::function<int(MessageSink&)>;
    // A helper's call and the route expected of it. Each lambda has a type of its own, so `post`
    // is a std::function to let them share one array.
    struct Case {
        const char* name;
        Post post;
        MessageKind kind;
        bool toWindow, toLog, showBox;
    };
    // The lambdas capture these two strings by reference, so they must outlive the table.
    const std::string x = "extra";
    const std::string cap = "Caption";
    // Some helpers share a route and differ only in kind: LogAndShowError, PostMessage and
    // AskQuestion all skip the window and use log and box. That is why the kind is compared as
    // well as the three flags.
    const Case cases[] = {
        {"PostError", [&](MessageSink& s) { return s.PostError(7, 11, x, cap); }, MessageKind::ERROR, true,
         true, false},
        {"PostWarning", [&](MessageSink& s) { return s.PostWarning(7, 11, x, cap); }, MessageKind::WARNING,
         true, true, false},
        {"PostErrorAndShow", [&](MessageSink& s) { return s.PostErrorAndShow(7, 11, x, cap); },
         MessageKind::ERROR, true, true, true},
        {"PostWarningAndShow", [&](MessageSink& s) { return s.PostWarningAndShow(7, 11, x, cap); },
         MessageKind::WARNING, true, true, true},
        {"LogAndShowError", [&](MessageSink& s) { return s.LogAndShowError(7, 11, x, cap); },
         MessageKind::ERROR, false, true, true},
        {"ShowError", [&](MessageSink& s) { return s.ShowError(7, 11, x, cap); }, MessageKind::ERROR, false,
         false, true},
        {"PostMessage", [&](MessageSink& s) { return s.PostMessage(7, 11, x, cap); }, MessageKind::MESSAGE,
         false, true, true},
        {"ShowMessage", [&](MessageSink& s) { return s.ShowMessage(7, 11, x, cap); }, MessageKind::MESSAGE,
         false, false, true},
        {"LogMessage", [&](MessageSink& s) { return s.LogMessage(7, 11, x, cap); }, MessageKind::MESSAGE,
         false, true, false},
        {"PostListedMessage", [&](MessageSink& s) { return s.PostListedMessage(7, 11, x, cap); },
         MessageKind::MESSAGE, true, true, true},
        {"LogListedMessage", [&](MessageSink& s) { return s.LogListedMessage(7, 11, x, cap); },
         MessageKind::MESSAGE, true, true, false},
        {"ShowListedMessage", [&](MessageSink& s) { return s.ShowListedMessage(7, 11, x, cap); },
         MessageKind::MESSAGE, true, false, true},
        {"AskQuestion", [&](MessageSink& s) { return s.AskQuestion(7, 11, x, cap); }, MessageKind::QUESTION,
         false, true, true},
        {"AskQuestionUnlogged", [&](MessageSink& s) { return s.AskQuestionUnlogged(7, 11, x, cap); },
         MessageKind::QUESTION, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteSink sink;
        // The sink's answer comes back unchanged (a question's Yes).
        EXPECT_EQ(c.post(sink), 1);
        // Stops the case here when nothing was posted, as posts[0] would not exist. It also
        // catches a helper that splits its route into two calls, say one for the window and one
        // for the log.
        ASSERT_EQ(sink.posts.size(), 1u);
        const Routed& r = sink.posts[0];
        EXPECT_EQ(r.code, 7);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.stringId, 11u);
        EXPECT_EQ(r.extraText, x);
        EXPECT_EQ(r.caption, cap);
        EXPECT_EQ(r.toWindow, c.toWindow);
        EXPECT_EQ(r.toLog, c.toLog);
        EXPECT_EQ(r.showBox, c.showBox);
    }
}

} // namespace
