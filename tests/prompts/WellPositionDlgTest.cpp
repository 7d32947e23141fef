/*
 * Tests the latitude and longitude prompts, which share WellPositionDlg, and the prompt for two
 * rotor references. A position is held both as degrees, minutes and seconds with a sign flag and
 * as one decimal value; a change to either form rewrites the other. Input passes a range check
 * before anything is stored, and a refusal names the control and sends a message to the
 * RecordingSink. The last tests repeat typing, OK and Cancel through real windows.
 */
#include "prompts/RotorPosAB.h"
#include "prompts/SetLatitude.h"
#include "prompts/SetLongitude.h"

#include "tests/link/RecordingSink.h"
#include "tests/support/DialogTestSupport.h"

#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using Fields = WellPositionDlg::Fields;
using transfertest::Click;
using transfertest::Text;
using transfertest::Type;
using transfertest::WhenShown;

TEST(WellPosition, OpeningSplitsTheResult) {
    struct Case {
        float latitude;
        const char *degrees, *minutes, *seconds, *decimal;
        bool south;
    };
    // The fraction is split by sixties: 45.2625 leaves 0.2625 * 60 = 15.75 minutes, and 0.75 * 60
    // = 45 seconds. The three fields carry no sign; south is told by the flag alone, which is why
    // -0.0002 can show zero degrees and still be negative.
    const Case cases[] = {
        {-33.5f, "33", "30", "0", "-33.5", true},
        {10.999999f, "11", "0", "0", "11", false}, // the seconds round to 60 and carry twice
        {45.2625f, "45", "15", "45", "45.2625", false},
        {0.0f, "0", "0", "0", "0", false},
        {-0.0002f, "0", "0", "1", "-0.0002", true}, // 0.72'' rounds up
        {90.0f, "90", "0", "0", "90", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latitude);
        RecordingSink sink;
        CSetLatitude dialog(sink);
        dialog.m_fLatitude = c.latitude;
        dialog.Open();
        const Fields shown = dialog.Shown();
        EXPECT_EQ(shown.degrees, c.degrees);
        EXPECT_EQ(shown.minutes, c.minutes);
        EXPECT_EQ(shown.seconds, c.seconds);
        EXPECT_EQ(shown.decimal, c.decimal);
        EXPECT_EQ(shown.negative, c.south);
    }
}

TEST(WellPosition, FieldsAndDecimalFollowEachOther) {
    RecordingSink sink;
    CSetLatitude dialog(sink);
    dialog.m_fLatitude = 12.0f;
    dialog.Open();

    // Typing the decimal value splits it.
    Fields typed = dialog.Shown();
    // The other fields still hold the 12 degrees from Open, so the result shows that a decimal
    // edit overrides them.
    typed.decimal = "-45.25";
    ASSERT_TRUE(dialog.OnDecimalChanged(typed));
    // The value changes while typing, before any confirmation.
    EXPECT_EQ(dialog.m_fLatitude, -45.25f);
    Fields shown = dialog.Shown();
    EXPECT_EQ(shown.degrees, "45");
    EXPECT_EQ(shown.minutes, "15");
    EXPECT_EQ(shown.seconds, "0");
    EXPECT_TRUE(shown.negative);

    // Switching the hemisphere turns the sign at once.
    typed = shown;
    // The decimal text still reads -45.25 here. OnFieldsChanged must go by the fields and the flag
    // and then rewrite that text.
    typed.negative = false;
    ASSERT_TRUE(dialog.OnFieldsChanged(typed));
    EXPECT_EQ(dialog.m_fLatitude, 45.25f);
    EXPECT_EQ(dialog.Shown().decimal, "45.25");

    // Degrees, minutes and seconds make the decimal value.
    typed = dialog.Shown();
    typed.minutes = "30";
    typed.seconds = "36";
    ASSERT_TRUE(dialog.OnFieldsChanged(typed));
    // 45 + 30/60 + 36/3600 = 45 + 0.5 + 0.01 = 45.51.
    EXPECT_FLOAT_EQ(dialog.m_fLatitude, 45.51f);
    EXPECT_EQ(dialog.Shown().decimal, "45.51");
    EXPECT_TRUE(sink.entries.empty());
}

