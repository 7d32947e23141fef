#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

// The job header file ("_HDR"): eleven lines, each a 16-character label,
// ": " and a value, in a fixed order. A file is taken only when all eleven
// lines are there with their labels; anything else changes nothing.
namespace jobheader {

constexpr size_t kLineCount = 11;
// "Client          : " and its kind: the label and ": ".
constexpr size_t kPrefixLength = 18;
// Characters the dialog's fields take: what a header line of 253 characters
// always held.
constexpr size_t kMaxFieldLength = 235;
// Longest line read, in bytes (line end not counted): a full field of
// characters of up to four bytes each, so a saved header always loads again.
constexpr size_t kMaxLineLength = kPrefixLength + 4 * kMaxFieldLength;

// The values, in file order: client, field, well, job description, starting
// date, ending date, depth (with its unit), gauge serial, test operator,
// comments, second comment line.
using Values = std::array<std::string, kLineCount>;

// The lines, in file order, that a header file held in Windows-1252 (as the
// Windows program wrote them) rather than UTF-8.
using Windows1252Lines = std::bitset<kLineCount>;

// The file's text, with "\n" line ends (written to disk as CR LF). A line
// break inside a value would split its line and make the file unreadable, so
// it is written as a blank. The lines marked in windows1252 go out in that
// code page as they came in, unless a value now holds a character the code
// page lacks; every other line is UTF-8.
std::string Format(const Values& values, const Windows1252Lines& windows1252 = {});
// The values of a header file's text (CR LF or LF, the last line with or
// without its line end), as UTF-8; false, values untouched, when a line is
// missing, does not begin with its prefix, or holds a value longer than a
// field takes. A line that is not valid UTF-8 is read as Windows-1252 and
// marked in windows1252. A CR inside a line reads as a blank, as a value is
// saved.
bool Parse(std::string_view text, Values& values, Windows1252Lines* windows1252 = nullptr);
// Bytes of a file Parse can need: eleven of the longest lines with CR LF.
constexpr size_t kMaxReadSize = kLineCount * (kMaxLineLength + 2);

// The depth line's value: the depth with the unit label after it, unless the
// depth text already ends with a depth unit (a header loaded from a file
// keeps the unit it was saved with).
std::string DepthWithUnit(const std::string& depth, const std::string& unitLabel);
// The depth text of a loaded depth line: without the unit label when it is
// the program's current one (it is written again on saving); a value with
// another unit keeps it.
std::string DepthWithoutUnit(const std::string& value, const std::string& unitLabel);

} // namespace jobheader

// The job header: the descriptive texts of a logging job that the output
// files and the printed plots carry. The application holds one for the whole
// run; the writers and the views read and write its members directly, and
// the Header command edits it in the job header dialog.
struct JobHeader {
    std::string m_startDateText;
    std::string m_endDateText;
    std::string m_client;
    std::string m_depth;
    std::string m_field;
    std::string m_gaugeSerial;
    std::string m_well;
    std::string m_jobDescription;
    std::string m_testOperator;
    std::string m_comments;
    // "Show Header": the time plot draws the header above its tracks. Not
    // kept in the header file.
    int m_showHeader = 0;
    std::string m_comments2;
    // Lines of the loaded header file that were in Windows-1252: saved so
    // again, so a header file goes round byte for byte.
    jobheader::Windows1252Lines m_windows1252Lines;
    // The gauge serial text is one a header file gave (not empty): it is
    // kept as it came, where a serial of no file shows the serial number.
    bool m_gaugeSerialLoaded = false;

    // The values of the header file, the depth with its unit.
    jobheader::Values FileValues(const std::string& depthUnitLabel) const;
    // The header file's text: the values, each line in the code page it was
    // loaded in.
    std::string FileText(const std::string& depthUnitLabel) const;
    // Takes the values of a header file (and which of its lines were in
    // Windows-1252). The gauge serial number, while it is still 0, becomes
    // the number the serial text begins with.
    void TakeFileValues(const jobheader::Values& values, const std::string& depthUnitLabel,
                        double& gaugeSerialNumber, const jobheader::Windows1252Lines& windows1252 = {});
    // Writes the header file at path (a new file that replaces the old one
    // only once it is complete); false when it could not be written.
    bool SaveFile(const std::string& path, const std::string& depthUnitLabel) const;
    // NotOpened (the reason in failure) when the file cannot be opened or
    // read.
    enum class LoadResult { Loaded, NotOpened, NotAHeaderFile };
    LoadResult LoadFile(const std::string& path, const std::string& depthUnitLabel, double& gaugeSerialNumber,
                        std::string* failure = nullptr);
};
