/*
 * Turns the job header into the text of its file and back. Saving runs from FileValues through
 * Format to an atomic write; loading runs from a bounded read through Parse to TakeFileValues.
 * Values carries the eleven texts between the two sides by position alone, so kPrefixes,
 * FileValues and TakeFileValues must keep the same order. The code page found by Parse is stored
 * in the header and used by the next save. Failures leave the header's members as they were.
 */
#include "datafiles/JobHeader.h"

#include "platform/InputFile.h"
#include "platform/Numbers.h"
#include "platform/TextEncoding.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace jobheader {

namespace {

constexpr std::array<std::string_view, kLineCount> kPrefixes = {
    "Client          : ", "Field           : ", "Well            : ", "Job Description : ",
    "Starting Date   : ", "Ending Date     : ", "Depth           : ", "Gauge Serial No.: ",
    "Test Operator   : ", "Comments        : ", "                : ",
};
// Parse cuts each line at kPrefixLength, so every prefix needs this same length or its value would
// be cut in the wrong place.
static_assert(kPrefixes[0].size() == kPrefixLength);

// The depth units the program writes after a depth.
constexpr std::string_view kDepthUnitLabels[] = {"Meters", "Feet"};

// "1200 Meters": the text ends with a blank and the unit.
bool EndsWithUnit(std::string_view text, std::string_view unit) {
    // The size test comes before the index, so there is at least one character ahead of the unit
    // to compare with a blank.
    return !unit.empty() && text.size() > unit.size() && text.ends_with(unit) &&
           text[text.size() - unit.size() - 1] == ' ';
}

// Characters of UTF-8 text: every byte but the continuation bytes.
size_t CharacterCount(std::string_view text) {
    // Continuation bytes have the form 10xxxxxx, so a two-byte letter such as é counts once.
    return size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

} // namespace

bool Format(const Values& values, CodePage codePage, std::string& text, size_t* badLine) {
    // Built apart from text, so a value that fails on a later line leaves the caller's text alone.
    std::string out;
    for (size_t i = 0; i < kLineCount; ++i) {
        std::string value = values[i];
        std::replace_if(
            value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        // A UTF-8 value must be valid here: one bad byte would make Parse take the whole file for
        // Windows-1252 and misread the other lines.
        if (codePage == CodePage::Windows1252 ? !textencoding::ToWindows1252(value, value)
                                              : !textencoding::IsUtf8(value)) {
            if (badLine)
                *badLine = i;
            return false;
        }
        out.append(kPrefixes[i]).append(value).append("\n");
    }
    text = std::move(out);
    return true;
}

bool Parse(std::string_view text, Values& values, CodePage* codePage) {
    // The lines are only split and checked first, because the last of them can still change the
    // code page that the first must be converted with.
    std::array<std::string_view, kLineCount> lines;
    CodePage page = CodePage::Utf8;
    size_t pos = 0;
    for (size_t i = 0; i < kLineCount; ++i) {
        // Reaching the end here means a line is missing; text after the eleventh line is not
        // looked at.
        if (pos >= text.size())
            return false;
        const size_t eol = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.size() > kMaxLineLength || !line.starts_with(kPrefixes[i]))
            return false;
        lines[i] = line.substr(kPrefixLength);
        if (!textencoding::IsUtf8(lines[i]))
            page = CodePage::Windows1252;
    }
    Values read;
    for (size_t i = 0; i < kLineCount; ++i) {
        read[i] =
            page == CodePage::Windows1252 ? textencoding::FromWindows1252(lines[i]) : std::string(lines[i]);
        // A value longer than a field takes would come back cut short.
        if (CharacterCount(read[i]) > kMaxFieldLength)
            return false;
        // A CR left inside the line cannot be written back as it is.
        std::replace(read[i].begin(), read[i].end(), '\r', ' ');
    }
    values = std::move(read);
    if (codePage)
        *codePage = page;
    return true;
}

std::string LineName(size_t line) {
    if (line + 1 == kLineCount)
        return "Comments (second line)";
    if (line >= kLineCount)
        return {};
    std::string_view name = kPrefixes[line].substr(0, kPrefixes[line].find(':'));
    while (name.ends_with(' '))
        name.remove_suffix(1);
    return std::string(name);
}

// "1200" with the label "Feet" becomes "1200 Feet", while "1200 Meters" stays as it is, so a depth
// never gets a second unit.
std::string DepthWithUnit(const std::string& depth, const std::string& unitLabel) {
    for (std::string_view unit : kDepthUnitLabels)
        if (depth == unit || EndsWithUnit(depth, unit))
            return depth;
    return depth + " " + unitLabel;
}

std::string DepthWithoutUnit(const std::string& value, const std::string& unitLabel) {
    // The extra 1 removes the blank: "1200 Meters" has 11 characters, less 6 and 1 leaves "1200".
    // An empty label matches nothing and returns the value whole.
    if (EndsWithUnit(value, unitLabel))
        return value.substr(0, value.size() - unitLabel.size() - 1);
    return value;
}

} // namespace jobheader

