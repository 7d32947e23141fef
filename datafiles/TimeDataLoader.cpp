#include "datafiles/TimeDataLoader.h"

#include "datafiles/ChannelLabels.h"
#include "datafiles/DataFileQueries.h"
#include "datafiles/LasLines.h"
#include "datafiles/PlotState.h"
#include "platform/InputFile.h"
#include "platform/Utilities.h"
#include "res/StringIds.h"
#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include <sched.h>
#include <sys/mman.h>

namespace {

// Why a file was not loaded when its rows did not fit in memory.
const char* const kTooManyRows = "there is not enough memory for its rows";

constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool Holds(std::string_view text, std::string_view key) {
    return text.find(key) != std::string_view::npos;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsRowBlank(char c) {
    return TextScanner::IsBlank(c);
}

// White space between the values of one row: any but the line end. One
// look-up per character, as the rows' padding is most of a file.
constexpr auto kInRowBlanks = [] {
    std::array<bool, 256> blanks{};
    for (const unsigned char c : {' ', '\t', '\r', '\v', '\f'})
        blanks[c] = true;
    return blanks;
}();

bool IsInRowBlank(char c) {
    return kInRowBlanks[static_cast<unsigned char>(c)];
}

// Past the white space between two values of a row.
const char* SkipInRowBlanks(const char* p, const char* end) {
    p = SkipSpaceRun(p, end);
    while (p < end && IsInRowBlank(*p))
        ++p;
    return p;
}

// Past white space and line ends alike, as between rows; lineEnds counts
// the line ends passed.
const char* SkipBlanksAndLineEnds(const char* p, const char* end, size_t& lineEnds) {
    for (;;) {
        p = SkipInRowBlanks(p, end);
        if (p == end || *p != '\n')
            return p;
        ++p;
        ++lineEnds;
    }
}

// What may follow a value: a blank or the row's end.
bool EndsValue(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Nothing but blanks from p to the line end or the end of the text.
bool RestOfLineBlank(const char* p, const char* end) {
    while (p < end && IsInRowBlank(*p))
        ++p;
    return p == end || *p == '\n';
}

// A small reader of the header's date fields with scanf's rules: "%f" skips
// blanks, a blank in the format takes any run of blanks, other characters
// must match. A field that is not read keeps its value.
class FieldScan {
public:
    explicit FieldScan(std::string_view text) : m_text(text) {}

    bool Float(float& value) {
        SkipBlanks();
        const size_t used = numbers::ParseFloatPrefix(m_text.substr(m_pos), '.', value);
        m_pos += used;
        return used > 0;
    }
    bool Literal(char c) {
        if (c == ' ') {
            SkipBlanks();
            return true;
        }
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // "%3s": blanks skipped, then at most three other characters.
    bool Word3(std::string& out) {
        SkipBlanks();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && m_pos - start < 3 && !TextScanner::IsBlank(m_text[m_pos]))
            ++m_pos;
        out.assign(m_text.substr(start, m_pos - start));
        return !out.empty();
    }

private:
    void SkipBlanks() {
        while (m_pos < m_text.size() && TextScanner::IsBlank(m_text[m_pos]))
            ++m_pos;
    }
    std::string_view m_text;
    size_t m_pos = 0;
};

// The value of a header line: what follows its first ':' and the one
// character after it.
std::string_view HeaderValue(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return {};
    const size_t start = std::min(line.size(), colon + 2);
    return line.substr(start);
}

// "hh:mm:ss dd/mm/yyyy" into hour, minute, second, day, month, year.
void ScanClockDate(std::string_view value, float* parts) {
    FieldScan scan(value);
    scan.Float(parts[0]) && scan.Literal(':') && scan.Float(parts[1]) && scan.Literal(':') &&
        scan.Float(parts[2]) && scan.Literal(' ') && scan.Float(parts[3]) && scan.Literal('/') &&
        scan.Float(parts[4]) && scan.Literal('/') && scan.Float(parts[5]);
}

// "dd-Mon-yy, hh:mm:ss" into the same parts.
void ScanDayMonthYear(std::string_view value, float* parts) {
    FieldScan scan(value);
    std::string month;
    if (!scan.Float(parts[3]) || !scan.Literal('-') || !scan.Word3(month))
        return;
    // The first month whose name holds the letters read; none is January.
    parts[4] = 1;
    for (int m = 0; m < 12; ++m) {
        if (kMonths[m].find(month) != std::string_view::npos) {
            parts[4] = float(m + 1);
            break;
        }
    }
    scan.Literal('-') && scan.Float(parts[5]) && scan.Literal(',') && scan.Literal(' ') &&
        scan.Float(parts[0]) && scan.Literal(':') && scan.Float(parts[1]) && scan.Literal(':') &&
        scan.Float(parts[2]);
}

// A date number as the whole number it truncates to, held to what the
// program can keep of it.
int Truncated(float value) {
    const double clamped = std::clamp(double(value), -1.0e6, 1.0e6);
    return int(std::trunc(clamped));
}

// Characters after the first decimal separator of a number token.
int DecimalsOf(std::string_view token) {
    const size_t separator = token.find_first_of(".,");
    return separator == std::string_view::npos ? 0 : int(token.size() - separator - 1);
}

// Hands the memory behind text[from, to) back to the system, whole units
// only: the reader has passed it and never returns, and a file's text of
// hundreds of megabytes would otherwise be held beside the whole matrix. The
// characters there read as zeros afterwards. Returns the end of what went,
// from when nothing did: the next call goes on from there. Threads may
// release ranges that do not overlap at the same time.
int64_t ReleaseReadText(const char* text, int64_t from, int64_t to) {
    const auto base = reinterpret_cast<uintptr_t>(text);
    const auto unit = uintptr_t(TimeDataLoader::s_releaseUnit);
    const uintptr_t begin = (base + uintptr_t(from) + unit - 1) & ~(unit - 1);
    const uintptr_t end = (base + uintptr_t(to)) & ~(unit - 1);
    if (end <= begin)
        return from;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    return int64_t(end - base);
}

// One part of the data, read by its own thread, where every line of it is a
// clean row of numbers. Anything else (an invalid point, a row short or
// long, a blank line before its last row, a row the file ends inside) gives
// up there, and the rows after the last it read are read one by one. Each
// part writes its rows straight into their place in the matrix, sized for
// every line beforehand: no part waits for another, and no value is
// written twice.
struct RowPart {
    const char* begin = nullptr;
    const char* end = nullptr;
    size_t lines = 0;    // the rows it can hold at most
    size_t firstRow = 0; // the matrix row its first row goes to
    size_t rows = 0;     // read so far, also when it gave up
    const char* lastRowEnd = nullptr;
    size_t lineEndsRead = 0; // the line ends before lastRowEnd
    float* out = nullptr;    // where its first row goes
    // The position after each row that completes a multiple of the first
    // stride of the row index, with the count of rows then: all the index
    // can ever keep of this part.
    std::vector<std::pair<int, int64_t>> marks;
    float timeMin = 0, timeMax = 0;
    float scaleMin[DataFileRecord::kMaxChannels] = {};
    float scaleMax[DataFileRecord::kMaxChannels] = {};
    bool nonDecreasing = true;
    bool released = false; // some of its text was let go
    bool ok = false;
};

void CountPartLines(RowPart& part) {
    part.lines = CountLineEnds(part.begin, part.end, false);
    if (part.end > part.begin && part.end[-1] != '\n')
        ++part.lines;
}

// release: the part lets the text it has read go (a file that can be read
// again).
void ReadPart(bool release, const char* base, const char* end, int columns, char decimal, bool lastPart,
              RowPart& part) {
    const char* p = part.begin;
    float row[DataFileRecord::kMaxChannels + 1];
    float previousTime = 0;
    size_t rows = 0;
    size_t lineEnds = 0;
    part.marks.reserve(part.lines / size_t(TimeDataLoader::kFirstRowsPerOffset) + 1);
    float* out = part.out;
    // The part's first page of text stays: the part before may look a few
    // characters past its own end. No more: a whole unit kept by each of
    // eight parts would be a quarter of the file held to the end.
    int64_t releaseFrom = int64_t(part.begin - base) + 4096;
    for (;;) {
        p = SkipBlanksAndLineEnds(p, end, lineEnds);
        if (p >= part.end)
            break;
        if (rows == part.lines)
            return;
        size_t used = numbers::ParseFloatPrefix(std::string_view(p, size_t(end - p)), decimal, row[0]);
        if (used == 0)
            return;
        p += used;
        for (int c = 1; c < columns; ++c) {
            p = SkipInRowBlanks(p, end);
            if (p >= end || *p == '\n')
                return;
            used = numbers::ParseFloatPrefix(std::string_view(p, size_t(end - p)), decimal, row[c]);
            if (used == 0)
                return;
            p += used;
            if (p < end) {
                const char after = *p++;
                if (!EndsValue(after) || (after == '\n' && c + 1 < columns))
                    return;
                lineEnds += after == '\n';
                if (after != '\n' && c + 1 == columns && !RestOfLineBlank(p, end))
                    return;
            }
        }
        if (p > part.end)
            return;
        if (rows == 0) {
            part.timeMin = part.timeMax = row[0];
            for (int c = 1; c < columns; ++c)
                part.scaleMin[c - 1] = part.scaleMax[c - 1] = row[c];
        } else {
            if (row[0] < previousTime)
                part.nonDecreasing = false;
            part.timeMin = std::min(part.timeMin, row[0]);
            part.timeMax = std::max(part.timeMax, row[0]);
            for (int c = 1; c < columns; ++c) {
                part.scaleMin[c - 1] = std::min(part.scaleMin[c - 1], row[c]);
                part.scaleMax[c - 1] = std::max(part.scaleMax[c - 1], row[c]);
            }
        }
        previousTime = row[0];
        std::memcpy(out, row, size_t(columns) * sizeof(float));
        out += columns;
        ++rows;
        const size_t stored = part.firstRow + rows;
        if (stored % size_t(TimeDataLoader::kFirstRowsPerOffset) == 0)
            part.marks.emplace_back(int(stored), int64_t(p - base));
        part.rows = rows;
        part.lastRowEnd = p;
        part.lineEndsRead = lineEnds;
        if (release && p - base - releaseFrom >= TimeDataLoader::s_releaseUnit) {
            const int64_t released = ReleaseReadText(base, releaseFrom, int64_t(p - base));
            part.released = part.released || released != releaseFrom;
            releaseFrom = released;
        }
    }
    // Blank lines only after the last row of the data: before it, they
    // would leave a gap in the rows of the parts after this one.
    if (rows != part.lines && !lastPart)
        return;
    part.ok = true;
}

// The processors this process may run on (a program held to one core gains
// nothing from threads).
unsigned UsableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

size_t TimeDataLoader::s_parallelBytes = size_t(4) << 20;
unsigned TimeDataLoader::s_threads = 0;
// A release costs the system more than the pages it frees when several
// threads read at once (every thread's processor hears of it), so the units
// are not small; eight readers then hold at most 64 MB of text still read.
int64_t TimeDataLoader::s_releaseUnit = int64_t(8) << 20;

bool TimeDataLoader::Fail(int code, unsigned stringId, std::string extraText) {
    m_failure.code = code;
    m_failure.stringId = stringId;
    m_failure.extraText = std::move(extraText);
    return false;
}

bool TimeDataLoader::Open(const std::string& path) {
    std::string failure;
    auto scanner = TextScanner::FromFile(path, nullptr, &failure);
    if (!scanner)
        return Fail(403, kCouldNotOpenFile, inputfile::Said(path, failure));
    m_scanner = std::move(*scanner);
    m_record.path = path;
    m_fromFile = true;
    return true;
}

void TimeDataLoader::OpenBytes(std::string_view bytes, const std::string& path) {
    m_scanner = TextScanner(bytes);
    m_record.path = path;
    m_fromFile = false;
}

// The text of a file read from disk again, once some of it was let go: the
// same file, or a refusal when it has changed meanwhile.
bool TimeDataLoader::ReadAgain(std::string& failure) {
    auto scanner = TextScanner::FromFile(m_record.path, nullptr, &failure);
    if (!scanner)
        return false;
    if (scanner->Size() != m_scanner.Size()) {
        failure = "it changed while it was read";
        return false;
    }
    m_scanner = std::move(*scanner);
    return true;
}

// Once the rows are read, a file read from disk keeps none of its text: the
// rows' text went on the way, and the rest is not looked at again.
void TimeDataLoader::KeepNoText() {
    if (m_fromFile)
        m_scanner = TextScanner();
}

bool TimeDataLoader::ReadHeader() {
    // Defaults when no line gives the date.
    if (m_textFormat) {
        const float parts[6] = {1, 1, 1, 1, 1, 1};
        std::copy(std::begin(parts), std::end(parts), m_dateParts);
    } else {
        const float parts[6] = {12, 0, 0, 1, 1, 0};
        std::copy(std::begin(parts), std::end(parts), m_dateParts);
    }
    m_dayMonthYearForm = false;
    m_dateRead = false;
    m_curveBlock = -1;
    m_wrapped = false;

    std::string_view line;
    bool endedByNewline = false;
    bool ended = false;
    m_scanner.Seek(0);
    while (m_scanner.ReadLine(line, &endedByNewline)) {
        if (m_textFormat) {
            if (line.empty()) {
                ended = true;
                break;
            }
            ReadTextHeaderLine(line);
        } else {
            if (line == "#WELL DATA") {
                ended = true;
                break;
            }
            ReadLasHeaderLine(line);
        }
    }
    SetStartTime();
    if (!ended || !endedByNewline)
        return Fail(404, kIncorrectDataFormat);
    // Its rows spread over several lines each: no row would read whole.
    if (m_wrapped)
        return Fail(404, kWrappedLasNotRead);
    m_columnLine = m_scanner.Position();
    return true;
}

void TimeDataLoader::ReadTextHeaderLine(std::string_view line) {
    if (Holds(line, "Battery Connection:") || Holds(line, "LOG Start:")) {
        ScanDayMonthYear(HeaderValue(line), m_dateParts);
        m_dayMonthYearForm = true;
        m_dateRead = true;
    }
    if (Holds(line, " Connection Time:")) {
        ScanClockDate(HeaderValue(line), m_dateParts);
        m_dayMonthYearForm = false;
        m_dateRead = true;
    }
}

void TimeDataLoader::ReadLasHeaderLine(std::string_view line) {
    if (laslines::IsWrapYes(line))
        m_wrapped = true;
    if (Holds(line, "~CURVE INFORMATION BLOCK"))
        m_curveBlock = m_scanner.Position();
    if (Holds(line, "#Job Starting Date:") || Holds(line, "#Connection Time:")) {
        ScanClockDate(HeaderValue(line), m_dateParts);
        m_dayMonthYearForm = false;
        m_dateRead = true;
    }
}

void TimeDataLoader::SetStartTime() {
    int parts[6];
    for (int i = 0; i < 6; ++i)
        parts[i] = Truncated(m_dateParts[i]);
    if (parts[3] == 0)
        parts[3] = 1;
    if (parts[4] == 0)
        parts[4] = 1;
    if (m_dayMonthYearForm) {
        if (parts[2] < 0)
            parts[2] = 0;
    } else if (m_dateRead) {
        parts[5] -= 2000;
    }
    // Each part is kept in a byte; the time builder holds every field in range.
    for (int i = 0; i < 6; ++i)
        m_startTimeParts[i] = uint8_t(std::clamp(parts[i], 0, 255));
    m_record.startTime =
        utilities::MakeClampedTime(2000 + m_startTimeParts[5], m_startTimeParts[4], m_startTimeParts[3],
                                   m_startTimeParts[0], m_startTimeParts[1], m_startTimeParts[2]);
}

std::string LogDateText(const CTime& time) {
    return time.Format("%d-%b-%y") + time.Format(", %H:%M");
}

std::string TimeDataLoader::StartDateText() const {
    return LogDateText(m_record.startTime);
}

std::string TimeDataLoader::EndDateText(float windowEnd) const {
    return LogDateText(m_record.startTime.PlusRounded(windowEnd));
}

bool TimeDataLoader::ReadColumns(PlotState& axis) {
    TextScanner& scan = m_scanner;
    scan.Seek(m_columnLine);
    std::string_view line;
    {
        const int64_t start = scan.Position();
        if (!scan.ReadLine(line) || !Holds(line, "# Verification Code:"))
            scan.Seek(start);
    }
    std::string_view token;
    if (!m_textFormat)
        scan.ReadToken(token);
    const int64_t namesStart = scan.Position();

    // The columns of the rest of the line.
    int columns = 0;
    {
        const int64_t start = scan.Position();
        std::string_view rest;
        scan.ReadLine(rest);
        // One more than can be kept tells that there are too many.
        std::string_view names[DataFileRecord::kMaxChannels + 2];
        columns = int(TextScanner::SplitTokens(rest, names, std::size(names)));
        scan.Seek(start);
    }
    if (columns <= 1)
        return Fail(405, kNoDataChannels);
    if (columns - 1 > DataFileRecord::kMaxChannels)
        return Fail(406, kTooManyChannels, "25");

    m_channels = columns - 1;
    m_record.columnCount = columns;
    m_record.timeOffset = 0;
    m_rowSkipBytes = 0;

    if (!m_textFormat) {
        ReadCurveDescriptions();
    } else if (m_channels == 2) {
        m_record.channelDescription[0] = " Well Pressure";
        m_record.channelDescription[1] = " Well Temperature";
    }

    scan.Seek(namesStart);
    axis.channelLabels.clear();
    if (m_textFormat) {
        bool found = false;
        for (int i = 0; i < 5 && scan.ReadToken(token); ++i) {
            if (Holds(token, "Time")) {
                found = true;
                break;
            }
            if (Holds(token, "Samples")) {
                m_rowSkipBytes += 10;
                --m_channels;
            }
            if (Holds(token, "Date")) {
                m_rowSkipBytes += 30;
                --m_channels;
            }
        }
        if (!found)
            return Fail(407, kNotAValidTimeTxtFile);
        // Columns before the time column that leave no channel behind.
        if (m_channels < 1)
            return Fail(405, kNoDataChannels);
        m_record.columnCount = m_channels + 1;
    } else {
        if (!scan.ReadToken(token) || !Holds(token, "Time"))
            return Fail(407, kNotAValidTimeLasFile);
    }
    m_record.timeName = std::string(token);
    axis.timeLabel = m_record.timeName;

    for (int c = 0; c < m_channels; ++c) {
        const int64_t before = scan.Position();
        if (!scan.ReadToken(token))
            token = {};
        m_record.channelName[size_t(c)] = std::string(token);
        m_record.nameWidth[size_t(c)] = int(scan.Position() - before);
        m_record.decimals[size_t(c)] = 0;
        axis.channelLabels.emplace_back(token);
    }

    if (m_textFormat) {
        // The unit line's blank space under the sample and date columns.
        if (m_rowSkipBytes > 0) {
            std::string_view rest;
            scan.ReadLine(rest);
            scan.Skip(m_rowSkipBytes);
        }
    } else {
        scan.ReadToken(token);
    }
    if (!scan.ReadToken(token))
        token = {};
    m_record.timeUnit = std::string(token);
    axis.timeLabel += " [" + m_record.timeUnit + "]";

    // Units of the rest of the unit line, one per channel.
    {
        const int64_t start = scan.Position();
        std::string_view rest;
        scan.ReadLine(rest);
        // One more than the channels tells a unit too many.
        std::string_view units[DataFileRecord::kMaxChannels + 1];
        if (int(TextScanner::SplitTokens(rest, units, size_t(m_channels) + 1)) != m_channels)
            return Fail(408, kUnitsNotFound);
        for (int c = 0; c < m_channels; ++c) {
            m_record.channelUnit[size_t(c)] = std::string(units[size_t(c)]);
            axis.channelLabels[size_t(c)] =
                labels::BuildChannelLabel(m_record.channelName[size_t(c)], units[size_t(c)]);
        }
        scan.Seek(start);
        scan.ReadToken(token); // onto the end of the last unit
        for (int c = 1; c < m_channels; ++c)
            scan.ReadToken(token);
    }
    axis.channelCount = uint8_t(m_channels);

    m_record.dataOffset = scan.Position();
    m_record.rowOffsets.assign(1, m_record.dataOffset);

    // The first line with a decimal separator tells the number format; the
    // comment lines of a LAS file tell nothing.
    const std::string_view text = scan.Text();
    size_t searchFrom = size_t(m_record.dataOffset);
    std::string_view separatorLine;
    for (;;) {
        const size_t found = text.find_first_of(".,", searchFrom);
        if (found == std::string_view::npos)
            return Fail(409, kNoValidDataFound);
        const size_t lineStart = text.rfind('\n', found);
        const size_t from = lineStart == std::string_view::npos || lineStart < size_t(m_record.dataOffset)
                                ? size_t(m_record.dataOffset)
                                : lineStart + 1;
        const size_t lineEnd = std::min(text.find('\n', from), text.size());
        separatorLine = text.substr(from, lineEnd - from);
        if (m_textFormat || !laslines::IsComment(separatorLine))
            break;
        searchFrom = lineEnd;
    }
    m_decimal = separatorLine.find('.') != std::string_view::npos ? '.' : ',';
    m_record.localeName = m_decimal == '.' ? "English" : "esp";
    return true;
}

void TimeDataLoader::ReadCurveDescriptions() {
    if (m_curveBlock < 0)
        return;
    TextScanner& scan = m_scanner;
    scan.Seek(m_curveBlock);
    std::string_view line;
    // The time's curve line first, then one per channel; comment lines between
    // them are passed over.
    for (int n = 0; n <= m_channels;) {
        if (!scan.ReadLine(line))
            break;
        if (Holds(line, "#"))
            continue;
        const size_t colon = line.find(':');
        const std::string description =
            colon == std::string_view::npos ? std::string() : std::string(line.substr(colon + 1));
        if (n == 0)
            m_record.timeDescription = description;
        else
            m_record.channelDescription[size_t(n - 1)] = description;
        ++n;
    }
}

void TimeDataLoader::NoteRowOffset(int64_t position, int rowsStored) {
    if (rowsStored % m_record.rowsPerOffset != 0)
        return;
    auto& offsets = m_record.rowOffsets;
    if (int(offsets.size()) == kRowOffsetSlots) {
        // A bounded index to any part of a file of any length: every second
        // entry goes and the stride doubles.
        for (int i = 1; i < kRowOffsetSlots / 2; ++i)
            offsets[size_t(i)] = offsets[size_t(2 * i)];
        offsets.resize(kRowOffsetSlots / 2);
        m_record.rowsPerOffset *= 2;
    }
    offsets.push_back(position);
}

bool TimeDataLoader::ReadData(PlotState& axis, const std::function<bool()>& acceptInvalidPoints) {
    try {
        const bool read = ReadRows(axis, acceptInvalidPoints);
        KeepNoText();
        if (!read) {
            m_record.matrix = {};
            m_record.rowCount = 0;
            return false;
        }
    } catch (const std::bad_alloc&) {
        KeepNoText();
        m_record.matrix = {};
        return Fail(403, kCouldNotOpenFile, inputfile::Said(m_record.path, kTooManyRows));
    } catch (const std::length_error&) {
        KeepNoText();
        m_record.matrix = {};
        return Fail(403, kCouldNotOpenFile, inputfile::Said(m_record.path, kTooManyRows));
    }
    SetColoursAndVisibility(axis);
    NormaliseTimeUnit(axis);
    NormaliseTemperatureChannels(axis);
    NormalisePressureChannel(axis);
    GroupCclChannels(axis);

    m_accelZChannel = -1;
    for (int c = 0; c < m_channels; ++c) {
        if (Holds(m_record.channelName[size_t(c)], "RAcelZ")) {
            m_accelZChannel = c;
            break;
        }
    }
    m_record.firstTime = m_timeSpan.start;
    m_record.lastTime = m_timeSpan.end;
    m_record.loaded = true;
    return true;
}

bool TimeDataLoader::ReadRows(PlotState& axis, const std::function<bool()>& acceptInvalidPoints,
                              bool partsAllowed) {
    const std::string_view text = m_scanner.Text();
    const char* const base = text.data();
    const char* const end = base + text.size();
    const char* p = base + m_record.dataOffset;
    const int columns = m_record.columnCount;
    const int skip = m_textFormat ? m_rowSkipBytes : 0;
    const char decimal = m_decimal;

    m_record.rowsPerOffset = kFirstRowsPerOffset;
    m_record.rowOffsets.assign(1, m_record.dataOffset);

    // Large files whose rows are clean lines are read in parts at once, each
    // by its own thread (one part on one processor: its tight loop is the
    // quicker road there too); the parts give the rows, ranges and positions
    // the one-by-one reading would.
    const size_t remaining = size_t(end - p);
    const unsigned threads = s_threads != 0 ? s_threads : std::min(8u, UsableProcessors());
    const bool inParts = partsAllowed && skip == 0 && remaining >= s_parallelBytes;
    DataFileRecord::Matrix& matrix = m_record.matrix;
    matrix.clear();
    if (!inParts) {
        // Room for the rows the rest of the file can hold: at most one per
        // line, and each value takes a character and a separator.
        const size_t lines = CountLineEnds(p, end, false) + 1;
        const size_t rowsBound = std::min(lines, remaining / (2 * size_t(columns)) + 1);
        matrix.reserve(rowsBound * size_t(columns));
        AdviseLargePages(matrix.data(), matrix.capacity() * sizeof(float));
    }

    auto skipBlanks = [&] {
        size_t lineEnds = 0;
        p = SkipBlanksAndLineEnds(p, end, lineEnds);
    };
    auto skipToken = [&] {
        while (p < end && !IsRowBlank(*p))
            ++p;
    };
    // The sample and date fields of a row are skipped from the row's start.
    auto skipRowFields = [&] {
        if (skip == 0)
            return;
        const char* q = p;
        while (q < end && *q != '\n' && IsRowBlank(*q))
            ++q;
        if (q < end && *q == '\n')
            p = q + 1;
        p += std::min<ptrdiff_t>(skip, end - p);
    };

    auto skipInRowBlanks = [&] { p = SkipInRowBlanks(p, end); };
    // A file read from disk lets the text of the rows read go on the way,
    // counting its lines first for the warning that ends the rows.
    const bool releasing = m_fromFile;
    int64_t releaseFrom = m_record.dataOffset;
    const char* counted = base;
    int64_t countedLines = 0;
    auto releaseBefore = [&](const char* at) {
        if (!releasing || at - base - releaseFrom < TimeDataLoader::s_releaseUnit)
            return;
        countedLines += int64_t(CountLineEnds(counted, at, false));
        counted = at;
        releaseFrom = ReleaseReadText(base, releaseFrom, int64_t(at - base));
    };
    // The line (from 1) a row starts on, for the warning that ends the rows.
    auto lineOf = [&](const char* at) {
        return countedLines + int64_t(CountLineEnds(counted, at, false)) + 1;
    };
    m_stopLine = 0;

    // Comment lines of a LAS file may stand between its rows.
    const bool comments = !m_textFormat;
    auto skipBetweenRows = [&] {
        skipBlanks();
        while (comments && p < end && *p == '#') {
            const void* lineEnd = std::memchr(p, '\n', size_t(end - p));
            p = lineEnd ? static_cast<const char*>(lineEnd) + 1 : end;
            skipBlanks();
        }
    };

    // First row: the time, then each value as a token, all on one line.
    skipRowFields();
    float time = 0;
    skipBetweenRows();
    size_t used = numbers::ParseFloatPrefix(std::string_view(p, size_t(end - p)), decimal, time);
    if (used == 0)
        return Fail(409, kNoValidDataFound);
    p += used;
    matrix.push_back(time);
    for (int c = 0; c < m_channels; ++c) {
        skipInRowBlanks();
        const char* tokenStart = p;
        skipToken();
        const std::string_view token(tokenStart, size_t(p - tokenStart));
        float value = 0;
        if (token.empty() || numbers::ParseFloatPrefix(token, decimal, value) == 0)
            return Fail(409, kNoValidDataFound);
        matrix.push_back(value);
        m_record.decimals[size_t(c)] = DecimalsOf(token);
    }
    if (!RestOfLineBlank(p, end))
        return Fail(409, kNoValidDataFound);
    float windowStart = time, windowEnd = time;
    float scaleMin[DataFileRecord::kMaxChannels], scaleMax[DataFileRecord::kMaxChannels];
    for (int c = 0; c < m_channels; ++c)
        scaleMin[c] = scaleMax[c] = matrix[size_t(c + 1)];
    int rows = 1;
    bool nonDecreasing = true;
    bool accepted = false;

    // An invalid point takes the same column's value of the row before.
    auto invalidPoint = [&](float& value, int column) -> bool {
        if (!accepted) {
            if (!acceptInvalidPoints || !acceptInvalidPoints())
                return false;
            accepted = true;
        }
        value = matrix[matrix.size() - size_t(columns) + size_t(column)];
        skipToken();
        return true;
    };

    bool done = false;
    if (inParts) {
        std::vector<RowPart> parts;
        // The parts begin on the line after the first row.
        const void* firstEnd = std::memchr(p, '\n', size_t(end - p));
        const char* const start = firstEnd ? static_cast<const char*>(firstEnd) + 1 : end;
        const char* from = start;
        for (unsigned i = 1; i <= threads && from < end; ++i) {
            const char* to = i == threads ? end : start + (end - start) * ptrdiff_t(i) / ptrdiff_t(threads);
            if (to < end) {
                const void* lineEnd = std::memchr(to, '\n', size_t(end - to));
                to = lineEnd ? static_cast<const char*>(lineEnd) + 1 : end;
            }
            if (to <= from)
                continue;
            parts.emplace_back();
            parts.back().begin = from;
            parts.back().end = to;
            from = to;
        }
        const auto runAll = [&parts](const auto& work) {
            std::vector<std::thread> workers;
            workers.reserve(parts.size());
            for (size_t i = 1; i < parts.size(); ++i)
                workers.emplace_back(work, i);
            work(0);
            for (std::thread& worker : workers)
                worker.join();
        };
        runAll([&parts](size_t i) { CountPartLines(parts[i]); });
        size_t total = 1;
        for (RowPart& part : parts) {
            part.firstRow = total;
            total += part.lines;
        }
        if (total > size_t(INT_MAX))
            throw std::length_error("rows");
        // Room for exactly the lines, each part's rows written in place by
        // its own thread: the pages are first touched there, not zeroed here.
        matrix.reserve(total * size_t(columns));
        AdviseLargePages(matrix.data(), matrix.capacity() * sizeof(float));
        matrix.resize(total * size_t(columns));
        for (RowPart& part : parts)
            part.out = matrix.data() + part.firstRow * size_t(columns);
        runAll([&](size_t i) {
            ReadPart(releasing, base, end, columns, decimal, i + 1 == parts.size(), parts[i]);
        });
        // The rows of the parts up to the first that gave up follow one
        // another without a gap (every part before it holds a row on each of
        // its lines); the rows after them are read one by one, unless a part
        // after them let its text go.
        const size_t failed =
            size_t(std::find_if(parts.begin(), parts.end(), [](const RowPart& part) { return !part.ok; }) -
                   parts.begin());
        done = failed == parts.size();
        if (!done && std::any_of(parts.begin() + ptrdiff_t(failed) + 1, parts.end(),
                                 [](const RowPart& part) { return part.released; })) {
            parts.clear();
            // All the rows are read again one by one, from the text read
            // again; the matrix the parts filled goes first, so that it is not
            // held beside the whole text.
            matrix = DataFileRecord::Matrix();
            if (std::string failure; !ReadAgain(failure))
                return Fail(403, kCouldNotOpenFile, inputfile::Said(m_record.path, failure));
            return ReadRows(axis, acceptInvalidPoints, false);
        }
        // The reading on notes the position after the last row read itself.
        const size_t resumeRows = done ? 0 : parts[failed].firstRow + parts[failed].rows;
        // The line ends before each part's text, for the line of a row that
        // ends the rows after them.
        size_t linesBefore = parts.empty() ? 0 : CountLineEnds(base, parts.front().begin, false);
        for (size_t i = 0; i < parts.size() && i <= failed; ++i) {
            RowPart& part = parts[i];
            const size_t partLines = linesBefore;
            linesBefore += part.lines;
            if (part.rows == 0)
                continue;
            if (matrix[part.firstRow * size_t(columns)] < matrix[(part.firstRow - 1) * size_t(columns)])
                nonDecreasing = false;
            nonDecreasing = nonDecreasing && part.nonDecreasing;
            windowStart = std::min(windowStart, part.timeMin);
            windowEnd = std::max(windowEnd, part.timeMax);
            for (int c = 0; c < m_channels; ++c) {
                scaleMin[c] = std::min(scaleMin[c], part.scaleMin[c]);
                scaleMax[c] = std::max(scaleMax[c], part.scaleMax[c]);
            }
            rows = int(part.firstRow + part.rows);
            p = part.lastRowEnd;
            for (const auto& [stored, position] : part.marks) {
                if (size_t(stored) != resumeRows)
                    NoteRowOffset(position, stored);
            }
            counted = p;
            countedLines = int64_t(partLines + part.lineEndsRead);
        }
        matrix.resize(size_t(rows) * size_t(columns));
    }

    // Each row is one line of exactly one value per column: a row short or
    // long by a value ends the rows there (read on, every later row would
    // be shifted), the rows before it kept.
    float row[DataFileRecord::kMaxChannels + 1];
    for (; !done;) {
        releaseBefore(p);
        NoteRowOffset(int64_t(p - base), rows);
        skipRowFields();
        skipBetweenRows();
        if (p >= end)
            break;
        const char* const rowStart = p;
        used = numbers::ParseFloatPrefix(std::string_view(p, size_t(end - p)), decimal, row[0]);
        if (used == 0) {
            if (!invalidPoint(row[0], 0))
                return Fail(410, kInvalidDataPoints);
        } else {
            p += used;
        }
        // A value ended by the line end leaves the line end where it is, so
        // that a row short by a value stops at the next one.
        int c = 1;
        for (; c < columns; ++c) {
            skipInRowBlanks();
            if (p >= end || *p == '\n')
                break;
            used = numbers::ParseFloatPrefix(std::string_view(p, size_t(end - p)), decimal, row[c]);
            bool valid = used > 0;
            p += used;
            if (valid && p < end) {
                const char after = *p;
                if (after == ' ' || after == '\t')
                    ++p;
                else if (after != '\n')
                    valid = false;
            }
            if (!valid && !invalidPoint(row[c], c))
                return Fail(410, kInvalidDataPoints);
        }
        if (c < columns || !RestOfLineBlank(p, end)) {
            m_stopLine = lineOf(rowStart);
            break;
        }
        // The row ends after the one character behind its last value, as
        // the parts read at once count it.
        if (p < end && *p == '\n' && !IsInRowBlank(p[-1]))
            ++p;
        if (rows == INT_MAX)
            throw std::length_error("rows");
        if (row[0] < matrix[matrix.size() - size_t(columns)])
            nonDecreasing = false;
        matrix.insert(matrix.end(), row, row + columns);
        ++rows;
        windowStart = std::min(windowStart, row[0]);
        windowEnd = std::max(windowEnd, row[0]);
        for (int c = 0; c < m_channels; ++c) {
            scaleMin[c] = std::min(scaleMin[c], row[c + 1]);
            scaleMax[c] = std::max(scaleMax[c], row[c + 1]);
        }
    }
    // The room was reserved for every line; only a file with many lines that
    // are no rows leaves enough over to be worth the copy.
    if (matrix.capacity() - matrix.size() > matrix.size() / 8)
        matrix.shrink_to_fit();
    m_record.rowCount = rows;
    m_record.timesNonDecreasing = nonDecreasing;
    m_timeSpan = {windowStart, windowEnd};
    for (int c = 0; c < m_channels; ++c) {
        axis.scaleMin[c] = scaleMin[c];
        axis.scaleMax[c] = scaleMax[c];
    }
    return true;
}

void TimeDataLoader::SetColoursAndVisibility(PlotState& axis) {
    for (int c = 0; c < m_channels; ++c) {
        axis.hidden[c] = 0;
        axis.penWidth[c] = 1;
        const std::string_view mnemonic = labels::LabelMnemonic(axis.channelLabels[size_t(c)]);
        axis.channelColor[c] = labels::MnemonicColor(mnemonic);
        if (labels::IsPowerMnemonic(mnemonic))
            axis.hidden[c] = 1;
    }
}

void TimeDataLoader::NormaliseTimeUnit(PlotState& axis) {
    const float factor = labels::TimeUnitFactor(m_record.timeUnit);
    m_record.timeFactor = 1;
    m_record.timeUnit = "Sec";
    axis.timeLabel = "Time [Sec]";
    if (factor != 1.0f) {
        ScaleChannel(m_record, axis, nullptr, 0, factor, 0);
        m_timeSpan.start *= factor;
        m_timeSpan.end *= factor;
        m_record.timeFactor = factor;
    }
}

void TimeDataLoader::NormaliseTemperatureChannels(PlotState& axis) {
    m_temperatureChannel = -1;
    int matched = 0;
    for (int c = 0; c < m_channels; ++c) {
        axis.inTempGroup[c] = 0;
        std::string label = Upper(axis.channelLabels[size_t(c)]);
        bool converted = false;
        for (int k = 0; k < kTemperatureUnitCount; ++k) {
            if (!Holds(label, Upper(g_temperatureUnitKeys[size_t(k)])))
                continue;
            axis.inTempGroup[c] = 1;
            if (m_temperatureChannel == -1)
                m_temperatureChannel = c;
            const float gain = g_temperatureUnitFactors[size_t(k)];
            ScaleChannel(m_record, axis, nullptr, c + 1, gain, gain * g_temperatureUnitOffsets[size_t(k)]);
            m_record.channelUnit[size_t(c)] = "degC";
            axis.channelLabels[size_t(c)] = m_record.channelName[size_t(c)] + " [degC]";
            axis.commonTempMin = axis.scaleMin[c];
            axis.commonTempMax = axis.scaleMax[c];
            // The keys after the match look at the new label as it is.
            label = axis.channelLabels[size_t(c)];
            if (!converted)
                ++matched;
            converted = true;
        }
    }
    if (matched > 1) {
        bool first = true;
        for (int c = 0; c < m_channels; ++c) {
            if (!Holds(axis.channelLabels[size_t(c)], "degC"))
                continue;
            if (first) {
                axis.commonTempMin = axis.scaleMin[c];
                axis.commonTempMax = axis.scaleMax[c];
                first = false;
            }
            axis.commonTempMin = std::min(axis.commonTempMin, axis.scaleMin[c]);
            axis.commonTempMax = std::max(axis.commonTempMax, axis.scaleMax[c]);
        }
        for (int c = 0; c < m_channels; ++c) {
            if (Holds(axis.channelLabels[size_t(c)], "degC")) {
                axis.scaleMin[c] = axis.commonTempMin;
                axis.scaleMax[c] = axis.commonTempMax;
            }
        }
    }
    m_record.commonTempMin = axis.commonTempMin;
    m_record.commonTempMax = axis.commonTempMax;
}

void TimeDataLoader::NormalisePressureChannel(PlotState& axis) {
    m_pressureChannel = -1;
    for (int c = 0; c < m_channels; ++c) {
        if (Holds(m_record.channelName[size_t(c)], "Press")) {
            m_pressureChannel = c;
            break;
        }
    }
    if (m_pressureChannel < 0)
        return;
    const int c = m_pressureChannel;
    const std::string unit = Lower(m_record.channelUnit[size_t(c)]);
    float gain = 1, offset = 0;
    for (int k = 0; k < kPressureUnitCount; ++k) {
        if (Holds(unit, g_pressureUnitKeys[size_t(k)])) {
            gain = g_pressureUnitFactors[size_t(k)];
            offset = g_pressureUnitOffsets[size_t(k)] * gain;
            break;
        }
    }
    ScaleChannel(m_record, axis, nullptr, c + 1, gain, offset);
    m_record.channelUnit[size_t(c)] = "bar";
    axis.channelLabels[size_t(c)] = m_record.channelName[size_t(c)] + " [bar]";
}

void TimeDataLoader::GroupCclChannels(PlotState& axis) {
    int members = 0;
    for (int c = 0; c < m_channels; ++c) {
        axis.inCclGroup[c] = 0;
        if (!Holds(axis.channelLabels[size_t(c)], "CCL"))
            continue;
        axis.inCclGroup[c] = 1;
        if (members == 0) {
            axis.commonCclMin = axis.scaleMin[c];
            axis.commonCclMax = axis.scaleMax[c];
        } else {
            axis.commonCclMin = std::min(axis.commonCclMin, axis.scaleMin[c]);
            axis.commonCclMax = std::max(axis.commonCclMax, axis.scaleMax[c]);
        }
        ++members;
    }
    if (members > 1) {
        for (int c = 0; c < m_channels; ++c) {
            if (axis.inCclGroup[c]) {
                axis.scaleMin[c] = axis.commonCclMin;
                axis.scaleMax[c] = axis.commonCclMax;
            }
        }
    }
    m_record.commonCclMin = axis.commonCclMin;
    m_record.commonCclMax = axis.commonCclMax;
}

void TimeDataLoader::FinishRanges(PlotState& axis) {
    for (int c = 0; c < m_channels; ++c) {
        const float low = axis.scaleMin[c];
        const float high = axis.scaleMax[c];
        m_record.dataMin[size_t(c)] = low;
        m_record.dataMax[size_t(c)] = high;
        float margin = std::max((high - low) * 0.05f, (low + high) * 0.025f);
        // A channel that never changes still gets a range to be drawn in.
        if (!(margin > 0.0f))
            margin = 0.1f;
        axis.scaleMin[c] = low - margin;
        axis.scaleMax[c] = high + margin;
        const std::string& label = axis.channelLabels[size_t(c)];
        if (Holds(label, "HCurr"))
            axis.scaleMin[c] = 0;
        if (Holds(label, "CCL"))
            axis.scaleMax[c] = 600;
        if (Holds(label, "Rate")) {
            const float a = std::max(std::fabs(axis.scaleMin[c]), std::fabs(axis.scaleMax[c]));
            axis.scaleMin[c] = -a;
            axis.scaleMax[c] = a;
        }
    }
    // A window of no width would stop the row search and the drawing.
    if (m_timeSpan.end <= m_timeSpan.start) {
        m_timeSpan.start -= 0.5f;
        m_timeSpan.end += 0.5f;
    }
}

bool TimeDataLoader::LoadAll(PlotState& axis, const std::function<bool()>& acceptInvalidPoints) {
    if (!ReadHeader() || !ReadColumns(axis) || !ReadData(axis, acceptInvalidPoints))
        return false;
    FinishRanges(axis);
    return true;
}
