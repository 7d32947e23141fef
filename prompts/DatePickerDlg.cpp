/*
 * Keeps a day and a time of day apart while the user edits them, and joins them in Combine. Open
 * saves the old pair and picks what to show, OnInitDialog puts that into the controls, and the
 * file-date buttons overwrite both controls through Show. OnOK reads the controls back through
 * Confirm; OnCancel restores the saved pair.
 */
#include "prompts/DatePickerDlg.h"

#include "res/StringIds.h"
#include "res/StringTable.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

const char* const kTitle = "Date Picker";

QDateTime ToQt(const CTime& t) {
    return QDateTime(QDate(t.GetYear(), t.GetMonth(), t.GetDay()),
                     QTime(t.GetHour(), t.GetMinute(), t.GetSecond()));
}

} // namespace

CDatePickerDlg::CDatePickerDlg() : DialogObject(kTitle) {}

CDatePickerDlg::Opening CDatePickerDlg::Open() {
    // The old values are saved before m_date is overwritten; the other way round, Cancel would
    // bring back the initial date.
    m_dateBefore = m_date;
    m_timeBefore = m_time;
    m_date = m_initialDate;

    Opening opening;
    // The shown date can differ from m_date, which stays at the initial date. OK reads the
    // controls, so what is shown is what gets confirmed.
    opening.shown = m_date;
    opening.caption = kTitle;
    if (m_offerFileDates) {
        opening.caption = LoadString(kConfirmDepthFileDate);
        opening.buttonsVisible = true;
        opening.dataButtonEnabled = m_dataFileDateKnown != 0;
        // The button depends on the date being known, not on the tolerance. With a known data file
        // date, a depth date two days off (172800 > 86400) is not shown at opening but can still
        // be chosen here; exactly one day off is shown.
        opening.depthButtonEnabled = m_depthFileDateKnown != 0;
        // A depth file date far from the data's own start is more likely a
        // wrong header than the right day: show the initial date then.
        if (m_depthFileDateKnown &&
            !(m_dataFileDateKnown && std::llabs(m_depthFileDate - m_initialDate) > kFileDateTolerance))
            opening.shown = m_depthFileDate;
    }
    return opening;
}

const CTime& CDatePickerDlg::OnDataFileDate() {
    m_date = m_dataFileDate;
    Show(m_date);
    return m_date;
}

const CTime& CDatePickerDlg::OnDepthFileDate() {
    m_date = m_depthFileDate;
    Show(m_date);
    return m_date;
}

void CDatePickerDlg::Confirm(int year, int month, int day, const CTime& timeControl) {
    // Midnight matters, because Combine adds the time of day on top of this value.
    m_date = CTime(year, month, day, 0, 0, 0);
    m_time = timeControl;
}

void CDatePickerDlg::Cancel() {
    m_date = m_dateBefore;
    m_time = m_timeBefore;
}

CTime CDatePickerDlg::Combine(const CTime& date, const CTime& time) {
    // 13:45:30 adds 49530 seconds. A date already at 06:00 would end at 19:45:30, so date has to
    // be at midnight; the day held in time plays no part.
    return date + (int64_t(time.GetHour()) * 3600 + time.GetMinute() * 60 + time.GetSecond());
}

void CDatePickerDlg::OnOK() {
    if (HasWindow()) {
        const QDate day = m_calendar->selectedDate();
        // The control displays hours to seconds but holds a full date too. The chosen day comes
        // from the calendar.
        const QDateTime time = m_timeCtrl->dateTime();
        Confirm(day.year(), day.month(), day.day(),
                CTime(time.date().year(), time.date().month(), time.date().day(), time.time().hour(),
                      time.time().minute(), time.time().second()));
    }
    EndDialog(IdOk);
}

void CDatePickerDlg::OnCancel() {
    Cancel();
    EndDialog(IdCancel);
}

void CDatePickerDlg::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    m_calendar = new QCalendarWidget(&window);
    m_calendar->setObjectName("calendar");
    layout->addWidget(m_calendar);
    m_timeCtrl = new QDateTimeEdit(&window);
    m_timeCtrl->setObjectName("time");
    m_timeCtrl->setDisplayFormat("HH:mm:ss");
    layout->addWidget(m_timeCtrl);
    auto* row = new QHBoxLayout();
    m_dataButton = new QPushButton("Data File Date", &window);
    m_dataButton->setObjectName("dataFileDate");
    m_depthButton = new QPushButton("Depth File Date", &window);
    m_depthButton->setObjectName("depthFileDate");
    for (QPushButton* button : {m_dataButton, m_depthButton}) {
        // Qt makes push buttons in a dialog auto-default; switched off, Enter does not press a
        // file-date button by accident.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);
    // The window is the connection's context, so the connection ends with it; this object has to
    // live as long as the window.
    QObject::connect(m_dataButton, &QPushButton::clicked, &window, [this] { OnDataFileDate(); });
    QObject::connect(m_depthButton, &QPushButton::clicked, &window, [this] { OnDepthFileDate(); });
}

bool CDatePickerDlg::OnInitDialog() {
    const Opening opening = Open();
    // The depth file's confirmation is longer than the controls; the title
    // keeps the window wide enough for it.
    SetTitle(opening.caption);
    m_dataButton->setVisible(opening.buttonsVisible);
    m_depthButton->setVisible(opening.buttonsVisible);
    m_dataButton->setEnabled(opening.dataButtonEnabled);
    m_depthButton->setEnabled(opening.depthButtonEnabled);
    Show(opening.shown);
    return true;
}

void CDatePickerDlg::Show(const CTime& when) {
    if (!HasWindow())
        return;
    const QDateTime shown = ToQt(when);
    m_calendar->setSelectedDate(shown.date());
    m_timeCtrl->setDateTime(shown);
}