jobheader::Values JobHeader::FileValues(const std::string& depthUnitLabel) const {
    return {m_client,
            m_field,
            m_well,
            m_jobDescription,
            m_startDateText,
            m_endDateText,
            jobheader::DepthWithUnit(m_depth, depthUnitLabel),
            m_gaugeSerial,
            m_testOperator,
            m_comments,
            m_comments2};
}

bool JobHeader::FileText(const std::string& depthUnitLabel, std::string& text, size_t* badLine) const {
    return jobheader::Format(FileValues(depthUnitLabel), m_codePage, text, badLine);
}

void JobHeader::TakeFileValues(const jobheader::Values& values, const std::string& depthUnitLabel,
                               double& gaugeSerialNumber, jobheader::CodePage codePage) {
    m_client = values[0];
    m_field = values[1];
    m_well = values[2];
    m_jobDescription = values[3];
    m_startDateText = values[4];
    m_endDateText = values[5];
    m_depth = jobheader::DepthWithoutUnit(values[6], depthUnitLabel);
    m_gaugeSerial = values[7];
    m_testOperator = values[8];
    m_comments = values[9];
    m_comments2 = values[10];
    m_codePage = codePage;
    // An empty serial line does not count as loaded.
    m_gaugeSerialLoaded = !m_gaugeSerial.empty();
    // A number already set wins over the file's; only the text is replaced then.
    if (gaugeSerialNumber == 0)
        gaugeSerialNumber = numbers::ParseDouble(m_gaugeSerial);
}

bool JobHeader::SaveFile(const std::string& path, const std::string& depthUnitLabel) const {
    std::string text;
    // The text is complete before the file is touched, so a value that does not fit the code page
    // leaves the file on disk unchanged.
    return FileText(depthUnitLabel, text) && textfile::WriteAtomically(path, text);
}

JobHeader::LoadResult JobHeader::LoadFile(const std::string& path, const std::string& depthUnitLabel,
                                          double& gaugeSerialNumber, std::string* failure) {
    // Only the head is read, so no bound is needed; a pipe is never read.
    std::FILE* in = inputfile::OpenStream(path, "rb", inputfile::kNoLimit, failure);
    if (!in)
        return LoadResult::NotOpened;
    // Only the first eleven lines matter, and a longer one refuses the file:
    // what lies beyond them is never read.
    std::string text(jobheader::kMaxReadSize, '\0');
    // Shrinks the buffer to the bytes really read, so Parse does not see the zero filling of a
    // short file.
    text.resize(std::fread(text.data(), 1, text.size(), in));
    const bool failed = std::ferror(in) != 0;
    // Kept before fclose, which may overwrite errno.
    const int error = errno;
    std::fclose(in);
    if (failed) {
        if (failure)
            *failure = std::strerror(error);
        return LoadResult::NotOpened;
    }
    jobheader::Values values;
    jobheader::CodePage codePage = jobheader::CodePage::Utf8;
    if (!jobheader::Parse(text, values, &codePage))
        return LoadResult::NotAHeaderFile;
    // Reached only after Parse has accepted all eleven lines, so a refused file changes neither
    // the header nor the serial number.
    TakeFileValues(values, depthUnitLabel, gaugeSerialNumber, codePage);
    return LoadResult::Loaded;
}
