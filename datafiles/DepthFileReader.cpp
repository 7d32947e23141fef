#include "datafiles/DepthFileReader.h"

#include "datafiles/ChannelLabels.h"
#include "datafiles/DepthQueries.h"
#include "datafiles/LasLines.h"
#include "platform/Utilities.h"
#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

const std::string_view kCurveBlock = "~Curve Information Block";
const std::string_view kCurveSection = "~Curve Information Section";
const std::string_view kSynchronizedMark = "# Synchronized File";
const std::string_view kFechaHoraMarker = "Registrador";
const std::string_view kBenchMarkMarker = "BenchMark ";
const std::string_view kCorrectedDepthMarker = "Date (dd-mm-yyyy)\tTime (hh:mm:sec)\tCorrected Depth (m)";
const std::string_view kCorrectedSpeedMarker = "Speed (m/min)";

constexpr float kFeetToMeters = 0.3048f;

// Blank, tab, LF, CR, VT and FF: one shift and a mask instead of six compares.
constexpr uint64_t kSpaceBits = (uint64_t(1) << ' ') | (uint64_t(1) << '\t') | (uint64_t(1) << '\n') |
                                (uint64_t(1) << '\r') | (uint64_t(1) << '\v') | (uint64_t(1) << '\f');
constexpr uint64_t kLineEndBits = (uint64_t(1) << '\n') | (uint64_t(1) << '\r');

bool IsSpace(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((kSpaceBits >> u) & 1) != 0;
}

// A blank inside a row: any white space but the line ends.
bool IsRowBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && (((kSpaceBits & ~kLineEndBits) >> u) & 1) != 0;
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

bool Holds(std::string_view text, std::string_view key) {
    return text.find(key) != std::string_view::npos;
}

bool StartsWith(std::string_view text, std::string_view key) {
    return text.substr(0, key.size()) == key;
}

// A LAS line ends at LF or at a CR inside it (files with CR line ends):
// what follows a CR is the next line.
bool ReadCurveLine(TextScanner& text, std::string_view& line) {
    if (text.AtEnd())
        return false;
    const std::string_view all = text.Text();
    const size_t start = static_cast<size_t>(text.Position());
    size_t end = start;
    while (end < all.size() && all[end] != '\n' && all[end] != '\r')
        ++end;
    line = all.substr(start, end - start);
    text.Seek(static_cast<int64_t>(end < all.size() ? end + 1 : end));
    return true;
}

// "~A" (or "~a") opens the rows of a LAS file.
bool IsLasDataLine(std::string_view line) {
    return line.size() >= 2 && line[0] == '~' && (line[1] == 'A' || line[1] == 'a');
}

// A field read as a float into an int the calendar can take; anything out of
// every field's range is clamped later by MakeClampedTime.
int FieldToInt(float value) {
    if (!(value > -1.0e6f))
        return value != value ? 0 : -1000000;
    if (value > 1.0e6f)
        return 1000000;
    return static_cast<int>(value);
}

std::string WithoutFirst(std::string_view line, std::string_view key) {
    std::string text(line);
    const size_t at = text.find(key);
    if (at != std::string::npos)
        text.erase(at, key.size());
    return text;
}

enum class Marker { None, LowerCase, BothCases };

// Date fields in the order the pattern gives them, then an optional clock.
struct DateFields {
    float f[3] = {0, 0, 0};
    int hour = 0, minute = 0, second = 0;
};

CTime MakeTime(int year, int month, int day, int hour, int minute, int second) {
    return utilities::MakeClampedTime(year, month, day, hour, minute, second);
}

// "d/m/y h:m:s" with the clock after a separator (blank or ',').
DateFields ParseDateAndClock(std::string_view text, char separator, Marker marker) {
    DateFields d;
    size_t used = 0;
    const std::string_view datePattern = "%f/%f/%f";
    if (ScanFields(text, datePattern, d.f, 3, &used) < 3)
        return d;
    std::string_view rest = text.substr(used);
    if (separator != ' ') {
        if (rest.empty() || rest[0] != separator)
            return d;
        rest.remove_prefix(1);
    }
    int h = 0, m = 0, s = 0;
    if (marker == Marker::None) {
        float clock[3] = {0, 0, 0};
        ScanFields(rest, "%f:%f:%f", clock, 3);
        h = FieldToInt(clock[0]);
        m = FieldToInt(clock[1]);
        s = FieldToInt(clock[2]);
    } else {
        ParseClockTime(rest, marker == Marker::BothCases, h, m, s);
    }
    d.hour = h;
    d.minute = m;
    d.second = s;
    return d;
}

// Whole numbers of one to six digits separated by exactly the given
// characters, and nothing else in the token: what "%f" fields and the
// conversion to int give there, without a float in between. False for any
// other token, which then takes the full scan. The separators are a literal,
// so the fields unroll.
template <size_t N> bool ReadWholeFields(std::string_view token, const char (&separators)[N], int* fields) {
    const char* p = token.data();
    const char* const end = p + token.size();
    for (size_t k = 0; k < N; ++k) {
        if (k > 0) {
            if (p == end || *p != separators[k - 1])
                return false;
            ++p;
        }
        const char* const start = p;
        const char* const stop = end - p > 6 ? p + 6 : end;
        int value = 0;
        while (p < stop && static_cast<unsigned>(*p - '0') < 10u)
            value = value * 10 + (*p++ - '0');
        if (p == start)
            return false;
        fields[k] = value;
    }
    return p == end;
}

