#include "views/VardexDepthView.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/DepthFileReader.h"
#include "datafiles/DepthQueries.h"
#include "datafiles/SyncDepthLas.h"
#include "platform/MessageSink.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "views/AsciiView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// An offset beyond this (about 11.6 days) is a wrong date, not a lag.
constexpr int64_t kMaxOffsetSeconds = 1000000;

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

CVardexDepthView::CVardexDepthView(LogDocument& logs, QWidget* parent)
    : CPlotView(logs, parent, Pane::Depth) {
    m_panEndsMove = true;
    m_datePicker.m_offerFileDates = 1;
    m_runDatePicker = [this](CDatePickerDlg& dialog) { return dialog.DoModal(this); };
}

CVardexDepthView::~CVardexDepthView() = default;

// --- Commands ---

std::string CVardexDepthView::DepthFileFilter(uint8_t type) {
    static const char* const kEntries[] = {
        "VARDEX Depth data files (*.LAS *.las)", "VARDEX Depth data files (*.rec *.REC)",
        "VARDEX Depth data files (*.txt *.TXT)", "VARDEX Depth data files (*.dtr *.DTR)"};
    static const int kOrders[4][4] = {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 0, 1, 3}, {3, 2, 0, 1}};
    const int(&order)[4] = kOrders[type < 4 ? type : 0];
    std::string filter;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            filter += ";;";
        filter += kEntries[order[i]];
    }
    return filter;
}

void CVardexDepthView::OnPlotDepth() {
    if (!m_host)
        return;
    if (m_picking.Collecting()) {
        m_host->Messages().ShowMessage(451, kClosePointsCollection, {}, "Message");
        return;
    }
    if (!ChooseDepthFile())
        return;
    m_plotted = 1;
    m_zoomBoxApplyEnabled = 1;
    m_zoomBoxStartEnabled = 1;
    m_logs.SetDepthTitle(m_logs.depth.records[0].title);
    update();
    if (m_textPane)
        m_textPane->update();
    m_logs.Changed(LogChange::DepthFilePlotted);
}

bool CVardexDepthView::ChooseDepthFile() {
    m_rowLeadingToken = 0;
    if (!m_host)
        return false;
    const std::string path = Ui().GetOpenFileName("Select Depth File", m_host->Context().LastUserFolder(),
                                                  DepthFileFilter(m_host->Context().m_depthFileType));
    if (path.empty())
        return false;
    const std::string fileName = FileNameOf(path);
    m_host->Context().SetDepthFileType(DepthFileTypeFor(fileName));
    return LoadDepthFile(path, fileName, true);
}

void CVardexDepthView::ReleaseData() {
    for (DataFileRecord& record : m_logs.depth.records)
        record.Clear();
    m_logs.depth.depthTrack = m_logs.depth.speedTrack = m_logs.depth.tensionTrack = -1;
    m_logs.depth.meanSpeed = 0.1f;
    m_logs.depth.fewSpeedSamples = 1;
    m_pyramid.Clear();
    DataChanged();
}

void CVardexDepthView::ClearDepthData() {
    m_plotted = 0;
    m_zoomBoxApplyEnabled = 0;
    m_zoomBoxStartEnabled = 0;
    ReleaseData();
    if (m_host) {
        m_logs.depth.loaded = false;
        m_logs.SetDepthTitle({});
    }
    update();
    if (m_textPane)
        m_textPane->update();
}

CTime CVardexDepthView::AutomaticStartTime() const {
    return m_datePicker.m_depthFileDateKnown ? m_datePicker.m_depthFileDate : CTime(m_logs.logStartTime);
}

CTime CVardexDepthView::AskStartTime() {
    if (m_runDatePicker(m_datePicker) == DialogObject::IdOk)
        return m_datePicker.Chosen();
    return AutomaticStartTime();
}

