#include "app/MessagesWindow.h"

#include "platform/InputFile.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The log's text as the Windows program wrote it: every line end CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// Appends text at the end of the open file, whole or not at all: what a
// full disk or a size limit let through of a write that stopped short is
// cut off again, so no line is ever left in part. "" when written, else the
// system's reason.
std::string AppendWholeTo(int fd, const std::string& text) {
    const std::string disk = WithCrLf(text);
    struct stat before {};
    int error = ::fstat(fd, &before) == 0 ? 0 : errno;
    size_t done = 0;
    while (error == 0 && done < disk.size()) {
        const ssize_t n = ::write(fd, disk.data() + done, disk.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    if (error != 0 && done > 0) {
        // Only what this write added is cut: the file is as long as before
        // plus that part unless someone else appended meanwhile.
        struct stat after {};
        if (::fstat(fd, &after) == 0 && after.st_size == before.st_size + off_t(done))
            static_cast<void>(::ftruncate(fd, before.st_size));
    }
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

// The failure of a write, or else of the close after it.
std::string Closed(inputfile::InputFile& file, const std::string& failure) {
    if (!file.Close() && failure.empty())
        return std::strerror(errno);
    return failure;
}

// Opens the log at path for appending, made when missing: only a regular
// file at its own name (never blocking on a pipe, never through a link)
// that is this user's and has no other name. A hard link to a file
// elsewhere (another user's, or one outside the program folder) would have
// every line of the session written into that file. "" when open, else the
// reason.
std::string OpenLog(inputfile::InputFile& file, const std::string& path) {
    if (!file.OpenForAppend(path))
        return file.Failure();
    struct stat st {};
    std::string refused;
    if (::fstat(file.Fd(), &st) != 0)
        refused = std::strerror(errno);
    else if (st.st_uid != ::geteuid())
        refused = "it belongs to another user";
    else if (st.st_nlink != 1)
        refused = numbers::Format("it has %ju hard links, not one", uintmax_t(st.st_nlink));
    if (!refused.empty())
        file.Close();
    return refused;
}

// Appends text to the log at path, as AppendWholeTo, the log opened as
// OpenLog opens it. An empty text only checks that the file takes writing.
std::string AppendWhole(const std::string& path, const std::string& text) {
    inputfile::InputFile file;
    if (const std::string refused = OpenLog(file, path); !refused.empty())
        return refused;
    return Closed(file, AppendWholeTo(file.Fd(), text));
}

// The day's date block goes in once a day: it is there when the last date
// block of the log is today's. Only the end of the log is read, backwards
// in small pieces and no further than the last megabyte (more than a day's
// lines), so a log of any size (a huge or sparse file) costs the same few
// reads at start-up; a day that logged more only gets its block again.
// False when the log could not be read.
constexpr std::string_view kDateMarker = "---------------- DATE: ";
constexpr off_t kDateSearchBytes = off_t(1) << 20;
constexpr size_t kDateReadPiece = size_t(64) << 10;

bool LastDateIs(int fd, off_t size, std::string_view date, bool& found) {
    found = false;
    // The start of the piece read before (later in the file), so that a
    // marker and its date that straddle two pieces are seen whole.
    const size_t carry = kDateMarker.size() + date.size();
    std::string piece;
    std::string later;
    const off_t stop = size > kDateSearchBytes ? size - kDateSearchBytes : 0;
    for (off_t end = size; end > stop;) {
        const off_t begin = std::max(stop, end - off_t(kDateReadPiece));
        piece.resize(size_t(end - begin));
        size_t have = 0;
        while (have < piece.size()) {
            const ssize_t n = ::pread(fd, piece.data() + have, piece.size() - have, begin + off_t(have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n == 0; // a log cut short meanwhile: what was read is all there is
            have += size_t(n);
        }
        const std::string next = piece.substr(0, carry);
        piece += later;
        later = next;
        const size_t at = piece.rfind(kDateMarker);
        if (at != std::string::npos) {
            found = std::string_view(piece).substr(at + kDateMarker.size()).starts_with(date);
            return true;
        }
        end = begin;
    }
    return true;
}

// Holds the file's lock while the month's title and the day's date block
// are decided and written, so that programs started together write each
// once. Another program holds it only for that moment; one that never lets
// go is not waited for beyond a few seconds.
void LockBriefly(int fd) {
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR))
            return;
        ::usleep(10000);
    }
}

} // namespace

CMessagesWindow::CMessagesWindow() : m_now([] { return CTime::GetCurrentTime(); }) {}

std::string CMessagesWindow::SessionLogName(const CTime& when) {
    return numbers::Format("VardexQDX_SessionLog_%02d-%04d.log", when.GetMonth(), when.GetYear());
}

std::string CMessagesWindow::LogNotWrittenText(const std::string& path, const std::string& reason) {
    return path + " (" + reason + ")";
}

CMessagesWindow::Posting::Posting(CMessagesWindow& window) : m_window(window) {
    ++m_window.m_posting;
}

CMessagesWindow::Posting::~Posting() {
    if (--m_window.m_posting == 0 && m_window.m_unshown && m_window.m_runModal) {
        m_window.m_unshown = false;
        m_window.m_runModal();
    }
}

void CMessagesWindow::PostTogether(const std::function<void()>& posts) {
    const Posting posting(*this);
    posts();
}

void CMessagesWindow::List(const char* type, const std::string& codeText, bool withCode,
                           const std::string& text) {
    const std::string time = ClockText(m_now());
    m_times.push_back(time);
    m_types.push_back(withCode ? type + codeText : std::string(type));
    m_texts.push_back(text);
    m_detailText = type + codeText + "\n" + time + "\n" + text + "\n";
    m_unshown = true;
}

void CMessagesWindow::TellLogNotWritten(const std::string& reason) {
    if (m_logFailureTold)
        return;
    m_logFailureTold = true;
    // Listed only: the log is what failed. An entry being posted shows the
    // window itself; a line logged on its own shows it here.
    List("WARNING", "   ", false, LoadString(kSessionLogNotWritten) + LogNotWrittenText(m_logPath, reason));
    if (m_posting == 0 && m_runModal) {
        m_unshown = false;
        m_runModal();
    }
}

int CMessagesWindow::AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText,
                                bool toWindow, bool toLog, bool showBox, const std::string& caption) {
    const std::string codeText = code <= 0 ? std::string("   ") : numbers::Format("%03d", code);
    const std::string text = LoadString(static_cast<int>(stringId)) + extraText;

    // The window shows what is listed, and also a notice that the session
    // log cannot be written which this entry's own logging gave.
    const Posting posting(*this);
    auto list = [&](const char* type) { List(type, codeText, code > 0, text); };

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

    if (m_logPath.empty())
        return;
    // What is still owed to the log goes in the same write as the line, so
    // that it is all there or none of it is.
    const std::string failure =
        AppendWhole(m_logPath, m_logOpening + (m_logHeaderPending ? m_logHeader : std::string()) + line);
    if (failure.empty()) {
        m_logOpening.clear();
        if (m_logHeaderPending) {
            m_logHeaderPending = 0;
            m_logStarted = true;
        }
        return;
    }
    // Lines were lost: the next one written starts with the header again.
    m_logHeaderPending = 1;
    TellLogNotWritten(failure);
}