// The first white-space character from p on, or end. Nearly every
// character of a row is above ' ', which one compare tells (eight at a time
// where the text allows); only those at or below it are looked at closely.
inline const char* TokenEnd(const char* p, const char* end) {
    using numbers::detail::kEachByte;
    for (;;) {
        while (end - p >= 8) {
            // The lowest byte flagged is the first below '!' (a borrow can
            // only flag bytes after it).
            const uint64_t word = numbers::detail::LoadEight(p);
            const uint64_t low = (word - 0x21 * kEachByte) & ~word & (0x80 * kEachByte);
            if (low != 0) {
                p += std::countr_zero(low) / 8;
                break;
            }
            p += 8;
        }
        while (p<end&& static_cast<unsigned char>(*p)> ' ')
            ++p;
        if (p == end || IsSpace(*p))
            return p;
        ++p; // a control character that is no blank belongs to the token
    }
}

// Rows are split at LF and at a lone CR alike, as a stream read by values
// would take them; a row that the end of the file cuts off has no
// terminator and is not a row. The row's first `limit` whitespace-separated
// tokens go to tokens, their number to count; the line is read once.
bool NextRowTokens(std::string_view text, size_t& pos, std::string_view* tokens, size_t limit,
                   size_t& count) {
    const size_t size = text.size();
    if (pos >= size)
        return false;
    const char* const data = text.data();
    const char* p = data + pos;
    const char* const end = data + size;
    size_t n = 0;
    for (;;) {
        while (p < end && IsRowBlank(*p))
            ++p;
        if (p == end) {
            pos = size;
            return false;
        }
        if (IsLineEnd(*p))
            break;
        const char* const start = p;
        p = TokenEnd(p, end);
        if (n < limit)
            tokens[n++] = std::string_view(start, static_cast<size_t>(p - start));
    }
    count = n;
    pos = static_cast<size_t>(p - data) + 1;
    return true;
}

// A track or time token as "%f" reads it, after every ".." became ".".
// textEnd, where the text the token lies in ends, lets the quick road read
// past the token (it stops at the blank after it) a word at a time. whole,
// when given, tells whether the number is the whole token ("00:00:01" reads
// as 0, but not wholly).
bool ParseValue(std::string_view token, char decimal, float& value, const char* textEnd = nullptr,
                bool* whole = nullptr) {
    const char* const end = token.data() + token.size();
    float plain = 0;
    if (numbers::ReadPlainDecimal(token.data(), textEnd != nullptr ? textEnd : end, decimal, plain) == end) {
        value = plain;
        if (whole)
            *whole = true;
        return true;
    }
    size_t read = 0;
    size_t size = token.size();
    if (token.find("..") != std::string_view::npos) {
        std::string fixed;
        fixed.reserve(token.size());
        for (size_t k = 0; k < token.size(); ++k) {
            fixed.push_back(token[k]);
            if (token[k] == '.' && k + 1 < token.size() && token[k + 1] == '.')
                ++k;
        }
        read = numbers::ParseFloatPrefix(fixed, decimal, value);
        size = fixed.size();
    } else {
        read = numbers::ParseFloatPrefix(token, decimal, value);
    }
    if (whole)
        *whole = read > 0 && read == size;
    return read > 0;
}

// One value of a row from p (not a blank, not a line end, p < end): the
// token up to the next white space, read by the quick road when the whole
// token is a plain decimal. Returns false when the end of the text cuts the
// token off (unless the end of the text ends the row as a line end would);
// ok tells whether the token was a number, whole (when given) whether it
// was one wholly.
inline bool ReadRowValue(const char*& p, const char* end, char decimal, float& value, bool& ok,
                         bool endEndsRow = false, bool* whole = nullptr) {
    float plain = 0;
    const char* const q = numbers::ReadPlainDecimal(p, end, decimal, plain);
    if (q != nullptr && ((q < end && IsSpace(*q)) || (q == end && endEndsRow))) {
        value = plain;
        ok = true;
        if (whole)
            *whole = true;
        p = q;
        return true;
    }
    const char* const start = p;
    while (p < end && !IsSpace(*p))
        ++p;
    if (p == end && !endEndsRow)
        return false;
    ok = ParseValue(std::string_view(start, static_cast<size_t>(p - start)), decimal, value, nullptr, whole);
    return true;
}

} // namespace

int ScanFields(std::string_view text, std::string_view pattern, float* fields, int count, size_t* used) {
    size_t pos = 0;
    int read = 0;
    for (size_t p = 0; p < pattern.size(); ++p) {
        const char c = pattern[p];
        if (c == '%' && p + 1 < pattern.size() && pattern[p + 1] == 'f') {
            ++p;
            while (pos < text.size() && IsSpace(text[pos]))
                ++pos;
            float value = 0;
            const size_t n = numbers::ParseFloatPrefix(text.substr(pos), '.', value);
            if (n == 0 || read >= count)
                break;
            fields[read++] = value;
            pos += n;
        } else if (IsSpace(c)) {
            while (pos < text.size() && IsSpace(text[pos]))
                ++pos;
        } else {
            if (pos >= text.size() || text[pos] != c)
                break;
            ++pos;
        }
    }
    if (used)
        *used = pos;
    return read;
}