bool CVardexDepthView::LoadDepthFile(const std::string& path, const std::string& fileName, bool confirmDate) {
    if (!m_host)
        return false;
    MessageSink& messages = m_host->Messages();
    m_datePicker.m_initialDate = CTime(2015, 1, 1, 0, 0, 0);
    m_datePicker.m_depthFileDateKnown = 0;
    m_rowLeadingToken = 0;
    ReleaseData();

    // Whatever the file holds, the old depth data are gone now; a file that
    // does not read leaves the view empty rather than half-loaded.
    DepthFileData data;
    const DepthLoadError error = ReadDepthFile(path, m_host->Context().m_depthFileType, data);
    if (error == DepthLoadError::NotOpened) {
        messages.PostError(452, kCouldNotOpenFile);
        ClearDepthData();
        return false;
    }
    const std::string folder = proposedpath::FolderOf(path);
    m_host->Context().SetLastUserFolder(folder);
    m_logs.depth.filePath = path;
    if (error == DepthLoadError::Wrapped) {
        messages.PostError(454, kWrappedLasNotRead);
        ClearDepthData();
        return false;
    }
    if (error == DepthLoadError::NotANumber) {
        messages.PostError(454, kFirstRowNotNumbers, StopPlace(data));
        ClearDepthData();
        return false;
    }
    if (error != DepthLoadError::None) {
        messages.PostError(error == DepthLoadError::NoMarker ? 453 : 454, kIncorrectDepthDataFormat);
        ClearDepthData();
        return false;
    }

    if (data.stopColumn > 0)
        messages.PostWarning(455, kRowsEndAtNotANumber, StopPlace(data));
    else if (data.stopLine > 0)
        messages.PostWarning(455, kRowsEndAtBadRow, std::to_string(data.stopLine));
    m_logs.depth.synchronizedFile = data.synchronizedFile ? 1 : 0;
    m_rowLeadingToken = data.rowLeadingToken ? 1 : 0;
    if (data.dateKnown) {
        m_datePicker.m_depthFileDate = data.fileDate;
        m_datePicker.m_depthFileDateKnown = 1;
    }

    // The start of the depth record on the time data's clock.
    const int64_t logStart = m_logs.logStartTime;
    m_datePicker.m_initialDate = CTime(logStart);
    m_datePicker.m_dataFileDateKnown = 0;
    const bool timeData = m_logs.time.loaded;
    if (timeData) {
        m_datePicker.m_dataFileDateKnown = 1;
        m_datePicker.m_dataFileDate = CTime(m_logs.logStartTime);
    }
    CTime start;
    if (!m_logs.depth.synchronizedFile && confirmDate) {
        if (m_datePicker.m_depthFileDateKnown && m_datePicker.m_dataFileDateKnown &&
            m_datePicker.m_depthFileDate == m_datePicker.m_dataFileDate)
            start = m_datePicker.m_depthFileDate;
        else
            start = AskStartTime();
    } else {
        start = AutomaticStartTime();
    }
    m_logs.depth.loaded = true;
    if (!timeData)
        m_logs.logStartTime = start.GetTime();
    int64_t offset = start.GetTime() - m_logs.logStartTime;
    m_logs.depth.offsetValid = 1;
    if (std::llabs(offset) > kMaxOffsetSeconds) {
        m_logs.depth.offsetValid = 0;
        offset = 0;
    }

    DataFileRecord& record = m_logs.depth.records[0];
    record = std::move(data.record);
    record.title = fileName;
    record.startTime = start;
    record.timeOffset = static_cast<float>(offset);
    m_logs.depth.depthTrack = data.depthTrack;
    m_logs.depth.speedTrack = data.speedTrack;
    m_logs.depth.tensionTrack = data.tensionTrack;
    m_pyramid.Build(record.Plot());
    DataChanged();

    PlotState& axis = m_logs.depthAxis;
    const int tracks = record.Channels();
    axis.channelCount = static_cast<uint8_t>(tracks);
    axis.channelLabels = data.labels;
    axis.timeLabel = data.timeLabel;
    axis.timeFactor = 1.0f;
    for (int t = 0; t < tracks; ++t) {
        axis.scaleMin[t] = data.scaleMin[t];
        axis.scaleMax[t] = data.scaleMax[t];
        axis.penWidth[t] = data.penWidth[t];
        axis.channelColor[t] = data.colors[t];
        axis.hidden[t] = data.hidden[t];
    }
    axis.windowStart = record.firstTime + record.timeOffset;
    axis.windowEnd = record.lastTime + record.timeOffset;
    m_logs.ComputeMeanSpeed();
    CopyPlotState(m_fullState, axis);
    m_fullState.channelCount = axis.channelCount;

    if (timeData) {
        float dataStart = 0, dataEnd = 0;
        m_host->TimeDataFullWindow(dataStart, dataEnd);
        axis.windowStart = std::min(axis.windowStart, dataStart);
        axis.windowEnd = std::max(axis.windowEnd, dataEnd);
        PlotState& timeAxis = m_logs.timeAxis;
        timeAxis.windowStart = axis.windowStart;
        timeAxis.windowEnd = axis.windowEnd;
    }

    axis.loaded = 1;
    ChooseAxisSteps(axis, m_host->Units());
    if (timeData)
        ChooseAxisSteps(m_logs.timeAxis, m_host->Units());
    m_host->RepaintMainWindow();
    messages.LogMessage(0, kDepthFilePlotted, m_logs.depth.filePath);
    messages.LogMessage(0, kDepthPlotReferenceTime, start.Format("%d-%m-%y, %H:%M:%S"));
    return true;
}

