#include "app/VardexApp.h"

// What the survey processing reads and writes of the application.

int CVardexApp::ParameterInt(int index) const {
    if (index < 0 || index >= kProgramParameterCount)
        return 0;
    return m_parameters[size_t(index)].m_intValue;
}

double CVardexApp::ParameterReal(int index) const {
    if (index < 0 || index >= kProgramParameterCount)
        return 0.0;
    return m_parameters[size_t(index)].m_realValue;
}

void CVardexApp::SaveParameterInt(int index, int value) {
    if (index < 0 || index >= kProgramParameterCount)
        return;
    m_parameters[size_t(index)].m_intValue = value;
    SaveParameter(index);
}

void CVardexApp::SaveParameterReal(int index, double value) {
    if (index < 0 || index >= kProgramParameterCount)
        return;
    m_parameters[size_t(index)].m_realValue = value;
    SaveParameter(index);
}

void CVardexApp::SurveyDataLoaded(const std::string& title, int64_t logStartTime) {
    m_dataFileTitle = title;
    m_logStartTime = logStartTime;
    m_timeDataLoaded = 1;
    m_timeDataFromSurvey = 1;
    m_channelCount = uint8_t(m_surveyTimeRecord.Channels());
    UpdateMainTitle();
}
