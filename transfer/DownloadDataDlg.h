#pragma once

#include "datafiles/BinFile.h"
#include "platform/CTime.h"
#include "platform/DialogObject.h"
#include "transfer/DalkDownload.h"
#include "transfer/VornMDownload.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CTOOLS;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TransferHost;

// "Data Downloading": the operator picks one recorded job of the connected
// tool, chooses where it goes and starts its download; the download itself
// runs as steps of DalkDownload or VornMDownload driven by a window timer, so
// the dialog (and its Cancel) stays live.
class CDownloadDataDlg : public DialogObject {
public:
    // What the application gives besides the transfer host.
    struct Context {
        int jobSlotBytes = 0; // DALK: 4 bytes a job slot
        int toolSerial = 0;   // VORN-M tool serial
        std::string wellFolder;
        std::string outputFolder;
        // Where the save dialog starts when the folder it would use is unset.
        std::string lastUserFolder;
        std::string sessionPath; // where the channel choice is kept
        // The chosen folder becomes the output and last user folder.
        std::function<void(const std::string& folder)> rememberFolder;
        // Runs a sub-dialog modally over this one.
        std::function<int(DialogObject&)> runModal;
    };

    static constexpr int kTimerId = 2748;
    static constexpr int kMaxJobs = 64;
    static constexpr int kRecordsBlock = binfile::kDalkBlockSize;
    static constexpr double kMaxEstimatedHours = 18.2;

    // tools: the connected string (channels, names, the VORN-C serial).
    CDownloadDataDlg(TransferHost& host, CTOOLS& tools, Context context);
    ~CDownloadDataDlg() override;

    // Set by Download Data when the string holds a VORN-C.
    int m_vornCPresent = 0;

    // --- State the window shows ---
    std::vector<int> m_jobSamples;
    std::vector<int> m_jobSerials; // VORN-M
    int m_selectedJob = -1;
    unsigned m_totalJobSamples = 0;
    std::string m_connectionTimeText;
    std::string m_elapsedTimeText;
    std::string m_serialText;
    int m_offsetHours = 0, m_offsetMinutes = 0, m_offsetSeconds = 0;
    int m_negativeOffset = 0;
    int m_avoidEof = 0;
    int m_textOutput = 0;
    std::string m_binPath;    // DALK road
    std::string m_chosenPath; // VORN-M road
    std::string m_dataPath;   // DALK road
    std::string m_jobText;
    CTime m_connectionTime;
    int m_firstUnit = 0, m_lastUnit = 0;
    int m_pagesPerRequest = VornMDownload::kWiredPagesPerRequest;
    std::string m_statusText;
    std::string m_buttonText = "Download...";
    DownloadProgress m_progress;
    bool m_closeAtOnce = false; // no job: the dialog closes as it opens

    bool VornMRoad() const;
    bool Downloading() const;

    // --- Logic (callable without a window) ---
    // Lists the jobs; false when there is none to list (the DALK road then
    // tells the operator).
    bool ListJobs();
    void SelectJob(int index);
    // The connection time chosen in the date picker.
    void OverwriteConnectionTime(const CTime& chosen);
    // "Download..." / "Cancel": asks for the files and starts, or cancels.
    void OnDownload();
    // Starts the prepared download (ID_START_DOWNLOAD).
    void OnStartDownload();
    // One step of the running download; false once it has ended.
    bool StepDownload();
    void CancelDownload();
    DownloadState State() const;

    // --- Arithmetic ---
    // Samples per listed DALK job, never negative; at most jobSlotBytes / 4
    // jobs and kMaxJobs.
    static std::vector<int> DalkJobSamples(const std::vector<DalkJobEntry>& jobs, size_t recordSize,
                                           int jobSlotBytes);
    static std::vector<int> VornMJobSamples(const std::vector<VornMJobEntry>& jobs);
    static double JobSeconds(int samples, int subsample, bool vornM);
    static std::string ElapsedText(double seconds);
    static std::string ConnectionTimeText(const CTime& time);
    // The end block for an estimated duration; none when it does not lie
    // after the start or beyond the last block number.
    static std::optional<uint16_t> AvoidEofLastUnit(uint16_t startBlock, double hours, int initialDelay,
                                                    int subsample, size_t recordSize);
    static std::string DalkDefaultName(const std::vector<std::string>& modules, bool vornC, int vornCSerial,
                                       const CTime& connection, int jobNumber);
    static std::string VornMDefaultName(int toolSerial, int jobSerial, const CTime& connection,
                                        int jobNumber);
    // The connection time edit's text back into a time.
    static CTime ParseConnectionTimeText(const std::string& text);
    static const char* const kDataFilter;
    static const char* const kBinFilter;

    void OnOK() override;
    void OnCancel() override;
    void OnTimer(int id) override;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    bool PrepareDalk();
    bool PrepareVornM();
    float AskLatitude(bool ask);
    void PostStart();
    void ScheduleStep(int ms);
    void AfterStep();
    void ShowProgressNow();
    int RunModal(DialogObject& dialog);
    // A download the end of the session ended: the session log says so,
    // with the job and the earlier files that stand, once.
    void SayStopped();

    // The download's targets that were there when it started: files of an
    // earlier download that a stopped one leaves as they were.
    std::vector<std::string> m_earlierFiles;
    bool m_stopSaid = false;

    TransferHost& m_host;
    CTOOLS& m_tools;
    Context m_context;
    std::vector<DalkJobEntry> m_dalkJobs;
    std::vector<VornMJobEntry> m_vornMJobs;
    std::unique_ptr<DalkDownload> m_dalk;
    std::unique_ptr<VornMDownload> m_vornM;

    QComboBox* m_jobList = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLineEdit* m_samplesEdit = nullptr;
    QLineEdit* m_timeEdit = nullptr;
    QLineEdit* m_elapsedEdit = nullptr;
    QLineEdit* m_hoursEdit = nullptr;
    QLineEdit* m_minutesEdit = nullptr;
    QLineEdit* m_secondsEdit = nullptr;
    QCheckBox* m_negCheck = nullptr;
    QCheckBox* m_avoidEofCheck = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_serialLabel = nullptr;
    QLineEdit* m_serialEdit = nullptr;
    QPushButton* m_downloadButton = nullptr;
};
