#include "app/VardexApp.h"

#include "app/MainFrame.h"
#include "platform/SingleValueInput.h"
#include "prompts/AcimutDesambiguacion.h"
#include "prompts/RotorPosAB.h"
#include "prompts/SetLatitude.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

// What the survey processing reads and writes of the application.

int CVardexApp::ParameterInt(int index) const {
    // An index out of range reads as 0, which a caller cannot tell from a stored 0.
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
    // SaveParameter is given just the index, so the new value must already be in the table.
    m_parameters[size_t(index)].m_intValue = value;
    SaveParameter(index);
}

void CVardexApp::SaveParameterReal(int index, double value) {
    if (index < 0 || index >= kProgramParameterCount)
        return;
    m_parameters[size_t(index)].m_realValue = value;
    SaveParameter(index);
}

// A log is decoded straight into the time view's record, which plots it.
DataFileRecord& CVardexApp::SurveyTimeRecord() {
    return m_plotView != nullptr ? m_plotView->Record() : m_surveyTimeRecord;
}

void CVardexApp::SurveyDataLoaded(const std::string& title, int64_t logStartTime) {
    m_dataFileTitle = title;
    m_logStartTime = logStartTime;
    m_timeDataLoaded = 1;
    m_timeDataFromSurvey = 1;
    // The count comes from the record the log was decoded into, so decoding must be finished
    // before this call.
    m_channelCount = uint8_t(SurveyTimeRecord().Channels());
    UpdateMainTitle();
}

void CVardexApp::ApplySurveyOptions() {
    // Both surveys receive their own copy of the option bits, so a changed parameter reaches them
    // when this runs again.
    const auto options = uint32_t(m_parameters[PARAM_VORN_CONFIGURATION].m_intValue);
    m_vornDataDlg.Survey().m_options = options;
    m_vornMProcess.Survey().m_options = options;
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
    // The flag selects whether the depth view is marked as zoomed; the repaints below happen
    // either way.
    if (depthView && m_depthView != nullptr)
        m_depthView->m_zoomed = 1;
    if (CMainFrame* frame = MainFrame())
        frame->update();
    if (m_plotView != nullptr)
        m_plotView->update();
    if (m_depthView != nullptr)
        m_depthView->update();
}

// ---------------------------------------------------------------------------
// The survey's questions

namespace {

class AppSurveyPrompts : public SurveyPrompts {
public:
    explicit AppSurveyPrompts(MessageSink& messages) : m_messages(messages) {}

    void ChooseAzimuth(AcimutDesambiguacion& dialog) override {
        // Cancel is no answer: the choice is asked again.
        while (dialog.DoModal() != DialogObject::IdOk) {
        }
    }
    // An empty result means cancelled, which keeps it distinct from 0.0, a valid azimuth.
    std::optional<double> AskReferenceAzimuth(const std::string& caption) override {
        SingleValueInput input(m_messages);
        Degrees(input, caption);
        if (input.DoModal() != DialogObject::IdOk)
            return std::nullopt;
        return input.m_valueReal;
    }
    double AskInitialAzimuth(const std::string& caption) override {
        SingleValueInput input(m_messages);
        Degrees(input, caption);
        // This question must yield a number, so cancelling is disallowed and the loop repeats
        // until OK.
        input.m_allowCancel = false;
        while (input.DoModal() != DialogObject::IdOk) {
        }
        return input.m_valueReal;
    }
    std::optional<float> AskLatitude(float latitude) override {
        CSetLatitude dialog(m_messages);
        dialog.m_fLatitude = latitude;
        if (dialog.DoModal() != DialogObject::IdOk)
            return std::nullopt;
        return dialog.m_fLatitude;
    }
    // On cancel posA and posB keep the caller's values, since they are written after OK alone.
    bool AskRotorPositions(int& posA, int& posB) override {
        CRotorPosAB dialog(m_messages);
        dialog.m_nPosA = posA;
        dialog.m_nPosB = posB;
        if (dialog.DoModal() != DialogObject::IdOk)
            return false;
        posA = dialog.m_nPosA;
        posB = dialog.m_nPosB;
        return true;
    }

private:
    // Shared by both azimuth questions, so they accept the same range, 0 to 360.
    static void Degrees(SingleValueInput& input, const std::string& caption) {
        input.m_caption = caption;
        input.m_mode = SingleValueInput::ModeReal;
        input.m_minimum = 0.0;
        input.m_maximum = 360.0;
    }

    MessageSink& m_messages;
};

} // namespace

SurveyPrompts& CVardexApp::Prompts() {
    // Built on first use and then kept; it holds a reference to m_messages, not a copy.
    if (!m_surveyPrompts)
        m_surveyPrompts = std::make_unique<AppSurveyPrompts>(m_messages);
    return *m_surveyPrompts;
}
