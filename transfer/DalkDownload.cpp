#include "transfer/DalkDownload.h"

#include "datafiles/RecordDecoder.h"
#include "link/LinkSenders.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/StopSignals.h"
#include "toolmodel/UnitTables.h"
#include "transfer/DownloadLink.h"
#include "transfer/TransferHost.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace download;

namespace {

// Records the first block gives to the .BIN alone, before any is decoded:
// the head's first second of samples and one more.
size_t PrefixRecords(int subsample) {
    return size_t((15 + subsample - 1) / subsample) + 1;
}

} // namespace

DalkDownload::DalkDownload(TransferHost& host) : m_host(host) {}

DalkDownload::~DalkDownload() {
    if (m_state == DownloadState::Running)
        Cancel();
}

bool DalkDownload::SelectBlock(uint16_t block) {
    Port& port = m_host.LinkPort();
    port.Purge();
    const auto data = DalkSelectData(block);
    uint8_t reply = 0;
    const uint8_t got =
        m_host.Senders().SendDalkCommand(kDalkSelect, int(data.size()), data.data(), 1, &reply);
    m_selectRefused = false;
    if (!LinkSenders::DalkReplyComplete(got, 1))
        return false;
    if (reply == kDalkSelectAccepted)
        return true;
    m_selectRefused = true;
    m_host.Messages().PostError(kCodeSelectRefused, kStringNotReceived);
    return false;
}

namespace {

// The bulk read of a block, completed a byte at a time when it came short.
bool ReadWholeBlock(Port& port, std::array<uint8_t, binfile::kDalkBlockSize>& buffer) {
    const int want = int(buffer.size());
    int got = port.Read(buffer.data(), want);
    if (got <= 0)
        return false;
    while (got < want) {
        if (!port.ReadByte(&buffer[size_t(got)]))
            return false;
        ++got;
    }
    return true;
}

} // namespace

bool DalkDownload::ReadFirstBlock(std::array<uint8_t, binfile::kDalkBlockSize>& buffer) {
    Port& port = m_host.LinkPort();
    port.Purge();
    m_host.Senders().SendDalkCommand(kDalkReadFirst, 0, nullptr, 0, nullptr);
    return ReadWholeBlock(port, buffer);
}

bool DalkDownload::ReadNextBlock(std::array<uint8_t, binfile::kDalkBlockSize>& buffer) {
    Port& port = m_host.LinkPort();
    port.Purge();
    m_host.Senders().SendDalkCommand(kDalkReadNext, int(kDalkReadNextData.size()), kDalkReadNextData.data(),
                                     0, nullptr);
    return ReadWholeBlock(port, buffer);
}

void DalkDownload::Reset() {
    m_state = DownloadState::Idle;
    m_progress = {};
    m_binOpen = false;
    m_dataOpen = false;
    m_startBlock = m_endBlock = m_currentBlock = 0;
    m_blocksDone = 0;
    m_recordSize = m_recordsPerBlock = 0;
    m_filterWidth = 0;
    m_subsample = 15;
    m_timeBase = 0.0;
    m_phase = Phase::Prefix;
    m_prefixLeft = 0;
    m_lookahead.clear();
    m_history = 0;
    m_skipBlock.reset();
    m_lastRecord.clear();
    m_sampleCounter = m_rowsWritten = 0;
    m_nextAsked = false;
}

