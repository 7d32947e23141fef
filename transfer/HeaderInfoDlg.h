#pragma once

#include "platform/CTime.h"
#include "platform/DialogObject.h"

#include <functional>
#include <string>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
struct JobHeader;
class JobHeaderHost;

// "Header Information": edits the application's job header (its texts are
// bound to the fields), and saves and loads it as a header file. The main
// frame's Header command runs it. What it needs of the application (depth
// unit, data file, output folder, gauge serial number, messages) comes
// through the host.
class CHeaderInfoDlg : public DialogObject {
public:
    CHeaderInfoDlg(JobHeader& header, JobHeaderHost& host);

    // The unit shown after the depth, and the dates the date pickers open
    // on: set each time the dialog opens.
    std::string m_depthUnit;
    CTime m_startTime;
    CTime m_endTime;

    // Runs a dialog the header opens (the date picker); tests answer it.
    std::function<int(DialogObject&)> m_runModal;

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

    JobHeader& m_header;
    JobHeaderHost& m_host;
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