size_t ParseClockTime(std::string_view text, bool upperCaseToo, int& hour, int& minute, int& second) {
    float clock[3] = {0, 0, 0};
    size_t used = 0;
    ScanFields(text, "%f:%f:%f", clock, 3, &used);
    hour = FieldToInt(clock[0]);
    minute = FieldToInt(clock[1]);
    second = FieldToInt(clock[2]);
    const std::string_view rest = text.substr(used);
    const bool pm = Holds(rest, "pm") || (upperCaseToo && Holds(rest, "PM"));
    const bool am = Holds(rest, "am") || (upperCaseToo && Holds(rest, "AM"));
    if (pm && hour < 12)
        hour += 12;
    else if (!pm && am && hour == 12)
        hour = 0;
    return used;
}

uint8_t DepthFileTypeFor(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return DEPTH_FILE_LAS;
    const std::string ext = fileName.substr(dot + 1);
    if (ext == "rec")
        return DEPTH_FILE_REC;
    if (ext == "txt")
        return DEPTH_FILE_TXT;
    if (ext == "dtr")
        return DEPTH_FILE_DTR;
    return DEPTH_FILE_LAS;
}

std::string NormaliseDepthUnit(std::string_view unit) {
    std::string cleaned;
    cleaned.reserve(unit.size());
    for (char c : unit) {
        if (c != '(' && c != ')')
            cleaned.push_back(c);
    }
    for (size_t i = 0; i < g_depthUnitSpellings.size(); ++i) {
        if (cleaned == g_depthUnitSpellings[i])
            return g_depthUnitNames[i];
    }
    return cleaned;
}

void NormaliseTimeUnit(DepthFileData& data) {
    DataFileRecord& r = data.record;
    r.timeFactor = 1.0f;
    const float factor = labels::TimeUnitFactor(r.timeUnit);
    r.timeUnit = "Sec";
    data.timeLabel = "Time [Sec]";
    if (factor != 1.0f) {
        // Minutes or hours near the top of the float range would be infinite
        // in seconds; they are held at the largest float, so no infinite time
        // reaches the queries or the synchronised file (which could not read
        // it back).
        const auto scale = [factor](float time) {
            return std::clamp(time * factor, -std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::max());
        };
        for (int row = 0; row < r.rowCount; ++row)
            r.At(row, 0) = scale(r.At(row, 0));
        r.firstTime = scale(r.firstTime);
        r.lastTime = scale(r.lastTime);
    }
}

void NormaliseTrackUnits(DepthFileData& data) {
    DataFileRecord& r = data.record;
    for (int t = 0; t < data.Tracks(); ++t) {
        std::string unit = NormaliseDepthUnit(r.channelUnit[t]);
        const size_t feet = unit.find("Feet");
        if (feet != std::string::npos) {
            for (int row = 0; row < r.rowCount; ++row)
                r.At(row, t + 1) *= kFeetToMeters;
            data.scaleMin[t] *= kFeetToMeters;
            data.scaleMax[t] *= kFeetToMeters;
            unit = unit.substr(0, feet) + "Meters" + unit.substr(feet + 4);
        }
        r.channelUnit[t] = unit;
        data.labels[t] = r.channelName[t] + " [" + unit + "]";
    }
}

// --- Reading ---

bool DepthFileReader::ReadLine(std::string_view& line) {
    return m_text.ReadLine(line);
}

void DepthFileReader::SetTime(const std::string& name, const std::string& unit) {
    m_out.record.timeName = name;
    m_out.record.timeUnit = unit;
    m_out.timeLabel = name + " [" + unit + "]";
}

void DepthFileReader::AddTrack(const std::string& name, const std::string& unit) {
    DataFileRecord& r = m_out.record;
    const int t = r.Channels();
    if (t >= DepthFileData::kMaxTracks)
        return;
    r.channelName[t] = name;
    r.channelUnit[t] = unit;
    r.columnCount = t + 2;
    m_out.labels.push_back(name + " [" + unit + "] ");
}

DepthLoadError DepthFileReader::SelectLayout(uint8_t type) {
    std::string_view line;
    switch (type) {
    case DEPTH_FILE_REC:
        m_out.layout = DepthLayout::StartOfJob;
        return ReadStartOfJobHeader() ? DepthLoadError::None : DepthLoadError::BadHeader;
    case DEPTH_FILE_DTR:
        m_out.layout = DepthLayout::JobStart;
        return ReadJobStartHeader() ? DepthLoadError::None : DepthLoadError::BadHeader;
    case DEPTH_FILE_TXT:
        while (ReadLine(line)) {
            int found = 0;
            if (Holds(line, kFechaHoraMarker))
                found = 1;
            if (Holds(line, kBenchMarkMarker))
                found = 2;
            if (Holds(line, kCorrectedDepthMarker))
                found = 3;
            if (found == 1) {
                m_out.layout = DepthLayout::FechaHora;
                return ReadFechaHoraHeader() ? DepthLoadError::None : DepthLoadError::BadHeader;
            }
            if (found == 2) {
                m_out.layout = DepthLayout::BenchMark;
                return ReadBenchMarkHeader() ? DepthLoadError::None : DepthLoadError::BadHeader;
            }
            if (found == 3) {
                m_out.layout = DepthLayout::CorrectedDepth;
                m_text.Seek(0);
                return ReadCorrectedDepthHeader() ? DepthLoadError::None : DepthLoadError::BadHeader;
            }
        }
        return DepthLoadError::NoMarker;
    default:
        while (ReadCurveLine(m_text, line)) {
            if (laslines::IsWrapYes(line))
                return DepthLoadError::Wrapped;
            if (line == kSynchronizedMark)
                m_out.synchronizedFile = true;
            if (line == kCurveBlock) {
                m_out.layout = DepthLayout::LasCurveBlock;
                return ReadLasCurveBlock() ? DepthLoadError::None : DepthLoadError::BadHeader;
            }
            if (line == kCurveSection) {
                m_out.layout = DepthLayout::LasCurveSection;
                m_text.Seek(0);
                return ReadLasCurveSection() ? DepthLoadError::None : DepthLoadError::BadHeader;
            }
        }
        return DepthLoadError::NoMarker;
    }
}