bool DalkDownload::Start(const DalkDownloadRequest& request) {
    if (m_state == DownloadState::Running)
        return false;
    Reset();
    m_request = request;
    m_state = DownloadState::Running;
    RecordDecoder& decoder = m_host.Decoder();

    // The header is completed on a copy: a refused job leaves the image as
    // the connection left it.
    BinFileHeader header = m_host.Tool().ToolInfo();
    const auto directory = m_host.Tool().DalkDirectory();
    const uint8_t gyro = binfile::ModuleMapGyroAddress(header.dalk.moduleMap);
    const std::vector<double> gyroBlock = gyro != 0 && !binfile::ModuleMapHasBothGyros(header.dalk.moduleMap)
                                              ? m_host.GyroCalibrationBlock(gyro)
                                              : std::vector<double>{};
    const BinFileResult completed = CompleteDalkHeader(
        header, directory, {request.jobIndex, request.connectionTime, request.latitude, gyroBlock.size()});
    if (!completed.Ok()) {
        Fail(kCodeJobRefused, FailureCause::Other, completed.message);
        return false;
    }
    m_startBlock = header.dalk.firstBlock;
    m_endBlock = request.endBlock.value_or(header.dalk.endBlock);
    m_recordSize = decoder.RecordSize();
    m_subsample = header.dalk.subsample;
    m_filterWidth = std::max(0, decoder.MaxFilterWidth());
    // A record the tool string cannot lay out, or one the .BIN readers would
    // cut differently, would make every later record garbage.
    if (m_recordSize == 0 || m_recordSize > binfile::kDalkBlockSize ||
        m_recordSize != binfile::ModuleMapRecordSize(header.dalk.moduleMap)) {
        Fail(kCodeJobRefused, FailureCause::Other,
             numbers::Format("The tool string's record of %zu bytes does not match its module map.",
                             m_recordSize));
        return false;
    }
    // The readers take the table's length from the header: a block of
    // another length would be read back cut or padded with zeros.
    if (gyro != 0 && header.dalk.gyroBlockLength != gyroBlock.size()) {
        Fail(kCodeJobRefused, FailureCause::Other,
             numbers::Format("The gyro calibration holds %zu values where the header names %u.",
                             gyroBlock.size(), unsigned(header.dalk.gyroBlockLength)));
        return false;
    }
    if (m_subsample == 0) {
        Fail(kCodeJobRefused, FailureCause::Other, "The job's subsample is 0: its sample times are unknown.");
        return false;
    }
    if (m_endBlock < m_startBlock) {
        Fail(kCodeJobRefused, FailureCause::Other,
             numbers::Format("The job ends at block %u before its start %u.", m_endBlock, m_startBlock));
        return false;
    }

    if (gyro != 0)
        m_host.ApplyLatitude(request.latitude);
    m_host.Tool().ToolInfo() = header;

    BinFileResult opened = m_bin.Open(request.binPath);
    m_binOpen = opened.Ok();
    if (!opened.Ok()) {
        Fail(kCodeFileFailed, FailureCause::Other, opened.message);
        return false;
    }
    // The data file never shares the .BIN's file (a link between them).
    if (!m_data.Open(request.dataPath, {&m_bin.File()})) {
        Fail(kCodeFileFailed, FailureCause::Other,
             "Data file " + request.dataPath + " could not be created: " + m_data.Failure());
        return false;
    }
    m_dataOpen = true;

    if (!SelectBlock(m_startBlock)) {
        Fail(request.jobIndex == 0 ? kCodeFirstJobSelect : kCodeLaterJobSelect, SelectFailureCause(),
             numbers::Format(m_selectRefused ? "The tool refused the selection of the job's first block (%u)."
                                             : "The tool did not answer the selection of the job's first "
                                               "block (%u).",
                             unsigned(m_startBlock)));
        return false;
    }
    m_progress.low = m_startBlock;
    m_progress.high = m_endBlock > m_startBlock ? m_endBlock - 1 : m_startBlock;
    m_progress.position = m_startBlock;

    BinFileResult written = m_bin.WriteHeader(header);
    if (written.Ok() && header.HasGyroRegion())
        written = m_bin.WriteGyroRegion(gyroBlock);
    if (!written.Ok()) {
        Fail(kCodeFileFailed, FailureCause::Other, written.message);
        return false;
    }
    if (!m_data.Write(decoder.DataFileHeader(request.binPath, request.textLayout))) {
        Fail(kCodeFileFailed, FailureCause::Other, DataFileFailure());
        return false;
    }

    decoder.ClearEmptyCounts();
    decoder.ResetHistory();
    m_recordsPerBlock = binfile::RecordsPerBlock(m_recordSize);
    m_timeBase = header.dalk.jobInitialDelay + 60.0;
    m_timeUnit = m_host.Units().time;
    m_prefixLeft = PrefixRecords(m_subsample);
    m_phase = Phase::Prefix;
    m_currentBlock = m_startBlock;
    if (m_currentBlock >= m_endBlock)
        Finish();
    return m_state == DownloadState::Running;
}

