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

// The code page of a header file, decided for the whole file: a file with
// any line that is not valid UTF-8 is a file of the Windows program, in
// Windows-1252 throughout (a line that happens to read as UTF-8 in it, such
// as "Temp \xC2\xB0C", is Windows-1252 all the same); any other file is UTF-8.
enum class CodePage { Utf8, Windows1252 };

// The file's text in its code page, with "\n" line ends (written to disk as
// CR LF). A line break inside a value would split its line and make the
// file unreadable, so it is written as a blank. False, text untouched, when
// a value holds a character the code page has no byte for: nothing is
// changed to fit; badLine then says which line.
bool Format(const Values& values, CodePage codePage, std::string& text, size_t* badLine = nullptr);
// The values of a header file's text (CR LF or LF, the last line with or
// without its line end), as UTF-8; false, values untouched, when a line is
// missing, does not begin with its prefix, or holds a value longer than a
// field takes. The file's code page is decided as above and returned in
// codePage. A CR inside a line reads as a blank, as a value is saved.
bool Parse(std::string_view text, Values& values, CodePage* codePage = nullptr);
// A line's name as the operator knows it ("Client", "Comments (second
// line)").
std::string LineName(size_t line);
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
    // The code page of the loaded header file: saved in it again, so a
    // header file goes round byte for byte. A header of no file is UTF-8.
    jobheader::CodePage m_codePage = jobheader::CodePage::Utf8;
    // The gauge serial text is one a header file gave (not empty): it is
    // kept as it came, where a serial of no file shows the serial number.
    bool m_gaugeSerialLoaded = false;

    // The values of the header file, the depth with its unit.
    jobheader::Values FileValues(const std::string& depthUnitLabel) const;
    // The header file's text in the code page of the file it was loaded
    // from; false (badLine says which line) when a value holds a character
    // that code page lacks.
    bool FileText(const std::string& depthUnitLabel, std::string& text, size_t* badLine = nullptr) const;
    // Takes the values of a header file and its code page. The gauge serial
    // number, while it is still 0, becomes the number the serial text
    // begins with.
    void TakeFileValues(const jobheader::Values& values, const std::string& depthUnitLabel,
                        double& gaugeSerialNumber, jobheader::CodePage codePage = jobheader::CodePage::Utf8);
    // Writes the header file at path (a new file that replaces the old one
    // only once it is complete); false when it could not be written or its
    // text does not fit its code page.
    bool SaveFile(const std::string& path, const std::string& depthUnitLabel) const;
    // NotOpened (the reason in failure) when the file cannot be opened or
    // read.
    enum class LoadResult { Loaded, NotOpened, NotAHeaderFile };
    LoadResult LoadFile(const std::string& path, const std::string& depthUnitLabel, double& gaugeSerialNumber,
                        std::string* failure = nullptr);
};
