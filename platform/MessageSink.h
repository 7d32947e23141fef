#pragma once

#include <string>

// Kind of an entry posted to the operator.
enum class MessageKind { MESSAGE = 0x80, WARNING = 0x81, ERROR = 0x82, QUESTION = 0x83 };

// The one place every part of the program reports to. The messages window
// implements it; lower layers are handed a MessageSink& and never the
// application object.
class MessageSink {
public:
    virtual ~MessageSink() = default;

    // Posts one entry: code (0 or less: no code), kind, string-table id of
    // the text, a variable part appended to it, and whether to list it in the
    // window (warnings, errors), to log it, and to show a box, with the box
    // caption. Returns 1 when a question was answered Yes, else 0.
    virtual int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText,
                           bool toWindow, bool toLog, bool showBox, const std::string& caption) = 0;

    // Every post goes through one of the helpers below, named for where the
    // entry goes: "Post" lists it in the window and logs it, "Log" logs it,
    // "Show" puts up a box, "Ask" asks yes/no in a box (and logs the answer
    // unless "Unlogged"). Only warnings and errors are ever listed, so no
    // message helper lists. The caption is the box's; posts without a box
    // keep the one they are given for sinks that record it.

    // The usual posts in one line: listed and logged, no box.
    int PostError(int code, unsigned stringId, const std::string& extraText = {},
                  const std::string& caption = {}) {
        return AddMessage(code, MessageKind::ERROR, stringId, extraText, true, true, false, caption);
    }
    int PostWarning(int code, unsigned stringId, const std::string& extraText = {},
                    const std::string& caption = {}) {
        return AddMessage(code, MessageKind::WARNING, stringId, extraText, true, true, false, caption);
    }
    // Listed, logged and shown in a box: a failure the operator must see at
    // once and find again later.
    int PostErrorAndShow(int code, unsigned stringId, const std::string& extraText,
                         const std::string& caption) {
        return AddMessage(code, MessageKind::ERROR, stringId, extraText, true, true, true, caption);
    }
    int PostWarningAndShow(int code, unsigned stringId, const std::string& extraText,
                           const std::string& caption) {
        return AddMessage(code, MessageKind::WARNING, stringId, extraText, true, true, true, caption);
    }
    // An error logged and shown in a box, not listed.
    int LogAndShowError(int code, unsigned stringId, const std::string& extraText,
                        const std::string& caption) {
        return AddMessage(code, MessageKind::ERROR, stringId, extraText, false, true, true, caption);
    }
    // An error shown in a box only (the bare link time-out).
    int ShowError(int code, unsigned stringId, const std::string& extraText, const std::string& caption) {
        return AddMessage(code, MessageKind::ERROR, stringId, extraText, false, false, true, caption);
    }
    // A message shown in a box and logged.
    int LogAndShowMessage(int code, unsigned stringId, const std::string& extraText = {},
                          const std::string& caption = {}) {
        return AddMessage(code, MessageKind::MESSAGE, stringId, extraText, false, true, true, caption);
    }
    // A message shown in a box only, as the dialogs tell the operator what
    // they refuse.
    int ShowMessage(int code, unsigned stringId, const std::string& extraText, const std::string& caption) {
        return AddMessage(code, MessageKind::MESSAGE, stringId, extraText, false, false, true, caption);
    }
    // Logged only.
    int LogMessage(int code, unsigned stringId, const std::string& extraText = {},
                   const std::string& caption = {}) {
        return AddMessage(code, MessageKind::MESSAGE, stringId, extraText, false, true, false, caption);
    }
    // A yes/no question in a box, logged with its answer; 1 when answered Yes.
    int AskQuestion(int code, unsigned stringId, const std::string& extraText = {},
                    const std::string& caption = {}) {
        return AddMessage(code, MessageKind::QUESTION, stringId, extraText, false, true, true, caption);
    }
    // A yes/no question in a box that leaves no trace in the log; 1 when
    // answered Yes.
    int AskQuestionUnlogged(int code, unsigned stringId, const std::string& extraText,
                            const std::string& caption) {
        return AddMessage(code, MessageKind::QUESTION, stringId, extraText, false, false, true, caption);
    }
};
