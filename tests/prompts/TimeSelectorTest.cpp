/*
 * Covers the time selector's number formatting, its modes, its collect and result callbacks, and
 * its window layout. SetMode chooses the flags, the divisor and the placement, and ShowValue turns
 * m_fValue into text or into a clock time counted from m_baseTime. The value tests need no window,
 * while the others call Create before using the controls and DestroyWindow at the end. Results
 * leave through m_onResult and cursor commands through m_postCursorCommand, which a test replaces
 * to record their order.
 */
#include "prompts/TimeSelector.h"

#include "tests/support/DialogTestSupport.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TimeSelector, ClockFormatShowsHoursMinutesSecondsAndHundredths) {
    CTimeSelector selector;
    selector.SetMode(0, 2);
    selector.m_bClockFormat = 1;
    struct Case {
        float value;
        std::string text;
    };
    // An exact half of a hundredth goes down.
    for (const Case& c : {Case{3725.456f, "01:02:05.46"}, Case{0.125f, "00:00:00.12"},
                          Case{59.999f, "00:01:00.00"}, Case{86399.0f, "23:59:59.00"}}) {
        selector.m_fValue = c.value;
        selector.ShowValue();
        EXPECT_EQ(selector.m_strValue, c.text) << c.value;
    }
    // Without the clock: the format of the value over the divisor.
    selector.m_bClockFormat = 0;
    // Here 90 / 60 = 1.5, padded on the left to eleven characters by the format.
    selector.m_strFormat = "%11.4f";
    selector.m_divisor = 60;
    selector.m_fValue = 90.0f;
    selector.ShowValue();
    EXPECT_EQ(selector.m_strValue, "     1.5000");
}

TEST(TimeSelector, TimeModesCountWholeSecondsFromTheBaseTime) {
    CTimeSelector selector;
    selector.SetMode(2, 2);
    EXPECT_EQ(selector.m_bTimeMode, 1);
    EXPECT_EQ(selector.m_bMode2, 1);
    EXPECT_EQ(selector.m_bArmed, 1);
    EXPECT_EQ(selector.m_divisor, 3600);
    selector.m_baseTime = CTime(2024, 3, 5, 10, 0, 0);
    // The half second rounds up to 91 whole seconds, which takes 10:00:00 to 10:01:31. This
    // differs from the hundredths of the clock format, where an exact half goes down.
    selector.m_fValue = 90.5f;
    selector.ShowValue();
    EXPECT_EQ(selector.m_time, CTime(2024, 3, 5, 10, 1, 31));
    EXPECT_EQ(std::vector<int>({selector.m_nHour, selector.m_nMinute, selector.m_nSecond}),
              (std::vector<int>{10, 1, 31}));
    // Going back to mode 0 must clear the flags that mode 2 set, since the same selector is
    // reused.
    selector.SetMode(0, 2);
    EXPECT_EQ(selector.m_bMode2, 0);
    EXPECT_EQ(selector.m_bTimeMode, 0);
}

TEST(TimeSelector, OkAndCancelStopTheCursorAndReportToTheOwnerOnly) {
    transfertest::EnsureQtApplication();
    CTimeSelector selector;
    std::vector<std::string> events;
    selector.m_postCursorCommand = [&](int command) {
        events.push_back("cursor " + std::to_string(command));
    };
    selector.m_onResult = [&](CTimeSelector& s) {
        events.push_back("result " + std::to_string(s.m_nResult));
    };
    ASSERT_TRUE(selector.Create());
    selector.SetMode(0, 2);
    // Starting a collection posts cursor command 112 and turns the button into its stop form.
    selector.OnCollectPoint();
    EXPECT_EQ(selector.CollectButton()->text(), "Stop Collecting");
    selector.ValueEdit()->setText("  12.5");
    // OK while collecting first posts 113 and only then reports result 1, so the owner is told
    // after the cursor has been stopped. The typed text is kept with its leading spaces.
    selector.OnOK();
    EXPECT_EQ(events, (std::vector<std::string>{"cursor 112", "cursor 113", "result 1"}));
    EXPECT_EQ(selector.m_strValue, "  12.5");
    EXPECT_EQ(selector.CollectButton()->text(), "Collect Point");
    EXPECT_EQ(selector.m_bCollecting, 0);

    events.clear();
    // Nothing is being collected any more, so Cancel reports result 0 without a cursor command.
    selector.OnCancel();
    EXPECT_EQ(events, (std::vector<std::string>{"result 0"}));
    selector.DestroyWindow();
}

