#pragma once

#include "platform/CTime.h"
#include "platform/DialogObject.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class JobHeaderHost;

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

// The line prefixes, in file order.
const std::array<std::string_view, kLineCount>& Prefixes();

// The values, in file order: client, field, well, job description, starting
// date, ending date, depth (with its unit), gauge serial, test operator,
// comments, second comment line.
using Values = std::array<std::string, kLineCount>;

// The file's text, with "\n" line ends (written to disk as CR LF). A line
// break inside a value would split its line and make the file unreadable, so
// it is written as a blank.
std::string Format(const Values& values);
// The values of a header file's text (CR LF or LF, the last line with or
// without its line end); false, values untouched, when a line is missing,
// does not begin with its prefix, or holds a value longer than a field takes.
// A CR inside a line reads as a blank, as a value is saved.
bool Parse(std::string_view text, Values& values);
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

// "Header Information": the job header, the descriptive texts of a logging
// job that the output files and the printed plots carry. The application
// holds one instance for the whole run; the writers and the views read and
// write its members directly, and the main frame's Header command runs it.
// What it needs of the application (depth unit, data file, output folder,
// gauge serial number, messages) comes through the host.
class CHeaderInfoDlg : public DialogObject {
public:
    CHeaderInfoDlg();
    explicit CHeaderInfoDlg(JobHeaderHost& host);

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
    int m_showHeader = 0;
    std::string m_comments2;
    std::string m_depthUnit;
    CTime m_startTime;
    CTime m_endTime;

    // Runs a dialog the header opens (the date picker); tests answer it.
    std::function<int(DialogObject&)> m_runModal;

    // The values of the header file, the depth with its unit.
    jobheader::Values FileValues(const std::string& depthUnitLabel) const;
    // Takes the values of a header file. The gauge serial number, while it is
    // still 0, becomes the number the serial text begins with.
    void TakeFileValues(const jobheader::Values& values, const std::string& depthUnitLabel,
                        double& gaugeSerialNumber);
    // Writes the header file at path (a new file that replaces the old one
    // only once it is complete); false when it could not be written.
    bool SaveFile(const std::string& path, const std::string& depthUnitLabel) const;
    enum class LoadResult { Loaded, NotOpened, NotAHeaderFile };
    LoadResult LoadFile(const std::string& path, const std::string& depthUnitLabel,
                        double& gaugeSerialNumber);

    // The first steps of opening: the gauge serial shown from its number, the
    // depth unit, both times set to now.
    void PrepareOpening(const CTime& now);
    // A picked date as the date fields show it: "05-Mar-24, 14:30".
    static std::string DateText(const CTime& time);

    // "..." beside the starting and the ending date: the date picker on that
    // date; OK sets the date and its text.
    void OnPickStartDate();
    void OnPickEndDate();
    // "&Load Header" and "&Save Header".
    void OnLoadHeader();
    void OnSaveHeader();
    // Asks for the header file, proposing "<data file>_HDR" in the output
    // folder: an open dialog (forReading) or a save dialog. Returns the chosen
    // path ("" when cancelled), with ".TXT" added when it has no extension.
    std::string OpenHeaderFile(bool forReading);

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    void PickDate(CTime& time, std::string& text);

    JobHeaderHost* m_host = nullptr;
    QLineEdit* m_startDateEdit = nullptr;
    QLineEdit* m_endDateEdit = nullptr;
    QLineEdit* m_clientEdit = nullptr;
    QLineEdit* m_depthEdit = nullptr;
    QLineEdit* m_fieldEdit = nullptr;
    QLineEdit* m_gaugeSerialEdit = nullptr;
    QLineEdit* m_wellEdit = nullptr;
    QLineEdit* m_jobDescriptionEdit = nullptr;
    QLineEdit* m_testOperatorEdit = nullptr;
    QLineEdit* m_commentsEdit = nullptr;
    QLineEdit* m_comments2Edit = nullptr;
    QCheckBox* m_showHeaderCheck = nullptr;
    QLabel* m_depthUnitLabel = nullptr;
};
