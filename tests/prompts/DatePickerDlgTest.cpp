/*
 * Checks which date the picker opens with, what OK and Cancel leave behind, and how the file date
 * buttons move the calendar and time fields. Open loads the initial date into m_date and returns
 * what the window should show; Confirm then stores the day and the time separately, and Chosen
 * joins them. Cancel has to undo what Open and the buttons did. The window test repeats this path
 * through the Qt controls.
 */
#include "prompts/DatePickerDlg.h"

#include "tests/support/DialogTestSupport.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using transfertest::Click;
using transfertest::WhenShown;

const CTime kInitial(2024, 3, 5, 14, 30, 7);

TEST(DatePicker, OpeningShowsInitialOrFileDate) {
    struct Case {
        const char* name;
        uint8_t offer, dataKnown, depthKnown;
        // Signed offset of the depth file date from kInitial, so a case can place it earlier as
        // well as later.
        int64_t depthFromInitial; // seconds
        bool showsDepthDate;
        const char* caption;
    };
    const char* confirm = "Confirm Depth File's initial date";
    // The depth date is shown when file dates are offered, it is known, and either the data date
    // is unknown or the depth date lies within one day of the initial date. The limit is
    // inclusive: 86400 seconds still counts as near, 86401 does not, in either direction.
    const Case cases[] = {
        {"plain chooser", 0, 1, 1, 3600, false, "Date Picker"},
        {"depth date known", 1, 0, 1, 5 * 86400, true, confirm},
        {"both known, depth date near", 1, 1, 1, 86400, true, confirm},
        {"both known, depth date a day and a second away", 1, 1, 1, 86401, false, confirm},
        {"both known, depth date a day earlier and more", 1, 1, 1, -86401, false, confirm},
        {"no file date", 1, 0, 0, 0, false, confirm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDatePickerDlg dialog;
        dialog.m_initialDate = kInitial;
        dialog.m_offerFileDates = c.offer;
        dialog.m_dataFileDateKnown = c.dataKnown;
        dialog.m_depthFileDateKnown = c.depthKnown;
        dialog.m_dataFileDate = kInitial - 600;
        dialog.m_depthFileDate = kInitial + c.depthFromInitial;
        const CDatePickerDlg::Opening opening = dialog.Open();
        EXPECT_EQ(opening.shown, c.showsDepthDate ? dialog.m_depthFileDate : kInitial);
        EXPECT_EQ(opening.caption, c.caption);
        EXPECT_EQ(opening.buttonsVisible, c.offer == 1);
        EXPECT_EQ(opening.dataButtonEnabled, c.offer && c.dataKnown);
        EXPECT_EQ(opening.depthButtonEnabled, c.offer && c.depthKnown);
        // Even when the depth date is the one shown, m_date holds the initial date after Open.
        EXPECT_EQ(dialog.m_date, kInitial);
    }
}

TEST(DatePicker, OkTakesTheDayAndTheTimeCancelTakesNothing) {
    CDatePickerDlg dialog;
    dialog.m_initialDate = kInitial;
    dialog.m_depthFileDate = CTime(2023, 12, 31, 23, 0, 0);
    dialog.Open();
    EXPECT_EQ(dialog.OnDepthFileDate(), dialog.m_depthFileDate);
    // Only the day comes from the first three arguments and only the time of day from the last, so
    // m_date ends at midnight and Chosen gives 06:45:59 on that day.
    dialog.Confirm(2023, 12, 31, CTime(2023, 12, 31, 6, 45, 59));
    EXPECT_EQ(dialog.m_date, CTime(2023, 12, 31, 0, 0, 0));
    EXPECT_EQ(dialog.Chosen(), CTime(2023, 12, 31, 6, 45, 59));

    // A second run cancelled after a button: date and time as they were.
    dialog.Open();
    // Open has already put the initial date into m_date, so Cancel must bring back the values
    // confirmed in the first run, not merely ignore the button.
    dialog.OnDepthFileDate();
    dialog.Cancel();
    EXPECT_EQ(dialog.m_date, CTime(2023, 12, 31, 0, 0, 0));
    EXPECT_EQ(dialog.m_time, CTime(2023, 12, 31, 6, 45, 59));

    // Never confirmed: the zero time stays.
    CDatePickerDlg fresh;
    fresh.m_initialDate = kInitial;
    fresh.Open();
    fresh.Cancel();
    EXPECT_EQ(fresh.m_date.GetTime(), 0);
    EXPECT_EQ(fresh.m_time.GetTime(), 0);
}

TEST(DatePickerWindow, OperatorConfirmsTheDepthFileDate) {
    transfertest::EnsureQtApplication();
    CDatePickerDlg dialog;
    dialog.m_initialDate = kInitial;
    dialog.m_offerFileDates = 1;
    dialog.m_dataFileDateKnown = 1;
    dialog.m_dataFileDate = CTime(2024, 3, 4, 8, 0, 0);
    dialog.m_depthFileDateKnown = 1;
    dialog.m_depthFileDate = kInitial + 86401; // too far: the initial date is shown
    WhenShown([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "Confirm Depth File's initial date");
        auto* calendar = window.findChild<QCalendarWidget*>("calendar");
        auto* time = window.findChild<QDateTimeEdit*>("time");
        EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
        EXPECT_EQ(time->time(), QTime(14, 30, 7));
        auto* depth = window.findChild<QPushButton*>("depthFileDate");
        EXPECT_TRUE(depth->isEnabled());
        // The data file button moves both controls, the day to March 4 and the time to 08:00:00.
        window.findChild<QPushButton*>("dataFileDate")->click();
        EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 4));
        EXPECT_EQ(time->time(), QTime(8, 0, 0));
        // A time edited after the button wins over the file's time, while the day from the button
        // stays.
        time->setTime(QTime(9, 15, 30));
        Click(window, QDialogButtonBox::AcceptRole);
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(dialog.Chosen(), CTime(2024, 3, 4, 9, 15, 30));

    // The plain chooser: no date buttons; Escape keeps the last choice.
    dialog.m_offerFileDates = 0;
    WhenShown([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "Date Picker");
        EXPECT_FALSE(window.findChild<QPushButton*>("dataFileDate")->isVisible());
        window.findChild<QCalendarWidget*>("calendar")->setSelectedDate(QDate(2025, 1, 1));
        // Qt routes Escape to reject, so this call stands for the key press.
        window.reject();
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(dialog.Chosen(), CTime(2024, 3, 4, 9, 15, 30));
}

} // namespace
