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
    uint32_t UnitsMask() const override;
    // Stores it as the Latitude parameter and hands it to the gyro modules.
    void ApplyLatitude(float latitude) override;
    void ShowBox(const std::string& text, const std::string& caption) override;
    void PrepareTools(CTOOLS& tools) override;
    std::string TempUnitLabel() const override;
    std::string PressureUnitLabel() const override;
    JobHeader& Header() override;
    std::string DepthUnitLabel() const override;
    double& GaugeSerialNumber() override;
    std::string DataFileStem() const override;

    // The plotted data as the points collection reads them.
    bool HasTimeData() const override;
    bool HasDepthData() const override;
    DataFileRecord* TimeRecord() override;
    DataFileRecord* DepthRecord() override;
    int PressureChannel() const override;
    int TemperatureChannel() const override;
    bool TimeDataFromText() const override;
    int DepthTrack() const override;
    int SpeedTrack() const override;
    int TensionTrack() const override;
    std::string TimeDataFilePath() const override;
    int64_t LogStart() const override;
    float TimeUnitFactor() const override;
    std::string TimeUnitLabel() const override;
    float PressureFactor() const override;
    float PressureOffset() const override;
    std::string PressureFormat() const override;
    float TempFactor() const override;
    float TempOffset() const override;
    // Cursor commands go to the views through plots.m_timeViewCommand and
    // plots.m_depthViewCommand, after the caller's handler has returned.
    void PostToTimeView(int command) override;
    void PostToDepthView(int command) override;
    void PostToMainWindow(int command) override;
    void RepaintPlots() override;
    std::string DepthDataFilePath() const override;
    std::array<uint8_t, 6> TimeDataStartParts() const override;
    int TimeDataRowSkipBytes() const override;
    // The depth view's writer, with its save dialog.
    bool WriteSynchronizedDepthFile() override;
    CKestrin* SyncKestrin() override;
    void MarkPlotsZoomed() override;

private:
    CVardexApp& m_app;
};
