#include "transfer/DownloadStatus.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "res/StringIds.h"

#include <vector>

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

std::string EarlierFilesText(std::initializer_list<const OutputFile*> files) {
    std::vector<std::string> kept, lost;
    for (const OutputFile* file : files)
        if (file->Replaces())
            (file->EarlierKept() ? kept : lost).push_back(file->Path());
    const auto names = [](const std::vector<std::string>& paths) {
        std::string text;
        for (size_t i = 0; i < paths.size(); ++i)
            text += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i];
        return text;
    };
    std::string text;
    if (!kept.empty())
        text = (kept.size() == 1 ? "The earlier file " : "The earlier files ") + names(kept) +
               (kept.size() == 1 ? " is unchanged." : " are unchanged.");
    if (!lost.empty())
        text += std::string(text.empty() ? "" : " ") +
                (lost.size() == 1 ? "The earlier file " : "The earlier files ") + names(lost) +
                " could not be put back.";
    return text;
}

} // namespace download
