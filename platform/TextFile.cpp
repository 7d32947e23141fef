/*
 * Writes and reads text files, converting between '\n' in memory and CR LF on disk. Streams are
 * opened in binary mode, so the conversion happens here alone and byte positions are those on
 * disk. The writer remembers a failed write, flush, sync or close in m_failed until the next Open
 * or Adopt, so a caller may write many pieces and test the result of Close at the end. The
 * whole-file functions read the raw bytes first, then fold the line ends and split the lines.
 */
#include "platform/TextFile.h"

#include "platform/Numbers.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Text as the Windows program put it on disk: every line end CR LF. A line
// end that already is CR LF stays one (text mode would have made CR CR LF of
// it, which no reader expects).
std::string ToDisk(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    // Whole runs between line ends are copied at once: large data files go
    // through here a megabyte at a time.
    size_t from = 0;
    while (from < text.size()) {
        const void* found = std::memchr(text.data() + from, '\n', text.size() - from);
        const size_t lf = found ? size_t(static_cast<const char*>(found) - text.data()) : text.size();
        // Leaves out the CR of an existing CR LF, as both characters are added below. In
        // "a\r\nb\n" the first lf is 2 and runEnd 1, giving "a\r\nb\r\n". The test against
        // text.size() keeps a lone CR at the very end.
        const size_t runEnd = lf > from && text[lf - 1] == '\r' && lf < text.size() ? lf - 1 : lf;
        out.append(text.data() + from, runEnd - from);
        if (lf == text.size())
            break;
        out += "\r\n";
        from = lf + 1;
    }
    return out;
}

std::string FoldCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only when an LF follows: "a\r\nb\rc" becomes "a\nb\rc".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

} // namespace

// --- TextFileWriter --------------------------------------------------------

TextFileWriter::~TextFileWriter() {
    // The result is lost here; a caller that must know whether the data was stored calls Close
    // itself.
    Close();
}

bool TextFileWriter::Open(const std::string& path, const char* mode) {
    Close();
    // Reset after Close, which may set it for the previous file.
    m_failed = false;
    std::string binaryMode = mode ? mode : "w";
    if (binaryMode.find('b') == std::string::npos)
        binaryMode += 'b';
    m_file = std::fopen(path.c_str(), binaryMode.c_str());
    return m_file != nullptr;
}

bool TextFileWriter::Adopt(int fd) {
    Close();
    m_failed = false;
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        // close may change errno, so the reason fdopen failed is kept for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return m_file != nullptr;
}

bool TextFileWriter::Write(std::string_view text) {
    if (!m_file)
        return false;
    const std::string disk = ToDisk(text);
    if (!disk.empty() && std::fwrite(disk.data(), 1, disk.size(), m_file) != disk.size())
        m_failed = true;
    // Stays false after an earlier failure even when this piece was written.
    return !m_failed;
}

bool TextFileWriter::WriteCrLfText(std::string_view text) {
    if (!m_file)
        return false;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
        m_failed = true;
    return !m_failed;
}

bool TextFileWriter::Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = numbers::FormatV(fmt, args);
    va_end(args);
    return Write(text);
}

int64_t TextFileWriter::Tell() const {
    return m_file ? int64_t(ftello(m_file)) : -1;
}

bool TextFileWriter::Seek(int64_t pos) {
    return m_file && fseeko(m_file, off_t(pos), SEEK_SET) == 0;
}

bool TextFileWriter::Flush() {
    if (!m_file)
        return false;
    if (std::fflush(m_file) != 0)
        m_failed = true;
    return !m_failed;
}

bool TextFileWriter::Sync() {
    // fsync reaches only what the system already has, so the stream's own buffer must go out
    // first.
    if (!Flush())
        return false;
    if (::fsync(fileno(m_file)) != 0)
        m_failed = true;
    return !m_failed;
}

bool TextFileWriter::Close() {
    // A repeated Close gives the same answer as the first.
    if (!m_file)
        return !m_failed;
    // fclose writes out what is still buffered, so an error may show only here. The stream is gone
    // even when it fails and must not be closed again.
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

// --- TextFileReader --------------------------------------------------------

TextFileReader::~TextFileReader() {
    Close();
}

bool TextFileReader::Open(const std::string& path, int64_t maxBytes) {
    Close();
    m_file = inputfile::OpenStream(path, "rb", maxBytes, &m_failure);
    return m_file != nullptr;
}

bool TextFileReader::ReadLine(std::string& line) {
    line.clear();
    if (!m_file)
        return false;
    int c;
    // Tells an empty line from the end of the file and lets a last line without a line end count:
    // "a\n\nb" gives "a", "", "b", then false.
    bool any = false;
    // Takes no lock for each character, so a reader must not be shared between threads without
    // one.
    while ((c = getc_unlocked(m_file)) != EOF) {
        any = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        line += char(c);
    }
    return any;
}

int64_t TextFileReader::Tell() const {
    return m_file ? int64_t(ftello(m_file)) : -1;
}

bool TextFileReader::Seek(int64_t pos) {
    return m_file && fseeko(m_file, off_t(pos), SEEK_SET) == 0;
}

bool TextFileReader::AtEnd() const {
    if (!m_file)
        return true;
    // Looks one character ahead and puts it back, so the next ReadLine and Tell are not affected.
    const int c = std::getc(m_file);
    if (c == EOF)
        return true;
    std::ungetc(c, m_file);
    return false;
}

void TextFileReader::Close() {
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

// --- whole files -----------------------------------------------------------

namespace textfile {

bool ReadAll(const std::string& path, std::string& text, int64_t maxBytes, std::string* failure) {
    text.clear();
    std::string raw;
    if (!inputfile::ReadBytes(path, raw, maxBytes, failure))
        return false;
    // Runs only after a complete read; on failure text stays empty.
    text = FoldCrLf(raw);
    return true;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines, int64_t maxBytes,
               std::string* failure) {
    lines.clear();
    std::string text;
    if (!ReadAll(path, text, maxBytes, failure))
        return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without '\n' ends at the text's end, which also puts start past it and ends
        // the loop. A final '\n' adds no empty line.
        if (end == std::string::npos)
            end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat st {};
    // A folder or device at the path counts as not existing; a link is followed to its target.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace textfile
