/*
 * Checks the program options at two levels: most tests fill a COptionsDlg from the application,
 * change its fields and apply them without a window, while the last drives the real Qt dialog
 * through RunOptionsDialog. The path under test runs from the stored units mask to the unit names
 * shown, and back to a mask that reaches the live units and the saved parameters. A second
 * application started from the same storage shows what was kept. Messages and opened files are
 * read back from the records of the scripted UI services, which add up over a test.
 */
#include "AppTestSupport.h"

#include "app/OptionsDlg.h"
#include "app/VardexApp.h"
#include "platform/ScriptedUiServices.h"
#include "toolmodel/UnitTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Kind = ScriptedUiServices::Kind;

class OptionsDlgTest : public apptest::LoadedAppTest {
protected:
    // Changes the parameter and saves it but does not assign m_app->units.mask, so a dialog loaded
    // afterwards has to take its choices from the parameter.
    void StoreMask(int32_t mask) {
        m_app->context.m_parameters[PARAM_UNITS].m_intValue = mask;
        m_app->context.SaveParameter(PARAM_UNITS);
    }
};

// Loads and rebuilds with no edit in between, so any difference between stored and rebuilt comes
// from the dialog's own reading of the mask.
TEST_F(OptionsDlgTest, StoredMaskShowsItsUnitsAndOkRebuildsTheMask) {
    struct Case {
        int32_t stored;
        const char *pressure, *temperature, *time, *depth, *density;
        // Given mostly as hex literals while the input uses the UNITS_ names, which pins the
        // numeric bits that saved masks depend on.
        int32_t rebuilt;
    };
    // For example, 66642 is 0x10000 + 0x400 + 0x40 + 0x10 + 0x2, one bit for each of the five
    // groups, so it comes back unchanged.
    const Case cases[] = {
        // The default: psia, Celsius, seconds, metres, g/cc.
        {66642, "PSIA", "Celsius", "Seconds", "Meters", "G/CC", 66642},
        // Two time bits show the first; OK keeps that one only. A group with
        // no bit (density here) shows the default's unit.
        {UNITS_BAR | UNITS_CELSIUS | UNITS_SECONDS | UNITS_MINUTES | UNITS_METERS, "BAR", "Celsius",
         "Seconds", "Meters", "G/CC", 0x1 | 0x10 | 0x40 | 0x400 | 0x10000},
        // Bits the dialog does not show are dropped.
        {0x100 | UNITS_KG_CM2 | UNITS_FAHRENHEIT | UNITS_HOURS | UNITS_FEET | 0x1000000, "Kg/cm2",
         "Fahrenheit", "Hours", "Feet", "G/CC", 0x4 | 0x20 | 0x200 | 0x800 | 0x10000},
        {UNITS_KPA | UNITS_KELVIN | UNITS_MINUTES | UNITS_DENSITY_PPG, "Kpa", "Kelvin", "Minutes", "Meters",
         "PPG", 0x1000 | 0x2000 | 0x80 | 0x400 | 0x20000},
        // Nothing but the absolute-time bit: every group shows the default's unit.
        {UNITS_ABSOLUTE_TIME, "PSIA", "Celsius", "Seconds", "Meters", "G/CC", 66642 | UNITS_ABSOLUTE_TIME},
        {UNITS_PSIG | UNITS_RANKINE | UNITS_SECONDS | UNITS_METERS | UNITS_DENSITY_KGM3, "PSIG", "Rankine",
         "Seconds", "Meters", "KG/M3", 0x8000 | 0x4000 | 0x40 | 0x400 | 0x40000},
    };
    for (const Case& c : cases) {
        // Names the stored mask in a failure message, since the checks below are the same lines
        // for every case.
        SCOPED_TRACE(c.stored);
        StoreMask(c.stored);
        COptionsDlg dialog(*m_app);
        dialog.LoadFromApplication();
        EXPECT_EQ(dialog.m_pressure, c.pressure);
        EXPECT_EQ(dialog.m_temperature, c.temperature);
        EXPECT_EQ(dialog.m_time, c.time);
        EXPECT_EQ(dialog.m_depth, c.depth);
        EXPECT_EQ(dialog.m_density, c.density);
        EXPECT_EQ(dialog.m_absoluteTime, (c.stored & UNITS_ABSOLUTE_TIME) ? 1 : 0);
        EXPECT_EQ(dialog.BuildUnitsMask(), c.rebuilt);
    }
}

