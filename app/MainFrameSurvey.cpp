// Data/VORN-M/VORN Data Process: a gyro survey log opened into the survey
// dialog of its tool, and what the frame does when that dialog closes.

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/InputFile.h"
#include "platform/ProposedPath.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/xVORNM.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <array>
#include <string>

namespace {

// Byte 63 of a log's first block names the tool that wrote it.
constexpr size_t kKindByte = 63;
constexpr uint8_t kVornMKind = 0x40;
constexpr int kRotorColumnM = 12;

} // namespace

void CMainFrame::WireSurveyDialogs() {
    SetCommandHandler(ID_VORN_DATA_PROCESS, [this] { OnVornDataProcess(); });
    SetCommandHandler(ID_TOOLBAR_VORN_DATA_PROCESS, [this] { OnVornDataProcess(); });
    SetCommandHandler(ID_SURVEY_DIALOG_CLOSED, [this] { OnSurveyDialogClosed(); });
    SetCommandHandler(ID_ENABLE_REF_STATIONS, [this] {
        m_app.m_vornDataDlg.Survey().m_listLoaded = true;
        m_app.m_vornMProcess.Survey().m_listLoaded = true;
    });
    for (SurveyDialog* dialog : {static_cast<SurveyDialog*>(&m_app.m_vornDataDlg),
                                 static_cast<SurveyDialog*>(&m_app.m_vornMProcess)}) {
        dialog->m_postClosed = [this] { m_commands.PostCommand(ID_SURVEY_DIALOG_CLOSED); };
        dialog->m_loadContinuousLas = [this](const std::string& path) { return LoadContinuousLas(path); };
        // The station picks move the cursor lines of the plots that hold data.
        dialog->GridEditor().m_postCursorCommand = [this](int command) {
            if (m_logs.Depth().loaded)
                PostToDepthView(command);
            if (m_logs.Time().loaded)
                PostToTimeView(command);
        };
        dialog->GridEditor().m_repaintPlots = [this] {
            if (m_timeView != nullptr)
                m_timeView->update();
        };
    }
}

StationGridEditor* CMainFrame::ActiveSurveyEditor() {
    if (m_app.IsVornMProcessingActive())
        return &m_app.m_vornMProcess.GridEditor();
    if (m_app.IsVornCProcessingActive())
        return &m_app.m_vornDataDlg.GridEditor();
    return nullptr;
}

bool CMainFrame::LoadContinuousLas(const std::string& path) {
    CVardexView* view = m_timeView;
    if (view == nullptr)
        return false;
    view->m_textFormat = false;
    view->m_filePath = path;
    view->m_fileTitle = proposedpath::FileNameOf(path);
    return view->LoadDataFile();
}

void CMainFrame::OnVornDataProcess() {
    MessageSink& messages = m_app.m_messages;
    if (m_app.m_dataCollection.m_collecting) {
        messages.ShowMessage(154, kCloseDataPointsCollection, {}, "Message");
        return;
    }
    if (m_app.IsVornCProcessingActive() || m_app.IsVornMProcessingActive())
        return;
    ProgramContext& ctx = m_app.context;
    const std::string path =
        Ui().GetOpenFileName("Open", ctx.m_outputFolder, "VORN Binary files (*.bin *.BIN)");
    if (path.empty())
        return;

    // The survey only reads its log: it is opened read-only, so a log
    // another program holds open is read all the same.
    inputfile::InputFile file;
    if (!file.Open(path)) {
        messages.PostError(155, kRequestedFileNotOpened, inputfile::Said(path, file.Failure()));
        return;
    }
    ctx.m_outputFolder = proposedpath::FolderOf(path);
    ctx.m_lastUserFolder = ctx.m_outputFolder;
    std::array<char, 64> head{};
    const bool vornM = file.Read(head.data(), int64_t(head.size())) == int64_t(head.size()) &&
                       uint8_t(head[kKindByte]) == kVornMKind;
    file.Close();

    SurveyDialog& dialog = vornM ? static_cast<SurveyDialog&>(m_app.m_vornMProcess) : m_app.m_vornDataDlg;
    VornSurvey& survey = dialog.Survey();
    survey.m_strBinPath = path;
    if (survey.ReadBinHeader() != 0) {
        messages.PostError(157, kNotAValidVornCBinFile);
        return;
    }
    if (vornM)
        ctx.SaveLastUsedFolder(ctx.m_lastUserFolder);

    if (vornM && survey.m_tools.m_vornM != nullptr)
        survey.m_tools.m_vornM->m_invalidRecordCount = 0;
    {
        // The log takes the place of the time data in one change: the
        // panes show it whole, in its full view, once it is scaled.
        LogDocument::ChangeScope scope(m_logs);
        if (m_logs.Time().loaded)
            m_logs.ClearTimeData();
        survey.LoadBinSamples();
        // Pos A reads 0 degrees and Pos B 180; references that make no span
        // leave the counts as they are. (The VORN-C turns its rotor counts
        // into degrees as its window opens.)
        const int a = survey.m_cal.rotorPosA;
        const int b = survey.m_cal.rotorPosB;
        if (vornM && b > a)
            m_logs.ScaleTimeChannel(kRotorColumnM, 180.0f / float(b - a), -180.0f * float(a) / float(b - a));
    }

    dialog.HoldTimeView();
    m_app.survey.m_vornMProcessOpen = vornM ? 1 : 0;
    dialog.Create(this);
    survey.ShowHeaderInfo();
    survey.m_strWellName = m_app.m_jobHeader.m_well;
    dialog.UpdateData(false);

    if (m_logs.Depth().loaded)
        survey.SyncDepthData();
    else if (m_depthView != nullptr)
        m_depthView->OnPlotDepth();
    // The depth synchronisation may have refused the log and closed it.
    if (!dialog.HasWindow() || dialog.IsClosing())
        return;

    if (!vornM || !ctx.IsUnlistedUserMode()) {
        dialog.OnFindStations();
        if (!survey.CheckTurnDevice())
            survey.CheckLatitude();
    }
    if (vornM) {
        if (ctx.IsBasicUser())
            survey.AskInitialAzimuth();
        dialog.SetProgressRange(0, 0);
    }
    dialog.MirrorGrid();
    dialog.UpdateData(false);
}

void CMainFrame::OnSurveyDialogClosed() {
    // Only the VORN-M dialog that was open asks for the merge of its own
    // continuous-mode file.
    const bool merge = m_app.survey.m_vornMProcessOpen != 0 && m_app.context.IsBasicUser() &&
                       m_app.m_vornMProcess.Survey().m_continuous.lasWritten;
    m_app.m_vornDataDlg.Survey().m_bActive = 0;
    m_app.m_vornMProcess.Survey().m_bActive = 0;
    m_app.m_vornDataDlg.ReleaseTimeView();
    m_app.m_vornMProcess.ReleaseTimeView();
    m_app.survey.m_vornMProcessOpen = 0;
    m_app.m_vornDataDlg.DestroyWindow();
    m_app.m_vornMProcess.DestroyWindow();
    if (m_timeView != nullptr)
        m_timeView->update();
    if (merge)
        OnVornDataMerge();
}
