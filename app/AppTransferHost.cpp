// The application as the job download sees it: the link, the connected tool
// string and what the tool connection left behind.

#include "app/AppTransferHost.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "datafiles/SyncDepthFile.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"
#include "toolmodel/xVORNB.h"
#include "toolmodel/xVORNC.h"
#include "views/AsciiView.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <algorithm>

Clock& CAppTransferHost::GetClock() {
    return Clock::System();
}

// The heading function is installed once and an existing one is left in place. It builds the
// heading anew on each call, so it picks up the header and units as they are then, not as they
// were when the decoder was first requested. It captures this host, which must therefore live as
// long as the decoder may call it.
RecordDecoder& CAppTransferHost::Decoder() {
    if (!m_app.m_recordDecoder.m_heading)
        m_app.m_recordDecoder.m_heading = [this] {
            // The header image as the download completed it: the job's
            // connection time, delay and subsample.
            auto heading = ToolsRecordDecoder::Heading::FromHeader(m_app.tool.ToolInfoHeader().dalk);
            // The units do not come from the header image, so they are added from the
            // application's current settings.
            heading.units = m_app.units;
            return heading;
        };
    return m_app.m_recordDecoder;
}

// The address selects the module: 0xE0 reads from m_vornB and 0xE3 from m_vornC. Another address,
// or a module that does not exist, gives an empty vector, so callers must check the size before
// indexing.
std::vector<double> CAppTransferHost::GyroCalibrationBlock(uint8_t address) const {
    if (address == 0xE0 && m_app.m_tools.m_vornB)
        return m_app.m_tools.m_vornB->m_calBlock;
    if (address == 0xE3 && m_app.m_tools.m_vornC)
        return m_app.m_tools.m_vornC->m_calBlock;
    return {};
}

// The value is stored and saved even with no gyro module present; each module that exists is then
// updated, so none goes on working with the earlier latitude.
void CAppTransferHost::ApplyLatitude(float latitude) {
    m_app.context.m_latitude = latitude;
    m_app.context.SaveParameterReal(PARAM_LATITUDE, latitude);
    if (m_app.m_tools.m_vornB)
        m_app.m_tools.m_vornB->m_latitude = latitude;
    if (m_app.m_tools.m_vornC)
        m_app.m_tools.m_vornC->m_kestrin.SetLatitud(latitude);
}

void CAppTransferHost::ShowBox(const std::string& text, const std::string& caption) {
    // The icon depends on the exact caption: "Warning" gives the warning icon, while "warning" or
    // any other text gives the information icon.
    Ui().ShowMessage(caption, text,
                     caption == "Warning" ? UiServices::Icon::Warning : UiServices::Icon::Information);
}

// Links a tool set to the application's messages, units, pressure converter and channel filter
// path. The sink and the converter are passed by address, so the application must outlive the
// tools' use of them.
void CAppTransferHost::PrepareTools(CTOOLS& tools) {
    tools.SetMessageSink(&m_app.m_messages);
    tools.UseDisplayUnits(m_app.units);
    tools.SetPressureConverter(&m_app.m_pressureConverter);
    tools.m_channelFiltersPath = m_app.context.ChannelFiltersPath();
}

// --- What the points collection reads beside the logs ---

void CAppTransferHost::PostToTimeView(int command) {
    // With no main frame there is no pane to receive the command, and it is dropped without a
    // message.
    if (CMainFrame* frame = m_app.MainFrame())
        frame->PostToTimeView(command);
}

void CAppTransferHost::PostToDepthView(int command) {
    if (CMainFrame* frame = m_app.MainFrame())
        frame->PostToDepthView(command);
}

void CAppTransferHost::PostToMainWindow(int command) {
    // Posted to the frame's command queue rather than to one of its panes.
    if (m_app.MainFrame())
        m_app.MainFrame()->Commands().PostCommand(command);
}

bool CAppTransferHost::WriteSynchronizedDepthFile() {
    // False turns off the quiet mode, and the writer's result goes back to the caller, so a file
    // that was not stored can be noticed.
    return SaveSynchronizedDepthFile(m_app.logs, false, m_app.units, m_app.context, m_app.m_messages);
}

MessageSink& CAppTransferHost::Messages() {
    return m_app.m_messages;
}

ProgramContext& CAppTransferHost::Context() {
    return m_app.context;
}

Port& CAppTransferHost::LinkPort() {
    return m_app.link.m_link;
}

LinkSenders& CAppTransferHost::Senders() {
    return m_app.Senders();
}

ConnectedToolImage& CAppTransferHost::Tool() {
    return m_app.tool;
}

int CAppTransferHost::BoxKind() const {
    // Read from the link on each call, so the answer follows a change of box.
    return m_app.link.m_link.m_boxType;
}

const DisplayUnits& CAppTransferHost::Units() const {
    return m_app.units;
}

JobHeader& CAppTransferHost::Header() {
    return m_app.m_jobHeader;
}

double& CAppTransferHost::GaugeSerialNumber() {
    // Returned by reference: an assignment by the caller changes the application's own number.
    return m_app.m_gaugeSerialNumber;
}

LogDocument& CAppTransferHost::Document() {
    return m_app.logs;
}
