/*
 * Fetches one job's pages from the tool into a .BIN file, in short steps that the owner calls one
 * after another. Start builds the file header, opens the file and sets the first phase; each Step
 * then does one piece of work and leaves in m_nextStepMs the delay until the next. Pages are asked
 * for in batches: a batch is received whole, its damaged pages are fetched again singly, and only
 * then is it appended to the file. The current page, the batch size and the reply buffer carry the
 * batch through these phases. The run ends as completed, failed or canceled.
 */
#include "transfer/VornMDownload.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "platform/Bytes.h"
#include "platform/DayCount.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "transfer/DownloadLink.h"
#include "transfer/TransferHost.h"

#include <algorithm>

using namespace download;

namespace {

constexpr int kWirelessBox = 4;

} // namespace

VornMDownload::VornMDownload(TransferHost& host) : m_host(host) {}

// Destroying a running download cancels it, so its unfinished file is discarded.
VornMDownload::~VornMDownload() {
    if (m_state == DownloadState::Running)
        Cancel();
}

// False has two meanings: a download already running is left untouched, whereas a refused job or a
// file error ends this run as failed, with the message posted by Fail.
bool VornMDownload::Start(const VornMDownloadRequest& request) {
    if (m_state == DownloadState::Running)
        return false;
    m_request = request;
    m_state = DownloadState::Running;
    m_progress = {};
    // Has to be cleared before the first possible Fail, which would otherwise discard a file that
    // this run never opened.
    m_binOpen = false;
    m_pagesPerRequest = m_host.BoxKind() == kWirelessBox ? kWirelessPagesPerRequest : kWiredPagesPerRequest;

    BinFileHeader header;
    // Built before the file is opened, so a refused job creates no file.
    const BinFileResult built = BuildVornMHeader(header, m_host.Tool().VornMDirectory(),
                                                 {request.jobIndex, request.connectionTime, request.latitude,
                                                  m_host.Tool().m_axisRecordA, m_host.Tool().m_axisRecordB});
    if (!built.Ok()) {
        Fail(kCodeJobRefused, FailureCause::Other, built.message);
        return false;
    }
    m_firstPage = header.vornM.firstPage;
    m_lastPage = header.vornM.lastPage;
    m_currentPage = m_firstPage;
    m_progress.low = m_firstPage;
    m_progress.high = m_lastPage;
    m_progress.position = m_firstPage;
    m_host.ApplyLatitude(request.latitude);

    BinFileResult written = m_bin.Open(request.binPath);
    // Taken from Open alone: if WriteHeader fails afterwards, the flag is still set and Fail
    // discards the opened file.
    m_binOpen = written.Ok();
    if (written.Ok())
        written = m_bin.WriteHeader(header);
    if (!written.Ok()) {
        Fail(kCodeFileFailed, FailureCause::Other, written.message);
        return false;
    }

    const auto axisA = m_host.Tool().m_axisRecordA;
    const int axisSerial = axisA[0] + 1000 * axisA[1];
    // A little-endian day number: the bytes 0x10 0x27 give 10000. It is passed on together with
    // the connection's day count from 2000.
    const int64_t calibrationDay = bytes::U16LE(axisA.data() + 2);
    const BinTime& t = request.connectionTime;
    const int64_t connectionDay = daycount::DaysSince2000(2000 + t.year, t.month, t.day);
    // Only advice: the download goes on after the box.
    if (AssemblyCalibrationAdvised(header.vornM.ViduSerial(), axisSerial, calibrationDay, connectionDay))
        m_host.ShowBox("An Assembly Calibration should be performed", "Warning");

    // Nothing has been sent to the tool for the pages yet; the zero delay lets the first Step do
    // so at once.
    m_phase = Phase::Preparing;
    m_attempts = 0;
    m_nextStepMs = 0;
    return true;
}

// True means that another call is wanted after m_nextStepMs; false means that the run is over or
// was never started.
bool VornMDownload::Step() {
    if (m_state != DownloadState::Running)
        return false;
    switch (m_phase) {
    case Phase::Preparing:
        PrepareStep();
        break;
    case Phase::Receiving:
        ReceiveStep();
        break;
    case Phase::Repairing:
        RepairStep();
        break;
    }
    return m_state == DownloadState::Running;
}

