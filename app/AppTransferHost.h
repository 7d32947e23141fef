#pragma once

#include "transfer/TransferHost.h"

class CVardexApp;

// The application as the job download, the header dialog and the points
// collections see it: the link, the connected tool string, what the tool
// connection left behind, the units and the two plot views, read from the
// application's state whenever they ask.
class CAppTransferHost : public TransferHost {
public:
    explicit CAppTransferHost(CVardexApp& app) : m_app(app) {}

    MessageSink& Messages() override;
    ProgramContext& Context() override;
    Clock& GetClock() override;
    Port& LinkPort() override;
    LinkSenders& Senders() override;
    int BoxKind() const override;
    RecordDecoder& Decoder() override;
    ConnectedToolImage& Tool() override;
    std::vector<double> GyroCalibrationBlock(uint8_t address) const override;
    const DisplayUnits& Units() const override;
    // Stores it as the Latitude parameter and hands it to the gyro modules.
    void ApplyLatitude(float latitude) override;
    void ShowBox(const std::string& text, const std::string& caption) override;
    void PrepareTools(CTOOLS& tools) override;
    JobHeader& Header() override;
    double& GaugeSerialNumber() override;
    LogDocument& Document() override;

    // Cursor commands go to the frame's plot panes, after the caller's
    // handler has returned.
    void PostToTimeView(int command) override;
    void PostToDepthView(int command) override;
    void PostToMainWindow(int command) override;
    // The depth view's writer, with its save dialog.
    bool WriteSynchronizedDepthFile() override;

private:
    CVardexApp& m_app;
};