void CVardexDepthView::ResyncStartTime() {
    if (!m_host || !m_logs.depth.records[0].loaded)
        return;
    if (m_logs.time.loaded) {
        m_datePicker.m_dataFileDateKnown = 1;
        m_datePicker.m_dataFileDate = CTime(m_logs.logStartTime);
    }
    m_datePicker.m_initialDate = CTime(m_logs.logStartTime);
    CTime start;
    if (m_datePicker.m_depthFileDateKnown && m_datePicker.m_dataFileDateKnown &&
        m_datePicker.m_depthFileDate == m_datePicker.m_dataFileDate)
        start = m_datePicker.m_depthFileDate;
    else
        start = AskStartTime();
    DataFileRecord& record = m_logs.depth.records[0];
    record.startTime = start;
    record.timeOffset = static_cast<float>(start.GetTime() - m_logs.logStartTime);
    PlotState& axis = m_logs.depthAxis;
    axis.windowStart = record.timeOffset + record.firstTime;
    axis.windowEnd = record.lastTime + record.timeOffset;
    m_fullState.windowStart = axis.windowStart;
    m_fullState.windowEnd = axis.windowEnd;
}

void CVardexDepthView::DepthFullWindow(float& start, float& end) const {
    // A synchronisation moves the record on the time data's clock after it
    // was loaded: the full window follows where the data are now.
    const DataFileRecord& record = m_logs.depth.records[0];
    if (record.loaded) {
        start = record.firstTime + record.timeOffset;
        end = record.lastTime + record.timeOffset;
        return;
    }
    start = m_fullState.windowStart;
    end = m_fullState.windowEnd;
}

bool CVardexDepthView::WriteSynchronizedLas(bool quiet) {
    if (!m_host || !m_logs.depth.records[0].loaded)
        return false;
    MessageSink& messages = m_host->Messages();
    if (m_logs.depth.depthTrack < 0) {
        messages.LogAndShowMessage(148, kNoDepthChannel, {}, "Message");
        return false;
    }
    std::string path = SyncDepthLasPath(m_logs.depth.filePath);
    if (!quiet) {
        path = Ui().GetSaveFileName("Save As", path, "LAS ASCII files (*.las)");
        if (path.empty())
            return false;
    }
    const std::string fileName = FileNameOf(path);
    DataFileRecord& record = m_logs.depth.records[0];
    const CTime logStart(m_logs.logStartTime);

    SyncDepthLasInput in;
    in.record = &record;
    in.labels = &m_logs.depthAxis.channelLabels;
    in.depthTrack = m_logs.depth.depthTrack;
    in.speedTrack = m_logs.depth.speedTrack;
    in.tensionTrack = m_logs.depth.tensionTrack;
    in.fileName = fileName;
    in.logStart = logStart;
    in.unitsMask = m_host->Units().mask;
    // Built whole and put in place only once complete: a failure leaves
    // the record, its offset and the stored file type as they were.
    OutputFile file;
    if (!file.Open(path) || !file.Write(BuildSyncDepthLas(in)) || !file.Finish()) {
        messages.PostError(504, kCouldNotOpenFile, ": " + path + " (" + file.Failure() + ")");
        return false;
    }
    m_logs.depth.filePath = path;
    m_host->Context().SetOutputFolder(proposedpath::FolderOf(path));
    record.startTime = logStart;
    for (int row = 0; row < record.rowCount; ++row)
        record.At(row, 0) += record.timeOffset;
    record.timeOffset = 0;
    m_logs.SetDepthTitle(fileName);
    m_host->Context().SetDepthFileType(DEPTH_FILE_LAS);
    return LoadDepthFile(path, fileName, false);
}
