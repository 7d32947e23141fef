// The application as the job download sees it: the link, the connected tool
// string and what the tool connection left behind.

#include "app/AppTransferHost.h"

#include "app/MainFrame.h"
#include "app/VardexApp.h"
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

RecordDecoder& CAppTransferHost::Decoder() {
    if (!m_app.m_recordDecoder.m_heading)
        m_app.m_recordDecoder.m_heading = [this] {
            // The header image as the download completed it: the job's
            // connection time, delay and subsample.
            auto heading = ToolsRecordDecoder::Heading::FromHeader(m_app.tool.ToolInfoHeader().dalk);
            heading.unitsMask = uint32_t(m_app.units.m_unitsMask);
            heading.tempUnitLabel = m_app.units.m_tempUnitLabel;
            heading.pressureUnitLabel = m_app.units.m_pressureUnitLabel;
            return heading;
        };
    return m_app.m_recordDecoder;
}

std::vector<double> CAppTransferHost::GyroCalibrationBlock(uint8_t address) const {
    if (address == 0xE0 && m_app.m_tools.m_vornB)
        return m_app.m_tools.m_vornB->m_calBlock;
    if (address == 0xE3 && m_app.m_tools.m_vornC)
        return m_app.m_tools.m_vornC->m_calBlock;
    return {};
}

void CAppTransferHost::ApplyLatitude(float latitude) {
    m_app.context.m_latitude = latitude;
    m_app.context.SaveParameterReal(PARAM_LATITUDE, latitude);
    if (m_app.m_tools.m_vornB)
        m_app.m_tools.m_vornB->m_latitude = latitude;
    if (m_app.m_tools.m_vornC)
        m_app.m_tools.m_vornC->m_kestrin.SetLatitud(latitude);
}

void CAppTransferHost::ShowBox(const std::string& text, const std::string& caption) {
    Ui().ShowMessage(caption, text,
                     caption == "Warning" ? UiServices::Icon::Warning : UiServices::Icon::Information);
}

void CAppTransferHost::PrepareTools(CTOOLS& tools) {
    tools.SetMessageSink(&m_app.m_messages);
    tools.SetDisplayUnits(m_app.units.m_pressureFormat, m_app.units.m_tempFactor, m_app.units.m_tempOffset);
    tools.SetPressureConverter(&m_app.units.m_pressureConverter);
    tools.m_channelFiltersPath = m_app.context.ChannelFiltersPath();
}

// --- The plotted data as the points collection reads them ---

DataFileRecord* CAppTransferHost::TimeRecord() {
    return m_app.plots.m_plotView ? &m_app.logs.time.record : nullptr;
}

DataFileRecord* CAppTransferHost::DepthRecord() {
    return m_app.plots.m_depthView ? &m_app.logs.depth.records[0] : nullptr;
}

int CAppTransferHost::PressureChannel() const {
    return m_app.plots.m_plotView ? m_app.logs.time.pressureChannel : -1;
}

int CAppTransferHost::TemperatureChannel() const {
    return m_app.plots.m_plotView ? m_app.logs.time.temperatureChannel : -1;
}

bool CAppTransferHost::TimeDataFromText() const {
    return m_app.plots.m_plotView && m_app.logs.time.textFormat;
}

int CAppTransferHost::DepthTrack() const {
    return m_app.plots.m_depthView ? m_app.logs.depth.depthTrack : -1;
}

int CAppTransferHost::SpeedTrack() const {
    return m_app.plots.m_depthView ? m_app.logs.depth.speedTrack : -1;
}

int CAppTransferHost::TensionTrack() const {
    return m_app.plots.m_depthView ? m_app.logs.depth.tensionTrack : -1;
}

void CAppTransferHost::PostToTimeView(int command) {
    // Queued on the frame, so that a call still waiting goes with it.
    if (m_app.MainFrame())
        QMetaObject::invokeMethod(
            m_app.MainFrame(),
            [this, command] {
                if (m_app.plots.m_timeViewCommand)
                    m_app.plots.m_timeViewCommand(command);
            },
            Qt::QueuedConnection);
}

