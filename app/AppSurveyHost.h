#pragma once

#include "survey/SurveyHost.h"
#include "survey/SurveyPrompts.h"

#include <memory>

class CVardexApp;

// The application as the survey processing sees it: the parameters, the well,
// the folders and the two plot views, read from the application's state
// whenever the processing asks.
class CAppSurveyHost : public SurveyHost {
public:
    explicit CAppSurveyHost(CVardexApp& app);
    ~CAppSurveyHost() override;

    MessageSink& Messages() override;
    const DisplayUnits& Units() const override;
    bool IsBasicUser() const override;
    bool IsUnlistedUserMode() const override;

    int ParameterInt(int index) const override;
    double ParameterReal(int index) const override;
    void SaveParameterInt(int index, int value) override;
    void SaveParameterReal(int index, double value) override;

    float Latitude() const override;
    float Longitude() const override;
    float MuleShoeAngle() const override;
    std::string MuleShoeDate() const override;
    int MuleShoeSerial() const override;

    std::string ChannelFiltersPath() const override;
    std::string DataFolder() const override;

    int WriteVerificationPlaceholder(TextFileWriter& file) override;
    bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                          const std::string& documentName) override;

    // A log is decoded straight into the time view's record, which plots it.
    DataFileRecord& SurveyTimeRecord() override;
    PlotState& TimePlotState() override;
    void SurveyDataLoaded(const std::string& title, int64_t logStartTime) override;

    bool DepthDataLoaded() const override;
    // The depth view's record; an empty record while there is no depth view.
    DataFileRecord& SurveyDepthRecord() override;
    int DepthTrack() const override;
    bool DepthFileSynchronized() const override;
    bool DepthDateMatches() const override;
    bool DepthRecordSparse() const override;
    void WriteSynchronizedLas(bool quiet) override;
    void SetSyncKestrin(CKestrin* kestrin) override;
    PlotState& DepthPlotState() override;
    void MarkViewsZoomed(bool depthView) override;

    // The survey's questions run the real dialogs.
    SurveyPrompts& Prompts() override;
    // Tests answer the questions themselves.
    void SetPrompts(std::unique_ptr<SurveyPrompts> prompts) { m_prompts = std::move(prompts); }
    void SaveParameterText(int index, const std::string& value) override;
    void SetMuleShoe(float angle, const std::string& date, int serial) override;
    void SetDataFolder(const std::string& folder) override;
    std::string VersionText() const override;
    std::string CalibrationsFolder() const override;
    void SetCalibrationsFolder(const std::string& folder) override;
    CTime Now() const override;

private:
    CVardexApp& m_app;
    std::unique_ptr<SurveyPrompts> m_prompts;
};