std::string CMessagesWindow::OpenSessionLog(const std::string& folder, int unitsMask) {
    const CTime now = m_now();
    m_logHeader = numbers::Format("\n     ---------- Session Start: %02d:%02d:%02d ----------\n",
                                  now.GetHour(), now.GetMinute(), now.GetSecond()) +
                  numbers::Format("                Units: %i\n", unitsMask);
    m_logHeaderPending = 1;
    m_logStarted = false;
    m_logOpening.clear();
    m_logPath.clear();
    m_logRefused = false;
    m_logFailureTold = false;
    if (folder.empty())
        return {};
    m_logPath = folder + "/" + SessionLogName(now);

    const std::string title = "Vardex QDX Session LOG File\n" +
                              numbers::Format("Month: %02d-%04d \n", now.GetMonth(), now.GetYear());
    inputfile::InputFile file;
    if (const std::string refused = OpenLog(file, m_logPath); !refused.empty()) {
        // Nothing of the log can be written at its name; the caller says
        // so, and may keep the log elsewhere.
        m_logRefused = true;
        m_logFailureTold = true;
        m_logOpening = (file.Error() == ENOENT ? title : std::string()) + DateBlock(now);
        return refused;
    }
    LockBriefly(file.Fd());
    const std::string date = numbers::Format("%02d-%02d-%02d ", now.GetDay(), now.GetMonth(), now.GetYear());
    struct stat st {};
    bool today = false;
    if (::fstat(file.Fd(), &st) != 0 || !LastDateIs(file.Fd(), st.st_size, date, today))
        m_logOpening = DateBlock(now);
    else if (st.st_size == 0)
        m_logOpening = title + DateBlock(now);
    else if (!today)
        m_logOpening = DateBlock(now);
    // Written now when it can be; else it waits for the first line that is.
    const std::string failure = Closed(file, AppendWholeTo(file.Fd(), m_logOpening));
    if (failure.empty())
        m_logOpening.clear();
    else
        m_logFailureTold = true; // the caller tells the operator
    return failure;
}

void CMessagesWindow::CloseSessionLog() {
    if (!m_logStarted || m_logPath.empty())
        return;
    const CTime now = m_now();
    AppendWhole(m_logPath, numbers::Format("     ---------- Session Stop:  %02d:%02d:%02d ---------- \n",
                                           now.GetHour(), now.GetMinute(), now.GetSecond()));
}

void CMessagesWindow::ClearLists() {
    m_times.clear();
    m_types.clear();
    m_texts.clear();
}