TEST(WellPosition, RangesOfTheFields) {
    struct Case {
        bool longitude;
        const char *degrees, *minutes, *seconds, *decimal;
        // Identifier of the control that is refused, or 0 when the input is taken.
        int refused;
        const char* prompt;
    };
    // The limits are inclusive, and minutes and seconds may be exactly 60. Latitude degrees run
    // from 0 to 90 because the sign has its own flag, while longitude degrees accept -180 to 180.
    // 1e39 is above the largest float, about 3.4e38, so it gets the message for a non-number
    // rather than the one for a range.
    const Case cases[] = {
        {false, "90", "60", "60", "-90", 0, ""},
        {false, "91", "0", "0", "0", WellPositionDlg::kDegreesEdit,
         "Please enter a number between 0 and 90."},
        {false, "-1", "0", "0", "0", WellPositionDlg::kDegreesEdit,
         "Please enter a number between 0 and 90."},
        {false, "1", "60.5", "0", "0", WellPositionDlg::kMinutesEdit,
         "Please enter a number between 0 and 60."},
        {false, "1", "0", "-1", "0", WellPositionDlg::kSecondsEdit,
         "Please enter a number between 0 and 60."},
        {false, "1", "0", "0", "90.01", WellPositionDlg::kDecimalEdit,
         "Please enter a number between -90 and 90."},
        {false, "N", "0", "0", "0", WellPositionDlg::kDegreesEdit, "Please enter a number."},
        {false, "1e39", "0", "0", "0", WellPositionDlg::kDegreesEdit, "Please enter a number."},
        {true, "-180", "0", "0", "180", 0, ""},
        {true, "181", "0", "0", "0", WellPositionDlg::kDegreesEdit,
         "Please enter a number between -180 and 180."},
        {true, "1", "0", "0", "-180.5", WellPositionDlg::kDecimalEdit,
         "Please enter a number between -180 and 180."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.degrees) + " " + c.minutes + " " + c.seconds + " " + c.decimal);
        RecordingSink sink;
        CSetLatitude latitude(sink);
        SetLongitude longitude(sink);
        // The cast gives both branches of the conditional the same base type, so one reference can
        // stand for either dialog.
        WellPositionDlg& dialog = c.longitude ? static_cast<WellPositionDlg&>(longitude) : latitude;
        // A value that no case enters, so a refused read that still stored its degrees would be
        // noticed.
        dialog.m_fDegrees = 5.0f;
        const bool taken = dialog.ReadFields({c.degrees, c.minutes, c.seconds, c.decimal, false});
        EXPECT_EQ(taken, c.refused == 0);
        EXPECT_EQ(dialog.m_refusedControl, c.refused);
        if (!taken) {
            ASSERT_EQ(sink.entries.size(), 1u);
            EXPECT_EQ(sink.entries[0].extraText, c.prompt);
            EXPECT_EQ(dialog.m_fDegrees, 5.0f); // nothing taken
        }
    }
}

TEST(WellPosition, ZeroCannotBeConfirmed) {
    RecordingSink sink;
    SetLongitude longitude(sink);
    longitude.m_fLongitude = 3.0f;
    // The decimal text says 3, yet the zero fields decide, so the confirmation is refused and the
    // old longitude stays.
    EXPECT_FALSE(longitude.Confirm({"0", "0", "0", "3", true}));
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].extraText, "Longitude can\u00b4t be zero");
    EXPECT_EQ(sink.entries[0].caption, "Error");
    EXPECT_EQ(longitude.m_fLongitude, 3.0f);

    // OK takes the fields, not the decimal value.
    ASSERT_TRUE(longitude.Confirm({"58", "22", "30", "3", true}));
    // 58 + 22/60 + 30/3600 = 58.375, made negative by the flag.
    EXPECT_FLOAT_EQ(longitude.m_fLongitude, -58.375f);

    CSetLatitude latitude(sink);
    EXPECT_FALSE(latitude.Confirm({"0", "0", "0", "0", false}));
    // The sink already holds the longitude message, so the newest entry is the one to look at.
    EXPECT_EQ(sink.entries.back().extraText, "Latitude can\u00b4t be zero");
}

