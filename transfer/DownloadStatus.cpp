/*
 * Words what the operator and the session log are told when a download ends unfinished. The file
 * texts are put together from what each OutputFile reports at the moment of the call, so they hold
 * only for that state of the files.
 */
#include "transfer/DownloadStatus.h"

#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "res/StringIds.h"

#include <vector>

namespace download {

std::string PercentText(double done, double total) {
    // Testing the total also keeps a division by zero out; 1 of 8 gives "12.50%".
    const double percent = total > 0.0 ? done / total * 100.0 : 100.0;
    return numbers::Format("%0.2f%%", percent);
}

std::string JobNumberText(int jobIndex) {
    return numbers::Format("Job #: %i \n", jobIndex + 1);
}

void PostFailure(MessageSink& messages, FailureCause cause, int code, int jobIndex,
                 const std::string& reason) {
    // There is no return here: a silent tool gets this box and then the post below as well.
    if (cause == FailureCause::ToolSilent)
        messages.ShowError(code, kStringTimeout, {}, "Connection Error");
    messages.PostError(code, kJobDownloadFailed, JobNumberText(jobIndex) + reason);
}

namespace {

std::string PathList(const std::vector<std::string>& paths) {
    std::string text;
    // Three paths read "a, b and c" and two read "a and b", as only the last one is joined by
    // "and".
    for (size_t i = 0; i < paths.size(); ++i)
        text += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i];
    return text;
}

std::string EarlierText(const std::vector<std::string>& paths, const char* one, const char* many) {
    if (paths.empty())
        return {};
    return (paths.size() == 1 ? "The earlier file " : "The earlier files ") + PathList(paths) +
           (paths.size() == 1 ? one : many);
}

} // namespace

std::string EarlierFilesText(std::initializer_list<const OutputFile*> files) {
    std::vector<std::string> kept, replaced, lost;
    std::string keptAside;
    for (const OutputFile* file : files) {
        if (!file->Replaces())
            continue;
        // The kept copy is asked for first and wins over the other states, since only its sentence
        // names where the earlier file now lies.
        if (!file->KeptCopy().empty())
            keptAside += std::string(keptAside.empty() ? "" : " ") + "The earlier file " + file->Path() +
                         " could not be put back; it is kept as " + file->KeptCopy() + ".";
        else if (file->Stored())
            replaced.push_back(file->Path());
        else
            (file->EarlierKept() ? kept : lost).push_back(file->Path());
    }
    std::string text;
    // Empty parts are left out and the others joined by one space, so a single kind of outcome
    // gives a single sentence.
    for (const std::string& part :
         {EarlierText(kept, " is unchanged.", " are unchanged."),
          EarlierText(replaced, " was replaced.", " were replaced."),
          EarlierText(lost, " could not be put back.", " could not be put back."), keptAside})
        if (!part.empty())
            text += (text.empty() ? "" : " ") + part;
    return text;
}

std::string NewFilesText(std::initializer_list<const OutputFile*> files, const std::string& deleted) {
    std::vector<std::string> stand, none;
    for (const OutputFile* file : files)
        (file->Stored() ? stand : none).push_back(file->Path());
    if (stand.empty())
        return deleted;
    std::string text =
        (stand.size() == 1 ? "this download's file stands as " : "this download's files stand as ") +
        PathList(stand);
    // Reached only when at least one file stands: of a and b with only a stored, the text ends
    // "stands as a; nothing new was stored as b."
    if (!none.empty())
        text += "; nothing new was stored as " + PathList(none);
    return text + ".";
}

} // namespace download
