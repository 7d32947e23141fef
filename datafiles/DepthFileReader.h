#pragma once

#include "datafiles/DataFileRecord.h"
#include "platform/CTime.h"
#include "platform/TextScanner.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Depth-recorder files: the Strataline recorder's outputs and the program's
// own synchronised LAS files, in seven layouts. The reader brings every file
// to one form: a time column in seconds (file times, no offset) and up to 25
// tracks, depths and speeds in metres. Nothing is kept unless the whole file
// reads.

// The file type the operator chose, by the file's extension (kept as the
// "Depth File Type" parameter).
enum DepthFileType : uint8_t {
    DEPTH_FILE_LAS = 0,
    DEPTH_FILE_REC = 1,
    DEPTH_FILE_TXT = 2,
    DEPTH_FILE_DTR = 3
};

enum class DepthLayout {
    LasCurveBlock,   // LAS, "~Curve Information Block"
    LasCurveSection, // LAS, "~Curve Information Section" (the synchronised file)
    StartOfJob,      // .rec
    FechaHora,       // .txt with "Registrador"
    BenchMark,       // .txt with "BenchMark "
    CorrectedDepth,  // .txt with the "Corrected Depth (m)" column line
    JobStart,        // .dtr
};

enum class DepthLoadError {
    None,
    NotOpened,  // the file cannot be read
    NoMarker,   // LAS without curve section, text without marker line
    BadHeader,  // a header reader ran into the end of the file
    NoDataRows, // a header with no data row after it
    Wrapped,    // a wrapped LAS file ("WRAP. YES"), whose rows span several lines
    NotANumber, // a LAS file whose first row holds a value that is not a number
};

// What a depth file holds once read.
struct DepthFileData {
    static constexpr int kMaxTracks = DataFileRecord::kMaxChannels;

    DepthLayout layout = DepthLayout::JobStart;
    // Matrix, names, units, time range (seconds, no offset), data ranges,
    // locale and the position of the first data row.
    DataFileRecord record;
    // "Time [Sec]" once read.
    std::string timeLabel;
    // Per track: name " [" unit "]".
    std::vector<std::string> labels;
    // Display range of each track, a margin around its data.
    std::array<float, kMaxTracks> scaleMin{};
    std::array<float, kMaxTracks> scaleMax{};
    std::array<uint32_t, kMaxTracks> colors{};
    std::array<uint8_t, kMaxTracks> hidden{};
    std::array<int, kMaxTracks> penWidth{};
    int depthTrack = -1;
    int speedTrack = -1;
    int tensionTrack = -1;
    // The file carries "# Synchronized File".
    bool synchronizedFile = false;
    // Every data row begins with a token that is not a value.
    bool rowLeadingToken = false;
    // The start the header gives (the depth file date).
    bool dateKnown = false;
    CTime fileDate;
    // The line (from 1) of the LAS row whose count of values differs from
    // the file's curves, or that holds a value that is not a number: the
    // rows end before it. 0 when no row ended them.
    int64_t stopLine = 0;
    // The column (from 1, the time first) of the value on stopLine that is
    // not a number, and the value as written (at most 40 characters); 0 and
    // empty when the count of values ended the rows.
    int stopColumn = 0;
    std::string stopValue;

    int Tracks() const { return record.Channels(); }
};

// Where a LAS value that is not a number ended the rows, for the operator:
// the line, the column with its curve name and the value, as
// `12, column 1 (Time): "00:00:01"`.
std::string StopPlace(const DepthFileData& data);

// The type a file name's extension selects: exactly "rec", "txt" or "dtr";
// anything else is LAS.
uint8_t DepthFileTypeFor(const std::string& fileName);

// The header readers and the row rules of the seven layouts. Each header
// reader starts where the layout selection left the scanner, fills the
// names, units, labels and date of `out` and leaves the scanner at the first
// data row; false when the file ends inside the header.
class DepthFileReader {
public:
    DepthFileReader(TextScanner& text, DepthFileData& out) : m_text(text), m_out(out) {}

    // The whole file: layout, header, rows, unit normalisations, display
    // ranges and track roles. `out` is complete only when it returns None.
    DepthLoadError Read(uint8_t type);

    bool ReadLasCurveBlock();
    bool ReadLasCurveSection();
    bool ReadStartOfJobHeader();
    bool ReadJobStartHeader();
    bool ReadFechaHoraHeader();
    bool ReadBenchMarkHeader();
    bool ReadCorrectedDepthHeader();

private:
    DepthLoadError SelectLayout(uint8_t type);
    bool ReadColumnLineHeader(std::string_view marker, bool dayFirst);
    void ReadCurveList(std::string_view firstLine, bool squeezeNames, std::string* endLine);
    void AddTrack(const std::string& name, const std::string& unit);
    void SetTime(const std::string& name, const std::string& unit);
    char ChooseDecimal();
    bool ReadRows(char decimal);
    bool ReadLine(std::string_view& line);
    void SkipToLasData();

    TextScanner& m_text;
    DepthFileData& m_out;
    bool m_hasSpeedColumn = false;
    // Curves a LAS file lists, time included (tracks past the kept ones
    // too): the number of values each of its rows holds.
    int m_lasCurves = 0;
};

// Reads the file at path (type chosen by the operator) into out. NotOpened
// gives the reason in failure.
DepthLoadError ReadDepthFile(const std::string& path, uint8_t type, DepthFileData& out,
                             std::string* failure = nullptr);

// Time column into seconds; the time unit becomes "Sec".
void NormaliseTimeUnit(DepthFileData& data);
// Track units to their normalised names; tracks in feet into metres.
void NormaliseTrackUnits(DepthFileData& data);
// One spelling of a depth or speed unit, brackets removed, to its
// normalised name; an unknown spelling is returned cleaned.
std::string NormaliseDepthUnit(std::string_view unit);

// Reads "h:m:s" fields the way the depth headers write them: hour, minute
// and second from text, 12 added to an afternoon hour below 12 when the rest
// of the text holds "pm" (or "PM" when upperCaseToo), 12 o'clock "am" read as
// hour 0. Fields that do not parse are 0. Returns the characters used.
size_t ParseClockTime(std::string_view text, bool upperCaseToo, int& hour, int& minute, int& second);

// Scans text as scanf scans numbers with a pattern of "%f" fields, blanks
// (any run of white space, none too) and literal characters; the decimal
// separator is '.'. Fields not reached stay 0. Returns the fields read.
int ScanFields(std::string_view text, std::string_view pattern, float* fields, int count,
               size_t* used = nullptr);
