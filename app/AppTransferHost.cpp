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
            auto heading = ToolsRecordDecoder::Heading::FromHeader(m_app.link.m_toolInfoHeader.dalk);
            heading.units = m_app.units;
            return heading;
        };
    return m_app.m_recordDecoder;
}

BinFileHeader& CAppTransferHost::ToolInfo() {
    // The bytes are what the connection and the calibration preparation
    // wrote: the module map, the head's registers and the calibration part.
    // Until a download completes it the image has no kind yet; it is read as
    // the DALK road's. An image that still does not read keeps the last one.
    std::array<uint8_t, binfile::kHeaderSize> image{};
    std::copy(std::begin(m_app.link.m_toolInfo), std::end(m_app.link.m_toolInfo), image.begin());
    if (image[binfile::kKindOffset] == 0)
        image[binfile::kKindOffset] = binfile::kKindDalk;
    BinFileHeader header;
    if (BinFileHeader::Decode(image, header).Ok())
        m_app.link.m_toolInfoHeader = header;
    return m_app.link.m_toolInfoHeader;
}

std::vector<DalkJobEntry> CAppTransferHost::DalkDirectory() const {
    std::vector<DalkJobEntry> jobs = DecodeDalkDirectory(std::span<const uint8_t>(m_app.link.m_jobDirectory));
    for (DalkJobEntry& job : jobs) {
        job.time.day = std::max<uint8_t>(job.time.day, 1);
        job.time.month = std::max<uint8_t>(job.time.month, 1);
    }
    return jobs;
}

std::vector<VornMJobEntry> CAppTransferHost::VornMDirectory() const {
    std::vector<VornMJobEntry> jobs;
    if (!DecodeVornMDirectory(std::span<const uint8_t>(m_app.link.m_jobDirectory), m_app.link.m_jobCount,
                              jobs)
             .Ok())
        jobs.clear();
    return jobs;
}

std::array<uint8_t, 8> CAppTransferHost::AxisRecordA() const {
    std::array<uint8_t, 8> record{};
    std::copy(std::begin(m_app.link.m_axisRecordA), std::end(m_app.link.m_axisRecordA), record.begin());
    return record;
}

std::array<uint8_t, 8> CAppTransferHost::AxisRecordB() const {
    std::array<uint8_t, 8> record{};
    std::copy(std::begin(m_app.link.m_axisRecordB), std::end(m_app.link.m_axisRecordB), record.begin());
    return record;
}

std::vector<double> CAppTransferHost::GyroCalibrationBlock(uint8_t address) const {
    if (address == 0xE0 && m_app.m_tools.m_vornB)
        return m_app.m_tools.m_vornB->m_calBlock;
    if (address == 0xE3 && m_app.m_tools.m_vornC)
        return m_app.m_tools.m_vornC->m_calBlock;
    return {};
}

void CAppTransferHost::ApplyLatitude(float latitude) {
    m_app.survey.m_latitude = latitude;
    m_app.params.m_parameters[PARAM_LATITUDE].m_realValue = latitude;
    m_app.SaveParameter(PARAM_LATITUDE);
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
    tools.SetDisplayUnits(m_app.units);
    tools.SetPressureConverter(&m_app.m_pressureConverter);
    tools.m_channelFiltersPath = m_app.ChannelFiltersPath();
}

// --- The plotted data as the points collection reads them ---

DataFileRecord* CAppTransferHost::TimeRecord() {
    return m_app.plots.m_plotView ? &m_app.plots.m_plotView->Record() : nullptr;
}

DataFileRecord* CAppTransferHost::DepthRecord() {
    return m_app.plots.m_depthView ? &m_app.plots.m_depthView->m_records[0] : nullptr;
}

int CAppTransferHost::PressureChannel() const {
    return m_app.plots.m_plotView ? m_app.plots.m_plotView->m_pressureChannel : -1;
}

int CAppTransferHost::TemperatureChannel() const {
    return m_app.plots.m_plotView ? m_app.plots.m_plotView->m_temperatureChannel : -1;
}

