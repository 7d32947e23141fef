#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class VornStationTable;

// Station lists: the station table saved as plain text (an ".rtf" name
// although it holds no rich text) and read back, together with the two other
// files the station loader takes: the station definitions block that
// multishot reports and continuous-mode LAS files carry, and depth lists
// that only fill the depth column.

// What a file is, by its extension in any case; the open dialog offers only
// these three, anything else is refused.
enum class StationFileKind : uint8_t { StationList, ReportOrLas, Unknown };
StationFileKind StationFileKindOf(std::string_view path);

// One field of a station entry as the file gives it.
struct StationFileField {
    enum class State : uint8_t {
        Missing,   // a lone ";" or the end of the file: the cell keeps its text
        Number,    // value holds it
        NotNumber, // a value token that holds no number
    };
    State state = State::Missing;
    float value = 0.0f;
};

// One line of the list: one row of the station table.
struct StationFileEntry {
    StationFileField start;
    StationFileField end;
    StationFileField depth;
    StationFileField stopTime; // full layout only
    std::string flag;          // full layout only; empty when the field was empty
    StationFileField refAzimuth;
};

// Everything a station file holds for the loader, read whole before the
// station table is touched.
struct StationFileContent {
    enum class Outcome : uint8_t {
        WrongHeader, // a station list of the other tool or of no tool
        NoStations,  // neither a depth list nor a station count line
        BadCount,    // the count is unreadable (no entry loaded)
        BadSize,     // negative, odd or beyond the table
        Depths,      // a depth list: depths holds its texts
        Stations,    // entries holds what the file gives (at most count)
    };
    Outcome outcome = Outcome::NoStations;
    // Start, end, depth, stop time and flag per line, or start, end and depth
    // only (station lists that this program did not write).
    bool fullLayout = true;
    std::vector<std::string> depths;
    // Entries the count line announces; entries may hold fewer when the file
    // ends early.
    int count = 0;
    std::vector<StationFileEntry> entries;
};

// The first line a station list carries in a VORN-M or a VORN-C survey
// without its version text.
std::string_view StationListTitle(bool vornM);

// Reads a station file's text. maxEntries bounds the count line: a count
// above it is refused as BadSize before anything is held for it.
StationFileContent ReadStationFile(std::string_view text, StationFileKind kind, bool vornM, int maxEntries);

// One line of a station list: the cells of one row of the station table.
struct StationListRow {
    std::optional<float> start; // s from the log start; empty cells stay blank
    std::optional<float> end;
    std::optional<double> depth; // metres
    std::optional<float> stopTime;
    std::string flag;        // of the station's B row
    float refAzimuth = 0.0f; // degrees, written for a REF flag only
};

// A station list: versionText ends line 1, sourceFile is the log's file
// name; count is what the count line announces.
struct StationList {
    bool vornM = true;
    std::string versionText;
    std::string sourceFile;
    int count = 0;
    std::vector<StationListRow> rows;
};

// The station list of a table. feet: depth cells hold feet (the list is
// always metres).
StationList StationListOf(const VornStationTable& table, bool vornM, std::string_view versionText,
                          std::string_view sourceFile, bool feet);
std::string StationListText(const StationList& list);
