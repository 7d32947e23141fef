/*
 * Takes a time data file from the Plot Data command to the plotted pane. ChooseDataFile settles
 * path, title and layout in members, LoadDataFile turns them into a request that fills the
 * document's time record, and FollowLogs answers the document's notices by renewing the envelope
 * pyramid and the plot flags. OnPlotData turns the command away while a survey holds the view or
 * points are being collected; past those checks, a choice that ends without a load empties the
 * time data.
 */
#include "views/VardexView.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/JobHeader.h"
#include "datafiles/LogLoads.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/ProposedPath.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "views/ViewHost.h"

#include <cctype>
#include <string>

namespace {

const char kCaption[] = "Message";

// The folder the title's file is in: the path up to where the title begins.
std::string FolderBeforeTitle(const std::string& path, const std::string& title) {
    // Also works for a title with folders in it: "/data/run/a.las" gives "/data/run" for the title
    // "a.las" and "/data" for "run/a.las". A title that does not end the path falls back to the
    // path's own folder.
    if (!title.empty() && path.size() > title.size() &&
        path.compare(path.size() - title.size(), title.size(), title) == 0) {
        std::string folder = path.substr(0, path.size() - title.size());
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    return proposedpath::FolderOf(path);
}

std::string LoweredExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot + 1);
    // The cast to unsigned char is needed because std::tolower is undefined for the negative
    // values a plain char can hold.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

void CVardexView::OnPlotData() {
    if (!m_host)
        return;
    if (m_logs.SurveyHoldsTimeView()) {
        m_host->Messages().ShowMessage(401, kCloseIntervalSelectionToPlot, {}, kCaption);
        return;
    }
    if (m_picking.Collecting()) {
        m_host->Messages().ShowMessage(402, kClosePointsCollection, {}, kCaption);
        return;
    }
    if (ChooseDataFile())
        return;
    m_logs.ClearTimeData();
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
    if (LoweredExtension(proposedpath::FileNameOf(path)).empty() && !inputfile::CanRead(path))
        path += ".txt";
    // Tested after the extension is added, so the message names the completed path. The members
    // below change only once the file can be read.
    if (std::string failure; !inputfile::CanRead(path, &failure)) {
        m_host->Messages().PostError(403, kCouldNotOpenFile, inputfile::Said(path, failure), kCaption);
        return false;
    }
    m_filePath = path;
    m_fileTitle = proposedpath::FileNameOf(path);
    // The extension is lowered first, so "RUN.TXT" counts as text too; any other extension leaves
    // the flag false.
    m_textFormat = LoweredExtension(m_fileTitle) == "txt";
    return LoadDataFile();
}

bool CVardexView::LoadDataFile() {
    if (!m_host)
        return false;
    TimeLoadRequest request;
    request.path = m_filePath;
    request.title = m_fileTitle;
    request.textFormat = m_textFormat;
    request.header = &m_host->Header();
    request.confirmDepthStart = [host = m_host](const DepthStartDates& dates) {
        return host->ConfirmDepthStart(dates);
    };
    const TimeLoadResult result = LoadTimeData(m_logs, request, m_host->Messages());
    // Once the header was read the folder is remembered, even if the load as a whole fails.
    if (result.headerRead)
        m_host->Context().SetLastUserFolder(FolderBeforeTitle(m_filePath, m_fileTitle));
    if (!result.loaded)
        return false;
    m_panning = false;
    return true;
}

void CVardexView::FollowLogs(LogChange what) {
    const DataFileRecord& record = m_logs.Time().record;
    if (what.kind == LogChange::TimeRows) {
        // Loaded or filled again: the envelopes are the new rows'; emptied:
        // nothing is plotted.
        const bool loaded = m_logs.Time().loaded && record.loaded && record.rowCount > 0;
        m_plotted = m_zoomBoxStartEnabled = m_zoomBoxApplyEnabled = loaded ? 1 : 0;
        if (loaded) {
            m_pyramid.Build(record.Plot());
        } else {
            m_pyramid.Clear();
        }
        DataChanged();
    } else if (what.kind == LogChange::TimeValues) {
        // Only the named column's envelope is built again, and the plot flags stay as the last
        // TimeRows change set them.
        m_pyramid.RebuildColumn(record.Plot(), what.column);
        DataChanged();
    }
}
