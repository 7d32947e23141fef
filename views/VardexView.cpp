#include "views/VardexView.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/JobHeader.h"
#include "datafiles/TimeDataLoader.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "views/AsciiView.h"
#include "views/ViewHost.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

const char kCaption[] = "Message";

// The folder of a path, without its trailing separator.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The folder the title's file is in: the path up to where the title begins.
std::string FolderBeforeTitle(const std::string& path, const std::string& title) {
    if (!title.empty() && path.size() > title.size() &&
        path.compare(path.size() - title.size(), title.size(), title) == 0) {
        std::string folder = path.substr(0, path.size() - title.size());
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    return FolderOf(path);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LoweredExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

void CVardexView::OnPlotData() {
    if (!m_host)
        return;
    if (m_logs.surveyHoldsTimeView) {
        m_host->Messages().ShowMessage(401, kCloseIntervalSelectionToPlot, {}, kCaption);
        return;
    }
    if (m_picking.Collecting()) {
        m_host->Messages().ShowMessage(402, kClosePointsCollection, {}, kCaption);
        return;
    }
    if (ChooseDataFile()) {
        ShowPlotted();
        return;
    }
    m_plotted = 0;
    m_logs.time.loaded = false;
    m_logs.SetTimeTitle({});
    update();
    if (m_textPane)
        m_textPane->update();
}

void CVardexView::ShowPlotted() {
    m_plotted = 1;
    m_zoomBoxStartEnabled = 1;
    m_zoomBoxApplyEnabled = 1;
    update();
    if (m_textPane)
        m_textPane->update();
}

bool CVardexView::ChooseDataFile() {
    if (!m_host)
        return false;
    std::string path =
        Ui().GetOpenFileName("Open", m_host->Context().LastUserFolder(),
                             "Log ASCII Standard (*.las *.LAS);;VARDEX text data files (*.txt *.TXT)");
    if (path.empty())
        return false;
    // A name typed without its extension is a text file.
    if (LoweredExtension(FileNameOf(path)).empty() && !inputfile::CanRead(path))
        path += ".txt";
    if (std::string failure; !inputfile::CanRead(path, &failure)) {
        ReportFailure(403, kCouldNotOpenFile, inputfile::Said(path, failure));
        return false;
    }
    m_filePath = path;
    m_fileTitle = FileNameOf(path);
    m_logs.time.textFormat = LoweredExtension(m_fileTitle) == "txt";
    return LoadDataFile();
}

void CVardexView::ReportFailure(int code, unsigned stringId, const std::string& extraText) {
    m_host->Messages().PostError(code, stringId, extraText, kCaption);
}

void CVardexView::CleanUpFailedLoad() {
    m_logs.time.loaded = false;
    m_logs.SetTimeTitle({});
    m_logs.time.record.Clear();
    m_pyramid.Clear();
    DataChanged();
}

bool CVardexView::LoadDataFile() {
    if (!m_host)
        return false;
    ViewHost& host = *m_host;
    TimeDataLoader loader(m_logs.time.textFormat);
    if (!loader.Open(m_filePath) || !loader.ReadHeader()) {
        const auto& failure = loader.GetFailure();
        ReportFailure(failure.code, failure.stringId, failure.extraText);
        return false;
    }

    // The header is good: from here the previous data are gone.
    std::copy(loader.StartTimeParts(), loader.StartTimeParts() + 6, m_logs.time.startTimeParts);
    host.Header().m_startDateText = loader.StartDateText();
    m_logs.time.record.Clear();
    m_pyramid.Clear();
    DataChanged();
    m_logs.time.filePath = m_filePath;
    host.Context().SetLastUserFolder(FolderBeforeTitle(m_filePath, m_fileTitle));
    m_logs.SetTimeTitle(m_fileTitle);
    m_logs.time.stem = m_fileTitle.substr(0, m_fileTitle.find('.'));
    m_logs.time.loaded = true;

    PlotState& axis = m_logs.timeAxis;
    m_logs.time.rowSkipBytes = 0;
    const bool columns = loader.ReadColumns(axis);
    m_logs.time.rowSkipBytes = loader.RowSkipBytes();
    if (!columns) {
        const auto& failure = loader.GetFailure();
        ReportFailure(failure.code, failure.stringId, failure.extraText);
        CleanUpFailedLoad();
        return false;
    }
    m_logs.time.channelCount = loader.ChannelCount();

    MessageSink& sink = host.Messages();
    const auto ask = [&sink] { return sink.AskQuestionUnlogged(410, kInvalidDataPoints, {}, kCaption) == 1; };
    if (!loader.ReadData(axis, ask)) {
        const auto& failure = loader.GetFailure();
        // A refused question was the operator's own answer.
        if (failure.code != 410)
            ReportFailure(failure.code, failure.stringId, failure.extraText);
        CleanUpFailedLoad();
        return false;
    }
    if (loader.StopLine() > 0)
        sink.PostWarning(412, kRowsEndAtBadRow, std::to_string(loader.StopLine()));
    m_logs.time.accelZChannel = loader.AccelZChannel();
    m_logs.time.pressureChannel = loader.PressureChannel();
    m_logs.time.temperatureChannel = loader.TemperatureChannel();

    // Finishing.
    host.Header().m_endDateText = loader.EndDateText(axis.windowEnd);
    loader.FinishRanges(axis);
    m_logs.time.record = std::move(loader.Record());
    m_logs.time.record.title = m_fileTitle;
    m_pyramid.Build(m_logs.time.record.Plot());
    DataChanged();
    m_logs.logStartTime = m_logs.time.record.startTime.GetTime();
    const bool depthLoaded = m_logs.depth.loaded && m_depthLink;
    if (depthLoaded)
        m_depthLink->ResyncStartTime();
    CopyPlotState(m_fullState, axis);
    if (depthLoaded) {
        float start = axis.windowStart, end = axis.windowEnd;
        m_depthLink->FullWindow(&start, &end);
        axis.windowStart = std::min(axis.windowStart, start);
        axis.windowEnd = std::max(axis.windowEnd, end);
        m_logs.depthAxis.windowStart = axis.windowStart;
        m_logs.depthAxis.windowEnd = axis.windowEnd;
    }
    axis.loaded = 1;
    ChooseAxisSteps(axis, host.Units());
    ChooseAxisSteps(m_logs.depthAxis, host.Units());
    ChooseAxisSteps(axis, host.Units());

    m_logs.time.fromSurvey = false;
    m_leftChannel = 0;
    m_rightChannel = loader.ChannelCount() >= 2 ? 1 : 0;
    m_panning = false;

    sink.LogMessage(0, kDataFilePlotted, m_filePath);
    sink.LogMessage(0, kDataPlotReferenceTime, m_logs.time.record.startTime.Format("%d-%m-%y, %H:%M:%S"));
    update();
    if (QWidget* frame = window(); frame && frame != this)
        frame->update();
    return true;
}

float CVardexView::InterpolateAngle(float frac, int row, int column) const {
    return ::InterpolateAngle(m_logs.time.record, frac, row, column);
}

float CVardexView::ValueAtTime(float time, int column) const {
    return ::ValueAtTime(m_logs.time.record, time, column);
}

float CVardexView::PressureAtTime(float time) const {
    return ::ValueAtTime(m_logs.time.record, time, m_logs.time.pressureChannel + 1);
}

float CVardexView::InterpolateArrayAtTime(float time, const float* perRow) const {
    return ::InterpolateArrayAtTime(m_logs.time.record, time, perRow);
}

void CVardexView::ComputeMotionNoise(float* flags, float* noise, int halfWidth, float threshold) const {
    ::ComputeMotionNoise(m_logs.time.record, flags, noise, halfWidth, threshold);
}

void CVardexView::FlagNoisyRows(float* flags, int halfWidth, float threshold, int channel) const {
    ::FlagNoisyRows(m_logs.time.record, flags, halfWidth, threshold, channel);
}

void CVardexView::ScaleChannel(int column, float gain, float offset) {
    if (!m_host)
        return;
    ::ScaleChannel(m_logs.time.record, m_logs.timeAxis, &m_fullState, column, gain, offset);
    // Times turned round are no longer in order for a search.
    if (column == 0 && gain < 0.0f && m_logs.time.record.rowCount > 1)
        m_logs.time.record.timesNonDecreasing = false;
    m_pyramid.RebuildColumn(m_logs.time.record.Plot(), column);
    DataChanged();
}

void CVardexView::ShowSurveyRecord() {
    m_pyramid.Build(m_logs.time.record.Plot());
    DataChanged();
    if (m_host)
        CopyPlotState(m_fullState, m_logs.timeAxis);
    m_plotted = 1;
    m_zoomBoxStartEnabled = 1;
    m_zoomBoxApplyEnabled = 1;
    update();
}
