/*
 * Reads a pressure calibration file into a private copy and hands it over only once the content is
 * accepted. Reading the file fetches the bytes and passes them to the text parser, which looks for
 * marker lines and then takes a fixed number of tokens after each. One section table drives both
 * parsing and applying, and the counters it points to decide which coefficients ApplyTo copies.
 */
#include "datafiles/PressureCalFile.h"

#include "platform/InputFile.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace {

// Ties a marker to its slice of the coefficient array and, through a member pointer, to the
// counter of times it was read. A slice must stay inside both values and the calibration's c,
// since neither copying nor storing checks the index.
struct Section {
    std::string_view marker;
    int first; // coefficient index of its first number
    int count;
    int PressureCalFile::*times;
};

const Section kSections[] = {
    {"&PRESSURE_COEFFICIENTS", 0, 20, &PressureCalFile::pressureSections},
    {"&TEMP_COEFFICIENTS", 20, 4, &PressureCalFile::temperatureSections},
    {"&AUXILIAR_COEFFICIENTS", 24, 6, &PressureCalFile::auxiliarySections},
};
constexpr std::string_view kEndMarker = "&END";

// White space as the C library's number reading skips it.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Counts the line feeds before pos, so the first line is 1; pos is capped at the end of the text.
int LineOf(std::string_view text, size_t pos) {
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(std::min(pos, text.size())), '\n'));
}

// The token in a message: long or binary junk is cut short.
std::string Shown(std::string_view token) {
    // Bytes outside printable ASCII become '?', and at most 24 characters are kept before the
    // dots.
    std::string shown;
    for (char c : token.substr(0, 24))
        shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    return token.size() > 24 ? shown + "..." : shown;
}

} // namespace

void PressureCalFile::ApplyTo(HurbCalibration& calibration) const {
    // A counter of 0 means the file left that section out, so the calibration keeps its previous
    // numbers there.
    for (const Section& section : kSections)
        if (this->*section.times > 0)
            std::copy_n(values.begin() + section.first, section.count, calibration.c.begin() + section.first);
}

PressureCalResult ParsePressureCalText(std::string_view text, PressureCalFile& out) {
    if (text.size() > PressureCalFile::kMaxFileSize)
        return {PressureCalError::TooLarge, "the file is too large"};

    PressureCalFile read;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t eol = text.find('\n', pos);
        const size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
        std::string_view line = text.substr(pos, next - pos);
        // The line feed goes first, then a carriage return before it, so both kinds of line end
        // leave the bare marker. The match is exact: a marker with a trailing blank is skipped
        // like any other line.
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos = next;

        if (line == kEndMarker) {
            read.endSeen = true;
            break;
        }
        const auto section = std::find_if(std::begin(kSections), std::end(kSections),
                                          [&](const Section& s) { return line == s.marker; });
        if (section == std::end(kSections))
            continue;

        // Numbers are taken token by token across line ends, without looking for markers. A
        // section one number short therefore takes the next marker as its token and ends in
        // BadNumber; ShortSection arises only at the end of the text.
        for (int i = 0; i < section->count; ++i) {
            while (pos < text.size() && IsSpace(text[pos]))
                ++pos;
            if (pos >= text.size())
                return {PressureCalError::ShortSection,
                        numbers::Format("the file ends inside %.*s", int(section->marker.size()),
                                        section->marker.data())};
            size_t end = pos;
            while (end < text.size() && !IsSpace(text[end]))
                ++end;
            const std::string_view token = text.substr(pos, end - pos);
            const std::optional<double> value = numbers::ParseDoubleStrict(token);
            if (!value)
                return {PressureCalError::BadNumber,
                        numbers::Format("line %d: \"%s\" is not a number", LineOf(text, pos),
                                        Shown(token).c_str())};
            // The third number of the temperature section (i = 2) lands at 20 + 2 = 22. A repeated
            // section overwrites the same places.
            read.values[size_t(section->first + i)] = *value;
            pos = end;
        }
        ++(read.*section->times);
        // The rest of the line of the last number is not a marker line.
        const size_t rest = text.find('\n', pos);
        pos = rest == std::string_view::npos ? text.size() : rest + 1;
    }

    // Without the end marker a repeated section is refused too, as its counter is then 2.
    const bool eachOnce =
        read.pressureSections == 1 && read.temperatureSections == 1 && read.auxiliarySections == 1;
    if (!read.endSeen && !eachOnce)
        return {PressureCalError::Incomplete, "no &END and not every coefficient section exactly once"};
    // Assigned only here, so each earlier return leaves the caller's object untouched.
    out = read;
    return {};
}

PressureCalResult ReadPressureCalFile(const std::string& path, PressureCalFile& out) {
    inputfile::InputFile in;
    if (!in.Open(path, int64_t(PressureCalFile::kMaxFileSize)))
        return {in.Error() == EFBIG ? PressureCalError::TooLarge : PressureCalError::Unreadable,
                in.Error() == EFBIG ? "the file is too large" : in.Failure()};
    // Read at most one byte past the limit, in case the file grew meanwhile.
    std::string text(PressureCalFile::kMaxFileSize + 1, '\0');
    // A file that grew past the limit fills the extra byte, and the parser's size check then
    // refuses it as too large.
    const int64_t got = in.Read(text.data(), int64_t(text.size()));
    if (got < 0)
        return {PressureCalError::Unreadable, "it could not be read"};
    text.resize(size_t(got));
    return ParsePressureCalText(text, out);
}
