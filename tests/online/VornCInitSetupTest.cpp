/*
 * Tests the VORN-C setup dialog on two levels. The range check and the station time clamp are
 * called directly on a dialog object whose fields are set in code. The mode boxes and the two
 * buttons are driven through the real window, which the runner opens modally. There a queued step
 * has to be in place before the runner is called, since that call returns only once the step has
 * closed the window. Messages land in one recording sink, which tests clear or count to tell which
 * action reported.
 */
#include "online/VornCInitSetup.h"

#include "RecordingSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Params = std::array<uint8_t, VornCStationConfig::kParamCount>;

// Google Test builds a fresh fixture for each test, so the sink starts without entries from other
// tests.
class VornCInitSetupTest : public ::testing::Test {
protected:
    // Runs `person` once the dialog's window is up, as a person would act on it.
    static void WhenOpen(std::function<void(QDialog*)> person) {
        // A zero timer fires from the event loop, and the next loop to run is the modal dialog's
        // own. That is why this is called before RunVornCSetup: afterwards the window would
        // already be gone.
        QTimer::singleShot(0, [person = std::move(person)] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            person(window);
        });
    }
    static QLineEdit* Edit(QDialog* window, const char* name) { return window->findChild<QLineEdit*>(name); }
    static QCheckBox* Box(QDialog* window, const char* name) { return window->findChild<QCheckBox*>(name); }
    // Buttons are looked up by their visible text, so a changed caption makes this return null.
    static QPushButton* Button(QDialog* window, const QString& text) {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    // The focus moving on from the edit to another control of the dialog.
    static void Leave(QLineEdit* edit) {
        // The event is sent straight to the edit instead of moving the real focus. sendEvent is
        // synchronous, so whatever the dialog does on leaving is finished when this returns.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    RecordingSink m_sink;
};

TEST_F(VornCInitSetupTest, EachNumberIsCheckedAgainstItsRange) {
    // The pointer to member lets one table drive different int fields through the same loop.
    struct Case {
        int VornCSetupFields::*field;
        int value;
        const char* message; // "" accepted
    };
    // The values sit on and just beyond the limits: 20 and 200 pass for the station time, 19 and
    // 201 do not. Movement time starts at 1, so its 0 is refused while a validation time of 0
    // passes.
    const Case cases[] = {
        {&VornCSetupFields::m_stationTime, 19, "Please enter an integer between 20 and 200."},
        {&VornCSetupFields::m_stationTime, 20, ""},
        {&VornCSetupFields::m_stationTime, 200, ""},
        {&VornCSetupFields::m_stationTime, 201, "Please enter an integer between 20 and 200."},
        {&VornCSetupFields::m_timeBetweenStations, -1, "Please enter an integer between 0 and 1000."},
        {&VornCSetupFields::m_timeBetweenStations, 1000, ""},
        {&VornCSetupFields::m_timeBetweenStations, 1002, "Please enter an integer between 0 and 1000."},
        {&VornCSetupFields::m_validationTime, 0, ""},
        {&VornCSetupFields::m_validationTime, 251, "Please enter an integer between 0 and 250."},
        {&VornCSetupFields::m_stationTotalTime, 250, ""},
        {&VornCSetupFields::m_stationTotalTime, -5, "Please enter an integer between 0 and 250."},
        {&VornCSetupFields::m_movementTime, 0, "Please enter an integer between 1 and 250."},
        {&VornCSetupFields::m_movementTime, 1, ""},
        {&VornCSetupFields::m_movementTime, 250, ""},
        {&VornCSetupFields::m_movementTime, 251, "Please enter an integer between 1 and 250."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CVornCInitSetup dialog(m_sink);
        // Only the fields part of the dialog is assigned. Starting from the default configuration
        // keeps the other numbers in range, so a message can come only from the field changed
        // next.
        static_cast<VornCSetupFields&>(dialog) = VornCFieldsFromConfig(VornCStationConfig{});
        dialog.*c.field = c.value;
        m_sink.entries.clear();
        const bool accepted = *c.message == '\0';
        EXPECT_EQ(dialog.ValidateFields(), accepted);
        if (accepted) {
            EXPECT_TRUE(m_sink.entries.empty());
            continue;
        }
        // Asserted rather than expected, because the next lines index the first entry.
        ASSERT_EQ(m_sink.entries.size(), 1u);
        EXPECT_EQ(m_sink.entries[0].text, c.message);
        EXPECT_TRUE(m_sink.entries[0].showBox);
    }
    // Only the first field out of range is reported.
    CVornCInitSetup dialog(m_sink);
    m_sink.entries.clear();
    EXPECT_FALSE(dialog.ValidateFields()); // all zero: station time and movement time
    // Movement time is out of range as well, yet the list holds one message: the check stops at
    // the station time.
    EXPECT_EQ(m_sink.Texts(), std::vector<std::string>{"Please enter an integer between 20 and 200."});
}

// The edit keeps 15 to 255, a wider range than the 20 to 200 that OK accepts. The total is twice
// the kept time plus 10, so 60 gives 130 and a typed 300 becomes 255 and gives 520.
TEST_F(VornCInitSetupTest, LeavingTheStationTimeClampsItAndSetsTheTotal) {
    struct Case {
        int typed;
        int kept;
        int total;
        bool reported;
    };
    // A typed 15 stays 15 but is still reported, so the message does not depend on the value
    // having changed.
    const Case cases[] = {
        {10, 15, 40, true},
        {15, 15, 40, true},
        {60, 60, 130, false},
        {300, 255, 520, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CVornCInitSetup dialog(m_sink);
        static_cast<VornCSetupFields&>(dialog) = VornCFieldsFromConfig(VornCStationConfig{});
        dialog.m_stationTime = c.typed;
        m_sink.entries.clear();
        dialog.OnKillFocusStationTime();
        EXPECT_EQ(dialog.m_stationTime, c.kept);
        EXPECT_EQ(dialog.m_totalStationTime, c.total);
        // Counted before ValidateFields runs, since a refusal there adds an entry of its own.
        EXPECT_EQ(m_sink.entries.size(), c.reported ? 1u : 0u);
        // A clamped value below 20 is still refused on OK.
        EXPECT_EQ(dialog.ValidateFields(), c.kept >= 20 && c.kept <= 200);
    }
}

TEST_F(VornCInitSetupTest, ModeBoxesSwitchTheFieldsInUse) {
    VornCStationConfig config;
    // Drop Mode bytes: validation time 20, half the station total 20 + 25 = 45, movement time 15
    // and its double 30.
    config.params = {20, 0, 25, 45, 0, 15, 30};
    VornCSetupDialogRunner runner(m_sink);
    WhenOpen([](QDialog* window) {
        EXPECT_EQ(window->windowTitle(), "VORN-C Setup");
        // Opened in Drop Mode: its three times are the fields in use.
        EXPECT_FALSE(Edit(window, "stationTime")->isEnabled());
        EXPECT_FALSE(Edit(window, "timeBetweenStations")->isEnabled());
        EXPECT_TRUE(Edit(window, "validationTime")->isEnabled());
        EXPECT_EQ(Edit(window, "stationTotalTime")->text(), "90");
        // The drop bytes hold no station time, so the field has its default 30 and the total is 2
        // * 30 + 10 = 70.
        EXPECT_EQ(Edit(window, "totalStationTime")->text(), "70");
        EXPECT_TRUE(Box(window, "dropMode")->isChecked());

        // click() goes through the box's own signals, as a mouse click would, so the handlers that
        // untick the other box and enable the edits run.
        Box(window, "normalMode")->click();
        EXPECT_FALSE(Box(window, "dropMode")->isChecked());
        EXPECT_TRUE(Edit(window, "stationTime")->isEnabled());
        EXPECT_TRUE(Edit(window, "timeBetweenStations")->isEnabled());
        EXPECT_FALSE(Edit(window, "validationTime")->isEnabled());
        EXPECT_FALSE(Edit(window, "stationTotalTime")->isEnabled());
        EXPECT_FALSE(Edit(window, "movementTime")->isEnabled());

        // Unticking Drop Mode goes back to Normal Mode and the other way round.
        Box(window, "dropMode")->click();
        EXPECT_FALSE(Box(window, "normalMode")->isChecked());
        EXPECT_TRUE(Edit(window, "movementTime")->isEnabled());
        Box(window, "dropMode")->click();
        EXPECT_TRUE(Box(window, "normalMode")->isChecked());
        Box(window, "normalMode")->click();
        EXPECT_TRUE(Box(window, "dropMode")->isChecked());
        // The unticking above ended in Drop Mode. This returns to Normal Mode so that the two
        // edits filled next are the ones in use.
        Box(window, "normalMode")->click();

        // A typed value survives the switch.
        Edit(window, "timeBetweenStations")->setText("900");
        Edit(window, "stationTime")->setText("60");
        Box(window, "dropMode")->click();
        Box(window, "normalMode")->click();
        EXPECT_EQ(Edit(window, "timeBetweenStations")->text(), "900");
        Box(window, "ignoreGyroError")->click();
        Button(window, "Aceptar")->click();
    });
    ASSERT_TRUE(runner.RunVornCSetup(config));
    // The station time 60 fills the first two bytes and the spacing is stored in units of 4 s: 900
    // / 4 = 225. The drop bytes are zero although the dialog was opened with drop values.
    EXPECT_EQ(config.params, (Params{60, 60, 0, 0, 225, 0, 0}));
    // The gyro box sets both bits of its two-bit error, 0x30.
    EXPECT_EQ(config.errorFlags, 0x30);
    EXPECT_TRUE(m_sink.entries.empty());
}

TEST_F(VornCInitSetupTest, OutOfRangeKeepsTheDialogOpenAndCancelChangesNothing) {
    VornCStationConfig config;
    // Bit 0x04 is the turn device error, which the window has to show as a ticked box.
    config.errorFlags = 0x04;
    const VornCStationConfig before = config;
    VornCSetupDialogRunner runner(m_sink);
    WhenOpen([this](QDialog* window) {
        EXPECT_EQ(Edit(window, "stationTime")->text(), "20");
        EXPECT_TRUE(Box(window, "ignoreTurnDeviceError")->isChecked());
        QLineEdit* stationTime = Edit(window, "stationTime");
        stationTime->setText("10");
        Edit(window, "timeBetweenStations")->setText("1000");
        // Leaving with 10 reports the first of the three messages and clamps the edit to 15.
        Leave(stationTime);
        EXPECT_EQ(stationTime->text(), "15");
        EXPECT_EQ(Edit(window, "totalStationTime")->text(), "40");
        // The other typed value is kept.
        EXPECT_EQ(Edit(window, "timeBetweenStations")->text(), "1000");

        // 15 passes the clamp but not the range of 20 to 200, so OK reports the same text a second
        // time and the window stays.
        Button(window, "Aceptar")->click();
        EXPECT_TRUE(window->isVisible());
        Edit(window, "timeBetweenStations")->setText("12x");
        // The station time is now valid, which leaves the text 12x as the reason for the third
        // message.
        stationTime->setText("100");
        Button(window, "Aceptar")->click();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(m_sink.Texts(), (std::vector<std::string>{"Please enter an integer between 20 and 200.",
                                                            "Please enter an integer between 20 and 200.",
                                                            "Please enter an integer."}));
        // The window has to be closed here, or RunVornCSetup would not return.
        Button(window, "Cancelar")->click();
    });
    EXPECT_FALSE(runner.RunVornCSetup(config));
    EXPECT_EQ(config, before);
    // Still the three from above: Cancel does not check the fields, although 12x is still in the
    // edit.
    EXPECT_EQ(m_sink.entries.size(), 3u);
}

TEST_F(VornCInitSetupTest, OkStoresDropModeFromTheWindow) {
    VornCStationConfig config; // Normal Mode defaults
    VornCSetupDialogRunner runner(m_sink);
    WhenOpen([](QDialog* window) {
        EXPECT_EQ(Edit(window, "validationTime")->text(), "10");
        // Twice the default station time of 20 plus 10.
        EXPECT_EQ(Edit(window, "totalStationTime")->text(), "50");
        Box(window, "dropMode")->click();
        Edit(window, "validationTime")->setText("20");
        // Blanks around the number are accepted; the value is stored as 90.
        Edit(window, "stationTotalTime")->setText(" 90 ");
        Edit(window, "movementTime")->setText("130");
        Box(window, "ignoreAccelError")->click();
        window->accept(); // Enter
    });
    ASSERT_TRUE(runner.RunVornCSetup(config));
    // Half of 90 is 45, less the validation time 20 leaves 25. Twice the movement time would be
    // 260, which is held at 250.
    EXPECT_EQ(config.params, (Params{20, 0, 25, 45, 0, 130, 250}));
    EXPECT_EQ(config.errorFlags, 0x03);
    EXPECT_TRUE(m_sink.entries.empty());
}

} // namespace
