/*
 * Tests the survey's setting commands: mule shoe angle, latitude, rotor references, tool face and
 * calibration file. Each test puts a typed text, a prompt answer or a queued path in place, calls
 * the handler, and compares the survey's fields with what the host recorded as saves, messages and
 * prompts. An answer that is not supplied counts as a cancelled dialog, so the order of queueing
 * and calling matters. The calibration tests start from a loaded log, because an accepted file
 * makes the survey read that log again.
 */
#include <gtest/gtest.h>

#include "SurveyFixture.h"
#include "SyntheticSurvey.h"

#include "platform/ScriptedUiServices.h"
#include "platform/TextFile.h"

#include <filesystem>

namespace {

using T = VornStationTable;

// The angle is limited to 359.99 either way, and only the shown text is rounded. The nearest float
// to 12.345 lies slightly above it, so the text becomes 12.35 while the stored angle keeps its
// third decimal.
TEST(MuleShoeAngle, ClampedShownWithTwoDecimalsAndRemembered) {
    const struct {
        const char* typed;
        const char* shown;
        float value;
    } cases[] = {
        {"400", "359.99", 359.99f},
        {"-720", "-359.99", -359.99f},
        {"12.345", "12.35", 12.345f},
    };
    for (const auto& c : cases) {
        SurveyFixture f;
        f.survey->m_ids.toolSerial = 4711;
        f.survey->m_muleShoe.angleText = c.typed;
        f.survey->OnKillFocusMuleShoeAngle(CTime(2025, 3, 3, 14, 0, 0));
        EXPECT_EQ(f.survey->m_muleShoe.angleText, c.shown) << c.typed;
        EXPECT_EQ(f.survey->m_muleShoe.angle, c.value) << c.typed;
        // The stored real is the float widened to double, so it has to be compared with
        // double(c.value); the double literal 12.345 would not be equal.
        EXPECT_EQ(f.host.reals[32], double(c.value));
        EXPECT_EQ(f.host.ints[33], 4711);
        EXPECT_EQ(f.host.texts[31], "03-03-25");
        // Date, angle and serial number are saved under separate ids, so one edit costs three
        // saves.
        EXPECT_EQ(f.host.saves[31] + f.host.saves[32] + f.host.saves[33], 3);
        EXPECT_EQ(f.host.muleShoeAngle, c.value);
        EXPECT_EQ(f.host.muleShoeDate, "03-03-25");
        EXPECT_EQ(f.host.muleShoeSerial, 4711);
    }
}

// Unreadable input is not taken as 0: the old angle stays in force, the typed text is left for the
// user to correct, and neither date nor serial number is saved.
TEST(MuleShoeAngle, TextWithoutANumberChangesNothing) {
    SurveyFixture f;
    f.survey->m_muleShoe.angle = 5.0f;
    f.survey->m_muleShoe.angleText = "abc";
    f.survey->OnKillFocusMuleShoeAngle(CTime(2025, 3, 3, 14, 0, 0));
    EXPECT_EQ(f.survey->m_muleShoe.angle, 5.0f);
    EXPECT_EQ(f.survey->m_muleShoe.angleText, "abc");
    EXPECT_TRUE(f.host.saves.empty());
}

TEST(SurveySettings, ChangeLatitudeOnlyForANewValue) {
    SurveyFixture f;
    f.survey->Kestrin().SetLatitud(48.0);
    // A marker no handler would write: setting 48 again would turn it into a formatted latitude,
    // so its survival shows that the header was not rewritten.
    f.survey->m_headerTexts.latitude = "before";
    f.survey->OnChangeLatitude(); // closed
    f.host.prompts.latitudeAnswer = 48.0f;
    f.survey->OnChangeLatitude(); // the same value
    EXPECT_EQ(f.survey->m_headerTexts.latitude, "before");
    // Two entries prove that both calls really asked, so the unchanged header is not due to a
    // prompt that never opened.
    ASSERT_EQ(f.host.prompts.latitudeShown.size(), 2u);
    EXPECT_EQ(f.host.prompts.latitudeShown[0], 48.0f);

    f.host.prompts.latitudeAnswer = -33.5f;
    f.survey->OnChangeLatitude();
    EXPECT_EQ(f.survey->Kestrin().GetLatitud(), double(-33.5f));
    EXPECT_EQ(f.survey->m_headerTexts.latitude, "-33.5000 degrees");
    // The program parameter stays.
    EXPECT_TRUE(f.host.saves.empty());
}

// The references must lie at least 100 apart: 300 and 399 are refused with message 2103 and
// neither value is stored, while 300 and 400 are accepted.
TEST(SurveySettings, OverwriteRotorReferences) {
    SurveyFixture f;
    f.survey->m_cal.rotorPosA = 200;
    f.survey->m_cal.rotorPosB = 700;
    f.survey->OnOverwriteRotorPos(); // cancelled
    EXPECT_EQ(f.host.prompts.rotorAsked, 1);
    EXPECT_EQ(f.survey->m_cal.rotorPosB, 700);

    // Too close to scale the rotor by: refused.
    f.host.prompts.rotor = std::make_pair(300, 399);
    f.survey->OnOverwriteRotorPos();
    EXPECT_EQ(f.survey->m_cal.rotorPosA, 200);
    EXPECT_EQ(f.host.sink.Count(2103), 1);

    f.host.prompts.rotor = std::make_pair(300, 400);
    f.survey->OnOverwriteRotorPos();
    EXPECT_EQ(f.survey->m_cal.rotorPosA, 300);
    EXPECT_EQ(f.survey->m_cal.rotorPosB, 400);
    EXPECT_EQ(f.survey->m_headerTexts.rotorPos, "Rotor Pos:        Pos A: 300   Pos B: 400");
}

// The check box follows tool face alone, while the angle field needs both tool face and a checked
// mule shoe. Each handler therefore has to work out the enabled state from both flags, whichever
// one changed.
TEST(SurveySettings, ToolFaceHeaderAndMuleShoeControls) {
    SurveyFixture f;
    f.survey->m_muleShoe.on = true;
    f.survey->OnMuleShoe();
    EXPECT_TRUE(f.survey->m_muleShoe.angleEnabled);
    // Tool face off takes the mule shoe away even when it is checked.
    f.survey->OnToolFace();
    EXPECT_EQ(f.Text(0, T::kColAzimuth), "HAZI");
    EXPECT_FALSE(f.survey->m_muleShoe.checkEnabled);
    EXPECT_FALSE(f.survey->m_muleShoe.angleEnabled);
    f.survey->m_corr.toolFace = true;
    f.survey->OnToolFace();
    EXPECT_EQ(f.Text(0, T::kColAzimuth), "TF");
    EXPECT_TRUE(f.survey->m_muleShoe.checkEnabled);
    EXPECT_TRUE(f.survey->m_muleShoe.angleEnabled);
    f.survey->m_muleShoe.on = false;
    f.survey->OnToolFace();
    EXPECT_TRUE(f.survey->m_muleShoe.checkEnabled);
    EXPECT_FALSE(f.survey->m_muleShoe.angleEnabled);
}

// A short VORN-M log loaded from its file.
struct LoadedLog : SurveyFixture {
    LoadedLog() : s(synthsurvey::MakeSurvey(synthsurvey::DefaultPlan(3))) {
        host.reals[14] = 20.0;
        host.reals[16] = 1.5;
        // The members are built in declaration order before this body runs, so the folder, the
        // synthetic survey and the scripted dialogs are ready for the load.
        LoadLog(folder.File("survey.BIN"), vornlog::Write(synthsurvey::VornMLog(s)), false);
    }
    bingen::TempFolder folder;
    synthsurvey::SyntheticSurvey s;
    ScopedScriptedUi ui;
};

TEST(SurveySettings, ARefusedCalibrationLeavesTheLog) {
    LoadedLog f;
    const int rows = f.host.logs.Time().record.rowCount;
    const float gain = f.survey->m_cal.gyroGainAverage;
    const size_t block = f.survey->Tool().m_calBlock.size();
    // An empty block would make the later size comparison pass without showing that the old
    // calibration was kept.
    ASSERT_GT(block, 0u);

    const std::string bad = f.folder.File("bad.sct");
    ASSERT_TRUE(textfile::WriteAtomically(bad, "not a calibration\n"));
    f.ui.QueuePath(bad);
    f.survey->OnChangeCalibration();
    EXPECT_EQ(f.host.sink.Count(552), 1);
    // The chosen file's folder is remembered even though the file itself was refused.
    EXPECT_EQ(f.host.calibrationsFolder, f.folder.Path());
    EXPECT_EQ(f.survey->Tool().m_calBlock.size(), block);
    EXPECT_EQ(f.survey->m_cal.gyroGainAverage, gain);
    EXPECT_EQ(f.host.logs.Time().record.rowCount, rows);

    f.ui.QueuePath(f.folder.File("missing.sct"));
    f.survey->OnChangeCalibration();
    EXPECT_EQ(f.host.sink.Count(552), 2);

    // Cancel: nothing at all.
    f.survey->OnChangeCalibration();
    EXPECT_EQ(f.host.sink.Count(552), 2);
}

TEST(SurveySettings, AnotherCalibrationReloadsTheLog) {
    LoadedLog f;
    // Two parent_path calls lead from tests/survey/SurveyCommandsTest.cpp to tests, so moving this
    // source file to another depth breaks the path.
    const std::filesystem::path data =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "vornm.sct";
    const std::string sct = f.folder.File("other.sct");
    std::filesystem::copy_file(data, sct);
    f.ui.QueuePath(sct);
    f.survey->OnChangeCalibration();
    EXPECT_EQ(f.host.sink.Count(552), 0);
    // The file's own gains, not the synthetic log's.
    EXPECT_NE(f.survey->m_cal.gyroGainAverage, float(f.s.plan.gyroGain));
    EXPECT_GT(f.host.logs.Time().record.rowCount, 0);
    // The rotor column is in degrees again.
    EXPECT_NEAR(f.host.logs.Time().record.dataMax[11], 180.0f, 1.0f);
}

// The program's units change while the log is loaded: the station times show
// in them at once, and the log read again keeps every station's time.
TEST(SurveySettings, AReloadedLogKeepsTheStationTimesInTheProgramsUnits) {
    LoadedLog f;
    const std::filesystem::path data =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "vornm.sct";
    const std::string sct = f.folder.File("other.sct");
    std::filesystem::copy_file(data, sct);
    const int a = f.AddStation(90, 120);
    ASSERT_EQ(f.table.ReadGridTime(a, T::kColStart), 90.0f);
    f.host.units = DisplayUnits::FromMask(UNITS_MINUTES, f.host.units);
    // The table does not notice the new host units by itself; this call rewrites the shown times,
    // 90 s becoming 1.5 minutes.
    f.table.OnUnitsChanged();
    EXPECT_EQ(f.Text(a, T::kColStart), "1.5000");
    f.ui.QueuePath(sct);
    f.survey->OnChangeCalibration();
    // The reload must neither convert the text twice, which would show 0.0250, nor read it as
    // seconds, which would move the station's start from 90 s to 1.5 s.
    EXPECT_EQ(f.Text(a, T::kColStart), "1.5000");
    EXPECT_EQ(f.table.ReadGridTime(a, T::kColStart), 90.0f);
    // The interval is still in seconds, whatever units the grid shows: the end stays 120, not 2.
    EXPECT_EQ(f.table.GetIntervalRow(a).end, 120.0f);
}

} // namespace
