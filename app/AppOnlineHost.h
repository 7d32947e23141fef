#pragma once

#include "online/OnlineHost.h"

class CVardexApp;

// The application as the online session sees it: the parameters, the well,
// the folders and the link, read from the application's state whenever the
// session asks.
class CAppOnlineHost : public OnlineHost {
public:
    explicit CAppOnlineHost(CVardexApp& app) : m_app(app) {}

    MessageSink& Messages() override;
    ProgramContext& Context() override;

    ConnectedTool& Tool() override;

    CTime Now() const override;

    bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                          const std::string& documentName) override;

    Port& LinkPort() override;
    Clock& GetClock() override;
    LinkSenders& Senders() override;

    // The online station machine's azimuth question.
    int ChooseAzimuth(double candidate1, double candidate2, const std::string& prompt,
                      double* chosen) override;

private:
    CVardexApp& m_app;
};