// Each call makes one attempt. A nonzero result of the send counts as the tool's acknowledgement
// and leads straight to the first page request.
void VornMDownload::PrepareStep() {
    const uint8_t data = kVornPrepareData;
    ++m_attempts;
    if (m_host.Senders().SendVornCommand(kVornPrepare, 1, &data, 0, nullptr) != 0) {
        m_currentPage = m_firstPage;
        // Both page numbers are inclusive, hence the + 1. With pages 10 to 29 and a limit of 8 the
        // batches are 8, 8 and 4 pages.
        m_requestPages = int(std::min<uint32_t>(m_lastPage - m_currentPage + 1, uint32_t(m_pagesPerRequest)));
        SendRequest(false);
        m_nextStepMs = kFirstStepMs;
        return;
    }
    if (m_attempts >= kPrepareAttempts) {
        Fail(kCodeTransferAborted, FailureCause::ToolSilent,
             numbers::Format("The tool did not acknowledge the download after %d attempts.", m_attempts));
        return;
    }
    // Drops whatever is still queued, so a late answer is not mixed up with that of the next
    // attempt.
    m_host.LinkPort().Purge();
    m_nextStepMs = kPollMs;
}

// A new batch starts counting at attempt 1, a repeated one counts on. The delay is left to the
// caller: a new batch gets its own first delay, a repeat keeps the polling delay set by
// ReceiveStep.
void VornMDownload::SendRequest(bool repeated) {
    m_attempts = repeated ? m_attempts + 1 : 1;
    m_polls = 0;
    m_stalls = 0;
    m_lastCount = 0;
    m_patience = repeated ? kRepeatedRequestPatience : kFirstRequestPatience;
    m_phase = Phase::Receiving;
    // ReceiveStep goes by the number of queued bytes alone, so leftovers of an earlier reply must
    // be gone before the request is sent.
    m_host.LinkPort().Purge();
    // The acknowledgement only tells that the frame arrived; the pages that
    // follow (or their absence) decide what happens next.
    const auto data = SendPagesData(m_currentPage, uint8_t(m_requestPages));
    m_host.Senders().SendVornCommand(kVornSendPages, int(data.size()), data.data(), 0, nullptr);
}

// Nothing is read until the whole batch is in the queue. Until then each call only compares the
// byte count with that of the previous poll.
void VornMDownload::ReceiveStep() {
    m_nextStepMs = kPollMs;
    Port& port = m_host.LinkPort();
    const int need = m_requestPages * int(kPageOnWire);
    const int count = port.BytesInQueue();
    if (count < need) {
        // Counts polls in a row without new bytes; any change starts it again at 0. The poll count
        // next to it keeps growing, so a reply that trickles in is still given up in the end.
        m_stalls = count == m_lastCount ? m_stalls + 1 : 0;
        m_lastCount = count;
        ++m_polls;
        if (m_stalls < kStallPolls && m_polls < m_patience)
            return;
        // The attempt count includes the request now waiting, so the limit is the total number of
        // requests sent for this batch.
        if (m_attempts >= kRequestAttempts) {
            Fail(kCodeTransferAborted, FailureCause::ToolSilent,
                 numbers::Format("Pages %u to %u did not come after %d requests.", m_currentPage,
                                 m_currentPage + uint32_t(m_requestPages) - 1, m_attempts));
            return;
        }
        SendRequest(true);
        return;
    }
    m_reply.assign(size_t(need), 0);
    if (port.Read(m_reply.data(), need) != need) {
        if (m_attempts >= kRequestAttempts) {
            Fail(kCodeTransferAborted, FailureCause::ToolSilent,
                 numbers::Format("Pages %u to %u did not come whole after %d requests.", m_currentPage,
                                 m_currentPage + uint32_t(m_requestPages) - 1, m_attempts));
            return;
        }
        SendRequest(true);
        return;
    }
    m_progress.position = m_currentPage;
    m_progress.status = PercentText(double(m_currentPage - m_firstPage), double(m_lastPage - m_firstPage));
    // The bad pages come back as positions within the batch, not as page numbers of the tool.
    CheckPageReply(m_reply, size_t(m_requestPages), m_badPages);
    if (m_badPages.empty()) {
        CommitRequest();
        return;
    }
    m_repairing = 0;
    SendResend(false);
}

// The attempt count is used again here, now for a single page, and starts at 1 for each damaged
// page.
void VornMDownload::SendResend(bool repeated) {
    m_attempts = repeated ? m_attempts + 1 : 1;
    m_polls = 0;
    m_patience = repeated ? kRepeatedResendPatience : kFirstResendPatience;
    m_phase = Phase::Repairing;
    m_nextStepMs = kPollMs;
    m_host.LinkPort().Purge();
    // Position to page number: with the batch starting at page 100, bad position 3 asks for page
    // 103.
    const auto data = ResendPageData(m_currentPage + uint32_t(m_badPages[m_repairing]));
    m_host.Senders().SendVornCommand(kVornResendPage, int(data.size()), data.data(), 0, nullptr);
}