TEST_F(OptionsDlgTest, OkSavesUnitsUserModeAndInclination) {
    COptionsDlg dialog(*m_app);
    dialog.LoadFromApplication();
    EXPECT_EQ(dialog.m_inclination, 0); // "Vorn Configuration" 270: bit 0 clear
    EXPECT_EQ(dialog.m_userModeItem, 0);

    dialog.m_pressure = "BAR";
    dialog.m_time = "Hours";
    dialog.m_absoluteTime = 1;
    // Called by hand because no window is there to do it; it replaces the "Hours" set above.
    dialog.OnAbsoluteTime(); // ticking the box forces seconds
    EXPECT_EQ(dialog.m_time, "Seconds");
    dialog.m_inclination = 1;
    dialog.m_userModeItem = 1;
    // A value that does not fit seconds, so the 1.0 expected below shows that ApplyChoices sets
    // the factor anew.
    m_app->units.timeFactor = 60.0f;
    dialog.ApplyChoices();

    const int32_t mask =
        UNITS_ABSOLUTE_TIME | UNITS_BAR | UNITS_CELSIUS | UNITS_SECONDS | UNITS_METERS | UNITS_DENSITY_GCC;
    EXPECT_EQ(m_app->units.mask, mask);
    EXPECT_EQ(m_app->units.pressureLabel, "bar");
    EXPECT_EQ(m_app->units.timeFactor, 1.0f);
    EXPECT_EQ(m_app->context.m_userMode, USER_NORMAL);
    // Normal users lose the script runner and the reference stations at once.
    EXPECT_EQ(m_app->context.m_commandLock.count, 2);

    // What was saved is what the next start of the program finds.
    auto next = NewApp();
    EXPECT_EQ(next->context.m_parameters[PARAM_UNITS].m_intValue, mask);
    EXPECT_EQ(next->context.m_parameters[PARAM_USER_MODE].m_intValue, USER_NORMAL);
    // 270 with bit 0 set is 271; the other bits of the parameter stay as they were.
    EXPECT_EQ(next->context.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue, 271);

    // DEVI clears the bit again and leaves the others of the parameter.
    COptionsDlg again(*next);
    // This dialog works on the second application, so the choices it shows have come through the
    // saved parameters and not from the first one's memory.
    again.LoadFromApplication();
    EXPECT_EQ(again.m_inclination, 1);
    EXPECT_EQ(again.m_userModeItem, 1);
    EXPECT_EQ(again.m_absoluteTime, 1);
    again.m_inclination = 0;
    again.m_userModeItem = 2;
    again.ApplyChoices();
    EXPECT_EQ(next->context.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue, 270);
    EXPECT_EQ(next->context.m_userMode, USER_ADVANCED);
    // Going from normal to advanced lifts both locks counted above.
    EXPECT_EQ(next->context.m_commandLock.count, 0);
}

