/*
 * Writes the loaded depth data to a synchronised LAS file and then loads that file in their place.
 * The steps before the write only read the document, so cancelling or a failed write returns with
 * the depth data unchanged. After it, the program settings are updated, the depth data rebased and
 * the new file loaded, in that order and within one change scope.
 */
#include "datafiles/SyncDepthFile.h"

#include "datafiles/DepthFileReader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/LogLoads.h"
#include "datafiles/SyncDepthLas.h"
#include "platform/MessageSink.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/UnitTables.h"

#include <string>

bool SaveSynchronizedDepthFile(LogDocument& logs, bool quiet, const DisplayUnits& units,
                               ProgramContext& context, MessageSink& messages) {
    const DataFileRecord& record = logs.DepthRecord();
    if (!record.loaded)
        return false;
    if (logs.Depth().depthTrack < 0) {
        messages.LogAndShowMessage(148, kNoDepthChannel, {}, "Message");
        return false;
    }
    std::string path = SyncDepthLasPath(logs.Depth().filePath);
    if (!quiet) {
        path = Ui().GetSaveFileName("Save As", path, "LAS ASCII files (*.las)", "LAS");
        if (path.empty())
            return false;
    }
    const std::string fileName = proposedpath::FileNameOf(path);

    // The input points into the document instead of copying, so the text has to be built before
    // the rebase and the load below change that data.
    SyncDepthLasInput in;
    in.record = &record;
    in.labels = &logs.DepthAxis().channelLabels;
    in.depthTrack = logs.Depth().depthTrack;
    in.speedTrack = logs.Depth().speedTrack;
    in.tensionTrack = logs.Depth().tensionTrack;
    in.fileName = fileName;
    in.logStart = CTime(logs.LogStartTime());
    in.depthUnit = units.depth;
    // Built whole and put in place only once complete: a failure leaves
    // the record, its offset and the stored file type as they were.
    OutputFile file;
    // The conditions run left to right and stop at the first failure, so Finish is reached only
    // after a complete write.
    if (!file.Open(path) || !file.Write(BuildSyncDepthLas(in)) || !file.Finish()) {
        messages.PostError(504, kCouldNotOpenFile, ": " + path + " (" + file.Failure() + ")");
        return false;
    }
    context.SetOutputFolder(proposedpath::FolderOf(path));
    context.SetDepthFileType(DEPTH_FILE_LAS);

    // The new file takes the depth data's place: one change for the
    // observers, however it ends.
    LogDocument::ChangeScope scope(logs);
    logs.RebaseDepthOnClock(path, fileName);
    DepthLoadRequest request;
    request.path = path;
    request.fileName = fileName;
    request.fileType = DEPTH_FILE_LAS;
    request.confirmDate = false;
    const DepthLoadResult result = LoadDepthData(logs, request, messages);
    // Opening and loading are separate outcomes: the folder is remembered once the file opened,
    // even if its content was then refused.
    if (result.opened)
        context.SetLastUserFolder(proposedpath::FolderOf(path));
    return result.loaded;
}