bool DalkDownload::Step() {
    if (m_state != DownloadState::Running)
        return false;
    m_progress.position = m_currentBlock;
    if (m_phase == Phase::Output)
        m_progress.status = PercentText(m_blocksDone, double(m_endBlock - m_startBlock));
    if (!ReadBlock(m_currentBlock == m_startBlock))
        return false;
    const uint16_t block = m_currentBlock;
    ++m_currentBlock;
    ++m_blocksDone;
    // The head sends the next block while this one is decoded and written:
    // the line never waits for the decoding.
    if (m_currentBlock < m_endBlock)
        AskNextBlock();
    for (size_t i = 0; i < m_recordsPerBlock && m_state == DownloadState::Running; ++i) {
        const auto* at = m_block.data() + i * m_recordSize;
        Feed({std::vector<uint8_t>(at, at + m_recordSize), block, i});
    }
    if (m_state == DownloadState::Running && m_currentBlock >= m_endBlock)
        Finish();
    return m_state == DownloadState::Running;
}

void DalkDownload::AskNextBlock() {
    Port& port = m_host.LinkPort();
    port.Purge();
    m_host.Senders().SendDalkCommand(kDalkReadNext, int(kDalkReadNextData.size()), kDalkReadNextData.data(),
                                     0, nullptr);
    m_nextAsked = true;
}

// A download that ends with a block still coming takes it off the line, so
// that the next exchange with the head does not meet its bytes.
void DalkDownload::DropAskedBlock() {
    if (!m_nextAsked)
        return;
    m_nextAsked = false;
    ReadWholeBlock(m_host.LinkPort(), m_block);
    m_host.LinkPort().Purge();
}

bool DalkDownload::ReadBlock(bool first) {
    const bool asked = m_nextAsked;
    m_nextAsked = false;
    if (asked ? ReadWholeBlock(m_host.LinkPort(), m_block)
              : (first ? ReadFirstBlock(m_block) : ReadNextBlock(m_block)))
        return true;
    // A read the end of the session cut short is no fault of the tool, and
    // no retry may hold the program up: the job ends unfinished.
    if (stopsignals::Requested()) {
        Cancel();
        return false;
    }
    // Reselecting the block puts the head back where the failed read left
    // off; a read of the selected block then repeats it.
    const bool warmUp = m_phase != Phase::Output;
    bool selected = false;
    for (int i = 0; i < kBlockRetries && !selected; ++i)
        selected = SelectBlock(m_currentBlock);
    if (!selected) {
        Fail(warmUp ? kCodeWarmUpSelect : kCodeOutputSelect, SelectFailureCause(),
             numbers::Format(m_selectRefused ? "Block %u was not read, and the tool refused its selection %d "
                                               "times."
                                             : "Block %u was not read, and the tool did not answer its "
                                               "selection %d times.",
                             unsigned(m_currentBlock), kBlockRetries));
        return false;
    }
    for (int i = 0; i < kBlockRetries; ++i)
        if (ReadFirstBlock(m_block))
            return true;
    Fail(
        warmUp ? kCodeWarmUpRead : kCodeOutputRead, FailureCause::ToolSilent,
        numbers::Format("Block %u did not come whole in %d reads.", unsigned(m_currentBlock), kBlockRetries));
    return false;
}

void DalkDownload::Feed(Record&& record) {
    switch (m_phase) {
    case Phase::Prefix:
        // Only copied: the head's first records precede a settled sample.
        if (!WriteRecord(record.bytes))
            return;
        ++m_sampleCounter;
        if (--m_prefixLeft == 0)
            m_phase = Phase::HeadSearch;
        return;
    case Phase::HeadSearch:
        m_lookahead.push_back(std::move(record));
        if (m_lookahead.size() == kHeadSearchRecords)
            EndHeadSearch();
        return;
    case Phase::WarmUp:
    case Phase::Output:
        Process(std::move(record));
        return;
    }
}

