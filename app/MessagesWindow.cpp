#include "app/MessagesWindow.h"

#include "platform/Numbers.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

std::string ClockText(const CTime& t) {
    return numbers::Format("%02d:%02d:%02d", t.GetHour(), t.GetMinute(), t.GetSecond());
}

std::string DateBlock(const CTime& t) {
    return "\n--------------------------------------------------" +
           numbers::Format("\n---------------- DATE: %02d-%02d-%02d ----------------\n", t.GetDay(),
                           t.GetMonth(), t.GetYear()) +
           "--------------------------------------------------\n";
}

bool AppendToFile(const std::string& path, const std::string& text) {
    TextFileWriter writer;
    if (!writer.Open(path, "a"))
        return false;
    const bool written = writer.Write(text);
    return writer.Close() && written;
}

} // namespace

CMessagesWindow::CMessagesWindow() : m_now([] { return CTime::GetCurrentTime(); }) {}

std::string CMessagesWindow::SessionLogName(const CTime& when) {
    return numbers::Format("VardexQDX_SessionLog_%02d-%04d.log", when.GetMonth(), when.GetYear());
}

int CMessagesWindow::AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText,
                                bool toWindow, bool toLog, bool showBox, const std::string& caption) {
    const std::string codeText = code <= 0 ? std::string("   ") : numbers::Format("%03d", code);
    const std::string text = LoadString(static_cast<int>(stringId)) + extraText;

    auto list = [&](const char* type) {
        const std::string time = ClockText(m_now());
        m_times.push_back(time);
        m_types.push_back(code > 0 ? type + codeText : std::string(type));
        m_texts.push_back(text);
        m_detailText = type + codeText + "\n" + time + "\n" + text + "\n";
        if (m_runModal)
            m_runModal();
    };

    // The bare link time-out only ever shows the connection box. One that
    // carries its own explanation (a live session whose link is lost) is an
    // event the engineer must find again, so it is listed and logged.
    switch (kind) {
    case MessageKind::MESSAGE:
        if (toLog)
            WriteLogLine(" MESSAGE" + codeText + " : " + text);
        if (showBox)
            Ui().ShowMessage(caption, text, UiServices::Icon::Information);
        return 0;
    // A warning or an error that asks for a box gets one: a refusal the
    // operator must see at once cannot wait for the session log.
    case MessageKind::WARNING:
        if (toLog)
            WriteLogLine(" WARNING" + codeText + " : " + text);
        if (showBox)
            Ui().ShowMessage(caption.empty() ? std::string("Warning") : caption, text,
                             UiServices::Icon::Warning);
        if (toWindow)
            list("WARNING");
        return 0;
    case MessageKind::ERROR:
        if (stringId == kReplyTimeout && extraText.empty()) {
            Ui().ShowMessage("Connection Error", text, UiServices::Icon::Error);
            return 0;
        }
        if (toLog)
            WriteLogLine(" ERROR" + codeText + "   : " + text);
        if (showBox)
            Ui().ShowMessage(caption.empty() ? std::string("Error") : caption, text, UiServices::Icon::Error);
        if (toWindow)
            list("ERROR");
        return 0;
    case MessageKind::QUESTION: {
        const bool yes = Ui().AskYesNo(caption, text) == UiServices::Yes;
        if (toLog)
            WriteLogLine(" QUESTION: " + text + (yes ? "\nResponse: YES" : "\nRESPONSE: NO"));
        return yes ? 1 : 0;
    }
    }
    return 0;
}

void CMessagesWindow::WriteLogLine(const std::string& text) {
    std::string line = "     " + ClockText(m_now()) + " : ";
    for (char c : text) {
        line += c;
        if (c == '\n')
            line.append(30, ' ');
    }
    line += '\n';

    TextFileWriter writer;
    if (m_logPath.empty() || !writer.Open(m_logPath, "a"))
        return;
    if (m_logHeaderPending) {
        m_logHeaderPending = 0;
        writer.Write(m_logHeader);
    }
    writer.Write(line);
    writer.Close();
}

void CMessagesWindow::OpenSessionLog(const std::string& folder, int unitsMask) {
    const CTime now = m_now();
    const std::string path = folder + "/" + SessionLogName(now);

    if (textfile::Exists(path)) {
        const std::string dateText =
            numbers::Format("DATE: %02d-%02d-%02d", now.GetDay(), now.GetMonth(), now.GetYear());
        std::string log;
        if (!textfile::ReadAll(path, log) || log.find(dateText) == std::string::npos)
            AppendToFile(path, DateBlock(now));
    } else {
        AppendToFile(path, "Vardex QDX Session LOG File\n" +
                               numbers::Format("Month: %02d-%04d \n", now.GetMonth(), now.GetYear()) +
                               DateBlock(now));
    }

    m_logPath = path;
    m_logHeader = numbers::Format("\n     ---------- Session Start: %02d:%02d:%02d ----------\n",
                                  now.GetHour(), now.GetMinute(), now.GetSecond()) +
                  numbers::Format("                Units: %i\n", unitsMask);
    m_logHeaderPending = 1;
}

void CMessagesWindow::CloseSessionLog() {
    if (m_logHeaderPending || m_logPath.empty())
        return;
    const CTime now = m_now();
    AppendToFile(m_logPath, numbers::Format("     ---------- Session Stop:  %02d:%02d:%02d ---------- \n",
                                            now.GetHour(), now.GetMinute(), now.GetSecond()));
}

void CMessagesWindow::ClearLists() {
    m_times.clear();
    m_types.clear();
    m_texts.clear();
}
