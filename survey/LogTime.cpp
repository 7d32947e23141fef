/*
 * Converts survey times between float seconds from the log start and the texts shown in table
 * cells. GridTimeText and GridTextSeconds are the two directions; both test dateTime first, then
 * hmsFormat, and otherwise use a plain number of the display unit. Calendar texts pass through
 * LogTimeStamp, where a fraction that rounds to 100 hundredths is carried into the whole seconds.
 * Parsing goes through FieldScan, which only moves forward, and reading ends at the first
 * mismatch.
 */
#include "survey/LogTime.h"

#include "platform/Numbers.h"
#include "platform/TextScanner.h"
#include "platform/Utilities.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// A scanf-style reading of a text: "%f" conversions and literal characters.
class FieldScan {
public:
    explicit FieldScan(std::string_view text) : m_text(text) {}

    void SkipBlanks() {
        // The cast is needed because isspace is undefined for a negative char.
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])) != 0)
            ++m_pos;
    }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // "%f": blanks skipped, then one number.
    bool Float(float& value) {
        SkipBlanks();
        // SkipBlanks leaves m_pos no further than the text's size, where substr yields an empty
        // view instead of throwing.
        const size_t used = numbers::ParseFloatPrefix(m_text.substr(m_pos), '.', value);
        m_pos += used;
        return used > 0;
    }
    // A literal character of the format, matched exactly.
    bool Literal(char c) {
        // Blanks are not skipped here, so "1 :2" stops before the colon.
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// A float truncated toward zero, held where an int conversion is defined;
// the calendar builder clamps the fields further.
int TruncatedInt(double value) {
    // Tested before the clamp, which would let a NaN through to an undefined conversion.
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(std::trunc(value), -1.0e9, 1.0e9));
}

// Whole seconds of a float time, held where the conversion is defined.
int64_t WholeSeconds(float value) {
    if (!std::isfinite(value))
        return 0;
    return int64_t(std::clamp(double(value), -1.0e15, 1.0e15));
}

} // namespace

float RoundToHundredths(float value) {
    // 0.125 scales to 12.5, whose remainder is exactly 0.5, so the result is 0.12; -0.125 goes
    // down to -0.13.
    const float y = value * 100.0f;
    float f = std::floor(y);
    if (y - f > 0.5f)
        f += 1.0f;
    return f / 100.0f;
}

LogTimeStamp SecondsToLogTime(const CTime& logStart, float seconds) {
    // floor keeps the fraction non-negative before the log start as well: -0.25 becomes one second
    // earlier plus 75 hundredths.
    const float whole = std::floor(seconds);
    LogTimeStamp stamp;
    stamp.time = logStart.GetTime() + WholeSeconds(whole);
    const float hundredths = utilities::RoundHalfAway((seconds - whole) * 100.0f);
    if (hundredths >= 100.0f) {
        stamp.time += 1;
        stamp.hundredths = 0;
    } else {
        stamp.hundredths = uint8_t(std::clamp(hundredths, 0.0f, 99.0f));
    }
    return stamp;
}

float LogTimeToSeconds(const CTime& logStart, LogTimeStamp stamp) {
    // The whole seconds are subtracted as integers first, because a float cannot hold a
    // present-day calendar count to the second.
    return float(double(stamp.time - logStart.GetTime()) + stamp.hundredths / 100.0);
}

std::string FormatHmsText(float seconds) {
    // Rounding before the split makes 59.999 come out as 00:01:00.00 and not with 60 in the
    // seconds field. 3725.5 splits into 5.5 s and 62 min, then into 2 min and 1 h.
    const float r = RoundToHundredths(seconds);
    const float sec = std::fmod(r, 60.0f);
    const float m = (r - sec) / 60.0f;
    const float min = std::fmod(m, 60.0f);
    const float h = (m - min) / 60.0f;
    const float frac = std::fmod(sec, 1.0f);
    // The fraction is taken off the seconds because %02.0f would round 5.75 up to 06.
    return numbers::Format("%02.0f:%02.0f:%02.0f.%02.0f", double(h), double(min), double(sec - frac),
                           double(frac * 100.0f));
}