void DalkDownload::EndHeadSearch() {
    RecordDecoder& decoder = m_host.Decoder();
    auto headBytes = [](const Record& r) { return std::span<const uint8_t>(r.bytes).last<4>(); };
    for (const Record& r : m_lookahead)
        if (r.bytes.size() >= 4 && decoder.DecodeHeadVoltage(headBytes(r)))
            break;
    for (const Record& r : m_lookahead)
        if (r.bytes.size() >= 4 && decoder.DecodeHeadCurrent(headBytes(r)))
            break;
    // The filter history starts full of the first record to be decoded, so
    // the first rows are not pulled towards zero.
    decoder.ResetHistory();
    m_history = 0;
    if (!m_lookahead.empty())
        for (int i = 0; i < m_filterWidth; ++i)
            if (decoder.DecodeRecord(m_lookahead.front().bytes))
                ++m_history;
    m_phase = Phase::WarmUp;
    std::vector<Record> pending = std::move(m_lookahead);
    m_lookahead.clear();
    for (Record& r : pending) {
        if (m_state != DownloadState::Running)
            return;
        Process(std::move(r));
    }
}

void DalkDownload::Process(Record&& record) {
    if (m_skipBlock && *m_skipBlock == record.block)
        return;
    RecordDecoder& decoder = m_host.Decoder();
    if (m_phase == Phase::WarmUp) {
        if (m_history < 2 * m_filterWidth) {
            if (!WriteRecord(record.bytes))
                return;
            if (decoder.DecodeRecord(record.bytes)) {
                ++m_history;
                m_lastRecord = std::move(record.bytes);
            }
            return;
        }
        m_phase = Phase::Output;
    }
    if (!decoder.DecodeRecord(record.bytes)) {
        // The end marker: the head wrote nothing more into this block.
        m_skipBlock = record.block;
        if (m_request.avoidEof && record.block + 1 < m_endBlock)
            m_sampleCounter += m_recordsPerBlock - record.index;
        return;
    }
    if (!WriteRecord(record.bytes))
        return;
    m_lastRecord = std::move(record.bytes);
    if (!WriteRow())
        return;
    ++m_sampleCounter;
}

bool DalkDownload::WriteRecord(const std::vector<uint8_t>& record) {
    const BinFileResult r = m_bin.Append(record);
    if (!r.Ok()) {
        Fail(kCodeFileFailed, FailureCause::Other, r.message);
        return false;
    }
    return true;
}

double DalkDownload::RowTime() const {
    const double seconds = m_timeBase + double(m_sampleCounter) * m_subsample / 15.0;
    return m_timeUnit.Shown(seconds);
}

bool DalkDownload::WriteRow() {
    const double t = RowTime();
    std::string line = numbers::Format("%12.*f", m_timeUnit.decimals, t);
    line += m_host.Decoder().FilteredRowText();
    line += '\n';
    if (!m_data.Write(line)) {
        Fail(kCodeFileFailed, FailureCause::Other, DataFileFailure());
        return false;
    }
    ++m_rowsWritten;
    return true;
}

