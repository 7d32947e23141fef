#pragma once

#include "platform/CTime.h"
#include "platform/DialogObject.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QCalendarWidget;
class QDateTimeEdit;
class QPushButton;

// "Date Picker": the program's one date-and-time chooser. The owner sets
// m_initialDate (and, for the depth view's confirmation of a depth file's
// start, the file dates and m_offerFileDates), runs it and, after OK, takes
// Chosen(): the day of m_date plus the time of day of m_time. Cancel leaves
// m_date and m_time as they were before the dialog opened.
class CDatePickerDlg : public DialogObject {
public:
    // A depth file date further than this from the initial date is not
    // offered at opening when the data file's date is known.
    static constexpr int64_t kFileDateTolerance = 86400;

    CDatePickerDlg();

    CTime m_time;        // time of day chosen (set by OK)
    CTime m_initialDate; // shown when the dialog opens
    CTime m_date;        // working date; after OK the chosen day at 00:00:00
    CTime m_dataFileDate;
    CTime m_depthFileDate;
    uint8_t m_offerFileDates = 0; // show the two file-date buttons
    uint8_t m_dataFileDateKnown = 0;
    uint8_t m_depthFileDateKnown = 0;

    // What the window shows when it opens.
    struct Opening {
        CTime shown;
        std::string caption;
        bool buttonsVisible = false;
        bool dataButtonEnabled = false;
        bool depthButtonEnabled = false;
    };
    // Opening: the working date starts from the initial date; the current
    // date and time are kept for a Cancel.
    Opening Open();
    // The file-date buttons: the working date becomes that date.
    const CTime& OnDataFileDate();
    const CTime& OnDepthFileDate();
    // OK with the calendar's day and the time control's date and time.
    void Confirm(int year, int month, int day, const CTime& timeControl);
    // Cancel: the date and time as they were before opening.
    void Cancel();

    // date + the time of day of time (hour, minute, second, local time).
    static CTime Combine(const CTime& date, const CTime& time);
    CTime Chosen() const { return Combine(m_date, m_time); }

    void OnOK() override;
    void OnCancel() override;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;

private:
    void Show(const CTime& when);

    CTime m_dateBefore;
    CTime m_timeBefore;
    QCalendarWidget* m_calendar = nullptr;
    QDateTimeEdit* m_timeCtrl = nullptr;
    QPushButton* m_dataButton = nullptr;
    QPushButton* m_depthButton = nullptr;
};
