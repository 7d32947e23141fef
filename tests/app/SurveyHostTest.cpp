#include "AppTestSupport.h"

#include "tests/survey/VornLogWriter.h"

#include "survey/VornSurvey.h"

namespace {

class SurveyHostTest : public apptest::LoadedAppTest {};

// A VORN-M log loaded with the application as the survey's host: the time
// data are the survey's, the title the log's, and the settings a survey
// changes are there at the next start.
TEST_F(SurveyHostTest, SurveyLoadsIntoTheApplicationAndSavesItsSettings) {
    auto survey = std::make_unique<VornSurvey>(VornKind::VornM, m_app->Survey());
    vornlog::VornMLog log;
    for (int i = 0; i < 5; ++i)
        log.records.push_back(vornlog::VornMRecord(vornlog::Sample{{i, 0, 0}, {0, 0, 0}, 300}));
    survey->m_strBinPath = m_folder.File("survey.BIN");
    ASSERT_TRUE(bingen::WriteFile(survey->m_strBinPath, vornlog::Write(log)));
    ASSERT_EQ(survey->ReadBinHeader(), 0);
    survey->LoadBinSamples();
    EXPECT_EQ(m_app->logs.Time().record.rowCount, 4);
    EXPECT_EQ(m_app->logs.Time().channelCount, 12);
    EXPECT_EQ(m_app->logs.Time().loaded, 1);
    EXPECT_EQ(m_app->logs.Time().fromSurvey, 1);
    EXPECT_EQ(m_app->logs.Time().title, survey->m_strBinPath);
    EXPECT_EQ(m_app->logs.LogStartTime(), survey->m_time.logStart.GetTime());
    EXPECT_EQ(m_app->logs.TimeAxis().channelCount, 12);

    m_app->context.m_parameters[PARAM_ACEL_MAX_NOISE_ALLOWED].m_realValue = 50.0;
    survey->m_options = 0x10E;
    survey->OnInitDialog();
    survey->SetOption(VORN_OPT_COMPLETE_REPORT, true);

    const std::unique_ptr<CVardexApp> next = NewApp();
    EXPECT_EQ(next->context.m_parameters[PARAM_VORN_CONFIGURATION].m_intValue, 0x11E);
    EXPECT_DOUBLE_EQ(next->context.m_parameters[PARAM_ACEL_MAX_NOISE_ALLOWED].m_realValue, 10.0);
}

} // namespace
