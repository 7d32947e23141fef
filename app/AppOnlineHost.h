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

    int ParameterInt(int index) const override;
    double ParameterReal(int index) const override;
    void SaveParameterInt(int index, int value) override;
    void SaveParameterReal(int index, double value) override;
    void SaveParameterText(int index, const std::string& value) override;

    bool IsBasicUser() const override;

    float Latitude() const override;
    float Longitude() const override;
    void SetWellLatitude(float degrees) override;
    void SetWellLongitude(float degrees) override;
    float MuleShoeAngle() const override;
    std::string MuleShoeDate() const override;
    int MuleShoeSerial() const override;
    void SetMuleShoe(float angle, const std::string& date, int serial) override;

    int ToolFirmware() const override;
    std::span<const uint8_t> ToolJobDirectory() const override;

    std::string DataFolder() const override;
    std::string ProgramFolder() const override;
    CTime Now() const override;

    bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                          const std::string& documentName) override;

    Port& LinkPort() override;
    Clock& GetClock() override;
    LinkSenders& Senders() override;

    bool IsUnlistedUserMode() const override;
    void SetDataFolder(const std::string& folder) override;
    // The online station machine's azimuth question.
    int ChooseAzimuth(double candidate1, double candidate2, const std::string& prompt,
                      double* chosen) override;
    void ToolLinkLost() override;

private:
    CVardexApp& m_app;
};
