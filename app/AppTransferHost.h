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
    Clock& GetClock() override;
    Port& LinkPort() override;
    LinkSenders& Senders() override;
    int InterfaceMode() const override;
    int BoxKind() const override;
    RecordDecoder& Decoder() override;
    // The image in link.m_toolInfo as the download completes it.
    BinFileHeader& ToolInfo() override;
    // The job directory of the connection; a day or month of 0 reads as 1.
    std::vector<DalkJobEntry> DalkDirectory() const override;
    std::vector<VornMJobEntry> VornMDirectory() const override;
    std::array<uint8_t, 8> AxisRecordA() const override;
    std::array<uint8_t, 8> AxisRecordB() const override;
    std::vector<double> GyroCalibrationBlock(uint8_t address) const override;
    const DisplayUnits& Units() const override;
    float Latitude() const override;
    // Stores it as the Latitude parameter and hands it to the gyro modules.
    void ApplyLatitude(float latitude) override;
    void ShowBox(const std::string& text, const std::string& caption) override;
    std::string DataFolder() const override;
    void SetDataFolder(const std::string& folder) override;
    std::string ProgramFolder() const override;
    void PrepareTools(CTOOLS& tools) override;
    std::string SessionPath() const override;
    JobHeader& Header() override;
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
    double DensityFilterParameter() const override;
    bool DensityChannelOn() const override;
    int FixedStepIndex() const override;
    // Cursor commands go to the views through plots.m_timeViewCommand and
    // plots.m_depthViewCommand, after the caller's handler has returned.
    void PostToTimeView(int command) override;
    void PostToDepthView(int command) override;
    void PostToMainWindow(int command) override;
    void RepaintPlots() override;
    std::string DepthDataFilePath() const override;
    std::string VersionText() const override;
    std::array<uint8_t, 6> TimeDataStartParts() const override;
    int TimeDataRowSkipBytes() const override;
    // Parameter 5 keeps its working copy in params.m_mergeStepValue.
    void SaveProgramParameter(int index, int value) override;
    // The depth view's writer, with its save dialog.
    bool WriteSynchronizedDepthFile() override;
    CKestrin* SyncKestrin() override;
    void MarkPlotsZoomed() override;

private:
    CVardexApp& m_app;
};
