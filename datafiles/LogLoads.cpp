/*
 * Loads a time data file or a depth recorder's file into the document and puts both on one clock,
 * whose zero is LogStartTime. Each load writes the record, plot state and title through an Edit,
 * so observers are told when the function returns, on success and on a later failure alike. Time
 * data set the clock; a depth file sets it only when no time data are loaded, and otherwise gets
 * an offset in seconds against it. The start of a depth record comes from its file, the operator
 * or the clock.
 */
#include "datafiles/LogLoads.h"

#include "datafiles/DepthFileReader.h"
#include "datafiles/DepthQueries.h"
#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/TimeDataLoader.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "res/StringIds.h"
#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <cstdlib>

namespace {

const char kCaption[] = "Message";

// An offset beyond this (about 11.6 days) is a wrong date, not a lag.
constexpr int64_t kMaxOffsetSeconds = 1000000;

void Report(MessageSink& messages, const TimeDataLoader::Failure& failure) {
    messages.PostError(failure.code, failure.stringId, failure.extraText, kCaption);
}

// The start the depth file gives, else time 0 of the clock.
CTime AutomaticStart(const LogDocument& logs) {
    return logs.Depth().fileDateKnown ? logs.Depth().fileDate : CTime(logs.LogStartTime());
}

// Reads the document as it stands, so a load has to store its new dates there before it asks for a
// start.
DepthStartDates DatesOf(const LogDocument& logs) {
    DepthStartDates dates;
    dates.initial = CTime(logs.LogStartTime());
    dates.depthFileDateKnown = logs.Depth().fileDateKnown;
    dates.depthFileDate = logs.Depth().fileDate;
    dates.dataFileDateKnown = logs.Time().loaded;
    if (dates.dataFileDateKnown)
        dates.dataFileDate = CTime(logs.LogStartTime());
    return dates;
}

// The operator's start, unless both dates are known and agree.
CTime ConfirmedStart(const LogDocument& logs, const ConfirmDepthStart& confirmStart) {
    const DepthStartDates dates = DatesOf(logs);
    // Two known and equal dates leave nothing to ask, so the operator is not disturbed.
    if (dates.depthFileDateKnown && dates.dataFileDateKnown && dates.depthFileDate == dates.dataFileDate)
        return dates.depthFileDate;
    // An empty callback and a cancelled question both fall through to the automatic start.
    if (confirmStart)
        if (const std::optional<CTime> chosen = confirmStart(dates))
            return *chosen;
    return AutomaticStart(logs);
}

// The depth record placed on the clock again (the start asked unless both
// dates agree); false without depth data.
bool PlaceDepthStart(const LogDocument& logs, LogDocument::Edit& edit,
                     const ConfirmDepthStart& confirmStart) {
    if (!logs.Depth().loaded || !logs.DepthRecord().loaded)
        return false;
    const CTime start = ConfirmedStart(logs, confirmStart);
    DataFileRecord& record = edit.Depth().record;
    record.startTime = start;
    // Positive when the depth record starts after the log: a start at 10:05:00 on a log from
    // 10:00:00 gives 300.
    record.timeOffset = static_cast<float>(start.GetTime() - logs.LogStartTime());
    return true;
}

} // namespace

