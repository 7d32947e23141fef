#pragma once

#include "datafiles/BinFile.h"
#include "platform/OutputFile.h"
#include "toolmodel/UnitTables.h"
#include "transfer/DownloadStatus.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TransferHost;

// What the download dialog hands the DALK road.
struct DalkDownloadRequest {
    int jobIndex = 0;
    BinTime connectionTime;
    // Used (and stored through the host) only when the string holds a gyro.
    float latitude = 0.0f;
    std::string binPath;
    std::string dataPath;
    bool textLayout = false; // the data file's extension is "txt"
    // The job's end comes from an estimated duration: end markers do not
    // shorten the time base.
    bool avoidEof = false;
    // The end block the dialog settled on; the directory's when not given.
    std::optional<uint16_t> endBlock;
    // The job text the messages window carries ("Job #: ..." and the data
    // file), logged with the completion.
    std::string jobText;
};

// Moves one job from a DALK head into a .BIN file and a data file of
// filtered channel values, one memory block per step. The job is one stream
// of records across its blocks (each block holds floor(1056 / record size)
// whole records); every record is written and decoded as it arrives.
class DalkDownload {
public:
    explicit DalkDownload(TransferHost& host);
    ~DalkDownload();
    DalkDownload(const DalkDownload&) = delete;
    DalkDownload& operator=(const DalkDownload&) = delete;

    // Completes the header, selects the job's first block and writes the
    // headers of both files. False when the download ended already (the
    // state says how).
    bool Start(const DalkDownloadRequest& request);
    // Reads and handles one block; false once the download has ended.
    bool Step();
    // Ends an unfinished download; both files are deleted, earlier files of
    // their names stay as they were.
    void Cancel();

    // Called when the job has come whole, before the success box.
    void SetShowProgress(ShowProgressFn show) { m_showProgress = std::move(show); }

    DownloadState State() const { return m_state; }
    const DownloadProgress& Progress() const { return m_progress; }
    // Data rows written.
    uint64_t RowsWritten() const { return m_rowsWritten; }

    // Block commands, each one exchange with the head.
    bool SelectBlock(uint16_t block);
    bool ReadFirstBlock(std::array<uint8_t, binfile::kDalkBlockSize>& buffer);
    bool ReadNextBlock(std::array<uint8_t, binfile::kDalkBlockSize>& buffer);

    // Records the head-voltage search looks at.
    static constexpr size_t kHeadSearchRecords = 10;
    static constexpr int kBlockRetries = 5;

private:
    enum class Phase { Prefix, HeadSearch, WarmUp, Output };
    struct Record {
        std::vector<uint8_t> bytes;
        uint16_t block = 0;
        size_t index = 0; // in its block
    };

    bool ReadBlock(bool first);
    void AskNextBlock();
    void DropAskedBlock();
    void Feed(Record&& record);
    void EndHeadSearch();
    void Process(Record&& record);
    bool WriteRecord(const std::vector<uint8_t>& record);
    bool WriteRow();
    void Finish();
    // Ends the download as failed: the files deleted, the failure listed and
    // logged with its code and the job.
    void Fail(int code, download::FailureCause cause, const std::string& reason);
    // Whether the last failed selection was refused or met silence.
    download::FailureCause SelectFailureCause() const;
    void CloseFiles();
    // "Data file <path> could not be written: <the system's reason>".
    std::string DataFileFailure() const;
    void Reset();
    double RowTime() const;

    TransferHost& m_host;
    DalkDownloadRequest m_request;
    DownloadState m_state = DownloadState::Idle;
    ShowProgressFn m_showProgress;
    DownloadProgress m_progress;

    // Both files are temporaries beside their targets until the job has come
    // whole; only then do they take the targets' names.
    BinFileWriter m_bin;
    OutputFile m_data;
    bool m_binOpen = false;
    bool m_dataOpen = false;

    uint16_t m_startBlock = 0;
    uint16_t m_endBlock = 0;
    uint16_t m_currentBlock = 0;
    uint16_t m_blocksDone = 0;
    size_t m_recordSize = 0;
    size_t m_recordsPerBlock = 0;
    int m_filterWidth = 0;
    int m_subsample = 15;
    double m_timeBase = 0.0; // seconds
    TimeUnit m_timeUnit{};   // of the rows

    Phase m_phase = Phase::Prefix;
    size_t m_prefixLeft = 0;
    std::vector<Record> m_lookahead;
    int m_history = 0;
    std::optional<uint16_t> m_skipBlock;
    std::vector<uint8_t> m_lastRecord;
    uint64_t m_sampleCounter = 0;
    uint64_t m_rowsWritten = 0;
    std::array<uint8_t, binfile::kDalkBlockSize> m_block{};
    // The next block was asked for and is on its way (or in the port).
    bool m_nextAsked = false;
    // The last selection was answered with something else than accepted.
    bool m_selectRefused = false;
};