void CAppTransferHost::PostToDepthView(int command) {
    // Queued on the frame, so that a call still waiting goes with it.
    if (m_app.MainFrame())
        QMetaObject::invokeMethod(
            m_app.MainFrame(),
            [this, command] {
                if (m_app.plots.m_depthViewCommand)
                    m_app.plots.m_depthViewCommand(command);
            },
            Qt::QueuedConnection);
}

void CAppTransferHost::PostToMainWindow(int command) {
    if (m_app.MainFrame())
        m_app.MainFrame()->Commands().PostCommand(command);
}

void CAppTransferHost::RepaintPlots() {
    if (m_app.MainFrame())
        m_app.MainFrame()->update();
    if (m_app.plots.m_plotView)
        m_app.plots.m_plotView->update();
    if (m_app.plots.m_depthView)
        m_app.plots.m_depthView->update();
    // The text pane chooses its rows, and the plots' marks, at its paint: it
    // must repaint too, or it shows the depth data where they were.
    if (m_app.plots.m_asciiView)
        m_app.plots.m_asciiView->update();
}

std::array<uint8_t, 6> CAppTransferHost::TimeDataStartParts() const {
    std::array<uint8_t, 6> parts{};
    if (m_app.plots.m_plotView)
        std::copy(std::begin(m_app.logs.time.startTimeParts), std::end(m_app.logs.time.startTimeParts),
                  parts.begin());
    return parts;
}

int CAppTransferHost::TimeDataRowSkipBytes() const {
    return m_app.plots.m_plotView ? m_app.logs.time.rowSkipBytes : 0;
}

bool CAppTransferHost::WriteSynchronizedDepthFile() {
    return m_app.plots.m_depthView && m_app.plots.m_depthView->WriteSynchronizedLas(false);
}

void CAppTransferHost::MarkPlotsZoomed() {
    // The depth data moved on the shared time axis, so the full view of
    // either pane has changed: a right double-click in either returns both
    // to it.
    if (m_app.plots.m_plotView)
        m_app.plots.m_plotView->m_zoomed = 1;
    if (m_app.plots.m_depthView)
        m_app.plots.m_depthView->m_zoomed = 1;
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
    return m_app.link.m_link.m_boxType;
}

uint32_t CAppTransferHost::UnitsMask() const {
    return uint32_t(m_app.units.m_unitsMask);
}

std::string CAppTransferHost::TempUnitLabel() const {
    return m_app.units.m_tempUnitLabel;
}

std::string CAppTransferHost::PressureUnitLabel() const {
    return m_app.units.m_pressureUnitLabel;
}

JobHeader& CAppTransferHost::Header() {
    return m_app.m_jobHeader;
}

std::string CAppTransferHost::DepthUnitLabel() const {
    return m_app.units.m_depthUnitLabel;
}

double& CAppTransferHost::GaugeSerialNumber() {
    return m_app.m_gaugeSerialNumber;
}

std::string CAppTransferHost::DataFileStem() const {
    return m_app.logs.time.stem;
}

bool CAppTransferHost::HasTimeData() const {
    return m_app.logs.time.loaded != 0;
}

bool CAppTransferHost::HasDepthData() const {
    return m_app.logs.depth.loaded != 0;
}

std::string CAppTransferHost::TimeDataFilePath() const {
    return m_app.logs.time.filePath;
}

int64_t CAppTransferHost::LogStart() const {
    return m_app.logs.logStartTime;
}

float CAppTransferHost::TimeUnitFactor() const {
    return m_app.units.m_timeUnitFactor;
}

std::string CAppTransferHost::TimeUnitLabel() const {
    return m_app.units.m_timeUnitLabel;
}

float CAppTransferHost::PressureFactor() const {
    return m_app.units.m_pressureFactor;
}

float CAppTransferHost::PressureOffset() const {
    return m_app.units.m_pressureOffset;
}

std::string CAppTransferHost::PressureFormat() const {
    return m_app.units.m_pressureFormat;
}

float CAppTransferHost::TempFactor() const {
    return m_app.units.m_tempFactor;
}

float CAppTransferHost::TempOffset() const {
    return m_app.units.m_tempOffset;
}

std::string CAppTransferHost::DepthDataFilePath() const {
    return m_app.logs.depth.filePath;
}

CKestrin* CAppTransferHost::SyncKestrin() {
    return m_app.logs.syncKestrin;
}
