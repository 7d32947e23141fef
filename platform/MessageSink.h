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

    // The usual posts in one line: listed and logged, no box.
    int PostError(int code, unsigned stringId, const std::string& extraText = {}) {
        return AddMessage(code, MessageKind::ERROR, stringId, extraText, true, true, false, {});
    }
    int PostWarning(int code, unsigned stringId, const std::string& extraText = {}) {
        return AddMessage(code, MessageKind::WARNING, stringId, extraText, true, true, false, {});
    }
    // A message shown in a box and logged.
    int PostMessage(int code, unsigned stringId, const std::string& extraText = {},
                    const std::string& caption = {}) {
        return AddMessage(code, MessageKind::MESSAGE, stringId, extraText, false, true, true, caption);
    }
    // A message shown in a box only, as the dialogs tell the operator what
    // they refuse.
    int ShowMessage(int code, unsigned stringId, const std::string& extraText, const std::string& caption) {
        return AddMessage(code, MessageKind::MESSAGE, stringId, extraText, false, false, true, caption);
    }
    // Logged only.
    int LogMessage(int code, unsigned stringId, const std::string& extraText = {}) {
        return AddMessage(code, MessageKind::MESSAGE, stringId, extraText, false, true, false, {});
    }
    // A yes/no question in a box; 1 when answered Yes.
    int AskQuestion(int code, unsigned stringId, const std::string& extraText = {},
                    const std::string& caption = {}) {
        return AddMessage(code, MessageKind::QUESTION, stringId, extraText, false, true, true, caption);
    }
};