int ParseHmsText(std::string_view text, float* seconds) {
    *seconds = 0.0f;
    FieldScan scan(text);
    scan.SkipBlanks();
    if (scan.AtEnd())
        return -1;
    float fields[3] = {0.0f, 0.0f, 0.0f};
    int read = 0;
    // Fields fill from the left, so "1:30" is 5400 s and "12" alone is twelve hours. Text after
    // the last field read is ignored.
    while (read < 3) {
        if (read > 0 && !scan.Literal(':'))
            break;
        if (!scan.Float(fields[read]))
            break;
        ++read;
    }
    if (read > 0)
        *seconds = fields[0] * 3600.0f + fields[1] * 60.0f + fields[2];
    return read;
}

std::string FormatDateTimeText(LogTimeStamp stamp) {
    return CTime(stamp.time).Format("%d-%m-%y, %H:%M:%S") + numbers::Format(".%02d", int(stamp.hundredths));
}

LogTimeStamp ParseDateTimeText(std::string_view text) {
    // day, month, year, hour, minute, second as "%f-%f-%f, %f:%f:%f" reads them
    float f[6] = {0, 0, 0, 0, 0, 0};
    static constexpr char kBefore[6] = {0, '-', '-', ',', ':', ':'};
    FieldScan scan(text);
    for (int i = 0; i < 6; ++i) {
        if (kBefore[i] != 0 && !scan.Literal(kBefore[i]))
            break;
        if (!scan.Float(f[i]))
            break;
    }
    const float whole = std::floor(f[5]);
    const float frac = f[5] - whole;
    LogTimeStamp stamp;
    stamp.time = utilities::MakeClampedTime(TruncatedInt(double(f[2]) + 2000.0), TruncatedInt(f[1]),
                                            TruncatedInt(f[0]), TruncatedInt(f[3]), TruncatedInt(f[4]),
                                            TruncatedInt(whole))
                     .GetTime();
    const float hundredths = std::isfinite(frac) ? utilities::RoundHalfAway(frac * 100.0f) : 0.0f;
    // The carry is added to the finished calendar time, so 59.996 seconds runs on into the next
    // minute.
    if (hundredths >= 100.0f) {
        stamp.time += 1;
        stamp.hundredths = 0;
    } else {
        stamp.hundredths = uint8_t(std::clamp(hundredths, 0.0f, 99.0f));
    }
    return stamp;
}

std::string GridTimeText(float seconds, const StationTimeForm& form) {
    const float r = RoundToHundredths(seconds);
    if (form.dateTime)
        return FormatDateTimeText(SecondsToLogTime(form.logStart, r));
    if (form.hmsFormat)
        return FormatHmsText(r);
    // The factor is the seconds per display unit: with 60 and two decimals, 90 s shows as 1.50.
    return NumberTimeText(double(r / form.unit.factor), form.unit.decimals);
}

float GridTextSeconds(std::string_view text, const StationTimeForm& form) {
    if (form.dateTime)
        return LogTimeToSeconds(form.logStart, ParseDateTimeText(text));
    if (form.hmsFormat) {
        float seconds = 0.0f;
        // The field count is not needed, since a text without a number leaves 0 seconds.
        ParseHmsText(text, &seconds);
        return seconds;
    }
    float number = 0.0f;
    FieldScan scan(text);
    if (!scan.Float(number))
        number = 0.0f;
    const float seconds = number * form.unit.factor;
    return form.roundNumbers ? RoundToHundredths(seconds) : seconds;
}

bool ScanFloat(std::string_view text, float* value) {
    FieldScan scan(text);
    float v = 0.0f;
    if (!scan.Float(v))
        return false;
    *value = v;
    return true;
}

std::string NumberTimeText(double value, int decimals) {
    switch (decimals) {
    case 6:
        return numbers::Format("%0.6f", value);
    case 4:
        return numbers::Format("%0.4f", value);
    default:
        return numbers::Format("%0.2f", value);
    }
}

void SurveyClock::SetLogStart(const std::array<uint8_t, 6>& s) {
    logStartBytes = s;
    // The bytes run from hour to year while the builder takes year first, hence the mixed indices.
    // logStartBytes keeps the bytes as given, before clamping.
    logStart = utilities::MakeClampedTime(s[5] + 2000, s[4], s[3], s[0], s[1], s[2]);
}
