#include "views/VardexDepthView.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/DepthFileReader.h"
#include "datafiles/LogLoads.h"
#include "datafiles/SyncDepthLas.h"
#include "platform/MessageSink.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"

#include <string>

namespace {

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
    m_logs.SetDepthTitle(m_logs.depth.records[0].title);
    m_logs.Changed(LogChange::DepthFilePlotted);
}

bool CVardexDepthView::ChooseDepthFile() {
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

std::optional<CTime> CVardexDepthView::ConfirmStart(const DepthStartDates& dates) {
    m_datePicker.m_initialDate = dates.initial;
    m_datePicker.m_depthFileDateKnown = dates.depthFileDateKnown ? 1 : 0;
    m_datePicker.m_depthFileDate = dates.depthFileDate;
    m_datePicker.m_dataFileDateKnown = dates.dataFileDateKnown ? 1 : 0;
    m_datePicker.m_dataFileDate = dates.dataFileDate;
    if (m_runDatePicker(m_datePicker) == DialogObject::IdOk)
        return m_datePicker.Chosen();
    return std::nullopt;
}

bool CVardexDepthView::LoadDepthFile(const std::string& path, const std::string& fileName, bool confirmDate) {
    if (!m_host)
        return false;
    DepthLoadRequest request;
    request.path = path;
    request.fileName = fileName;
    request.fileType = m_host->Context().m_depthFileType;
    request.confirmDate = confirmDate;
    request.confirmStart = [this](const DepthStartDates& dates) { return ConfirmStart(dates); };
    const DepthLoadResult result = LoadDepthData(m_logs, request, m_host->Units(), m_host->Messages());
    if (result.opened)
        m_host->Context().SetLastUserFolder(proposedpath::FolderOf(path));
    return result.loaded;
}

void CVardexDepthView::FollowLogs(LogChange what) {
    const DataFileRecord& record = m_logs.DepthRecord();
    if (what.kind == LogChange::DepthRows) {
        const bool loaded = m_logs.depth.loaded && record.loaded;
        m_plotted = m_zoomBoxStartEnabled = m_zoomBoxApplyEnabled = loaded ? 1 : 0;
        if (loaded) {
            m_pyramid.Build(record.Plot());
            CopyPlotState(m_fullState, m_logs.depthAxis);
            m_fullState.channelCount = m_logs.depthAxis.channelCount;
        } else {
            m_pyramid.Clear();
        }
        DataChanged();
    }
    if (what.kind == LogChange::DepthRows || what.kind == LogChange::Synchronisation) {
        // The full view is where the record lies on the clock now.
        m_fullState.windowStart = record.firstTime + record.timeOffset;
        m_fullState.windowEnd = record.lastTime + record.timeOffset;
    }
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
    in.depthUnit = m_host->Units().depth;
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