void DalkDownload::Finish() {
    if (m_phase == Phase::Prefix || m_phase == Phase::HeadSearch)
        EndHeadSearch();
    if (m_state != DownloadState::Running)
        return;
    // The centred filter lags the newest record; repeating the last one
    // lets it reach the end of the job.
    if (!m_lastRecord.empty()) {
        RecordDecoder& decoder = m_host.Decoder();
        for (int i = 0; i < m_filterWidth; ++i) {
            decoder.DecodeRecord(m_lastRecord);
            if (!WriteRow())
                return;
            ++m_sampleCounter;
        }
    }
    // Both files reach the disk before either takes its name, and a
    // failed second name takes the first back: a failure leaves the earlier
    // job's pair as it was.
    OutputFile* const files[] = {&m_bin.File(), &m_data};
    if (!OutputFile::StoreTogether(files)) {
        // Both stand but the disk did not confirm them: said as such, and
        // not as completed (the tool's memory is not to be cleared on it).
        if (m_bin.File().Stored() && m_data.Stored())
            Fail(kCodeFileFailed, FailureCause::Other,
                 "Binary file " + m_bin.File().Path() + " and data file " + m_data.Path() + " were " +
                     m_data.Failure());
        else
            Fail(kCodeFileFailed, FailureCause::Other,
                 m_bin.File().Failure().empty() ? DataFileFailure() : m_bin.FailureText());
        return;
    }
    m_binOpen = false;
    m_dataOpen = false;
    m_state = DownloadState::Completed;
    m_progress.status = kStatusCompleted;
    m_progress.position = m_progress.high;
    if (m_showProgress)
        m_showProgress();

    MessageSink& messages = m_host.Messages();
    messages.LogAndShowMessage(kCodeCompleted, kStringDownloaded, {}, "Message");
    messages.LogMessage(0, kStringDownloadedLog, m_request.jobText);
    const auto tools = m_host.Decoder().EmptyRecordCounts();
    std::string report;
    if (tools.size() > 1) {
        for (const auto& tool : tools) {
            if (!tool.hasSelectedChannel)
                continue;
            const double percent =
                m_sampleCounter > 0
                    ? std::min(100.0, double(tool.emptyRecordCount) / double(m_sampleCounter) * 100.0)
                    : 0.0;
            report += tool.name + numbers::Format(": %0.2f %% \n", percent);
        }
    }
    if (!report.empty())
        messages.LogAndShowMessage(kCodeCanErrors, kStringBlank, "CAN errors percentage by Tool: \n" + report,
                                   "Message");
}

void DalkDownload::CloseFiles() {
    DropAskedBlock();
    // A job that did not come whole is not left behind to be taken for one;
    // a file of an earlier run is not this run's to delete.
    if (m_binOpen)
        m_bin.Discard();
    m_binOpen = false;
    if (m_dataOpen)
        m_data.Discard();
    m_dataOpen = false;
}

std::string DalkDownload::DataFileFailure() const {
    std::string reason = m_data.Failure();
    if (reason.empty())
        reason = errno != 0 ? std::strerror(errno) : "The file could not be written";
    return "Data file " + m_request.dataPath + " could not be written: " + reason;
}

FailureCause DalkDownload::SelectFailureCause() const {
    return m_selectRefused ? FailureCause::Other : FailureCause::ToolSilent;
}

void DalkDownload::Fail(int code, FailureCause cause, const std::string& reason) {
    // The files of a job that did not come whole go; the operator is told
    // how far it came.
    const bool hadFiles = m_binOpen && m_dataOpen;
    const bool anyFile = m_binOpen || m_dataOpen;
    CloseFiles();
    const std::string earlier = anyFile ? EarlierFilesText({&m_bin.File(), &m_data}) : std::string();
    m_state = DownloadState::Failed;
    m_progress.status = kStatusFailed;
    m_progress.position = m_progress.high;
    if (m_showProgress)
        m_showProgress();
    std::string text = reason;
    if (hadFiles)
        text += numbers::Format("\n%u of %u blocks had come; ", unsigned(m_blocksDone),
                                unsigned(m_endBlock - m_startBlock)) +
                NewFilesText({&m_bin.File(), &m_data}, "the unfinished .BIN and data files were deleted.");
    if (!earlier.empty())
        text += (hadFiles ? " " : "\n") + earlier;
    PostFailure(m_host.Messages(), cause, code, m_request.jobIndex, text);
}

void DalkDownload::Cancel() {
    if (m_state != DownloadState::Running)
        return;
    CloseFiles();
    m_state = DownloadState::Canceled;
    m_progress.status = kStatusCanceled;
    m_progress.position = m_progress.high;
}
