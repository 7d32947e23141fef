#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

inline const char* const kStatusCompleted = "Download Completed";
inline const char* const kStatusFailed = "Download Failed";
inline const char* const kStatusCanceled = "Canceled";

// "%0.2f%%" of done out of total; an empty total counts as all done.
std::string PercentText(double done, double total);

} // namespace download
