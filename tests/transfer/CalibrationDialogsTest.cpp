/*
 * The tests check two calibration dialogs in two ways. The first group passes typed text straight
 * to Accept and then looks at the members, the refused control and the messages caught by a
 * RecordingSink. The window tests run the same Accept rules through real Qt windows: a callback is
 * registered with WhenShown, then DoModal shows the window and the callback types and clicks in
 * it. A refusal must leave the members as they were, and only an accepted entry may change them.
 */
#include "transfer/FENQCalDialog.h"
#include "transfer/NIBRRefCalDialog.h"

#include "tests/link/RecordingSink.h"
#include "tests/support/DialogTestSupport.h"

#include <gtest/gtest.h>

namespace {

using transfertest::Click;
using transfertest::Text;
using transfertest::WhenShown;

TEST(FENQCalDialog, RangesAndTypedValues) {
    struct Case {
        const char* gain;
        const char* offset;
        int refused; // control id, 0 taken
        const char* prompt;
    };
    // The limits are inclusive: 32 and -32000 are taken, while 32.5 and -32001 are refused. Blanks
    // around a number, an exponent and a leading plus are allowed. Text that is no number gets a
    // different prompt from a number out of range, and an integer too long to hold counts as no
    // integer.
    const Case cases[] = {
        {"32", "-32000", 0, ""},
        {" -32.0 ", "32000", 0, ""},
        {"1.0E-3", "+12", 0, ""},
        {"32.5", "0", CFENQCalDialog::kGainEdit, "Please enter a number between -32 and 32."},
        {"-32.001", "0", CFENQCalDialog::kGainEdit, "Please enter a number between -32 and 32."},
        {"1", "32001", CFENQCalDialog::kOffsetEdit, "Please enter an integer between -32000 and 32000."},
        {"1", "-32001", CFENQCalDialog::kOffsetEdit, "Please enter an integer between -32000 and 32000."},
        {"abc", "0", CFENQCalDialog::kGainEdit, "Please enter a number."},
        {"nan", "0", CFENQCalDialog::kGainEdit, "Please enter a number."},
        {"", "0", CFENQCalDialog::kGainEdit, "Please enter a number."},
        {"1", "1.5", CFENQCalDialog::kOffsetEdit, "Please enter an integer."},
        {"1", "99999999999999999999", CFENQCalDialog::kOffsetEdit, "Please enter an integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gain) + " / " + c.offset);
        RecordingSink sink;
        CFENQCalDialog dialog(sink);
        // No row types 7 for either field, so a 7 found afterwards means that the member was not
        // written.
        dialog.m_gain = 7.0;
        dialog.m_offset = 7;
        const bool taken = dialog.Accept(c.gain, c.offset);
        EXPECT_EQ(taken, c.refused == 0);
        EXPECT_EQ(dialog.m_refusedControl, c.refused);
        if (taken) {
            EXPECT_TRUE(sink.entries.empty());
            EXPECT_NE(dialog.m_gain, 7.0);
        } else {
            // The assertion must stop the test here, because the next lines read entries[0].
            ASSERT_EQ(sink.entries.size(), 1u);
            EXPECT_EQ(sink.entries[0].extraText, c.prompt);
            EXPECT_TRUE(sink.entries[0].showBox);
            EXPECT_EQ(dialog.m_gain, 7.0); // neither member moves
            EXPECT_EQ(dialog.m_offset, 7);
        }
    }
}

TEST(FENQCalDialog, FieldsShowTheMembers) {
    RecordingSink sink;
    CFENQCalDialog dialog(sink);
    EXPECT_EQ(dialog.m_gain, 0.0);
    EXPECT_EQ(dialog.m_offset, 0);
    dialog.m_gain = 1.0 / 3.0;
    dialog.m_offset = -120;
    // Fifteen significant digits are shown. Reading them back loses about 3.3e-16 of 1/3, which
    // the tolerance of 1e-15 below allows.
    EXPECT_EQ(dialog.GainText(), "0.333333333333333");
    EXPECT_EQ(dialog.OffsetText(), "-120");
    ASSERT_TRUE(dialog.Accept(dialog.GainText(), dialog.OffsetText()));
    EXPECT_NEAR(dialog.m_gain, 1.0 / 3.0, 1e-15);
}

TEST(NIBRRefCalDialog, ReferenceIsAByte) {
    struct Case {
        const char* typed;
        bool taken;
        int value;
    };
    // Only plain decimal digits from 0 to 255 pass, so "0x10" is refused although it would be 16
    // in hexadecimal. The value of a refused row is not used, since the check then expects the old
    // 9.
    const Case cases[] = {{"0", true, 0},   {"161", true, 161}, {"255", true, 255}, {"256", false, 0},
                          {"-1", false, 0}, {"1.5", false, 0},  {"", false, 0},     {"0x10", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RecordingSink sink;
        NIBRRefCalDialog dialog(sink);
        dialog.m_reference = 9;
        EXPECT_EQ(dialog.Accept(c.typed), c.taken);
        EXPECT_EQ(dialog.m_reference, c.taken ? c.value : 9);
        ASSERT_EQ(sink.entries.size(), c.taken ? 0u : 1u);
        // Text that cannot be read and numbers out of range share one prompt here, unlike in the
        // FENQ dialog.
        if (!c.taken) {
            EXPECT_EQ(sink.entries[0].extraText, "Please enter an integer between 0 and 255.");
        }
    }
}

TEST(CalibrationDialogWindows, OperatorEntersGainAndOffset) {
    // Qt needs an application object before any widget is created.
    transfertest::EnsureQtApplication();
    RecordingSink sink;
    CFENQCalDialog dialog(sink);
    dialog.m_gain = 1.0;
    // The callback has to be set before DoModal, which does not return until the window has
    // closed.
    WhenShown([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "FENQ Calibration");
        EXPECT_EQ(Text(window, "gain"), "1");
        EXPECT_EQ(Text(window, "offset"), "0");
        transfertest::Type(window, "gain", "40");
        // 40 lies above the limit of 32, so one message is recorded and the same callback can go
        // on to type a valid gain.
        Click(window, QDialogButtonBox::AcceptRole); // refused: the window stays
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(sink.entries.size(), 1u);
        transfertest::Type(window, "gain", "1.25");
        transfertest::Type(window, "offset", "-15");
        Click(window, QDialogButtonBox::AcceptRole);
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(dialog.m_gain, 1.25);
    EXPECT_EQ(dialog.m_offset, -15);

    // The same dialog object is shown again, so its field starts from the 1.25 accepted before.
    // The typed 2 is dropped with the Cancel.
    WhenShown([&](QDialog& window) {
        EXPECT_EQ(Text(window, "gain"), "1.25");
        transfertest::Type(window, "gain", "2");
        Click(window, QDialogButtonBox::RejectRole);
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(dialog.m_gain, 1.25);
}

TEST(CalibrationDialogWindows, OperatorEntersTheNibrReferenceOrEscapes) {
    transfertest::EnsureQtApplication();
    RecordingSink sink;
    NIBRRefCalDialog dialog(sink);
    WhenShown([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "NIBR Calibration");
        EXPECT_EQ(Text(window, "reference"), "0");
        transfertest::Type(window, "reference", "161");
        Click(window, QDialogButtonBox::AcceptRole);
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(dialog.m_reference, 161);

    WhenShown([&](QDialog& window) {
        transfertest::Type(window, "reference", "7");
        // This closes the window without the button box, and has to discard the typed 7 just as
        // the Cancel button would.
        window.reject(); // Escape
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(dialog.m_reference, 161);
}

} // namespace