TEST_F(OptionsDlgTest, FilterFileIsWrittenWhenMissingAndThenShown) {
    const std::string path = m_app->context.m_mainProgramFolder + "/ChannelFilters.txt";
    // The result is ignored on purpose: a file that is already absent suits the test just as well.
    std::remove(path.c_str());
    COptionsDlg dialog(*m_app);
    dialog.OnFilterDefinitionFile();
    ASSERT_EQ(m_app->m_messages.m_types.size(), 1u);
    EXPECT_EQ(m_app->m_messages.m_types[0], "WARNING613");
    EXPECT_EQ(m_app->m_messages.m_texts[0],
              "Filter Definition File not found, generating one with default values");
    std::string expected;
    // The text in the program has bare line feeds while the file has CR LF, so the expected bytes
    // are built by widening each line feed.
    for (char c : CVardexApp::ChannelFiltersText())
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The 22 characters of the title plus CR LF make 24 bytes.
    EXPECT_EQ(apptest::ReadBytes(path).substr(0, 24), "Filter Definition File\r\n");
    EXPECT_EQ(apptest::ReadBytes(path), expected);
    auto opened = m_ui.RecordsOf(Kind::OpenForUser);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path, path);

    // Present: shown as it is, nothing said, nothing rewritten.
    apptest::WriteBytes(path, "edited by the operator\r\n");
    dialog.OnFilterDefinitionFile();
    // Still the one warning from the first call, whereas the count of opened files below has grown
    // to two.
    EXPECT_EQ(m_app->m_messages.m_types.size(), 1u);
    EXPECT_EQ(apptest::ReadBytes(path), "edited by the operator\r\n");
    EXPECT_EQ(m_ui.RecordsOf(Kind::OpenForUser).size(), 2u);
}

TEST_F(OptionsDlgTest, RefusedWhileAnotherWindowOwnsThePlots) {
    const int32_t before = m_app->units.mask;
    // The first flag set is enough to refuse, even with the second one true; the next call is
    // refused by the second flag being false. Both return 0, which the window test below tells
    // apart from IdOk and IdCancel.
    EXPECT_EQ(RunOptionsDialog(*m_app, true, true), 0);
    EXPECT_EQ(RunOptionsDialog(*m_app, false, false), 0);
    const auto shown = m_ui.RecordsOf(Kind::Message);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Close de Data 'Points Collection' window");
    EXPECT_EQ(shown[1].text,
              "Close the 'Vorn Interval Selection' window to be able to change Program Options");
    EXPECT_EQ(shown[1].caption, "Message");
    EXPECT_EQ(m_app->units.mask, before);
}

TEST_F(OptionsDlgTest, OperatorChoosesUnitsInTheWindow) {
    QDialog* window = nullptr;
    // Looks the box up by its Qt object name. It reads window at the time of the call, so window
    // must be set first.
    auto combo = [&](const char* name) { return window->findChild<QComboBox*>(name); };
    // Queued before the dialog opens because RunOptionsDialog blocks; the dialog's own event loop
    // then runs this while the window is up.
    QTimer::singleShot(0, [&] {
        window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "Program Options");
        EXPECT_EQ(combo("pressure")->currentText(), "PSIA");
        EXPECT_EQ(combo("userMode")->currentText(), "Basic");
        combo("pressure")->setCurrentText("Kpa");
        // Chosen before the box is ticked, so that the change to "Seconds" can be seen.
        combo("time")->setCurrentText("Hours");
        // A click, unlike setting the state from code, also emits the clicked signal, as an
        // operator's would.
        window->findChild<QCheckBox*>("absoluteTime")->click();
        EXPECT_FALSE(combo("time")->isEnabled());
        EXPECT_EQ(combo("time")->currentText(), "Seconds");
        combo("userMode")->setCurrentText("Advanced");
        window->accept(); // OK
    });
    EXPECT_EQ(RunOptionsDialog(*m_app, false, true), DialogObject::IdOk);
    EXPECT_EQ(m_app->units.mask, UNITS_KPA | UNITS_ABSOLUTE_TIME | UNITS_CELSIUS | UNITS_SECONDS |
                                     UNITS_METERS | UNITS_DENSITY_GCC);
    EXPECT_EQ(m_app->context.m_userMode, USER_ADVANCED);

    // Cancel changes nothing.
    QTimer::singleShot(0, [&] {
        window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        combo("pressure")->setCurrentText("BAR");
        window->reject();
    });
    EXPECT_EQ(RunOptionsDialog(*m_app, false, true), DialogObject::IdCancel);
    // The "BAR" picked before the reject leaves no trace; the mask is the one the accepted run
    // left.
    EXPECT_EQ(m_app->units.mask, UNITS_KPA | UNITS_ABSOLUTE_TIME | UNITS_CELSIUS | UNITS_SECONDS |
                                     UNITS_METERS | UNITS_DENSITY_GCC);
}

} // namespace
