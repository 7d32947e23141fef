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
    ProgramContext& Context() override;
    const DisplayUnits& Units() const override;

    bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                          const std::string& documentName) override;

    LogDocument& Document() override;

    void WriteSynchronizedLas(bool quiet) override;
    ViewState& View() override;

    // The survey's questions run the real dialogs.
    SurveyPrompts& Prompts() override;
    // Tests answer the questions themselves.
    void SetPrompts(std::unique_ptr<SurveyPrompts> prompts) { m_prompts = std::move(prompts); }
    CTime Now() const override;

private:
    CVardexApp& m_app;
    std::unique_ptr<SurveyPrompts> m_prompts;
};
