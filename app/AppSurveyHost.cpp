#include "app/AppSurveyHost.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/SingleValueInput.h"
#include "prompts/AcimutDesambiguacion.h"
#include "prompts/RotorPosAB.h"
#include "prompts/SetLatitude.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

// A log is decoded straight into the time view's record, which plots it.
DataFileRecord& CAppSurveyHost::SurveyTimeRecord() {
    return m_app.plots.m_plotView != nullptr ? m_app.plots.m_plotView->Record()
                                             : m_app.survey.m_surveyTimeRecord;
}

void CAppSurveyHost::SurveyDataLoaded(const std::string& title, int64_t logStartTime) {
    m_app.plots.m_dataFileTitle = title;
    m_app.plots.m_logStartTime = logStartTime;
    m_app.plots.m_timeDataLoaded = 1;
    m_app.plots.m_timeDataFromSurvey = 1;
    m_app.plots.m_channelCount = uint8_t(SurveyTimeRecord().Channels());
    m_app.UpdateMainTitle();
}

// The depth view's record; an empty record while there is no depth view.
DataFileRecord& CAppSurveyHost::SurveyDepthRecord() {
    static DataFileRecord none;
    if (m_app.plots.m_depthView == nullptr) {
        none.Clear();
        return none;
    }
    return m_app.plots.m_depthView->m_records[0];
}

bool CAppSurveyHost::DepthFileSynchronized() const {
    return m_app.plots.m_depthView != nullptr && m_app.plots.m_depthView->m_synchronizedFile != 0;
}

bool CAppSurveyHost::DepthDateMatches() const {
    return m_app.plots.m_depthView != nullptr && m_app.plots.m_depthView->m_offsetValid != 0;
}

bool CAppSurveyHost::DepthRecordSparse() const {
    return m_app.plots.m_depthView != nullptr && m_app.plots.m_depthView->m_fewSpeedSamples != 0;
}

void CAppSurveyHost::WriteSynchronizedLas(bool quiet) {
    if (m_app.plots.m_depthView != nullptr)
        m_app.plots.m_depthView->WriteSynchronizedLas(quiet);
}

void CAppSurveyHost::MarkViewsZoomed(bool depthView) {
    if (depthView && m_app.plots.m_depthView != nullptr)
        m_app.plots.m_depthView->m_zoomed = 1;
    if (CMainFrame* frame = m_app.MainFrame())
        frame->update();
    if (m_app.plots.m_plotView != nullptr)
        m_app.plots.m_plotView->update();
    if (m_app.plots.m_depthView != nullptr)
        m_app.plots.m_depthView->update();
}

CAppSurveyHost::CAppSurveyHost(CVardexApp& app) : m_app(app) {}

CAppSurveyHost::~CAppSurveyHost() = default;

MessageSink& CAppSurveyHost::Messages() {
    return m_app.m_messages;
}

const DisplayUnits& CAppSurveyHost::Units() const {
    return m_app.units;
}

bool CAppSurveyHost::IsBasicUser() const {
    return m_app.IsBasicUser();
}

bool CAppSurveyHost::IsUnlistedUserMode() const {
    return m_app.IsUnlistedUserMode();
}

int CAppSurveyHost::ParameterInt(int index) const {
    return m_app.ParameterInt(index);
}

double CAppSurveyHost::ParameterReal(int index) const {
    return m_app.ParameterReal(index);
}

void CAppSurveyHost::SaveParameterInt(int index, int value) {
    m_app.SaveParameterInt(index, value);
}

void CAppSurveyHost::SaveParameterReal(int index, double value) {
    m_app.SaveParameterReal(index, value);
}

void CAppSurveyHost::SaveParameterText(int index, const std::string& value) {
    m_app.SaveParameterText(index, value);
}

float CAppSurveyHost::Latitude() const {
    return m_app.survey.m_latitude;
}

float CAppSurveyHost::Longitude() const {
    return m_app.survey.m_longitude;
}

float CAppSurveyHost::MuleShoeAngle() const {
    return m_app.survey.m_muleShoeAngle;
}

std::string CAppSurveyHost::MuleShoeDate() const {
    return m_app.survey.m_muleShoeDate;
}

int CAppSurveyHost::MuleShoeSerial() const {
    return m_app.survey.m_muleShoeSerial;
}

void CAppSurveyHost::SetMuleShoe(float angle, const std::string& date, int serial) {
    m_app.SetMuleShoe(angle, date, serial);
}

std::string CAppSurveyHost::ChannelFiltersPath() const {
    return m_app.ChannelFiltersPath();
}

std::string CAppSurveyHost::DataFolder() const {
    return m_app.folders.m_outputFolder;
}

void CAppSurveyHost::SetDataFolder(const std::string& folder) {
    m_app.folders.m_outputFolder = folder;
}

std::string CAppSurveyHost::CalibrationsFolder() const {
    return m_app.folders.m_calibrationsFolder;
}

void CAppSurveyHost::SetCalibrationsFolder(const std::string& folder) {
    m_app.folders.m_calibrationsFolder = folder;
}

std::string CAppSurveyHost::VersionText() const {
    return m_app.titles.m_versionText;
}

CTime CAppSurveyHost::Now() const {
    return CTime::GetCurrentTime();
}

int CAppSurveyHost::WriteVerificationPlaceholder(TextFileWriter& file) {
    return m_app.WriteVerificationPlaceholder(file);
}

bool CAppSurveyHost::PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                                      const std::string& documentName) {
    return m_app.PrintReportToPdf(textPath, pdfPath, documentName);
}

PlotState& CAppSurveyHost::TimePlotState() {
    return m_app.plots.m_timeAxis;
}

PlotState& CAppSurveyHost::DepthPlotState() {
    return m_app.plots.m_depthAxis;
}

bool CAppSurveyHost::DepthDataLoaded() const {
    return m_app.plots.m_depthDataLoaded != 0;
}

int CAppSurveyHost::DepthTrack() const {
    return m_app.Transfer().DepthTrack();
}

void CAppSurveyHost::SetSyncKestrin(CKestrin* kestrin) {
    m_app.survey.m_pSyncKestrin = kestrin;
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
    static void Degrees(SingleValueInput& input, const std::string& caption) {
        input.m_caption = caption;
        input.m_mode = SingleValueInput::ModeReal;
        input.m_minimum = 0.0;
        input.m_maximum = 360.0;
    }

    MessageSink& m_messages;
};

} // namespace

SurveyPrompts& CAppSurveyHost::Prompts() {
    if (!m_prompts)
        m_prompts = std::make_unique<AppSurveyPrompts>(m_app.m_messages);
    return *m_prompts;
}
