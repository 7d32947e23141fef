#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class MessageSink;
class OutputFile;

// Where a download stands, for the dialog that shows it.
enum class DownloadState { Idle, Running, Completed, Failed, Canceled };

struct DownloadProgress {
    int64_t low = 0; // progress bar range
    int64_t high = 0;
    int64_t position = 0;
    std::string status; // "12.50%", "Download Completed", "Download Failed", "Canceled"
};

// Shows the progress to the operator at once; the downloads call it when
// they end, before a message box covers the dialog.
using ShowProgressFn = std::function<void()>;

namespace download {

// Messages of the download (code, string id).
constexpr int kCodeSelectRefused = 355;
constexpr int kCodeLaterJobSelect = 356;
constexpr int kCodeFirstJobSelect = 357;
constexpr int kCodeWarmUpSelect = 358;
constexpr int kCodeWarmUpRead = 359;
constexpr int kCodeOutputSelect = 360;
constexpr int kCodeOutputRead = 361;
constexpr int kCodeCompleted = 362;
constexpr int kCodeCanErrors = 363;
// A download that ends without one of the codes above: the job's header or
// directory cannot be downloaded as they stand, a file could not be made or
// written, or the tool stayed silent through every repeated request.
constexpr int kCodeJobRefused = 364;
constexpr int kCodeFileFailed = 365;
constexpr int kCodeTransferAborted = 366;
constexpr unsigned kStringNotReceived = 167;
constexpr unsigned kStringTimeout = 134;
constexpr unsigned kStringDownloaded = 175;
constexpr unsigned kStringDownloadedLog = 242;
constexpr unsigned kStringBlank = 129;

// Why a download ended unfinished, for what the operator is shown.
enum class FailureCause {
    // The tool stopped answering (or never answered) on the link.
    ToolSilent,
    // Anything else: the job's header or directory refused, the tool's
    // refusal or a page that keeps coming wrong, a file not made or written.
    Other,
};

// The job as every post about it names it: "Job #: 2 \n" (index from 0).
std::string JobNumberText(int jobIndex);

// A download that ended unfinished: listed and logged with its code, the job
// and the reason, so that the session log keeps which job failed and why. A
// silent tool first shows the link's time-out box, as every exchange with a
// silent tool does (that box itself is neither listed nor logged).
void PostFailure(MessageSink& messages, FailureCause cause, int code, int jobIndex,
                 const std::string& reason);

// What a failed download says of the files it was to replace: "The earlier
// file <path> is unchanged." or "The earlier files <a> and <b> are
// unchanged."; one that this download's file replaced, and one that could
// not be put back (with where it is kept), are named as such. Empty when
// the download replaced nothing.
std::string EarlierFilesText(std::initializer_list<const OutputFile*> files);

// What a failed download says of its own files: `deleted` (the caller's
// "the unfinished ... were deleted.") when none of them stands; otherwise
// which stand under their names (a failure after the rename, such as the
// folder's sync) and under which names nothing new was stored.
std::string NewFilesText(std::initializer_list<const OutputFile*> files, const std::string& deleted);

inline const char* const kStatusCompleted = "Download Completed";
inline const char* const kStatusFailed = "Download Failed";
inline const char* const kStatusCanceled = "Canceled";

// "%0.2f%%" of done out of total; an empty total counts as all done.
std::string PercentText(double done, double total);

} // namespace download