TimeLoadResult LoadTimeData(LogDocument& logs, const TimeLoadRequest& request, MessageSink& messages) {
    TimeLoadResult result;
    TimeDataLoader loader(request.textFormat);
    // Both steps come before the Edit is made, so a failure here leaves the earlier data alone and
    // tells no observer.
    if (!loader.Open(request.path) || !loader.ReadHeader()) {
        Report(messages, loader.GetFailure());
        return result;
    }

    // The header is good: from here the previous data are gone. The
    // observers hear of it once the load is whole.
    LogDocument::Edit edit(logs, LogChange::TimeRows);
    result.headerRead = true;
    LogDocument::TimeLog& time = edit.Time();
    time.textFormat = request.textFormat;
    if (request.header)
        request.header->m_startDateText = loader.StartDateText();
    time.record.Clear();
    time.filePath = request.path;
    // "run.1.las" gives "run". Without a dot, find returns npos and substr takes the whole title.
    time.stem = request.title.substr(0, request.title.find('.'));
    // Set before the columns and rows are read; the failure paths below take it back through
    // ClearTimeData.
    time.loaded = true;
    // The open Edit holds this back. At its end observers hear Titles first, then TimeRows.
    logs.SetTimeTitle(request.title);

    PlotState& axis = edit.TimeAxis();
    time.rowSkipBytes = 0;
    // The result is kept rather than tested at once, so that the row prefix length is stored for a
    // failed read as well.
    const bool columns = loader.ReadColumns(axis);
    time.rowSkipBytes = loader.RowSkipBytes();
    if (!columns) {
        Report(messages, loader.GetFailure());
        logs.ClearTimeData();
        return result;
    }
    time.channelCount = loader.ChannelCount();

    const auto ask = [&messages] {
        // Only answer 1 lets the load go on; any other refuses the data, and the failure code 410
        // below stands for that refusal.
        return messages.AskQuestionUnlogged(410, kInvalidDataPoints, {}, kCaption) == 1;
    };
    if (!loader.ReadData(axis, ask)) {
        // A refused question was the operator's own answer.
        if (loader.GetFailure().code != 410)
            Report(messages, loader.GetFailure());
        logs.ClearTimeData();
        return result;
    }
    // A row that stops the reading does not fail the load; the operator is told its line.
    if (loader.StopLine() > 0)
        messages.PostWarning(412, kRowsEndAtBadRow, std::to_string(loader.StopLine()));
    time.accelZChannel = loader.AccelZChannel();
    time.pressureChannel = loader.PressureChannel();
    time.temperatureChannel = loader.TemperatureChannel();

    if (request.header)
        request.header->m_endDateText = loader.EndDateText(loader.TimeSpan().end);
    loader.FinishRanges(axis);
    // Replaces the whole record, so the title has to be set after it. The loader's own record is
    // moved from here, and the start is read from time.record below.
    time.record = std::move(loader.Record());
    time.record.title = request.title;
    time.fullStart = loader.TimeSpan().start;
    time.fullEnd = loader.TimeSpan().end;
    time.fromSurvey = false;
    // Must come before PlaceDepthStart, which offers this time as the data file's date and
    // measures the depth offset from it.
    edit.SetLogStartTime(time.record.startTime.GetTime());

    // Depth data go on the new clock (the view state shows both whole).
    const bool depthLoaded = PlaceDepthStart(logs, edit, request.confirmDepthStart);
    axis.loaded = 1;

    messages.LogMessage(0, kDataFilePlotted, request.path);
    messages.LogMessage(0, kDataPlotReferenceTime, time.record.startTime.Format("%d-%m-%y, %H:%M:%S"));
    if (depthLoaded)
        edit.Also(LogChange::Synchronisation);
    result.loaded = true;
    return result;
}

bool ResyncDepthStart(LogDocument& logs, const ConfirmDepthStart& confirmStart) {
    // Checked before the Edit is made, because an Edit tells observers when it ends even if
    // nothing was placed.
    if (!logs.Depth().loaded || !logs.DepthRecord().loaded)
        return false;
    LogDocument::Edit edit(logs, LogChange::Synchronisation);
    return PlaceDepthStart(logs, edit, confirmStart);
}