TEST(TimeSelector, RunTimeFormatsFollowPrintf) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // The value 2.25 is an exact tie and goes to the even digit, giving 2.2. In the zero-padded
    // case the minus sign counts toward the width of eight, and a format without a conversion
    // comes back unchanged.
    for (const Case& c : {Case{"%11.2f", 3.14159, "       3.14"}, Case{" %9.3f", -2.5, "    -2.500"},
                          Case{"%-8.1f|", 2.25, "2.2     |"}, Case{"%08.2lf", -1.5, "-0001.50"},
                          Case{"%f", 1.0, "1.000000"}, Case{"no number", 1.0, "no number"}}) {
        EXPECT_EQ(FormatNumberWith(c.format, c.value), c.text) << c.format;
    }
}

// Switching modes over the open window places each mode the same way every
// time: from the mode's places, never from the last mode's fit. "Time:" stays
// clear of the field beside it and the window holds every shown control.
TEST(TimeSelector, ModesPlaceTheirControlsAlikeEveryTime) {
    transfertest::EnsureQtApplication();
    CTimeSelector selector;
    ASSERT_TRUE(selector.Create());
    QDialog& window = *selector.Window();
    // Takes a snapshot of the window size followed by the geometry of the direct children, so two
    // layouts can be compared in one step.
    const auto layout = [&] {
        std::vector<QRect> rects{QRect(QPoint(), window.size())};
        for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            rects.push_back(w->geometry());
        return rects;
    };
    auto* time = window.findChild<QLabel*>("timeLabel");
    ASSERT_NE(time, nullptr);
    ASSERT_EQ(time->text(), "Time:");
    // Mode 0 stands at both ends so that it is also entered from mode 2, where leftovers of
    // another mode's fit would show up.
    const int modes[] = {0, 1, 2, 0};
    std::vector<std::vector<QRect>> first;
    for (int round = 0; round < 2; ++round)
        for (size_t step = 0; step < std::size(modes); ++step) {
            const int mode = modes[step];
            SCOPED_TRACE("round " + std::to_string(round) + " mode " + std::to_string(mode));
            selector.SetMode(mode, 2);
            const QWidget* next = mode == 0 ? static_cast<QWidget*>(selector.ValueEdit())
                                            : window.findChild<QLineEdit*>("hour");
            // QRect::right() is the last column inside the rectangle, so being less than the
            // neighbour's x means no overlap.
            EXPECT_LT(time->geometry().right(), next->x());
            EXPECT_GE(time->width(), time->sizeHint().width());
            for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // isVisibleTo asks whether the control would show once the window does, so
                // controls hidden by the current mode are skipped.
                if (w->isVisibleTo(&window)) {
                    EXPECT_TRUE(QRect(QPoint(), window.size()).contains(w->geometry()))
                        << w->objectName().toStdString();
                }
            }
            // The first round records a layout for each step and the second must reproduce it,
            // step by step.
            if (round == 0)
                first.push_back(layout());
            else
                EXPECT_EQ(layout(), first[step]);
        }
    selector.DestroyWindow();
}

// The picker opens beside the window that called it: 400 pixels right of the
// station table's grid, 300 right of the data points collection. From a
// caller at the screen's right edge that offset would put it partly off the
// screen; it comes back just far enough to show whole. From a caller at the
// left it keeps the full offset.
TEST(TimeSelector, PickerCalledFromTheScreenEdgeStaysWholeOnTheScreen) {
    transfertest::EnsureQtApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    struct Case {
        const char* name;
        int mode;
        int placement;
        // Compared only in the left edge case, since at the right edge the picker is pulled back
        // by an amount that depends on its width.
        int offset;
        bool atRight;
    };
    for (const Case& c : {Case{"station table, right edge", 1, 0, 400, true},
                          Case{"station table value, right edge", 0, 0, 400, true},
                          Case{"data collection, right edge", 1, 1, 300, true},
                          Case{"station table, left edge", 1, 0, 400, false}}) {
        SCOPED_TRACE(c.name);
        QDialog caller;
        caller.resize(320, 240);
        // QRect::right() is one less than the exclusive edge, hence the + 1 that sets the 320
        // pixel wide caller flush against the right side.
        caller.move(c.atRight ? available.right() + 1 - 320 : available.left(),
                    available.bottom() + 1 - 240 - (c.atRight ? 0 : 200));
        caller.show();
        CTimeSelector selector;
        ASSERT_TRUE(selector.Create(&caller));
        QDialog& window = *selector.Window();
        // Read before SetMode, because SetMode is what applies the offset.
        const int before = window.x();
        selector.SetMode(c.mode, c.placement);
        // frameGeometry includes the title bar and borders, so the whole frame has to fit, not
        // just the client area.
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        if (!c.atRight) {
            EXPECT_EQ(window.x(), before + c.offset);
        }
        selector.DestroyWindow();
    }
}

} // namespace