void VornMDownload::RepairStep() {
    m_nextStepMs = kPollMs;
    Port& port = m_host.LinkPort();
    const uint32_t page = m_currentPage + uint32_t(m_badPages[m_repairing]);
    bool resend = false;
    if (port.BytesInQueue() >= int(kPageOnWire)) {
        std::array<uint8_t, kPageOnWire> wire{};
        if (port.Read(wire.data(), int(wire.size())) == int(wire.size()) && PageIntact(wire)) {
            // The good copy goes into the slot of the damaged one, so the batch keeps its page
            // order.
            std::copy(wire.begin(), wire.end(),
                      m_reply.begin() + std::ptrdiff_t(m_badPages[m_repairing] * kPageOnWire));
            // With the last damaged page replaced the batch is written; otherwise the next one is
            // requested.
            if (++m_repairing == m_badPages.size())
                CommitRequest();
            else
                SendResend(false);
            return;
        }
        // A full page that fails its check is asked for again at once, while an incomplete one is
        // waited for until the patience runs out.
        resend = true;
    } else {
        resend = ++m_polls >= m_patience;
    }
    if (!resend)
        return;
    if (m_attempts >= kResendAttempts) {
        Fail(kCodeTransferAborted, FailureCause::Other,
             numbers::Format("Page %u did not come right after %d requests.", page, m_attempts));
        return;
    }
    SendResend(true);
}

// Only the first kPageSize bytes of each page on the wire go into the file. The current page moves
// on after the whole batch is appended, so a write error leaves it at the start of the batch.
void VornMDownload::CommitRequest() {
    for (int i = 0; i < m_requestPages; ++i) {
        const BinFileResult r =
            m_bin.Append(std::span<const uint8_t>(m_reply).subspan(size_t(i) * kPageOnWire, kPageSize));
        if (!r.Ok()) {
            Fail(kCodeFileFailed, FailureCause::Other, r.message);
            return;
        }
    }
    m_currentPage += uint32_t(m_requestPages);
    if (m_currentPage > m_lastPage) {
        Complete();
        return;
    }
    m_requestPages = int(std::min<uint32_t>(m_lastPage - m_currentPage + 1, uint32_t(m_pagesPerRequest)));
    SendRequest(false);
    m_nextStepMs = kNextRequestMs;
}

void VornMDownload::Complete() {
    const BinFileResult closed = m_bin.Close();
    // After a failed Close the flag stays set, so Fail still discards the file and adds the page
    // count to its message.
    if (closed.Ok())
        m_binOpen = false;
    if (!closed.Ok()) {
        // Stored but not confirmed by the disk: said as such, and not as
        // completed (the tool's memory is not to be cleared on it).
        const OutputFile& file = m_bin.File();
        Fail(kCodeFileFailed, FailureCause::Other,
             file.Stored() ? "Binary file " + file.Path() + " was " + file.Failure() : closed.message);
        return;
    }
    m_state = DownloadState::Completed;
    m_progress.status = kStatusCompleted;
    m_progress.position = m_lastPage;
    if (m_showProgress)
        m_showProgress();
    m_host.Messages().LogAndShowMessage(kCodeCompleted, kStringDownloaded, {}, "Message");
}

// The state is final before the progress callback and the message, so code reached from either
// already finds the run ended. The text on earlier files is fetched after Discard, while the flag
// copy still tells that there was a file.
void VornMDownload::Fail(int code, FailureCause cause, const std::string& why) {
    // A job that did not come whole is not left behind to be taken for one;
    // a file of an earlier run is not this run's to delete.
    const bool hadFile = m_binOpen;
    if (m_binOpen)
        m_bin.Discard();
    const std::string earlier = hadFile ? EarlierFilesText({&m_bin.File()}) : std::string();
    m_binOpen = false;
    m_state = DownloadState::Failed;
    m_progress.status = kStatusFailed;
    m_progress.position = m_lastPage;
    if (m_showProgress)
        m_showProgress();
    std::string text = why;
    // Counts fully appended batches only: with first page 10, last page 29 and current page 26 it
    // says 16 of 20.
    if (hadFile)
        text += numbers::Format("\n%u of %u pages had come; ", m_currentPage - m_firstPage,
                                m_lastPage - m_firstPage + 1) +
                NewFilesText({&m_bin.File()}, "the unfinished .BIN file was deleted.");
    if (!earlier.empty())
        text += " " + earlier;
    PostFailure(m_host.Messages(), cause, code, m_request.jobIndex, text);
}

// Ends the run quietly: unlike Fail it posts no message and does not call the progress callback. A
// second call, or one after the end, changes nothing.
void VornMDownload::Cancel() {
    if (m_state != DownloadState::Running)
        return;
    if (m_binOpen)
        m_bin.Discard();
    m_binOpen = false;
    m_state = DownloadState::Canceled;
    m_progress.status = kStatusCanceled;
    m_progress.position = m_lastPage;
}
