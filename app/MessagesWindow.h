#pragma once

#include "platform/CTime.h"
#include "platform/MessageSink.h"

#include <functional>
#include <string>
#include <vector>

// Every report to the operator goes through CMessagesWindow::AddMessage: it
// writes the monthly session log, lists warnings and errors for the messages
// window, shows message boxes and asks yes/no questions. This is the window's
// state and logic; the window itself is run through RunModal, which the main
// frame installs.
class CMessagesWindow : public MessageSink {
public:
    CMessagesWindow();

    // Posts one entry: code (0 or less: no code), kind, string-table id of
    // the text, a variable part appended to it, and whether to list it in the
    // window (warnings, errors), to log it, and to show a box (any kind), with
    // the box caption. Returns 1 when a question was answered Yes, else 0.
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override;

    // Appends one timed line to the session log, whole or not at all; the
    // session-start header goes first once, and again after a line that
    // could not be written. The first line of a session that cannot be
    // written tells the operator in the window (listed, not logged).
    void WriteLogLine(const std::string& text);

    // At main-window creation: opens (or starts) this month's log in folder,
    // adds today's date block once a day and prepares the session-start
    // header with the units mask. Programs started together begin the
    // month's file once and add the day's block once. An empty folder: no log this session.
    // Returns "" when the log can be written, else the system's reason; the
    // caller tells the operator (LogNotWrittenText), and later lines that
    // fail do not tell again.
    std::string OpenSessionLog(const std::string& folder, int unitsMask);
    // At main-window close: the session-stop line, when anything was logged.
    void CloseSessionLog();

    // Runs posts (AddMessage calls) and then shows the window once for all
    // they listed, instead of once for each.
    void PostTogether(const std::function<void()>& posts);

    // Empties the three lists (start-up).
    void ClearLists();

    // "VardexQDX_SessionLog_MM-YYYY.log" for the month of `when`.
    static std::string SessionLogName(const CTime& when);
    // The extra text of the notice that the log cannot be written.
    static std::string LogNotWrittenText(const std::string& path, const std::string& reason);

    // The entries listed during the run; entry i of each list belongs together.
    std::vector<std::string> m_times; // "HH:MM:SS"
    std::vector<std::string> m_types; // "WARNING" / "ERROR", and the code when positive
    std::vector<std::string> m_texts;
    // Text of the window's detail box; also a work text that some commands
    // build a report in before posting it.
    std::string m_detailText;

    std::string m_logPath;
    int m_logHeaderPending = 1;
    std::string m_logHeader;
    // The month's title lines or the day's date block, while they could not
    // be written yet: they go before the next line that is.
    std::string m_logOpening;
    // The month's log could not be opened at all (a pipe, a device or a
    // link stands at its name, or the folder refuses it): the caller may
    // keep the log elsewhere.
    bool m_logRefused = false;
    // A session-start header reached the log (the stop line is then due).
    bool m_logStarted = false;
    // The operator was told this session that the log cannot be written.
    bool m_logFailureTold = false;

    // The local time (tests install a fixed clock).
    std::function<CTime()> m_now;
    // Runs the messages window modally; installed by the main frame. Without
    // it listed entries are only kept in the lists.
    std::function<void()> m_runModal;

private:
    // While AddMessage calls are under way; the last one to end shows the
    // window when something was listed and not shown yet.
    class Posting {
    public:
        explicit Posting(CMessagesWindow& window);
        ~Posting();
        Posting(const Posting&) = delete;
        Posting& operator=(const Posting&) = delete;

    private:
        CMessagesWindow& m_window;
    };

    void List(const char* type, const std::string& codeText, bool withCode, const std::string& text);
    void TellLogNotWritten(const std::string& reason);

    // AddMessage calls under way, and a listed entry the window has not
    // shown yet.
    int m_posting = 0;
    bool m_unshown = false;
};
