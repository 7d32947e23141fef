#include "transfer/DownloadStatus.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"

namespace download {

std::string PercentText(double done, double total) {
    const double percent = total > 0.0 ? done / total * 100.0 : 100.0;
    return numbers::Format("%0.2f%%", percent);
}

std::string JobNumberText(int jobIndex) {
    return numbers::Format("Job #: %i \n", jobIndex + 1);
}

void PostFailure(MessageSink& messages, FailureCause cause, int code, int jobIndex,
                 const std::string& reason) {
    if (cause == FailureCause::ToolSilent)
        messages.ShowError(code, kStringTimeout, {}, "Connection Error");
    messages.PostError(code, kJobDownloadFailed, JobNumberText(jobIndex) + reason);
}

} // namespace download