bool DepthFileReader::ReadColumnLineHeader(std::string_view marker, bool dayFirst) {
    std::string_view line;
    bool markerSeen = false;
    bool blankSeen = false;
    while (ReadLine(line)) {
        if (line.empty()) {
            blankSeen = true;
            break;
        }
        if (!markerSeen && Holds(line, marker)) {
            markerSeen = true;
            const std::string text = WithoutFirst(line, marker);
            const DateFields d =
                ParseDateAndClock(text, ' ', dayFirst ? Marker::BothCases : Marker::LowerCase);
            const int a = FieldToInt(d.f[0]), b = FieldToInt(d.f[1]), c = FieldToInt(d.f[2]);
            m_out.fileDate = dayFirst ? MakeTime(c, b, a, d.hour, d.minute, d.second)
                                      : MakeTime(a, b, c, d.hour, d.minute, d.second);
            m_out.dateKnown = true;
        }
    }
    if (!blankSeen)
        return false;

    std::string_view columns;
    if (!ReadLine(columns))
        return false;
    std::string_view names[DepthFileData::kMaxTracks + 1];
    const size_t n = TextScanner::SplitTokens(columns, names, DepthFileData::kMaxTracks + 1);
    if (n < 2)
        return false;
    std::string_view unitLine;
    if (!ReadLine(unitLine))
        return false;
    std::string_view units[DepthFileData::kMaxTracks + 1];
    const size_t unitCount = TextScanner::SplitTokens(unitLine, units, n);
    auto unitAt = [&](size_t i) { return i < unitCount ? std::string(units[i]) : std::string(); };
    SetTime(std::string(names[0]), unitAt(0));
    for (size_t t = 1; t < n; ++t)
        AddTrack(std::string(names[t]), unitAt(t));
    return true;
}

bool DepthFileReader::ReadJobStartHeader() {
    if (!ReadColumnLineHeader("Job start time:", true))
        return false;
    std::string_view line;
    ReadLine(line);
    return true;
}

bool DepthFileReader::ReadStartOfJobHeader() {
    return ReadColumnLineHeader("Start of job :", false);
}