DepthLoadResult LoadDepthData(LogDocument& logs, const DepthLoadRequest& request, MessageSink& messages) {
    DepthLoadResult result;
    // Made before the file is read, unlike in LoadTimeData: the old depth data go even when the
    // file does not open, and observers must hear of that.
    LogDocument::Edit edit(logs, LogChange::DepthRows);
    LogDocument::DepthLog& depth = edit.Depth();
    depth.record.Clear();
    depth.depthTrack = depth.speedTrack = depth.tensionTrack = -1;
    depth.meanSpeed = 0.1f;
    depth.fewSpeedSamples = 1;
    depth.fileDateKnown = false;
    depth.rowLeadingToken = false;

    // Whatever the file holds, the old depth data are gone now; a file that
    // does not read leaves none rather than half of them.
    DepthFileData data;
    std::string failure;
    const DepthLoadError error = ReadDepthFile(request.path, request.fileType, data, &failure);
    if (error == DepthLoadError::NotOpened) {
        messages.PostError(452, kCouldNotOpenFile, inputfile::Said(request.path, failure));
        logs.ClearDepthData();
        return result;
    }
    // From here the caller sees the file as opened, even if its contents are then refused.
    result.opened = true;
    depth.filePath = request.path;
    if (error != DepthLoadError::None) {
        if (error == DepthLoadError::Wrapped)
            messages.PostError(454, kWrappedLasNotRead);
        else if (error == DepthLoadError::NotANumber)
            messages.PostError(454, kFirstRowNotNumbers, StopPlace(data));
        else
            messages.PostError(error == DepthLoadError::NoMarker ? 453 : 454, kIncorrectDepthDataFormat);
        logs.ClearDepthData();
        return result;
    }

    // The column is tested first as the more exact place; with stopLine alone only the line can be
    // named. Either way the load goes on.
    if (data.stopColumn > 0)
        messages.PostWarning(455, kRowsEndAtNotANumber, StopPlace(data));
    else if (data.stopLine > 0)
        messages.PostWarning(455, kRowsEndAtBadRow, std::to_string(data.stopLine));
    depth.synchronizedFile = data.synchronizedFile ? 1 : 0;
    depth.rowLeadingToken = data.rowLeadingToken;
    // The file's date must be in the document before the start is chosen below, since
    // ConfirmedStart and AutomaticStart read it from there.
    depth.fileDateKnown = data.dateKnown;
    if (data.dateKnown)
        depth.fileDate = data.fileDate;

    // The start of the depth record on the time data's clock.
    const bool timeData = logs.Time().loaded;
    const CTime start = !depth.synchronizedFile && request.confirmDate
                            ? ConfirmedStart(logs, request.confirmStart)
                            : AutomaticStart(logs);
    depth.loaded = true;
    // Without time data the record's own start becomes time 0, so the offset worked out next is 0.
    if (!timeData)
        edit.SetLogStartTime(start.GetTime());
    int64_t offset = start.GetTime() - logs.LogStartTime();
    depth.offsetValid = 1;
    // Checked in both directions. Starts 11 days apart differ by 950,400 s and keep their offset;
    // 12 days make 1,036,800 s, so the offset becomes 0 and is marked as not valid.
    if (std::llabs(offset) > kMaxOffsetSeconds) {
        depth.offsetValid = 0;
        offset = 0;
    }

    DataFileRecord& record = depth.record;
    // Replaces the whole record, so title, start and offset are set after it.
    record = std::move(data.record);
    record.title = request.fileName;
    record.startTime = start;
    // The limit above keeps this exact, as a float holds every whole number up to 16,777,216.
    record.timeOffset = static_cast<float>(offset);
    depth.depthTrack = data.depthTrack;
    depth.speedTrack = data.speedTrack;
    depth.tensionTrack = data.tensionTrack;

    PlotState& axis = edit.DepthAxis();
    const int tracks = record.Channels();
    axis.channelCount = static_cast<uint8_t>(tracks);
    axis.channelLabels = data.labels;
    axis.timeLabel = data.timeLabel;
    for (int t = 0; t < tracks; ++t) {
        axis.scaleMin[t] = data.scaleMin[t];
        axis.scaleMax[t] = data.scaleMax[t];
        axis.penWidth[t] = data.penWidth[t];
        axis.channelColor[t] = data.colors[t];
        axis.hidden[t] = data.hidden[t];
    }
    // Needs the new record and its depth track in place, so it comes after the move.
    const depthdata::MeanSpeed speed = depthdata::ComputeMeanSpeed(record, depth.depthTrack);
    depth.meanSpeed = speed.meanSpeed;
    depth.fewSpeedSamples = speed.fewSamples ? 1 : 0;
    axis.loaded = 1;
    messages.LogMessage(0, kDepthFilePlotted, depth.filePath);
    messages.LogMessage(0, kDepthPlotReferenceTime, start.Format("%d-%m-%y, %H:%M:%S"));
    logs.SetDepthTitle(request.fileName);
    result.loaded = true;
    // This is the start chosen, even where the offset was too large and was set to 0.
    result.start = start;
    return result;
}
