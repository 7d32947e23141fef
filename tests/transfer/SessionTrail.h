#pragma once

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "tests/transfer/FakeDownloadTool.h"

#include <string>
#include <vector>

// What the operator is left with after a run of posts: the entries the
// messages window lists and the lines the session log gains, by the window's
// rules (a bare link time-out, string 134 with no text of its own, is only a
// box). Every post is passed on to `next` as well.
namespace fakedl {

class SessionTrail : public MessageSink {
public:
    explicit SessionTrail(MessageSink* next = nullptr) : m_next(next) {}

    struct Entry {
        std::string type; // "ERROR360", "WARNING", "MESSAGE362"
        std::string text; // the string-table text and the post's own text
    };
    std::vector<Entry> listed;
    std::vector<Entry> logged;
    std::vector<std::string> boxes; // "caption: text"

    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override {
        const std::string text = LoadString(int(stringId)) + extraText;
        const std::string codeText = code > 0 ? numbers::Format("%03d", code) : std::string();
        auto record = [&](const char* type, bool list) {
            if (toLog)
                logged.push_back({type + codeText, text});
            if (list && toWindow)
                listed.push_back({type + codeText, text});
            if (showBox)
                boxes.push_back(caption + ": " + text);
        };
        if (kind == MessageKind::ERROR && stringId == kReplyTimeout && extraText.empty())
            boxes.push_back("Connection Error: " + text);
        else if (kind == MessageKind::ERROR)
            record("ERROR", true);
        else if (kind == MessageKind::WARNING)
            record("WARNING", true);
        else if (kind == MessageKind::MESSAGE)
            record("MESSAGE", false);
        else
            record("QUESTION", false);
        return m_next ? m_next->AddMessage(code, kind, stringId, extraText, toWindow, toLog, showBox, caption)
                      : 0;
    }

    // The listed (or logged) entries of a type, "ERROR360".
    static std::vector<Entry> OfType(const std::vector<Entry>& entries, const std::string& type) {
        std::vector<Entry> found;
        for (const Entry& e : entries)
            if (e.type == type)
                found.push_back(e);
        return found;
    }

private:
    MessageSink* m_next;
};

// The application as the download sees it, its posts kept as the messages
// window and the session log would keep them (and recorded in `sink`).
class TrailHost : public FakeHost {
public:
    using FakeHost::FakeHost;
    MessageSink& Messages() override { return trail; }
    SessionTrail trail{&sink};
};

} // namespace fakedl