bool DepthFileReader::ReadFechaHoraHeader() {
    std::string_view line;
    auto isCrLine = [](std::string_view l) { return !l.empty() && l[0] == '\r'; };
    while (ReadLine(line) && !isCrLine(line)) {
    }
    bool atCrLine = false;
    while (ReadLine(line)) {
        if (isCrLine(line)) {
            atCrLine = true;
            break;
        }
        if (Holds(line, "Fecha:")) {
            const std::string text = WithoutFirst(line, "Fecha:");
            float date[3] = {0, 0, 0};
            ScanFields(text, "%f/%f/%f", date, 3);
            int h = 0, m = 0, s = 0;
            const size_t hora = text.find("Hora:");
            if (hora != std::string::npos)
                ParseClockTime(std::string_view(text).substr(hora + 5), false, h, m, s);
            m_out.fileDate = MakeTime(FieldToInt(date[2]), FieldToInt(date[1]), FieldToInt(date[0]), h, m, s);
            m_out.dateKnown = true;
            break;
        }
    }
    if (!atCrLine) {
        bool found = false;
        while (ReadLine(line)) {
            if (isCrLine(line)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }

    m_out.rowLeadingToken = true;
    std::string_view tokens[5];
    size_t n = 0;
    while (n == 0 && ReadLine(line))
        n = TextScanner::SplitTokens(line, tokens, 5);
    auto tokenAt = [&](size_t i) { return i < n ? std::string(tokens[i]) : std::string(); };
    SetTime("Time", tokenAt(1));
    std::string tension = tokenAt(4);
    tension.erase(std::remove(tension.begin(), tension.end(), '.'), tension.end());
    AddTrack("Depth", tokenAt(2));
    AddTrack("Speed", tokenAt(3));
    AddTrack("Tension", tension);
    ReadLine(line);
    return true;
}

bool DepthFileReader::ReadBenchMarkHeader() {
    std::string_view line;
    ReadLine(line);
    AddTrack("Depth", "Meters");
    AddTrack("Speed", "Meters/min");
    SetTime("Time", "Sec");
    const int64_t rowStart = m_text.Position();
    if (ReadLine(line)) {
        std::string_view first[1];
        if (TextScanner::SplitTokens(line, first, 1) == 1) {
            const DateFields d = ParseDateAndClock(first[0], ',', Marker::None);
            m_out.fileDate = MakeTime(FieldToInt(d.f[2]), FieldToInt(d.f[1]), FieldToInt(d.f[0]), d.hour,
                                      d.minute, d.second);
            m_out.dateKnown = true;
        }
    }
    m_text.Seek(rowStart);
    return true;
}

bool DepthFileReader::ReadCorrectedDepthHeader() {
    std::string_view line;
    while (ReadLine(line)) {
        if (Holds(line, kCorrectedDepthMarker)) {
            m_hasSpeedColumn = Holds(line, kCorrectedSpeedMarker);
            break;
        }
    }
    AddTrack("Depth", "Meters");
    if (m_hasSpeedColumn)
        AddTrack("Speed", "Meters/min");
    SetTime("Time", "Sec");
    const int64_t rowStart = m_text.Position();
    if (ReadLine(line)) {
        const DateFields d = ParseDateAndClock(line, ' ', Marker::None);
        m_out.fileDate =
            MakeTime(FieldToInt(d.f[2]), FieldToInt(d.f[1]), FieldToInt(d.f[0]), d.hour, d.minute, d.second);
        m_out.dateKnown = true;
    }
    m_text.Seek(rowStart);
    return true;
}

namespace {

// "NAME.UNIT  description": the name before the first '.', the unit after
// it up to the first blank. A line without '.' names nothing.
void SplitCurve(std::string_view line, bool squeezeName, std::string& name, std::string& unit) {
    name.clear();
    unit.clear();
    const size_t dot = line.find('.');
    if (dot == std::string_view::npos)
        return;
    for (char c : line.substr(0, dot)) {
        if (!squeezeName || c != ' ')
            name.push_back(c);
    }
    const std::string_view rest = line.substr(dot + 1);
    unit = std::string(rest.substr(0, rest.find_first_of(" \t")));
}

} // namespace

void DepthFileReader::ReadCurveList(std::string_view firstLine, bool squeezeNames, std::string* endLine) {
    std::string name, unit;
    SplitCurve(firstLine, squeezeNames, name, unit);
    SetTime(name, unit);
    m_lasCurves = 1;
    std::string_view line;
    endLine->clear();
    while (ReadCurveLine(m_text, line)) {
        if (line.empty() || line[0] == '~') {
            *endLine = std::string(line);
            return;
        }
        if (laslines::IsComment(line))
            continue;
        SplitCurve(line, squeezeNames, name, unit);
        AddTrack(name, unit);
        ++m_lasCurves;
    }
}

bool DepthFileReader::ReadLasCurveSection() {
    std::string_view line;
    bool dateSeen = false;
    while (ReadCurveLine(m_text, line) && line != kCurveSection) {
        if (!dateSeen && StartsWith(line, "DATE")) {
            dateSeen = true;
            const size_t dot = line.find('.');
            const std::string_view text =
                dot == std::string_view::npos ? std::string_view() : line.substr(dot + 1, 30);
            const DateFields d = ParseDateAndClock(text, ' ', Marker::LowerCase);
            m_out.fileDate = MakeTime(FieldToInt(d.f[2]), FieldToInt(d.f[0]), FieldToInt(d.f[1]), d.hour,
                                      d.minute, d.second);
            m_out.dateKnown = true;
        }
    }
    std::string_view timeLine;
    ReadCurveLine(m_text, timeLine);
    ReadCurveLine(m_text, timeLine);
    timeLine = std::string_view();
    while (ReadCurveLine(m_text, timeLine) && laslines::IsComment(timeLine))
        timeLine = std::string_view();
    const std::string time(timeLine);
    std::string endLine;
    ReadCurveList(time, true, &endLine);
    // The data rows follow the first "~" line from the one that ended the
    // curve list on.
    bool atTilde = !endLine.empty() && endLine[0] == '~';
    while (!atTilde && ReadCurveLine(m_text, line))
        atTilde = !line.empty() && line[0] == '~';
    if (!atTilde || !IsLasDataLine(endLine.empty() ? line : std::string_view(endLine)))
        SkipToLasData();
    return true;
}

bool DepthFileReader::ReadLasCurveBlock() {
    std::string_view timeLine;
    while (ReadCurveLine(m_text, timeLine) && laslines::IsComment(timeLine))
        timeLine = std::string_view();
    const std::string time(timeLine);
    std::string endLine;
    ReadCurveList(time, false, &endLine);
    if (!IsLasDataLine(endLine))
        SkipToLasData();
    return true;
}

// The rows of a LAS file stand after its "~A" line; the parameter and other
// sections before it hold lines that may begin with a number. A file
// without that line is read from where its curves end, as before.
void DepthFileReader::SkipToLasData() {
    const int64_t start = m_text.Position();
    std::string_view line;
    while (ReadCurveLine(m_text, line)) {
        if (IsLasDataLine(line))
            return;
    }
    m_text.Seek(start);
}

char DepthFileReader::ChooseDecimal() {
    const int64_t start = m_text.Position();
    char decimal = ',';
    std::string_view line;
    const bool las =
        m_out.layout == DepthLayout::LasCurveBlock || m_out.layout == DepthLayout::LasCurveSection;
    while (ReadLine(line)) {
        if (las && laslines::IsComment(line))
            continue;
        const bool point = Holds(line, ".");
        if (point || Holds(line, ",")) {
            decimal = point ? '.' : ',';
            break;
        }
    }
    m_text.Seek(start);
    return decimal;
}

bool DepthFileReader::ReadRows(char decimal) {
    DataFileRecord& r = m_out.record;
    const int tracks = r.Channels();
    const size_t columns = static_cast<size_t>(r.columnCount);
    const std::string_view text = m_text.Text();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + std::min(static_cast<size_t>(m_text.Position()), text.size());
    const bool dated = m_out.layout == DepthLayout::BenchMark || m_out.layout == DepthLayout::CorrectedDepth;
    const bool leadingToken = m_out.rowLeadingToken;
    // LAS rows hold one value per listed curve, a last row may go without a
    // line end, and a row with more or fewer values ends the rows (another
    // program's layout, not to be guessed at).
    // Every LAS column is a number: a value that is not one wholly (a clock
    // "00:00:01", a date "01-Jan-20", a word) ends the rows there too, as
    // reading its leading digits would put a wrong value in the track.
    const bool las =
        m_out.layout == DepthLayout::LasCurveBlock || m_out.layout == DepthLayout::LasCurveSection;
    const int lasValues = m_lasCurves;

    // Every row ends at an LF or a CR: room for as many rows as there are,
    // filled in place.
    auto& matrix = r.matrix;
    // One row more, as a row's place is taken before it is known to be one
    // (a last row the end of the text cuts off, the end of the dated rows).
    size_t room = CountLineEnds(p, end, true) + 1;
    matrix.clear();
    matrix.reserve(room * columns);
    AdviseLargePages(matrix.data(), matrix.capacity() * sizeof(float));
    matrix.resize(room * columns);

    // Rows are read into their place in the matrix and count once whole; a
    // missing or unreadable value takes the row before's (0 in the first).
    const float zeros[DepthFileData::kMaxTracks + 1] = {};
    size_t rows = 0;
    const auto place = [&]() -> float* {
        if (rows == room) { // never, as the rows were counted; kept safe all the same
            room = room * 2 + 1;
            matrix.resize(room * columns);
        }
        return matrix.data() + rows * columns;
    };
    const auto previousOf = [&](const float* row) { return rows == 0 ? zeros : row - columns; };
    // The time and track ranges are kept here while the rows are read: as
    // far as the compiler knows, the record's own could be floats of the
    // matrix, and each row would store them again.
    float firstTime = 0;
    float lastTime = 0;
    float lowest[DepthFileData::kMaxTracks] = {};
    float highest[DepthFileData::kMaxTracks] = {};
    const auto keep = [&](const float* row) {
        if (rows == 0) {
            firstTime = lastTime = row[0];
            for (int t = 0; t < tracks; ++t)
                lowest[t] = highest[t] = row[t + 1];
        } else {
            firstTime = std::min(firstTime, row[0]);
            lastTime = std::max(lastTime, row[0]);
            for (int t = 0; t < tracks; ++t) {
                lowest[t] = std::min(lowest[t], row[t + 1]);
                highest[t] = std::max(highest[t], row[t + 1]);
            }
        }
        ++rows;
    };

    if (dated) {
        // A date and a clock per row.
        const size_t timeTokens = m_out.layout == DepthLayout::CorrectedDepth ? 2 : 1;
        const size_t wanted = timeTokens + static_cast<size_t>(tracks);
        std::string_view tokens[DepthFileData::kMaxTracks + 2];
        // The calendar (a slow call, with the zone looked up each time) is
        // asked twice per hour of the file: when the hour's last minute lies
        // 59 minutes after its first, the zone keeps one offset through the
        // hour and each minute follows from the first. An hour the offset
        // changes in asks for each of its minutes.
        int lastKey[5] = {-1, -1, -1, -1, -1};
        CTime minuteStart;
        CTime hourStart;
        bool evenHour = false;
        const bool benchMark = m_out.layout == DepthLayout::BenchMark;
        // The usual row (a whole-number date and clock, every value, a line
        // end) read straight from the text in one pass; anything else gives
        // null and the row is read again token by token, which gives the same
        // for the usual row.
        const auto skipRowBlanks = [end](const char* q) {
            while (q < end && IsRowBlank(*q))
                ++q;
            return q;
        };
        const auto quickRow = [&](const char* q, float* row, const float* previous, int* f) -> const char* {
            for (size_t k = 0; k < timeTokens; ++k) {
                q = skipRowBlanks(q);
                if (q == end || IsLineEnd(*q))
                    return nullptr;
                const char* const tokenEnd = TokenEnd(q, end);
                if (tokenEnd == end || !IsRowBlank(*tokenEnd))
                    return nullptr;
                const std::string_view token(q, static_cast<size_t>(tokenEnd - q));
                const bool whole = benchMark ? ReadWholeFields(token, "//,::", f)
                                   : k == 0  ? ReadWholeFields(token, "//", f)
                                             : ReadWholeFields(token, "::", f + 3);
                if (!whole)
                    return nullptr;
                q = tokenEnd;
            }
            for (int t = 1; t <= tracks; ++t) {
                q = skipRowBlanks(q);
                if (q == end || IsLineEnd(*q))
                    return nullptr;
                bool ok = false;
                if (!ReadRowValue(q, end, decimal, row[t], ok))
                    return nullptr;
                if (!ok)
                    row[t] = previous[t];
            }
            q = skipRowBlanks(q);
            return q < end && IsLineEnd(*q) ? q + 1 : nullptr;
        };
        size_t pos = static_cast<size_t>(p - begin);
        size_t n = 0;
        for (;;) {
            float* const row = place();
            const float* const previous = previousOf(row);
            // Day, month, year, hour, minute, second.
            int f[6] = {0, 0, 0, 0, 0, 0};
            const char* const next = pos < text.size() ? quickRow(begin + pos, row, previous, f) : nullptr;
            if (next != nullptr) {
                pos = static_cast<size_t>(next - begin);
            } else {
                if (!NextRowTokens(text, pos, tokens, wanted, n))
                    break;
                if (n == 0)
                    continue;
                std::fill(f, f + 6, 0);
                for (int t = 0; t < tracks; ++t) {
                    const size_t k = timeTokens + static_cast<size_t>(t);
                    float value = 0;
                    row[t + 1] =
                        k < n && ParseValue(tokens[k], decimal, value, end) ? value : previous[t + 1];
                }
            }
            const bool whole =
                next != nullptr || (benchMark ? ReadWholeFields(tokens[0], "//,::", f)
                                              : ReadWholeFields(tokens[0], "//", f) &&
                                                    (n < 2 || ReadWholeFields(tokens[1], "::", f + 3)));
            if (!whole) {
                DateFields d;
                if (m_out.layout == DepthLayout::BenchMark) {
                    d = ParseDateAndClock(tokens[0], ',', Marker::None);
                } else {
                    ScanFields(tokens[0], "%f/%f/%f", d.f, 3);
                    if (n > 1) {
                        float clock[3] = {0, 0, 0};
                        ScanFields(tokens[1], "%f:%f:%f", clock, 3);
                        d.hour = FieldToInt(clock[0]);
                        d.minute = FieldToInt(clock[1]);
                        d.second = FieldToInt(clock[2]);
                    }
                }
                const int parsed[6] = {
                    FieldToInt(d.f[0]), FieldToInt(d.f[1]), FieldToInt(d.f[2]), d.hour, d.minute, d.second};
                std::copy(parsed, parsed + 6, f);
            }
            const int key[5] = {f[2], f[1], f[0], f[3], f[4]};
            if (!std::equal(key, key + 5, lastKey)) {
                if (!std::equal(key, key + 4, lastKey)) {
                    hourStart = MakeTime(key[0], key[1], key[2], key[3], 0, 0);
                    evenHour = MakeTime(key[0], key[1], key[2], key[3], 59, 0) - hourStart == 59 * 60;
                }
                std::copy(key, key + 5, lastKey);
                minuteStart = evenHour ? hourStart + 60 * std::clamp(key[4], 0, 59)
                                       : MakeTime(key[0], key[1], key[2], key[3], key[4], 0);
            }
            row[0] = static_cast<float>((minuteStart - m_out.fileDate) + std::clamp(f[5], 0, 59));
            keep(row);
        }
    } else {
        // Numbers only: each value is read where the row's scan meets it, so
        // a row is passed over once. A row the end of the text cuts off
        // (no line end after it) is not a row, and nothing after it is.
        const auto skipBlanks = [&] {
            p = SkipSpaceRun(p, end);
            while (p < end && IsRowBlank(*p))
                ++p;
        };
        const auto nextLine = [&] {
            while (p < end && !IsLineEnd(*p))
                ++p;
            if (p == end)
                return false;
            ++p;
            return true;
        };
        for (;;) {
            if (leadingToken) {
                skipBlanks();
                if (p == end)
                    break;
                if (IsLineEnd(*p)) {
                    ++p;
                    continue;
                }
                while (p < end && !IsSpace(*p))
                    ++p;
            }
            skipBlanks();
            if (p == end)
                break;
            if (IsLineEnd(*p)) {
                ++p;
                continue;
            }
            const char* const rowStart = p;
            float* const row = place();
            const float* const previous = previousOf(row);
            bool ok = false;
            bool whole = true;
            // The LAS value that is not a number: its column (from 1) and
            // where it starts.
            int badColumn = 0;
            const char* badValue = nullptr;
            if (!ReadRowValue(p, end, decimal, row[0], ok, las, &whole))
                break;
            if (!ok) {
                // Not a data row: a comment or a section line, or before the
                // first row the lines of a section the rows follow.
                if (!las || rows == 0 || *rowStart == '#' || *rowStart == '~') {
                    if (!nextLine())
                        break;
                    continue;
                }
            }
            if (las && !whole) {
                badColumn = 1;
                badValue = rowStart;
            }
            int t = 1;
            bool cut = false;
            for (; t <= tracks && badColumn == 0; ++t) {
                skipBlanks();
                if (p == end) {
                    cut = !las;
                    break;
                }
                if (IsLineEnd(*p))
                    break;
                const char* const valueStart = p;
                if (!ReadRowValue(p, end, decimal, row[t], ok, las, &whole)) {
                    cut = true;
                    break;
                }
                if (las && !whole) {
                    badColumn = t + 1;
                    badValue = valueStart;
                }
                if (!ok)
                    row[t] = previous[t];
            }
            if (las) {
                // Values past the kept tracks count too, and are numbers.
                int values = t;
                for (; badColumn == 0;) {
                    skipBlanks();
                    if (p == end || IsLineEnd(*p))
                        break;
                    const char* const valueStart = p;
                    while (p < end && !IsSpace(*p))
                        ++p;
                    ++values;
                    float value = 0;
                    ParseValue(std::string_view(valueStart, static_cast<size_t>(p - valueStart)), decimal,
                               value, nullptr, &whole);
                    if (!whole) {
                        badColumn = values;
                        badValue = valueStart;
                    }
                }
                if (badColumn > 0) {
                    m_out.stopLine = static_cast<int64_t>(CountLineEnds(begin, rowStart, true)) + 1;
                    m_out.stopColumn = badColumn;
                    const char* valueEnd = badValue;
                    while (valueEnd < end && !IsSpace(*valueEnd) && valueEnd - badValue < 40)
                        ++valueEnd;
                    m_out.stopValue.assign(badValue, static_cast<size_t>(valueEnd - badValue));
                    break;
                }
                if (values != lasValues) {
                    m_out.stopLine = static_cast<int64_t>(CountLineEnds(begin, rowStart, true)) + 1;
                    break;
                }
                keep(row);
                if (p == end)
                    break;
                ++p;
                continue;
            }
            // A short row keeps the values of the row before; tokens past
            // the kept tracks are passed over.
            for (int rest = t; rest <= tracks; ++rest)
                row[rest] = previous[rest];
            if (cut || !nextLine())
                break;
            keep(row);
        }
    }
    if (rows > 0) {
        r.firstTime = firstTime;
        r.lastTime = lastTime;
        std::copy(lowest, lowest + tracks, m_out.scaleMin.begin());
        std::copy(highest, highest + tracks, m_out.scaleMax.begin());
    }
    matrix.resize(rows * columns);
    // The room was made for every line; only a file with many lines that
    // are no rows leaves enough over to be worth the copy.
    if (matrix.capacity() - matrix.size() > matrix.size() / 8)
        matrix.shrink_to_fit();
    r.rowCount = static_cast<int>(rows);
    return rows > 0;
}

DepthLoadError DepthFileReader::Read(uint8_t type) {
    m_out = DepthFileData();
    m_hasSpeedColumn = false;
    m_text.Seek(0);
    const DepthLoadError selected = SelectLayout(type);
    if (selected != DepthLoadError::None)
        return selected;
    DataFileRecord& r = m_out.record;
    const int tracks = r.Channels();
    if (tracks < 1)
        return DepthLoadError::BadHeader;

    int roles[3];
    FindDepthChannels(m_out.labels, roles);
    m_out.depthTrack = roles[0];
    m_out.speedTrack = roles[1];
    m_out.tensionTrack = roles[2];
    for (int t = 0; t < tracks; ++t) {
        const std::string& label = m_out.labels[t];
        const std::string mnemonic = label.substr(0, label.find(' '));
        m_out.penWidth[t] = 1;
        m_out.colors[t] = 0;
        for (size_t k = 0; k < g_channelMnemonics.size(); ++k) {
            if (mnemonic == g_channelMnemonics[k]) {
                m_out.colors[t] = g_channelColors[k];
                break;
            }
        }
        m_out.hidden[t] = mnemonic == "Tension" ? 1 : 0;
    }

    r.dataOffset = m_text.Position();
    const char decimal = ChooseDecimal();
    r.localeName = decimal == '.' ? "English" : "esp";
    if (!ReadRows(decimal))
        return m_out.stopColumn > 0 ? DepthLoadError::NotANumber : DepthLoadError::NoDataRows;
    r.timesNonDecreasing = true;
    for (int row = 1; row < r.rowCount && r.timesNonDecreasing; ++row)
        r.timesNonDecreasing = r.At(row, 0) >= r.At(row - 1, 0);

    NormaliseTimeUnit(m_out);
    NormaliseTrackUnits(m_out);
    for (int t = 0; t < tracks; ++t) {
        float& lo = m_out.scaleMin[t];
        float& hi = m_out.scaleMax[t];
        r.dataMin[t] = lo;
        r.dataMax[t] = hi;
        float margin = 0.1f * (hi - lo);
        if (margin < 0.025f * (hi + lo))
            margin = 0.025f * (hi + lo);
        if (margin < 0.1f)
            margin = 0.1f;
        lo -= margin;
        hi += margin;
    }
    r.loaded = true;
    return DepthLoadError::None;
}

std::string StopPlace(const DepthFileData& data) {
    const DataFileRecord& r = data.record;
    const int track = data.stopColumn - 2;
    const std::string name = data.stopColumn == 1                 ? r.timeName
                             : track >= 0 && track < r.Channels() ? r.channelName[static_cast<size_t>(track)]
                                                                  : std::string();
    std::string place = std::to_string(data.stopLine) + ", column " + std::to_string(data.stopColumn);
    if (!name.empty())
        place += " (" + name + ")";
    return place + ": \"" + data.stopValue + "\"";
}

DepthLoadError ReadDepthFile(const std::string& path, uint8_t type, DepthFileData& out,
                             std::string* failure) {
    std::optional<TextScanner> text = TextScanner::FromFile(path, nullptr, failure);
    if (!text)
        return DepthLoadError::NotOpened;
    DepthFileReader reader(*text, out);
    const DepthLoadError error = reader.Read(type);
    if (error == DepthLoadError::None)
        out.record.path = path;
    return error;
}
