#pragma once

#include "toolmodel/ParameterTable.h"
#include "toolmodel/ProgramParameter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using ProgramParameters = std::array<ProgramParameter, kProgramParameterCount>;

// The parameter export file: a title line, the definition version, the
// number of entries and one line per parameter ("%02d." then "S: " and the
// text, "I: " and the integer or "D: " and the real in its display format).
// Files are exchanged between users, so they are written with CR LF like
// every text file of the program.
namespace parameterfile {

// Three header lines and 36 entries; even with every text a long path the
// file stays below 200 KB. A larger file is refused unread.
constexpr int64_t kMaxFileBytes = 1 << 20;

inline constexpr double kDefinitionVersion = 1.1;

// A parameter's value as the grid and the export file show it: the text, the
// integer ("%i") or the real in the parameter's display format.
std::string FormatValue(const ProgramParameter& parameter, int index);

// The whole file, lines ending in "\n".
std::string ExportText(const ProgramParameters& parameters, const std::string& versionText);

enum class ImportStatus {
    Imported,           // the entries were read (some may have been skipped)
    NotOpened,          // the file could not be read
    NotParameterFile,   // no title line, or the version or count line unreadable
    UnsupportedVersion, // written by a newer program
};

struct ImportResult {
    ImportStatus status = ImportStatus::NotOpened;
    // Why a file was NotOpened (no regular file, too large, the system's reason).
    std::string failure;
    // Entry lines (counted from 1 in the file) that were not entries.
    std::vector<int> skippedLines;
};

// Reads entries into `parameters`; the type letter of each line decides which
// value it sets. Entries numbered outside 1 to 36 are ignored. Nothing is
// changed unless the status is Imported.
ImportResult Import(const std::string& path, ProgramParameters& parameters);

// Text values travel on one line: CR and LF are taken out.
std::string OneLine(const std::string& text);

// A real value as a single-precision read gives it: out of range is an
// infinity.
float ToFloat(double value);

// A typed value as the editor and the file give it: a leading integer
// (decimal, or hexadecimal with 0x) held to what an int can take, or a
// leading real read at single precision. False, with the value left as it
// was, when the text does not start with a number.
bool ReadInteger(std::string_view text, int& value);
bool ReadReal(std::string_view text, double& value);

} // namespace parameterfile
