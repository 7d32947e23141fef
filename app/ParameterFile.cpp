/*
 * Converts program parameters between their values and text, for the grid, for typed input and for
 * the parameter file. The file has three heading lines (title, version, count) followed by one
 * numbered entry per line. ExportText writes this layout and Import reads it back by fixed
 * positions, so the two must change together. The read functions leave the target value unchanged
 * when no number is found, and both typed and imported values rely on that.
 */
#include "app/ParameterFile.h"

#include "platform/Numbers.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace parameterfile {

namespace {

// Where the value of an entry line starts: "NN.T: value".
constexpr size_t kValueColumn = 6;

} // namespace

// Converting a double outside float's range is undefined in C++, so such values become infinity
// first: 1e39 gives infinity. NaN fails both tests and stays NaN.
float ToFloat(double value) {
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool ReadInteger(std::string_view text, int& value) {
    size_t used = 0;
    const long integer = numbers::ParseLong(text, &used, 0);
    if (used == 0)
        return false;
    // Where long has 64 bits, 3000000000 is held at 2147483647 instead of wrapping round.
    value = static_cast<int>(std::clamp<long>(integer, INT_MIN, INT_MAX));
    return true;
}

bool ReadReal(std::string_view text, double& value) {
    size_t used = 0;
    const double real = numbers::ParseDouble(text, '.', &used);
    if (used == 0)
        return false;
    // The value is kept as a double but with float precision, whether typed or imported.
    value = ToFloat(real);
    return true;
}

std::string OneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            line += c;
    return line;
}

std::string FormatValue(const ProgramParameter& parameter, int index) {
    switch (parameter.m_type) {
    case PARAMETER_INTEGER:
        return numbers::Format("%i", parameter.m_intValue);
    case PARAMETER_REAL: {
        // The index is the parameter's place in the table, not its row in the grid.
        const char* format = index >= 0 && index < kProgramParameterRows ? g_parameterFormats[index] : "";
        // Every real of the table has its format; "%f" is only a fallback.
        if (!format || !*format)
            format = "%f";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        return numbers::Format(format, parameter.m_realValue);
#pragma GCC diagnostic pop
    }
    default:
        return parameter.m_text;
    }
}

std::string ExportText(const ProgramParameters& parameters, const std::string& versionText) {
    std::string text = versionText + " - Program Parameters\n";
    text += numbers::Format("Parameter Definition Version: %0.1f\n", kDefinitionVersion);
    text += numbers::Format("# Parameters: %i\n", kProgramParameterCount);
    for (int i = 0; i < kProgramParameterCount; ++i) {
        const ProgramParameter& parameter = parameters[i];
        // Two digits, the point, the type letter, the colon and a space make six characters, as in
        // "07.I: 5". The value thus starts at kValueColumn, where Import cuts the line.
        text += numbers::Format("%02d.", i + 1);
        switch (parameter.m_type) {
        case PARAMETER_INTEGER:
            text += "I: ";
            break;
        case PARAMETER_REAL:
            text += "D: ";
            break;
        default:
            text += "S: ";
            break;
        }
        text += OneLine(FormatValue(parameter, i));
        text += "\n";
    }
    return text;
}

ImportResult Import(const std::string& path, ProgramParameters& parameters) {
    ImportResult result;
    std::vector<std::string> lines;
    if (!textfile::ReadLines(path, lines, kMaxFileBytes, &result.failure)) {
        result.status = ImportStatus::NotOpened;
        return result;
    }
    // Set in advance, so each early return in the heading checks reports a file of the wrong kind.
    // The parameters are not touched until these checks are passed.
    result.status = ImportStatus::NotParameterFile;
    if (lines.empty() || lines[0].find("- Program Parameters") == std::string::npos)
        return result;

    // "Parameter Definition Version: 1.1": the number after the colon and the
    // character that follows it.
    if (lines.size() < 2)
        return result;
    const size_t colon = lines[1].find(':');
    if (colon == std::string::npos)
        return result;
    // Skips the colon and the space after it. The length test is needed because substr throws when
    // it starts past the end, as it would for a line ending in the colon.
    const std::string versionText = colon + 2 <= lines[1].size() ? lines[1].substr(colon + 2) : std::string();
    size_t used = 0;
    const float version = static_cast<float>(numbers::ParseDouble(versionText, '.', &used));
    if (used == 0)
        return result;
    // Both sides are rounded to float, so equal versions compare as equal. Older versions are
    // accepted.
    if (version > static_cast<float>(kDefinitionVersion)) {
        result.status = ImportStatus::UnsupportedVersion;
        return result;
    }

    // "# Parameters: 36"
    if (lines.size() < 3)
        return result;
    const size_t countAt = lines[2].find(": ");
    if (countAt == std::string::npos)
        return result;
    const long count = numbers::ParseLong(std::string_view(lines[2]).substr(countAt + 2), &used, 0);
    if (used == 0)
        return result;

    result.status = ImportStatus::Imported;
    const size_t first = 3;
    // The shorter of the stated count and the lines present ends the loop. A count of 0 or less
    // imports nothing but still ends as Imported.
    for (long entry = 0; entry < count && first + entry < lines.size(); ++entry) {
        const size_t lineIndex = first + static_cast<size_t>(entry);
        const std::string& line = lines[lineIndex];
        const int lineNumber = static_cast<int>(lineIndex) + 1;
        // An entry has its number, type letter and separator before the value.
        if (line.size() < kValueColumn || line.find(':') == std::string::npos) {
            result.skippedLines.push_back(lineNumber);
            continue;
        }
        // The first three characters hold the number: "07." gives 7, and the entry goes to
        // parameters[6].
        const double number = numbers::ParseDouble(std::string_view(line).substr(0, 3), '.', &used);
        if (used == 0) {
            result.skippedLines.push_back(lineNumber);
            continue;
        }
        // Written as a negated range so that NaN is turned away too, before the conversion to int.
        // Numbers outside the table are passed over without being listed as skipped.
        if (!(number >= 1.0 && number < kProgramParameterCount + 1.0))
            continue;
        ProgramParameter& parameter = parameters[static_cast<int>(number) - 1];
        const std::string_view head = std::string_view(line).substr(0, 4);
        // A line of exactly six characters gives an empty value, which is valid for a text.
        const std::string value = line.substr(kValueColumn);
        if (head.find('I') != std::string_view::npos)
            ReadInteger(value, parameter.m_intValue);
        else if (head.find('D') != std::string_view::npos)
            ReadReal(value, parameter.m_realValue);
        else
            parameter.m_text = OneLine(value);
    }
    return result;
}

} // namespace parameterfile
