#pragma once

#include "datafiles/BinFile.h"
#include "transfer/DownloadStatus.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TransferHost;

// What the download dialog hands the VORN-M road.
struct VornMDownloadRequest {
    int jobIndex = 0;
    BinTime connectionTime;
    float latitude = 0.0f; // as the operator confirmed it
    std::string binPath;
};

// Moves one job's memory pages from a VORN-M into a .BIN file. The program
// runs it from a timer: every Step does one short exchange or one poll of the
// port and returns, so the dialog (and its Cancel) stays live; NextStepMs
// says when the next step is due. Every repetition is bounded: a tool that
// stays silent or keeps sending a wrong page ends the download as failed.
class VornMDownload {
public:
    explicit VornMDownload(TransferHost& host);
    ~VornMDownload();
    VornMDownload(const VornMDownload&) = delete;
    VornMDownload& operator=(const VornMDownload&) = delete;

    // Builds and writes the header and gives the assembly-calibration
    // advice; the transfer itself starts with the first Step. False when the
    // download ended already (the state says how).
    bool Start(const VornMDownloadRequest& request);
    // False once the download has ended.
    bool Step();
    int NextStepMs() const { return m_nextStepMs; }
    // Stops an unfinished transfer and deletes the partial file.
    void Cancel();

    // Called when the job has come whole, before the success box.
    void SetShowProgress(ShowProgressFn show) { m_showProgress = std::move(show); }

    DownloadState State() const { return m_state; }
    const DownloadProgress& Progress() const { return m_progress; }

    static constexpr int kWiredPagesPerRequest = 64;
    static constexpr int kWirelessPagesPerRequest = 16;
    static constexpr int kPollMs = 10;
    static constexpr int kFirstStepMs = 100;
    static constexpr int kNextRequestMs = 500;
    static constexpr int kStallPolls = 10;
    static constexpr int kFirstRequestPatience = 1000;
    static constexpr int kRepeatedRequestPatience = 200;
    static constexpr int kFirstResendPatience = 1000;
    static constexpr int kRepeatedResendPatience = 100;
    // Sends of each command before the download gives up.
    static constexpr int kPrepareAttempts = 20;
    static constexpr int kRequestAttempts = 10;
    static constexpr int kResendAttempts = 10;

private:
    enum class Phase { Preparing, Receiving, Repairing };

    void PrepareStep();
    void ReceiveStep();
    void RepairStep();
    void SendRequest(bool repeated);
    void SendResend(bool repeated);
    void CommitRequest();
    void Complete();
    // Ends the download as failed: the partial file deleted, the failure
    // listed and logged with its code and the job.
    void Fail(int code, download::FailureCause cause, const std::string& why);

    TransferHost& m_host;
    VornMDownloadRequest m_request;
    DownloadState m_state = DownloadState::Idle;
    ShowProgressFn m_showProgress;
    DownloadProgress m_progress;
    BinFileWriter m_bin;
    bool m_binOpen = false;
    Phase m_phase = Phase::Preparing;
    int m_nextStepMs = 0;
    int m_pagesPerRequest = kWiredPagesPerRequest;

    uint32_t m_firstPage = 0;
    uint32_t m_lastPage = 0;
    uint32_t m_currentPage = 0;
    int m_requestPages = 0;

    int m_attempts = 0; // of the command in flight
    int m_polls = 0;
    int m_patience = 0;
    int m_stalls = 0;
    int m_lastCount = 0;

    std::vector<uint8_t> m_reply;   // the request's pages as they came
    std::vector<size_t> m_badPages; // indices into the request
    size_t m_repairing = 0;         // index into m_badPages
};
