#pragma once

#include "kestrin/Kestrin.h"
#include "online/AssemblyAxes.h"
#include "online/OnlineAssemblyCal.h"
#include "online/OnlineAttitude.h"
#include "online/OnlineContinuousMode.h"
#include "online/OnlineJobStart.h"
#include "online/OnlineReport.h"
#include "online/OnlineSession.h"
#include "online/OnlineStation.h"
#include "online/VornCalibrationImage.h"
#include "online/VornLiveStream.h"
#include "online/VornMDialog.h"
#include "online/VornMLink.h"
#include "toolmodel/TOOLS.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LinkSenders;
class OnlineHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class CMSFlexGrid;
class OutputFile;
class xVORNM;

// "VORNM Online": the live session with a connected VORN-M. It powers the
// VIDU-M, reads the tool's calibration into a tool model of its own, starts
// the sample stream and shows battery, current and rotor position, with the
// well position and mule-shoe settings beside them.
//
// Everything but drawing runs without a window: the handlers are public,
// and the timers run from a schedule that a test fires in virtual time. The
// timed procedures - station, continuous mode, job start and assembly
// calibration - are classes of their own over the session; the dialog wires
// them to its buttons and timers. Every exchange with the tool runs on the
// user-interface thread in bounded slices: the VIDU-M's power-up wait and
// the calibration page reads are timer steps of their own, so the window
// repaints between exchanges.
class VORNM_Online : public VornMDialog, public OnlineSession {
public:
    // The grid: two heading rows, then one row per station or CM sample.
    static constexpr int kGridHeadingRows = 2;

    explicit VORNM_Online(OnlineHost& host);
    ~VORNM_Online() override;

    // Silences a VORN-M left streaming: FF 33 CC three times, 20 ms apart,
    // then the port purged. Needs no session.
    static void StopSampleStream(LinkSenders& senders);

    // --- Opening and the handlers (the window calls them; tests too) ---
    // The opening steps: texts, the tool silenced, a fresh tool model, the
    // well position, the tool's memory, rotor references, tool-face offset
    // and assembly records; then the start-up timer.
    void Open();
    // Exit and the close box: the stream stopped, the dialog ended as OK, at
    // once whatever the session was doing.
    void OnOK() override;
    void OnCancel() override;
    void OnTurnOn();
    void OnPowerUp();
    void OnReadCalibration();
    void OnSampling();
    void OnChangeLatitude();
    void OnChangeLongitude();
    void OnMuleShoe();
    void OnResetMuleShoe();
    // The option boxes and the well name: controls into members, then shown.
    void OnOptionChanged();
    // Rotor turns, station start and cancel, the CM row, the report.
    void OnPos0();
    void OnPos180();
    void OnStation();
    void OnCmSample();
    // Start JOB / Stop JOB.
    void OnStartJob();
    // Assembly CAL / Cancel.
    void OnAssemblyCal();
    void OnExportReport();
    // The save dialog for the report; on OK the text path (the chosen name
    // with its ".pdf" turned into ".txt") is opened for writing and kept in
    // m_strReportPath, the PDF path in m_strReportPdfPath. Null on Cancel or
    // when the file cannot be opened (reported). The file takes its name
    // only when it is written whole.
    std::unique_ptr<OutputFile> OpenReportFile(const std::string& filter, const std::string& suffix);

    // --- Control state as the window shows it ---
    // The text shown by a text control.
    std::string Text(int control) const;
    int MotionIcon() const { return m_texts.m_motionIcon; }
    int ProgressMax() const { return m_texts.m_progressMax; }
    int ProgressPos() const { return m_texts.m_progressPos; }

    // The online station grid's texts, the two heading rows included.
    int GridRows() const { return int(m_grid.rows.size()); }
    const online_report::GridRow& GridRowTexts(int row) const { return m_grid.rows[size_t(row)]; }
    // The row shown highlighted and the first data row shown.
    int GridCurrentRow() const { return m_grid.currentRow; }
    int GridTopRow() const { return m_grid.topRow; }

    // The sub-dialogs (latitude, longitude) run through this; DoModal
    // unless set.
    std::function<int(DialogObject&)> m_runModal;