TEST(RotorPosAB, ReferencesFrom1To4095) {
    struct Case {
        const char *posA, *posB;
        int refused;
    };
    // Both ends of the range are accepted, and the neighbours 0 and 4096 are refused.
    const Case cases[] = {{"1", "4095", 0},
                          {"0", "5", CRotorPosAB::kPosAEdit},
                          {"5", "4096", CRotorPosAB::kPosBEdit},
                          {"x", "5", CRotorPosAB::kPosAEdit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.posA) + " " + c.posB);
        RecordingSink sink;
        CRotorPosAB dialog(sink);
        EXPECT_EQ(dialog.m_nPosA, 0);
        EXPECT_EQ(dialog.Accept(c.posA, c.posB), c.refused == 0);
        EXPECT_EQ(dialog.m_refusedControl, c.refused);
        // The two positions are taken together or not at all: with 5 and 4096 the valid first one
        // is not stored either.
        EXPECT_EQ(dialog.m_nPosA, c.refused ? 0 : 1);
        EXPECT_EQ(dialog.m_nPosB, c.refused ? 0 : 4095);
        if (c.refused) {
            // Text that is no integer gets a different message from an integer out of range; x is
            // the only such input in the table.
            EXPECT_EQ(sink.entries.at(0).extraText, c.posA[0] == 'x'
                                                        ? "Please enter an integer."
                                                        : "Please enter an integer between 1 and 4095.");
        }
    }
}

TEST(WellPositionWindows, OperatorTypesTheLatitude) {
    transfertest::EnsureQtApplication();
    RecordingSink sink;
    CSetLatitude dialog(sink);
    dialog.m_fLatitude = -33.5f;
    WhenShown([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "Well Latitude");
        EXPECT_EQ(Text(window, "degrees"), "33");
        EXPECT_EQ(Text(window, "minutes"), "30");
        EXPECT_TRUE(window.findChild<QRadioButton*>("negative")->isChecked());
        // Typing in the window must refresh the other fields at once, without leaving the edit
        // box.
        Type(window, "decimal", "-45.25");
        EXPECT_EQ(Text(window, "degrees"), "45");
        EXPECT_EQ(Text(window, "minutes"), "15");
        window.findChild<QRadioButton*>("positive")->click();
        EXPECT_EQ(Text(window, "decimal"), "45.25");
        // Seconds are already 0 from -45.25, so clearing degrees and minutes makes the whole
        // position zero.
        Type(window, "degrees", "0");
        Type(window, "minutes", "0");
        Click(window, QDialogButtonBox::AcceptRole); // zero: stays open
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(sink.entries.back().extraText, "Latitude can\u00b4t be zero");
        // Minutes and seconds stay zero after the refusal, so the accepted latitude is exactly 22.
        Type(window, "degrees", "22");
        Click(window, QDialogButtonBox::AcceptRole);
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(dialog.m_fLatitude, 22.0f);

    // Closing the window keeps the caller's value, whatever was typed.
    WhenShown([&](QDialog& window) {
        // This edit goes through the same live update as before, so reject has to bring back the
        // 22 from before the window opened.
        Type(window, "decimal", "-10");
        window.reject();
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(dialog.m_fLatitude, 22.0f);
}

TEST(WellPositionWindows, RotorReferencesOkAndCancelar) {
    transfertest::EnsureQtApplication();
    RecordingSink sink;
    CRotorPosAB dialog(sink);
    WhenShown([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "Rotor Position References");
        Type(window, "posA", "12");
        Type(window, "posB", "4095");
        Click(window, QDialogButtonBox::AcceptRole);
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(dialog.m_nPosA, 12);
    EXPECT_EQ(dialog.m_nPosB, 4095);
    WhenShown([&](QDialog& window) {
        // The first reference is changed and then cancelled, so the 12 accepted earlier must
        // remain.
        Type(window, "posA", "13");
        Click(window, QDialogButtonBox::RejectRole);
    });
    EXPECT_EQ(dialog.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(dialog.m_nPosA, 12);
}

} // namespace
