#include "app/VardexApp.h"

#include "app/MainFrame.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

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

// The depth view's record; an empty record while there is no depth view.
DataFileRecord& CVardexApp::SurveyDepthRecord() {
    static DataFileRecord none;
    if (m_depthView == nullptr) {
        none.Clear();
        return none;
    }
    return m_depthView->m_records[0];
}

bool CVardexApp::DepthFileSynchronized() const {
    return m_depthView != nullptr && m_depthView->m_synchronizedFile != 0;
}

bool CVardexApp::DepthDateMatches() const {
    return m_depthView != nullptr && m_depthView->m_offsetValid != 0;
}

bool CVardexApp::DepthRecordSparse() const {
    return m_depthView != nullptr && m_depthView->m_fewSpeedSamples != 0;
}

void CVardexApp::WriteSynchronizedLas(bool quiet) {
    if (m_depthView != nullptr)
        m_depthView->WriteSynchronizedLas(quiet);
}

void CVardexApp::MarkViewsZoomed(bool depthView) {
    if (depthView && m_depthView != nullptr)
        m_depthView->m_zoomed = 1;
    if (CMainFrame* frame = MainFrame())
        frame->update();
    if (m_plotView != nullptr)
        m_plotView->update();
    if (m_depthView != nullptr)
        m_depthView->update();
}