    // --- The session as its procedures see it ---
    OnlineHost& Host() override { return m_host; }
    VornLiveStream& Stream() override { return *m_stream; }
    xVORNM& VornM() override;
    OnlineTexts& Texts() override { return m_texts; }
    OnlineContinuousMode& ContinuousMode() override { return m_continuous; }
    online_attitude::DisplayOptions Options() const override;
    int InitialDelay() const override { return m_initialDelay; }
    int ViduSerial() const override { return m_viduSerial; }
    void AxisRecordsWritten(const std::array<std::array<uint8_t, 8>, 2>& records) override;
    bool Sampling() const override { return m_stream->m_bSampling; }
    void ToggleSampling() override { OnSampling(); }
    void RotorTurn(bool toPos180) override;
    bool SendCommand(uint8_t command) override { return Send(command); }
    void ArmTimer(int id, int periodMs) override { Arm(id, periodMs); }
    void DisarmTimer(int id) override { Disarm(id); }
    void EnableControls(std::initializer_list<int> ids, bool enabled) override { EnableIds(ids, enabled); }
    void SetControlCaption(int control, const std::string& caption) override { SetCaption(control, caption); }
    void Refresh() override { UpdateWindow(); }
    void AppendGridRow(online_report::GridRow row) override;

    // --- Members of the session ---
    CTOOLS m_tools;
    std::unique_ptr<VornLiveStream> m_stream;

    int m_toolSerialNumber = 0;
    int m_viduSerial = 0;
    int m_initialDelay = 0;
    bool m_bJobStartFirmware = false;
    double m_toolFaceOffset = 0.0;
    // The two assembly records of tool memory 0x40 and 0x48, raw.
    std::array<std::array<uint8_t, 8>, 2> m_axisRecordBytes{};
    std::array<EEAxis, 2> m_axisRecord;

    bool m_bBusy = false;
    bool m_bViduOn = false;
    bool m_bCalibrationLoaded = false;
    // The link was lost: the stream timer rests until Turn ON or Start SAMPLE.
    bool m_bLinkLost = false;

    // Options of the check boxes.
    bool m_bInvertedTool = false;
    bool m_bMuleShoe = false;
    bool m_bImuToHousing = true;
    bool m_bHousingToWell = false;
    double m_dipOffset = 0.0;
    // Normal-mode station time, seconds (the application sets it).
    int m_stationTime = 60;

    std::string m_strWellName;
    OnlineTexts m_texts;
    std::string m_strReportPath;
    std::string m_strReportPdfPath;

    // The timed procedures.
    OnlineContinuousMode m_continuous{*this};
    OnlineStation m_station{*this};
    OnlineJobStart m_job{*this};
    OnlineAssemblyCal m_assembly{*this};

protected:
    VornMLink Link() override;
    void OnDueTimer(int id) override;
    void OnDestroy() override;
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    // What the link steps go on to when the VIDU-M has been powered.
    enum class Step { None, PowerWait, CalibrationWait, CalibrationPage };
    // The VIDU-M power-up and the calibration read, one step a tick: the
    // busy flag stays set from the first to the last.
    struct LinkSteps {
        Step step = Step::None;
        bool savedBusy = false;
        bool turnOnPending = false;    // the steps finish a Turn ON
        bool sampleAfterSteps = false; // the start-up's sampling toggle follows
        int powerWaits = 0;
        int nextPage = 0;
        std::unique_ptr<VornCalibrationImage> image = std::make_unique<VornCalibrationImage>();
    };
    struct StationGrid {
        std::vector<online_report::GridRow> rows;
        int currentRow = 0;
        int topRow = kGridHeadingRows;
    };
    // The window's controls that are not buttons, checks or labels (null
    // without a window).
    struct Widgets {
        QLineEdit* wellName = nullptr;
        QLabel* motion = nullptr;
        QProgressBar* progress = nullptr;
        CMSFlexGrid* grid = nullptr;
    };

    void OnStartupTimer();
    void OnStreamTimer();
    void OnLinkStep();
    void StatusPoll();
    // Ends the live session after the link was lost.
    void LinkLost(bool portWorks);

    void BeginSteps(bool savedBusy, Step first, int periodMs);
    void EndSteps();
    bool StartPowerUp();
    void FinishPowerUp();
    void StartCalibrationRead();
    void FinishCalibrationRead(bool ok);
    void AssemblyCheck();
    void FinishTurnOn();

    // The live attitude after each decoded sample.
    void OnLiveSample();
    void OnStreamRestartTimer();
    void LayoutGrid();
    void ShowGrid();
    // Writes the grid's rows into the open text file and stores it with its
    // verification code. False when the report could not be written whole:
    // nothing new is left under its name (an earlier report stays) and the
    // error is posted, once.
    bool WriteReportText(OutputFile& file, const CTime& when);
    // After a lost link: the grid's rows as the report text, at once.
    void SaveReportAfterLinkLoss();

    OnlineHost& m_host;
    StationGrid m_grid;
    LinkSteps m_link;
    int64_t m_lastRxMs = 0;
    Widgets m_widgets;
};
