/*
 * Lets the operator pick a depth-recorder file, has it loaded into the document and keeps the
 * pane's envelope pyramid in step with the record. OnPlotDepth leads through ChooseDepthFile to
 * LoadDepthFile, which fills the document; the plot flags are set in FollowLogs, when the document
 * reports a change of the depth rows. The file type in the program context ties the steps
 * together: it orders the dialog's filters, is replaced from the chosen name and is then read back
 * for the load.
 */
#include "views/VardexDepthView.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/DepthFileReader.h"
#include "datafiles/LogLoads.h"
#include "platform/MessageSink.h"
#include "platform/ProposedPath.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"

#include <string>

CVardexDepthView::CVardexDepthView(LogDocument& logs, ViewState& view, QWidget* parent)
    : CPlotView(logs, view, parent, Pane::Depth) {
    m_panEndsMove = true;
}

CVardexDepthView::~CVardexDepthView() = default;

// --- Commands ---

std::string CVardexDepthView::DepthFileFilter(uint8_t type) {
    static const char* const kEntries[] = {
        "VARDEX Depth data files (*.LAS *.las)", "VARDEX Depth data files (*.rec *.REC)",
        "VARDEX Depth data files (*.txt *.TXT)", "VARDEX Depth data files (*.dtr *.DTR)"};
    // Each row lists indexes into kEntries with the given type's own entry first: type 3 gives
    // dtr, txt, LAS, rec.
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
    m_host->DepthFilePlotted();
}

bool CVardexDepthView::ChooseDepthFile() {
    if (!m_host)
        return false;
    const std::string path = Ui().GetOpenFileName("Select Depth File", m_host->Context().LastUserFolder(),
                                                  DepthFileFilter(m_host->Context().m_depthFileType));
    if (path.empty())
        return false;
    const std::string fileName = proposedpath::FileNameOf(path);
    // Has to come before the load, because LoadDepthFile takes the type from the context and not
    // from the name. It stays set when the load fails.
    m_host->Context().SetDepthFileType(DepthFileTypeFor(fileName));
    return LoadDepthFile(path, fileName, true);
}

bool CVardexDepthView::LoadDepthFile(const std::string& path, const std::string& fileName, bool confirmDate) {
    if (!m_host)
        return false;
    DepthLoadRequest request;
    request.path = path;
    request.fileName = fileName;
    request.fileType = m_host->Context().m_depthFileType;
    request.confirmDate = confirmDate;
    request.confirmStart = [host = m_host](const DepthStartDates& dates) {
        return host->ConfirmDepthStart(dates);
    };
    const DepthLoadResult result = LoadDepthData(m_logs, request, m_host->Messages());
    // A file that opened but did not load still moves the remembered folder.
    if (result.opened)
        m_host->Context().SetLastUserFolder(proposedpath::FolderOf(path));
    return result.loaded;
}

void CVardexDepthView::FollowLogs(LogChange what) {
    const DataFileRecord& record = m_logs.DepthRecord();
    if (what.kind == LogChange::DepthRows) {
        const bool loaded = m_logs.Depth().loaded && record.loaded;
        m_plotted = m_zoomBoxStartEnabled = m_zoomBoxApplyEnabled = loaded ? 1 : 0;
        // The pyramid is renewed before DataChanged, as DrawRecord hands it to the decimator
        // together with the record.
        if (loaded) {
            m_pyramid.Build(record.Plot());
        } else {
            m_pyramid.Clear();
        }
        DataChanged();
    }
}