bool CAppTransferHost::TimeDataFromText() const {
    return m_app.plots.m_plotView && m_app.plots.m_plotView->m_textFormat;
}

int CAppTransferHost::DepthTrack() const {
    return m_app.plots.m_depthView ? m_app.plots.m_depthView->m_depthTrack : -1;
}

int CAppTransferHost::SpeedTrack() const {
    return m_app.plots.m_depthView ? m_app.plots.m_depthView->m_speedTrack : -1;
}

int CAppTransferHost::TensionTrack() const {
    return m_app.plots.m_depthView ? m_app.plots.m_depthView->m_tensionTrack : -1;
}

double CAppTransferHost::DensityFilterParameter() const {
    return m_app.params.m_parameters[PARAM_DENSITY_FILTER].m_intValue;
}

bool CAppTransferHost::DensityChannelOn() const {
    return m_app.params.m_parameters[PARAM_DENSITY_CHANNEL_ON].m_intValue != 0;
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
        std::copy(std::begin(m_app.plots.m_plotView->m_startTimeParts),
                  std::end(m_app.plots.m_plotView->m_startTimeParts), parts.begin());
    return parts;
}

int CAppTransferHost::TimeDataRowSkipBytes() const {
    return m_app.plots.m_plotView ? m_app.plots.m_plotView->m_rowSkipBytes : 0;
}

void CAppTransferHost::SaveProgramParameter(int index, int value) {
    if (index < 0 || index >= int(std::size(m_app.params.m_parameters)))
        return;
    m_app.params.m_parameters[index].m_intValue = value;
    if (index == PARAM_FIXED_STEP)
        m_app.params.m_mergeStepValue = value;
    m_app.SaveParameter(index);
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

Port& CAppTransferHost::LinkPort() {
    return m_app.link.m_link;
}

LinkSenders& CAppTransferHost::Senders() {
    return m_app.Senders();
}

int CAppTransferHost::InterfaceMode() const {
    return m_app.link.m_interfaceMode;
}

int CAppTransferHost::BoxKind() const {
    return m_app.link.m_link.m_boxType;
}

const DisplayUnits& CAppTransferHost::Units() const {
    return m_app.units;
}

float CAppTransferHost::Latitude() const {
    return m_app.survey.m_latitude;
}

std::string CAppTransferHost::DataFolder() const {
    return m_app.folders.m_outputFolder;
}

void CAppTransferHost::SetDataFolder(const std::string& folder) {
    m_app.folders.m_outputFolder = folder;
}

std::string CAppTransferHost::ProgramFolder() const {
    return m_app.folders.m_mainProgramFolder;
}

std::string CAppTransferHost::SessionPath() const {
    return m_app.SessionFilePath();
}

JobHeader& CAppTransferHost::Header() {
    return m_app.m_jobHeader;
}

double& CAppTransferHost::GaugeSerialNumber() {
    return m_app.m_gaugeSerialNumber;
}

std::string CAppTransferHost::DataFileStem() const {
    return m_app.plots.m_dataFileStem;
}

bool CAppTransferHost::HasTimeData() const {
    return m_app.plots.m_timeDataLoaded != 0;
}

bool CAppTransferHost::HasDepthData() const {
    return m_app.plots.m_depthDataLoaded != 0;
}

std::string CAppTransferHost::TimeDataFilePath() const {
    return m_app.plots.m_dataFilePath;
}

int64_t CAppTransferHost::LogStart() const {
    return m_app.plots.m_logStartTime;
}

int CAppTransferHost::FixedStepIndex() const {
    return m_app.params.m_mergeStepValue;
}

std::string CAppTransferHost::DepthDataFilePath() const {
    return m_app.plots.m_depthFilePath;
}

std::string CAppTransferHost::VersionText() const {
    return m_app.titles.m_versionText;
}

CKestrin* CAppTransferHost::SyncKestrin() {
    return m_app.survey.m_pSyncKestrin;
}
